// Item 2: the valence map of 1024 x 1024 pixels by each method, histograms included; and
// the same after a Qt fill, as in the window, where every repaint fills.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>

#include "benchdata.h"
#include "histgram.h"
#include "peakmemory.h"
#include "valencemap.h"
#include "threadpolicy.h"
#include "vectorstate.h"

namespace {

// The thickness ratio M of reference 1 to reference 2.
constexpr double kRatio = SyntheticData::kThickness1 / SyntheticData::kThickness2;

ValenceMapRow rowOf(const BenchData &data, const QVector<A2DData> &images, int row)
{
    const double e = data.sample().energies.at(row);
    return {e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
}

// args: the method (the number of participating rows follows: 3, 4 or 6) and the most
// threads (0: one per core). With afterFill, a Qt fill runs before every map, leaving the
// upper vector state dirty (vectorstate.h) as a repaint of the window does.
void runMap(benchmark::State &state, bool afterFill)
{
    ThreadPolicy::limit = int(state.range(1));
    BenchData &data = BenchData::instance();
    const QVector<A2DData> &images = data.images();
    const auto method = ValenceMapMethod(state.range(0));
    // Background rows around the V point (row index 2), nearest first.
    QVector<int> backgroundRows;
    switch (method) {
    case ValenceMapMethod::ThreePoint: backgroundRows = {1, 3}; break;
    case ValenceMapMethod::Exact: backgroundRows = {0, 1, 3}; break;
    case ValenceMapMethod::LeastSquares: backgroundRows = {0, 1, 3, 4, 5}; break;
    }
    QVector<ValenceMapRow> background;
    for (int row : backgroundRows)
        background.append(rowOf(data, images, row));
    const ValenceMapRow v = rowOf(data, images, data.sample().vRow);

    Histgram histA, histT;
    histA.layout(1.5, 3.5, QStringLiteral("41"));
    histT.layout(-0.2, 1.2, QStringLiteral("41"));
    // The map's memory is had before the loop, as a window has it ready once the rows have
    // loaded: each pass is a recomputation, whatever ran before and however few passes
    // there are.
    QVector<MapPoint> points;
    if (!ValenceMap::prepare(points, v.data->nx, v.data->ny)) {
        state.SkipWithError("no memory for the map");
        return;
    }
    PeakMemory peak;
    const long faults = PeakMemory::minorFaults();
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    int dirtied = 0;
    for (auto _ : state) {
        if (afterFill) {
            canvas.fill(Qt::white);
            dirtied += VectorState::upperDirty() ? 1 : 0;
        }
        if (!ValenceMap::run(method, background, v, kRatio, 2, 3, points, &histA, &histT)) {
            state.SkipWithError("the map did not run");
            return;
        }
        benchmark::DoNotOptimize(points.constData());
    }
    // The known answer at one pixel, so a broken map never passes for a fast one.
    const SyntheticData &s = data.sample();
    const int ix = 300, iy = 700;
    const MapPoint &p = points.at(iy * s.nx + ix);
    if (std::fabs(p.a - s.fraction(ix, iy)) > 1e-6 || std::fabs(p.t - s.thickness(ix, iy)) > 1e-6)
        state.SkipWithError("the map does not give the known answer");
    ThreadPolicy::limit = 0;
    state.SetItemsProcessed(state.iterations() * qint64(s.nx) * s.ny);
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["faults"] =
        benchmark::Counter(double(PeakMemory::minorFaults() - faults), benchmark::Counter::kAvgIterations);
    // Whether the fill left the state dirty (1), where the processor can tell.
    if (afterFill && VectorState::canTell())
        state.counters["fill_dirtied"] = benchmark::Counter(double(dirtied), benchmark::Counter::kAvgIterations);
}

void BM_Map(benchmark::State &state)
{
    runMap(state, false);
}

void BM_Map_AfterFill(benchmark::State &state)
{
    runMap(state, true);
}

} // namespace

BENCHMARK(BM_Map)
    ->ArgNames({"method", "threads"})
    ->Args({int(ValenceMapMethod::ThreePoint), 0})
    ->Args({int(ValenceMapMethod::Exact), 0})
    ->Args({int(ValenceMapMethod::LeastSquares), 0})
    ->Args({int(ValenceMapMethod::ThreePoint), 1})
    ->Args({int(ValenceMapMethod::Exact), 1})
    ->Args({int(ValenceMapMethod::LeastSquares), 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK(BM_Map_AfterFill)
    ->ArgNames({"method", "threads"})
    ->Args({int(ValenceMapMethod::ThreePoint), 0})
    ->Args({int(ValenceMapMethod::Exact), 0})
    ->Args({int(ValenceMapMethod::LeastSquares), 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
