/*
 * Follows a live measurement on a second thread: LiveView reads the source, name pattern, frames
 * per set, summary path and an optional pixel rectangle, then starts a LiveViewWorker moved onto a
 * new QThread. The worker looks at the source on a timer and whenever the source signals a change,
 * runs each complete set through LiveFollow::runSet, and emits the latest frame as a grey
 * absorbance image, each set's numbers with its map picture, and a status after every look. The
 * window only stores and scales the images, keeps the newest kSeriesSets sets for the plot, and
 * stops the thread when the measurement ends or the follow fails.
 */
#include "liveview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "analysisinputs.h"
#include "livesource.h"
#include "mapimagefiles.h"
#include "mapregion.h"
#include "mappicturerender.h"

namespace {

// The frame's absorbance in grey, black to white over its finite range, sampled down to at
// most side pixels a side, its row 0 at the bottom as the map picture draws it.
QImage absorbanceImage(const A2DData &frame, int side)
{
    if (!frame.hasImage())
        return {};
    // scale is the sampling step and never drops below 1, so small frames are not enlarged: a 1200
    // x 600 frame with side 480 gives scale 2.5, w 480 and h 240.
    const double scale = std::max(1.0, double(std::max(frame.nx, frame.ny)) / side);
    const int w = std::max(1, int(frame.nx / scale));
    const int h = std::max(1, int(frame.ny / scale));
    std::vector<double> values(size_t(w) * h);
    // The range starts empty so only finite values set it; when no value is finite, hi stays below
    // lo.
    double lo = INFINITY, hi = -INFINITY;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v =
                frame.absorbance(std::min(frame.nx - 1, int(x * scale)), std::min(frame.ny - 1, int(y * scale)));
            values[size_t(y) * w + x] = v;
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    QImage image(w, h, QImage::Format_Grayscale8);
    // A flat or all non-finite frame (hi not above lo) gets span 1 instead of a division by zero,
    // and then draws every pixel black.
    const double span = hi > lo ? hi - lo : 1;
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double v = values[size_t(y) * w + x];
            // Non-finite pixels are drawn black, like the minimum; the clamp keeps the rounded
            // grey within 0 to 255.
            line[x] = std::isfinite(v) ? uchar(std::lround(255 * std::clamp((v - lo) / span, 0.0, 1.0))) : 0;
        }
    }
    return image.mirrored(false, true);
}

// The analysis the view runs on each set: the panel's job with the map, writing no result
// files of its own (the summary is the view's).
BatchJob liveJob(BatchJob job)
{
    // Only the map is run; the sample list, write path, exports, TIFF, picture and plot outputs
    // are emptied so the job writes no files of its own.
    job.runMap = true;
    job.runLcfMap = false;
    job.samples.clear();
    job.writePath.clear();
    job.exports = BatchJob::Export();
    job.mapTiffPath.clear();
    job.mapPicturePath.clear();
    job.plotFolder.clear();
    return job;
}

} // namespace

// Only copies its inputs; nothing is opened until start, which the thread's started signal runs on
// the worker's own thread.
LiveViewWorker::LiveViewWorker(const BatchJob &job, const LiveFollowSettings &settings, const QRect &region,
                               const QFont &font)
    : job(job), settings(settings), region(region), font(font)
{
}

LiveViewWorker::~LiveViewWorker() = default;

// Both streams write into outText and errText, which look empties after each set. A follower that
// reports an error when made gives one failure status and no timer, and the window then stops the
// thread.
void LiveViewWorker::start()
{
    out = std::make_unique<QTextStream>(&outText);
    err = std::make_unique<QTextStream>(&errText);
    follow = std::make_unique<LiveFollow>(job, settings, *out, *err);
    follow->quiet = true;
    follow->keepMap = true;
    follower = std::make_unique<LiveFollower>(job, settings);
    clock.start();
    if (!follower->error().isEmpty()) {
        state.failure = follower->error();
        report();
        return;
    }
    // The timer belongs to the worker, so it lives on the worker's thread; the source's changed
    // signal is queued so each look runs from this thread's event loop. The first look runs at
    // once, not after a full poll interval.
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &LiveViewWorker::look);
    connect(follower->source(), &LiveSource::changed, this, &LiveViewWorker::look, Qt::QueuedConnection);
    timer->start(settings.pollMilliseconds);
    look();
}

