// The per-pixel LCF map over every frame of a full stack: 1024 x 1024 x 100 float32
// absorbances from an uncompressed HDF5 file (goal: 1.5 s), and 2048 x 2048 x 100 (1.6 GB,
// goal: 5 s) when ZENDREL_BENCH_LCF_2048 is set, the file in the page cache either way.
// Beside each map, the same bands read without fitting: the stack's read rate. rise_MB is
// the memory above the start beyond the seven output maps (56 bytes a pixel).
#include <benchmark/benchmark.h>

#include <QFileInfo>

#include "axafsdata.h"
#include "benchdata.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "lcfmap.h"
#include "memoryadvice.h"
#include "peakmemory.h"

namespace {

constexpr int kFrames = 100;

SyntheticData fullSample(int size)
{
    SyntheticData s;
    s.nx = size;
    s.ny = size;
    s.columns = SyntheticData::Columns::Absorbance;
    s.energies = SyntheticData::fullStackEnergies(kFrames);
    return s;
}

// The stack and the references, written on first use; false when they cannot be.
bool inputs(int size, ImageStack &stack, AXafsData &ref1, AXafsData &ref2, QString &error)
{
    const SyntheticData s = fullSample(size);
    const QString path = BenchData::instance().path(QString("full%1.h5").arg(size));
    if (!QFileInfo::exists(path) && !s.writeHdf5Stack(path, SyntheticData::StackType::Float32)) {
        error = "the stack cannot be written";
        return false;
    }
    for (int which : {1, 2}) {
        const QString spectrum = BenchData::instance().path(QString("full_ref%1.dat").arg(which));
        AXafsData &ref = which == 1 ? ref1 : ref2;
        if (!s.writeSpectrum(spectrum, which) || !ref.readFile(spectrum)) {
            error = "the references cannot be written";
            return false;
        }
        ref.edgeE = 8350;
        ref.preEEnd = 8300;
        ref.postEStart = 8450;
        ref.fitVictoreens();
    }
    BenchData::instance().settle();
    return Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error);
}

void BM_LcfMap(benchmark::State &state)
{
    const int size = int(state.range(0));
    const bool fit = state.range(1) != 0;
    if (size > 1024 && qEnvironmentVariableIsEmpty("ZENDREL_BENCH_LCF_2048")) {
        state.SkipWithError("set ZENDREL_BENCH_LCF_2048 to run the 2048 x 2048 x 100 stack");
        return;
    }
    ImageStack stack;
    AXafsData ref1, ref2;
    QString error;
    if (!inputs(size, stack, ref1, ref2, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const double mapsMB = 6.0 * 8 * double(size) * size / (1 << 20);
    PeakMemory peak;
    for (auto _ : state) {
        if (fit) {
            LcfMapResult map;
            if (!LcfMap::fromStack(stack, ref1, ref2, {}, nullptr, map, error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            benchmark::DoNotOptimize(map.a.data());
        } else {
            // The bands alone, as the map reads them.
            const LcfMapSettings settings;
            QVector<int> frames;
            for (int i = 0; i < stack.frames; ++i)
                frames.append(i);
            const int rows = int(std::min<qint64>(settings.bandBytes / 2 / (qint64(kFrames) * size * 4), size));
            std::vector<float> band;
            band.reserve(size_t(rows) * size_t(size) * kFrames);
            MemoryAdvice::preferHugePages(band.data(), qint64(band.capacity() * sizeof(float)));
            band.resize(band.capacity());
            for (int y0 = 0; y0 < size; y0 += rows) {
                if (!Hdf5Stack::readBand(stack, frames, y0, std::min(rows, size - y0), band.data(), &error)) {
                    state.SkipWithError(qPrintable(error));
                    return;
                }
            }
            benchmark::DoNotOptimize(band.data());
        }
    }
    const qint64 bytes = QFileInfo(stack.file).size();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = double(bytes) / (1 << 20);
    state.counters["rise_MB"] = peak.riseMB() - (fit ? mapsMB : 0);
}

} // namespace

BENCHMARK(BM_LcfMap)
    ->ArgNames({"size", "fit"}) // fit 0: the stack's bands read alone
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->Args({2048, 1})
    ->Args({2048, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
