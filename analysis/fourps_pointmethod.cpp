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
    const TRatio &t = r.values;
    tRatioSbyS = t.sbyS;
    tRatioMean = t.mean;
    tRatioLSA = t.lsA;
    tRatioLSB = t.lsB;
}
