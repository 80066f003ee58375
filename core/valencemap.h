#ifndef VALENCEMAP_H
#define VALENCEMAP_H

#include <QVector>
#include <QtGlobal>

#include "mappoint.h"

class A2DData;
class Histgram;
class WorkProgress;

// One participating energy row of a map: its energy, its reference absorbances with the
// blank subtracted (r1 = Mut1 - MutBlank, r2 = Mut2 - MutBlank) and its image. A row
// without image (data null) has absorbance -1 at every pixel, like a pixel outside a
// row's records; the panel passes null for a row whose file is not loaded, so that stale
// records of a failed load never take part.
struct ValenceMapRow
{
    double e = 0;
    double r1 = 0;
    double r2 = 0;
    const A2DData *data = nullptr;
};

enum class ValenceMapMethod { ThreePoint, Exact, LeastSquares };

// The point method run once per pixel of the rows' images: only the target absorbance
// comes from the images, the reference values are the rows' own. Free of widgets, so a
// batch program or a benchmark can run it as the panel does.
class ValenceMap
{
public:
    // Largest map, in pixels, that run() accepts: 2^25 (for instance 8192 x 4096). The map
    // points alone take 32 bytes a pixel, and a Qt 5 container cannot hold 2 GiB.
    static constexpr qint64 kMaxPixels = qint64(1) << 25;

    // True when a V row image of nx x ny pixels can be mapped. Zero or negative counts
    // give an empty map and fit.
    static bool fits(qint64 nx, qint64 ny)
    {
        if (nx <= 0 || ny <= 0)
            return true;
        return nx <= kMaxPixels && ny <= kMaxPixels && nx * ny <= kMaxPixels;
    }

    // Number of background rows a method reads: L0, L1 for the three-point method, L0, L1,
    // L2 for the exact one (further rows are ignored); the least-squares method takes all.
    static int backgroundNeeded(ValenceMapMethod method);

    // Maps the V row's image. background: L0, L1, ... in row order; m: the T ratio (only
    // the four-point methods use it and the energies); v1, v2: the valences of reference
    // 1 and 2.
    //
    // First the counts of both histograms are set to 0; their layout, set by
    // Histgram::layout(), is kept. Then points is replaced by one MapPoint per pixel, row
    // iy outer and column ix inner over the V row's nx x ny; each row's absorbance is
    // taken at iy * (its own nx) + ix; x and y come from the V row's record at
    // iy * nx + ix, or 0 and 0 beyond its records; from the V row's axes when it holds a
    // plane (A2DData::xAxis.at(ix), yAxis.at(iy)). Every pixel adds its valence
    // v1 * a + v2 * (1 - a) to histA and its t to histT (either may be null).
    //
    // Returns false and changes nothing when the V row's image does not fit, the
    // background has fewer rows than the method reads, or the memory for the points
    // cannot be had.
    //
    // The pixels are shared among the processor's cores, each taking a band of image rows
    // and counting its histogram entries apart; every number comes out as from one loop.
    //
    // points keeps its memory when it already holds room for the map and shares it with no
    // other vector: a recomputation writes over the previous map in place.
    //
    // With work, the map stops early once work is cancelled (checked at every image row):
    // it still returns true, its points and counts being then of no use.
    static bool run(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v, double m,
                    double v1, double v2, QVector<MapPoint> &points, Histgram *histA, Histgram *histT,
                    const WorkProgress *work = nullptr);

    // The same map written into storage the caller holds: count must be the V row's
    // nx * ny (false, and nothing changed, otherwise). Every other rule is run()'s. For a
    // caller that keeps two maps, the one shown and the one being computed, and swaps them.
    static bool runInto(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v,
                        double m, double v1, double v2, MapPoint *points, qint64 count, Histgram *histA,
                        Histgram *histT, const WorkProgress *work = nullptr);

    // Makes points hold nx * ny points (their values unspecified) in memory provided now,
    // as run() would: true when it could be had, points unchanged otherwise. A map's first
    // run after the rows load otherwise pays for its fresh memory itself; where the system
    // hands memory out lazily (a virtual machine whose host takes back what its guest
    // freed) that costs a few milliseconds a megabyte, several times the map itself. Call
    // it where waiting is expected anyway, after the V row's image has loaded.
    static bool prepare(QVector<MapPoint> &points, qint64 nx, qint64 ny);
};

#endif
