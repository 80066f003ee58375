/*
 * Connects the LCF map to the application's analysis inputs. run() fits either a stack read from
 * disk band by band, or a stack that hold() first loaded whole into per-frame planes. It records
 * the settings, energies and reference curves with the maps, plus the difference from a point
 * map's valence when one is given. regionSpectrum averages a region's pixels into one spectrum
 * over the fitted frames and fits that mean with the same LcfMapModel, so its numbers follow the
 * per-pixel fit's arithmetic.
 */
#include "lcfmapanalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "analysisinputs.h"
#include "axafsdata.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "analysis.h"
#include "tiffstack.h"
#include "valence.h"
#include "workprogress.h"

namespace {

// The image rows a region's band may take in memory at once.
constexpr qint64 kRegionBandBytes = qint64(64) << 20;
// The pixels of a held stack fitted at once take at most this.
constexpr qint64 kFitBandBytes = qint64(32) << 20;

} // namespace

LcfMapSettings LcfMapAnalysis::settings(const AnalysisInputs &inputs, double eMin, double eMax, bool slope)
{
    // The edge-jump threshold and band sizes keep LcfMapSettings' defaults; only the valences,
    // shifts, window and slope come from the inputs.
    LcfMapSettings s;
    s.v1 = inputs.valence1;
    s.v2 = inputs.valence2;
    s.shifts = {inputs.shifts[AnalysisInputs::Ref1], inputs.shifts[AnalysisInputs::Ref2], inputs.imageShift};
    s.eMin = eMin;
    s.eMax = eMax;
    s.slope = slope;
    return s;
}

std::vector<double> LcfMapAnalysis::valenceDifference(const MapResult &pointMap, const LcfMapResult &lcf)
{
    // The result is empty, rather than a refusal, when the point map failed or its pixel grid
    // differs from the LCF map's.
    if (!pointMap.ok() || pointMap.nx != lcf.nx || pointMap.ny != lcf.ny ||
        size_t(pointMap.points.size()) != lcf.valence.size())
        return {};
    std::vector<double> point;
    point.reserve(lcf.valence.size());
    for (const MapPoint &p : pointMap.points)
        point.push_back(valenceOf(p.a, pointMap.valence1, pointMap.valence2));
    return LcfMap::valenceDifference(point, lcf.valence);
}

bool LcfMapAnalysis::run(const AnalysisInputs &inputs, const ImageStack &stack, const LcfMapSettings &settings,
                         const MapResult *pointMap, Outcome &out, QString &refusal, WorkProgress *work)
{
    const SpectrumInput &ref1 = inputs.spectra[AnalysisInputs::Ref1];
    const SpectrumInput &ref2 = inputs.spectra[AnalysisInputs::Ref2];
    if (!ref1.valid() || !ref2.valid()) {
        refusal = QStringLiteral("it needs both reference spectra");
        return false;
    }
    // No mask is passed, so every pixel whose values are all finite is fitted.
    if (!LcfMap::fromStack(stack, *ref1.data, *ref2.data, settings, nullptr, out.maps, refusal, work))
        return false;
    out.settings = settings;
    out.energies = stack.energies;
    // fromStack computes these references internally but does not hand them back, so they are read
    // again here for the outcome.
    out.r1 = LcfMapModel::referenceAt(*ref1.data, stack.energies, settings.shifts.ref1, settings.shifts.target);
    out.r2 = LcfMapModel::referenceAt(*ref2.data, stack.energies, settings.shifts.ref2, settings.shifts.target);
    out.valenceDifference = pointMap ? valenceDifference(*pointMap, out.maps) : std::vector<double>();
    return true;
}

QVector<const double *> LcfMapAnalysis::HeldStack::pointers() const
{
    QVector<const double *> out;
    for (const std::vector<double> &plane : planes)
        out.append(plane.data());
    return out;
}

