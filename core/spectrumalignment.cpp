/*
 * Counts the reference's points in the region and rejects the call when fewer than kLeastPoints
 * fall there or the search width is not positive. It samples the reference once onto a fine grid
 * and builds a sum-of-squares function of the shift for the moving spectrum against those samples.
 * A coarse scan brackets that function's minimum and goldenMinimum refines it. A failure at any
 * step leaves ok false, with reason set.
 */
#include "spectrumalignment.h"

#include <cmath>
#include <vector>

#include "axafsdata.h"
#include "normalizedcurve.h"

namespace {

constexpr double kScanStep = 0.1;        // eV
constexpr double kShiftTolerance = 1e-6; // eV
constexpr int kLeastPoints = 3;
constexpr int kSamplesPerPoint = 8;

// The golden-section search for the minimum of f on [lo, hi].
template <typename F> double goldenMinimum(const F &f, double lo, double hi)
{
    // r is about 0.618. Each pass shrinks [lo, hi] by that factor and reuses one of the two
    // probes, so f is called once per pass. A 0.2 eV bracket needs about 26 passes to fall under
    // kShiftTolerance.
    const double r = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - r * (hi - lo);
    double x2 = lo + r * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    while (hi - lo > kShiftTolerance) {
        // Keeps the side with the lower probe. This finds the minimum only when f has a single dip
        // inside the bracket.
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = f(x2);
        }
    }
    return (lo + hi) / 2;
}

} // namespace

SpectrumAlignment::Result SpectrumAlignment::align(const AXafsData &reference, double referenceShift,
                                                   const AXafsData &moving, double eFrom, double eTo,
                                                   Criterion criterion, double searchHalfWidth)
{
    Result result;
    const NormalizedCurve ref(reference);
    const NormalizedCurve mov(moving);
    if (!ref.monotonic() || !mov.monotonic()) {
        result.reason = tr("Align edges: a spectrum's energies do not rise along the scan.");
        return result;
    }
    const bool derivative = criterion == Criterion::FirstDerivatives;
    int inRegion = 0;
    for (int k = 0; k < ref.size(); ++k) {
        // The region is given in true energies, so the reference's shift is added to its scan
        // energies before the test.
        const double e = ref.e[size_t(k)] + referenceShift;
        if (eFrom <= e && e <= eTo)
            ++inRegion;
    }
    result.pointCount = inRegion;
    // The form !(w > 0) also rejects a NaN width.
    if (result.pointCount < kLeastPoints || !(searchHalfWidth > 0)) {
        result.reason = tr("Align edges: the region holds %1 points of the reference (at least %2 are needed).")
                            .arg(result.pointCount)
                            .arg(kLeastPoints);
        return result;
    }

    // Both spectra are compared on a grid kSamplesPerPoint times finer than the
    // reference's points, each through its own spline: the interpolation errors of the two
    // scans, whose points lie at different places, then average out instead of pulling
    // the shift towards the reference's points.
    const int samples = inRegion * kSamplesPerPoint;
    std::vector<double> energies(size_t(samples) + 1), targets(size_t(samples) + 1);
    for (int k = 0; k <= samples; ++k) {
        // The grid includes both ends: 10 reference points in the region give 80 intervals and 81
        // samples.
        const double e = eFrom + (eTo - eFrom) * k / samples;
        const double x = e - referenceShift;
        energies[size_t(k)] = e;
        targets[size_t(k)] = derivative ? ref.splineSlope(x) : ref.spline(x);
    }

    const auto sumSquares = [&](double s) {
        double sum = 0;
        for (size_t k = 0; k < energies.size(); ++k) {
            const double x = energies[k] - s;
            const double d = (derivative ? mov.splineSlope(x) : mov.spline(x)) - targets[k];
            sum += d * d;
        }
        return sum;
    };

    // With the default 10 eV, steps is 100, so the scan evaluates 201 shifts from -10 to 10 eV.
    const int steps = int(std::ceil(searchHalfWidth / kScanStep));
    double best = 0;
    // Seeding with shift 0 and testing with a strict < means ties keep the earlier, smaller shift.
    double bestValue = sumSquares(0);
    for (int i = -steps; i <= steps; ++i) {
        const double s = i * kScanStep;
        const double v = sumSquares(s);
        if (v < bestValue) {
            bestValue = v;
            best = s;
        }
    }
    // The bracket spans one scan step either side of the best grid shift, so the result can lie up
    // to 0.1 eV beyond ±searchHalfWidth.
    result.shift = goldenMinimum(sumSquares, best - kScanStep, best + kScanStep);
    result.sumSquares = sumSquares(result.shift);
    result.sampleCount = int(energies.size());
    result.ok = std::isfinite(result.shift) && std::isfinite(result.sumSquares);
    if (!result.ok)
        result.reason = tr("Align edges: the spectra give no finite match.");
    return result;
}
