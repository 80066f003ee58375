// The linear combination fit of the normalized target by the two normalized references.
#include "fourps.h"

#include "axafsdata.h"
#include "flaggedfield.h"

void FourPs::lcf()
{
    showLcfResult(Analysis(inputs()).lcf());
}

void FourPs::showLcfResult(const LcfResult &r)
{
    showMessages(r.messages);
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
    LCFvs4PS.append({lastA, lastValence, r.a, r.valence});
    LCFCurve = new AXafsData;
    LCFCurve->points = r.fit.curve;
    repaintPlots();
}
