#include "resultplots.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPen>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysisinputs.h"
#include "axafsdata.h"
#include "histgram.h"
#include "pixel.h"
#include "plotseries.h"
#include "valence.h"

namespace {

// The curves of Muts in palette order: the four selectors' spectra, then the display-only files.
const QVector<const char *> kSpectrumNames = {QT_TRANSLATE_NOOP("FourPs", "Ref1"), QT_TRANSLATE_NOOP("FourPs", "Ref2"),
                                              QT_TRANSLATE_NOOP("FourPs", "Target"),
                                              QT_TRANSLATE_NOOP("FourPs", "Blank")};

// Share of the data extent left free above and below the normalized spectra.
constexpr double kMutsPadding = 0.05;
// The "LCF vs 4PS" range reaches this far beyond both valences.
constexpr double kValenceMargin = 0.2;
// The t/a plot marks each point while it has no more than this many; beyond, it shows how
// many points fall into each cell of kDensityCell pixels.
constexpr int kMaxSingleMarks = 20000;
constexpr int kDensityCell = 3;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// The pixels of the region chosen on the map, and the valence range chosen on the histogram.
const QColor kRegion(200, 0, 200);
const QColor kChosenRange(255, 0, 255, 50);
// The edge region of "Align edges" behind the spectra.
const QColor kAlignRegion(255, 200, 0, 60);

// Light to dark blue over the counts of a density cell, on a logarithmic scale.
QColor densityColour(int count, int maxCount)
{
    const double f = maxCount > 1 ? std::log(double(count)) / std::log(double(maxCount)) : 1.0;
    return QColor::fromHsvF(0.62, 0.25 + 0.75 * f, 1.0 - 0.55 * f);
}

// Margins, titles and the white window common to every plot. False when the plot has nothing
// to show: it then stays white, with neither range, frame nor titles.
bool beginPlot(DispABase *dab, QPainter *p, const QString &xTitle, const QString &yTitle, bool hasData, int &w, int &h)
{
    ChCoord &c = dab->DispA->coord;
    c.applyMargins();
    w = Pixel::toInt(std::abs(c.winX1 - c.winX0));
    h = Pixel::toInt(std::abs(c.winY1 - c.winY0));
    dab->setTitles(xTitle, yTitle);
    p->fillRect(QRect(0, 0, w, h), kWhite);
    if (!hasData) {
        c.titlesShown = false;
        return false;
    }
    return true;
}

void verticalLine(QPainter *p, const ChCoord &c, double x, int h)
{
    const double px = c.xToPixel(x);
    Pixel::drawLine(*p, px, 0, px, h);
}

// A mark of size 2 is the ellipse in the box from (x - 1, y - 1) to (x, y); one of size 4
// spans (x - 2, y - 2) to (x + 1, y + 1). x and y are the truncated pixels; a NaN skips it.
void drawMark(QPainter *p, double px, double py, int size)
{
    int x, y;
    if (!Pixel::toInt(px, x) || !Pixel::toInt(py, y))
        return;
    const int before = size / 2;
    const int after = size / 2 - 1;
    p->drawEllipse(QRect(QPoint(x - before, y - before), QPoint(x + after, y + after)));
}

// The t/a plot as counts per cell, for maps with more points than can be marked one by one.
void drawTADensity(DispABase *dab, QPainter *p, const QVector<MapPoint> &mapPoints, const QVector<quint8> &mask,
                   double v1, double v2, int w, int h)
{
    // Counts per cell of kDensityCell pixels over the window; points outside it are not counted.
    const ChCoord &c = dab->DispA->coord;
    const int nx = std::max(1, w / kDensityCell + 1), ny = std::max(1, h / kDensityCell + 1);
    QVector<int> counts(nx * ny, 0);
    int maxCount = 0;
    for (int k = 0; k < mapPoints.size(); ++k) {
        if (!mask.isEmpty() && mask.at(k))
            continue;
        const MapPoint &m = mapPoints.at(k);
        int x, y;
        if (!Pixel::toInt(c.xToPixel(valenceOf(m.a, v1, v2)), x) || !Pixel::toInt(c.yToPixel(m.t), y))
            continue;
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        int &n = counts[(y / kDensityCell) * nx + x / kDensityCell];
        maxCount = std::max(maxCount, ++n);
    }
    PlotSeries cells{QString(), densityColour(maxCount, maxCount), 1, PlotSeries::Cells, {}, {}};
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int n = counts.at(j * nx + i);
            if (n == 0)
                continue;
            p->fillRect(QRect(i * kDensityCell, j * kDensityCell, kDensityCell, kDensityCell),
                        densityColour(n, maxCount));
            cells.points.append(QPointF(c.pixelToX((i + 0.5) * kDensityCell), c.pixelToY((j + 0.5) * kDensityCell)));
            cells.counts.append(n);
        }
    }
    dab->addSeries(cells);
    dab->addSeries({QCoreApplication::translate("FourPs", "1 point per cell"),
                    densityColour(1, maxCount),
                    1,
                    PlotSeries::Cells,
                    {},
                    {}});
    dab->addSeries({QCoreApplication::translate("FourPs", "%n points per cell", nullptr, maxCount),
                    densityColour(maxCount, maxCount),
                    1,
                    PlotSeries::Cells,
                    {},
                    {}});
}

