// The result plots: all spectra normalized, LCF against the point method, the map's
// histograms, thickness against valence and the reference absorbances. Each is drawn afresh
// at every repaint from the panel's members and the texts of its fields; nothing is cached.
#include "fourps.h"

#include <QFileInfo>
#include <QPen>
#include <QStylePainter>

#include <cmath>

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "histgram.h"
#include "pixel.h"
#include "textline.h"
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
    dab->addSeries({FourPs::tr("1 point per cell"), densityColour(1, maxCount), 1, PlotSeries::Cells, {}, {}});
    dab->addSeries({FourPs::tr("%n points per cell", nullptr, maxCount),
                    densityColour(maxCount, maxCount),
                    1,
                    PlotSeries::Cells,
                    {},
                    {}});
}

} // namespace

void FourPs::draw(Displays::DispId id, DispABase *dab, QStylePainter *p)
{
    if (!dab || !p)
        return;
    switch (id) {
    case Displays::DispMuts: drawMuts(dab, p); break;
    case Displays::DispLCFvs4PS: drawLCFvs4PS(dab, p); break;
    case Displays::DispHistA: drawHistogram(dab, p, shownHistogram(true), true); break;
    case Displays::DispHistT: drawHistogram(dab, p, shownHistogram(false), false); break;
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
    // A spectrum with a shift is drawn on the true energies, its recorded energy + shift,
    // normalized by lines fitted to the limits on its own scale, as the analysis reads it.
    AnalysisInputs limits;
    limits.edgeEnergy = e0;
    limits.preEdgeEnd = PreEEndDE->text().toDouble();
    limits.postEdgeStart = PostEStartDE->text().toDouble();
    QVector<double> shifts(spectra.size(), 0.0);
    std::vector<std::shared_ptr<const AXafsData>> refitted;
    for (int k = 0; k < AnalysisInputs::SpectrumCount && k < spectra.size(); ++k) {
        shifts[k] = TextLine::number(shiftEdits[k]->text());
        if (!std::isfinite(shifts[k]) || spectra[k]->points.isEmpty())
            shifts[k] = 0;
        if (shifts[k] != 0) {
            refitted.push_back(limits.fitted(*spectra[k], shifts[k]));
            spectra[k] = refitted.back().get();
        }
    }
    // The y range always follows the edge-jump normalization, whichever curves are drawn.
    double yMin = 1e300, yMax = -1e300;
    for (int i = 0; i < spectra.size(); ++i) {
        if (!spectra[i]->points.isEmpty())
            spectra[i]->normalizedRange(eFrom - shifts[i], eTo - shifts[i], yMin, yMax);
    }
    // No finite value between the fit limits (no point there, or an edge jump of 0): show the
    // normalized scale 0 to 1 rather than a range that maps nothing.
    if (!(yMin <= yMax) || !std::isfinite(yMin) || !std::isfinite(yMax)) {
        yMin = 0;
        yMax = 1;
    }
    const double pad = (yMax - yMin) * kMutsPadding;
    dab->setRangeIfUnset(eFrom, yMin - pad, eTo, yMax + pad);
    dab->DispA->drawGrid(p);

    // The normalized levels of the pre-edge line, the middle of the edge and the post-edge line.
    p->setPen(QColor(200, 200, 200));
    for (double y : {0.0, 0.5, 1.0}) {
        const double py = c.yToPixel(y);
        Pixel::drawLine(*p, c.winX0, py, c.winX1, py);
    }
    // The edge region that "Align edges" compares, once the user has set it.
    bool fromSet = false, toSet = false;
    const double alignFrom = alignFromEdit->text().trimmed().toDouble(&fromSet);
    const double alignTo = alignToEdit->text().trimmed().toDouble(&toSet);
    const bool alignRegion = fromSet && toSet && alignFrom < alignTo;
    if (alignRegion) {
        const double xl = c.xToPixel(e0 + alignFrom), xr = c.xToPixel(e0 + alignTo);
        p->fillRect(QRectF(std::min(xl, xr), 0, std::abs(xr - xl), h), kAlignRegion);
    }
    const QColor edgeGreen(80, 255, 80);
    p->setPen(edgeGreen);
    for (double e : {e0, eFrom, eTo})
        verticalLine(p, c, e, h);

    // The rows: red where they give the thickness ratio, wide where they are used.
    bool anyRatioRow = false, anyOtherRow = false;
    for (const AEPoint *row : qAsConst(ePoints)) {
        QPen pen(row->TRatCB->isChecked() ? kRed : kBlue);
        pen.setWidth(row->UseCB->isChecked() ? 3 : 1);
        p->setPen(pen);
        verticalLine(p, c, row->Energy->text().toDouble(), h);
        (row->TRatCB->isChecked() ? anyRatioRow : anyOtherRow) = true;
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
        PlotSeries curve{i < kSpectrumNames.size() ? tr(kSpectrumNames[i]) : QFileInfo(xafs->path).fileName(),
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

    // The fitted values are stored normalized already.
    if (LCFCurve) {
        const QColor fitColour(255, 200, 255);
        p->setPen(QPen(fitColour, 3));
        const QVector<XafsPoint> &pts = LCFCurve->points;
        PlotSeries fit{tr("LCF fit"), fitColour, 3, PlotSeries::Line, {}, {}};
        for (const XafsPoint &q : pts)
            fit.points.append(QPointF(q.energy, q.mut));
        for (int k = 1; k < pts.size(); ++k) {
            Pixel::drawLine(*p, c.xToPixel(pts.at(k - 1).energy), c.yToPixel(pts.at(k - 1).mut),
                            c.xToPixel(pts.at(k).energy), c.yToPixel(pts.at(k).mut));
        }
        dab->addSeries(fit);
    }
    dab->addSeries({tr("E0 and fit limits"), edgeGreen, 1, PlotSeries::Line, {}, {}});
    if (alignRegion)
        dab->addSeries({tr("Align edges region"), kAlignRegion, 1, PlotSeries::Bars, {}, {}});
    if (anyRatioRow)
        dab->addSeries({tr("Rows for t/ts"), kRed, 1, PlotSeries::Line, {}, {}});
    if (anyOtherRow)
        dab->addSeries({tr("Other rows"), kBlue, 1, PlotSeries::Line, {}, {}});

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
    dab->DispA->drawGrid(p);

    // Where both methods agree.
    const QColor agree(0, 200, 0);
    p->setPen(agree);
    Pixel::drawLine(*p, c.xToPixel(v1), c.yToPixel(v1), c.xToPixel(v2), c.yToPixel(v2));
    dab->addSeries({tr("LCF = 4ps"), agree, 1, PlotSeries::Line, {QPointF(v1, v1), QPointF(v2, v2)}, {}});

    p->setPen(kBlack);
    PlotSeries marks{tr("Comparisons"), kBlack, 1, PlotSeries::Marks, {}, {}};
    for (const LCFvs4PSPoint &r : qAsConst(LCFvs4PS)) {
        drawMark(p, c.xToPixel(r.lcfValence), c.yToPixel(r.pointValence), 2);
        marks.points.append(QPointF(r.lcfValence, r.pointValence));
    }
    dab->addSeries(marks);
    // The latest comparison stands out.
    p->setPen(kRed);
    const LCFvs4PSPoint &last = LCFvs4PS.last();
    drawMark(p, c.xToPixel(last.lcfValence), c.yToPixel(last.pointValence), 4);
    dab->addSeries({tr("Latest"), kRed, 1, PlotSeries::Marks, {}, {}});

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
    // Counts start at zero and end just above the tallest bar.
    dab->setRangeIfUnset(from, 0, to, 1.1 * top);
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
    const Histgram &region = valence ? regionA : regionT;
    if (!plotRegion.isEmpty() && region.binCount == hist->binCount) {
        PlotSeries part{tr("Region"), kRegion, 1, PlotSeries::Bars, {}, {}};
        for (int i = -1; i <= region.binCount; ++i) {
            const int count = i < 0 ? region.below : i < region.binCount ? region.bins.at(i) : region.above;
            const double xl = c.xToPixel(region.lowEdge + i * region.binWidth);
            const double xr = c.xToPixel(region.lowEdge + (i + 1) * region.binWidth);
            Pixel::fillRect(*p, xl + 1, y0, xr - xl - 1, c.yToPixel(count) - y0, kRegion);
            part.points.append(QPointF(region.lowEdge + (i + 0.5) * region.binWidth, count));
        }
        dab->addSeries(part);
    }
    if (valence && rangeChosen) {
        const double xl = c.xToPixel(chosenFrom), xr = c.xToPixel(chosenTo);
        p->fillRect(QRectF(xl, 0, xr - xl, h), kChosenRange);
        dab->addSeries({tr("Shown on the map"), kChosenRange, 1, PlotSeries::Bars, {}, {}});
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
    dab->DispA->drawGrid(p);

    // The region's pixels, drawn over the others, each visible pixel position once.
    auto drawRegion = [&] {
        if (plotRegion.size() != mapPoints.size())
            return;
        p->setPen(kRegion);
        PlotSeries part{tr("Region"), kRegion, 1, PlotSeries::Marks, {}, {}};
        const int spanX = w + 4, spanY = h + 4;
        QVector<bool> marked(qMax(0, spanX) * qMax(0, spanY), false);
        for (int k = 0; k < mapPoints.size(); ++k) {
            if (!plotRegion.at(k) || (!plotMask.isEmpty() && plotMask.at(k)))
                continue;
            const MapPoint &m = mapPoints.at(k);
            const double v = v1 * m.a + v2 * (1 - m.a);
            part.points.append(QPointF(v, m.t));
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
        dab->addSeries(part);
    };

    if (mapPoints.size() > kMaxSingleMarks) {
        drawTADensity(dab, p, mapPoints, plotMask, v1, v2, w, h);
        drawRegion();
        dab->DispA->drawFrame(p, true);
        return;
    }
    // One mark per pixel of the map. All marks look alike, so a mark at a pixel already
    // marked would paint the same pixels again, and one wholly outside the window paints none:
    // each visible pixel position is drawn once, which leaves the picture as it would be.
    p->setPen(kBlack);
    PlotSeries marks{QString(), kBlack, 1, PlotSeries::Marks, {}, {}};
    marks.points.reserve(mapPoints.size());
    const int spanX = w + 4, spanY = h + 4;
    QVector<bool> marked(qMax(0, spanX) * qMax(0, spanY), false);
    for (int k = 0; k < mapPoints.size(); ++k) {
        if (!plotMask.isEmpty() && plotMask.at(k))
            continue;
        const MapPoint &m = mapPoints.at(k);
        const double v = valenceOf(m.a, v1, v2);
        marks.points.append(QPointF(v, m.t));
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
    dab->addSeries(marks);
    drawRegion();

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
    dab->DispA->drawGrid(p);

    p->setPen(kBlack);
    Pixel::drawLine(*p, c.xToPixel(0), c.yToPixel(c.dataY1), c.xToPixel(0), c.yToPixel(c.dataY0));
    Pixel::drawLine(*p, c.xToPixel(c.dataX0), c.yToPixel(0), c.xToPixel(c.dataX1), c.yToPixel(0));

    // The thickness-ratio lines of the same rows, refreshed at every repaint.
    calcTRatio();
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
    ratioLine(tr("t/ts step by step"), QColor(255, 255, 0), tRatioSbyS, 0);
    ratioLine(tr("t/ts mean"), QColor(255, 0, 255), tRatioMean, 0);
    ratioLine(tr("t/ts least squares"), QColor(0, 255, 255), tRatioLSA, tRatioLSB);

    PlotSeries vRows{tr("V point"), kRed, 1, PlotSeries::Marks, {}, {}};
    PlotSeries rows{tr("Other rows"), kBlue, 1, PlotSeries::Marks, {}, {}};
    for (int r = 0; r < ePoints.size(); ++r) {
        const bool v = ePoints.at(r)->VPointCB->isChecked();
        p->setPen(v ? kRed : kBlue);
        drawMark(p, c.xToPixel(m3.at(r)), c.yToPixel(m2.at(r)), 4);
        (v ? vRows : rows).points.append(QPointF(m3.at(r), m2.at(r)));
    }
    dab->addSeries(vRows);
    dab->addSeries(rows);

    dab->DispA->drawFrame(p, true);
}
