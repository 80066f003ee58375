#ifndef FRAMERESAMPLE_H
#define FRAMERESAMPLE_H

#include <QVector>

#include <memory>

#include "shiftfinder.h"

class A2DData;

// Moves a frame into the reference frame's grid: the registered frame's pixel (x, y) is
// the frame's value at (x + dx, y + dy), interpolated along x and then along y with
// weights that depend only on the shift's fractional part (the same for every pixel):
//   bilinear: (1 - f, f) on the pixels floor(p) and floor(p) + 1;
//   cubic:    Keys' convolution kernel with a = -1/2 (Catmull-Rom) on floor(p) - 1 ..
//             floor(p) + 2, which passes through the samples and keeps a constant.
// A shift whose part along an axis is a whole number reads one pixel along it (weight 1,
// no neighbour): a zero shift gives the frame back to the last bit, its records copied.
//
// The pixels are independent, so the resampled value's variance is the sum of the
// squared weights times the pixels' variances (bilinear halfway in x and y: a quarter of
// one pixel's): for records of intensities it is kept, at one count per unit, in
// A2DData::unitVariances, and the counting-noise sigma maps read it there.
//
// Pixels that leave the field of view are masked, not invented: the field of view common
// to all frames is a rectangle (every interpolation point of every frame inside its
// image), and outside it the registered frames hold no number (NaN absorbance).
namespace FrameResample {

enum class Interpolation { Bilinear, Cubic };

// The pixels of an nx x ny grid that every frame sees with its shift: columns
// x0 .. x1 - 1 and rows y0 .. y1 - 1 (empty when x1 <= x0 or y1 <= y0).
struct View
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    qint64 pixels() const { return x1 > x0 && y1 > y0 ? qint64(x1 - x0) * (y1 - y0) : 0; }
};

View commonView(int nx, int ny, const QVector<FrameShift> &shifts, Interpolation interpolation);

// frame moved into grid's pixels (grid: the reference frame, of the same size; its
// records' x and y or its axes place the result) with shift, masked outside view. The
// result keeps frame's comments and form: records stay records (a pixel read whole keeps
// its intensities, an interpolated one holds its absorbance, i0 = 0, and its variance in
// unitVariances), a float plane stays float (rounded once). Null when frame and grid
// differ in size or the memory cannot be had.
std::shared_ptr<const A2DData> apply(const A2DData &frame, const A2DData &grid, const FrameShift &shift,
                                     Interpolation interpolation, const View &view);

} // namespace FrameResample

#endif