void LiveViewWorker::look()
{
    // After the end, late timer ticks or queued looks do nothing.
    if (state.ended)
        return;
    // Taken before looking; each set is then given the time this look has taken so far.
    const qint64 lookedAt = clock.elapsed();
    const LiveLook found = follower->look();
    // Moves only when frames came, so report can tell how long the source has been silent.
    if (found.frames > 0)
        lastFrameAt = clock.elapsed();
    if (!found.statuses.isEmpty())
        state.lastEvent = found.statuses.last();
    if (found.latest.image)
        emit frameShown(absorbanceImage(*found.latest.image, kPictureSide), found.latest.origin);
    // The row that runSet leaves last in follow->rows is read as this set's row.
    for (const LiveSet &set : found.sets) {
        follow->runSet(set, clock.elapsed() - lookedAt);
        const SummaryRow &row = follow->rows.last();
        // Checked after every set, so each set whose summary row failed adds one to
        // summaryFailures.
        if (!follow->summaryFailure.isEmpty()) {
            state.lastEvent = follow->summaryFailure;
            ++state.summaryFailures;
        }
        LiveViewSet shown;
        shown.set = set.set;
        shown.time = row.time;
        shown.mean = row.valenceMean;
        shown.sd = row.valenceSd;
        // Any status other than "ok" marks the set failed; the window's plot leaves such sets out.
        if (row.status != "ok") {
            shown.failure = row.status;
            ++state.failed;
            state.lastEvent = QString("set %1 not analysed: %2").arg(set.set).arg(row.status);
        }
        // The picture is drawn here at 480 x 400 (kPictureSide by five sixths of it); lastMap is
        // reset after each set so no map is held until the next one.
        if (follow->lastMap) {
            const MapPictureData data = MapImageFiles::pictureData(*follow->lastMap);
            const MapPicture::Settings picture = job.picture.settings(data, MapRange());
            shown.picture = MapPictureRender::picture(data, picture, {kPictureSide, kPictureSide * 5 / 6}, font);
            // QRect's right() and bottom() are the last pixels, so both ends of the rectangle are
            // included, and the stats count only the pixels the picture's mask leaves.
            if (!region.isNull()) {
                const RegionStats stats =
                    RegionStats::of(data,
                                    MapRegion::rectangle(data.nx, data.ny, region.left(), region.top(), region.right(),
                                                         region.bottom()),
                                    picture.mask.plane(data));
                shown.regionMean = stats.meanValence;
                shown.regionSd = stats.sdValence;
            }
            follow->lastMap.reset();
        }
        // The run's own lines are not shown; only its row stays.
        outText.clear();
        errText.clear();
        // Without a summary the rows serve nothing: memory stays flat however long the run.
        if (settings.summary.isEmpty())
            follow->rows.clear();
        emit setAnalysed(shown);
    }
    // At the end the timer stops and the follower is finished; the last of its remaining lines
    // becomes the last event.
    if (found.ended) {
        state.ended = true;
        timer->stop();
        const QStringList left = follower->finish();
        if (!left.isEmpty())
            state.lastEvent = left.last();
    } else if (found.more) {
        // Queued rather than called at once, so other events, the thread's quit among them, run
        // between batches.
        QMetaObject::invokeMethod(this, &LiveViewWorker::look, Qt::QueuedConnection);
    }
    // Sent after every look, even one with nothing new, so the window's time since the last frame
    // keeps growing at the timer's pace.
    report();
}

void LiveViewWorker::report()
{
    // Counts are read only from a follower without an error; after a failed start they stay zero.
    if (follower && follower->error().isEmpty()) {
        state.counts = follower->counts();
        state.restarts = follower->restarts();
        state.interruptions = follower->interruptions();
    }
    // -1 until the first frame, otherwise seconds: 7500 ms since the last frame gives 7.5.
    state.sinceFrame = lastFrameAt < 0 ? -1 : (clock.elapsed() - lastFrameAt) / 1000.0;
    emit statusChanged(state);
}

