// The map, a click's point method and fit, and Write, on a worker thread while the window answers.
#include "fourps.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <new>
#include <utility>

#include "a2ddata.h"
#include "mapimagefiles.h"
#include "vectorstate.h"
#include "workprogress.h"

void FourPs::calcBoth()
{
    if (!built)
        return;
    request(MapStep | PointStep | FitStep);
}

void FourPs::calcMap()
{
    request(MapStep);
}

void FourPs::calcAndWrite()
{
    request(MapStep | WriteStep);
}

void FourPs::request(int steps)
{
    pendingSteps |= steps;
    if (!work) {
        if (!askingToOverwrite)
            startNext();
        return;
    }
    // A write always completes; a map of older inputs is of no more use.
    if (!work->writing && !work->superseded) {
        work->superseded = true;
        work->progress->cancel();
    }
}

void FourPs::startNext()
{
    if (work || askingToOverwrite || pendingSteps == 0)
        return;
    const int steps = pendingSteps;
    pendingSteps = 0;
    const Analysis analysis(inputs());
    QString what = tr("Mapping");
    const RowSelection rows = analysis.selectRows(true);
    if (rows.vRow >= 0) {
        const A2DData &v = *analysis.inputs().rows[rows.vRow].image;
        what = tr("Mapping %1 x %2").arg(v.nx).arg(v.ny);
    }
    work = std::make_unique<Work>();
    work->steps = steps;
    const WorkProgress *progress = work->progress.get();
    auto outcome = std::make_shared<WorkOutcome>();
    // The picture too is built on the worker, in the memory of the one shown before.
    outcome->recipe = pictureRecipe();
    outcome->picture = displays->mapPanel()->view()->takeSparePicture();
    work->job = std::async(std::launch::async, [this, analysis, steps, progress, outcome, storage = takeSpareMap(),
                                                last = shownAbsorbance, spare = std::move(spareJob)]() mutable {
        VectorState::clearUpper();
        // The memory had meanwhile, when it was asked for: waited for here, not in the window.
        if (spare.valid()) {
            SpareMemory had = spare.get();
            if (had.map.capacity() > storage.capacity())
                std::swap(storage, had.map);
            if (had.picture.shown.capacity() > outcome->picture.shown.capacity())
                std::swap(outcome->picture, had.picture);
            outcome->unusedSpare = std::move(had);
        }
        outcome->map = analysis.map(storage, progress);
        outcome->unused = std::move(storage);
        if (!progress->cancelled())
            outcome->absorbance = mapAbsorbance(analysis.inputs(), outcome->map, last);
        if (!progress->cancelled()) {
            MapPictureData data = MapImageFiles::pictureData(outcome->map);
            if (data.pixelCount() > 0)
                data.absorbance = outcome->absorbance.values;
            try {
                outcome->picture =
                    MapViewPicture::build(data, outcome->recipe.settings(data), std::move(outcome->picture));
            } catch (const std::bad_alloc &) {
                // Not built: the panel builds it when it shows the map.
                outcome->picture = {};
                outcome->picture.data = data;
            }
        }
        if (!progress->cancelled() && (steps & PointStep))
            outcome->point = analysis.pointMethod();
        if (!progress->cancelled() && (steps & FitStep))
            outcome->fit = analysis.lcf();
        // Dropped unread when the panel is gone; the panel waits for this thread first.
        QMetaObject::invokeMethod(
            this, [this, outcome] { finishMap(outcome); }, Qt::QueuedConnection);
    });
    emit workStarted(work->progress.get());
    work->progress->report(1, 0, what);
}

