// The linear combination fit of the normalized target by the two normalized references.
#include "fourps.h"

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "lcffit.h"

void FourPs::lcf()
{
    QVector<double> energies;
    for (const AEPoint *row : qAsConst(ePoints))
        if (row->TRatCB->isChecked())
            energies.append(row->Energy->text().toDouble());
    double eMin = 0, eMax = 0;
    if (!LcfFit::range(energies, eMin, eMax)) {
        showMessage(tr("Energy Range is not selected, which should by selected by CB of TR."));
        return;
    }

    const LcfFit fit = LcfFit::fit(*RefFile1->xafs, *RefFile2->xafs, *TargetFile->xafs, eMin, eMax);
    showMessage(tr("Result of LCF : %1 %2 %3").arg(fit.c1).arg(fit.c2).arg(fit.c0));
    const double lcfA = fit.a();
    const double lcfValence = fit.valence(Valence1->text().toDouble(), Valence2->text().toDouble());
    LCFRes->setText(tr("a : (1-a) = %1 : %2,  Valence = %3").arg(lcfA).arg(fit.oneMinusA()).arg(lcfValence));
    LCFvs4PS.append({lastA, lastValence, lcfA, lcfValence});

    delete LCFCurve;
    LCFCurve = new AXafsData;
    LCFCurve->points = fit.curve;
    repaintPlots();
}
