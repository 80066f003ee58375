#include "valencemap.h"

#include "a2ddata.h"
#include "fourpointmodel.h"
#include "histgram.h"
#include "memoryadvice.h"
#include "parallelparts.h"
#include "threepoint.h"
#include "valence.h"
#include "threadpolicy.h"
#include "vectorstate.h"
#include "workprogress.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

// Below this many pixels a map is not worth a second thread.
constexpr qint64 kLeastPixelsToShare = 1 << 16;
// The most image rows a thread takes at a time.
constexpr qint64 kRowsPerTake = 16;

// One row's image as the pixel loop reads it: its records or its plane, placed by its own
// width.
struct PixelSource
{
    const A2DPixel *records = nullptr;
    const double *plane = nullptr;
    const float *plane32 = nullptr;
    qint64 count = 0;
    qint64 nx = 0;

    explicit PixelSource(const A2DData *d)
        : records(d && !d->hasPlane() ? d->pixels.constData() : nullptr),
          plane(d && !d->plane.empty() ? d->plane.data() : nullptr),
          plane32(d && d->plane.empty() && !d->plane32.empty() ? d->plane32.data() : nullptr),
          count(!d              ? 0
                : d->hasPlane() ? d->planeSize()
                                : d->pixels.size()),
          nx(d ? d->nx : 0)
    {
    }
    // The absorbances of image row iy, pixels 0 to n - 1, into out[ix * stride]: those of
    // A2DData::absorbanceAt, -1 beyond the records or the plane.
    void fillRow(qint64 iy, qint64 n, double *out, size_t stride) const
    {
        for (qint64 ix = 0; ix < n; ++ix) {
            const qint64 k = iy * nx + ix;
            const bool inside = k >= 0 && k < count;
            out[size_t(ix) * stride] = !inside   ? -1.0
                                       : plane   ? plane[k]
                                       : plane32 ? double(plane32[k])
                                                 : A2DData::absorbanceOf(records[k]);
        }
    }
};

void resetHistogram(Histgram *h)
{
    if (h)
        h->clearCounts();
}

// The counts of one histogram that one thread takes for its part of the map, in the bins
// Histgram::add() would choose: [0] below, [1 + k] bin k, [1 + binCount] above. Counting
// apart and adding the counts up gives the very counts of adding pixel by pixel.
struct Counts
{
    explicit Counts(const Histgram *h)
        : lowEdge(h ? h->lowEdge : 0), binWidth(h ? h->binWidth : 0), binCount(h ? h->binCount : 0),
          counts(h ? size_t(std::max(h->binCount, 0)) + 2 : 0, 0)
    {
    }
    void add(double value) { ++counts[size_t(Histgram::binIndex(value, lowEdge, binWidth, binCount) + 1)]; }
    bool active() const { return !counts.empty(); }

    double lowEdge;
    double binWidth;
    int binCount;
    std::vector<int> counts;
};

void addCounts(Histgram *h, const Counts &part)
{
    if (!h)
        return;
    h->below += part.counts.front();
    h->above += part.counts.back();
    for (int k = 0; k < part.binCount; ++k)
        h->bins[k] += part.counts[size_t(k) + 1];
    // Counts only grow between resets, so the largest count seen is the largest there is.
    for (int k = 0; k < h->binCount; ++k)
        h->maxCount = std::max(h->maxCount, h->bins.at(k));
}

// What every part of the map shares: the images it reads (the background rows, then the
// V row), the V row's records or axes, the map's extent and where the points go.
struct Frame
{
    std::vector<PixelSource> sources;
    const A2DPixel *vRecords;
    qint64 vCount;
    const A2DData *vPlane; // the V row when it has a plane: x and y come from its axes
    qint64 nx;
    double v1;
    double v2;
    MapPoint *points;
    const WorkProgress *work; // null: never cancelled
};

// The work storage of one thread: its histogram counts and one image row's worth of
// absorbances (pixel by pixel, the sources of a pixel side by side), fractions and
// thickness ratios.
struct Band
{
    Band(const Frame &f, const Histgram *histA, const Histgram *histT)
        : countsA(histA), countsT(histT), values(f.sources.size() * size_t(f.nx)), as(size_t(f.nx)), ts(size_t(f.nx))
    {
    }
    Counts countsA;
    Counts countsT;
    std::vector<double> values;
    std::vector<double> as;
    std::vector<double> ts;
};