bool LcfMapAnalysis::hold(const ImageStack &stack, HeldStack &held, QString &refusal, WorkProgress *work)
{
    // held is cleared first and again on every failure, so a false return never leaves a partial
    // stack.
    held = {};
    refusal.clear();
    const qint64 planeValues = qint64(stack.nx) * stack.ny;
    // This returns false with an empty refusal when the stack is invalid or too large. The
    // comparison is in values rather than bytes, so the product is never multiplied by
    // sizeof(double).
    if (stack.frames < 1 || planeValues < 1 || stack.energies.size() != stack.frames ||
        planeValues * stack.frames > kMostHeldBytes / qint64(sizeof(double)))
        return false;
    // All frames are held, not just a window, so any later energy range can be fitted from memory.
    QVector<int> frames;
    for (int f = 0; f < stack.frames; ++f)
        frames.append(f);
    const qint64 rowBytes = qint64(stack.frames) * stack.nx * qint64(sizeof(double));
    // Rows per read come from the 64 MiB budget. There is at least one row even when a single row
    // is larger, and at most the whole image.
    const int rows = int(std::clamp<qint64>(kRegionBandBytes / rowBytes, 1, stack.ny));
    const bool hdf5 = stack.source == ImageStack::Source::Hdf5;
    try {
        std::vector<double> band(size_t(rows) * size_t(stack.nx) * size_t(stack.frames));
        held.planes.assign(size_t(stack.frames), std::vector<double>(size_t(planeValues)));
        const int bands = (stack.ny + rows - 1) / rows;
        for (int b = 0; b < bands; ++b) {
            if (work && work->cancelled()) {
                held = {};
                return false;
            }
            const int y0 = b * rows, height = std::min(rows, stack.ny - y0);
            if (work)
                work->report(
                    b + 1, bands,
                    LcfMapModel::tr("LCF map: image rows %1 to %2 of %3").arg(y0 + 1).arg(y0 + height).arg(stack.ny));
            const bool read = hdf5 ? Hdf5Stack::readBand(stack, frames, y0, height, band.data(), &refusal)
                                   : TiffStack::readBand(stack, frames, y0, height, band.data(), &refusal);
            if (!read) {
                held = {};
                return false;
            }
            const size_t count = size_t(height) * size_t(stack.nx);
            // The band holds frame f's rows starting at f * count, and they are copied into plane
            // f starting at pixel y0 * nx.
            for (int f = 0; f < stack.frames; ++f)
                std::copy(band.begin() + qint64(f) * qint64(count), band.begin() + qint64(f + 1) * qint64(count),
                          held.planes[size_t(f)].begin() + qint64(y0) * stack.nx);
        }
    } catch (const std::bad_alloc &) {
        held = {};
        return false;
    }
    held.nx = stack.nx;
    held.ny = stack.ny;
    held.energies = stack.energies;
    return true;
}

bool LcfMapAnalysis::run(const AnalysisInputs &inputs, const HeldStack &stack, const LcfMapSettings &settings,
                         const MapResult *pointMap, Outcome &out, QString &refusal)
{
    const SpectrumInput &ref1 = inputs.spectra[AnalysisInputs::Ref1];
    const SpectrumInput &ref2 = inputs.spectra[AnalysisInputs::Ref2];
    if (!ref1.valid() || !ref2.valid()) {
        refusal = QStringLiteral("it needs both reference spectra");
        return false;
    }
    const QVector<double> r1 =
        LcfMapModel::referenceAt(*ref1.data, stack.energies, settings.shifts.ref1, settings.shifts.target);
    const QVector<double> r2 =
        LcfMapModel::referenceAt(*ref2.data, stack.energies, settings.shifts.ref2, settings.shifts.target);
    const LcfMapModel model = LcfMapModel::make(stack.energies, r1, r2, settings, refusal);
    if (!refusal.isEmpty())
        return false;
    refusal = model.outsideReferences(stack.energies, *ref1.data, *ref2.data);
    if (!refusal.isEmpty())
        return false;
    // The pixels are copied out band by band for the fit, never the whole stack at once.
    const qint64 bandPixels = std::max<qint64>(1, kFitBandBytes / qint64(sizeof(double) * size_t(model.n)));
    // fromPlanes builds its own model from the same inputs; the model above only served to
    // validate them.
    if (!LcfMap::fromPlanes(stack.pointers(), stack.nx, stack.ny, stack.energies, r1, r2, settings, nullptr, out.maps,
                            refusal, bandPixels))
        return false;
    out.settings = settings;
    out.energies = stack.energies;
    out.r1 = r1;
    out.r2 = r2;
    out.valenceDifference = pointMap ? valenceDifference(*pointMap, out.maps) : std::vector<double>();
    return true;
}

