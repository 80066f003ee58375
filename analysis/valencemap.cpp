/*
 * Computes a valence map: for each pixel of the V row's image it solves the fraction a and the
 * thickness ratio t from that pixel's absorbances in the background rows and the V row, by one of
 * three methods. run() checks the size and the number of rows, sizes the output and resets both
 * histograms. It then hands a per-pixel solver to sweep(), which walks the pixels row by row,
 * stores a and t with the V image's coordinates and feeds the histograms.
 */
#include "valencemap.h"

#include "a2ddata.h"
#include "fourpointmodel.h"
#include "histgram.h"
#include "threepoint.h"

#include <new>

namespace {

// One row's image as the pixel loop reads it: its own width places its records.
struct PixelSource
{
    const A2DData *data;
    qint64 nx;

    explicit PixelSource(const A2DData *d) : data(d), nx(d ? d->nx : 0) {}
    // Each row is indexed by its own nx: with nx = 64, pixel (3, 2) is record 131. A row without
    // data gives -1 at every pixel.
    double at(qint64 ix, qint64 iy) const { return data ? data->absorbanceAt(iy * nx + ix) : -1.0; }
};

void resetHistogram(Histgram *h)
{
    if (!h)
        return;
    // With its from, to and bins editors present, the histogram resets through reset(); otherwise
    // only the counts are zeroed and the bins keep their layout.
    if (h->fromEdit && h->toEdit && h->binsEdit) {
        h->reset();
        return;
    }
    h->bins.fill(0);
    h->maxCount = 0;
    h->below = 0;
    h->above = 0;
}

// The pixel loop shared by the three methods; solve(ix, iy, t) returns a and sets t.
template <typename Solve>
void sweep(const A2DData &vData, qint64 nx, qint64 ny, double v1, double v2, MapPoint *out,
           Histgram *histA, Histgram *histT, Solve solve)
{
    // Points are written in the order k = iy · nx + ix, so out needs room for nx · ny points. A
    // pixel past the V image's last record gets the coordinates (0, 0).
    const A2DPixel *records = vData.pixels.constData();
    const qint64 recordCount = vData.pixels.size();
    for (qint64 iy = 0; iy < ny; ++iy) {
        for (qint64 ix = 0; ix < nx; ++ix) {
            double t = 0;
            const double a = solve(ix, iy, t);
            const qint64 k = iy * nx + ix;
            MapPoint &p = *out++;
            if (k < recordCount) {
                p.x = records[k].x;
                p.y = records[k].y;
            } else {
                p.x = 0;
                p.y = 0;
            }
            p.a = a;
            p.t = t;
            if (histA)
                histA->add(v1 * a + v2 * (1 - a));
            if (histT)
                histT->add(t);
        }
    }
}

} // namespace

bool ValenceMap::fits(qint64 nx, qint64 ny)
{
    // An empty image fits and gives an empty map; otherwise each side and their product must stay
    // within kMaxPixels.
    if (nx <= 0 || ny <= 0)
        return true;
    return nx <= kMaxPixels && ny <= kMaxPixels && nx * ny <= kMaxPixels;
}

int ValenceMap::backgroundNeeded(ValenceMapMethod method)
{
    // These are minimum counts: the three-point and exact methods read only the first two or three
    // rows, while least squares takes all of them.
    switch (method) {
    case ValenceMapMethod::ThreePoint:
        return 2;
    case ValenceMapMethod::Exact:
        return 3;
    case ValenceMapMethod::LeastSquares:
        break;
    }
    return 0;
}

