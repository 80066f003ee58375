// The point methods on the target spectrum: the panel shows what the model computes.
#include "fourps.h"

#include "flaggedfield.h"

void FourPs::calcTarget()
{
    showPointResult(Analysis(inputs()).pointMethod());
}

void FourPs::showPointResult(const PointResult &r)
{
    showMessages(r.messages);
    // The M2/M3 plot's lines: the step's T ratios, or (three-point method, refusal) those of
    // the rows as they stand, taken without a message.
    setTRatios(r.ok() && r.method != PointMethod::ThreePoint ? r.tRatio.values : Analysis(inputs()).tRatio().values);
    if (!r.ok()) {
        CalcRes->clear();
        FlaggedField::show(CalcRes, {});
        return;
    }
    CalcRes->setText(r.text);
    FlaggedField::show(CalcRes, r.flags);
    lastA = r.a;
    lastValence = r.valence;
}

void FourPs::calcTRatio()
{
    const TRatioResult r = Analysis(inputs()).tRatio();
    showMessage(r.message);
    setTRatios(r.values);
}

void FourPs::setTRatios(const TRatio &t)
{
    tRatioSbyS = t.sbyS;
    tRatioMean = t.mean;
    tRatioLSA = t.lsA;
    tRatioLSB = t.lsB;
}
