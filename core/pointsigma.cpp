/*
 * Holds, per set of references and energies, the constants of the three-point and four-point noise
 * propagation. Each pixel then gets the derivatives of a and t/ts by its target values (gradient)
 * or, for the three-point method, their standard deviations (propagate). The four-point
 * constructor sums what depends only on energies and references. gradient adds the
 * target-dependent sums and solves through the header's solve.
 */
#include "pointsigma.h"

#include <algorithm>
#include <cmath>

// q1 and q2 are each reference's V-point fraction between its two rows; meanStep averages the two
// references' steps.
ThreePointSigma::ThreePointSigma(double r1L0, double r1L1, double r1V, double r2L0, double r2L1, double r2V)
    : q1q2((r1V - r1L0) / (r1L1 - r1L0) - (r2V - r2L0) / (r2L1 - r2L0)),
      meanStep(((r1L1 - r1L0) + (r2L1 - r2L0)) * 0.5), inverseMeanStep(1 / std::abs(meanStep))
{
}

void ThreePointSigma::gradient(double t0, double t1, double tv, double (&da)[3], double (&dt)[3]) const
{
    const double step = t1 - t0;
    const double f = 1 / (q1q2 * step * step);
    da[0] = (tv - t1) * f;
    da[1] = (t0 - tv) * f;
    da[2] = 1 / (q1q2 * step);
    dt[0] = -1 / meanStep;
    dt[1] = 1 / meanStep;
    dt[2] = 0;
}

PointSigma ThreePointSigma::propagate(double t0, double t1, double tv, double var0, double var1, double varV) const
{
    // The gradient above with its common factor 1 / (q1q2 * step^2) taken out, so that a
    // pixel costs one division.
    const double step = t1 - t0;
    const double u0 = tv - t1;
    const double u1 = t0 - tv;
    PointSigma r;
    // Each variance is weighted by its gradient entry times q1q2 * step^2, so one division by
    // |q1q2 * step^2| gives sigma(a).
    r.a = std::sqrt(u0 * u0 * var0 + u1 * u1 * var1 + step * step * varV) / std::abs(q1q2 * step * step);
    r.tts = std::sqrt(var0 + var1) * inverseMeanStep;
    return r;
}

FourPointSigma::FourPointSigma(double r1v, double r2v, double ev, const double *r1, const double *r2, const double *e,
                               int count, double m)
    : n(std::clamp(count, 0, kMostBackground))
{
    // The clamp drops rows past kMostBackground; a negative count gives n = 0 and no sums.
    for (int j = 0; j < n; ++j) {
        de[j] = e[j] - ev;
        s[j] = r1[j] + r2[j];
        n00 += 1;
        n01 += de[j];
        n11 += de[j] * de[j];
        b0 += s[j];
        b1 += de[j] * s[j];
    }
    // This factor turns a change of Dv into the change of a, the same for every derivative.
    dadDv = -m / ((m + 1) * (m * r2v - r1v));
}

void FourPointSigma::gradient(double tv, const double *t, double *da, double *dtts) const
{
    double n02 = 0, n12 = 0, n22 = 0, b2 = 0;
    for (int j = 0; j < n; ++j) {
        n02 += t[j];
        n12 += de[j] * t[j];
        n22 += t[j] * t[j];
        b2 += t[j] * s[j];
    }
    Fit f;
    solve(n02, n12, n22, b2, tv, f);
    const double dttsdc2 = -2 / (f.c2 * f.c2);
    for (int j = 0; j < n; ++j) {
        const double rho = s[j] - (f.c0 + f.c1 * de[j] + f.c2 * t[j]);
        da[j] = dadDv * (f.z2 * rho - f.c2 * (f.z0 + f.z1 * de[j] + f.z2 * t[j]));
        dtts[j] = dttsdc2 * (f.y2 * rho - f.c2 * (f.y0 + f.y1 * de[j] + f.y2 * t[j]));
    }
    // tv enters only through Dv = c0 + c2 * Tv, so its derivative is c2 times the factor and t/ts
    // does not depend on it.
    da[n] = dadDv * f.c2;
    dtts[n] = 0;
}
