#include "shiftfinder.h"

#include <QCoreApplication>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "parallelparts.h"
#include "threadpolicy.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The spectrum's weight: a Gaussian whose standard deviation is this many cycles per pixel.
constexpr double kSpectrumSigma = 0.125;
// The Tukey window's cosine covers this share of the region on each side.
constexpr double kTaper = 0.125;
// The high-pass takes off the mean of a box this many pixels wide.
constexpr int kHighPassBox = 9;
// The refinement: kGridPoints x kGridPoints points around the peak, first kFirstStep
// apart, then kSecondStep apart around the better point.
constexpr int kGridPoints = 21;
constexpr double kFirstStep = 0.1;
constexpr double kSecondStep = 0.005;

struct FftwFree
{
    void operator()(void *p) const { fftwf_free(p); }
};
using ComplexBuffer = std::unique_ptr<fftwf_complex[], FftwFree>;

ComplexBuffer complexBuffer(size_t n)
{
    ComplexBuffer b(fftwf_alloc_complex(n));
    if (!b)
        throw std::bad_alloc();
    return b;
}

// The forward (real to half spectrum) and inverse plans of one size, made once, both in
// place: the real frame's rows lie 2 (w / 2 + 1) floats apart in the spectrum's memory.
// Single precision keeps the working memory for a 2048 x 2048 stack below the stack's own
// size; the peak is refined in double. FFTW's planner is not thread-safe, its execution on
// new arrays is: plans are made under the mutex and then run by any thread on arrays from
// fftwf_alloc_complex (which share the planning array's alignment).
struct Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// The plans made, kept until the program ends and then given back to FFTW.
struct PlanCache
{
    std::mutex mutex;
    std::map<std::pair<int, int>, Plans> made;
    ~PlanCache()
    {
        for (const auto &entry : made) {
            fftwf_destroy_plan(entry.second.forward);
            fftwf_destroy_plan(entry.second.inverse);
        }
    }
};

Plans plansFor(int h, int w)
{
    static PlanCache cache;
    const std::lock_guard<std::mutex> lock(cache.mutex);
    std::map<std::pair<int, int>, Plans> &made = cache.made;
    const auto found = made.find({h, w});
    if (found != made.end())
        return found->second;
    ComplexBuffer spectrum = complexBuffer(size_t(h) * size_t(w / 2 + 1));
    float *const real = &spectrum[0][0];
    // FFTW_ESTIMATE: the same plan, hence the same numbers, at every run.
    Plans p;
    p.forward = fftwf_plan_dft_r2c_2d(h, w, real, spectrum.get(), FFTW_ESTIMATE);
    p.inverse = fftwf_plan_dft_c2r_2d(h, w, spectrum.get(), real, FFTW_ESTIMATE);
    if (!p.forward || !p.inverse) {
        if (p.forward)
            fftwf_destroy_plan(p.forward);
        if (p.inverse)
            fftwf_destroy_plan(p.inverse);
        throw std::bad_alloc();
    }
    made[{h, w}] = p;
    return p;
}

// 0 at the border, 1 inside, a cosine between.
std::vector<double> tukey(int n)
{
    std::vector<double> w(size_t(n), 1.0);
    const int taper = std::max(1, int(n * kTaper));
    for (int i = 0; i < taper && i < n; ++i) {
        const double v = 0.5 * (1 - std::cos(kPi * i / taper));
        w[size_t(i)] = v;
        w[size_t(n - 1 - i)] = v;
    }
    return w;
}

// The region of a frame prepared for the transform (see the header), into out: h rows of
// w values, 2 (w / 2 + 1) apart (the in-place transform's layout).
void prepare(const ShiftFinder::Frame &frame, const PixelRegion &r, FramePreparation how, float *out)
{
    const int w = r.width, h = r.height;
    const size_t stride = 2 * size_t(w / 2 + 1);
    std::vector<float> a(size_t(w) * size_t(h));
    double sum = 0;
    qint64 finite = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = frame.at(qint64(r.y + y) * frame.nx + r.x + x);
            a[size_t(y) * w + x] = float(v);
            if (std::isfinite(v)) {
                sum += v;
                ++finite;
            }
        }
    const float fill = float(finite > 0 ? sum / double(finite) : 0);
    for (float &v : a)
        if (!std::isfinite(v))
            v = fill;
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return double(a[size_t(y) * w + x]);
    };
    if (how == FramePreparation::Gradient) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                  2 * at(x - 1, y) - at(x - 1, y + 1);
                const double gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                  2 * at(x, y - 1) - at(x + 1, y - 1);
                out[size_t(y) * stride + x] = float(std::sqrt(gx * gx + gy * gy));
            }
    } else if (how == FramePreparation::HighPass) {
        // Sums over boxes from a table of sums from the origin.
        std::vector<double> table(size_t(w + 1) * size_t(h + 1), 0.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                table[size_t(y + 1) * (w + 1) + x + 1] = at(x, y) + table[size_t(y) * (w + 1) + x + 1] +
                                                         table[size_t(y + 1) * (w + 1) + x] -
                                                         table[size_t(y) * (w + 1) + x];
        const int half = kHighPassBox / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - half), x1 = std::min(w, x + half + 1);
                const int y0 = std::max(0, y - half), y1 = std::min(h, y + half + 1);
                const double box = table[size_t(y1) * (w + 1) + x1] - table[size_t(y0) * (w + 1) + x1] -
                                   table[size_t(y1) * (w + 1) + x0] + table[size_t(y0) * (w + 1) + x0];
                out[size_t(y) * stride + x] = float(at(x, y) - box / double((x1 - x0) * (y1 - y0)));
            }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[size_t(y) * stride + x] = a[size_t(y) * w + x];
    }
    double mean = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mean += out[size_t(y) * stride + x];
    mean /= double(a.size());
    const std::vector<double> wx = tukey(w), wy = tukey(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float &v = out[size_t(y) * stride + x];
            v = float((v - mean) * wx[size_t(x)] * wy[size_t(y)]);
        }
}

