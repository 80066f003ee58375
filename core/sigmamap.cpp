/*
 * Computes, for every pixel of a valence map, the standard deviations of a and t/ts that counting
 * noise gives. It does so by reading each background row's image and the V row's image again. run
 * checks the map's size and row count, resizes the output planes only when it must, and gathers a
 * Source per row with the V row last. It then splits the image rows into bands, one per part, each
 * with its own scratch buffer. Each band fills its rows of both planes through ThreePointSigma or
 * FourPointSigma.
 */
#include "sigmamap.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "a2ddata.h"
#include "countingnoise.h"
#include "parallelparts.h"
#include "pointsigma.h"
#include "threadpolicy.h"
#include "vectorstate.h"

namespace {

// Least pixels per share handed to ThreadPolicy::threads; 1 << 16 is 65536.
constexpr qint64 kLeastPixelsToShare = 1 << 16;
// Room for every background row FourPointSigma takes plus the V row; sources, r1, r2 and e are
// sized by it.
constexpr int kMostRows = FourPointSigma::kMostBackground + 1;

// One row's image: its records placed by its own width (as the map reads them), or its
// plane (an image stack's frame).
struct Source
{
    const A2DData *data = nullptr;
    bool plane = false;
    const A2DPixel *records = nullptr;
    qint64 count = 0;
    // Row stride of this source's records, used as k = iy * nx + ix, so a row's image is read by
    // its own width rather than the map's.
    qint64 nx = 0;
    // The variances at one count per unit of registered records that hold their absorbance,
    // or of every pixel of a plane read from counts.
    const double *unitVariances = nullptr;
    qint64 unitCount = 0;
};

} // namespace

bool SigmaMap::run(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v, double m,
                   double gain, QVector<double> &sigmaA, QVector<double> &sigmaT)
{
    VectorState::clearUpper();
    const qint64 nx = v.data ? v.data->nx : 0;
    const qint64 ny = v.data ? v.data->ny : 0;
    const int needed = ValenceMap::backgroundNeeded(method);
    if (!ValenceMap::fits(nx, ny) || background.size() < needed)
        return false;
    // LeastSquares takes every background row, the other methods just the first needed; the V row
    // then sits at index used.
    const int used = method == ValenceMapMethod::LeastSquares ? background.size() : needed;
    if (used + 1 > kMostRows)
        return false;
    const qint64 pixelCount = nx > 0 && ny > 0 ? nx * ny : 0;
    try {
        // Planes of the right size are filled in place, as the map's points are.
        if (sigmaA.size() != pixelCount || sigmaT.size() != pixelCount || !sigmaA.isDetached() ||
            !sigmaT.isDetached()) {
            // The new planes are made before any swap, so a bad_alloc here leaves sigmaA and
            // sigmaT as they were.
            QVector<double> a(static_cast<int>(pixelCount));
            QVector<double> t(static_cast<int>(pixelCount));
            sigmaA.swap(a);
            sigmaT.swap(t);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    // An empty map leaves both planes empty and counts as success.
    if (pixelCount == 0)
        return true;

    Source sources[kMostRows];
    double r1[kMostRows], r2[kMostRows], e[kMostRows];
    for (int j = 0; j <= used; ++j) {
        const ValenceMapRow &row = j < used ? background.at(j) : v;
        // A row without data keeps a default Source with count 0, so each of its pixels reads
        // value -1 with unknown variance.
        if (row.data)
            sources[j] = {row.data,
                          row.data->hasPlane(),
                          row.data->pixels.constData(),
                          row.data->hasPlane() ? row.data->planeSize() : row.data->pixels.size(),
                          row.data->nx,
                          row.data->unitVariances.constData(),
                          row.data->unitVariances.size()};
        r1[j] = row.r1;
        r2[j] = row.r2;
        e[j] = row.e;
    }
    const ThreePointSigma three(r1[0], r1[1], v.r1, r2[0], r2[1], v.r2);
    const FourPointSigma four(v.r1, v.r2, v.e, r1, r2, e, used, m);
    const bool threePoint = method == ValenceMapMethod::ThreePoint;
    double *const outA = sigmaA.data();
    double *const outT = sigmaT.data();
    const int rows = used + 1;

    // Each image row in two sweeps: the absorbances and variances of every source (NaN
    // variance where the noise is unknown, which the propagation carries into both
    // sigmas), then the propagation pixel by pixel.
    const auto band = [&](qint64 iyBegin, qint64 iyEnd, double *values, double *variances) {
        for (qint64 iy = iyBegin; iy < iyEnd; ++iy) {
            for (int j = 0; j < rows; ++j) {
                const Source &src = sources[j];
                for (qint64 ix = 0; ix < nx; ++ix) {
                    // k past src.count (a row with fewer records than the map) falls through both
                    // branches and keeps value -1 and unknown variance.
                    const qint64 k = iy * src.nx + ix;
                    double value = -1;
                    double variance = CountingNoise::kUnknown;
                    if (k >= 0 && k < src.count && src.plane) {
                        value = src.data->absorbanceAt(k);
                        variance =
                            k < src.unitCount && gain > 0 ? src.unitVariances[k] / gain : CountingNoise::kUnknown;
                    } else if (k >= 0 && k < src.count) {
                        const A2DPixel &p = src.records[k];
                        value = A2DData::absorbanceOf(p);
                        // A record with i0 == 0 has no counts to use, so it takes the variance
                        // registration kept, divided by the gain; otherwise the variance comes
                        // from its counts.
                        variance = p.i0 == 0 && k < src.unitCount
                                       ? (gain > 0 ? src.unitVariances[k] / gain : CountingNoise::kUnknown)
                                       : CountingNoise::pixelVariance(p, gain);
                    }
                    // Interleaved by pixel: all rows of pixel ix are adjacent, so propagate gets
                    // them in row order with V at index used.
                    values[ix * rows + j] = value;
                    variances[ix * rows + j] = variance;
                }
            }
            double *a = outA + iy * nx;
            double *t = outT + iy * nx;
            for (qint64 ix = 0; ix < nx; ++ix) {
                const double *pv = values + ix * rows;
                const double *pvar = variances + ix * rows;
                const PointSigma sigma = threePoint
                                             ? three.propagate(pv[0], pv[1], pv[used], pvar[0], pvar[1], pvar[used])
                                             : four.propagate(pv[used], pv, pvar, pvar[used]);
                a[ix] = sigma.a;
                t[ix] = sigma.tts;
            }
        }
    };

    qint64 parts = ThreadPolicy::threads(pixelCount, kLeastPixelsToShare);
    // No more parts than image rows, so each band holds at least one row.
    parts = std::min(parts, ny);
    std::vector<std::vector<double>> work;
    try {
        for (qint64 i = 0; i < parts; ++i)
            work.emplace_back(size_t(2 * rows * nx));
    } catch (const std::bad_alloc &) {
        return false;
    }
    ParallelParts::run(int(parts), [&](int i) {
        double *w = work[size_t(i)].data();
        // Band bounds ny * i / parts cover every row once; ny = 10 and parts = 3 give rows 0–3,
        // 3–6 and 6–10.
        band(ny * i / parts, ny * (i + 1) / parts, w, w + rows * nx);
    });
    return true;
}
