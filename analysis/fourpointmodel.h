#ifndef FOURPOINTMODEL_H
#define FOURPOINTMODEL_H

#include <QVector>

// The four-point model. Background points obey T = tau * (R1 + R2) + mu0 + k * E; at the
// valence-sensitive point the target is the mixture
//   (Tv - mu0 - k * Ev) / tau = a * R1v * (M + 1) / M + (1 - a) * R2v * (M + 1),
// M being the thickness ratio of reference 1 to reference 2. The thickness ratio shown
// to the user is t/ts = 2 * tau.

// Exact solution on three background points and the V point; returns a, writes t/ts.
double solveExact4ps(double t1, double t2, double t3, double tv,
                     double r11, double r12, double r13, double r1v,
                     double r21, double r22, double r23, double r2v,
                     double e1, double e2, double e3, double ev,
                     double m, double &tts);

// Least-squares solution on any number of background points; returns a, writes t/ts.
double solveLS4ps(double tv, double r1v, double r2v, double ev,
                  const QVector<double> &t, const QVector<double> &r1,
                  const QVector<double> &r2, const QVector<double> &e,
                  double m, double &tts);

#endif