void FourPs::finishMap(const std::shared_ptr<WorkOutcome> &outcome)
{
    const std::unique_ptr<Work> done = std::move(work);
    done->job.wait();
    emit workEnded();
    keepSpareMap(std::move(outcome->unused));
    if (done->progress->cancelled()) {
        keepSpareMap(std::move(outcome->map.points));
        displays->mapPanel()->view()->keepSparePicture(std::move(outcome->picture));
        keepSpareMemory(std::move(outcome->unusedSpare));
        if (done->superseded)
            pendingSteps |= done->steps;
        else
            pendingSteps = 0; // Cancel drops the requests that waited for this map too
        startNext();
        return;
    }
    // The map shown until now becomes the memory of the next one once nothing shows it.
    QVector<MapPoint> shown = currentMap.points;
    // A refusal that the map, the point method and the fit share (a reference missing) is
    // said once.
    sharedRefusals.clear();
    showMessages(outcome->map.messages);
    sharedRefusals << outcome->map.refusal;
    shownAbsorbance = outcome->absorbance;
    showMap(outcome->map, std::move(outcome->picture), outcome->recipe);
    keepSpareMap(std::move(shown));
    keepSpareMemory(std::move(outcome->unusedSpare));
    if (done->steps & PointStep) {
        showPointResult(outcome->point);
        sharedRefusals << outcome->point.refusal;
    }
    if (done->steps & FitStep)
        showLcfResult(outcome->fit);
    sharedRefusals.clear();
    if (done->steps & WriteStep)
        write();
    startNext();
    if (!work && currentMap.ok())
        prepareSpareMemory(currentMap.nx, currentMap.ny);
}

void FourPs::keepSpareMemory(SpareMemory had)
{
    keepSpareMap(std::move(had.map));
    displays->mapPanel()->view()->keepSparePicture(std::move(had.picture));
}

void FourPs::prepareSpareMemory(int nx, int ny, bool second)
{
    const qint64 pixels = qint64(nx) * ny;
    const bool map = second || spareMap.capacity() < pixels;
    const bool picture = second || displays->mapPanel()->view()->sparePixels() < pixels;
    if (spareJob.valid() || (!map && !picture))
        return;
    spareJobPixels = pixels;
    spareJob = std::async(std::launch::async, [nx, ny, map, picture] {
        VectorState::clearUpper();
        SpareMemory had;
        if (map)
            ValenceMap::prepare(had.map, nx, ny);
        if (picture)
            had.picture = MapViewPicture::prepare(nx, ny);
        return had;
    });
}

void FourPs::startWrite(const QString &path, bool overwrite)
{
    work = std::make_unique<Work>();
    work->writing = true;
    const WorkProgress *progress = work->progress.get();
    auto outcome = std::make_shared<WorkOutcome>();
    const MapResult map = currentMap;
    work->job = std::async(std::launch::async, [this, path, overwrite, map, progress, outcome] {
        VectorState::clearUpper();
        outcome->written = Analysis::write(path, map, overwrite, progress);
        QMetaObject::invokeMethod(
            this, [this, outcome] { finishWrite(outcome); }, Qt::QueuedConnection);
    });
    emit workStarted(work->progress.get());
    work->progress->report(1, 0, tr("Writing %1").arg(QFileInfo(path).fileName()));
}

void FourPs::finishWrite(const std::shared_ptr<WorkOutcome> &outcome)
{
    const std::unique_ptr<Work> done = std::move(work);
    done->job.wait();
    emit workEnded();
    showMessages(outcome->written.messages);
    startNext();
}

void FourPs::cancelWork()
{
    pendingSteps = 0;
    if (work) {
        work->superseded = false;
        work->progress->cancel();
    }
    // The read's end restores the selectors and drops the rows' reads waiting for it.
    if (loadWork)
        loadWork->cancel();
}

void FourPs::waitForWork()
{
    // Requests made while Write's question is open wait for its answer, not for this.
    while (work || loadWork || (pendingSteps != 0 && !askingToOverwrite)) {
        if (work)
            work->job.wait();
        if (loadWork)
            loadJob.wait();
        // The results were posted to this panel before the worker ended.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!work && pendingSteps != 0)
            startNext();
    }
}

QVector<MapPoint> FourPs::takeSpareMap()
{
    return std::exchange(spareMap, {});
}

void FourPs::keepSpareMap(QVector<MapPoint> points)
{
    // Two maps' memory in all: the one shown and one to compute the next into. The larger
    // is kept, being the one that a map of the loaded rows fits.
    if (points.capacity() > spareMap.capacity())
        spareMap = std::move(points);
}
