/*
 * Resamples a frame by a sub-pixel shift into a reference grid, and finds the rectangle that every
 * shifted frame can fill. Taps turns one axis's shift into a base index, an offset and up to four
 * weights; commonView uses these to bound the view, and apply uses them to combine pixels. Source
 * reads a pixel's absorbance and unit variance whatever form the frame stores it in. apply
 * allocates the whole result first, then fills the rows in parallel parts, each part writing only
 * its own rows.
 */
#include "frameresample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "a2ddata.h"
#include "countingnoise.h"
#include "parallelparts.h"
#include "threadpolicy.h"

namespace {

// Passed with the pixel count to ThreadPolicy::threads, which decides how many parts the rows are
// split into.
constexpr qint64 kLeastPixelsToShare = 1 << 16;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The interpolation along one axis for a shift d: the pixels floor(d) + offset + i, i < count,
// weighed by weight[i], for every output pixel alike.
struct Taps
{
    long long base = 0;
    int offset = 0;
    int count = 1;
    double weight[4] = {1, 0, 0, 0};

    Taps(double d, FrameResample::Interpolation interpolation)
    {
        // floor, not truncation: d = -1.25 gives base -2 and f = 0.75, so the taps start at the
        // pixel below.
        const double whole = std::floor(d);
        base = (long long)whole;
        const double f = d - whole;
        // A whole shift keeps count 1 and weight 1, so the pixel is read alone and exactly.
        if (f == 0)
            return;
        if (interpolation == FrameResample::Interpolation::Bilinear) {
            count = 2;
            weight[0] = 1 - f;
            weight[1] = f;
            return;
        }
        // Keys' cubic convolution, a = -1/2.
        offset = -1;
        count = 4;
        weight[0] = ((-0.5 * f + 1) * f - 0.5) * f;
        weight[1] = (1.5 * f - 2.5) * f * f + 1;
        weight[2] = ((-1.5 * f + 2) * f + 0.5) * f;
        weight[3] = (0.5 * f - 0.5) * f * f;
    }

    // The output pixels whose every tap lies in 0 .. n - 1.
    long long first() const { return -base - offset; }
    // Output pixel x reads source pixels x + base + offset up to count - 1 beyond. For n = 100 and
    // a bilinear d = 2.5: first is -2 and last is 96, whose taps are 98 and 99.
    long long last(int n) const { return (long long)n - 1 - base - offset - (count - 1); }
};

// The frame's absorbance and its variance at one count per unit (NaN where unknown).
struct Source
{
    const A2DData &data;

    double value(qint64 k) const
    {
        // A double plane, then a float plane, then records, whose absorbance comes from
        // A2DData::absorbanceOf.
        if (!data.plane.empty())
            return data.plane[int(k)];
        if (!data.plane32.empty())
            return double(data.plane32[int(k)]);
        return A2DData::absorbanceOf(data.pixels[int(k)]);
    }
    double unitVariance(qint64 k) const
    {
        if (!data.hasPlane()) {
            const A2DPixel &p = data.pixels[int(k)];
            // A record with i0 = 0 holds an absorbance, as apply writes interpolated pixels, so
            // its variance can only come from unitVariances; a missing entry gives NaN.
            if (p.i0 == 0)
                return k < data.unitVariances.size() ? data.unitVariances[int(k)] : kNaN;
            return CountingNoise::absorbanceVariance(p.i0, p.i1, 1);
        }
        return k < data.unitVariances.size() ? data.unitVariances[int(k)] : kNaN;
    }
};

bool complete(const A2DData &d)
{
    const qint64 n = qint64(d.nx) * d.ny;
    // A frame is complete only when its storage holds exactly nx * ny values, the index range
    // apply reads.
    return d.nx > 0 && d.ny > 0 && (d.hasPlane() ? d.planeSize() == n : d.pixels.size() == n);
}

} // namespace

FrameResample::View FrameResample::commonView(int nx, int ny, const QVector<FrameShift> &shifts,
                                              Interpolation interpolation)
{
    long long x0 = 0, y0 = 0, x1 = nx, y1 = ny;
    for (const FrameShift &s : shifts) {
        // A non-finite shift, or one larger than the image along its axis, gives an empty view.
        if (!std::isfinite(s.dx) || !std::isfinite(s.dy) || std::abs(s.dx) > nx || std::abs(s.dy) > ny)
            return View();
        const Taps tx(s.dx, interpolation), ty(s.dy, interpolation);
        // The view is the intersection over every shift; x1 and y1 are exclusive, hence the + 1.
        x0 = std::max(x0, tx.first());
        y0 = std::max(y0, ty.first());
        x1 = std::min(x1, tx.last(nx) + 1);
        y1 = std::min(y1, ty.last(ny) + 1);
    }
    if (x1 <= x0 || y1 <= y0)
        return View();
    return View{int(x0), int(y0), int(x1), int(y1)};
}