// Share of the data extent left free on each side when a whole spectrum is shown.
constexpr double kSpectrumPadding = 0.05;

void drawSpectrumOf(DispABase *disp, QStylePainter *p, const AXafsData &spectrum)
{
    const AXafsData *xafs = &spectrum;
    DispArea *area = disp->DispA;
    ChCoord &c = area->coord;
    c.applyMargins();
    const int w = Pixel::toInt(std::abs(c.winX1 - c.winX0));
    const int h = Pixel::toInt(std::abs(c.winY1 - c.winY0));
    disp->setTitles(QCoreApplication::translate("AXafsFileSelect", "Eng.[eV]"),
                    QCoreApplication::translate("AXafsFileSelect", "mut"));
    p->fillRect(QRect(0, 0, w, h), QColor(255, 255, 255));
    if (xafs->points.isEmpty()) {
        c.titlesShown = false;
        return;
    }

    const double dx = (xafs->maxE - xafs->minE) * kSpectrumPadding;
    const double dy = (xafs->maxMut - xafs->minMut) * kSpectrumPadding;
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
        disp->addKeepClear(QLineF(e, mutLow, e, mutHigh));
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
    curve(QCoreApplication::translate("AXafsFileSelect", "Spectrum"), QColor(0, 0, 0),
          [](const XafsPoint &q) { return q.mut; });
    // The Victoreen lines only at the spectrum's own energies.
    curve(QCoreApplication::translate("AXafsFileSelect", "Victoreen, pre-edge"), QColor(0, 200, 0),
          [xafs](const XafsPoint &q) { return xafs->vic1(q.energy); });
    curve(QCoreApplication::translate("AXafsFileSelect", "Victoreen, post-edge"), QColor(0, 0, 200),
          [xafs](const XafsPoint &q) { return xafs->vic2(q.energy); });
    disp->addSeries({QCoreApplication::translate("AXafsFileSelect", "Edge Jump(1) : %1").arg(xafs->edgeJump1()),
                     QColor(),
                     1,
                     PlotSeries::Note,
                     {},
                     {}});
    disp->addSeries({QCoreApplication::translate("AXafsFileSelect", "Edge Jump(2) : %1").arg(xafs->edgeJump2()),
                     QColor(),
                     1,
                     PlotSeries::Note,
                     {},
                     {}});

    area->drawFrame(p, true);
}