bool ValenceMap::run(ValenceMapMethod method, const QVector<ValenceMapRow> &background,
                     const ValenceMapRow &v, double m, double v1, double v2,
                     QVector<MapPoint> &points, Histgram *histA, Histgram *histT)
{
    // A V row without data counts as a 0 x 0 image, which fits and yields an empty map.
    const qint64 nx = v.data ? v.data->nx : 0;
    const qint64 ny = v.data ? v.data->ny : 0;
    if (!fits(nx, ny) || background.size() < backgroundNeeded(method))
        return false;

    const qint64 pixelCount = nx > 0 && ny > 0 ? nx * ny : 0;
    // The resize comes before the histograms are reset, so on failure both points and histograms
    // stay as they were.
    try {
        points.resize(int(pixelCount));
    } catch (const std::bad_alloc &) {
        return false; // the previous points are kept as they were
    }
    resetHistogram(histA);
    resetHistogram(histT);
    // An empty image returns success with no points and freshly reset histograms.
    if (pixelCount == 0)
        return true;

    MapPoint *out = points.data();
    const PixelSource sv(v.data);

    switch (method) {
    case ValenceMapMethod::ThreePoint: {
        const ValenceMapRow &l0 = background.at(0);
        const ValenceMapRow &l1 = background.at(1);
        const PixelSource s0(l0.data), s1(l1.data);
        // The references do not change from pixel to pixel: their normalised V values and
        // mean step are the same numbers at every pixel, so they are computed once.
        const double q1 = ThreePoint::step(v.r1, l0.r1, l1.r1);
        const double q2 = ThreePoint::step(v.r2, l0.r2, l1.r2);
        const double meanStep = ThreePoint::meanReferenceStep(l0.r1, l1.r1, l0.r2, l1.r2);
        // A pixel's t comes from its two background values alone, and a compares the pixel's
        // normalised V value with the references'. m is not used by this method.
        sweep(*v.data, nx, ny, v1, v2, out, histA, histT, [&](qint64 ix, qint64 iy, double &t) {
            const double t0 = s0.at(ix, iy);
            const double t1 = s1.at(ix, iy);
            const double tv = sv.at(ix, iy);
            t = ThreePoint::t(t0, t1, meanStep);
            return ThreePoint::a(q1, q2, ThreePoint::step(tv, t0, t1));
        });
        break;
    }
    case ValenceMapMethod::Exact: {
        const ValenceMapRow &l0 = background.at(0);
        const ValenceMapRow &l1 = background.at(1);
        const ValenceMapRow &l2 = background.at(2);
        const PixelSource s0(l0.data), s1(l1.data), s2(l2.data);
        sweep(*v.data, nx, ny, v1, v2, out, histA, histT, [&](qint64 ix, qint64 iy, double &t) {
            // solveExact4ps gets the pixel's four values, the references' values and the energies
            // of the same rows, and m; it returns a and sets t.
            return solveExact4ps(s0.at(ix, iy), s1.at(ix, iy), s2.at(ix, iy), sv.at(ix, iy),
                                 l0.r1, l1.r1, l2.r1, v.r1,
                                 l0.r2, l1.r2, l2.r2, v.r2,
                                 l0.e, l1.e, l2.e, v.e, m, t);
        });
        break;
    }
    case ValenceMapMethod::LeastSquares: {
        const int n = background.size();
        QVector<PixelSource> sources;
        QVector<double> r1s(n), r2s(n), es(n);
        sources.reserve(n);
        // Sources, reference values and energies are collected once, in the order of background,
        // so index i matches across all four arrays.
        for (int i = 0; i < n; ++i) {
            const ValenceMapRow &row = background.at(i);
            sources.append(PixelSource(row.data));
            r1s[i] = row.r1;
            r2s[i] = row.r2;
            es[i] = row.e;
        }
        // One T list for the whole map, refilled in place at every pixel.
        QVector<double> ts(n);
        double *tData = ts.data();
        const PixelSource *src = sources.constData();
        sweep(*v.data, nx, ny, v1, v2, out, histA, histT, [&](qint64 ix, qint64 iy, double &t) {
            for (int i = 0; i < n; ++i)
                tData[i] = src[i].at(ix, iy);
            return solveLS4ps(sv.at(ix, iy), v.r1, v.r2, v.e, ts, r1s, r2s, es, m, t);
        });
        break;
    }
    }
    return true;
}
