// The linear combination fit of the normalized target by the two normalized references.
#include "fourps.h"

#include "axafsdata.h"
#include "flaggedfield.h"

void FourPs::lcf()
{
    model->lcf(inputs());
}

void FourPs::showLcfResult()
{
    const LcfResult &r = model->fit();
    delete LCFCurve;
    LCFCurve = nullptr;
    if (!r.ok()) {
        LCFRes->clear();
        FlaggedField::show(LCFRes, {});
        repaintPlots();
        return;
    }
    LCFRes->setText(r.text);
    FlaggedField::show(LCFRes, r.flags);
    LCFCurve = new AXafsData;
    LCFCurve->points = r.fit.curve;
    repaintPlots();
}