void drawMuts(DispABase *dab, QStylePainter *p, const ResultPlotData &d)
{
    // Reference 1, reference 2, target, blank, then the display-only spectra: the index is
    // the curve's colour in the palette.
    QVector<const AXafsData *> spectra = d.spectra;
    bool any = false;
    for (const AXafsData *xafs : qAsConst(spectra))
        any = any || !xafs->points.isEmpty();

    int w, h;
    if (!beginPlot(dab, p, QCoreApplication::translate("FourPs", "Eng.[eV]"),
                   QCoreApplication::translate("FourPs", "mut"), any, w, h))
        return;
    ChCoord &c = dab->DispA->coord;

    const double e0 = d.edge;
    const double eFrom = e0 + d.preEdgeEnd;
    const double eTo = e0 + d.postEdgeStart;
    // A spectrum with a shift is drawn on the true energies, its recorded energy + shift,
    // normalized by lines fitted to the limits on its own scale, as the analysis reads it.
    AnalysisInputs limits;
    limits.edgeEnergy = e0;
    limits.preEdgeEnd = d.preEdgeEnd;
    limits.postEdgeStart = d.postEdgeStart;
    QVector<double> shifts(spectra.size(), 0.0);
    std::vector<std::shared_ptr<const AXafsData>> refitted;
    for (int k = 0; k < AnalysisInputs::SpectrumCount && k < spectra.size(); ++k) {
        shifts[k] = d.shifts[k];
        if (!std::isfinite(shifts[k]) || spectra[k]->points.isEmpty())
            shifts[k] = 0;
        if (shifts[k] != 0) {
            refitted.push_back(limits.fitted(*spectra[k], shifts[k]));
            spectra[k] = refitted.back().get();
        }
    }
    // The fit limits and every row with an energy, so that each row's line can be seen and
    // dragged; a row beyond the limits gets room beside its line.
    double xLow = eFrom, xHigh = eTo;
    for (const ResultPlotData::Row &row : d.rows) {
        if (row.energy != 0 && std::isfinite(row.energy)) {
            xLow = std::min(xLow, row.energy);
            xHigh = std::max(xHigh, row.energy);
        }
    }
    const double xPad = (xHigh - xLow) * kMutsPadding;
    if (xLow < eFrom)
        xLow -= xPad;
    if (xHigh > eTo)
        xHigh += xPad;
    // The y range always follows the edge-jump normalization, whichever curves are drawn.
    double yMin = 1e300, yMax = -1e300;
    for (int i = 0; i < spectra.size(); ++i) {
        if (!spectra[i]->points.isEmpty())
            spectra[i]->normalizedRange(xLow - shifts[i], xHigh - shifts[i], yMin, yMax);
    }
    // No finite value between the fit limits (no point there, or an edge jump of 0): show the
    // normalized scale 0 to 1 rather than a range that maps nothing.
    if (!(yMin <= yMax) || !std::isfinite(yMin) || !std::isfinite(yMax)) {
        yMin = 0;
        yMax = 1;
    }
    const double pad = (yMax - yMin) * kMutsPadding;
    dab->setRangeIfUnset(xLow, yMin - pad, xHigh, yMax + pad);
    dab->DispA->drawGrid(p);

    // The normalized levels of the pre-edge line, the middle of the edge and the post-edge line.
    p->setPen(QColor(200, 200, 200));
    for (double y : {0.0, 0.5, 1.0}) {
        const double py = c.yToPixel(y);
        Pixel::drawLine(*p, c.winX0, py, c.winX1, py);
        dab->addKeepClear(QLineF(c.dataX0, y, c.dataX1, y));
    }
    const auto markerLine = [&](double e) {
        verticalLine(p, c, e, h);
        dab->addKeepClear(QLineF(e, c.dataY0, e, c.dataY1));
    };
    // The edge region that "Align edges" compares.
    if (d.alignRegion) {
        const double xl = c.xToPixel(e0 + d.alignFrom), xr = c.xToPixel(e0 + d.alignTo);
        p->fillRect(QRectF(std::min(xl, xr), 0, std::abs(xr - xl), h), kAlignRegion);
    }
    const QColor edgeGreen(80, 255, 80);
    p->setPen(edgeGreen);
    for (double e : {e0, eFrom, eTo})
        markerLine(e);

    // The rows: red where they give the thickness ratio, wide where they are used.
    bool anyRatioRow = false, anyOtherRow = false;
    for (const ResultPlotData::Row &row : d.rows) {
        QPen pen(row.tRatio ? kRed : kBlue);
        pen.setWidth(row.used ? 3 : 1);
        p->setPen(pen);
        markerLine(row.energy);
        (row.tRatio ? anyRatioRow : anyOtherRow) = true;
    }

    // The fitted values are stored normalized already. The fit lies beneath the spectra: the
    // target it follows stays visible on it.
    const QColor fitColour(255, 200, 255);
    PlotSeries fit{QCoreApplication::translate("FourPs", "LCF fit"), fitColour, 3, PlotSeries::Line, {}, {}};
    if (d.lcfCurve) {
        p->setPen(QPen(fitColour, 3));
        const QVector<XafsPoint> &pts = *d.lcfCurve;
        for (const XafsPoint &q : pts)
            fit.points.append(QPointF(q.energy, q.mut));
        for (int k = 1; k < pts.size(); ++k) {
            Pixel::drawLine(*p, c.xToPixel(pts.at(k - 1).energy), c.yToPixel(pts.at(k - 1).mut),
                            c.xToPixel(pts.at(k).energy), c.yToPixel(pts.at(k).mut));
        }
    }

    const bool byTwoVics = d.byTwoVics;
    const QVector<QColor> &colors = d.colours;
    const int selected = d.selectedDisplay;
    for (int i = 0; i < spectra.size(); ++i) {
        const AXafsData *xafs = spectra.at(i);
        // More display-only spectra than colours take the palette from its start again.
        QPen pen(colors.isEmpty() ? kBlack : colors.at(i % colors.size()));
        if (i < 4)
            pen.setWidth(2);
        else if (i - 4 == selected)
            pen.setWidth(3);
        p->setPen(pen);
        const QVector<XafsPoint> &pts = xafs->points;
        if (pts.size() < 2)
            continue;
        const double jump = xafs->edgeJump2();
        auto normalized = [&](const XafsPoint &q) {
            const double below = xafs->vic1(q.energy);
            return byTwoVics ? (q.mut - below) / (xafs->vic2(q.energy) - below) : (q.mut - below) / jump;
        };
        PlotSeries curve{i < kSpectrumNames.size() ? QCoreApplication::translate("FourPs", kSpectrumNames[i])
                                                   : QFileInfo(xafs->path).fileName(),
                         pen.color(),
                         pen.width(),
                         PlotSeries::Line,
                         {},
                         {}};
        curve.points.reserve(pts.size());
        for (const XafsPoint &q : pts)
            curve.points.append(QPointF(q.energy + shifts[i], normalized(q)));
        double prevX = c.xToPixel(curve.points.at(0).x());
        double prevY = c.yToPixel(curve.points.at(0).y());
        for (int k = 1; k < curve.points.size(); ++k) {
            const double x = c.xToPixel(curve.points.at(k).x());
            const double y = c.yToPixel(curve.points.at(k).y());
            Pixel::drawLine(*p, prevX, prevY, x, y);
            prevX = x;
            prevY = y;
        }
        dab->addSeries(curve);
    }

    if (d.lcfCurve)
        dab->addSeries(fit);
    dab->addSeries(
        {QCoreApplication::translate("FourPs", "E0 and fit limits"), edgeGreen, 1, PlotSeries::Line, {}, {}});
    if (d.alignRegion)
        dab->addSeries(
            {QCoreApplication::translate("FourPs", "Align edges region"), kAlignRegion, 1, PlotSeries::Bars, {}, {}});
    if (anyRatioRow)
        dab->addSeries({QCoreApplication::translate("FourPs", "Rows for t/ts"), kRed, 1, PlotSeries::Line, {}, {}});
    if (anyOtherRow)
        dab->addSeries({QCoreApplication::translate("FourPs", "Other rows"), kBlue, 1, PlotSeries::Line, {}, {}});

    dab->DispA->drawFrame(p, true);
}

