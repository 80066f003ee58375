#ifndef LCFFIT_H
#define LCFFIT_H

#include <QVector>

#include "xafspoint.h"

class AXafsData;

// Energy shifts (eV) of the three spectra of a fit; see EnergyShift for their meaning.
struct LcfShifts
{
    double ref1 = 0;
    double ref2 = 0;
    double target = 0;
};

// The linear combination fit: over an energy range the target's normalized mut y is
// fitted by unweighted least squares as c1 * r1 + c2 * r2 + c0, r1 and r2 being the
// references' normalized mut at the target's energies. Each spectrum is normalized by
// its own two Victoreen lines.
class LcfFit
{
public:
    // The range spanned by the energies of the rows chosen for it (in row order). False
    // when fewer than two energies are given or none is a number; eMin and eMax are then
    // left as they were.
    static bool range(const QVector<double> &energies, double &eMin, double &eMax);

    // Fits the target points with eMin <= E <= eMax (both inclusive), in file order.
    // Neither validity nor fitted lines are checked; degenerate data give what the
    // solver gives, finite or not.
    static LcfFit fit(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin, double eMax);

    // The same fit with energy shifts: a target point recorded at E stands at the true
    // energy E + shifts.target, which the range is checked against and at which the
    // references are read on their own scales (EnergyShift::normalizedAt). The curve's
    // energies are true energies. Zero shifts give fit() to the last bit.
    static LcfFit fitShifted(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin,
                             double eMax, const LcfShifts &shifts);

    // The fraction of reference 1, its complement and the valence; c0 takes no part.
    double a() const { return c1 / (c1 + c2); }
    double oneMinusA() const { return c2 / (c1 + c2); }
    double valence(double v1, double v2) const
    {
        const double s = c1 + c2;
        return v1 * c1 / s + v2 * c2 / s;
    }

    double c1 = 0;
    double c2 = 0;
    double c0 = 0;
    int pointCount = 0;
    // One point per fitted target point, in walk order: its angle, its energy and the
    // fitted value c1 * r1 + c2 * r2 + c0 as mut.
    QVector<XafsPoint> curve;
    // The fitted data, one entry per fitted point in the same order: the references'
    // normalized mut and the target's normalized mut. LcfStatistics works on them.
    QVector<double> r1s;
    QVector<double> r2s;
    QVector<double> ys;
};

#endif
