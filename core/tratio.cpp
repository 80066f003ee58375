/*
 * Gathers per-row sums of blank-corrected and raw reference absorbances in one pass, then derives
 * every thickness-ratio estimate and the edge-jump ratio from those same sums.
 */
#include "tratio.h"

TRatio TRatio::compute(const QVector<TRatioRow> &rows, double edgeJump2Ref1, double edgeJump2Ref2)
{
    double n = 0;
    double sI = 0, sI2 = 0, sJ = 0, sIJ = 0, sJbyI = 0;
    double sP = 0, sP2 = 0, sQ = 0, sPQ = 0;
    for (const TRatioRow &row : rows) {
        const double i = row.useVic ? row.mut2 : row.mut2 - row.mutBlank;
        const double j = row.useVic ? row.mut1 : row.mut1 - row.mutBlank;
        const double p = row.mut2;
        const double q = row.mut1;
        n += 1;
        sI += i;
        sI2 += i * i;
        sJ += j;
        sIJ += i * j;
        sJbyI += j / i;
        sP += p;
        sP2 += p * p;
        sQ += q;
        sPQ += p * q;
    }

    TRatio r;
    r.sbyS = sJ / sI;
    r.mean = sJbyI / n;
    r.lsA = (n * sIJ - sI * sJ) / (n * sI2 - sI * sI);
    r.lsB = (sI2 * sJ - sIJ * sI) / (n * sI2 - sI * sI);
    r.lsANB = (n * sPQ - sP * sQ) / (n * sP2 - sP * sP);
    r.lsBNB = (sP2 * sQ - sP * sPQ) / (n * sP2 - sP * sP);
    r.vic2 = edgeJump2Ref1 / edgeJump2Ref2;
    return r;
}