namespace {

// Adds the region's pixels of a band (values laid out as readBand gives them: frame i's
// pixel j of the band at band[i * count + j]) to sums; pixels with a value that is not a
// finite number are left out.
void addBand(const double *band, qint64 count, int frames, const quint8 *region, std::vector<double> &sums,
             qint64 &pixels)
{
    for (qint64 j = 0; j < count; ++j) {
        // region is already offset to the band's first pixel, so index j addresses the same pixel
        // in both.
        if (!region[j])
            continue;
        bool finite = true;
        // One non-finite value at any fitted frame drops the whole pixel, just as fit() would mask
        // it.
        for (int i = 0; i < frames && finite; ++i)
            finite = std::isfinite(band[qint64(i) * count + j]);
        if (!finite)
            continue;
        for (int i = 0; i < frames; ++i)
            sums[size_t(i)] += band[qint64(i) * count + j];
        ++pixels;
    }
}

bool finish(const LcfMapModel &model, const QVector<double> &energies, const std::vector<double> &sums, qint64 pixels,
            LcfMapAnalysis::RegionSpectrum &out, QString &refusal)
{
    // This is also reached for an empty region, for which no rows are read.
    if (pixels == 0) {
        refusal = LcfMapModel::tr("LCF map: no pixel of the region has a number at every image fitted.");
        return false;
    }
    out = {};
    out.pixels = pixels;
    const int n = model.n, k = model.k;
    for (int i = 0; i < n; ++i) {
        // These are the true energies of the fitted frames. QVector::value gives 0 for an index
        // past the end.
        out.energy.append(energies.value(model.frames[i]) + model.settings.shifts.target);
        out.mean.append(sums[size_t(i)] / double(pixels));
    }
    // The coefficients in the order of operations of LcfMapModel::fit.
    for (int i = 0; i < n; ++i)
        for (int p = 0; p < k; ++p)
            out.coefficients[size_t(p)] += model.pinv[size_t(p) * size_t(n) + size_t(i)] * out.mean[i];
    const std::array<double, 4> &c = out.coefficients;
    for (int i = 0; i < n; ++i) {
        const double *x = model.design.data() + size_t(i) * size_t(k);
        // The fitted curve includes the slope term when K is 4. scaled1 and scaled2 hold each
        // reference's share alone, c1 r1 and c2 r2.
        out.fit.append(k == 4 ? x[0] * c[0] + x[1] * c[1] + x[2] * c[2] + x[3] * c[3]
                              : x[0] * c[0] + x[1] * c[1] + x[2] * c[2]);
        out.scaled1.append(c[0] * x[0]);
        out.scaled2.append(c[1] * x[1]);
    }
    LcfMapResult &r = out.numbers;
    // The result has one pixel: the mean spectrum is fitted as pixel 0 with stride 1, giving the
    // region's a, valence, sigma(a), chi^2 and R by the model's formulas.
    r.nx = r.ny = 1;
    r.frames = model.frames;
    r.coefficients = k;
    // The maps are pre-filled with NaN because fit() only writes into slots that already exist.
    for (std::vector<double> *plane : {&r.a, &r.valence, &r.edgeJump, &r.sigmaA, &r.reducedChi2, &r.rFactor})
        plane->assign(1, std::numeric_limits<double>::quiet_NaN());
    r.fittedPixels = model.fit(out.mean.constData(), 1, 1, nullptr, r, 0);
    return true;
}

} // namespace

