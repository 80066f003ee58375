#ifndef FOURPOINTMODEL_H
#define FOURPOINTMODEL_H

#include <QVector>

#include <vector>

// The four-point model. Background points obey T = tau * (R1 + R2) + mu0 + k * E; at the
// valence-sensitive point the target is the mixture
//   (Tv - mu0 - k * Ev) / tau = a * R1v * (M + 1) / M + (1 - a) * R2v * (M + 1),
// M being the thickness ratio of reference 1 to reference 2. The thickness ratio shown
// to the user is t/ts = 2 * tau.

// Exact solution on three background points and the V point; returns a, writes t/ts.
double solveExact4ps(double t1, double t2, double t3, double tv, double r11, double r12, double r13, double r1v,
                     double r21, double r22, double r23, double r2v, double e1, double e2, double e3, double ev,
                     double m, double &tts);

// Least-squares solution on any number of background points; returns a, writes t/ts.
double solveLS4ps(double tv, double r1v, double r2v, double ev, const QVector<double> &t, const QVector<double> &r1,
                  const QVector<double> &r2, const QVector<double> &e, double m, double &tts);

// The exact solution for many sets of target values against the same references and
// energies, as the valence map needs: what depends only on those is worked out once by
// the constructor. solve() gives to the last bit what solveExact4ps() gives.
struct Exact4ps
{
    Exact4ps(double r11, double r12, double r13, double r1v, double r21, double r22, double r23, double r2v, double e1,
             double e2, double e3, double ev, double m);
    double solve(double t1, double t2, double t3, double tv, double &tts) const;

    double s1, s2, s3;
    double e1, e2, e3, ev;
    double e21, e13, e32; // e2 - e1, e1 - e3, e3 - e2
    double i;             // the determinant of the references and energies
    double e2s1e1s2;      // e2 * s1 - e1 * s2
    double s1s2;          // s1 - s2
    double r1v, r2v, m, m1;
};

// The least-squares solution likewise, on count background points: the sums over the
// energies and the summed references are taken once. solve() gives to the last bit what
// solveLS4ps() gives, and allocates nothing.
struct LS4ps
{
    LS4ps(double r1v, double r2v, double ev, const double *r1, const double *r2, const double *e, int count, double m);
    double solve(double tv, const double *t, double &tts) const;

    std::vector<double> e;
    std::vector<double> s; // r1 + r2
    double n = 0, sumE = 0, sumEE = 0, sumS = 0, sumES = 0;
    double r1v, r2v, ev, m, m1;
};

#endif
