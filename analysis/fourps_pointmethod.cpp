// The point methods on the target spectrum: three-point, exact four-point and
// least-squares four-point, and the thickness ratio of the two references.
#include "fourps.h"

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "fourpointmodel.h"
#include "threepoint.h"
#include "tratio.h"

FourPs::RowValues FourPs::rowValues(int row) const
{
    const AEPoint *p = ePoints[row];
    const double blank = p->MutBlank->text().toDouble();
    RowValues v;
    v.e = p->Energy->text().toDouble();
    // The blank is always taken off the references; off the target only when no
    // Victoreen line is taken off it instead.
    v.r1 = p->Mut1->text().toDouble() - blank;
    v.r2 = p->Mut2->text().toDouble() - blank;
    v.t = p->useVicForTarget ? p->MutT->text().toDouble() : p->MutT->text().toDouble() - blank;
    return v;
}

void FourPs::pickRows(QVector<int> &background, int &vRow) const
{
    background.clear();
    vRow = -1;
    for (int i = 0; i < ePoints.size(); ++i) {
        if (!ePoints[i]->UseCB->isChecked())
            continue;
        if (ePoints[i]->VPointCB->isChecked())
            vRow = i;
        else
            background.append(i);
    }
}

bool FourPs::moreThanOneVPoint()
{
    // The methods take the last V. Point row and leave earlier ones out of the background,
    // so they would read background rows that do not exist.
    int count = 0;
    for (const AEPoint *row : ePoints)
        if (row->UseCB->isChecked() && row->VPointCB->isChecked())
            ++count;
    if (count > 1) {
        showMessage(tr("More than one V Point is selected."));
        return true;
    }
    return false;
}

void FourPs::census(bool withImage, int &n, int &vRow) const
{
    n = 0;
    vRow = -1;
    for (int i = 0; i < ePoints.size(); ++i) {
        if (!ePoints[i]->UseCB->isChecked() || (withImage && !ePoints[i]->loaded))
            continue;
        ++n;
        if (ePoints[i]->VPointCB->isChecked())
            vRow = i;
    }
}

bool FourPs::referencesValid()
{
    if (!RefFile1->xafs->valid) {
        showMessage(tr("Ref File1 is not valid."));
        return false;
    }
    if (!RefFile2->xafs->valid) {
        showMessage(tr("Ref File2 is not valid."));
        return false;
    }
    return true;
}

bool FourPs::chooseMethod(int n, ValenceMapMethod &method)
{
    if (n == 3)
        method = ValenceMapMethod::ThreePoint;
    else if (n == 4)
        method = TypeTMKisExact->isChecked() ? ValenceMapMethod::Exact : ValenceMapMethod::LeastSquares;
    else if (n > 4 && TypeTMKisLS->isChecked())
        method = ValenceMapMethod::LeastSquares;
    else {
        showMessage(tr("Number of selected data sets %1 is not %2.").arg(n).arg(4));
        return false;
    }
    return true;
}

void FourPs::calcTarget()
{
    int n = 0;
    int vRow = -1;
    census(false, n, vRow);
    if (vRow < 0) {
        showMessage(tr("V Point is not selected."));
        return;
    }
    if (moreThanOneVPoint() || !referencesValid())
        return;
    if (!TargetFile->xafs->valid) {
        showMessage(tr("Target File1 is not valid."));
        return;
    }
    ValenceMapMethod method;
    if (!chooseMethod(n, method))
        return;
    switch (method) {
    case ValenceMapMethod::ThreePoint: calc3ps(); break;
    case ValenceMapMethod::Exact: calcExact4ps(); break;
    case ValenceMapMethod::LeastSquares: calcLS4ps(); break;
    }
}

double FourPs::resultValence(double a) const
{
    const double v1 = Valence1->text().toDouble();
    const double v2 = Valence2->text().toDouble();
    return v2 * (1 - a) + v1 * a;
}

void FourPs::setResult(const QString &text, double a)
{
    CalcRes->setText(text);
    const double v1 = Valence1->text().toDouble();
    const double v2 = Valence2->text().toDouble();
    lastA = a;
    lastValence = v1 * a + v2 * (1 - a);
}

void FourPs::calc3ps()
{
    QVector<int> background;
    int vRow = -1;
    pickRows(background, vRow);
    const RowValues l0 = rowValues(background[0]);
    const RowValues l1 = rowValues(background[1]);
    const RowValues v = rowValues(vRow);
    const double q2 = ThreePoint::step(v.r2, l0.r2, l1.r2);
    const double q1 = ThreePoint::step(v.r1, l0.r1, l1.r1);
    const double qT = ThreePoint::step(v.t, l0.t, l1.t);
    const double a = ThreePoint::a(q1, q2, qT);
    const double valence = resultValence(a);
    const QString text = tr("3ps: a = %1, Valence = %2").arg(a).arg(valence);
    setResult(text, a);
    showMessage(text);
}

