// The 2-D files of the multiple selector, read on a worker thread while the window answers.
#include "fourps.h"

#include "aepoint.h"
#include "afileselect.h"
#include "imageset.h"
#include "workprogress.h"

void FourPs::receiveNewPaths(const QStringList &paths)
{
    // A new choice replaces one still being read; the selector keeps showing the new one.
    const QString chosen = multi2DSelect->FileName->text();
    cancelLoad();
    multi2DSelect->FileName->setText(chosen);
    const QStringList wanted = paths.mid(0, ePoints.size());
    loadWork = std::make_unique<WorkProgress>();
    const int generation = ++loadGeneration;
    WorkProgress *work = loadWork.get();
    loadJob = std::async(std::launch::async, [this, wanted, work, generation] {
        auto reads = std::make_shared<QVector<ImageRead>>();
        const bool done = ImageSet::read(wanted, *reads, work);
        // Dropped unread when the panel is gone; the panel waits for this thread first.
        QMetaObject::invokeMethod(
            this, [this, generation, done, reads] { finishLoad(generation, done, reads); }, Qt::QueuedConnection);
    });
    emit workStarted(work);
}

void FourPs::cancelLoad()
{
    if (!loadWork)
        return;
    loadWork->cancel();
    loadJob.wait();
    ++loadGeneration; // its result, already posted, is not taken
    loadWork.reset();
    multi2DSelect->FileName->setText(loadedPathsText);
    emit workEnded();
}

void FourPs::finishLoad(int generation, bool done, std::shared_ptr<QVector<ImageRead>> reads)
{
    if (generation != loadGeneration || !loadWork)
        return;
    // Cancel pressed after the last file was read still keeps the rows as they were.
    done = done && !loadWork->cancelled();
    loadJob.wait();
    loadWork.reset();
    emit workEnded();
    if (!done) {
        multi2DSelect->FileName->setText(loadedPathsText);
        return;
    }
    loadedPathsText = multi2DSelect->FileName->text();
    for (int i = 0; i < reads->size() && i < ePoints.size(); ++i)
        ePoints[i]->adoptData((*reads)[i]);
}
