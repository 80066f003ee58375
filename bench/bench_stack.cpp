// Loading a 2048 x 2048 x 8 image stack from HDF5 (float32: the absorbance alone,
// uncompressed or gzip; intensities with a flat field) and from a multi-page float32 TIFF,
// beside the text reader's rows (bench_load.cpp). The files are written once, on first use,
// into the benchmarks' temporary folder, and read from the page cache: the rates are
// bytes of the file per second, and rise_MB is the memory the rows take above the start.
#include <benchmark/benchmark.h>

#include <QFileInfo>

#include "benchdata.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "mapexport.h"
#include "peakmemory.h"
#include "tiffstack.h"

namespace {

enum class Kind { Absorbance, AbsorbanceGzip, Intensities, TiffPages };

SyntheticData stackSample(Kind kind)
{
    SyntheticData s = BenchData::largeSample();
    s.columns = kind == Kind::Intensities ? SyntheticData::Columns::Intensities : SyntheticData::Columns::Absorbance;
    return s;
}

// The stack's file, written on first use; empty when it cannot be.
QString stackFile(Kind kind)
{
    static QString paths[4];
    QString &path = paths[int(kind)];
    if (!path.isEmpty())
        return path;
    const SyntheticData s = stackSample(kind);
    if (kind == Kind::TiffPages) {
        QVector<MapExport::FloatPlane> pages;
        for (int row = 0; row < s.energies.size(); ++row) {
            MapExport::FloatPlane page{QString::number(s.energies[row]), {}};
            page.values.reserve(size_t(s.nx) * size_t(s.ny));
            for (int iy = 0; iy < s.ny; ++iy)
                for (int ix = 0; ix < s.nx; ++ix)
                    page.values.push_back(float(s.absorbance(row, ix, iy)));
            pages.append(std::move(page));
        }
        const QString name = BenchData::instance().path("stack.tif");
        if (MapExport::writeTiff(name, s.nx, s.ny, pages, SyntheticData::kPixelPitch, "mm"))
            path = name;
        BenchData::instance().settle();
        return path;
    }
    const QString name = BenchData::instance().path(QString("stack%1.h5").arg(int(kind)));
    if (s.writeHdf5Stack(name, SyntheticData::StackType::Float32, kind == Kind::AbsorbanceGzip))
        path = name;
    BenchData::instance().settle();
    return path;
}

void BM_Load_Stack(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    const QString path = stackFile(kind);
    if (path.isEmpty()) {
        state.SkipWithError("the stack cannot be written");
        return;
    }
    const SyntheticData s = stackSample(kind);
    ImageStack stack;
    QString error;
    const bool opened = kind == Kind::TiffPages ? TiffStack::openPages(path, s.energies, stack, &error)
                                                : Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error);
    if (!opened) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QVector<int> frames = ImageStacks::spreadFrames(stack.frames);
    PeakMemory peak;
    for (auto _ : state) {
        QVector<StackRow> rows;
        if (!ImageStacks::readFrames(stack, frames, rows, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(rows.constData());
    }
    const qint64 bytes = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = double(bytes) / (1 << 20);
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["rise_MB"] = peak.riseMB();
}

} // namespace

BENCHMARK(BM_Load_Stack)
    ->ArgName("kind") // 0 HDF5 float32 absorbance, 1 the same gzip, 2 HDF5 intensities + flat, 3 TIFF pages
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
