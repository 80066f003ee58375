// The result plots: all spectra normalized, LCF against the point method, the map's
// histograms, thickness against valence and the reference absorbances. Each is drawn afresh
// at every repaint from the panel's members and the texts of its fields; nothing is cached.
#include "fourps.h"

#include <QPen>
#include <QSet>
#include <QStylePainter>

#include <cmath>

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "histgram.h"
#include "pixel.h"

namespace {

// Share of the data extent left free above and below the normalized spectra.
constexpr double kMutsPadding = 0.05;
// The valence guide lines: one every 0.1, the last within half a step above V2.
constexpr double kValenceStep = 0.1;
constexpr double kValenceEndSlack = 0.05;
// No plot needs more guide lines than this; a huge valence span would otherwise draw billions.
constexpr int kMaxGuideLines = 1000;
// The "LCF vs 4PS" range reaches this far beyond both valences.
constexpr double kValenceMargin = 0.2;
// Histogram guide lines: one every ten counts.
constexpr int kCountStep = 10;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGuide(200, 200, 255);

// Margins, titles and the white window common to every plot. False when the plot has nothing
// to show: it then stays white, with neither range, frame nor titles.
bool beginPlot(DispABase *dab, QPainter *p, const QString &xTitle, const QString &yTitle, bool hasData,
               int &w, int &h)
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

void horizontalLine(QPainter *p, const ChCoord &c, double y, int w)
{
    const double py = c.yToPixel(y);
    Pixel::drawLine(*p, 0, py, w, py);
}

// V1, V1 + 0.1, V1 + 0.2, ... (each step adds 0.1 to the previous value) while below
// V2 + 0.05; none when V1 is above that. The walk also ends where a step no longer moves the
// value (a valence such as 1e20 or "inf") and after kMaxGuideLines values.
QVector<double> valenceGuides(double v1, double v2)
{
    QVector<double> values;
    const double end = v2 + kValenceEndSlack;
    for (double x = v1; x < end && values.size() < kMaxGuideLines;) {
        values.append(x);
        const double next = x + kValenceStep;
        if (!(next > x))
            break;
        x = next;
    }
    return values;
}

// t = 0, 0.1, ..., 1.0: the thickness ratios between none and the reference's own.
QVector<double> thicknessGuides()
{
    QVector<double> values;
    for (int k = 0; k <= 10; ++k)
        values.append(k / 10.0);
    return values;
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

} // namespace

void FourPs::draw(Displays::DispId id, DispABase *dab, QStylePainter *p)
{
    if (!dab || !p)
        return;
    switch (id) {
    case Displays::DispMuts: drawMuts(dab, p); break;
    case Displays::DispLCFvs4PS: drawLCFvs4PS(dab, p); break;
    case Displays::DispHistA: drawHistogram(dab, p, histA, true); break;
    case Displays::DispHistT: drawHistogram(dab, p, histT, false); break;
    case Displays::DispTA: drawTA(dab, p); break;
    case Displays::DispM2M3: drawM2M3(dab, p); break;
    default: break; // the spectra are drawn by their selectors
    }
}

void FourPs::clearLCFvs4PS(MouseC *)
{
    LCFvs4PS.clear();
    repaintPlots();
}

void FourPs::drawMuts(DispABase *dab, QStylePainter *p)
{
    // Reference 1, reference 2, target, blank, then the display-only spectra: the index is
    // the curve's colour in the palette.
    QVector<const AXafsData *> spectra;
    for (const AXafsFileSelect *select : qAsConst(xafsSelects))
        spectra.append(select->xafs);
    for (const AXafsData *xafs : qAsConst(dispXafs))
        spectra.append(xafs);
    bool any = false;
    for (const AXafsData *xafs : qAsConst(spectra))
        any = any || !xafs->points.isEmpty();

    int w, h;
    if (!beginPlot(dab, p, tr("Eng.[eV]"), tr("mut"), any, w, h))
        return;
    ChCoord &c = dab->DispA->coord;

    const double e0 = EdgeE->text().toDouble();
    const double eFrom = e0 + PreEEndDE->text().toDouble();
    const double eTo = e0 + PostEStartDE->text().toDouble();
    // The y range always follows the edge-jump normalization, whichever curves are drawn.
    double yMin = 1e300, yMax = -1e300;
    for (const AXafsData *xafs : qAsConst(spectra)) {
        if (!xafs->points.isEmpty())
            xafs->normalizedRange(eFrom, eTo, yMin, yMax);
    }
    // No finite value between the fit limits (no point there, or an edge jump of 0): show the
    // normalized scale 0 to 1 rather than a range that maps nothing.
    if (!(yMin <= yMax) || !std::isfinite(yMin) || !std::isfinite(yMax)) {
        yMin = 0;
        yMax = 1;
    }
    const double pad = (yMax - yMin) * kMutsPadding;
    dab->setRangeIfUnset(eFrom, yMin - pad, eTo, yMax + pad);

    // The normalized levels of the pre-edge line, the middle of the edge and the post-edge line.
    p->setPen(QColor(200, 200, 200));
    for (double y : {0.0, 0.5, 1.0}) {
        const double py = c.yToPixel(y);
        Pixel::drawLine(*p, c.winX0, py, c.winX1, py);
    }
    p->setPen(QColor(80, 255, 80));
    for (double e : {e0, eFrom, eTo})
        verticalLine(p, c, e, h);

    // The rows: red where they give the thickness ratio, wide where they are used.
    for (const AEPoint *row : qAsConst(ePoints)) {
        QPen pen(row->TRatCB->isChecked() ? kRed : kBlue);
        pen.setWidth(row->UseCB->isChecked() ? 3 : 1);
        p->setPen(pen);
        verticalLine(p, c, row->Energy->text().toDouble(), h);
    }

    const bool byTwoVics = NBy2Vics->isChecked();
    const QVector<QColor> &colors = plotColors.colors;
    const int selected = SelectedFs->currentIndex();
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
        double prevX = c.xToPixel(pts.at(0).energy);
        double prevY = c.yToPixel(normalized(pts.at(0)));
        for (int k = 1; k < pts.size(); ++k) {
            const double x = c.xToPixel(pts.at(k).energy);
            const double y = c.yToPixel(normalized(pts.at(k)));
            Pixel::drawLine(*p, prevX, prevY, x, y);
            prevX = x;
            prevY = y;
        }
    }