std::shared_ptr<const A2DData> FrameResample::apply(const A2DData &frame, const A2DData &grid, const FrameShift &shift,
                                                    Interpolation interpolation, const View &view)
{
    // The indexes below reach nx * ny - 1 in frame and grid alike, so both must be complete and of
    // the same size.
    if (!complete(frame) || !complete(grid) || frame.nx != grid.nx || frame.ny != grid.ny)
        return nullptr;
    const int nx = frame.nx, ny = frame.ny;
    const qint64 count = qint64(nx) * ny;
    const Taps tx(shift.dx, interpolation), ty(shift.dy, interpolation);
    // With both axes whole, each output pixel is a copy of one source pixel, including records and
    // float values.
    const bool whole = tx.count == 1 && ty.count == 1;
    const bool records = !frame.hasPlane();
    const bool gridRecords = !grid.hasPlane();
    auto out = std::make_shared<A2DData>();
    try {
        out->comments = frame.comments;
        out->nx = nx;
        out->ny = ny;
        out->xAxis = grid.xAxis;
        out->yAxis = grid.yAxis;
        if (records) {
            out->pixels.resize(int(count));
            // Interpolated records hold absorbances with i0 = 0, so their variance has nowhere
            // else to live. Whole copies need the vector only when the frame already has one.
            if (!whole || !frame.unitVariances.isEmpty())
                out->unitVariances.fill(kNaN, int(count));
        } else if (!frame.plane32.empty()) {
            out->plane32.resize(int(count));
        } else {
            out->plane.resize(int(count));
            // A plane read from counts keeps its pixels' variances through the shift.
            if (!frame.unitVariances.isEmpty())
                out->unitVariances.fill(kNaN, int(count));
        }
    } catch (const std::bad_alloc &) {
        // If any vector cannot be allocated, the result is null rather than partly built.
        return nullptr;
    }
    const Source src{frame};
    A2DPixel *pixels = records ? out->pixels.data() : nullptr;
    double *variances = out->unitVariances.isEmpty() ? nullptr : out->unitVariances.data();
    double *plane = out->plane.isEmpty() ? nullptr : out->plane.data();
    float *plane32 = out->plane32.isEmpty() ? nullptr : out->plane32.data();

    const auto rows = [&](qint64 yBegin, qint64 yEnd) {
        for (qint64 iy = yBegin; iy < yEnd; ++iy) {
            for (qint64 ix = 0; ix < nx; ++ix) {
                const qint64 k = iy * nx + ix;
                double value = kNaN;
                double variance = kNaN;
                qint64 single = -1;
                // Outside the view the taps may fall off the image, so the pixel keeps NaN value
                // and variance.
                if (view.contains(int(ix), int(iy))) {
                    const qint64 sx = ix + tx.base + tx.offset, sy = iy + ty.base + ty.offset;
                    if (whole) {
                        single = sy * nx + sx;
                        value = src.value(single);
                        // The frame's variance vector may be shorter than the frame; a copied
                        // pixel past its end keeps a NaN variance.
                        if (single < frame.unitVariances.size())
                            variance = frame.unitVariances[int(single)];
                    } else {
                        value = 0;
                        variance = 0;
                        // Separable: taps are combined along x, then the rows along y. The
                        // variance uses the squared weights, so cubic f = 0.5 along one axis
                        // multiplies it by 2 * 0.0625^2 + 2 * 0.5625^2 = 0.640625.
                        for (int j = 0; j < ty.count; ++j) {
                            double along = 0, alongVariance = 0;
                            for (int i = 0; i < tx.count; ++i) {
                                const qint64 s = (sy + j) * nx + sx + i;
                                along += tx.weight[i] * src.value(s);
                                if (variances)
                                    alongVariance += tx.weight[i] * tx.weight[i] * src.unitVariance(s);
                            }
                            value += ty.weight[j] * along;
                            variance += ty.weight[j] * ty.weight[j] * alongVariance;
                        }
                    }
                }
                if (plane) {
                    plane[k] = value;
                    if (variances)
                        variances[k] = variance;
                } else if (plane32) {
                    // A whole copy keeps the float exactly; an interpolated value is rounded to
                    // float once here.
                    plane32[k] = single >= 0 ? frame.plane32[int(single)] : float(value);
                } else {
                    A2DPixel &p = pixels[k];
                    if (single >= 0) {
                        p = frame.pixels[int(single)];
                    } else {
                        // i0 = 0 marks the record as holding its absorbance in i1, which Source
                        // relies on when this result is resampled again.
                        p.i0 = 0;
                        p.i1 = value;
                    }
                    // Positions come from the grid, never from the frame, so the result lies on
                    // the reference frame's coordinates.
                    if (gridRecords) {
                        p.x = grid.pixels[int(k)].x;
                        p.y = grid.pixels[int(k)].y;
                    } else {
                        p.x = grid.xAxis.at(ix);
                        p.y = grid.yAxis.at(iy);
                    }
                    if (variances)
                        variances[k] = variance;
                }
            }
        }
    };
    // There is at most one part per row. With ny = 10 and 3 parts, the row ranges are 0-3, 3-6 and
    // 6-10, covering each row once.
    const qint64 parts = std::min<qint64>(ThreadPolicy::threads(count, kLeastPixelsToShare), ny);
    ParallelParts::run(int(parts), [&](int i) { rows(ny * i / parts, ny * (i + 1) / parts); });
    return out;
}