bool LcfMapAnalysis::regionSpectrum(const ImageStack &stack, const LcfMapModel &model, const QVector<quint8> &region,
                                    RegionSpectrum &out, QString &refusal)
{
    refusal.clear();
    const qint64 pixels = qint64(stack.nx) * stack.ny;
    if (model.n < 1 || region.size() != pixels) {
        refusal = LcfMapModel::tr("LCF map: the region is not of the stack's size.");
        return false;
    }
    // Only the image rows the region touches are read.
    int firstRow = stack.ny, lastRow = -1;
    // This finds the region's row span, where pixel p lies in row p / nx. An empty region leaves
    // lastRow at -1, so nothing is read.
    for (qint64 p = 0; p < pixels; ++p) {
        if (region.at(int(p))) {
            firstRow = std::min(firstRow, int(p / stack.nx));
            lastRow = std::max(lastRow, int(p / stack.nx));
        }
    }
    std::vector<double> sums(size_t(model.n), 0.0);
    qint64 counted = 0;
    if (lastRow >= 0) {
        const qint64 rowBytes = qint64(model.n) * stack.nx * qint64(sizeof(double));
        // Rows per read come from the 64 MiB budget, clamped to [1, ny]; the max keeps the
        // division from being by zero.
        const int rows = int(std::clamp<qint64>(kRegionBandBytes / std::max<qint64>(rowBytes, 1), 1, stack.ny));
        std::vector<double> band;
        try {
            // The buffer never exceeds the region's row span: a 10-row region with a 200-row
            // budget reads its 10 rows at once.
            band.resize(size_t(std::min(rows, lastRow - firstRow + 1)) * size_t(stack.nx) * size_t(model.n));
        } catch (const std::bad_alloc &) {
            refusal = LcfMapModel::tr("LCF map: not enough memory for the region's images.");
            return false;
        }
        const bool hdf5 = stack.source == ImageStack::Source::Hdf5;
        for (int y0 = firstRow; y0 <= lastRow; y0 += rows) {
            const int height = std::min(rows, lastRow + 1 - y0);
            // Only the fitted frames are read, in the model's order, so band frame i matches model
            // frame i.
            const bool read = hdf5 ? Hdf5Stack::readBand(stack, model.frames, y0, height, band.data(), &refusal)
                                   : TiffStack::readBand(stack, model.frames, y0, height, band.data(), &refusal);
            if (!read)
                return false;
            const qint64 count = qint64(height) * stack.nx;
            // region is offset by y0 * nx so that it lines up with the band's first pixel.
            addBand(band.data(), count, model.n, region.constData() + qint64(y0) * stack.nx, sums, counted);
        }
    }
    return finish(model, stack.energies, sums, counted, out, refusal);
}

bool LcfMapAnalysis::regionSpectrum(const QVector<const double *> &planes, int nx, int ny,
                                    const QVector<double> &energies, const LcfMapModel &model,
                                    const QVector<quint8> &region, RegionSpectrum &out, QString &refusal)
{
    refusal.clear();
    const qint64 pixels = qint64(nx) * ny;
    if (model.n < 1 || region.size() != pixels) {
        refusal = LcfMapModel::tr("LCF map: the region is not of the stack's size.");
        return false;
    }
    std::vector<double> sums(size_t(model.n), 0.0);
    qint64 counted = 0;
    std::vector<double> pixel(size_t(model.n));
    for (qint64 p = 0; p < pixels; ++p) {
        if (!region.at(int(p)))
            continue;
        // This gathers pixel p's values at the fitted frames into a one-pixel band, so addBand
        // with count 1 applies the same finiteness rule.
        for (int i = 0; i < model.n; ++i)
            pixel[size_t(i)] = planes[model.frames[i]][p];
        addBand(pixel.data(), 1, model.n, region.constData() + p, sums, counted);
    }
    return finish(model, energies, sums, counted, out, refusal);
}
