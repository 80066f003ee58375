// The valence map: the point method run pixel by pixel over the rows' 2-D images.
#include "fourps.h"

#include "aepoint.h"
#include "dispabase.h"
#include "histgram.h"
#include "mappanel.h"
#include "mapregion.h"
#include "mapview.h"
#include "textline.h"

#include <cmath>

// Runs once the model's map is in. Region and chosen range are cleared before setMap, so
// recountLinkedHistograms, called after it, counts against the new picture alone. The panel gets
// the valence histogram's From..To as typed, for the picture's default range.
void FourPs::showMap(MapViewPicture picture, const MapPanel::Recipe &recipe)
{
    const MapResult &map = model->map();
    if (map.ok()) {
        *histA = map.histA;
        *histT = map.histT;
    } else {
        // The plots show no map rather than one of other settings.
        histA->clearCounts();
        histT->clearCounts();
    }
    // A new map has neither region nor chosen range; the panel sends its mask for it.
    plotRegion.clear();
    rangeChosen = false;
    displays->mapPanel()->setMap(std::move(picture), recipe, TextLine::number(HgAFrom->text()),
                                 TextLine::number(HgATo->text()));
    // The recount must follow setMap: recountLinkedHistograms reads the view's map and shown
    // quantity to choose between point-map and LCF histograms.
    recountLinkedHistograms();
    displays->refit({Displays::DispHistA, Displays::DispHistT, Displays::DispTA});
    repaintPlots();
}

// Takes From..To from the same fields as showMap, so a recipe made here matches what setMap would
// get for the fields as they stand.
MapPanel::Recipe FourPs::pictureRecipe() const
{
    return displays->mapPanel()->recipe(TextLine::number(HgAFrom->text()), TextLine::number(HgATo->text()));
}

// Wires the panel's mask, region and shown quantity to this panel's histogram bookkeeping. Drags
// on the valence histogram choose a value range: mDragging only redraws the histogram, and
// mReleased (done true) also highlights the range in the map.
void FourPs::connectMapPanel()
{
    MapPanel *panel = displays->mapPanel();
    connect(panel, &MapPanel::plotMaskChanged, this, &FourPs::setPlotMask);
    connect(panel->view(), &MapView::regionChanged, this, &FourPs::setPlotRegion);
    connect(panel, &MapPanel::quantityShown, this, &FourPs::followShownQuantity);
    DispABase *valenceHistogram = displays->dispABase(Displays::DispHistA);
    connect(valenceHistogram, &DispABase::mDragging, this,
            [this, valenceHistogram](MouseC *m) { chooseValenceRange(valenceHistogram, m, false); });
    connect(valenceHistogram, &DispABase::mReleased, this,
            [this, valenceHistogram](MouseC *m) { chooseValenceRange(valenceHistogram, m, true); });
    // The picture's default range follows the valence histogram's From..To as typed.
    for (QLineEdit *edit : {HgAFrom, HgATo})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            displays->mapPanel()->setValenceHistogramRange(TextLine::number(HgAFrom->text()),
                                                           TextLine::number(HgATo->text()));
        });
}

// Gives an empty result when there is no usable map. Otherwise it takes the first row with vPoint
// set and either returns last unchanged or computes the absorbance from that row's image, or from
// an empty A2DData when the row has none. Rows after that first vPoint row are never looked at.
FourPs::PictureAbsorbance FourPs::mapAbsorbance(const AnalysisInputs &inputs, const MapResult &map,
                                                const PictureAbsorbance &last)
{
    if (!map.ok() || map.nx <= 0 || map.ny <= 0)
        return {};
    for (const RowInput &row : inputs.rows) {
        if (!row.vPoint)
            continue;
        const A2DData *image = row.image.get();
        const A2DData *held = last.image.get();
        // The same records or planes in memory, not only equal ones: the inputs share the
        // rows' records and planes, and the last image held here keeps its memory from
        // being handed to another.
        const bool same =
            (!image && !held) ||
            (image && held && image->pixels.constData() == held->pixels.constData() &&
             image->pixels.size() == held->pixels.size() && image->plane.data() == held->plane.data() &&
             image->plane32.data() == held->plane32.data() && image->nx == held->nx && image->ny == held->ny);
        // Reuse also needs last to hold values of the map's size: a 100×50 map after a 100×60 one
        // is recomputed even for the same image.
        if (same && !last.values.isEmpty() && last.nx == map.nx && last.ny == map.ny)
            return last;
        // row.image is kept in the result so that the next call can compare memory identity
        // against it.
        return {row.image, map.nx, map.ny, MapPictureData::absorbanceOf(image ? *image : A2DData(), map.nx, map.ny)};
    }
    return {};
}