// The pixel loop for the image rows [iyBegin, iyEnd); solve(values, t) returns a and sets
// t, values being the pixel's absorbances in the order of the frame's sources. Each image
// row is taken in three sweeps (absorbances, solutions, points and counts), so that the
// solutions of neighbouring pixels, long chains of divisions, follow one another closely
// enough for the processor to work on several at once.
template <typename Solve> void sweep(const Frame &f, Band &band, qint64 iyBegin, qint64 iyEnd, const Solve &solve)
{
    const qint64 nx = f.nx;
    const size_t sources = f.sources.size();
    const bool countA = band.countsA.active();
    const bool countT = band.countsT.active();
    double *const values = band.values.data();
    double *const as = band.as.data();
    double *const ts = band.ts.data();
    for (qint64 iy = iyBegin; iy < iyEnd; ++iy) {
        if (f.work && f.work->cancelled())
            return;
        for (size_t r = 0; r < sources; ++r)
            f.sources[r].fillRow(iy, nx, values + r, sources);
        for (qint64 ix = 0; ix < nx; ++ix)
            as[ix] = solve(values + size_t(ix) * sources, ts[ix]);

        MapPoint *out = f.points + iy * nx;
        for (qint64 ix = 0; ix < nx; ++ix) {
            const double a = as[ix];
            const double t = ts[ix];
            const qint64 k = iy * nx + ix;
            MapPoint &p = *out++;
            if (f.vPlane) {
                p.x = f.vPlane->xAxis.at(ix);
                p.y = f.vPlane->yAxis.at(iy);
            } else if (k < f.vCount) {
                p.x = f.vRecords[k].x;
                p.y = f.vRecords[k].y;
            } else {
                p.x = 0;
                p.y = 0;
            }
            p.a = a;
            p.t = t;
            if (countA)
                band.countsA.add(valenceOf(a, f.v1, f.v2));
            if (countT)
                band.countsT.add(t);
        }
    }
}

// Runs the pixel loop over all image rows on one thread per band of work storage (made
// beforehand). The rows are handed out a few at a time to whichever thread asks next, so
// that a core the system lends elsewhere for a while holds up no other: with one fixed half
// of the map per thread, the map waited for the slower half. Each pixel's numbers depend on
// that pixel alone and the counts are sums, so any sharing gives the very results of one
// loop over the whole map.
template <typename Solve>
void sweepAll(const Frame &f, qint64 ny, std::vector<Band> &bands, Histgram *histA, Histgram *histT, const Solve &solve)
{
    const qint64 count = qint64(bands.size());
    const qint64 take = std::clamp<qint64>(ny / (count * 8), 1, kRowsPerTake);
    std::atomic<qint64> next{0};
    ParallelParts::run(int(count), [&](int i) {
        for (qint64 begin = next.fetch_add(take); begin < ny; begin = next.fetch_add(take))
            sweep(f, bands[size_t(i)], begin, std::min(ny, begin + take), solve);
    });

    for (const Band &band : bands) {
        addCounts(histA, band.countsA);
        addCounts(histT, band.countsT);
    }
}

