// Item 1: loading one 1024 x 1024 image file, beside merely reading its bytes and finding
// its lines.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

#include "aepoint.h"
#include "benchdata.h"
#include "peakmemory.h"

namespace {

// The reported rate is file bytes per second: bytes processed is the pass count times the file
// size, so 10 passes over a 40 MB file count 400 MB.
void setRate(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The floor of any reader: the bytes read in blocks and split at line ends, nothing parsed.
void BM_Load_ReadAndSplit(benchmark::State &state)
{
    const QString path = BenchData::instance().imageFiles().at(0);
    // One 1 MiB block (1 << 20 bytes) is allocated before the loop and reused, so no allocation is
    // timed.
    std::vector<char> block(1 << 20);
    PeakMemory peak;
    qint64 lines = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the image");
            return;
        }
        // The count restarts on every pass, so the counter shows one file's lines rather than a
        // sum over passes.
        lines = 0;
        qint64 got = 0;
        while ((got = file.read(block.data(), qint64(block.size()))) > 0) {
            const char *p = block.data();
            const char *const end = p + got;
            // Each '\n' lies in exactly one block, so a line end at a block edge is counted once.
            // A last line without '\n' is not counted.
            while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
                ++p;
                ++lines;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    setRate(state, QFileInfo(path).size());
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["lines"] = double(lines);
}

void BM_Load_A2DData(benchmark::State &state)
{
    const QString path = BenchData::instance().imageFiles().at(0);
    PeakMemory peak;
    for (auto _ : state) {
        A2DData data;
        // A failed read and a file that holds no image both end the benchmark.
        if (!data.readFile(path) || !data.hasImage()) {
            state.SkipWithError("the image did not load");
            return;
        }
        benchmark::DoNotOptimize(data.pixels.constData());
    }
    setRate(state, QFileInfo(path).size());
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["rise_MB"] = peak.riseMB();
}

// The row's own slot, as a file chosen in its selector runs it.
void BM_Load_AEPoint(benchmark::State &state)
{
    const QString path = BenchData::instance().imageFiles().at(0);
    // The row is made once, so every pass after the first loads into a row that already holds an
    // image.
    AEPoint row;
    PeakMemory peak;
    for (auto _ : state) {
        row.loadData(path);
        if (!row.loaded) {
            state.SkipWithError("the image did not load");
            return;
        }
    }
    setRate(state, QFileInfo(path).size());
    state.counters["peak_MB"] = peak.peakMB();
}

} // namespace

// Times are reported as wall time, while the CPU column counts all the process's threads.
BENCHMARK(BM_Load_ReadAndSplit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Load_A2DData)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Load_AEPoint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
