/*
 * Reads spectra at shifted energies. mutAt walks the points upward from the origin (0, 0) and
 * interpolates linearly at e - shift; normalizedAt leaves the reading to AXafsData.
 */
#include "energyshift.h"

#include "axafsdata.h"

bool EnergyShift::mutAt(const AXafsData &spectrum, double e, double shift, bool useVic, bool vicIs1, double &mut)
{
    const double at = e - shift;
    const QVector<XafsPoint> &pts = spectrum.points;
    const int n = pts.size();
    const bool downward = n > 1 && pts.last().energy < pts.first().energy;
    double ep = 0;
    double mp = 0;
    for (int k = 0; k < n; ++k) {
        const XafsPoint &p = pts[downward ? n - 1 - k : k];
        if (at <= p.energy) {
            // Linear interpolation between the previous point and this one: with ep = 10, mp = 1,
            // p = (20, 3) and at = 15, mut = 1 + 0.2 * 5 = 2.
            mut = mp + (p.mut - mp) / (p.energy - ep) * (at - ep);
            if (useVic)
                mut -= vicIs1 ? spectrum.vic1(at) : spectrum.vic2(at);
            return true;
        }
        ep = p.energy;
        mp = p.mut;
    }
    mut = 0;
    return false;
}

double EnergyShift::normalizedAt(const AXafsData &spectrum, double e, double shift)
{
    return spectrum.normalizedAt(e - shift);
}
