#include "fourpointmodel.h"

#include <algorithm>

#include "lukernels.h"

namespace {

// The V-point equation of the four-point model solved for a, with g = 1/tau:
//   a = (R2v - Dv / (M + 1)) / (R2v - R1v / M),  Dv = (Tv - mu0 - k * Ev) * g,
// evaluated in the form below, whose rounding the results are compared against.
double fractionAtVPoint(double g, double mu0, double k, double tv, double r1v, double r2v, double ev, double m)
{
    const double n = g * m / (m + 1) * r2v;
    const double o = g / (m + 1);
    return (n + (mu0 + k * ev - tv) * (g * m / (m + 1)) * o) / (n - o * r1v);
}

} // namespace

double solveExact4ps(double t1, double t2, double t3, double tv,
                     double r11, double r12, double r13, double r1v,
                     double r21, double r22, double r23, double r2v,
                     double e1, double e2, double e3, double ev,
                     double m, double &tts)
{
    // Cramer's rule on the three background points T = tau * S + mu0 + k * E.
    const double s1 = r21 + r11;
    const double s2 = r22 + r12;
    const double s3 = r23 + r13;

    const double i = s3 * (e2 - e1) + s2 * (e1 - e3) + s1 * (e3 - e2);
    const double d = t3 * (e2 - e1) + t2 * (e1 - e3) + t1 * (e3 - e2);

    const double g = i / d;
    tts = 1 / (g * 0.5);

    const double mu0 = -(s3 * (e1 * t2 - e2 * t1) + t3 * (e2 * s1 - e1 * s2) + e3 * (s2 * t1 - s1 * t2)) / i;
    const double k = (s3 * (t2 - t1) + t3 * (s1 - s2) + s2 * t1 - s1 * t2) / i;

    return fractionAtVPoint(g, mu0, k, tv, r1v, r2v, ev, m);
}

double solveLS4ps(double tv, double r1v, double r2v, double ev,
                  const QVector<double> &t, const QVector<double> &r1,
                  const QVector<double> &r2, const QVector<double> &e,
                  double m, double &tts)
{
    // The summed references are the fitted quantity: S = c0 + c1 * E + c2 * T, which is
    // the background equation solved for S, with c2 = 1/tau.
    // One entry per background point in every list; a shorter list never makes the
    // sums read past its end.
    Q_ASSERT(r1.size() == t.size() && r2.size() == t.size() && e.size() == t.size());
    const int count = std::min({t.size(), r1.size(), r2.size(), e.size()});

    double n = 0, sumE = 0, sumT = 0, sumEE = 0, sumET = 0, sumTT = 0, sumS = 0, sumES = 0, sumTS = 0;
    for (int j = 0; j < count; ++j) {
        const double ej = e.at(j);
        const double tj = t.at(j);
        const double sj = r1.at(j) + r2.at(j);
        n += 1;
        sumE += ej;
        sumT += tj;
        sumEE += ej * ej;
        sumET += ej * tj;
        sumTT += tj * tj;
        sumS += sj;
        sumES += ej * sj;
        sumTS += tj * sj;
    }

    double **a = allocMatrix(3);
    a[0][0] = n;    a[0][1] = sumE;  a[0][2] = sumT;
    a[1][0] = sumE; a[1][1] = sumEE; a[1][2] = sumET;
    a[2][0] = sumT; a[2][1] = sumET; a[2][2] = sumTT;
    const double b[3] = {sumS, sumES, sumTS};
    const QVector<double> c = luSolve(3, a, b);
    freeMatrix(3, a);

    const double g = c[2];
    const double mu0 = -c[0] / c[2];
    const double k = -c[1] / c[2];
    tts = 1 / (g * 0.5);

    return fractionAtVPoint(g, mu0, k, tv, r1v, r2v, ev, m);
}
