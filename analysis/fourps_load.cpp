// The rows' 2-D files, chosen in the multiple selector or in a row's own, read on a worker
// thread while the window answers.
#include "fourps.h"

#include "aepoint.h"
#include "afileselect.h"
#include "imageset.h"
#include "mapview.h"
#include "valencemap.h"
#include "vectorstate.h"
#include "workprogress.h"

#include <algorithm>

void FourPs::receiveNewPaths(const QStringList &paths)
{
    // A new choice replaces one still being read; the selector keeps showing the new one.
    const QString chosen = multi2DSelect->FileName->text();
    cancelLoad();
    multi2DSelect->FileName->setText(chosen);
    startLoad(-1, paths.mid(0, ePoints.size()));
}

void FourPs::loadRow(int row, const QString &path)
{
    // A cleared selector empties the row at once: there is nothing to read.
    if (path.isEmpty()) {
        ePoints[row]->loadData(path);
        return;
    }
    queuedRowLoads.erase(std::remove_if(queuedRowLoads.begin(), queuedRowLoads.end(),
                                        [row](const QPair<int, QString> &q) { return q.first == row; }),
                         queuedRowLoads.end());
    if (loadWork && loadFirstRow == row && loadPaths.size() == 1) {
        // The same row chosen again (a file highlighted in its dialog): the newer one wins.
        loadWork->cancel();
        loadJob.wait();
        ++loadGeneration;
        loadWork.reset();
        emit workEnded();
    } else if (loadWork) {
        queuedRowLoads.append({row, path});
        return;
    }
    startLoad(row, {path});
}

void FourPs::startLoad(int firstRow, const QStringList &paths)
{
    loadWork = std::make_unique<WorkProgress>();
    loadFirstRow = firstRow;
    loadPaths = paths;
    const int generation = ++loadGeneration;
    WorkProgress *work = loadWork.get();
    // Memory for the first map of the new images and for its picture, made here where
    // waiting is expected anyway, unless a spare one fits (or is being made). One only: the
    // second, for the map after it, is made once the rows are in (finishLoad).
    const qint64 pending = spareJob.valid() ? spareJobPixels : 0;
    const qint64 spare = std::max(qint64(spareMap.capacity()), pending);
    const qint64 sparePicture = std::max(displays->mapPanel()->view()->sparePixels(), pending);
    loadJob = std::async(std::launch::async, [this, paths, work, generation, spare, sparePicture] {
        VectorState::clearUpper();
        auto outcome = std::make_shared<LoadOutcome>();
        outcome->done = ImageSet::read(paths, outcome->reads, work);
        for (const ImageRead &read : qAsConst(outcome->reads)) {
            if (!outcome->done || work->cancelled() || !read.data.hasImage())
                continue;
            QVector<MapPoint> points;
            const qint64 pixels = qint64(read.data.nx) * read.data.ny;
            if (pixels > spare && ValenceMap::prepare(points, read.data.nx, read.data.ny))
                outcome->mapMemory = std::move(points);
            if (pixels > sparePicture && ValenceMap::fits(read.data.nx, read.data.ny))
                outcome->pictureMemory = MapViewPicture::prepare(read.data.nx, read.data.ny);
            break;
        }
        // Dropped unread when the panel is gone; the panel waits for this thread first.
        QMetaObject::invokeMethod(
            this, [this, generation, outcome] { finishLoad(generation, outcome); }, Qt::QueuedConnection);
    });
    emit workStarted(work);
}

void FourPs::cancelLoad()
{
    // The rows waiting for their turn show their files again too.
    for (const QPair<int, QString> &queued : qAsConst(queuedRowLoads))
        ePoints[queued.first]->FileSelect->FileName->setText(ePoints[queued.first]->heldFile);
    queuedRowLoads.clear();
    if (!loadWork)
        return;
    loadWork->cancel();
    loadJob.wait();
    ++loadGeneration; // its result, already posted, is not taken
    loadWork.reset();
    showHeldFiles();
    emit workEnded();
}

void FourPs::showHeldFiles()
{
    if (loadFirstRow < 0)
        multi2DSelect->FileName->setText(loadedPathsText);
    else
        ePoints[loadFirstRow]->FileSelect->FileName->setText(ePoints[loadFirstRow]->heldFile);
}

void FourPs::finishLoad(int generation, const std::shared_ptr<LoadOutcome> &outcome)
{
    if (generation != loadGeneration || !loadWork)
        return;
    // Cancel pressed after the last file was read still keeps the rows as they were.
    const bool done = outcome->done && !loadWork->cancelled();
    loadJob.wait();
    loadWork.reset();
    emit workEnded();
    if (!done) {
        showHeldFiles();
        cancelLoad(); // Cancel drops the rows' reads waiting for this one too
        showMessage(tr("Reading the 2-D files was cancelled: the rows keep the images they had."));
        return;
    }
    if (loadFirstRow < 0)
        loadedPathsText = multi2DSelect->FileName->text();
    const int first = std::max(loadFirstRow, 0);
    for (int i = 0; i < outcome->reads.size() && first + i < ePoints.size(); ++i)
        ePoints[first + i]->adoptData(outcome->reads[i]);
    // The rows' energies may have moved beyond the range "Muts" shows.
    displays->refit({Displays::DispMuts});
    // A load that found the first map's memory ready has the second's made meanwhile, so
    // that the first two maps after rows loaded one by one both find theirs; a load that
    // had to make the first map's memory (a large set read at once) stops at that.
    const bool hadMemory = outcome->mapMemory.isEmpty();
    keepSpareMap(std::move(outcome->mapMemory));
    displays->mapPanel()->view()->keepSparePicture(std::move(outcome->pictureMemory));
    const A2DData &loaded = *ePoints[first];
    const qint64 pixels = qint64(loaded.nx) * loaded.ny;
    if (hadMemory && loaded.hasImage() && spareMap.capacity() >= pixels && currentMap.points.capacity() < pixels &&
        ValenceMap::fits(loaded.nx, loaded.ny))
        prepareSpareMemory(loaded.nx, loaded.ny, true);
    if (!queuedRowLoads.isEmpty() && !loadWork) {
        const QPair<int, QString> next = queuedRowLoads.takeFirst();
        startLoad(next.first, {next.second});
    }
}
