#ifndef SIGMAMAP_H
#define SIGMAMAP_H

#include <QVector>

#include "valencemap.h"

// The companion of ValenceMap::run when the images' intensities are counts: per pixel
// the standard deviations of a and of t/ts that the counting noise of the pixel's
// intensities gives (CountingNoise::pixelVariance, propagated by ThreePointSigma or
// FourPointSigma), in the order of the map's points. sigma(valence) is
// |v1 - v2| * sigma(a). A sigma that depends on an absorbance that does not come from two
// positive intensities (an absorbance column, a zero count, a pixel beyond a row's
// records) is not known: NaN, except where registration interpolated the absorbance from
// intensities and kept its variance (A2DData::unitVariances, divided by the gain here).
// An image stack's frame (a plane) has the variances its read kept from the counts of the
// sample, flat field and dark image (A2DData::unitVariances), and none without a flat field.
// (sigma(t/ts) does not depend on the V row.)
//
// The images' pixels are read again rather than taken from the map's points, which do
// not keep the rows' absorbances; the pass is shared among the cores as the map is.
class SigmaMap
{
public:
    // The same rows, method and T ratio as ValenceMap::run; gain is the counts per unit
    // of intensity. Returns false, leaving both planes as they were, when the map would
    // not run or the memory cannot be had.
    static bool run(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v, double m,
                    double gain, QVector<double> &sigmaA, QVector<double> &sigmaT);
};

#endif