// A mask whose size differs from linkedPixels() counts as no mask. For a 64×64 point map, a mask
// of 4096 entries is kept and one of 4000 becomes empty. An unchanged mask returns before the
// recount and refit.
void FourPs::setPlotMask(const QVector<quint8> &mask)
{
    const QVector<quint8> wanted = mask.size() == linkedPixels() ? mask : QVector<quint8>();
    if (wanted == plotMask)
        return;
    plotMask = wanted;
    recountLinkedHistograms();
    displays->refit({Displays::DispHistA, Displays::DispHistT, Displays::DispTA});
    repaintPlots();
}

// Same size rule as setPlotMask, but with no equality check and no refit: region counts are drawn
// into the plots' current axes.
void FourPs::setPlotRegion(const QVector<quint8> &region)
{
    plotRegion = region.size() == linkedPixels() ? region : QVector<quint8>();
    recountLinkedHistograms();
    repaintPlots();
}

// This is the point map's size when the model holds one. Otherwise it is the shown picture's pixel
// count if the picture has LCF data, else 0. A result of 0 rejects masks and regions of any
// non-zero size and stops chooseValenceRange.
qint64 FourPs::linkedPixels() const
{
    if (!model->mapPoints().isEmpty())
        return model->mapPoints().size();
    const MapPictureData &shown = displays->mapPanel()->view()->map();
    return shown.hasLcf() ? shown.pixelCount() : 0;
}

// Does nothing when the counted quantities already match the shown map and quantity; otherwise it
// drops a chosen range, then recounts.
void FourPs::followShownQuantity()
{
    const MapView *view = displays->mapPanel()->view();
    if (MapHistogramQuantities::of(view->map(), view->settings().quantity) == histQuantities)
        return;
    // A valence range chosen on the other map's histogram does not carry over.
    if (rangeChosen) {
        rangeChosen = false;
        displays->mapPanel()->view()->clearHighlight();
    }
    recountLinkedHistograms();
    displays->refit({Displays::DispHistA, Displays::DispHistT});
    repaintPlots();
}

// Records which quantities the histograms now count, then fills maskedA/T and regionA/T, from the
// LCF picture for a non-point map and from the model's point map otherwise. maskedA/T start as
// full copies and are recounted only when a mask is set. regionA/T are left with cleared counts
// when there is no region.
void FourPs::recountLinkedHistograms()
{
    const MapView *view = displays->mapPanel()->view();
    histQuantities = MapHistogramQuantities::of(view->map(), view->settings().quantity);
    DispABase *valencePlot = displays->dispABase(Displays::DispHistA);
    DispABase *thicknessPlot = displays->dispABase(Displays::DispHistT);
    if (!histQuantities.pointMap()) {
        valencePlot->setPlotTitle(histQuantities.first == MapQuantity::ValenceDifference
                                      ? tr("Histogram of point \u2212 LCF valence")
                                      : tr("Histogram of the LCF valence"));
        thicknessPlot->setPlotTitle(tr("Histogram of the LCF edge jump"));
        countLcfHistograms(view->map());
        return;
    }
    valencePlot->setPlotTitle(Displays::tr("Valence histogram"));
    thicknessPlot->setPlotTitle(Displays::tr("Histogram of t"));
    // A picture description built from the model's point map and valences, so that countUnmasked
    // can count the points that a mask or region leaves in.
    MapPictureData data;
    data.nx = model->mapNx();
    data.ny = model->mapNy();
    data.points = model->mapPoints();
    data.v1 = model->map().valence1;
    data.v2 = model->map().valence2;
    maskedA = *histA;
    maskedT = *histT;
    if (!plotMask.isEmpty())
        countUnmasked(data, plotMask, &maskedA, &maskedT);
    regionA = *histA;
    regionT = *histT;
    if (plotRegion.isEmpty()) {
        regionA.clearCounts();
        regionT.clearCounts();
        return;
    }
    // Counting with outsideRegion() leaves out the pixels outside the region and also those the
    // plot mask hides.
    countUnmasked(data, outsideRegion(), &regionA, &regionT);
}

