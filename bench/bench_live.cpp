// A live measurement: from the last frame of a set written into an HDF5 file in SWMR mode
// to that set's map written, as zendrel-batch --follow does it (the frames read through the
// live source, the set gathered, the job's run on it). The goal is at most 1 s for a set of
// six 2048 x 2048 frames. Beside it, the window's live view while such a measurement is
// written at one frame a second: its thread's longest frame must stay at most 50 ms.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <thread>

#include "batchjob.h"
#include "batchrun.h"
#include "benchdata.h"
#include "liveseries.h"
#include "liveseriesplot.h"
#include "livesource.h"
#include "liveview.h"
#include "livewriter.h"
#include "peakmemory.h"

namespace {

// One set of the textured sample, written once per size into the shared folder.
QString liveFile(int size)
{
    const QString path = BenchData::instance().path(QString("live%1.h5").arg(size));
    if (QFile::exists(path))
        return path;
    SyntheticData data;
    data.nx = size;
    data.ny = size;
    data.textured = true;
    LiveWriter::Plan plan;
    plan.sets = 1;
    plan.framesPerSecond = 0;
    QString error;
    if (!LiveWriter::writeHdf5(data, path, plan, error)) {
        std::fprintf(stderr, "zendrel-bench: %s\n", qPrintable(error));
        std::exit(1);
    }
    BenchData::instance().settle();
    return path;
}

bool loadJob(BatchJob &job, const QString &write)
{
    const BenchData &data = BenchData::instance();
    // The spectra of the shared set, which the live job reads; its images are not needed.
    for (int which = 0; which < 4; ++which)
        if (!QFile::exists(data.spectrum(which)) && !data.sample().writeSpectrum(data.spectrum(which), which + 1))
            return false;
    const QString text =
        QString(R"({
  "format": 1,
  "spectra": { "reference1": "%1", "reference2": "%2", "target": "%3", "blank": "%4" },
  "rows": [
    { "energy": 8313, "use": true, "tRatio": true }, { "energy": 8381, "use": true },
    { "energy": 8390, "use": true, "vPoint": true }, { "energy": 8404.5, "use": true },
    { "energy": 8460 }, { "energy": 8475, "tRatio": true }
  ],
  "run": { "map": true %5 }
})")
            .arg(data.spectrum(0), data.spectrum(1), data.spectrum(2), data.spectrum(3),
                 write.isEmpty() ? QString() : QString(R"(, "write": "%1", "overwrite": true)").arg(write));
    BatchJob::Failure failure;
    return BatchJob::parse(text.toUtf8(), QDir::tempPath(), job, failure);
}

void BM_LiveSet(benchmark::State &state)
{
    const int size = int(state.range(0));
    const bool write = state.range(1) != 0;
    const QString path = liveFile(size);
    BatchJob job;
    if (!loadJob(job, write ? BenchData::instance().path(QString("live%1_map.dat").arg(size)) : QString())) {
        state.SkipWithError("the job cannot be read");
        return;
    }
    PeakMemory peak;
    for (auto _ : state) {
        LiveHdf5Source source(path, LiveHdf5Source::kDataset, LiveHdf5Source::kEnergyDataset, 6);
        LiveSetAssembler assembler(6);
        QVector<LiveSet> done;
        QStringList statuses;
        for (int look = 0; look < 4 && done.isEmpty(); ++look)
            for (const LiveFrame &frame : source.poll().frames)
                assembler.add(frame, done, statuses);
        if (done.size() != 1) {
            state.SkipWithError("the set was not gathered");
            return;
        }
        QString printed;
        QTextStream out(&printed), err(&printed);
        BatchRun run(job, out, err);
        run.quiet = true;
        for (const LiveFrame &frame : done.first().frames) {
            StackRow row;
            row.energy = frame.energy;
            row.data = frame.image;
            run.givenRows.append(row);
        }
        if (run.exec() != BatchJob::Ok) {
            state.SkipWithError(qPrintable("the set's run failed: " + run.failure));
            return;
        }
    }
    state.counters["rise_MB"] = peak.riseMB();
}

// The live view shown and following two sets of 2048 x 2048 frames written at one frame a
// second by a writer in another thread, from Follow to the second set's map: the longest
// gap between the ticks of a 5 ms timer on the window's thread is the longest the window
// went without handling its events (a frame).
void BM_LiveWindow(benchmark::State &state)
{
    const int size = int(state.range(0));
    BatchJob job;
    if (!loadJob(job, QString())) {
        state.SkipWithError("the job cannot be read");
        return;
    }
    SyntheticData data;
    data.nx = size;
    data.ny = size;
    data.textured = true;
    constexpr int kSets = 2;
    for (auto _ : state) {
        const QString path = BenchData::instance().path(QString("livewindow%1.h5").arg(size));
        QFile::remove(path);
        LiveView view(job);
        view.resize(900, 700);
        view.show();
        view.findChild<QLineEdit *>("source")->setText(path);
        view.findChild<QPushButton *>("start")->click();
        const LiveSeriesPlot *plot = view.findChild<LiveSeriesPlot *>();

        LiveWriter::Plan plan;
        plan.sets = kSets;
        plan.framesPerSecond = 1;
        plan.overwrite = true;
        QString error;
        bool written = false;
        std::thread writer([&] { written = LiveWriter::writeHdf5(data, path, plan, error); });

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, ticks = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (ticks++ > 0)
                longest = std::max(longest, now - last);
            last = now;
        });
        QEventLoop loop;
        QTimer done;
        done.setInterval(20);
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (plot->lines().value(0).points.size() >= kSets || clock.elapsed() > 120000)
                loop.quit();
        });
        tick.start();
        done.start();
        loop.exec();
        tick.stop();
        writer.join();
        if (!written || plot->lines().value(0).points.size() < kSets) {
            state.SkipWithError(qPrintable("the sets were not shown " + error));
            return;
        }
        state.counters["longest_frame_ms"] = double(longest) / 1e6;
        state.counters["ticks"] = double(ticks);
    }
}

} // namespace

BENCHMARK(BM_LiveWindow)->Arg(2048)->ArgName("size")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_LiveSet)
    ->ArgNames({"size", "write"}) // write 0: the map alone, 1: its files written too
    ->Args({1024, 0})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