void drawLCFvs4PS(DispABase *dab, QStylePainter *p, const ResultPlotData &d)
{
    int w, h;
    if (!beginPlot(dab, p, QCoreApplication::translate("FourPs", "LCF"), QCoreApplication::translate("FourPs", "4ps"),
                   !d.comparisons.isEmpty(), w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const double v1 = d.valence1;
    const double v2 = d.valence2;
    dab->setRangeIfUnset(v1 - kValenceMargin, v1 - kValenceMargin, v2 + kValenceMargin, v2 + kValenceMargin);
    dab->DispA->drawGrid(p);

    // Where both methods agree.
    const QColor agree(0, 200, 0);
    p->setPen(agree);
    Pixel::drawLine(*p, c.xToPixel(v1), c.yToPixel(v1), c.xToPixel(v2), c.yToPixel(v2));
    dab->addSeries({QCoreApplication::translate("FourPs", "LCF = 4ps"),
                    agree,
                    1,
                    PlotSeries::Line,
                    {QPointF(v1, v1), QPointF(v2, v2)},
                    {}});

    p->setPen(kBlack);
    PlotSeries marks{QCoreApplication::translate("FourPs", "Comparisons"), kBlack, 1, PlotSeries::Marks, {}, {}};
    for (const LCFvs4PSPoint &r : d.comparisons) {
        drawMark(p, c.xToPixel(r.lcfValence), c.yToPixel(r.pointValence), 2);
        marks.points.append(QPointF(r.lcfValence, r.pointValence));
    }
    dab->addSeries(marks);
    // The latest comparison stands out.
    p->setPen(kRed);
    const LCFvs4PSPoint &last = d.comparisons.last();
    drawMark(p, c.xToPixel(last.lcfValence), c.yToPixel(last.pointValence), 4);
    dab->addSeries({QCoreApplication::translate("FourPs", "Latest"), kRed, 1, PlotSeries::Marks, {}, {}});

    dab->DispA->drawFrame(p, true);
}

void drawHistogram(DispABase *dab, QStylePainter *p, const ResultPlotData &d, bool valence)
{
    const Histgram *hist = valence ? d.histA : d.histT;
    int w, h;
    const QString &quantity = valence ? d.histAQuantity : d.histTQuantity;
    const QString xTitle = !quantity.isEmpty() ? quantity
                           : valence           ? QCoreApplication::translate("FourPs", "Valence")
                                               : QCoreApplication::translate("FourPs", "Thick.");
    if (!beginPlot(dab, p, xTitle, QCoreApplication::translate("FourPs", "Num."), hist && hist->binCount > 0, w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    // Another quantity's bins were laid out over its values: the centres of the first and
    // last bin.
    const double from = !quantity.isEmpty() ? hist->lowEdge + hist->binWidth / 2 : valence ? d.histAFrom : d.histTFrom;
    const double to = !quantity.isEmpty() ? hist->highEdge - hist->binWidth / 2 : valence ? d.histATo : d.histTTo;
    // Counts start at zero and end just above the tallest bar, the overflow bars included
    // (a count of 1 when every bar is empty). An overflow bar that holds pixels lies one bin
    // width beyond From..To: the range reaches it.
    const int top = std::max({1, hist->maxCount, hist->below, hist->above});
    double xLow = std::min(from, to), xHigh = std::max(from, to);
    const auto reach = [&](int bar) {
        const double a = hist->lowEdge + bar * hist->binWidth, b = hist->lowEdge + (bar + 1) * hist->binWidth;
        if (std::isfinite(a) && std::isfinite(b)) {
            xLow = std::min({xLow, a, b});
            xHigh = std::max({xHigh, a, b});
        }
    };
    if (hist->below > 0)
        reach(-1);
    if (hist->above > 0)
        reach(hist->binCount);
    if (from <= to)
        dab->setRangeIfUnset(xLow, 0, xHigh, 1.1 * top);
    else
        dab->setRangeIfUnset(xHigh, 0, xLow, 1.1 * top);
    dab->DispA->drawGrid(p);

    // Bar -1 holds the values below the first bin and bar binCount those above the last, each
    // one bin width outside. The bars rise from the zero line (negative pixel height).
    const QColor fill = valence ? QColor(255, 200, 200) : QColor(200, 255, 200);
    const double y0 = c.yToPixel(0);
    PlotSeries bars{QString(), fill, 1, PlotSeries::Bars, {}, {}};
    for (int i = -1; i <= hist->binCount; ++i) {
        const int count = i < 0 ? hist->below : i < hist->binCount ? hist->bins.at(i) : hist->above;
        const double xl = c.xToPixel(hist->lowEdge + i * hist->binWidth);
        const double xr = c.xToPixel(hist->lowEdge + (i + 1) * hist->binWidth);
        const double yc = c.yToPixel(count);
        Pixel::fillRect(*p, xl + 1, y0, xr - xl - 1, yc - y0, fill);
        bars.points.append(QPointF(hist->lowEdge + (i + 0.5) * hist->binWidth, count));
    }
    dab->addSeries(bars);

    // The pixels of the map's region, drawn over the bars of all pixels.
    const Histgram *regionHist = valence ? d.regionA : d.regionT;
    if (regionHist && d.region && !d.region->isEmpty() && regionHist->binCount == hist->binCount) {
        const Histgram &region = *regionHist;
        PlotSeries part{QCoreApplication::translate("FourPs", "Region"), kRegion, 1, PlotSeries::Bars, {}, {}};
        for (int i = -1; i <= region.binCount; ++i) {
            const int count = i < 0 ? region.below : i < region.binCount ? region.bins.at(i) : region.above;
            const double xl = c.xToPixel(region.lowEdge + i * region.binWidth);
            const double xr = c.xToPixel(region.lowEdge + (i + 1) * region.binWidth);
            Pixel::fillRect(*p, xl + 1, y0, xr - xl - 1, c.yToPixel(count) - y0, kRegion);
            part.points.append(QPointF(region.lowEdge + (i + 0.5) * region.binWidth, count));
        }
        dab->addSeries(part);
    }
    if (valence && d.rangeChosen) {
        const double xl = c.xToPixel(d.chosenFrom), xr = c.xToPixel(d.chosenTo);
        p->fillRect(QRectF(xl, 0, xr - xl, h), kChosenRange);
        dab->addSeries(
            {QCoreApplication::translate("FourPs", "Shown on the map"), kChosenRange, 1, PlotSeries::Bars, {}, {}});
    }

    dab->DispA->drawFrame(p, true);
}

void drawTA(DispABase *dab, QStylePainter *p, const ResultPlotData &d)
{
    static const QVector<MapPoint> kNoPoints;
    static const QVector<quint8> kNoPlane;
    const QVector<MapPoint> &mapPoints = d.mapPoints ? *d.mapPoints : kNoPoints;
    const QVector<quint8> &plotMask = d.mask ? *d.mask : kNoPlane;
    const QVector<quint8> &plotRegion = d.region ? *d.region : kNoPlane;
    int w, h;
    if (!beginPlot(dab, p, QCoreApplication::translate("FourPs", "Valence"),
                   QCoreApplication::translate("FourPs", "Thick."), !mapPoints.isEmpty(), w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const double v1 = d.valence1;
    const double v2 = d.valence2;
    dab->setRangeIfUnset(d.histAFrom, d.histTFrom, d.histATo, d.histTTo);
    dab->DispA->drawGrid(p);

    // One mark per pixel of the map that skip leaves in, into series. All marks look alike, so a
    // mark at a pixel already marked would paint the same pixels again, and one wholly outside
    // the window paints none: each visible pixel position is drawn once, which leaves the
    // picture as it would be.
    auto markPixels = [&](PlotSeries &series, auto skip) {
        const int spanX = w + 4, spanY = h + 4;
        QVector<bool> marked(qMax(0, spanX) * qMax(0, spanY), false);
        for (int k = 0; k < mapPoints.size(); ++k) {
            if (skip(k))
                continue;
            const MapPoint &m = mapPoints.at(k);
            const double v = valenceOf(m.a, v1, v2);
            series.points.append(QPointF(v, m.t));
            int x, y;
            if (!Pixel::toInt(c.xToPixel(v), x) || !Pixel::toInt(c.yToPixel(m.t), y))
                continue;
            if (x < -2 || y < -2 || x >= spanX - 2 || y >= spanY - 2)
                continue;
            bool &done = marked[(y + 2) * spanX + (x + 2)];
            if (!done) {
                done = true;
                drawMark(p, x, y, 2);
            }
        }
    };
    // The region's pixels, drawn over the others.
    auto drawRegion = [&] {
        if (plotRegion.size() != mapPoints.size())
            return;
        p->setPen(kRegion);
        PlotSeries part{QCoreApplication::translate("FourPs", "Region"), kRegion, 1, PlotSeries::Marks, {}, {}};
        markPixels(part, [&](int k) { return !plotRegion.at(k) || (!plotMask.isEmpty() && plotMask.at(k)); });
        dab->addSeries(part);
    };

    if (mapPoints.size() > kMaxSingleMarks) {
        drawTADensity(dab, p, mapPoints, plotMask, v1, v2, w, h);
        drawRegion();
        dab->DispA->drawFrame(p, true);
        return;
    }
    p->setPen(kBlack);
    PlotSeries marks{QString(), kBlack, 1, PlotSeries::Marks, {}, {}};
    marks.points.reserve(mapPoints.size());
    markPixels(marks, [&](int k) { return !plotMask.isEmpty() && plotMask.at(k); });
    dab->addSeries(marks);
    drawRegion();

    dab->DispA->drawFrame(p, true);
}

void drawM2M3(DispABase *dab, QStylePainter *p, const ResultPlotData &d)
{
    int w, h;
    beginPlot(dab, p, QCoreApplication::translate("FourPs", "M3"), QCoreApplication::translate("FourPs", "M2"), true, w,
              h);
    ChCoord &c = dab->DispA->coord;

    // Each row's reference absorbances, the blank taken off unless a Victoreen line already was.
    QVector<double> m2, m3;
    for (const ResultPlotData::Row &row : d.rows) {
        m2.append(row.m2);
        m3.append(row.m3);
    }

    if (!dab->DispA->rangeSet) {
        // The origin is always inside. Values that cannot be drawn do not stretch the range.
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        for (int r = 0; r < m2.size(); ++r) {
            if (std::isfinite(m3.at(r))) {
                xMin = std::min(xMin, m3.at(r));
                xMax = std::max(xMax, m3.at(r));
            }
            if (std::isfinite(m2.at(r))) {
                yMin = std::min(yMin, m2.at(r));
                yMax = std::max(yMax, m2.at(r));
            }
        }
        const double dx = xMax - xMin == 0 ? 0.1 : 0.1 * (xMax - xMin);
        const double dy = yMax - yMin == 0 ? 0.1 : 0.1 * (yMax - yMin);
        dab->setRangeIfUnset(xMin - dx, yMin - dy, xMax + dx, yMax + dy);
    }
    dab->DispA->drawGrid(p);

    p->setPen(kBlack);
    Pixel::drawLine(*p, c.xToPixel(0), c.yToPixel(c.dataY1), c.xToPixel(0), c.yToPixel(c.dataY0));
    Pixel::drawLine(*p, c.xToPixel(c.dataX0), c.yToPixel(0), c.xToPixel(c.dataX1), c.yToPixel(0));

    // The thickness-ratio lines of the same rows.
    auto ratioLine = [&](const QString &name, const QColor &colour, double slope, double offset) {
        p->setPen(colour);
        Pixel::drawLine(*p, c.xToPixel(c.dataX0), c.yToPixel(slope * c.dataX0 + offset), c.xToPixel(c.dataX1),
                        c.yToPixel(slope * c.dataX1 + offset));
        dab->addSeries({name,
                        colour,
                        1,
                        PlotSeries::Line,
                        {QPointF(c.dataX0, slope * c.dataX0 + offset), QPointF(c.dataX1, slope * c.dataX1 + offset)},
                        {}});
    };
    ratioLine(QCoreApplication::translate("FourPs", "t/ts step by step"), QColor(255, 255, 0), d.tRatioSbyS, 0);
    ratioLine(QCoreApplication::translate("FourPs", "t/ts mean"), QColor(255, 0, 255), d.tRatioMean, 0);
    ratioLine(QCoreApplication::translate("FourPs", "t/ts least squares"), QColor(0, 255, 255), d.tRatioLSA,
              d.tRatioLSB);

    PlotSeries vRows{QCoreApplication::translate("FourPs", "V point"), kRed, 1, PlotSeries::Marks, {}, {}};
    PlotSeries rows{QCoreApplication::translate("FourPs", "Other rows"), kBlue, 1, PlotSeries::Marks, {}, {}};
    for (int r = 0; r < d.rows.size(); ++r) {
        const bool v = d.rows.at(r).vPoint;
        p->setPen(v ? kRed : kBlue);
        drawMark(p, c.xToPixel(m3.at(r)), c.yToPixel(m2.at(r)), 4);
        (v ? vRows : rows).points.append(QPointF(m3.at(r), m2.at(r)));
    }
    dab->addSeries(vRows);
    dab->addSeries(rows);

    dab->DispA->drawFrame(p, true);
}

} // namespace

ResultPlotData ResultPlotData::of(std::shared_ptr<const AnalysisInputs> inputs)
{
    static const AXafsData kNoSpectrum;
    ResultPlotData d;
    d.inputs = std::move(inputs);
    if (!d.inputs)
        return d;
    const AnalysisInputs &in = *d.inputs;
    for (const SpectrumInput &s : in.spectra)
        d.spectra.append(s.data ? s.data.get() : &kNoSpectrum);
    d.edge = in.edgeEnergy;
    d.preEdgeEnd = in.preEdgeEnd;
    d.postEdgeStart = in.postEdgeStart;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        d.shifts[k] = in.shifts[k];
    d.alignFrom = in.alignFrom;
    d.alignTo = in.alignTo;
    for (const RowInput &row : in.rows) {
        // The blank is taken off the reference absorbances unless a Victoreen line already was.
        const double blank = in.vicReferences ? 0 : row.mut[AnalysisInputs::Blank];
        d.rows.append({row.hasEnergy ? row.energy : 0, row.use, row.tRatio, row.vPoint,
                       row.mut[AnalysisInputs::Ref1] - blank, row.mut[AnalysisInputs::Ref2] - blank});
    }
    d.valence1 = in.valence1;
    d.valence2 = in.valence2;
    d.histAFrom = in.valenceHistogram.from;
    d.histATo = in.valenceHistogram.to;
    d.histTFrom = in.thicknessHistogram.from;
    d.histTTo = in.thicknessHistogram.to;
    return d;
}

void ResultPlots::draw(Displays::DispId id, DispABase *dab, QStylePainter *p, const ResultPlotData &data)
{
    if (!dab || !p)
        return;
    switch (id) {
    case Displays::DispRef1:
    case Displays::DispRef2:
    case Displays::DispTarget: {
        // In the window each spectrum's selector draws its own.
        const int k = id == Displays::DispRef1 ? 0 : id == Displays::DispRef2 ? 1 : 2;
        if (data.spectrumPlots && k < data.spectra.size())
            drawSpectrumOf(dab, p, *data.spectra.at(k));
        break;
    }
    case Displays::DispMuts: drawMuts(dab, p, data); break;
    case Displays::DispLCFvs4PS: drawLCFvs4PS(dab, p, data); break;
    case Displays::DispHistA: drawHistogram(dab, p, data, true); break;
    case Displays::DispHistT: drawHistogram(dab, p, data, false); break;
    case Displays::DispTA: drawTA(dab, p, data); break;
    case Displays::DispM2M3: drawM2M3(dab, p, data); break;
    default: break;
    }
}

void ResultPlots::drawSpectrum(DispABase *dab, QStylePainter *p, const AXafsData &spectrum)
{
    if (dab && p)
        drawSpectrumOf(dab, p, spectrum);
}

void ResultPlots::drawRegionSpectrum(DispABase *dab, QStylePainter *p, const LcfMapAnalysis::RegionSpectrum &spectrum)
{
    int w, h;
    const int n = spectrum.energy.size();
    if (!beginPlot(dab, p, QCoreApplication::translate("FourPs", "Energy (eV)"),
                   QCoreApplication::translate("FourPs", "Absorbance"), n > 1, w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const QVector<const QVector<double> *> curves = {&spectrum.mean, &spectrum.fit, &spectrum.scaled1,
                                                     &spectrum.scaled2};
    double yMin = 0, yMax = 0;
    bool any = false;
    for (const QVector<double> *curve : curves)
        for (double v : *curve)
            if (std::isfinite(v)) {
                yMin = any ? std::min(yMin, v) : v;
                yMax = any ? std::max(yMax, v) : v;
                any = true;
            }
    const double xMin = *std::min_element(spectrum.energy.begin(), spectrum.energy.end());
    const double xMax = *std::max_element(spectrum.energy.begin(), spectrum.energy.end());
    const double dy = yMax > yMin ? (yMax - yMin) * kMutsPadding : 0.5;
    dab->setRangeIfUnset(xMin, yMin - dy, xMax > xMin ? xMax : xMin + 1, yMax + dy);
    dab->DispA->drawGrid(p);

    const QColor green(0, 160, 0);
    const struct
    {
        const QVector<double> *values;
        const char *name;
        QColor colour;
        PlotSeries::Kind kind;
    } shown[] = {{&spectrum.scaled1, QT_TRANSLATE_NOOP("FourPs", "c1 \u00b7 Ref1"), kBlue, PlotSeries::Line},
                 {&spectrum.scaled2, QT_TRANSLATE_NOOP("FourPs", "c2 \u00b7 Ref2"), green, PlotSeries::Line},
                 {&spectrum.fit, QT_TRANSLATE_NOOP("FourPs", "Fit"), kRed, PlotSeries::Line},
                 {&spectrum.mean, QT_TRANSLATE_NOOP("FourPs", "Region mean"), kBlack, PlotSeries::Marks}};
    for (const auto &s : shown) {
        p->setPen(s.colour);
        PlotSeries series{QCoreApplication::translate("FourPs", s.name), s.colour, 1, s.kind, {}, {}};
        for (int i = 0; i < n && i < s.values->size(); ++i) {
            const QPointF at(spectrum.energy.at(i), s.values->at(i));
            series.points.append(at);
            if (s.kind == PlotSeries::Marks)
                drawMark(p, c.xToPixel(at.x()), c.yToPixel(at.y()), 2);
            else if (i > 0)
                Pixel::drawLine(*p, c.xToPixel(spectrum.energy.at(i - 1)), c.yToPixel(s.values->at(i - 1)),
                                c.xToPixel(at.x()), c.yToPixel(at.y()));
        }
        dab->addSeries(series);
    }
    dab->DispA->drawFrame(p, true);
}
