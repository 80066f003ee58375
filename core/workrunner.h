#ifndef WORKRUNNER_H
#define WORKRUNNER_H

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "workprogress.h"

// The one place where the window's long work runs: reads of 2-D files, reads of a stack's
// frames, maps and writes, one after the other on one worker thread while the owner's
// thread (the window's) stays free.
//
// The owner asks (submit) and is answered on its own thread. A request is begun on the
// owner's thread (start: it takes its inputs as they are then and returns the work), the
// work runs on the worker with a WorkProgress of its own, and the request's end is called
// back on the owner's thread, posted there as a queued call, with how it ended.
//
// Latest wins: a request with a key replaces the waiting one of the same key and stops the
// running one, whose work is then not handed back (a map of older inputs, a row's file
// chosen again). A write has no key: it is never replaced, stopped or dropped by a newer
// request, which waits for it. Cancel stops the running work and drops the waiting ones,
// each told so; the work keeps nothing of what it did.
//
// Owner's thread only, except WorkProgress::cancel. Closing or destroying the runner stops
// and waits for the running work and calls no end: the owner is going.
class WorkRunner : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Read, StackRead, Map, Write };
    enum class End {
        Done,       // ran to its end: its results are there
        Cancelled,  // stopped by Cancel while it ran
        Dropped,    // cancelled before it began: start was never called
        Superseded, // replaced by a newer request of its key, begun or not
    };
    // The work as it runs on the worker thread; it checks progress.cancelled() often.
    using Work = std::function<void(WorkProgress &progress)>;

    struct Request
    {
        Kind kind = Kind::Map;
        // Requests of one key replace each other; empty (and always for a write): never.
        QString key;
        // Called on the owner's thread as the request begins; returns the work. The first
        // text of the progress ("Mapping 512 x 512") is reported from here.
        std::function<Work(WorkProgress &progress)> start;
        // Called on the owner's thread once, however the request ended (not when the
        // runner is destroyed).
        std::function<void(End)> end;
    };

    explicit WorkRunner(QObject *parent = nullptr);
    ~WorkRunner() override;

    // Ignored once closed.
    void submit(Request request);
    // Stops the running work and waits for it, drops the waiting ones; no end is called,
    // nothing runs any more.
    void close();

    // Stops the running work and drops the waiting ones (all, or those of one kind).
    void cancel();
    void cancel(Kind kind);
    // As a newer request would: the work of kind, running or waiting, ends as Superseded.
    void supersede(Kind kind);

    // Work of any kind, or of one kind, or of one key, running or waiting.
    bool busy() const { return running != nullptr || !waiting.empty(); }
    bool busy(Kind kind) const;
    bool busyWith(const QString &key) const;

    // While held, nothing new begins (the running work goes on): a question to the user
    // decides what comes next.
    void hold(bool held);

    // Runs until nothing runs and nothing waits (or only held requests wait), every end
    // called, as if the owner's event loop had waited for them: for tests and for callers
    // that read the results at once.
    void waitForIdle();

signals:
    // A request has begun: progress reports on it and takes Cancel until ended.
    void started(WorkProgress *progress);
    // A request has ended and its end was called; the next, if any, has begun.
    void ended();

private:
    struct Item
    {
        Request request;
        std::unique_ptr<WorkProgress> progress;
        bool superseded = false;
        quint64 serial = 0;
    };

    void startNext();
    // On the owner's thread, posted by the worker when the running work has returned.
    void finishRunning(quint64 serial);
    void endWaiting(const std::function<bool(const Item &)> &which, End how);
    void workerLoop();

    std::deque<std::unique_ptr<Item>> waiting;
    std::unique_ptr<Item> running;
    bool held = false;
    bool closed = false;
    bool delivering = false; // inside an end: what it submits waits for the queue's turn
    quint64 serials = 0;

    // Shared with the worker thread.
    std::mutex mutex;
    std::condition_variable wake;
    Work pending; // handed to the worker
    quint64 pendingSerial = 0;
    WorkProgress *pendingProgress = nullptr;
    bool returned = true; // the last work handed over has returned
    bool quit = false;
    std::thread worker;
};

#endif
