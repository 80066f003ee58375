#include "fourpointmodel.h"

#include <algorithm>

#include "lukernels.h"

namespace {

// The V-point equation of the four-point model solved for a, with g = 1/tau:
//   a = (R2v - Dv / (M + 1)) / (R2v - R1v / M),  Dv = (Tv - mu0 - k * Ev) * g,
// evaluated in the form below, whose rounding the results are compared against. m1 is
// M + 1, the same number at every call with the same M.
double fractionAtVPoint(double g, double mu0, double k, double tv, double r1v, double r2v, double ev, double m,
                        double m1)
{
    const double n = g * m / m1 * r2v;
    const double o = g / m1;
    return (n + (mu0 + k * ev - tv) * (g * m / m1) * o) / (n - o * r1v);
}

} // namespace

Exact4ps::Exact4ps(double r11, double r12, double r13, double r1v, double r21, double r22, double r23, double r2v,
                   double e1, double e2, double e3, double ev, double m)
    : s1(r21 + r11), s2(r22 + r12), s3(r23 + r13), e1(e1), e2(e2), e3(e3), ev(ev), e21(e2 - e1), e13(e1 - e3),
      e32(e3 - e2), i(s3 * e21 + s2 * e13 + s1 * e32), e2s1e1s2(e2 * s1 - e1 * s2), s1s2(s1 - s2), r1v(r1v), r2v(r2v),
      m(m), m1(m + 1)
{
}

double Exact4ps::solve(double t1, double t2, double t3, double tv, double &tts) const
{
    // Cramer's rule on the three background points T = tau * S + mu0 + k * E.
    const double d = t3 * e21 + t2 * e13 + t1 * e32;

    const double g = i / d;
    tts = 1 / (g * 0.5);

    const double mu0 = -(s3 * (e1 * t2 - e2 * t1) + t3 * e2s1e1s2 + e3 * (s2 * t1 - s1 * t2)) / i;
    const double k = (s3 * (t2 - t1) + t3 * s1s2 + s2 * t1 - s1 * t2) / i;

    return fractionAtVPoint(g, mu0, k, tv, r1v, r2v, ev, m, m1);
}

double solveExact4ps(double t1, double t2, double t3, double tv, double r11, double r12, double r13, double r1v,
                     double r21, double r22, double r23, double r2v, double e1, double e2, double e3, double ev,
                     double m, double &tts)
{
    return Exact4ps(r11, r12, r13, r1v, r21, r22, r23, r2v, e1, e2, e3, ev, m).solve(t1, t2, t3, tv, tts);
}

LS4ps::LS4ps(double r1v, double r2v, double ev, const double *r1, const double *r2, const double *e, int count,
             double m)
    : r1v(r1v), r2v(r2v), ev(ev), m(m), m1(m + 1)
{
    // The summed references are the fitted quantity: S = c0 + c1 * E + c2 * T, which is
    // the background equation solved for S, with c2 = 1/tau. Each sum is taken over the
    // points in order, in an accumulator of its own, as the whole solution takes it.
    for (int j = 0; j < count; ++j) {
        const double ej = e[j];
        const double sj = r1[j] + r2[j];
        this->e.push_back(ej);
        s.push_back(sj);
        n += 1;
        sumE += ej;
        sumEE += ej * ej;
        sumS += sj;
        sumES += ej * sj;
    }
}

double LS4ps::solve(double tv, const double *t, double &tts) const
{
    const int count = int(e.size());
    double sumT = 0, sumET = 0, sumTT = 0, sumTS = 0;
    for (int j = 0; j < count; ++j) {
        const double tj = t[j];
        sumT += tj;
        sumET += e[j] * tj;
        sumTT += tj * tj;
        sumTS += tj * s[j];
    }

    const double a[3][3] = {{n, sumE, sumT}, {sumE, sumEE, sumET}, {sumT, sumET, sumTT}};
    const double b[3] = {sumS, sumES, sumTS};
    double c[3];
    luSolve3(a, b, c);

    const double g = c[2];
    const double mu0 = -c[0] / c[2];
    const double k = -c[1] / c[2];
    tts = 1 / (g * 0.5);

    return fractionAtVPoint(g, mu0, k, tv, r1v, r2v, ev, m, m1);
}

double solveLS4ps(double tv, double r1v, double r2v, double ev, const QVector<double> &t, const QVector<double> &r1,
                  const QVector<double> &r2, const QVector<double> &e, double m, double &tts)
{
    // One entry per background point in every list; a shorter list never makes the
    // sums read past its end.
    Q_ASSERT(r1.size() == t.size() && r2.size() == t.size() && e.size() == t.size());
    const int count = std::min({t.size(), r1.size(), r2.size(), e.size()});
    return LS4ps(r1v, r2v, ev, r1.constData(), r2.constData(), e.constData(), count, m).solve(tv, t.constData(), tts);
}