bool FourPs::isNoTRatSelected() const
{
    for (const AEPoint *row : ePoints)
        if (row->TRatCB->isChecked())
            return false;
    return true;
}

double FourPs::calcTRatio()
{
    const bool noTR = isNoTRatSelected();
    QVector<TRatioRow> rows;
    for (const AEPoint *row : qAsConst(ePoints)) {
        if (row->VPointCB->isChecked())
            continue;
        if (noTR ? !row->UseCB->isChecked() : !row->TRatCB->isChecked())
            continue;
        rows.append({row->Mut1->text().toDouble(), row->Mut2->text().toDouble(),
                     row->MutBlank->text().toDouble(), row->useVic});
    }
    const TRatio r = TRatio::compute(rows, RefFile1->xafs->edgeJump2(), RefFile2->xafs->edgeJump2());
    tRatioSbyS = r.sbyS;
    tRatioMean = r.mean;
    tRatioLSA = r.lsA;
    tRatioLSB = r.lsB;
    tRatioLSANB = r.lsANB;
    tRatioLSBNB = r.lsBNB;
    tRatioVic2 = r.vic2;
    showMessage(tr("sbys = %1, mean = %2, lsA = %3, lsB = %4, lsA(NB) = %5, lsB(NB) = %6, Vic2 = %7")
                    .arg(tRatioSbyS).arg(tRatioMean).arg(tRatioLSA).arg(tRatioLSB)
                    .arg(tRatioLSANB).arg(tRatioLSBNB).arg(tRatioVic2));
    if (TRSbyS->isChecked())
        return tRatioSbyS;
    if (TRMean->isChecked())
        return tRatioMean;
    if (TRLSquare->isChecked())
        return tRatioLSA;
    if (TRLSquareNB->isChecked())
        return tRatioLSANB;
    return tRatioVic2;
}

void FourPs::getExact4psData(double &e0, double &e1, double &e2, double &ev,
                             double &r10, double &r11, double &r12, double &r1v,
                             double &r20, double &r21, double &r22, double &r2v,
                             double &m, QVector<int> &background, int &vRow)
{
    pickRows(background, vRow);
    const RowValues l0 = rowValues(background[0]);
    const RowValues l1 = rowValues(background[1]);
    const RowValues l2 = rowValues(background[2]);
    const RowValues v = rowValues(vRow);
    e0 = l0.e, e1 = l1.e, e2 = l2.e, ev = v.e;
    r10 = l0.r1, r11 = l1.r1, r12 = l2.r1, r1v = v.r1;
    r20 = l0.r2, r21 = l1.r2, r22 = l2.r2, r2v = v.r2;
    m = calcTRatio();
}

void FourPs::calcExact4ps()
{
    double e0, e1, e2, ev, r10, r11, r12, r1v, r20, r21, r22, r2v, m;
    QVector<int> background;
    int vRow;
    getExact4psData(e0, e1, e2, ev, r10, r11, r12, r1v, r20, r21, r22, r2v, m, background, vRow);
    double tts = 0;
    const double a = solveExact4ps(rowValues(background[0]).t, rowValues(background[1]).t,
                                   rowValues(background[2]).t, rowValues(vRow).t,
                                   r10, r11, r12, r1v, r20, r21, r22, r2v, e0, e1, e2, ev, m, tts);
    const double valence = resultValence(a);
    setResult(tr("a = %1, Valence = %2, t/ts = %3").arg(a).arg(valence).arg(tts), a);
}

void FourPs::getLS4psData(double &r1v, double &r2v, double &ev,
                          QVector<double> &r1, QVector<double> &r2, QVector<double> &e,
                          double &m, QVector<int> &background, int &vRow)
{
    r1.clear();
    r2.clear();
    e.clear();
    background.clear();
    vRow = -1;
    for (int i = 0; i < ePoints.size(); ++i) {
        if (!ePoints[i]->UseCB->isChecked())
            continue;
        const RowValues v = rowValues(i);
        if (ePoints[i]->VPointCB->isChecked()) {
            ev = v.e;
            r1v = v.r1;
            r2v = v.r2;
            vRow = i;
        } else {
            r1.append(v.r1);
            r2.append(v.r2);
            e.append(v.e);
            background.append(i);
        }
    }
    m = calcTRatio();
}

void FourPs::calcLS4ps()
{
    double r1v = 0, r2v = 0, ev = 0, m = 0;
    QVector<double> r1, r2, e;
    QVector<int> background;
    int vRow;
    getLS4psData(r1v, r2v, ev, r1, r2, e, m, background, vRow);
    QVector<double> t;
    for (int i : qAsConst(background))
        t.append(rowValues(i).t);
    double tts = 0;
    const double a = solveLS4ps(rowValues(vRow).t, r1v, r2v, ev, t, r1, r2, e, m, tts);
    const double valence = resultValence(a);
    const QString text = tr("4ps2: a = %1, Valence = %2, t/ts = %3").arg(a).arg(valence).arg(tts);
    setResult(text, a);
    showMessage(text);
}
