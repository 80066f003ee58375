// The result plots: the panel hands its spectra, fields and results to ResultPlots, which
// draws them afresh at every repaint; nothing is cached.
#include "fourps.h"

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "resultplots.h"
#include "textline.h"

void FourPs::draw(Displays::DispId id, DispABase *dab, QStylePainter *p)
{
    if (!dab || !p)
        return;
    // The thickness-ratio lines of the rows as they stand, refreshed at every repaint.
    if (id == Displays::DispM2M3)
        calcTRatio();
    ResultPlots::draw(id, dab, p, plotData());
}

ResultPlotData FourPs::plotData() const
{
    ResultPlotData d;
    for (const AXafsFileSelect *select : xafsSelects)
        d.spectra.append(select->xafs);
    for (const AXafsData *xafs : dispXafs)
        d.spectra.append(xafs);
    d.colours = plotColors.colors;
    d.selectedDisplay = SelectedFs->currentIndex();
    d.byTwoVics = NBy2Vics->isChecked();
    d.edge = EdgeE->text().toDouble();
    d.preEdgeEnd = PreEEndDE->text().toDouble();
    d.postEdgeStart = PostEStartDE->text().toDouble();
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        d.shifts[k] = TextLine::number(shiftEdits[k]->text());
    // The edge region that "Align edges" compares, once the user has set it.
    bool fromSet = false, toSet = false;
    d.alignFrom = alignFromEdit->text().trimmed().toDouble(&fromSet);
    d.alignTo = alignToEdit->text().trimmed().toDouble(&toSet);
    d.alignRegion = fromSet && toSet && d.alignFrom < d.alignTo;
    for (const AEPoint *row : ePoints) {
        // The blank is taken off the reference absorbances unless a Victoreen line already was.
        const double blank = row->useVic ? 0 : row->MutBlank->text().toDouble();
        d.rows.append({row->Energy->text().toDouble(), row->UseCB->isChecked(), row->TRatCB->isChecked(),
                       row->VPointCB->isChecked(), row->Mut1->text().toDouble() - blank,
                       row->Mut2->text().toDouble() - blank});
    }
    if (LCFCurve)
        d.lcfCurve = &LCFCurve->points;
    d.valence1 = Valence1->text().toDouble();
    d.valence2 = Valence2->text().toDouble();
    d.comparisons = LCFvs4PS;
    d.histA = shownHistogram(true);
    d.histT = shownHistogram(false);
    d.histAFrom = HgAFrom->text().toDouble();
    d.histATo = HgATo->text().toDouble();
    d.histTFrom = HgTFrom->text().toDouble();
    d.histTTo = HgTTo->text().toDouble();
    d.regionA = &regionA;
    d.regionT = &regionT;
    d.rangeChosen = rangeChosen;
    d.chosenFrom = chosenFrom;
    d.chosenTo = chosenTo;
    d.mapPoints = &mapPoints;
    d.mask = &plotMask;
    d.region = &plotRegion;
    d.tRatioSbyS = tRatioSbyS;
    d.tRatioMean = tRatioMean;
    d.tRatioLSA = tRatioLSA;
    d.tRatioLSB = tRatioLSB;
    return d;
}

void FourPs::clearLCFvs4PS(MouseC *)
{
    LCFvs4PS.clear();
    repaintPlots();
}
