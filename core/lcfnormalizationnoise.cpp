/*
 * Computes the normalization part of sigma(a) in three stages. It first solves the fit's own
 * normal matrix for h, then sums the gradients G1 and G2 of a through each Victoreen line over the
 * fitted points. Last, it maps those sums back through each line's least squares onto that line's
 * region points and adds up their variances.
 */
#include "lcfnormalizationnoise.h"

#include <cmath>

#include "axafsdata.h"
#include "lcffit.h"
#include "lukernels.h"

namespace {

// The Victoreen basis of AXafsData's three-term lines.
void terms(double energy, double (&t)[3])
{
    // lambda in angstrom from the energy in eV; t = (1, lambda^3, lambda^4) is the basis the
    // header's M and t use.
    const double lambda = kHcEvAngstrom / energy;
    t[0] = 1;
    t[1] = lambda * lambda * lambda;
    t[2] = t[1] * lambda;
}

} // namespace

double LcfNormalizationNoise::sigmaA(const LcfFit &fit, const AXafsData &target, const QVector<double> &variances,
                                     double eMin, double eMax, double targetShift)
{
    // The variances are paired with target.points by index in file order, so sizes that differ
    // leave nothing to pair.
    if (variances.size() != target.points.size() || fit.ys.isEmpty())
        return NAN;
    // h = (X^T X)^-1 g.
    double xtx[3][3] = {};
    for (int i = 0; i < fit.ys.size(); ++i) {
        const double x[3] = {fit.r1s[i], fit.r2s[i], 1};
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 3; ++v)
                xtx[u][v] += x[u] * x[v];
    }
    // g is the gradient of a = c1 / (c1 + c2) with respect to (c1, c2, c0); c0 does not enter a,
    // hence the 0.
    const double sum = fit.c1 + fit.c2;
    const double g[3] = {fit.c2 / (sum * sum), -fit.c1 / (sum * sum), 0};
    double h[3];
    luSolve3(xtx, g, h);

    // The sums G1 and G2 over the fitted points, in the fit's order.
    double g1[3] = {0, 0, 0}, g2[3] = {0, 0, 0};
    // i walks the fit's arrays and advances only for points inside the window. The window and
    // shift must therefore select the fit's points in the fit's order, and running past the fit's
    // end gives NaN.
    int i = 0;
    for (const XafsPoint &p : target.points) {
        const double e = p.energy + targetShift;
        if (!(eMin <= e && e <= eMax))
            continue;
        if (i >= fit.ys.size())
            return NAN;
        const double dady = h[0] * fit.r1s[i] + h[1] * fit.r2s[i] + h[2];
        const double y = fit.ys[i];
        // D and the line terms use the recorded energy, because the lines are fitted on the
        // target's own scale.
        const double d = target.vic2(p.energy) - target.vic1(p.energy);
        double t[3];
        terms(p.energy, t);
        for (int k = 0; k < 3; ++k) {
            g1[k] += dady * (-(1 - y) / d) * t[k];
            g2[k] += dady * (-y / d) * t[k];
        }
        ++i;
    }

    // The regions as AXafsData::fitVictoreens takes them.
    double m1[3][3] = {}, m2[3][3] = {};
    for (const XafsPoint &p : target.points) {
        double t[3];
        terms(p.energy, t);
        // Points between preEEnd and postStart belong to neither line and add nothing to M.
        double(*m)[3] = p.energy < target.preEEnd ? m1 : p.energy > target.postEStart ? m2 : nullptr;
        if (!m)
            continue;
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 3; ++v)
                m[u][v] += t[u] * t[v];
    }
    double w1[3], w2[3];
    luSolve3(m1, g1, w1);
    luSolve3(m2, g2, w2);
    double variance = 0;
    // j indexes variances as well, so it runs over every target point in file order, not only the
    // fitted ones.
    for (int j = 0; j < target.points.size(); ++j) {
        const XafsPoint &p = target.points[j];
        const double *w = p.energy < target.preEEnd ? w1 : p.energy > target.postEStart ? w2 : nullptr;
        if (!w)
            continue;
        double t[3];
        terms(p.energy, t);
        const double dadmu = w[0] * t[0] + w[1] * t[1] + w[2] * t[2];
        variance += dadmu * dadmu * variances[j];
    }
    return std::sqrt(variance);
}
