#include "imageset.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

#include "parallelparts.h"
#include "threadpolicy.h"
#include "vectorstate.h"
#include "workprogress.h"

QString ImageSet::readingText(const QString &path, int k, int n)
{
    return QCoreApplication::translate("ImageSet", "Reading %1, %2 of %3")
        .arg(QFileInfo(path).fileName())
        .arg(k)
        .arg(n);
}

bool ImageSet::read(const QStringList &paths, QVector<ImageRead> &reads, WorkProgress *progress)
{
    VectorState::clearUpper();
    const int n = paths.size();
    QVector<ImageRead> out(n);
    // Each thread takes the next file not yet begun, so a large file never waits behind
    // a thread that is busy with another.
    std::atomic<int> next{0};
    std::atomic<int> begun{0};
    // A single file is read on the calling thread.
    const int threads = ThreadPolicy::threads(n, 2, std::max(n, 1));
    ParallelParts::run(threads, [&](int) {
        for (int i = next++; i < n; i = next++) {
            if (progress && progress->cancelled())
                return;
            const int k = ++begun;
            if (progress)
                progress->report(k, n, readingText(paths[i], k, n));
            ImageRead &r = out[i];
            r.path = paths[i];
            r.data.readFile(paths[i], [&r](const QString &energy) { r.energies.append(energy); });
        }
    });
    if (progress && progress->cancelled()) {
        reads.clear();
        return false;
    }
    reads = std::move(out);
    return true;
}