// Entry k is 1 for a pixel to leave out. For example, region {1,0,1} with mask {0,0,1} gives
// {0,1,1}, so only pixel 0 is counted. Region and mask are each kept only when their size equals
// linkedPixels() at the time they are set.
QVector<quint8> FourPs::outsideRegion() const
{
    // Left out: the pixels outside the region, and those the plot mask hides.
    QVector<quint8> outside(plotRegion.size());
    for (int k = 0; k < plotRegion.size(); ++k)
        outside[k] = !plotRegion.at(k) || (!plotMask.isEmpty() && plotMask.at(k));
    return outside;
}

void FourPs::countLcfHistograms(const MapPictureData &data)
{
    // The LCF valence over the valence histogram's bins, beside the point map's; the
    // difference and the edge jump over bins that fit their values.
    const MapQuantity first = histQuantities.first, second = histQuantities.second;
    // Only the LCF valence takes the typed From..To and box count, so its bins line up with the
    // point map's valence histogram. The difference and the edge jump get bins laid out from their
    // data.
    if (first == MapQuantity::LcfValence)
        lcfHistA.layout(TextLine::number(HgAFrom->text()), TextLine::number(HgATo->text()), HgABoxes->text());
    else
        MapHistograms::layoutToData(lcfHistA, data, first, HgABoxes->text(), true);
    MapHistograms::layoutToData(lcfHistT, data, second, HgTBoxes->text());
    // An empty mask counts every finite value. The masked and region copies are recounted below
    // with masks whose nonzero entries leave pixels out.
    MapHistograms::countFinite(lcfHistA, data, first, {});
    MapHistograms::countFinite(lcfHistT, data, second, {});
    maskedA = lcfHistA;
    maskedT = lcfHistT;
    if (!plotMask.isEmpty()) {
        MapHistograms::countFinite(maskedA, data, first, plotMask);
        MapHistograms::countFinite(maskedT, data, second, plotMask);
    }
    regionA = lcfHistA;
    regionT = lcfHistT;
    if (plotRegion.isEmpty()) {
        regionA.clearCounts();
        regionT.clearCounts();
        return;
    }
    const QVector<quint8> outside = outsideRegion();
    MapHistograms::countFinite(regionA, data, first, outside);
    MapHistograms::countFinite(regionT, data, second, outside);
}

// Without a mask, the plot shows the full counts of whichever map type is linked. With a mask, it
// shows maskedA/T, which recountLinkedHistograms fills for both map types.
const Histgram *FourPs::shownHistogram(bool valence) const
{
    if (!histQuantities.pointMap() && plotMask.isEmpty())
        return valence ? &lcfHistA : &lcfHistT;
    if (plotMask.isEmpty())
        return valence ? histA : histT;
    return valence ? &maskedA : &maskedT;
}

// A press that moves less than kMinDrag pixels horizontally is a click, and releasing such a click
// clears a chosen range. A longer drag turns its two ends into x values through the plot's
// coordinates, ordered so that pressing at 3.2 and releasing at 2.8 gives 2.8..3.2. Only the
// release highlights the range in the map.
void FourPs::chooseValenceRange(DispABase *dab, MouseC *m, bool done)
{
    constexpr int kMinDrag = 3; // pixels a drag must move to choose a range
    if (linkedPixels() == 0)
        return;
    const ChCoord &c = dab->DispA->coord;
    const bool moved = std::abs(m->curPos.x() - m->pressPos.x()) >= kMinDrag;
    MapView *view = displays->mapPanel()->view();
    if (!moved) {
        if (done && rangeChosen) {
            rangeChosen = false;
            view->clearHighlight();
            repaintPlots();
        }
        return;
    }
    const double a = c.pixelToX(m->pressPos.x()), b = c.pixelToX((done ? m->releasePos : m->curPos).x());
    chosenFrom = std::min(a, b);
    chosenTo = std::max(a, b);
    rangeChosen = true;
    if (done)
        view->highlightValueRange(chosenFrom, chosenTo, histQuantities.first);
    dab->DispA->update();
}
