/*
 * Fits the linear combination model at every pixel of an image stack. LcfMapModel::make selects
 * the frames in the energy window and builds the shared design matrix and its pseudo-inverse once.
 * fit() then applies them to tiles of pixels laid out frame by frame, writing a, valence, edge
 * jump, sigma(a), reduced chi^2 and R into maps that were sized beforehand. fromPlanes feeds it
 * from whole images in memory, while fromStack reads row bands from disk and reads the next band
 * while the current one is fitted. fitShared splits each band among threads over disjoint pixel
 * ranges.
 */
#include "lcfmap.h"

#include "axafsdata.h"
#include "energyshift.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "memoryadvice.h"
#include "parallelparts.h"
#include "threadpolicy.h"
#include "tiffstack.h"
#include "valence.h"
#include "workprogress.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Pixels fitted together: their running sums stay in the first-level cache while the
// frames stream past.
constexpr qint64 kTile = 256;
// Below this many pixels a band is fitted on one thread.
constexpr qint64 kLeastPixelsToShare = 4096;
// The two bands of the stack may never take more than this, whatever the settings say.
constexpr qint64 kMostBandBytes = qint64(512) << 20;

// Every map starts as this, and masked or sample-free outputs are written as it too.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inverts the symmetric k x k matrix m by Gauss-Jordan elimination with partial pivoting
// in extended precision; false when a pivot vanishes against the matrix's size.
bool invert(int k, const long double (&m)[4][4], double (&inv)[4][4])
{
    long double a[4][8] = {};
    long double largest = 0;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            a[i][j] = m[i][j];
            largest = std::max(largest, std::fabs(m[i][j]));
        }
        a[i][k + i] = 1;
    }
    // A zero, NaN or infinite matrix is refused before elimination. largest also sets the relative
    // pivot threshold below.
    if (!(largest > 0) || !std::isfinite(double(largest)))
        return false;
    for (int c = 0; c < k; ++c) {
        int p = c;
        for (int r = c + 1; r < k; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        // The test is relative: with a largest entry of 1e4, a pivot must exceed 1e-9. A NaN pivot
        // also fails the negated comparison.
        if (!(std::fabs(a[p][c]) > largest * 1e-13L))
            return false;
        // Whole rows of the augmented matrix are swapped, so the right half is included in the
        // exchange.
        std::swap(a[p], a[c]);
        const long double pivot = a[c][c];
        for (int j = 0; j < 2 * k; ++j)
            a[c][j] /= pivot;
        for (int r = 0; r < k; ++r) {
            if (r == c)
                continue;
            const long double f = a[r][c];
            for (int j = 0; j < 2 * k; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            inv[i][j] = double(a[i][k + j]);
    return true;
}

// Makes v hold n copies of value in fresh memory, on huge pages where the system offers
// them: on a virtual machine a fault per 4 KiB page costs more than the fit of the pixels.
template <typename T> void freshBlock(std::vector<T> &v, size_t n, T value)
{
    // Reserving first gives an untouched allocation that the advice can cover before assign writes
    // every page. The swap hands the old storage to fresh, which frees it on return.
    std::vector<T> fresh;
    fresh.reserve(n);
    MemoryAdvice::preferHugePages(fresh.data(), qint64(n * sizeof(T)));
    fresh.assign(n, value);
    v.swap(fresh);
}

void sizeMaps(LcfMapResult &out, int nx, int ny)
{
    // All six maps get nx * ny NaNs and fittedPixels restarts at 0, so a reused result keeps
    // nothing from an earlier run.
    const size_t pixels = size_t(nx) * size_t(ny);
    out.nx = nx;
    out.ny = ny;
    out.fittedPixels = 0;
    for (std::vector<double> *map : {&out.a, &out.valence, &out.edgeJump, &out.sigmaA, &out.reducedChi2, &out.rFactor})
        freshBlock(*map, pixels, kNaN);
}

// Fits pixels first .. first + count - 1 of a band on the cores.
template <typename T>
qint64 fitShared(const LcfMapModel &model, const T *values, qint64 stride, qint64 count, const unsigned char *mask,
                 LcfMapResult &out, qint64 first)
{
    // Parts split count into contiguous ranges: count 10 over 3 parts gives [0,3), [3,6) and
    // [6,10). Each part writes only its own slice of out and its own slot of fitted, so no locking
    // is needed; the slots are summed afterwards.
    const int parts = ThreadPolicy::threads(count, kLeastPixelsToShare);
    std::vector<qint64> fitted(size_t(parts), 0);
    ParallelParts::run(parts, [&](int i) {
        const qint64 begin = count * i / parts, end = count * (i + 1) / parts;
        fitted[size_t(i)] =
            model.fit(values + begin, stride, end - begin, mask ? mask + begin : nullptr, out, first + begin);
    });
    qint64 total = 0;
    for (qint64 f : fitted)
        total += f;
    return total;
}

} // namespace

LcfMapModel LcfMapModel::make(const QVector<double> &energies, const QVector<double> &r1, const QVector<double> &r2,
                              const LcfMapSettings &settings, QString &refusal)
{
    LcfMapModel model;
    model.settings = settings;
    // K = 4 adds the normalized slope column; K = 3 fits c1, c2 and c0 only.
    model.k = settings.slope ? 4 : 3;
    refusal.clear();
    double lo = 0, hi = 0;
    // Only indices present in all three vectors are considered. frames keeps stack indices in
    // stack order, and lo and hi track the true energies selected.
    for (int i = 0; i < energies.size() && i < r1.size() && i < r2.size(); ++i) {
        const double e = energies[i] + settings.shifts.target;
        if (!(settings.eMin <= e && e <= settings.eMax))
            continue;
        if (model.frames.isEmpty())
            lo = hi = e;
        lo = std::min(lo, e);
        hi = std::max(hi, e);
        model.frames.append(i);
    }
    model.n = model.frames.size();
    // At least K + 1 frames are required so that n - K, the degrees of freedom used by fit(), is
    // positive.
    if (model.n <= model.k) {
        refusal = tr("LCF map: %1 images in the energy range; more than %2 are needed.").arg(model.n).arg(model.k);
        return model;
    }
    const double centre = (lo + hi) / 2;
    // The slope column maps the fitted range to [-1, 1]: energies 7000 .. 7100 give centre 7050
    // and half 50, so 7000 maps to -1. If every frame has the same energy, half stays 1, the slope
    // column is all zero, and the inversion refuses it.
    const double half = hi > lo ? (hi - lo) / 2 : 1;
    model.design.assign(size_t(model.n) * size_t(model.k), 0);
    // X^T X is accumulated in long double, and invert() also works in extended precision, so only
    // its result is rounded to double.
    long double xtx[4][4] = {};
    for (int i = 0; i < model.n; ++i) {
        const int f = model.frames[i];
        double *row = model.design.data() + size_t(i) * size_t(model.k);
        row[0] = r1[f];
        row[1] = r2[f];
        row[2] = 1;
        if (model.k == 4)
            row[3] = (energies[f] + settings.shifts.target - centre) / half;
        for (int p = 0; p < model.k; ++p)
            for (int q = 0; q < model.k; ++q)
                xtx[p][q] += (long double)row[p] * row[q];
    }
    // This also catches collinear columns over the window, for example r2 being a multiple of r1
    // or a constant.
    if (!invert(model.k, xtx, model.inverse)) {
        refusal = tr("LCF map: the references are not independent over the energy range.");
        return model;
    }
    // P = (X^T X)^-1 X^T is stored k x n so that fit() can stream row p of P against frame i: c_p
    // = sum_i P[p][i] y_i.
    model.pinv.assign(size_t(model.k) * size_t(model.n), 0);
    for (int p = 0; p < model.k; ++p) {
        for (int i = 0; i < model.n; ++i) {
            long double sum = 0;
            for (int q = 0; q < model.k; ++q)
                sum += (long double)model.inverse[p][q] * model.design[size_t(i) * size_t(model.k) + size_t(q)];
            model.pinv[size_t(p) * size_t(model.n) + size_t(i)] = double(sum);
        }
    }
    return model;
}

QString LcfMapModel::outsideReferences(const QVector<double> &energies, const AXafsData &ref1,
                                       const AXafsData &ref2) const
{
    // Outside its scan a reference reads 0: such a frame would be fitted against nothing.
    for (int f : frames) {
        const double e = energies[f] + settings.shifts.target;
        for (const auto &[ref, shift] :
             {std::make_pair(&ref1, settings.shifts.ref1), std::make_pair(&ref2, settings.shifts.ref2)}) {
            // Each reference is tested on its own energy scale. The frame's true energy minus that
            // reference's shift must lie within [minE, maxE], and a reference with fewer than two
            // points fails outright.
            if (!(ref->points.size() >= 2 && ref->minE <= e - shift && e - shift <= ref->maxE))
                return tr("LCF map: the image at %1 eV lies outside a reference spectrum; narrow the energy range.")
                    .arg(e);
        }
    }
    return {};
}

QVector<double> LcfMapModel::referenceAt(const AXafsData &reference, const QVector<double> &energies,
                                         double referenceShift, double imageShift)
{
    QVector<double> values;
    values.reserve(energies.size());
    // There is one value per stack frame, fitted or not, so make() can index it by stack frame.
    for (double e : energies)
        values.append(EnergyShift::normalizedAt(reference, e + imageShift, referenceShift));
    return values;
}

template <typename T>
qint64 LcfMapModel::fit(const T *values, qint64 stride, qint64 count, const unsigned char *mask, LcfMapResult &out,
                        qint64 first) const
{
    const double v1 = settings.v1, v2 = settings.v2;
    // This is positive, because make() refuses n <= k.
    const double degrees = double(n - k);
    qint64 fitted = 0;
    // These are per-tile accumulators: k coefficient rows plus chi^2, the sum of y^2 and the
    // finiteness probe, each kTile long.
    double c[4][kTile], chi2[kTile], sumY2[kTile], zero[kTile];
    // The last tile takes the remainder: count 600 gives tiles of 256, 256 and 88.
    for (qint64 t0 = 0; t0 < count; t0 += kTile) {
        const qint64 m = std::min(kTile, count - t0);
        for (int p = 0; p < k; ++p)
            std::fill(c[p], c[p] + m, 0.0);
        std::fill(chi2, chi2 + m, 0.0);
        std::fill(sumY2, sumY2 + m, 0.0);
        std::fill(zero, zero + m, 0.0);
        // The first pass computes c = P y frame by frame, so each frame's slice of the tile is
        // read once per coefficient.
        for (int i = 0; i < n; ++i) {
            const T *y = values + qint64(i) * stride + t0;
            for (int p = 0; p < k; ++p) {
                const double w = pinv[size_t(p) * size_t(n) + size_t(i)];
                double *cp = c[p];
                for (qint64 j = 0; j < m; ++j)
                    cp[j] += w * double(y[j]);
            }
        }
        // The second pass goes over the same frames to form residuals. Chi^2 needs the finished c,
        // so it cannot share the first pass.
        for (int i = 0; i < n; ++i) {
            const T *y = values + qint64(i) * stride + t0;
            const double *x = design.data() + size_t(i) * size_t(k);
            // The branch on k is taken once per frame, outside the pixel loop.
            if (k == 4) {
                for (qint64 j = 0; j < m; ++j) {
                    const double yj = double(y[j]);
                    const double r = yj - (x[0] * c[0][j] + x[1] * c[1][j] + x[2] * c[2][j] + x[3] * c[3][j]);
                    chi2[j] += r * r;
                    sumY2[j] += yj * yj;
                    zero[j] += yj * 0;
                }
            } else {
                for (qint64 j = 0; j < m; ++j) {
                    const double yj = double(y[j]);
                    const double r = yj - (x[0] * c[0][j] + x[1] * c[1][j] + x[2] * c[2][j]);
                    chi2[j] += r * r;
                    sumY2[j] += yj * yj;
                    zero[j] += yj * 0;
                }
            }
        }
        for (qint64 j = 0; j < m; ++j) {
            const size_t at = size_t(first + t0 + j);
            // Any value that is not a finite number leaves NaN in zero.
            if ((mask && mask[t0 + j]) || zero[j] != 0) {
                out.a[at] = out.valence[at] = out.edgeJump[at] = out.sigmaA[at] = out.reducedChi2[at] =
                    out.rFactor[at] = kNaN;
                continue;
            }
            ++fitted;
            const double c1 = c[0][j], c2 = c[1][j];
            const double sum = c1 + c2;
            const double reduced = chi2[j] / degrees;
            out.edgeJump[at] = sum;
            out.reducedChi2[at] = reduced;
            // A pixel whose values are all zero has sumY2 equal to 0, and R is reported as 0
            // there.
            out.rFactor[at] = sumY2[j] > 0 ? chi2[j] / sumY2[j] : 0;
            // The negated test also sends a NaN sum here. Edge jump, chi^2 and R were already set
            // above and are kept.
            if (!(sum > settings.minEdgeJump)) {
                out.a[at] = out.valence[at] = out.sigmaA[at] = kNaN;
                continue;
            }
            const double a = c1 / sum;
            // These are the partial derivatives of a = c1 / (c1 + c2): g1 = c2 / s^2 and g2 = -c1
            // / s^2. For example, c1 = 0.3 and c2 = 0.1 give a = 0.75, g1 = 0.625 and g2 = -1.875.
            const double g1 = c2 / (sum * sum);
            const double g2 = -c1 / (sum * sum);
            const double varA = g1 * g1 * (inverse[0][0] * reduced) + 2 * g1 * g2 * (inverse[0][1] * reduced) +
                                g2 * g2 * (inverse[1][1] * reduced);
            out.a[at] = a;
            out.valence[at] = valenceOf(a, v1, v2);
            // The clamp keeps a slightly negative rounding result from becoming NaN under the
            // square root.
            out.sigmaA[at] = std::sqrt(std::max(varA, 0.0));
        }
    }
    return fitted;
}

// These are explicit instantiations: the template is defined in this file, so only double and
// float inputs link.
template qint64 LcfMapModel::fit<double>(const double *, qint64, qint64, const unsigned char *, LcfMapResult &,
                                         qint64) const;
template qint64 LcfMapModel::fit<float>(const float *, qint64, qint64, const unsigned char *, LcfMapResult &,
                                        qint64) const;

bool LcfMap::fromPlanes(const QVector<const double *> &planes, int nx, int ny, const QVector<double> &energies,
                        const QVector<double> &r1, const QVector<double> &r2, const LcfMapSettings &settings,
                        const unsigned char *mask, LcfMapResult &out, QString &refusal, qint64 bandPixels)
{
    // Here r1 and r2 come from the caller, one per plane, and no outsideReferences check is made.
    const LcfMapModel model = LcfMapModel::make(energies, r1, r2, settings, refusal);
    if (!refusal.isEmpty())
        return false;
    const qint64 pixels = qint64(nx) * ny;
    sizeMaps(out, nx, ny);
    out.frames = model.frames;
    out.coefficients = model.k;
    // Zero or a negative value means one band of all pixels. The max with 1 keeps the loop step
    // positive when nx * ny is 0.
    if (bandPixels <= 0)
        bandPixels = std::max<qint64>(pixels, 1);
    std::vector<double> band;
    for (qint64 p0 = 0; p0 < pixels; p0 += bandPixels) {
        const qint64 count = std::min(bandPixels, pixels - p0);
        // The band is laid out frame by frame with stride count: frame i's pixels p0 .. p0 + count
        // - 1 start at band[i * count].
        band.resize(size_t(count) * size_t(model.n));
        for (int i = 0; i < model.n; ++i)
            std::copy(planes[model.frames[i]] + p0, planes[model.frames[i]] + p0 + count, band.begin() + i * count);
        out.fittedPixels += fitShared(model, band.data(), count, count, mask ? mask + p0 : nullptr, out, p0);
    }
    return true;
}

bool LcfMap::fromStack(const ImageStack &stack, const AXafsData &ref1, const AXafsData &ref2,
                       const LcfMapSettings &settings, const unsigned char *mask, LcfMapResult &out, QString &refusal,
                       WorkProgress *work)
{
    refusal.clear();
    // The stack must give exactly one energy per frame and a non-empty image.
    if (stack.energies.size() != stack.frames || stack.nx < 1 || stack.ny < 1) {
        refusal = QCoreApplication::translate("ImageStack", "no energies for the images");
        return false;
    }
    // The references are read at every frame's true energy, and make() then picks the fitted ones.
    const QVector<double> r1 =
        LcfMapModel::referenceAt(ref1, stack.energies, settings.shifts.ref1, settings.shifts.target);
    const QVector<double> r2 =
        LcfMapModel::referenceAt(ref2, stack.energies, settings.shifts.ref2, settings.shifts.target);
    const LcfMapModel model = LcfMapModel::make(stack.energies, r1, r2, settings, refusal);
    if (!refusal.isEmpty())
        return false;
    refusal = model.outsideReferences(stack.energies, ref1, ref2);
    if (!refusal.isEmpty())
        return false;

    const bool hdf5 = stack.source == ImageStack::Source::Hdf5;
    // Float32 HDF5 absorbance is kept as float, which halves the band memory; everything else is
    // read as double.
    const bool floats = hdf5 && Hdf5Stack::holdsFloat32Absorbance(stack);
    const qint64 rowBytes = qint64(model.n) * stack.nx * qint64(floats ? sizeof(float) : sizeof(double));
    // Two bands in memory: one read while the other is fitted.
    const qint64 budget = std::min(std::max<qint64>(settings.bandBytes, 2), kMostBandBytes) / 2;
    if (rowBytes > budget) {
        refusal =
            LcfMapModel::tr("LCF map: one image row of the %1 images takes %2 MB, more than the %3 MB a band may.")
                .arg(model.n)
                .arg(double(rowBytes) / (1 << 20), 0, 'f', 0)
                .arg(budget >> 20);
        return false;
    }
    // For example, 100 frames of 1000-pixel rows as doubles give rowBytes 800000, so 128 MiB holds
    // 167 rows. With 16-row chunks that becomes 160 rows.
    int rows = int(std::min<qint64>(budget / rowBytes, stack.ny));
    // Whole chunks of a chunked stack, so that no chunk is read twice.
    const int chunk = hdf5 ? Hdf5Stack::chunkRows(stack) : 0;
    if (chunk > 0 && rows >= chunk)
        rows = rows / chunk * chunk;
    // A positive bandRows overrides the budget.
    if (settings.bandRows > 0)
        rows = std::min(settings.bandRows, stack.ny);

    try {
        sizeMaps(out, stack.nx, stack.ny);
        out.frames = model.frames;
        out.coefficients = model.k;
        const size_t bandValues = size_t(rows) * size_t(stack.nx) * size_t(model.n);
        std::vector<double> doubles[2];
        std::vector<float> singles[2];
        // This is a ceiling division: ny 1000 over 160 rows gives 7 bands, the last one of 40
        // rows. When there is only one band, only one slot is allocated.
        const int bands = (stack.ny + rows - 1) / rows;
        for (int slot = 0; slot < std::min(bands, 2); ++slot)
            floats ? freshBlock(singles[slot], bandValues, 0.0f) : freshBlock(doubles[slot], bandValues, 0.0);
        // Reads band b into its slot; the readers are called from one thread at a time.
        const auto read = [&](int b, QString *why) {
            const int y0 = b * rows, height = std::min(rows, stack.ny - y0);
            // Band b always uses slot b % 2, so the band being fitted and the band being read
            // never share memory.
            if (floats)
                return Hdf5Stack::readBand(stack, model.frames, y0, height, singles[b % 2].data(), why);
            return hdf5 ? Hdf5Stack::readBand(stack, model.frames, y0, height, doubles[b % 2].data(), why)
                        : TiffStack::readBand(stack, model.frames, y0, height, doubles[b % 2].data(), why);
        };
        // Band 0 is read up front. If the run is already cancelled, the read is skipped and the
        // loop returns false at once with an empty refusal.
        if (!(work && work->cancelled()) && !read(0, &refusal))
            return false;
        for (int b = 0; b < bands; ++b) {
            if (work && work->cancelled())
                return false;
            const int y0 = b * rows, height = std::min(rows, stack.ny - y0);
            if (work)
                work->report(
                    b + 1, bands,
                    LcfMapModel::tr("LCF map: image rows %1 to %2 of %3").arg(y0 + 1).arg(y0 + height).arg(stack.ny));
            // The next band is read on a thread of its own meanwhile (or afterwards, when no
            // thread can be had).
            bool nextRead = true, nextStarted = false;
            QString nextError;
            std::thread next;
            // The joiner waits for the reader on every way out of this iteration, including the
            // early returns and exceptions. Destroying a joinable std::thread would call
            // std::terminate.
            const struct Joiner
            {
                std::thread &thread;
                ~Joiner()
                {
                    if (thread.joinable())
                        thread.join();
                }
            } joiner{next};
            if (b + 1 < bands) {
                try {
                    // The reader writes only nextRead, nextError and the other slot; refusal is
                    // not touched until the reader has been joined.
                    next = std::thread([&] { nextRead = read(b + 1, &nextError); });
                    nextStarted = true;
                } catch (const std::system_error &) {
                }
            }
            const qint64 count = qint64(height) * stack.nx;
            const qint64 first = qint64(y0) * stack.nx;
            const unsigned char *bandMask = mask ? mask + first : nullptr;
            // first is the band's pixel offset into both the maps and the mask. count serves as
            // both stride and pixel count, because a band holds exactly count pixels per frame.
            out.fittedPixels += floats ? fitShared(model, singles[b % 2].data(), count, count, bandMask, out, first)
                                       : fitShared(model, doubles[b % 2].data(), count, count, bandMask, out, first);
            if (nextStarted)
                next.join();
            else if (b + 1 < bands)
                nextRead = read(b + 1, &nextError);
            // A failed read of the next band stops the run with that read's message, after the
            // current band has been fitted.
            if (!nextRead) {
                refusal = nextError;
                return false;
            }
        }
    } catch (const std::bad_alloc &) {
        // This is reached when sizing the maps or the band slots throws.
        refusal = QCoreApplication::translate("ImageStack", "the images do not fit in memory");
        return false;
    }
    return true;
}

std::vector<double> LcfMap::valenceDifference(const std::vector<double> &point, const std::vector<double> &lcf)
{
    // The length is the shorter of the two inputs. Every slot starts as NaN, and only pairs of
    // finite values are overwritten.
    std::vector<double> difference(std::min(point.size(), lcf.size()), kNaN);
    for (size_t i = 0; i < difference.size(); ++i)
        if (std::isfinite(point[i]) && std::isfinite(lcf[i]))
            difference[i] = point[i] - lcf[i];
    return difference;
}

QVector<MapExport::DoublePlane> LcfMap::planes(const LcfMapResult &map, const std::vector<double> &difference)
{
    QVector<MapExport::DoublePlane> out = {{"lcf_a", map.a},
                                           {"lcf_valence", map.valence},
                                           {"lcf_edge_jump", map.edgeJump},
                                           {"lcf_sigma_a", map.sigmaA},
                                           {"lcf_reduced_chi2", map.reducedChi2},
                                           {"lcf_r_factor", map.rFactor}};
    // valence_difference is appended last, and only when the difference is not empty.
    if (!difference.empty())
        out.append({"valence_difference", difference});
    return out;
}
