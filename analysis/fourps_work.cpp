// The map, a click's point method and fit, and Write, on a worker thread while the window answers.
#include "fourps.h"

#include <QFileInfo>

#include <future>
#include <new>
#include <utility>

#include "a2ddata.h"
#include "mapimagefiles.h"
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

bool FourPs::working() const
{
    return runner->busy(WorkRunner::Kind::Map) || runner->busy(WorkRunner::Kind::Write);
}

void FourPs::request(int steps)
{
    // Merged into the next map to begin; a map of older inputs is of no more use, and a
    // write, never replaced, is waited for.
    pendingSteps |= steps;
    auto outcome = std::make_shared<WorkOutcome>();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Map;
    r.key = QStringLiteral("map");
    r.start = [this, outcome](WorkProgress &progress) { return startMap(outcome, progress); };
    r.end = [this, outcome](WorkRunner::End how) { finishMap(outcome, how); };
    runner->submit(std::move(r));
}

WorkRunner::Work FourPs::startMap(const std::shared_ptr<WorkOutcome> &outcome, WorkProgress &progress)
{
    // The inputs as they are when the map begins.
    outcome->steps = std::exchange(pendingSteps, 0);
    outcome->inputs = std::make_shared<const AnalysisInputs>(inputs());
    Analysis analysis(*outcome->inputs);
    QString what = tr("Mapping");
    const RowSelection rows = analysis.selectRows(true);
    if (rows.vRow >= 0) {
        const A2DData &v = *analysis.inputs().rows[rows.vRow].image;
        what = tr("Mapping %1 x %2").arg(v.nx).arg(v.ny);
    }
    progress.report(1, 0, what);
    // The picture too is built on the worker, in the memory of the one shown before.
    outcome->recipe = pictureRecipe();
    outcome->picture = displays->mapPanel()->view()->takeSparePicture();
    return
        [analysis, outcome, storage = memory.takeMap(), last = shownAbsorbance, registration = registrationChoice,
         registered = lastRegistered, lcf = rowsHoldStack() && !registrationChoice.given ? model->lcfMaps() : nullptr,
         spare = std::make_shared<std::future<MemoryPool::Had>>(memory.takePrepared())](WorkProgress &work) mutable {
            const int steps = outcome->steps;
            // The memory had meanwhile, when it was asked for: waited for here, not in the window.
            if (spare->valid()) {
                MemoryPool::Had had = spare->get();
                if (had.map.capacity() > storage.capacity())
                    std::swap(storage, had.map);
                if (had.picture.shown.capacity() > outcome->picture.shown.capacity())
                    std::swap(outcome->picture, had.picture);
                outcome->unusedSpare = std::move(had);
            }
            AnalysisSession::Click &click = outcome->click;
            // The rows' images registered first, as zendrel-batch registers them; the map of a
            // refused registration is refused with its reason, as the batch stops there.
            if (registration.given &&
                !registerRows(analysis, registration, registered, outcome->registered, outcome->registration))
                click.map.refusal = outcome->registration.refusal;
            else
                click.map = analysis.map(storage, &work);
            if (registration.given && outcome->registration.ok())
                outcome->inputs = std::make_shared<const AnalysisInputs>(analysis.inputs());
            outcome->unused = std::move(storage);
            if (!work.cancelled())
                outcome->absorbance = mapAbsorbance(analysis.inputs(), click.map, last);
            if (!work.cancelled()) {
                MapPictureData data = MapImageFiles::pictureData(click.map);
                if (data.pixelCount() > 0)
                    data.absorbance = outcome->absorbance.values;
                withLcfMap(data, lcf);
                try {
                    outcome->picture =
                        MapViewPicture::build(data, outcome->recipe.settings(data), std::move(outcome->picture));
                } catch (const std::bad_alloc &) {
                    // Not built: the panel builds it when it shows the map.
                    outcome->picture = {};
                    outcome->picture.data = data;
                }
            }
            click.withPoint = steps & PointStep;
            if (!work.cancelled() && click.withPoint)
                click.point = analysis.pointMethod();
            click.withFit = steps & FitStep;
            if (!work.cancelled() && click.withFit)
                click.fit = analysis.lcf();
        };
}

void FourPs::finishMap(const std::shared_ptr<WorkOutcome> &outcome, WorkRunner::End how)
{
    using End = WorkRunner::End;
    memory.keepMap(std::move(outcome->unused));
    if (how != End::Done) {
        memory.keepMap(std::move(outcome->click.map.points));
        displays->mapPanel()->view()->keepSparePicture(std::move(outcome->picture));
        keepSpareMemory(std::move(outcome->unusedSpare));
        if (how == End::Superseded)
            pendingSteps |= outcome->steps; // the newer map does them too
        else
            pendingSteps = 0; // Cancel drops the requests that waited for this map too
        return;
    }
    // The map shown until now becomes the memory of the next one once nothing shows it.
    QVector<MapPoint> shown = model->mapPoints();
    shownAbsorbance = outcome->absorbance;
    showMessages(outcome->registration.messages);
    if (outcome->registered)
        lastRegistered = std::move(outcome->registered);
    model->takeClick(*outcome->inputs, std::move(outcome->click));
    showMap(std::move(outcome->picture), outcome->recipe);
    memory.keepMap(std::move(shown));
    keepSpareMemory(std::move(outcome->unusedSpare));
    if (outcome->steps & WriteStep)
        write();
    const MapResult &map = model->map();
    if (!runner->busy() && map.ok())
        prepareSpareMemory(map.nx, map.ny);
}

void FourPs::keepSpareMemory(MemoryPool::Had had)
{
    memory.keepMap(std::move(had.map));
    displays->mapPanel()->view()->keepSparePicture(std::move(had.picture));
}

void FourPs::prepareSpareMemory(int nx, int ny, bool second)
{
    const qint64 pixels = qint64(nx) * ny;
    memory.prepare(nx, ny, second || memory.mapPixels() < pixels,
                   second || displays->mapPanel()->view()->sparePixels() < pixels);
}

void FourPs::startWrite(const QString &path, bool overwrite)
{
    auto outcome = std::make_shared<WorkOutcome>();
    // The map of now, whatever runs before the write.
    const MapResult map = model->map();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Write;
    r.start = [this, path, overwrite, map, outcome](WorkProgress &progress) -> WorkRunner::Work {
        progress.report(1, 0, tr("Writing %1").arg(QFileInfo(path).fileName()));
        return [path, overwrite, map, outcome](WorkProgress &work) {
            outcome->written = Analysis::write(path, map, overwrite, &work);
        };
    };
    r.end = [this, outcome](WorkRunner::End how) { finishWrite(outcome, how); };
    runner->submit(std::move(r));
}

void FourPs::finishWrite(const std::shared_ptr<WorkOutcome> &outcome, WorkRunner::End how)
{
    if (how == WorkRunner::End::Dropped)
        showMessages({tr("Cancelled: nothing was written.")});
    else
        showMessages(outcome->written.messages);
}

void FourPs::cancelWork()
{
    pendingSteps = 0;
    // A read that ends by it says so once; the rows' reads waiting for it end quietly.
    readCancelToTell = runner->busy(WorkRunner::Kind::Read);
    runner->cancel();
}

void FourPs::waitForWork()
{
    // Requests made while Write's question is open wait for its answer, not for this.
    runner->waitForIdle();
}
