#ifndef SHIFTFINDER_H
#define SHIFTFINDER_H

#include <QString>
#include <QVector>

#include <vector>

// How far a frame's content lies from the reference frame's, in pixels: the feature at
// pixel (x, y) of the reference is at (x + dx, y + dy) in the frame. Registration takes the
// frame's value at (x + dx, y + dy) for the reference's pixel (x, y).
struct FrameShift
{
    double dx = 0;
    double dy = 0;

    bool isZero() const { return dx == 0 && dy == 0; }
    bool operator==(const FrameShift &o) const { return dx == o.dx && dy == o.dy; }
};

// A rectangle of pixels (x, y its first column and row); an empty one means the whole frame.
struct PixelRegion
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// What the frames are turned into before they are compared. Across an absorption edge the
// contrast of a particle changes and may invert, so the absorbance itself is a poor thing
// to correlate: the default compares the magnitude of the absorbance's gradient (the
// particles' borders, whatever their sign), the alternative a high-pass of the absorbance.
enum class FramePreparation { Gradient, HighPass, Absorbance };

// Finds the translation of each frame against a reference frame by phase correlation: the
// cross-power spectrum of the prepared frames, normalised to unit magnitude (so only the
// phase, i.e. the shift, is left), has its inverse transform peak at the shift. The peak
// is found on the pixel grid with FFTW's inverse transform and then refined by evaluating
// the inverse transform on finer and finer grids around it (the single-step DFT
// upsampling: a matrix product over the spectrum, no padding), to about 1/200 pixel.
//
// Preparation, in order: the region is cut out; values that are not finite become the
// mean of the finite ones; the frame becomes its gradient magnitude (3 x 3 Sobel), its
// high-pass (the absorbance less its 9 x 9 box mean) or stays; the mean is taken off; a
// Tukey window (cosine over the outer eighth on each side) brings the borders to zero so
// that the transform's wrap-around adds no false edges. The spectrum is weighted with a
// Gaussian of a quarter of the Nyquist frequency so that the noisiest frequencies, which carry no
// shift, do not blur the peak.
//
// Translation only: a rotation or a change of scale between frames is not found.
// Shifts are found modulo the region's size; beyond half of it they wrap around.
//
// The transforms are FFTW's (double precision); their plans are made once per size under
// a mutex (making a plan is not thread-safe) and reused by every thread. Frames are
// shared among the cores.
namespace ShiftFinder {

// One frame: nx x ny absorbances, pixel (ix, iy) at iy * nx + ix.
struct Frame
{
    const double *values = nullptr;
    const float *values32 = nullptr; // the same as float, when the frame is held so
    int nx = 0;
    int ny = 0;

    double at(qint64 k) const { return values ? values[k] : double(values32[k]); }
};

// The smallest region the finder accepts, in pixels per side.
constexpr int kLeastSide = 16;

// The shift of every frame against frames[reference] (whose own shift is 0, 0), into
// shifts. All frames must have the same size; region is clipped to it. False with a
// translated message when the frames differ in size, the region is smaller than
// kLeastSide on a side, or memory cannot be had.
bool find(const std::vector<Frame> &frames, int reference, FramePreparation preparation, const PixelRegion &region,
          QVector<FrameShift> &shifts, QString *error = nullptr);

} // namespace ShiftFinder

#endif