// Signed frequency of index k of an n-point transform.
int signedFrequency(int k, int n)
{
    return k <= n / 2 ? k : k - n;
}

// The inverse transform of the half spectrum c (h x (w/2 + 1)) at the points
// (x0 + j * step, y0 + i * step), i, j < kGridPoints, into grid[i * kGridPoints + j]: a
// product with a table of phases along x and then along y, as the inverse transform
// would give at whole pixels.
void evaluate(const fftwf_complex *c, int h, int w, double x0, double y0, double step, std::vector<double> &grid)
{
    const int m = kGridPoints;
    const int half = w / 2 + 1;
    std::vector<double> exRe(size_t(half) * m), exIm(size_t(half) * m);
    for (int kx = 0; kx < half; ++kx) {
        // Columns other than 0 and Nyquist stand for their mirror image too.
        const double weight = kx == 0 || (w % 2 == 0 && kx == w / 2) ? 1 : 2;
        for (int j = 0; j < m; ++j) {
            const double phase = 2 * kPi * kx * (x0 + j * step) / w;
            exRe[size_t(kx) * m + j] = weight * std::cos(phase);
            exIm[size_t(kx) * m + j] = weight * std::sin(phase);
        }
    }
    std::vector<double> gRe(static_cast<size_t>(m)), gIm(static_cast<size_t>(m));
    std::fill(grid.begin(), grid.end(), 0.0);
    for (int ky = 0; ky < h; ++ky) {
        std::fill(gRe.begin(), gRe.end(), 0.0);
        std::fill(gIm.begin(), gIm.end(), 0.0);
        const fftwf_complex *row = c + size_t(ky) * half;
        for (int kx = 0; kx < half; ++kx) {
            const double re = double(row[kx][0]), im = double(row[kx][1]);
            if (re == 0 && im == 0)
                continue;
            const double *er = exRe.data() + size_t(kx) * m;
            const double *ei = exIm.data() + size_t(kx) * m;
            for (int j = 0; j < m; ++j) {
                gRe[size_t(j)] += re * er[j] - im * ei[j];
                gIm[size_t(j)] += re * ei[j] + im * er[j];
            }
        }
        const int fy = signedFrequency(ky, h);
        for (int i = 0; i < m; ++i) {
            const double phase = 2 * kPi * fy * (y0 + i * step) / h;
            const double cr = std::cos(phase), ci = std::sin(phase);
            double *g = grid.data() + size_t(i) * m;
            for (int j = 0; j < m; ++j)
                g[j] += gRe[size_t(j)] * cr - gIm[size_t(j)] * ci;
        }
    }
}

// The point of the grid with the largest value: (column, row).
std::pair<int, int> largest(const std::vector<double> &grid, int m)
{
    const size_t k = size_t(std::max_element(grid.begin(), grid.end()) - grid.begin());
    return {int(k % size_t(m)), int(k / size_t(m))};
}

// The vertex of the parabola through three values around the middle one, in steps (within 1/2).
double vertex(double left, double middle, double right)
{
    const double curvature = left - 2 * middle + right;
    if (!(curvature < 0))
        return 0;
    return std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
}

