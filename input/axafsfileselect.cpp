#include "axafsfileselect.h"

#include "analysis.h"
#include "axafsdata.h"
#include "dispabase.h"
#include "plotseries.h"
#include "pixel.h"

#include <QStylePainter>

#include <cmath>

namespace {
// Share of the data extent left free on each side when the whole spectrum is shown.
constexpr double kRangePadding = 0.05;
} // namespace

AXafsFileSelect::AXafsFileSelect(QWidget *parent) : AFileSelect(parent, 0), xafs(new AXafsData)
{
    // Until the owner sets the fit limits, copying them in before a read changes nothing.
    preEEnd = xafs->preEEnd;
    edgeE = xafs->edgeE;
    postEStart = xafs->postEStart;
    // Made here, before any owner can connect to newFilePath, so the spectrum is loaded
    // before the owner reacts to the new path. Never connect back to AFileSelect::newFile:
    // it emits newFilePath itself.
    connect(this, &AFileSelect::newFilePath, this, &AXafsFileSelect::newFile);
    useVic = false;
    vicIs1 = true;
}

AXafsFileSelect::~AXafsFileSelect()
{
    disconnect(this, &AFileSelect::newFilePath, this, &AXafsFileSelect::newFile);
    delete xafs;
}

void AXafsFileSelect::setDisp(DispABase *panel)
{
    if (disp)
        disconnect(disp, nullptr, this, nullptr);
    disp = panel;
    if (!disp)
        return;
    connect(disp, &DispABase::draw, this, &AXafsFileSelect::draw);
    connect(disp, &DispABase::mPressed, this, &AXafsFileSelect::mPressed);
    connect(disp, &DispABase::mReleased, this, &AXafsFileSelect::mReleased);
    connect(disp, &DispABase::mDragging, this, &AXafsFileSelect::mDragging);
    // A panel that goes first must not leave a dangling pointer behind.
    connect(disp, &QObject::destroyed, this, [this](QObject *gone) {
        if (disp == gone)
            disp = nullptr;
    });
}

void AXafsFileSelect::newFile(const QString &path)
{
    // A new spectrum is shown whole, whatever the old one was zoomed to.
    if (disp)
        disp->DispA->rangeSet = false;
    xafs->preEEnd = preEEnd;
    xafs->edgeE = edgeE;
    xafs->postEStart = postEStart;
    // A file that cannot be read leaves the previous spectrum; its reader logs why.
    xafs->readFile(path);
}

bool AXafsFileSelect::mutAt(double e, double &mut) const
{
    if (!xafs) {
        mut = 0;
        return false;
    }
    return Analysis::mutAt(*xafs, e, useVic, vicIs1, mut);
}

void AXafsFileSelect::draw(QStylePainter *p)
{
    if (!disp)
        return;
    DispArea *area = disp->DispA;
    ChCoord &c = area->coord;
    c.applyMargins();
    const int w = Pixel::toInt(std::abs(c.winX1 - c.winX0));
    const int h = Pixel::toInt(std::abs(c.winY1 - c.winY0));
    disp->setTitles(tr("Eng.[eV]"), tr("mut"));
    p->fillRect(QRect(0, 0, w, h), QColor(255, 255, 255));
    if (xafs->points.isEmpty()) {
        c.titlesShown = false;
        return;
    }

    const double dx = (xafs->maxE - xafs->minE) * kRangePadding;
    const double dy = (xafs->maxMut - xafs->minMut) * kRangePadding;
    disp->setRangeIfUnset(xafs->minE - dx, xafs->minMut - dy, xafs->maxE + dx, xafs->maxMut + dy);
    area->drawGrid(p);

    // The fit limits, where the panel's edge markers lie on this plot, over the spectrum's
    // height; a spectrum of one level has none, so they span the height it is shown with.
    double mutLow = xafs->minMut - dy, mutHigh = xafs->maxMut + dy;
    ChCoord::widenZeroRange(mutLow, mutHigh);
    const double yBottom = c.yToPixel(mutLow);
    const double yTop = c.yToPixel(mutHigh);
    auto vertical = [&](double e) {
        const double x = c.xToPixel(e);
        Pixel::drawLine(*p, x, yBottom, x, yTop);
    };
    p->setPen(QColor(255, 200, 200));
    vertical(xafs->preEEnd);
    vertical(xafs->postEStart);
    p->setPen(QColor(255, 0, 0));
    vertical(xafs->edgeE);

    // In file order: the curve joins the points as they were measured.
    const QVector<XafsPoint> &pts = xafs->points;
    auto curve = [&](const QString &name, const QColor &colour, auto value) {
        p->setPen(colour);
        PlotSeries s{name, colour, 1, PlotSeries::Line, {}, {}};
        s.points.reserve(pts.size());
        for (const XafsPoint &q : pts)
            s.points.append(QPointF(q.energy, value(q)));
        for (int i = 1; i < s.points.size(); ++i) {
            const QPointF &a = s.points.at(i - 1);
            const QPointF &b = s.points.at(i);
            Pixel::drawLine(*p, c.xToPixel(a.x()), c.yToPixel(a.y()), c.xToPixel(b.x()), c.yToPixel(b.y()));
        }
        disp->addSeries(s);
    };
    curve(tr("Spectrum"), QColor(0, 0, 0), [](const XafsPoint &q) { return q.mut; });
    // The Victoreen lines only at the spectrum's own energies.
    curve(tr("Victoreen, pre-edge"), QColor(0, 200, 0), [this](const XafsPoint &q) { return xafs->vic1(q.energy); });
    curve(tr("Victoreen, post-edge"), QColor(0, 0, 200), [this](const XafsPoint &q) { return xafs->vic2(q.energy); });
    disp->addSeries({tr("Edge Jump(1) : %1").arg(xafs->edgeJump1()), QColor(), 1, PlotSeries::Note, {}, {}});
    disp->addSeries({tr("Edge Jump(2) : %1").arg(xafs->edgeJump2()), QColor(), 1, PlotSeries::Note, {}, {}});

    area->drawFrame(p, true);
}

void AXafsFileSelect::mPressed(MouseC *) {}

void AXafsFileSelect::mDragging(MouseC *) {}

void AXafsFileSelect::mReleased(MouseC *) {}
