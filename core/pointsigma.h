#ifndef POINTSIGMA_H
#define POINTSIGMA_H

#include <cmath>

// First-order propagation of the target's noise through the point methods: the standard
// deviations of a and of t/ts from the variances of the target's absorbances at the rows,
// taken as independent. The derivatives are analytic (below), exact to rounding. What the
// propagation leaves out: the noise of the references and of the blank, the T ratio's
// uncertainty (M is held fixed), correlations between rows (two rows interpolated from
// the same points of a scan) and every systematic error. sigma(valence) is
// |v1 - v2| * sigma(a).
//
// Both objects are made once per set of references and energies and then used for every
// pixel without allocating, like Exact4ps and LS4ps.
struct PointSigma
{
    double a = 0;
    double tts = 0;
};

// The three-point method: qT = (tv - t0) / (t1 - t0), a = (qT - q2) / (q1 - q2) and
// t = (t1 - t0) / meanStep, so
//   da/dtv = 1 / ((q1 - q2)(t1 - t0)),   da/dt0 = (tv - t1) / ((q1 - q2)(t1 - t0)^2),
//   da/dt1 = (t0 - tv) / ((q1 - q2)(t1 - t0)^2),   dt/dt0 = -dt/dt1 = -1 / meanStep.
class ThreePointSigma
{
public:
    ThreePointSigma(double r1L0, double r1L1, double r1V, double r2L0, double r2L1, double r2V);

    // The derivatives of a and t by (t0, t1, tv).
    void gradient(double t0, double t1, double tv, double (&da)[3], double (&dt)[3]) const;
    PointSigma propagate(double t0, double t1, double tv, double var0, double var1, double varV) const;

private:
    double q1q2; // q1 - q2
    double meanStep;
    double inverseMeanStep; // 1 / |meanStep|
};

// The four-point methods. Written for the summed references S = R1 + R2, the background
// equation T = tau * S + mu0 + k * E reads S = c0 + c1 * (E - Ev) + c2 * T, fitted to the
// background rows (exactly on three rows: the exact method; by least squares on more:
// the least-squares method, which is the same fit). With Dv = (Tv - mu0 - k Ev) / tau
// = c0 + c2 * Tv the V-point equation gives
//   a = (M R2v - Dv M / (M + 1)) / (M R2v - R1v),   t/ts = 2 / c2.
// For X with rows x_j = (1, Ej - Ev, Tj), N = X^T X, the residuals rho_j = S_j - x_j c and
// the V row's w = (1, 0, Tv), the fit's derivatives are
//   dc/dTj = N^-1 (e2 rho_j - c2 x_j)     (e2 = (0, 0, 1); rho_j = 0 on three rows)
// hence dDv/dTj = w^T dc/dTj, dDv/dTv = c2, da = -M / ((M + 1)(M R2v - R1v)) dDv and
// dt/ts = -2 / c2^2 dc2. The energies are taken from Ev for the conditioning of N.
class FourPointSigma
{
public:
    static constexpr int kMostBackground = 8;

    // The background rows' references r1[j], r2[j] and energies e[j], count of them (3 to
    // kMostBackground; further rows are ignored), the V row's and the T ratio M.
    FourPointSigma(double r1v, double r2v, double ev, const double *r1, const double *r2, const double *e, int count,
                   double m);

    int count() const { return n; }
    // The derivatives of a and t/ts by t[0 .. count - 1] and then tv (count + 1 entries).
    void gradient(double tv, const double *t, double *da, double *dtts) const;
    // var[0 .. count - 1] belong to t, varV to tv. Inline, for the per-pixel loops.
    PointSigma propagate(double tv, const double *t, const double *var, double varV) const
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
        double va = f.c2 * f.c2 * varV;
        double vt = 0;
        for (int j = 0; j < n; ++j) {
            const double rho = s[j] - (f.c0 + f.c1 * de[j] + f.c2 * t[j]);
            const double dDv = f.z2 * rho - f.c2 * (f.z0 + f.z1 * de[j] + f.z2 * t[j]);
            const double dc2 = f.y2 * rho - f.c2 * (f.y0 + f.y1 * de[j] + f.y2 * t[j]);
            va += dDv * dDv * var[j];
            vt += dc2 * dc2 * var[j];
        }
        return {std::sqrt(va) * std::abs(dadDv), std::sqrt(vt) * 2 / (f.c2 * f.c2)};
    }

private:
    // The fit c, z = N^-1 w and y = N^-1 e2 of one set of target values.
    struct Fit
    {
        double c0, c1, c2, z0, z1, z2, y0, y1, y2;
    };
    // From the sums that depend on the target values (those of the energies and
    // references alone are the constructor's).
    void solve(double n02, double n12, double n22, double b2, double tv, Fit &f) const
    {
        const double a00 = n11 * n22 - n12 * n12;
        const double a01 = n02 * n12 - n01 * n22;
        const double a02 = n01 * n12 - n02 * n11;
        const double a11 = n00 * n22 - n02 * n02;
        const double a12 = n01 * n02 - n00 * n12;
        const double a22 = n00 * n11 - n01 * n01;
        const double inv = 1 / (n00 * a00 + n01 * a01 + n02 * a02);
        const double i00 = a00 * inv, i01 = a01 * inv, i02 = a02 * inv;
        const double i11 = a11 * inv, i12 = a12 * inv, i22 = a22 * inv;
        f.c0 = i00 * b0 + i01 * b1 + i02 * b2;
        f.c1 = i01 * b0 + i11 * b1 + i12 * b2;
        f.c2 = i02 * b0 + i12 * b1 + i22 * b2;
        f.z0 = i00 + i02 * tv;
        f.z1 = i01 + i12 * tv;
        f.z2 = i02 + i22 * tv;
        f.y0 = i02;
        f.y1 = i12;
        f.y2 = i22;
    }

    int n = 0;
    double de[kMostBackground] = {};                  // Ej - Ev
    double s[kMostBackground] = {};                   // R1j + R2j
    double n00 = 0, n01 = 0, n11 = 0, b0 = 0, b1 = 0; // sums of 1, Ej - Ev, their squares, S, (Ej - Ev) S
    double dadDv = 0;
};

#endif
