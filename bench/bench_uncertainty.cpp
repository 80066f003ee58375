// Item 7: the sigma planes of a 1024 x 1024 map from counting noise, by each method, and
// the fitted energy alignments on spectra of 2,000 points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "axafsdata.h"
#include "benchdata.h"
#include "lcfshiftfit.h"
#include "sigmamap.h"
#include "spectrumalignment.h"
#include "threadpolicy.h"

namespace {

// Thickness of reference 1 over that of reference 2, the ratio SigmaMap::run takes beside the
// rows.
constexpr double kRatio = SyntheticData::kThickness1 / SyntheticData::kThickness2;

// args: the method and the most threads (0: one per core), as BM_Map.
void BM_SigmaMap(benchmark::State &state)
{
    // The thread cap is a global. It is set here from the second argument and put back to 0 after
    // the loop, so that later benchmarks again run with one thread per core.
    ThreadPolicy::limit = int(state.range(1));
    BenchData &data = BenchData::instance();
    const QVector<A2DData> &images = data.images();
    const auto method = ValenceMapMethod(state.range(0));
    QVector<int> backgroundRows;
    // Each method takes its own background rows from the standard six: two for three-point, three
    // for exact and five for least squares. The V point's row is passed apart.
    switch (method) {
    case ValenceMapMethod::ThreePoint: backgroundRows = {1, 3}; break;
    case ValenceMapMethod::Exact: backgroundRows = {0, 1, 3}; break;
    case ValenceMapMethod::LeastSquares: backgroundRows = {0, 1, 3, 4, 5}; break;
    }
    // Builds one row: its energy, both references' values at that energy, and a pointer into the
    // vector that images() caches in the shared instance.
    const auto rowOf = [&](int row) {
        const double e = data.sample().energies.at(row);
        return ValenceMapRow{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
    };
    QVector<ValenceMapRow> background;
    for (int row : backgroundRows)
        background.append(rowOf(row));
    const ValenceMapRow v = rowOf(data.sample().vRow);
    QVector<double> sigmaA, sigmaT;
    for (auto _ : state) {
        // A refused run stops the benchmark at once with an error, rather than timing a failure.
        if (!SigmaMap::run(method, background, v, kRatio, 1, sigmaA, sigmaT)) {
            state.SkipWithError("the sigma map did not run");
            return;
        }
        benchmark::DoNotOptimize(sigmaA.constData());
    }
    // A spot check after timing. Index 700 * 1024 + 300 is pixel x 300, y 700 of the 1024-wide
    // plane in row-major order. The negated comparison also fails on NaN, not only on zero or
    // below.
    if (!(sigmaA.at(700 * 1024 + 300) > 0))
        state.SkipWithError("the sigma map gives no sigma");
    ThreadPolicy::limit = 0;
    // Items are pixels, so the summary's Mpx/s is nx * ny per pass: 1024 * 1024, about 1.05
    // million.
    state.SetItemsProcessed(state.iterations() * qint64(data.sample().nx) * data.sample().ny);
}

// A spectrum of 2,001 points, 8200 to 8600 eV in 0.2 eV steps, of the generator's target
// on a scale shifted by shift.
AXafsData denseTarget(double shift)
{
    const SyntheticData s;
    AXafsData d;
    d.preEEnd = 8300;
    d.edgeE = 8350;
    d.postEStart = 8450;
    // i from 0 to 2000 inclusive gives 2,001 points from 8200 to 8600 eV. Sampling the target at
    // energy + shift moves its features shift eV lower on this grid. With shift 0.7, a feature the
    // target has at 8350 eV appears at 8349.3 eV.
    for (int i = 0; i <= 2000; ++i) {
        XafsPoint p;
        p.energy = 8200 + 0.2 * i;
        p.mut = s.target(p.energy + shift);
        d.points.append(p);
    }
    d.valid = true;
    d.fitVictoreens();
    return d;
}

// Reference which (1 or 2) on the same grid, unshifted, with the blank added.
AXafsData denseReference(int which)
{
    AXafsData d;
    d.preEEnd = 8300;
    d.edgeE = 8350;
    d.postEStart = 8450;
    for (int i = 0; i <= 2000; ++i) {
        XafsPoint p;
        p.energy = 8200 + 0.2 * i;
        p.mut = SyntheticData::reference(which, p.energy) + SyntheticData::blank(p.energy);
        d.points.append(p);
    }
    d.valid = true;
    d.fitVictoreens();
    return d;
}

// arg: the criterion. The edge region holds 500 of the 2,001 points.
void BM_AlignEdges(benchmark::State &state)
{
    // The moving spectrum is shifted by 0.7 eV. Only the last pass's result is checked, and it
    // must find that shift within 0.02 eV.
    const AXafsData reference = denseTarget(0);
    const AXafsData moving = denseTarget(0.7);
    SpectrumAlignment::Result r;
    for (auto _ : state) {
        // The window from 8320 to 8420 eV spans (8420 - 8320) / 0.2 = 500 grid steps, the edge
        // region the comment above counts.
        r = SpectrumAlignment::align(reference, 0, moving, 8320, 8420, SpectrumAlignment::Criterion(state.range(0)));
        benchmark::ClobberMemory();
    }
    if (!r.ok || std::abs(r.shift - 0.7) > 0.02)
        state.SkipWithError("the alignment misses the shift");
}

void BM_LcfShiftFit(benchmark::State &state)
{
    const AXafsData ref1 = denseReference(1);
    const AXafsData ref2 = denseReference(2);
    const AXafsData target = denseTarget(0.7);
    LcfShiftFit f;
    for (auto _ : state) {
        // Fits the shifted target as a mix of the two references over the same 8320 to 8420 eV
        // window, with default options ({}).
        f = LcfShiftFit::fit(ref1, ref2, target, 8320, 8420, {});
        benchmark::ClobberMemory();
    }
    if (!f.ok || std::abs(f.shift - 0.7) > 0.02)
        state.SkipWithError("the fit misses the shift");
}

} // namespace

// Three methods on all cores, then least squares on one thread, which the summary lists as the
// same on one thread.
BENCHMARK(BM_SigmaMap)
    ->ArgNames({"method", "threads"})
    ->Args({int(ValenceMapMethod::ThreePoint), 0})
    ->Args({int(ValenceMapMethod::Exact), 0})
    ->Args({int(ValenceMapMethod::LeastSquares), 0})
    ->Args({int(ValenceMapMethod::LeastSquares), 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Criteria 0 and 1, which the summary labels normalized and derivatives.
BENCHMARK(BM_AlignEdges)->ArgName("criterion")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcfShiftFit)->Unit(benchmark::kMillisecond);
