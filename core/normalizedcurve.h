#ifndef NORMALIZEDCURVE_H
#define NORMALIZEDCURVE_H

#include <vector>

class AXafsData;

// A spectrum's normalized mut (AXafsData::normalizedMut) as a curve over its own energy
// scale, for the fits that read a spectrum at many energies: a look-up by bisection
// instead of a walk through the scan.
class NormalizedCurve
{
public:
    explicit NormalizedCurve(const AXafsData &spectrum);

    // True when the energies rise strictly in walk order (a downward scan is walked from
    // its end), so the curve is a function of energy.
    bool monotonic() const { return isMonotonic; }
    int size() const { return int(e.size()); }
    double firstEnergy() const { return e.front(); }
    double lastEnergy() const { return e.back(); }

    // Linear interpolation at x: on a monotonic curve the very number
    // AXafsData::normalizedAt(x) gives, 0 outside; slope receives the segment's slope.
    double linear(double x, double *slope = nullptr) const;

    // The natural cubic spline through the points, and its first derivative, at x; the
    // end values (and zero slope) outside. For alignment, where a straight line between
    // points of a scan would pull the shift towards the points.
    double spline(double x) const;
    double splineSlope(double x) const;

    // The points in walk order: energies and normalized values.
    std::vector<double> e;
    std::vector<double> y;

private:
    // The segment [k, k + 1] holding x (the first one on a point), or -1 outside.
    int segment(double x) const;
    std::vector<double> second; // the spline's second derivatives at the points
    bool isMonotonic = false;
};

#endif
