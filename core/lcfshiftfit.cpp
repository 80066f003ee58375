/*
 * Fits the target's shift by nesting a one-dimensional search around a closed-form least squares
 * of c1, c2 and c0. For each trial shift the weights come from 3 x 3 normal equations, and the
 * shift with the least chi^2 is found by a scan followed by a golden-section search. An outer loop
 * refits the target's Victoreen lines at each shift found and searches again until the step
 * settles. The final shift then gives the weights, the fitted curve and a 4 x 4 Jacobian
 * covariance, which messageLines formats.
 */
#include "lcfshiftfit.h"

#include <cmath>
#include <vector>

#include "axafsdata.h"
#include "lukernels.h"
#include "normalizedcurve.h"
#include "vectorstate.h"

namespace {

constexpr double kScanStep = 0.1;        // eV
constexpr double kShiftTolerance = 1e-6; // eV
constexpr int kParameters = 4;
constexpr int kMostPasses = 20;
constexpr double kSettled = 1e-5; // eV, ten times the search's own tolerance

// p points into target.points, so the target must outlive this vector; y is the normalized value,
// rewritten by every normalizeAt call.
struct Point
{
    const XafsPoint *p;
    double y;
};

// The unweighted least squares of y by c1 r1 + c2 r2 + c0 at one shift.
struct Linear
{
    double c[3] = {0, 0, 0};
    double chi2 = 0;
};

} // namespace

