// Item 6: "Write" of a 1024 x 1024 map: the map file and its two histogram files.
#include <benchmark/benchmark.h>

#include <QFileInfo>

#include "benchdata.h"
#include "histgram.h"
#include "mapfile.h"
#include "peakmemory.h"
#include "valencemap.h"

namespace {

// The thickness ratio M of reference 1 to reference 2.
constexpr double kRatio = SyntheticData::kThickness1 / SyntheticData::kThickness2;

void BM_Write_Map(benchmark::State &state)
{
    BenchData &data = BenchData::instance();
    const QVector<A2DData> &images = data.images();
    const SyntheticData &s = data.sample();
    auto rowOf = [&](int row) {
        const double e = s.energies.at(row);
        return ValenceMapRow{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
    };
    // Five background rows plus the V point's row: the least-squares set.
    const QVector<ValenceMapRow> background = {rowOf(0), rowOf(1), rowOf(3), rowOf(4), rowOf(5)};
    Histgram histA, histT;
    // Histogram ranges are 1.5 to 3.5 for alpha and -0.2 to 1.2 for thickness. ValenceMap::run
    // fills both while it builds the points.
    histA.layout(1.5, 3.5, QStringLiteral("41"));
    histT.layout(-0.2, 1.2, QStringLiteral("41"));
    QVector<MapPoint> points;
    // The map is computed once before timing, so the loop times only the writing.
    ValenceMap::run(ValenceMapMethod::LeastSquares, background, rowOf(s.vRow), kRatio, 2, 3, points, &histA, &histT);
    const QStringList header = images.at(s.vRow).comments;

    const QString path = data.path(QStringLiteral("map1024.dat"));
    PeakMemory peak;
    for (auto _ : state) {
        // The three writes chain with &&, so a failed map file skips both histograms and stops the
        // benchmark. Each histogram takes the map's path and its own tag.
        const bool ok = MapFile::write(path, header, s.nx, s.ny, points, 2, 3) &&
                        histA.write(path, QStringLiteral("HGAlpha")) && histT.write(path, QStringLiteral("HGThick"));
        if (!ok) {
            state.SkipWithError("cannot write the map files");
            return;
        }
    }
    // Only the map file's size counts toward the rate, not the histogram files'. The summary
    // judges this rate against 200 MB/s.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["peak_MB"] = peak.peakMB();
}

} // namespace

BENCHMARK(BM_Write_Map)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