// The job is stored as liveJob makes it, so every set runs the map and writes nothing of the
// panel's own.
LiveView::LiveView(const BatchJob &job, QWidget *parent) : QWidget(parent, Qt::Window), job(liveJob(job))
{
    // Needed because the worker's signals cross threads and carry these structs through queued
    // connections.
    qRegisterMetaType<LiveViewStatus>();
    qRegisterMetaType<LiveViewSet>();
    setWindowTitle(tr("Live measurement"));
    // Closing deletes the window, and the destructor then stops the thread.
    setAttribute(Qt::WA_DeleteOnClose);

    sourceEdit = new QLineEdit;
    sourceEdit->setObjectName("source");
    sourceEdit->setToolTip(tr("An HDF5 file written in SWMR mode, or a folder the frames are written into"));
    auto *fileButton = new QPushButton(tr("File..."));
    auto *folderButton = new QPushButton(tr("Folder..."));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourceEdit, 1);
    sourceRow->addWidget(fileButton);
    sourceRow->addWidget(folderButton);
    patternEdit = new QLineEdit;
    patternEdit->setObjectName("pattern");
    patternEdit->setPlaceholderText("set{set}_row{row}.dat");
    patternEdit->setToolTip(tr("For a folder: the frames' file names, {set} and {row} or {energy} where they stand"));
    framesSpin = new QSpinBox;
    framesSpin->setObjectName("frames");
    // 0 shows as "as the rows" and is passed on as 0 frames per set.
    framesSpin->setRange(0, AnalysisInputs::kRowCount);
    framesSpin->setSpecialValueText(tr("as the rows"));
    summaryEdit = new QLineEdit;
    summaryEdit->setObjectName("summary");
    summaryEdit->setToolTip(tr("A CSV file that gets a row as each set completes (empty: none)"));
    auto *summaryButton = new QPushButton(tr("Browse..."));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(summaryEdit, 1);
    summaryRow->addWidget(summaryButton);
    regionEdit = new QLineEdit;
    regionEdit->setObjectName("region");
    regionEdit->setPlaceholderText(tr("x0 y0 x1 y1 (pixels; empty: the whole map only)"));
    regionEdit->setToolTip(tr("A rectangle of map pixels whose mean valence is shown beside the whole map's"));
    xChoice = new QComboBox;
    xChoice->setObjectName("xAxis");
    xChoice->addItems({tr("Set number"), tr("Time since the first frame (s)")});
    auto *form = new QFormLayout;
    form->addRow(tr("Source:"), sourceRow);
    form->addRow(tr("File names:"), patternEdit);
    form->addRow(tr("Frames in a set:"), framesSpin);
    form->addRow(tr("Summary CSV:"), summaryRow);
    form->addRow(tr("Region:"), regionEdit);
    form->addRow(tr("Series against:"), xChoice);

    startButton = new QPushButton(tr("Follow"));
    startButton->setObjectName("start");
    stopButton = new QPushButton(tr("Stop"));
    stopButton->setObjectName("stop");
    stopButton->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);

    statusLabel = new QLabel(tr("Not following."));
    statusLabel->setObjectName("status");
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frameLabel = new QLabel;
    frameLabel->setObjectName("frame");
    frameLabel->setMinimumSize(240, 200);
    frameLabel->setAlignment(Qt::AlignCenter);
    mapLabel = new QLabel;
    mapLabel->setObjectName("map");
    mapLabel->setMinimumSize(240, 200);
    mapLabel->setAlignment(Qt::AlignCenter);
    mapTitle = new QLabel(tr("Valence map"));
    auto *frameTitle = new QLabel(tr("Latest frame (absorbance)"));
    auto *pictures = new QHBoxLayout;
    auto *frameBox = new QVBoxLayout;
    frameBox->addWidget(frameTitle);
    frameBox->addWidget(frameLabel, 1);
    auto *mapBox = new QVBoxLayout;
    mapBox->addWidget(mapTitle);
    mapBox->addWidget(mapLabel, 1);
    pictures->addLayout(frameBox, 1);
    pictures->addLayout(mapBox, 1);
    plot = new LiveSeriesPlot;
    plot->setToolTip(tr("Each set's mean valence over the whole map and the region, ± its standard deviation"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(statusLabel);
    layout->addLayout(pictures, 2);
    layout->addWidget(new QLabel(tr("Mean valence of each set")));
    layout->addWidget(plot, 1);

    connect(fileButton, &QPushButton::clicked, this, &LiveView::browseFile);
    connect(folderButton, &QPushButton::clicked, this, &LiveView::browseFolder);
    connect(summaryButton, &QPushButton::clicked, this, &LiveView::browseSummary);
    connect(startButton, &QPushButton::clicked, this, &LiveView::start);
    connect(stopButton, &QPushButton::clicked, this, &LiveView::stop);
    connect(xChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LiveView::showSeries);
    // Draws the empty plot once, with the current axis label.
    showSeries();
}

LiveView::~LiveView()
{
    // Quits and waits for the thread before the QThread, a child of this window, is destroyed with
    // it.
    stop();
}

void LiveView::browseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Live HDF5 file"), sourceEdit->text(),
                                                      tr("HDF5 files (*.h5 *.hdf5 *.nxs);;All files (*)"));
    if (!path.isEmpty())
        sourceEdit->setText(path);
}

