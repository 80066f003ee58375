/*
 * Fits a target spectrum as a linear combination of two reference spectra plus a constant.
 * fitShifted walks the target's points inside the energy window and normalizes each one. It reads
 * both references at the same true energy and accumulates the sums of the 3 x 3 normal equations,
 * which an LU solve turns into c1, c2 and c0. fit() is fitShifted with zero shifts, and the
 * per-point inputs are kept in the result for later statistics.
 */
#include "lcffit.h"

#include "axafsdata.h"
#include "energyshift.h"
#include "lukernels.h"
#include "vectorstate.h"

bool LcfFit::range(const QVector<double> &energies, double &eMin, double &eMax)
{
    // These are sentinels. NaN fails both comparisons, so an all-NaN input leaves lo above hi and
    // the call returns false; n counts every entry, whether it is a number or not.
    double lo = 1e300;
    double hi = -1e300;
    int n = 0;
    for (double e : energies) {
        if (e < lo)
            lo = e;
        if (e > hi)
            hi = e;
        ++n;
    }
    if (n < 2 || lo > hi)
        return false;
    eMin = lo;
    eMax = hi;
    return true;
}

LcfFit LcfFit::fit(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin, double eMax)
{
    VectorState::clearUpper();
    return fitShifted(ref1, ref2, target, eMin, eMax, {});
}

LcfFit LcfFit::fitShifted(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin,
                          double eMax, const LcfShifts &shifts)
{
    VectorState::clearUpper();
    QVector<double> r1s, r2s, ys;
    QVector<const XafsPoint *> fitted;
    double s11 = 0, s12 = 0, s1 = 0, s22 = 0, s2 = 0, s1y = 0, s2y = 0, sy = 0, n = 0;
    for (const XafsPoint &p : target.points) {
        // The window is tested on the true energy, but the target's own Victoreen lines below are
        // evaluated at the recorded p.energy.
        const double e = p.energy + shifts.target;
        if (!(eMin <= e && e <= eMax))
            continue;
        const double r1 = EnergyShift::normalizedAt(ref1, e, shifts.ref1);
        const double r2 = EnergyShift::normalizedAt(ref2, e, shifts.ref2);
        const double pre = target.vic1(p.energy);
        // This is the normalized mut: 0 on the pre-edge line vic1 and 1 on the post-edge line
        // vic2.
        const double y = (p.mut - pre) / (target.vic2(p.energy) - pre);
        s11 += r1 * r1;
        s12 += r1 * r2;
        s1 += r1;
        s22 += r2 * r2;
        s2 += r2;
        s1y += r1 * y;
        s2y += r2 * y;
        sy += y;
        n += 1;
        r1s.append(r1);
        r2s.append(r2);
        ys.append(y);
        fitted.append(&p);
    }

    // These are the normal equations of min sum (c1 r1 + c2 r2 + c0 - y)^2. The matrix is
    // symmetric, and the point count n is the constant's diagonal term. It is freed right after
    // the solve.
    double **a = allocMatrix(3);
    a[0][0] = s11;
    a[0][1] = s12;
    a[0][2] = s1;
    a[1][0] = s12;
    a[1][1] = s22;
    a[1][2] = s2;
    a[2][0] = s1;
    a[2][1] = s2;
    a[2][2] = n;
    const double b[3] = {s1y, s2y, sy};
    const QVector<double> c = luSolve(3, a, b);
    freeMatrix(3, a);

    LcfFit result;
    result.c1 = c.at(0);
    result.c2 = c.at(1);
    result.c0 = c.at(2);
    result.pointCount = fitted.size();
    result.curve.reserve(fitted.size());
    for (int k = 0; k < fitted.size(); ++k) {
        XafsPoint q;
        q.angle = fitted.at(k)->angle;
        q.energy = fitted.at(k)->energy + shifts.target;
        q.mut = result.c1 * r1s.at(k) + result.c2 * r2s.at(k) + result.c0;
        result.curve.append(q);
    }
    result.r1s = r1s;
    result.r2s = r2s;
    result.ys = ys;
    return result;
}
