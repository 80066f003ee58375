// The result plots: the panel hands its spectra, fields and results to ResultPlots, which
// draws them afresh at every repaint; painting computes and posts nothing.
#include "fourps.h"

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "resultplots.h"

void FourPs::draw(Displays::DispId id, DispABase *dab, QStylePainter *p)
{
    if (!dab || !p)
        return;
    ResultPlots::draw(id, dab, p, plotData());
}

ResultPlotData FourPs::plotData() const
{
    ResultPlotData d = ResultPlotData::of(std::make_shared<const AnalysisInputs>(inputs()));
    for (const AXafsData *xafs : dispXafs)
        d.spectra.append(xafs);
    d.colours = plotColors.colors;
    d.selectedDisplay = SelectedFs->currentIndex();
    d.byTwoVics = NBy2Vics->isChecked();
    // The edge region that "Align edges" compares, once the user has set it.
    bool fromSet = false, toSet = false;
    alignFromEdit->text().trimmed().toDouble(&fromSet);
    alignToEdit->text().trimmed().toDouble(&toSet);
    d.alignRegion = fromSet && toSet && d.alignFrom < d.alignTo;
    if (LCFCurve)
        d.lcfCurve = &LCFCurve->points;
    d.comparisons = model->comparisons();
    d.histA = shownHistogram(true);
    d.histT = shownHistogram(false);
    d.regionA = &regionA;
    d.regionT = &regionT;
    if (!histQuantities.pointMap()) {
        d.histAQuantity = mapQuantityName(histQuantities.first);
        d.histTQuantity = mapQuantityName(histQuantities.second);
    }
    d.rangeChosen = rangeChosen;
    d.chosenFrom = chosenFrom;
    d.chosenTo = chosenTo;
    d.mapPoints = &model->mapPoints();
    d.mask = &plotMask;
    d.region = &plotRegion;
    const TRatio &t = model->tRatios();
    d.tRatioSbyS = t.sbyS;
    d.tRatioMean = t.mean;
    d.tRatioLSA = t.lsA;
    d.tRatioLSB = t.lsB;
    return d;
}

void FourPs::clearLCFvs4PS(MouseC *)
{
    model->clearComparisons();
}
