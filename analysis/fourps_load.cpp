// The rows' 2-D files, chosen in the multiple selector or in a row's own, read on a worker
// thread while the window answers.
#include "fourps.h"

#include "aepoint.h"
#include "afileselect.h"
#include "imageset.h"
#include "mapview.h"
#include "valencemap.h"

#include <algorithm>
#include <utility>

namespace {

// Reads of one row replace each other; a read of the multiple selector replaces every read.
QString readKey(int firstRow)
{
    return firstRow < 0 ? QStringLiteral("rows") : QStringLiteral("row %1").arg(firstRow);
}

} // namespace

bool FourPs::loading() const
{
    return runner->busy(WorkRunner::Kind::Read);
}

void FourPs::receiveNewPaths(const QStringList &paths)
{
    // A new choice replaces the reads still running or waiting; the selector keeps showing
    // the new one, the rows' selectors their files again.
    runner->supersede(WorkRunner::Kind::Read);
    startLoad(-1, paths.mid(0, ePoints.size()));
}

void FourPs::loadRow(int row, const QString &path)
{
    // A cleared selector empties the row at once: there is nothing to read.
    if (path.isEmpty()) {
        ePoints[row]->loadData(path);
        return;
    }
    // The same row chosen again (a file highlighted in its dialog): the newer one wins.
    startLoad(row, {path});
}

void FourPs::startLoad(int firstRow, const QStringList &paths)
{
    auto outcome = std::make_shared<LoadOutcome>();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Read;
    r.key = readKey(firstRow);
    r.start = [this, paths, outcome](WorkProgress &) -> WorkRunner::Work {
        // Memory for the first map of the new images and for its picture, made here where
        // waiting is expected anyway, unless a spare one fits (or is being made). One only:
        // the second, for the map after it, is made once the rows are in (finishLoad).
        const qint64 pending = memory.preparingPixels();
        const qint64 spare = std::max(memory.mapPixels(), pending);
        const qint64 sparePicture = std::max(displays->mapPanel()->view()->sparePixels(), pending);
        return [paths, outcome, spare, sparePicture](WorkProgress &work) {
            outcome->done = ImageSet::read(paths, outcome->reads, &work);
            for (const ImageRead &read : qAsConst(outcome->reads)) {
                if (!outcome->done || work.cancelled() || !read.data.hasImage())
                    continue;
                QVector<MapPoint> points;
                const qint64 pixels = qint64(read.data.nx) * read.data.ny;
                if (pixels > spare && ValenceMap::prepare(points, read.data.nx, read.data.ny))
                    outcome->mapMemory = std::move(points);
                if (pixels > sparePicture && ValenceMap::fits(read.data.nx, read.data.ny))
                    outcome->pictureMemory = MapViewPicture::prepare(read.data.nx, read.data.ny);
                break;
            }
        };
    };
    r.end = [this, firstRow, outcome](WorkRunner::End how) { finishLoad(firstRow, outcome, how); };
    runner->submit(std::move(r));
}

void FourPs::showHeldFiles(int firstRow)
{
    if (firstRow < 0)
        multi2DSelect->FileName->setText(loadedPathsText);
    else
        ePoints[firstRow]->FileSelect->FileName->setText(ePoints[firstRow]->heldFile);
}

void FourPs::finishLoad(int firstRow, const std::shared_ptr<LoadOutcome> &outcome, WorkRunner::End how)
{
    using End = WorkRunner::End;
    if (how == End::Superseded) {
        // A row's selector shows its file again unless a newer choice of it waits; the
        // multiple selector shows the newer choice that replaced this one.
        if (firstRow >= 0 && !runner->busyWith(readKey(firstRow)))
            showHeldFiles(firstRow);
        return;
    }
    // Cancel pressed after the last file was read still keeps the rows as they were.
    if (how != End::Done || !outcome->done) {
        showHeldFiles(firstRow);
        if (std::exchange(readCancelToTell, false))
            showMessage(tr("Reading the 2-D files was cancelled: the rows keep the images they had."));
        return;
    }
    if (firstRow < 0)
        loadedPathsText = multi2DSelect->FileName->text();
    const int first = std::max(firstRow, 0);
    for (int i = 0; i < outcome->reads.size() && first + i < ePoints.size(); ++i)
        ePoints[first + i]->adoptData(outcome->reads[i]);
    // The rows' energies may have moved beyond the range "Muts" shows.
    displays->refit({Displays::DispMuts});
    // A load that found the first map's memory ready has the second's made meanwhile, so
    // that the first two maps after rows loaded one by one both find theirs; a load that
    // had to make the first map's memory (a large set read at once) stops at that.
    const bool hadMemory = outcome->mapMemory.isEmpty();
    memory.keepMap(std::move(outcome->mapMemory));
    displays->mapPanel()->view()->keepSparePicture(std::move(outcome->pictureMemory));
    const A2DData &loaded = *ePoints[first];
    const qint64 pixels = qint64(loaded.nx) * loaded.ny;
    if (hadMemory && loaded.hasImage() && memory.mapPixels() >= pixels && model->mapPoints().capacity() < pixels &&
        ValenceMap::fits(loaded.nx, loaded.ny))
        prepareSpareMemory(loaded.nx, loaded.ny, true);
}