LcfShiftFit LcfShiftFit::fit(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin,
                             double eMax, const LcfShifts &shifts, double searchHalfWidth)
{
    VectorState::clearUpper();
    LcfShiftFit out;
    const NormalizedCurve curve1(ref1);
    const NormalizedCurve curve2(ref2);
    if (!curve1.monotonic() || !curve2.monotonic()) {
        out.reason = tr("LCF with a fitted shift: a reference's energies do not rise along the scan.");
        return out;
    }
    // Points are chosen once at the entered target shift and kept for every trial shift, so N and
    // the point set stay fixed while s moves.
    std::vector<Point> points;
    for (const XafsPoint &p : target.points) {
        const double e = p.energy + shifts.target;
        if (eMin <= e && e <= eMax)
            points.push_back({&p, 0});
    }
    out.n = int(points.size());
    // Four parameters need at least five points, so that N - 4 in the reduced chi^2 is positive.
    if (out.n <= kParameters) {
        out.reason = tr("LCF with a fitted shift: not defined with N = %1 points (more than 4 are needed).").arg(out.n);
        return out;
    }
    // The target normalized by its Victoreen lines fitted for the shift s: its fit limits,
    // true energies, stand at (limit - s) on its own scale.
    const double edge = target.edgeE + shifts.target;
    const double preEnd = target.preEEnd + shifts.target;
    const double postStart = target.postEStart + shifts.target;
    // Fits the lines on a copy of the target. E.g. preEEnd 8990 with shifts.target 2 is 8992 true;
    // at s = 3 the copy's pre-edge window ends at 8989 on the target's scale.
    const auto normalizeAt = [&](double s) {
        AXafsData lines;
        lines.points = target.points;
        lines.edgeE = edge - s;
        lines.preEEnd = preEnd - s;
        lines.postEStart = postStart - s;
        lines.fitVictoreens();
        for (Point &q : points) {
            const double pre = lines.vic1(q.p->energy);
            q.y = (q.p->mut - pre) / (lines.vic2(q.p->energy) - pre);
        }
    };

    // Builds the normal equations from unweighted sums, with each reference read at E + s less its
    // own shift, then solves them and sums the squared residuals.
    const auto linear = [&](double s) {
        double s11 = 0, s12 = 0, s1 = 0, s22 = 0, s2 = 0, s1y = 0, s2y = 0, sy = 0, n = 0;
        for (const Point &q : points) {
            const double e = q.p->energy + s;
            const double r1 = curve1.linear(e - shifts.ref1);
            const double r2 = curve2.linear(e - shifts.ref2);
            s11 += r1 * r1;
            s12 += r1 * r2;
            s1 += r1;
            s22 += r2 * r2;
            s2 += r2;
            s1y += r1 * q.y;
            s2y += r2 * q.y;
            sy += q.y;
            n += 1;
        }
        const double a[3][3] = {{s11, s12, s1}, {s12, s22, s2}, {s1, s2, n}};
        const double b[3] = {s1y, s2y, sy};
        Linear l;
        luSolve3(a, b, l.c);
        for (const Point &q : points) {
            const double e = q.p->energy + s;
            const double d =
                q.y - (l.c[0] * curve1.linear(e - shifts.ref1) + l.c[1] * curve2.linear(e - shifts.ref2) + l.c[2]);
            l.chi2 += d * d;
        }
        // A non-finite chi^2 becomes HUGE_VAL so the scan and golden section still rank it as
        // worst; a NaN would compare false with everything.
        if (!std::isfinite(l.chi2))
            l.chi2 = HUGE_VAL;
        return l;
    };
    const auto chi2 = [&](double s) { return linear(s).chi2; };

    // The least chi^2 over the search with the target's normalization held: a scan, then
    // the golden-section search on [best - step, best + step].
    const int steps = int(std::ceil(searchHalfWidth / kScanStep));
    const auto search = [&] {
        // Every pass scans around the entered shift, not around the current shift.
        double best = shifts.target;
        double bestValue = chi2(best);
        for (int i = -steps; i <= steps; ++i) {
            const double s = shifts.target + i * kScanStep;
            const double v = chi2(s);
            if (v < bestValue) {
                bestValue = v;
                best = s;
            }
        }
        // The golden-section bracket is one scan step either side of the best scan point, so a
        // minimum outside it is not reached.
        double lo = best - kScanStep, hi = best + kScanStep;
        // r is about 0.618; each iteration reuses one interior point and costs one chi2 call, so
        // shrinking 0.2 eV to 1e-6 eV takes about 26 iterations.
        const double r = (std::sqrt(5.0) - 1) / 2;
        double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
        double f1 = chi2(x1), f2 = chi2(x2);
        while (hi - lo > kShiftTolerance) {
            // On a tie the lower half is kept.
            if (f1 <= f2) {
                hi = x2, x2 = x1, f2 = f1, x1 = hi - r * (hi - lo), f1 = chi2(x1);
            } else {
                lo = x1, x1 = x2, f1 = f2, x2 = lo + r * (hi - lo), f2 = chi2(x2);
            }
        }
        return (lo + hi) / 2;
    };

    // The target's Victoreen windows follow the shift: normalized at the entered shift
    // first (as the plain fit), then at each shift found, until the shift settles. Each
    // pass moves the windows by the last step, and the normalization changes the shift by
    // a small part of that, so a few passes converge.
    double shift = shifts.target;
    normalizeAt(shift);
    out.converged = false;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const double found = search();
        // lastStep is kept even when all passes run out without settling, showing how far the last
        // pass still moved.
        out.lastStep = found - shift;
        shift = found;
        // Normalizing after each found shift means the final linear fit uses lines placed for the
        // final shift.
        normalizeAt(shift);
        if (std::abs(out.lastStep) <= kSettled) {
            out.converged = true;
            break;
        }
    }
    out.shift = shift;
    const Linear l = linear(out.shift);
    out.chi2 = l.chi2;
    // N - 4 degrees of freedom for the four parameters.
    out.reducedChi2 = l.chi2 / (out.n - kParameters);

    LcfFit &f = out.result;
    f.c1 = l.c[0];
    f.c2 = l.c[1];
    f.c0 = l.c[2];
    f.pointCount = out.n;
    double jtj[kParameters][kParameters] = {};
    for (const Point &q : points) {
        const double e = q.p->energy + out.shift;
        double slope1 = 0, slope2 = 0;
        const double r1 = curve1.linear(e - shifts.ref1, &slope1);
        const double r2 = curve2.linear(e - shifts.ref2, &slope2);
        // Each curve point carries the true energy (recorded + fitted shift) and the model's value
        // there.
        XafsPoint c;
        c.angle = q.p->angle;
        c.energy = e;
        c.mut = f.c1 * r1 + f.c2 * r2 + f.c0;
        f.curve.append(c);
        f.r1s.append(r1);
        f.r2s.append(r2);
        f.ys.append(q.y);
        // The fourth column is the derivative of the model with respect to s, built from the
        // interpolation slopes of the references.
        const double j[kParameters] = {r1, r2, 1, f.c1 * slope1 + f.c2 * slope2};
        for (int u = 0; u < kParameters; ++u)
            for (int v = 0; v < kParameters; ++v)
                jtj[u][v] += j[u] * j[v];
    }

    // The covariance, column by column of the inverse.
    double cov[kParameters][kParameters];
    // a is refilled from jtj before every column's solve, so each unit-vector solve starts from
    // the same J^T J.
    double **a = allocMatrix(kParameters);
    for (int col = 0; col < kParameters; ++col) {
        for (int u = 0; u < kParameters; ++u)
            for (int v = 0; v < kParameters; ++v)
                a[u][v] = jtj[u][v];
        double unit[kParameters] = {0, 0, 0, 0};
        unit[col] = 1;
        const QVector<double> x = luSolve(kParameters, a, unit);
        for (int u = 0; u < kParameters; ++u)
            cov[u][col] = x.at(u) * out.reducedChi2;
    }
    freeMatrix(kParameters, a);

    const double sum = f.c1 + f.c2;
    const double g1 = f.c2 / (sum * sum);
    const double g2 = -f.c1 / (sum * sum);
    out.sigmaC1 = std::sqrt(cov[0][0]);
    out.sigmaC2 = std::sqrt(cov[1][1]);
    out.sigmaC0 = std::sqrt(cov[2][2]);
    out.sigmaShift = std::sqrt(cov[3][3]);
    // The same first-order propagation of a = c1 / (c1 + c2) as in LcfStatistics, here with the
    // four-parameter covariance.
    out.sigmaA = std::sqrt(g1 * g1 * cov[0][0] + 2 * g1 * g2 * cov[0][1] + g2 * g2 * cov[1][1]);
    // A negative variance under a square root gives NaN and fails this test, as does a zero c1 +
    // c2 through a.
    out.ok = std::isfinite(out.sigmaShift) && std::isfinite(out.sigmaA) && std::isfinite(f.a());
    if (!out.ok)
        out.reason = tr("LCF with a fitted shift: the fit is not defined (references not independent over the range).");
    return out;
}

QStringList LcfShiftFit::messageLines(double v1, double v2) const
{
    // When not ok, only the reason line is returned.
    if (!ok)
        return {reason};
    // The valence's sigma is |v1 - v2| sigma(a), because the valence is linear in a.
    return {tr("LCF with a fitted target shift: shift = %1 ± %2 eV").arg(shift).arg(sigmaShift),
            tr("LCF with a fitted target shift: a = %1 ± %2, Valence = %3 ± %4, χ² = %5, N = %6")
                .arg(result.a())
                .arg(sigmaA)
                .arg(result.valence(v1, v2))
                .arg(std::abs(v1 - v2) * sigmaA)
                .arg(chi2)
                .arg(n)};
}
