#ifndef WORKPROGRESS_H
#define WORKPROGRESS_H

#include <QObject>
#include <QString>

#include <atomic>

// What a long piece of work (reading 2-D files, a map, writing results) tells its watchers,
// and how it is stopped. The work runs on a worker thread and calls report() and
// cancelled() there; cancel() may be called from any thread. progressed is emitted on the
// reporting thread: a receiver on the window's thread gets it queued, a direct receiver
// (zendrel-batch printing its progress lines) at once.
class WorkProgress : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // step of steps done or begun, and what is being done ("Reading row3_8390eV.dat, 2 of 6").
    void report(int step, int steps, const QString &what) { emit progressed(step, steps, what); }

    // Asks the work to stop; it stops at its next check and keeps nothing of what it did.
    void cancel() { stop.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return stop.load(std::memory_order_relaxed); }

signals:
    void progressed(int step, int steps, const QString &what);

private:
    std::atomic<bool> stop{false};
};

#endif