    // The fitted values are stored normalized already.
    if (LCFCurve) {
        p->setPen(QPen(QColor(255, 200, 255), 3));
        const QVector<XafsPoint> &pts = LCFCurve->points;
        for (int k = 1; k < pts.size(); ++k) {
            Pixel::drawLine(*p, c.xToPixel(pts.at(k - 1).energy), c.yToPixel(pts.at(k - 1).mut),
                            c.xToPixel(pts.at(k).energy), c.yToPixel(pts.at(k).mut));
        }
    }

    dab->DispA->drawFrame(p, true);
}

void FourPs::drawLCFvs4PS(DispABase *dab, QStylePainter *p)
{
    int w, h;
    if (!beginPlot(dab, p, tr("LCF"), tr("4ps"), !LCFvs4PS.isEmpty(), w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const double v1 = Valence1->text().toDouble();
    const double v2 = Valence2->text().toDouble();
    dab->setRangeIfUnset(v1 - kValenceMargin, v1 - kValenceMargin, v2 + kValenceMargin, v2 + kValenceMargin);

    p->setPen(kGuide);
    const QVector<double> guides = valenceGuides(v1, v2);
    for (double v : guides)
        verticalLine(p, c, v, h);
    for (double v : guides)
        horizontalLine(p, c, v, w);
    // Where both methods agree.
    p->setPen(QColor(0, 200, 0));
    Pixel::drawLine(*p, c.xToPixel(v1), c.yToPixel(v1), c.xToPixel(v2), c.yToPixel(v2));

    p->setPen(kBlack);
    for (const LCFvs4PSPoint &r : qAsConst(LCFvs4PS))
        drawMark(p, c.xToPixel(r.lcfValence), c.yToPixel(r.pointValence), 2);
    // The latest comparison stands out.
    p->setPen(kRed);
    const LCFvs4PSPoint &last = LCFvs4PS.last();
    drawMark(p, c.xToPixel(last.lcfValence), c.yToPixel(last.pointValence), 4);

    dab->DispA->drawFrame(p, true);
}

void FourPs::drawHistogram(DispABase *dab, QStylePainter *p, const Histgram *hist, bool valence)
{
    int w, h;
    const QString xTitle = valence ? tr("Valence") : tr("Thick.");
    if (!beginPlot(dab, p, xTitle, tr("Num."), hist && hist->binCount > 0, w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const double from = (valence ? HgAFrom : HgTFrom)->text().toDouble();
    const double to = (valence ? HgATo : HgTTo)->text().toDouble();
    // With every value outside the bins the largest bin count is 0, which spans no range:
    // scale to the overflow bars instead, or to a count of 1 when they are empty too.
    int top = hist->maxCount;
    if (top <= 0)
        top = std::max(1, std::max(hist->below, hist->above));
    dab->setRangeIfUnset(from, -0.1 * top, to, 1.1 * top);

    p->setPen(kGuide);
    const QVector<double> guides = valence ? valenceGuides(Valence1->text().toDouble(), Valence2->text().toDouble())
                                           : thicknessGuides();
    for (double v : guides)
        verticalLine(p, c, v, h);
    // A map of a million pixels in one bin asks for a hundred thousand lines: a line that
    // falls on a pixel row already drawn would only paint the same pixels again.
    QSet<int> rows;
    for (int count = 0; count <= hist->maxCount; count += kCountStep) {
        int row;
        if (Pixel::toInt(c.yToPixel(count), row) && !rows.contains(row)) {
            rows.insert(row);
            horizontalLine(p, c, count, w);
        }
    }

    // Bar -1 holds the values below the first bin and bar binCount those above the last, each
    // one bin width outside. The bars rise from the zero line (negative pixel height).
    const QColor fill = valence ? QColor(255, 200, 200) : QColor(200, 255, 200);
    const double y0 = c.yToPixel(0);
    for (int i = -1; i <= hist->binCount; ++i) {
        const int count = i < 0 ? hist->below : i < hist->binCount ? hist->bins.at(i) : hist->above;
        const double xl = c.xToPixel(hist->lowEdge + i * hist->binWidth);
        const double xr = c.xToPixel(hist->lowEdge + (i + 1) * hist->binWidth);
        const double yc = c.yToPixel(count);
        Pixel::fillRect(*p, xl + 1, y0, xr - xl - 1, yc - y0, fill);
    }

    dab->DispA->drawFrame(p, true);
}

void FourPs::drawTA(DispABase *dab, QStylePainter *p)
{
    int w, h;
    if (!beginPlot(dab, p, tr("Valence"), tr("Thick."), !mapPoints.isEmpty(), w, h))
        return;
    ChCoord &c = dab->DispA->coord;
    const double v1 = Valence1->text().toDouble();
    const double v2 = Valence2->text().toDouble();
    dab->setRangeIfUnset(HgAFrom->text().toDouble(), HgTFrom->text().toDouble(), HgATo->text().toDouble(),
                         HgTTo->text().toDouble());

    p->setPen(kGuide);
    for (double v : valenceGuides(v1, v2))
        verticalLine(p, c, v, h);
    for (double t : thicknessGuides())
        horizontalLine(p, c, t, w);

    // One mark per pixel of the map. All marks look alike, so a mark at a pixel already
    // marked would paint the same pixels again, and one wholly outside the window paints none:
    // each visible pixel position is drawn once, which leaves the picture as it would be.
    p->setPen(kBlack);
    const int spanX = w + 4, spanY = h + 4;
    QVector<bool> marked(qMax(0, spanX) * qMax(0, spanY), false);
    for (const MapPoint &m : qAsConst(mapPoints)) {
        const double v = v1 * m.a + v2 * (1 - m.a);
        int x, y;
        if (!Pixel::toInt(c.xToPixel(v), x) || !Pixel::toInt(c.yToPixel(m.t), y))
            continue;
        if (x < -2 || y < -2 || x >= spanX - 2 || y >= spanY - 2)
            continue;
        bool &done = marked[(y + 2) * spanX + (x + 2)];
        if (done)
            continue;
        done = true;
        drawMark(p, x, y, 2);
    }

    dab->DispA->drawFrame(p, true);
}

void FourPs::drawM2M3(DispABase *dab, QStylePainter *p)
{
    int w, h;
    beginPlot(dab, p, tr("M3"), tr("M2"), true, w, h);
    ChCoord &c = dab->DispA->coord;

    // Each row's reference absorbances, the blank taken off unless a Victoreen line already was.
    QVector<double> m2, m3;
    for (const AEPoint *row : qAsConst(ePoints)) {
        const double blank = row->useVic ? 0 : row->MutBlank->text().toDouble();
        m2.append(row->Mut1->text().toDouble() - blank);
        m3.append(row->Mut2->text().toDouble() - blank);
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

    p->setPen(kBlack);
    Pixel::drawLine(*p, c.xToPixel(0), c.yToPixel(c.dataY1), c.xToPixel(0), c.yToPixel(c.dataY0));
    Pixel::drawLine(*p, c.xToPixel(c.dataX0), c.yToPixel(0), c.xToPixel(c.dataX1), c.yToPixel(0));

    // The thickness-ratio lines of the same rows, refreshed at every repaint.
    calcTRatio();
    auto ratioLine = [&](const QColor &colour, double slope, double offset) {
        p->setPen(colour);
        Pixel::drawLine(*p, c.xToPixel(c.dataX0), c.yToPixel(slope * c.dataX0 + offset), c.xToPixel(c.dataX1),
                        c.yToPixel(slope * c.dataX1 + offset));
    };
    ratioLine(QColor(255, 255, 0), tRatioSbyS, 0);
    ratioLine(QColor(255, 0, 255), tRatioMean, 0);
    ratioLine(QColor(0, 255, 255), tRatioLSA, tRatioLSB);

    for (int r = 0; r < ePoints.size(); ++r) {
        p->setPen(ePoints.at(r)->VPointCB->isChecked() ? kRed : kBlue);
        drawMark(p, c.xToPixel(m3.at(r)), c.yToPixel(m2.at(r)), 4);
    }

    dab->DispA->drawFrame(p, true);
}
