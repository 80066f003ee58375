#ifndef LCFSTATISTICS_H
#define LCFSTATISTICS_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class LcfFit;

// The statistics of a linear combination fit y ~ c1 * r1 + c2 * r2 + c0 over N points,
// unweighted, as the fitting tools users compare with report them:
//   chi^2          = sum (y - fit)^2
//   reduced chi^2  = chi^2 / (N - 3)                (three fitted coefficients)
//   R              = sum (y - fit)^2 / sum y^2
//   cov(c)         = (X^T X)^-1 * reduced chi^2,    X having the columns r1, r2, 1
//   sigma(ci)      = sqrt(cov_ii)
//   sigma(a)^2     = g^T cov g, a = c1 / (c1 + c2), g = (c2, -c1, 0) / (c1 + c2)^2
//   sigma(valence) = |v1 - v2| * sigma(a)           (valence = v2 + (v1 - v2) * a)
// The covariance is taken whole, off-diagonal terms included. The errors assume
// independent points of equal variance, estimated from the residuals; they leave out the
// noise of the references, correlations between neighbouring points (interpolation,
// smoothing by the detector) and systematic errors such as the normalization.
//
// Undefined statistics are refused with a reason, never given as NaN: with N <= 3 there
// is no variance estimate, and with references that are not independent over the range
// (X^T X singular) no covariance. sigma(a) and sigma(valence) are undefined when
// c1 + c2 = 0.
class LcfStatistics
{
    Q_DECLARE_TR_FUNCTIONS(LcfStatistics)

public:
    // The statistics of a fit made by LcfFit::fit or LcfFit::fitShifted; v1 and v2 are the
    // valences of reference 1 and 2.
    static LcfStatistics of(const LcfFit &fit, double v1, double v2);
    // The same from the fitted data and coefficients themselves.
    static LcfStatistics compute(const QVector<double> &r1, const QVector<double> &r2, const QVector<double> &y,
                                 double c1, double c2, double c0, double v1, double v2);

    // The lines the message area and the batch output add after the fit's own texts:
    // the statistics and errors, or the one line saying why there are none.
    QStringList messageLines() const;

    bool defined = false;         // the statistics and the errors of c1, c2, c0
    bool fractionDefined = false; // sigma(a) and sigma(valence) as well
    QString reason;               // why not, when !defined or !fractionDefined

    int n = 0;
    double c1 = 0, c2 = 0, c0 = 0;
    double chi2 = 0;
    double reducedChi2 = 0;
    double rFactor = 0;
    double covariance[3][3] = {}; // of c1, c2, c0, in that order
    double sigmaC1 = 0;
    double sigmaC2 = 0;
    double sigmaC0 = 0;
    double a = 0;
    double valence = 0;
    double sigmaA = 0;
    double sigmaValence = 0;
};

#endif
