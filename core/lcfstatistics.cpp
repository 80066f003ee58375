/*
 * Computes the standard errors of a plain three-coefficient LCF from its stored design and data.
 * It sums the residual chi^2, inverts X^T X by its adjugate and scales the inverse by the reduced
 * chi^2, then propagates a = c1 / (c1 + c2). Results come in two tiers: defined (coefficient
 * errors) and fractionDefined (errors of a and the valence). messageLines follows the same two
 * tiers.
 */
#include "lcfstatistics.h"

#include <algorithm>
#include <cmath>

#include "lcffit.h"

namespace {

constexpr int kCoefficients = 3;

// The inverse of a symmetric 3 x 3 matrix by its adjugate; false when it is singular
// (or its determinant is not a finite number).
bool invertSymmetric3(const double (&m)[3][3], double (&inv)[3][3])
{
    // First-row cofactors, from which the determinant is expanded; symmetry lets the lower
    // cofactors be copied from the upper ones.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // !(det != 0) also catches a NaN determinant.
    if (!(det != 0) || !std::isfinite(det))
        return false;
    const double c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    const double c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    const double c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    inv[0][0] = c00 / det;
    inv[0][1] = inv[1][0] = c01 / det;
    inv[0][2] = inv[2][0] = c02 / det;
    inv[1][1] = c11 / det;
    inv[1][2] = inv[2][1] = c12 / det;
    inv[2][2] = c22 / det;
    return true;
}

} // namespace

LcfStatistics LcfStatistics::of(const LcfFit &fit, double v1, double v2)
{
    return compute(fit.r1s, fit.r2s, fit.ys, fit.c1, fit.c2, fit.c0, v1, v2);
}

LcfStatistics LcfStatistics::compute(const QVector<double> &r1, const QVector<double> &r2, const QVector<double> &y,
                                     double c1, double c2, double c0, double v1, double v2)
{
    LcfStatistics s;
    s.n = y.size();
    s.c1 = c1;
    s.c2 = c2;
    s.c0 = c0;
    const double sum = c1 + c2;
    // a and valence are set before any check, so they are filled even when the statistics are
    // refused.
    s.a = c1 / sum;
    s.valence = v1 * c1 / sum + v2 * c2 / sum;
    // Three coefficients need N > 3 for N - 3 degrees of freedom; mismatched sizes get the same
    // refusal.
    if (s.n <= kCoefficients || r1.size() != s.n || r2.size() != s.n) {
        s.reason = tr("LCF statistics: not defined with N = %1 points (more than 3 are needed).").arg(s.n);
        return s;
    }

    double xtx[3][3] = {};
    double sumY2 = 0;
    for (int i = 0; i < s.n; ++i) {
        const double x[3] = {r1.at(i), r2.at(i), 1};
        const double residual = y.at(i) - (c1 * r1.at(i) + c2 * r2.at(i) + c0);
        s.chi2 += residual * residual;
        sumY2 += y.at(i) * y.at(i);
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                xtx[j][k] += x[j] * x[k];
    }
    double inverse[3][3];
    if (!invertSymmetric3(xtx, inverse) || !std::isfinite(s.chi2)) {
        s.reason = tr("LCF statistics: not defined, the references are not independent over the range.");
        return s;
    }
    s.reducedChi2 = s.chi2 / (s.n - kCoefficients);
    // R is chi^2 / sum y^2, or 0 when every y is zero.
    s.rFactor = sumY2 > 0 ? s.chi2 / sumY2 : 0;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            s.covariance[j][k] = inverse[j][k] * s.reducedChi2;
    s.sigmaC1 = std::sqrt(s.covariance[0][0]);
    s.sigmaC2 = std::sqrt(s.covariance[1][1]);
    s.sigmaC0 = std::sqrt(s.covariance[2][2]);
    s.defined = true;

    // Reached only with defined set, so a reason set here covers only the a part, and messageLines
    // prints it as its third line.
    if (!(sum != 0) || !std::isfinite(s.a)) {
        s.reason = tr("LCF statistics: the error of a is not defined, c1 + c2 is 0.");
        return s;
    }
    const double g1 = c2 / (sum * sum);
    const double g2 = -c1 / (sum * sum);
    const double varA = g1 * g1 * s.covariance[0][0] + 2 * g1 * g2 * s.covariance[0][1] + g2 * g2 * s.covariance[1][1];
    // The max with 0 stops a slightly negative variance from rounding from giving NaN.
    s.sigmaA = std::sqrt(std::max(varA, 0.0));
    // E.g. v1 = 3, v2 = 2 and sigma(a) = 0.05 give sigma(valence) = 0.05.
    s.sigmaValence = std::abs(v1 - v2) * s.sigmaA;
    s.fractionDefined = true;
    return s;
}

QStringList LcfStatistics::messageLines() const
{
    // When not defined, only the reason is shown.
    if (!defined)
        return {reason};
    QStringList lines;
    lines << tr("LCF: N = %1, χ² = %2, reduced χ² = %3, R = %4").arg(n).arg(chi2).arg(reducedChi2).arg(rFactor);
    lines << tr("LCF standard errors: c1 = %1 ± %2, c2 = %3 ± %4, c0 = %5 ± %6")
                 .arg(c1)
                 .arg(sigmaC1)
                 .arg(c2)
                 .arg(sigmaC2)
                 .arg(c0)
                 .arg(sigmaC0);
    if (fractionDefined)
        lines << tr("LCF: a = %1 ± %2, Valence = %3 ± %4").arg(a).arg(sigmaA).arg(valence).arg(sigmaValence);
    else
        lines << reason;
    return lines;
}