// The shift of one prepared frame's spectrum f (overwritten) against the reference's r.
FrameShift shiftOf(fftwf_complex *f, const fftwf_complex *r, int h, int w, const Plans &plans, fftwf_complex *cross)
{
    const int half = w / 2 + 1;
    for (int ky = 0; ky < h; ++ky) {
        const double fy = double(signedFrequency(ky, h)) / h;
        for (int kx = 0; kx < half; ++kx) {
            const size_t k = size_t(ky) * half + kx;
            const double fx = double(kx) / w;
            // f * conj(r), keeping only its phase, weighted.
            const double fr = f[k][0], fi = f[k][1], rr = r[k][0], ri = r[k][1];
            const double re = fr * rr + fi * ri;
            const double im = fi * rr - fr * ri;
            const double magnitude = std::hypot(re, im);
            const double weight = std::exp(-(fx * fx + fy * fy) / (2 * kSpectrumSigma * kSpectrumSigma));
            const double scale = magnitude > 0 && std::isfinite(magnitude) ? weight / magnitude : 0;
            cross[k][0] = float(re * scale);
            cross[k][1] = float(im * scale);
        }
    }
    // The whole-pixel peak from the inverse transform, in f's memory (it destroys its input).
    std::copy(&cross[0][0], &cross[0][0] + 2 * size_t(h) * half, &f[0][0]);
    float *const real = &f[0][0];
    fftwf_execute_dft_c2r(plans.inverse, f, real);
    // A frame whose contrast is inverted (the absorbance or its high-pass across the edge)
    // correlates negatively: the peak is the largest magnitude, with its sign.
    const size_t stride = 2 * size_t(half);
    size_t peakX = 0, peakY = 0;
    float most = -1;
    for (size_t yy = 0; yy < size_t(h); ++yy)
        for (size_t xx = 0; xx < size_t(w); ++xx)
            if (std::abs(real[yy * stride + xx]) > most) {
                most = std::abs(real[yy * stride + xx]);
                peakX = xx;
                peakY = yy;
            }
    const double sign = real[peakY * stride + peakX] < 0 ? -1 : 1;
    double x = signedFrequency(int(peakX), w);
    double y = signedFrequency(int(peakY), h);

    const int m = kGridPoints, mid = kGridPoints / 2;
    std::vector<double> grid(size_t(m) * m);
    for (const double step : {kFirstStep, kSecondStep}) {
        evaluate(cross, h, w, x - mid * step, y - mid * step, step, grid);
        if (sign < 0)
            for (double &g : grid)
                g = -g;
        const auto [j, i] = largest(grid, m);
        x += (j - mid) * step;
        y += (i - mid) * step;
        if (step == kSecondStep && j > 0 && j < m - 1 && i > 0 && i < m - 1) {
            const auto g = [&](int ii, int jj) { return grid[size_t(ii) * m + jj]; };
            x += step * vertex(g(i, j - 1), g(i, j), g(i, j + 1));
            y += step * vertex(g(i - 1, j), g(i, j), g(i + 1, j));
        }
    }
    return {x, y};
}

} // namespace

bool ShiftFinder::find(const std::vector<Frame> &frames, int reference, FramePreparation preparation,
                       const PixelRegion &region, QVector<FrameShift> &shifts, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (reference < 0 || reference >= int(frames.size()))
        return fail(QCoreApplication::translate("Registration", "The reference frame is not one of the frames."));
    const int nx = frames[size_t(reference)].nx, ny = frames[size_t(reference)].ny;
    for (const Frame &f : frames)
        if (f.nx != nx || f.ny != ny || (!f.values && !f.values32))
            return fail(QCoreApplication::translate("Registration", "The frames to register differ in size."));
    PixelRegion r = region.isEmpty() ? PixelRegion{0, 0, nx, ny} : region;
    const int x1 = std::min(nx, r.x + r.width), y1 = std::min(ny, r.y + r.height);
    r.x = std::max(0, r.x);
    r.y = std::max(0, r.y);
    r.width = x1 - r.x;
    r.height = y1 - r.y;
    if (r.width < kLeastSide || r.height < kLeastSide)
        return fail(
            QCoreApplication::translate("Registration", "The region to register is smaller than %1 x %1 pixels.")
                .arg(kLeastSide));
    const int h = r.height, w = r.width;
    const size_t spectrumSize = size_t(h) * size_t(w / 2 + 1);
    QVector<FrameShift> found(int(frames.size()));
    try {
        const Plans plans = plansFor(h, w);
        ComplexBuffer ref = complexBuffer(spectrumSize);
        prepare(frames[size_t(reference)], r, preparation, &ref[0][0]);
        fftwf_execute_dft_r2c(plans.forward, &ref[0][0], ref.get());

        std::vector<int> others;
        for (int i = 0; i < int(frames.size()); ++i)
            if (i != reference)
                others.push_back(i);
        const int parts = std::min<int>(int(others.size()), ThreadPolicy::threads(qint64(others.size()) * h * w, 1));
        // Each part its own buffers, taken before the threads start so that a shortage
        // of memory is a refusal, not a failure inside a thread.
        std::vector<ComplexBuffer> spectrum, cross;
        for (int i = 0; i < parts; ++i) {
            spectrum.push_back(complexBuffer(spectrumSize));
            cross.push_back(complexBuffer(spectrumSize));
        }
        bool allocated = true;
        std::mutex failures;
        ParallelParts::run(parts, [&](int part) {
            for (size_t k = size_t(part); k < others.size(); k += size_t(parts)) {
                const int i = others[k];
                try {
                    fftwf_complex *const f = spectrum[size_t(part)].get();
                    prepare(frames[size_t(i)], r, preparation, &f[0][0]);
                    fftwf_execute_dft_r2c(plans.forward, &f[0][0], f);
                    found[i] = shiftOf(f, ref.get(), h, w, plans, cross[size_t(part)].get());
                } catch (const std::bad_alloc &) {
                    const std::lock_guard<std::mutex> lock(failures);
                    allocated = false;
                }
            }
        });
        if (!allocated)
            throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
        return fail(QCoreApplication::translate("Registration", "The frames cannot be registered: not enough memory."));
    }
    shifts = found;
    return true;
}
