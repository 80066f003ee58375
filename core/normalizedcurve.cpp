/*
 * Copies a spectrum's points into energy-sorted arrays e and y, checks that energy rises strictly
 * and, only then, solves for the natural spline's second derivatives. linear and spline both find
 * their segment by bisection over e.
 */
#include "normalizedcurve.h"

#include <algorithm>

#include "axafsdata.h"

NormalizedCurve::NormalizedCurve(const AXafsData &spectrum)
{
    const QVector<XafsPoint> &pts = spectrum.points;
    const int n = pts.size();
    // The direction is judged from the first and last points alone. A scan from 9000 down to 8900
    // is reversed, so e starts at 8900.
    const bool downward = n > 1 && pts.last().energy < pts.first().energy;
    e.reserve(size_t(n));
    y.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const XafsPoint &p = pts.at(downward ? n - 1 - k : k);
        e.push_back(p.energy);
        y.push_back(spectrum.normalizedMut(p));
    }
    // Fewer than two points, or any repeated or falling energy, marks the curve non-monotonic and
    // leaves second empty.
    isMonotonic = n >= 2;
    for (int k = 1; k < n && isMonotonic; ++k)
        isMonotonic = e[size_t(k)] > e[size_t(k - 1)];
    if (!isMonotonic)
        return;

    // The natural spline's tridiagonal system (second derivative 0 at both ends), solved
    // by the Thomas algorithm.
    second.assign(size_t(n), 0);
    std::vector<double> c(size_t(n), 0), d(size_t(n), 0);
    // Forward sweep: c[0] and d[0] stay 0, which is the natural end condition at the first point.
    for (int k = 1; k + 1 < n; ++k) {
        const double h0 = e[k] - e[k - 1];
        const double h1 = e[k + 1] - e[k];
        const double rhs = 6 * ((y[k + 1] - y[k]) / h1 - (y[k] - y[k - 1]) / h0);
        const double diag = 2 * (h0 + h1) - h0 * c[k - 1];
        c[k] = h1 / diag;
        d[k] = (rhs - h0 * d[k - 1]) / diag;
    }
    // Back substitution from the end, where second[n - 1] stays 0, the other natural end.
    for (int k = n - 2; k >= 1; --k)
        second[k] = d[k] - c[k] * second[k + 1];
}

int NormalizedCurve::segment(double x) const
{
    const int n = int(e.size());
    if (n < 2 || !(x >= e.front() && x <= e.back()))
        return -1;
    // The first point at or above x closes the segment; x on the first point opens the first.
    const int hi = int(std::lower_bound(e.begin(), e.end(), x) - e.begin());
    // With e = {1, 2, 3}, x = 2.5 gives hi = 2 and segment 1, x = 2 gives segment 0, and x = 1
    // gives hi = 0, raised to segment 0.
    return std::max(hi - 1, 0);
}

double NormalizedCurve::linear(double x, double *slope) const
{
    const int k = segment(x);
    if (k < 0) {
        if (slope)
            *slope = 0;
        return 0;
    }
    // AXafsData's interpolation, in its order of operations.
    const double s = (y[k + 1] - y[k]) / (e[k + 1] - e[k]);
    if (slope)
        *slope = s;
    return y[k] + s * (x - e[k]);
}

double NormalizedCurve::spline(double x) const
{
    if (e.empty())
        return 0;
    if (x <= e.front())
        return y.front();
    if (x >= e.back())
        return y.back();
    const int k = segment(x);
    const double h = e[k + 1] - e[k];
    const double a = (e[k + 1] - x) / h;
    const double b = 1 - a;
    // a weighs the left point: at x = e[k], a = 1 and b = 0, so the result is y[k]. The cubic
    // terms vanish at both ends of the segment.
    return a * y[k] + b * y[k + 1] + ((a * a * a - a) * second[k] + (b * b * b - b) * second[k + 1]) * h * h / 6;
}

double NormalizedCurve::splineSlope(double x) const
{
    if (e.size() < 2 || x <= e.front() || x >= e.back())
        return 0;
    const int k = segment(x);
    const double h = e[k + 1] - e[k];
    const double a = (e[k + 1] - x) / h;
    const double b = 1 - a;
    // The derivative of spline's formula, with da/dx = -1/h and db/dx = 1/h.
    return (y[k + 1] - y[k]) / h + ((1 - 3 * a * a) * second[k] + (3 * b * b - 1) * second[k + 1]) * h / 6;
}
