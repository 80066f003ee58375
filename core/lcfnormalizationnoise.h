#ifndef LCFNORMALIZATIONNOISE_H
#define LCFNORMALIZATIONNOISE_H

#include <QVector>

class AXafsData;
class LcfFit;

// The part of sigma(a) of a linear combination fit that comes from the counting noise of
// the target's own normalization: the Victoreen lines V1 (pre-edge) and V2 (post-edge)
// are least-squares fits of c0 + c3 lambda^3 + c4 lambda^4 to the target's points below
// and above its fit limits, so their noise moves every normalized point
// y_i = (mu_i - V1(E_i)) / (V2(E_i) - V1(E_i)) together, which the residuals of the fit
// cannot show. To first order, with h = (X^T X)^-1 g (X having the columns r1, r2, 1 and
// g = (c2, -c1, 0) / (c1 + c2)^2, as in LcfStatistics) and D_i = V2(E_i) - V1(E_i):
//   da/dy_i         = h . x_i
//   dy_i/dV1(E_i)   = -(1 - y_i) / D_i,   dy_i/dV2(E_i) = -y_i / D_i
//   dV(E_i)/dmu_j   = t_i^T M^-1 t_j,     t = (1, lambda^3, lambda^4), M = sum t t^T
// so da/dmu_j = w . t_j for a point j of a line's region, w = M^-1 sum_i (da/dy_i)
// (dy_i/dV(E_i)) t_i, and var_norm(a) = sum_j (w . t_j)^2 var(mu_j) over both regions.
// The direct noise of the fitted points is what the residuals already estimate; the two
// are added as independent (a fitted point inside a line's region makes them slightly
// correlated, which is left out).
namespace LcfNormalizationNoise {

// sigma(a) from the normalization of target (its Victoreen lines as fitted, its points
// with variances in file order, CountingNoise::readSpectrumVariances) for fit, made over
// the target points whose true energy (recorded + targetShift) lies in [eMin, eMax].
// NaN when a needed variance is unknown or the fit gives no sigma.
double sigmaA(const LcfFit &fit, const AXafsData &target, const QVector<double> &variances, double eMin, double eMax,
              double targetShift);

} // namespace LcfNormalizationNoise

#endif
