#include "pointsigma.h"

#include <algorithm>
#include <cmath>

ThreePointSigma::ThreePointSigma(double r1L0, double r1L1, double r1V, double r2L0, double r2L1, double r2V)
    : q1q2((r1V - r1L0) / (r1L1 - r1L0) - (r2V - r2L0) / (r2L1 - r2L0)),
      meanStep(((r1L1 - r1L0) + (r2L1 - r2L0)) * 0.5)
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
    double da[3], dt[3];
    gradient(t0, t1, tv, da, dt);
    PointSigma r;
    r.a = std::sqrt(da[0] * da[0] * var0 + da[1] * da[1] * var1 + da[2] * da[2] * varV);
    r.tts = std::sqrt(dt[0] * dt[0] * var0 + dt[1] * dt[1] * var1);
    return r;
}

FourPointSigma::FourPointSigma(double r1v, double r2v, double ev, const double *r1, const double *r2, const double *e,
                               int count, double m)
    : n(std::clamp(count, 0, kMostBackground))
{
    for (int j = 0; j < n; ++j) {
        de[j] = e[j] - ev;
        s[j] = r1[j] + r2[j];
    }
    dadDv = -m / ((m + 1) * (m * r2v - r1v));
}

void FourPointSigma::gradient(double tv, const double *t, double *da, double *dtts) const
{
    // N = X^T X and X^T S.
    double n00 = 0, n01 = 0, n02 = 0, n11 = 0, n12 = 0, n22 = 0;
    double b0 = 0, b1 = 0, b2 = 0;
    for (int j = 0; j < n; ++j) {
        const double ej = de[j];
        const double tj = t[j];
        n00 += 1;
        n01 += ej;
        n02 += tj;
        n11 += ej * ej;
        n12 += ej * tj;
        n22 += tj * tj;
        b0 += s[j];
        b1 += ej * s[j];
        b2 += tj * s[j];
    }
    // N^-1 by its adjugate (N is symmetric).
    const double a00 = n11 * n22 - n12 * n12;
    const double a01 = n02 * n12 - n01 * n22;
    const double a02 = n01 * n12 - n02 * n11;
    const double a11 = n00 * n22 - n02 * n02;
    const double a12 = n01 * n02 - n00 * n12;
    const double a22 = n00 * n11 - n01 * n01;
    const double inv = 1 / (n00 * a00 + n01 * a01 + n02 * a02);
    const double i00 = a00 * inv, i01 = a01 * inv, i02 = a02 * inv;
    const double i11 = a11 * inv, i12 = a12 * inv, i22 = a22 * inv;

    const double c0 = i00 * b0 + i01 * b1 + i02 * b2;
    const double c1 = i01 * b0 + i11 * b1 + i12 * b2;
    const double c2 = i02 * b0 + i12 * b1 + i22 * b2;

    // z = N^-1 w with w = (1, 0, tv); y = N^-1 e2.
    const double z0 = i00 + i02 * tv, z1 = i01 + i12 * tv, z2 = i02 + i22 * tv;
    const double y0 = i02, y1 = i12, y2 = i22;
    const double dttsdc2 = -2 / (c2 * c2);
    for (int j = 0; j < n; ++j) {
        const double rho = s[j] - (c0 + c1 * de[j] + c2 * t[j]);
        const double dDv = z2 * rho - c2 * (z0 + z1 * de[j] + z2 * t[j]);
        const double dc2 = y2 * rho - c2 * (y0 + y1 * de[j] + y2 * t[j]);
        da[j] = dadDv * dDv;
        dtts[j] = dttsdc2 * dc2;
    }
    da[n] = dadDv * c2;
    dtts[n] = 0;
}

PointSigma FourPointSigma::propagate(double tv, const double *t, const double *var, double varV) const
{
    double da[kMostBackground + 1], dtts[kMostBackground + 1];
    gradient(tv, t, da, dtts);
    double va = da[n] * da[n] * varV;
    double vt = 0;
    for (int j = 0; j < n; ++j) {
        va += da[j] * da[j] * var[j];
        vt += dtts[j] * dtts[j] * var[j];
    }
    PointSigma r;
    r.a = std::sqrt(va);
    r.tts = std::sqrt(vt);
    return r;
}
