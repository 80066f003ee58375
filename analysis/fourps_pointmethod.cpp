// The point methods on the target spectrum: the panel shows what the model computes.
#include "fourps.h"

#include "flaggedfield.h"

void FourPs::calcTarget()
{
    model->pointMethod(inputs());
}

void FourPs::showPointResult()
{
    const PointResult &r = model->point();
    if (!r.ok()) {
        CalcRes->clear();
        FlaggedField::show(CalcRes, {});
        return;
    }
    CalcRes->setText(r.text);
    FlaggedField::show(CalcRes, r.flags);
}

void FourPs::calcTRatio()
{
    model->tRatio(inputs());
}
