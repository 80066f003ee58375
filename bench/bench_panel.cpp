// Items 3 to 5: what a click costs in the analysis panel (calcBoth with six loaded rows and
// loaded spectra) and in the shown main window, one repaint of the display set after it, and the 2048 x 2048 x 8 set
// loaded through the multiple 2-D selector and mapped.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <type_traits>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "benchdata.h"
#include "body.h"
#include "displays.h"
#include "disparea.h"
#include "dispabase.h"
#include "fourps.h"
#include "markline.h"
#include "marklines.h"
#include "peakmemory.h"

namespace {

// The panel with the sample spectra chosen in its selectors and the first rows used: the
// V point on row 3 (the default), the other used rows as the thickness-ratio rows.
void setUpPanel(FourPs *panel, int usedRows)
{
    BenchData &data = BenchData::instance();
    data.imageFiles(); // the spectra are written with the images
    static_cast<AFileSelect *>(panel->RefFile1)->newFile(data.spectrum(0));
    static_cast<AFileSelect *>(panel->RefFile2)->newFile(data.spectrum(1));
    static_cast<AFileSelect *>(panel->TargetFile)->newFile(data.spectrum(2));
    for (int i = 0; i < panel->ePoints.size(); ++i) {
        AEPoint *row = panel->ePoints[i];
        row->UseCB->setChecked(i < usedRows);
        row->TRatCB->setChecked(i < usedRows && i != data.sample().vRow);
    }
}

std::unique_ptr<FourPs> makePanel(int usedRows)
{
    auto panel = std::make_unique<FourPs>();
    setUpPanel(panel.get(), usedRows);
    return panel;
}

void loadRows(FourPs &panel, const QStringList &files)
{
    for (int i = 0; i < files.size() && i < panel.ePoints.size(); ++i)
        panel.ePoints[i]->FileSelect->newFile(files[i]);
}

bool invoke(QObject *object, const char *slot)
{
    return QMetaObject::invokeMethod(object, slot, Qt::DirectConnection);
}

// A click on the panel and the wait for what it shows: the map runs on a worker thread.
bool click(FourPs &panel, const char *slot)
{
    const bool invoked = invoke(&panel, slot);
    panel.waitForWork();
    return invoked;
}

// The longest gap between the ticks of a timer on the window's thread: how long the window
// could not repaint or answer.
class FrameWatch
{
public:
    FrameWatch()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        longest = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    // Milliseconds, up to now.
    double longestMs()
    {
        timer.stop();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        return longest / 1e6;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// CPU time of the whole process, all threads, in seconds.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

qint64 mapPixels(const FourPs &panel)
{
    return qint64(panel.session().mapNx()) * panel.session().mapNy();
}

void BM_Panel_CalcBoth(benchmark::State &state)
{
    auto panel = makePanel(6);
    loadRows(*panel, BenchData::instance().imageFiles());
    // The first two clicks after the loads also take the memory of the two maps and
    // pictures, the one shown and the one computed into; BM_Panel_UserSession shows those
    // clicks. Here every click is a recomputation.
    click(*panel, "calcBoth");
    click(*panel, "calcBoth");
    PeakMemory peak;
    const long faults = PeakMemory::minorFaults();
    for (auto _ : state) {
        if (!click(*panel, "calcBoth")) {
            state.SkipWithError("no calcBoth slot");
            return;
        }
    }
    if (mapPixels(*panel) != 1024 * 1024)
        state.SkipWithError("the map did not run");
    state.SetItemsProcessed(state.iterations() * mapPixels(*panel));
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["faults"] =
        benchmark::Counter(double(PeakMemory::minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

void BM_Panel_CalcMap(benchmark::State &state)
{
    auto panel = makePanel(6);
    loadRows(*panel, BenchData::instance().imageFiles());
    // The memory of both maps, as in BM_Panel_CalcBoth.
    click(*panel, "calcMap");
    click(*panel, "calcMap");
    PeakMemory peak;
    const long faults = PeakMemory::minorFaults();
    for (auto _ : state)
        click(*panel, "calcMap");
    if (mapPixels(*panel) != 1024 * 1024)
        state.SkipWithError("the map did not run");
    state.SetItemsProcessed(state.iterations() * mapPixels(*panel));
    state.counters["peak_MB"] = peak.peakMB();
    state.counters["faults"] =
        benchmark::Counter(double(PeakMemory::minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

// The display set is reached through the panel's member `displays` (a pointer or an
// object); panels built before the plots were wired have none, and the repaint is skipped.
template <typename Panel, typename = void> struct HasDisplays : std::false_type
{
};
template <typename Panel>
struct HasDisplays<Panel, std::void_t<decltype(std::declval<Panel &>().displays)>> : std::true_type
{
};

template <typename Panel> QWidget *displaySetOf(Panel &panel)
{
    if constexpr (HasDisplays<Panel>::value) {
        auto &member = panel.displays;
        if constexpr (std::is_pointer_v<std::decay_t<decltype(member)>>)
            return member;
        else
            return &member;
    } else {
        (void)panel;
        return nullptr;
    }
}

void BM_Panel_RepaintDisplays(benchmark::State &state)
{
    auto panel = makePanel(6);
    QWidget *displays = displaySetOf(*panel);
    if (!displays) {
        state.SkipWithError("not available: the panel has no display set yet");
        return;
    }
    loadRows(*panel, BenchData::instance().imageFiles());
    click(*panel, "calcBoth");
    displays->show();
    QApplication::processEvents();
    QImage image(displays->size(), QImage::Format_ARGB32_Premultiplied);
    PeakMemory peak;
    for (auto _ : state) {
        // Every panel of the window paints itself into the image, as a repaint of the window does.
        displays->render(&image);
    }
    state.counters["peak_MB"] = peak.peakMB();
}

// Opt-in (ZENDREL_BENCH_LARGE=1): about 1 GB of text on disk and as many seconds.
void BM_Panel_Large2048x8(benchmark::State &state)
{
    if (qEnvironmentVariableIntValue("ZENDREL_BENCH_LARGE") == 0) {
        state.SkipWithError("not run: set ZENDREL_BENCH_LARGE=1 (writes about 1 GB into the temporary folder)");
        return;
    }
    BenchData &data = BenchData::instance();
    const QStringList files = data.largeImageFiles();
    const SyntheticData large = BenchData::largeSample();
    const double recordMB = double(large.nx) * large.ny * large.energies.size() * sizeof(A2DPixel) / (1 << 20);
    double loadSeconds = 0, mapSeconds = 0, riseMB = 0, peakMB = 0, loadCpu = 0, mapCpu = 0;
    double loadFrameMs = 0, mapFrameMs = 0;
    FrameWatch frames;
    for (auto _ : state) {
        auto panel = makePanel(8);
        panel->waitForWork();
        PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        frames.start();
        double cpu = processSeconds();
        // As if the eight files were chosen at once in the multiple 2-D selector.
        if (!QMetaObject::invokeMethod(panel->multi2DSelect, "newFiles", Qt::DirectConnection,
                                       Q_ARG(QStringList, files))) {
            state.SkipWithError("no newFiles slot in the multiple 2-D selector");
            return;
        }
        // The files are read on a worker thread; the rows take them on the window's thread.
        while (panel->loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        loadFrameMs = frames.longestMs();
        loadSeconds = timer.nsecsElapsed() / 1e9;
        loadCpu = processSeconds() - cpu;
        timer.restart();
        cpu = processSeconds();
        frames.start();
        invoke(panel.get(), "calcMap");
        while (panel->working())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        mapFrameMs = frames.longestMs();
        mapSeconds = timer.nsecsElapsed() / 1e9;
        mapCpu = processSeconds() - cpu;
        if (mapPixels(*panel) != qint64(large.nx) * large.ny) {
            state.SkipWithError("the map did not run");
            return;
        }
        riseMB = peak.riseMB();
        peakMB = peak.peakMB();
    }
    state.counters["load_s"] = loadSeconds;
    state.counters["load_frame_ms"] = loadFrameMs;
    state.counters["map_frame_ms"] = mapFrameMs;
    state.counters["map_s"] = mapSeconds;
    state.counters["load_cpu_s"] = loadCpu;
    state.counters["map_cpu_s"] = mapCpu;
    state.counters["records_MB"] = recordMB;
    double textMB = 0;
    for (const QString &file : files)
        textMB += QFileInfo(file).size() / 1e6;
    state.counters["text_MB"] = textMB;
    state.counters["rise_MB"] = riseMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["rise_per_record"] = riseMB / recordMB;
}

// What a user does: six image files chosen in the rows' selectors, one after the other,
// then ten clicks, each recomputing everything: a row's "T ratio" box ticked off and on
// again, and the first row's energy marker dragged back and forth in the spectra plot.
// The slowest click counts, not only the mean: the first one after the loads is where
// fresh memory for the map would be faulted in. A click lasts until its results are shown:
// the worker done, the window's thread through its events, and with shown windows their
// repaint.
struct SessionTimes
{
    double slowest = 0, mean = 0, first = 0, faultsPerClick = 0, slowestFaults = 0;
};

bool runSession(benchmark::State &state, FourPs &panel, SessionTimes &times)
{
    constexpr int kClicks = 10;
    MarkLines *markers = panel.displays->dispABase(Displays::DispMuts)->DispA->markers;
    AEPoint *dragged = panel.ePoints[0];
    int line = -1;
    for (int i = 0; markers && i < markers->lines.size(); ++i)
        if (markers->lines.at(i)->edit == dragged->Energy)
            line = i;
    if (line < 0) {
        state.SkipWithError("no energy marker of the first row");
        return false;
    }
    loadRows(panel, BenchData::instance().imageFiles());
    panel.waitForWork();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

    const double e0 = dragged->Energy->text().toDouble();
    double total = 0;
    long faultsTotal = 0;
    times = SessionTimes();
    for (int click = 0; click < kClicks; ++click) {
        const long faults = PeakMemory::minorFaults();
        QElapsedTimer timer;
        timer.start();
        if (click % 2 == 0) {
            panel.ePoints[5]->TRatCB->click();
        } else {
            // A drag: a few steps while the button is held, then the release.
            markers->selected = line;
            for (int step = 1; step <= 4; ++step) {
                dragged->Energy->setText(QString::number(e0 + (click % 4 == 1 ? 0.25 : -0.25) * step / 4));
                emit markers->moving();
            }
            emit markers->newPos();
            markers->selected = -1;
        }
        // Until the click's results are shown.
        panel.waitForWork();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const double ms = timer.nsecsElapsed() / 1e6;
        const long clickFaults = PeakMemory::minorFaults() - faults;
        total += ms;
        faultsTotal += clickFaults;
        if (click == 0)
            times.first = ms;
        if (ms > times.slowest) {
            times.slowest = ms;
            times.slowestFaults = double(clickFaults);
        }
    }
    times.mean = total / kClicks;
    times.faultsPerClick = double(faultsTotal) / kClicks;
    if (mapPixels(panel) != 1024 * 1024) {
        state.SkipWithError("the map did not run");
        return false;
    }
    return true;
}

void reportSession(benchmark::State &state, const SessionTimes &times)
{
    state.counters["slowest_ms"] = times.slowest;
    state.counters["mean_ms"] = times.mean;
    state.counters["first_ms"] = times.first;
    state.counters["faults"] = times.faultsPerClick;
    state.counters["slowest_faults"] = times.slowestFaults;
}

// The panel alone, no window shown.
void BM_Panel_UserSession(benchmark::State &state)
{
    SessionTimes times;
    for (auto _ : state) {
        auto panel = makePanel(6);
        if (!runSession(state, *panel, times))
            return;
    }
    reportSession(state, times);
}

// The real window: the main window and the plot window shown (offscreen) and painted
// before and after every click, as on a desktop, where every repaint fills and leaves
// the upper vector state dirty on the window's thread.
void BM_Window_UserSession(benchmark::State &state)
{
    SessionTimes times;
    for (auto _ : state) {
        Body body;
        setUpPanel(body.panel, 6);
        body.resize(1000, 700);
        body.show();
        body.panel->displays->resize(1200, 900);
        body.panel->displays->show();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (!runSession(state, *body.panel, times))
            return;
        body.panel->displays->hide();
    }
    reportSession(state, times);
}

} // namespace

BENCHMARK(BM_Panel_CalcBoth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Panel_CalcMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Panel_UserSession)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Window_UserSession)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Panel_RepaintDisplays)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Panel_Large2048x8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);