void LiveView::browseFolder()
{
    const QString path = QFileDialog::getExistingDirectory(this, tr("Folder of live frames"), sourceEdit->text());
    if (!path.isEmpty())
        sourceEdit->setText(path);
}

void LiveView::browseSummary()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Summary CSV"), summaryEdit->text(), tr("CSV files (*.csv)"));
    if (!path.isEmpty())
        summaryEdit->setText(path);
}

void LiveView::start()
{
    if (running)
        return;
    LiveFollowSettings settings;
    settings.source = sourceEdit->text().trimmed();
    settings.pattern = patternEdit->text().trimmed();
    settings.framesPerSet = framesSpin->value();
    settings.summary = summaryEdit->text().trimmed();
    if (settings.source.isEmpty()) {
        statusLabel->setText(tr("Name the source: an HDF5 file or a folder."));
        return;
    }
    QRect region;
    // Empty text leaves the region null. Four non-negative integers are needed; "10 20 5 8"
    // becomes the rectangle from (5, 8) to (10, 20), its corners put in order.
    const QStringList corners = regionEdit->text().split(' ', Qt::SkipEmptyParts);
    if (!corners.isEmpty()) {
        bool ok = corners.size() == 4;
        int at[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            at[i] = corners[i].toInt(&ok);
        if (!ok || std::min({at[0], at[1], at[2], at[3]}) < 0) {
            statusLabel->setText(tr("The region is four pixel numbers, x0 y0 x1 y1, none negative."));
            return;
        }
        region = QRect(QPoint(std::min(at[0], at[2]), std::min(at[1], at[3])),
                       QPoint(std::max(at[0], at[2]), std::max(at[1], at[3])));
    }
    // The last run's series and pictures are cleared before a new thread starts.
    series.clear();
    showSeries();
    frameShown = QImage();
    mapShown = QImage();
    frameLabel->clear();
    mapLabel->clear();
    // The thread is a child of the window; the worker has no parent so it can move, and the
    // finished connection deletes it on its own thread.
    thread = new QThread(this);
    worker = new LiveViewWorker(job, settings, region, font());
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &LiveViewWorker::start);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // The worker lives on another thread, so these connections are queued and the slots run in the
    // window's thread.
    connect(worker, &LiveViewWorker::frameShown, this, &LiveView::showFrame);
    connect(worker, &LiveViewWorker::setAnalysed, this, &LiveView::showSet);
    connect(worker, &LiveViewWorker::statusChanged, this, &LiveView::showStatus);
    running = true;
    startButton->setEnabled(false);
    stopButton->setEnabled(true);
    statusLabel->setText(tr("Following %1...").arg(settings.source));
    thread->start();
}

void LiveView::stop()
{
    // Does nothing when no thread runs, so the destructor and repeated stops are harmless.
    if (!thread)
        return;
    // wait blocks the window until the worker's event loop returns, which is after the look in
    // progress, including a set's analysis, has finished.
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
    running = false;
    startButton->setEnabled(true);
    stopButton->setEnabled(false);
}