// Makes points hold count points, keeping them as they are when the memory cannot be had.
bool sizePoints(QVector<MapPoint> &points, qint64 count)
{
    try {
        MemoryAdvice::resize(points, count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace

int ValenceMap::backgroundNeeded(ValenceMapMethod method)
{
    switch (method) {
    case ValenceMapMethod::ThreePoint: return 2;
    case ValenceMapMethod::Exact: return 3;
    case ValenceMapMethod::LeastSquares: break;
    }
    return 0;
}

bool ValenceMap::prepare(QVector<MapPoint> &points, qint64 nx, qint64 ny)
{
    if (!fits(nx, ny))
        return false;
    return sizePoints(points, nx > 0 && ny > 0 ? nx * ny : 0);
}

bool ValenceMap::run(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v,
                     double m, double v1, double v2, QVector<MapPoint> &points, Histgram *histA, Histgram *histT,
                     const WorkProgress *work)
{
    const qint64 nx = v.data ? v.data->nx : 0;
    const qint64 ny = v.data ? v.data->ny : 0;
    if (!fits(nx, ny) || background.size() < backgroundNeeded(method))
        return false;
    const qint64 pixelCount = nx > 0 && ny > 0 ? nx * ny : 0;
    if (!sizePoints(points, pixelCount))
        return false; // the previous points are kept as they were
    return runInto(method, background, v, m, v1, v2, points.data(), pixelCount, histA, histT, work);
}

bool ValenceMap::runInto(ValenceMapMethod method, const QVector<ValenceMapRow> &background, const ValenceMapRow &v,
                         double m, double v1, double v2, MapPoint *points, qint64 count, Histgram *histA,
                         Histgram *histT, const WorkProgress *work)
{
    VectorState::clearUpper();
    const qint64 nx = v.data ? v.data->nx : 0;
    const qint64 ny = v.data ? v.data->ny : 0;
    if (!fits(nx, ny) || background.size() < backgroundNeeded(method))
        return false;

    const qint64 pixelCount = nx > 0 && ny > 0 ? nx * ny : 0;
    if (count != pixelCount || (pixelCount > 0 && !points))
        return false;
    resetHistogram(histA);
    resetHistogram(histT);
    if (pixelCount == 0)
        return true;

    Frame frame{{},
                v.data->pixels.constData(),
                v.data->pixels.size(),
                v.data->hasPlane() ? v.data : nullptr,
                nx,
                v1,
                v2,
                points,
                work};
    for (const ValenceMapRow &row :
         background.mid(0, method == ValenceMapMethod::LeastSquares ? background.size() : backgroundNeeded(method)))
        frame.sources.emplace_back(row.data);
    frame.sources.emplace_back(v.data);

    // The threads' work storage, before any of them starts: a band of image rows for each
    // core, or, when even that cannot be had, one band for a single thread.
    qint64 bandCount = ThreadPolicy::threads(pixelCount, kLeastPixelsToShare);
    bandCount = std::min(bandCount, ny);
    std::vector<Band> bands;
    try {
        for (qint64 i = 0; i < bandCount; ++i)
            bands.emplace_back(frame, histA, histT);
    } catch (const std::bad_alloc &) {
        if (bands.empty())
            return false;
        bands.erase(bands.begin() + 1, bands.end());
    }

    switch (method) {
    case ValenceMapMethod::ThreePoint: {
        const ValenceMapRow &l0 = background.at(0);
        const ValenceMapRow &l1 = background.at(1);
        // The references do not change from pixel to pixel: their normalised V values and
        // mean step are the same numbers at every pixel, so they are computed once.
        const double q1 = ThreePoint::step(v.r1, l0.r1, l1.r1);
        const double q2 = ThreePoint::step(v.r2, l0.r2, l1.r2);
        const double meanStep = ThreePoint::meanReferenceStep(l0.r1, l1.r1, l0.r2, l1.r2);
        sweepAll(frame, ny, bands, histA, histT, [&](const double *tt, double &t) {
            const double t0 = tt[0];
            const double t1 = tt[1];
            const double tv = tt[2];
            t = ThreePoint::t(t0, t1, meanStep);
            return ThreePoint::a(q1, q2, ThreePoint::step(tv, t0, t1));
        });
        break;
    }
    case ValenceMapMethod::Exact: {
        const ValenceMapRow &l0 = background.at(0);
        const ValenceMapRow &l1 = background.at(1);
        const ValenceMapRow &l2 = background.at(2);
        const Exact4ps exact(l0.r1, l1.r1, l2.r1, v.r1, l0.r2, l1.r2, l2.r2, v.r2, l0.e, l1.e, l2.e, v.e, m);
        sweepAll(frame, ny, bands, histA, histT,
                 [&](const double *tt, double &t) { return exact.solve(tt[0], tt[1], tt[2], tt[3], t); });
        break;
    }
    case ValenceMapMethod::LeastSquares: {
        const int n = background.size();
        std::vector<double> r1s, r2s, es;
        for (const ValenceMapRow &row : background) {
            r1s.push_back(row.r1);
            r2s.push_back(row.r2);
            es.push_back(row.e);
        }
        const LS4ps ls(v.r1, v.r2, v.e, r1s.data(), r2s.data(), es.data(), n, m);
        // The pixel's absorbances of the background rows are its T list, in row order.
        sweepAll(frame, ny, bands, histA, histT, [&](const double *tt, double &t) { return ls.solve(tt[n], tt, t); });
        break;
    }
    }
    return true;
}