void LiveView::showFrame(const QImage &absorbance, const QString &origin)
{
    // Kept so fitPictures can scale it again when the window is resized.
    frameShown = absorbance;
    frameLabel->setToolTip(origin);
    fitPictures();
}

void LiveView::fitPictures()
{
    // Small frames are shown large, pixel by pixel; the map picture is drawn for its place.
    if (!frameShown.isNull())
        frameLabel->setPixmap(QPixmap::fromImage(frameShown).scaled(frameLabel->size(), Qt::KeepAspectRatio));
    if (!mapShown.isNull())
        mapLabel->setPixmap(
            QPixmap::fromImage(mapShown).scaled(mapLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void LiveView::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so the labels have their new sizes before the pictures are
    // fitted to them.
    QWidget::resizeEvent(event);
    fitPictures();
}

void LiveView::showSet(const LiveViewSet &set)
{
    // Only a set with a picture replaces the map, so a failed set leaves the last good map shown.
    if (!set.picture.isNull()) {
        mapShown = set.picture;
        fitPictures();
        mapTitle->setText(tr("Valence map of set %1").arg(set.set));
    }
    LiveViewSet kept = set;
    kept.picture = QImage();
    series.append(kept);
    // Keeps the newest kSeriesSets sets: at 1001 sets the oldest one is removed.
    if (series.size() > kSeriesSets)
        series.remove(0, series.size() - kSeriesSets);
    showSeries();
}

void LiveView::showSeries()
{
    // Index 1 of the axis choice plots each set's time, index 0 its set number.
    const bool byTime = xChoice->currentIndex() == 1;
    LiveSeriesLine whole{tr("Whole map"), {}};
    LiveSeriesLine region{tr("Region"), {}};
    for (const LiveViewSet &set : qAsConst(series)) {
        // Failed sets are left out of both lines.
        if (!set.failure.isEmpty())
            continue;
        const double x = byTime ? set.time : double(set.set);
        whole.points.append({x, set.mean, set.sd});
        if (std::isfinite(set.regionMean))
            region.points.append({x, set.regionMean, set.regionSd});
    }
    // The whole-map line is always passed, even with no points; the region line only when some set
    // had a finite region mean.
    QVector<LiveSeriesLine> lines{whole};
    if (!region.points.isEmpty())
        lines.append(region);
    plot->setData(lines, xChoice->currentText());
}

void LiveView::showStatus(const LiveViewStatus &s)
{
    // A failure stops the thread at once and shows only its reason.
    if (!s.failure.isEmpty()) {
        statusLabel->setText(tr("Cannot follow: %1").arg(s.failure));
        stop();
        return;
    }
    QStringList parts;
    parts.append(tr("frames: %1").arg(s.counts.frames));
    parts.append(tr("sets complete: %1").arg(s.counts.sets));
    const std::pair<long long, QString> events[] = {
        {s.failed, tr("sets failed: %1")},
        {s.summaryFailures, tr("summary not written: %1")},
        {s.counts.incomplete, tr("sets dropped incomplete: %1")},
        {s.counts.late, tr("late frames: %1")},
        {s.counts.repeated, tr("repeated frames: %1")},
        {s.counts.ignored, tr("frames ignored: %1")},
        {s.restarts, tr("writer restarts: %1")},
        {s.interruptions, tr("file cut short or reopened: %1")},
    };
    // Only counters above zero are listed, after frames and complete sets, which are always shown.
    for (const auto &event : events)
        if (event.first > 0)
            parts.append(event.second.arg(event.first));
    QString state;
    if (s.ended)
        state = tr("The measurement has ended.");
    else if (s.sinceFrame >= kWriterStoppedSeconds)
        state = tr("No new frame for %1 s: the writer may have stopped.").arg(s.sinceFrame, 0, 'f', 0);
    else
        state = tr("Following.");
    QString text = state + " " + parts.join(", ");
    if (!s.lastEvent.isEmpty())
        text += "\n" + tr("Last event: %1").arg(s.lastEvent);
    statusLabel->setText(text);
    // Nothing more comes: the thread is let go, and the view can follow another measurement.
    if (s.ended)
        stop();
}
