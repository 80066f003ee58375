/*
 * Keeps the queue of requests on the owner's thread and runs their work one at a time on a single
 * worker thread. startNext moves the front of `waiting` into `running`, calls its start there, and
 * hands the work to the worker through `pending` under the mutex. The worker runs it, posts
 * finishRunning back as a queued call and sets `returned`. finishRunning works out how the request
 * ended, calls its end and begins the next one. Serial numbers tie each posted finish and each
 * supersede to its own item.
 */
#include "workrunner.h"

#include <QCoreApplication>

#include <utility>

#include "vectorstate.h"

// The thread starts here; `worker` is the last member declared, so the mutex, condition and flags
// it reads are built before it runs.
WorkRunner::WorkRunner(QObject *parent) : QObject(parent), worker([this] { workerLoop(); }) {}

WorkRunner::~WorkRunner()
{
    close();
}

void WorkRunner::close()
{
    // A second close returns at once, since joining an already joined std::thread would throw.
    if (closed)
        return;
    closed = true;
    // Cancelled first, so the join waits only until the work's next check.
    if (running)
        running->progress->cancel();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    worker.join();
    // What the worker posted before it ended is dropped unread.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    running.reset();
    waiting.clear();
}

void WorkRunner::submit(Request request)
{
    if (closed)
        return;
    if (request.kind == Kind::Write)
        request.key.clear();
    auto item = std::make_unique<Item>();
    item->request = std::move(request);
    item->progress = std::make_unique<WorkProgress>();
    // The serial lets the sweep below end older items of this key but not this new one.
    item->serial = ++serials;
    const QString key = item->request.key;
    const quint64 serial = item->serial;
    if (!key.isEmpty() && running && running->request.key == key) {
        // Marked before the cancel, so finishRunning reports Superseded rather than Cancelled.
        running->superseded = true;
        running->progress->cancel();
    }
    // Queued before the ends of those it replaces are called: they see a newer one waiting.
    waiting.push_back(std::move(item));
    if (!key.isEmpty())
        endWaiting([&](const Item &other) { return other.request.key == key && other.serial != serial; },
                   End::Superseded);
    startNext();
}

void WorkRunner::cancel()
{
    if (running) {
        // Clears any earlier supersede mark: a running item cancelled after being superseded ends
        // as Cancelled.
        running->superseded = false;
        running->progress->cancel();
    }
    endWaiting([](const Item &) { return true; }, End::Dropped);
}

void WorkRunner::cancel(Kind kind)
{
    if (running && running->request.kind == kind) {
        running->superseded = false;
        running->progress->cancel();
    }
    endWaiting([kind](const Item &item) { return item.request.kind == kind; }, End::Dropped);
}

void WorkRunner::supersede(Kind kind)
{
    if (kind == Kind::Write)
        return;
    if (running && running->request.kind == kind) {
        running->superseded = true;
        running->progress->cancel();
    }
    endWaiting([kind](const Item &item) { return item.request.kind == kind; }, End::Superseded);
}

bool WorkRunner::busy(Kind kind) const
{
    if (running && running->request.kind == kind)
        return true;
    for (const auto &item : waiting)
        if (item->request.kind == kind)
            return true;
    return false;
}

bool WorkRunner::busyWith(const QString &key) const
{
    if (key.isEmpty())
        return false;
    if (running && running->request.key == key)
        return true;
    for (const auto &item : waiting)
        if (item->request.key == key)
            return true;
    return false;
}

void WorkRunner::hold(bool on)
{
    held = on;
    startNext();
}

void WorkRunner::waitForIdle()
{
    while (running || (!waiting.empty() && !held && !delivering)) {
        if (!running) {
            startNext();
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Sleeps until the worker sets `returned` for the work handed over last.
            wake.wait(lock, [this] { return returned; });
        }
        // The worker posted the end before it said it returned.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void WorkRunner::startNext()
{
    // Inside an end (`delivering`), nothing begins; finishRunning calls startNext itself once the
    // end has returned.
    if (running || held || delivering || waiting.empty())
        return;
    running = std::move(waiting.front());
    waiting.pop_front();
    Item *item = running.get();
    // Watchers connect to the progress before its first report.
    emit started(item->progress.get());
    // With no start, or an empty work, a no-op runs so that the worker still posts a finish and
    // the end is still called.
    Work work = item->request.start ? item->request.start(*item->progress) : Work();
    if (!work)
        work = [](WorkProgress &) {};
    const std::lock_guard<std::mutex> lock(mutex);
    pending = std::move(work);
    pendingSerial = item->serial;
    pendingProgress = item->progress.get();
    // Cleared under the lock before the wake, so waitForIdle waits for this work and not for the
    // previous one.
    returned = false;
    wake.notify_all();
}

void WorkRunner::finishRunning(quint64 serial)
{
    if (!running || running->serial != serial)
        return;
    const std::unique_ptr<Item> done = std::move(running);
    // supersede also cancels the progress, so an item that is both superseded and cancelled is
    // tested for supersede first and ends as Superseded.
    const End how = done->superseded ? End::Superseded : done->progress->cancelled() ? End::Cancelled : End::Done;
    delivering = true;
    if (done->request.end)
        done->request.end(how);
    delivering = false;
    startNext();
    emit ended();
}

void WorkRunner::endWaiting(const std::function<bool(const Item &)> &which, End how)
{
    std::deque<std::unique_ptr<Item>> ended;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (which(**it)) {
            ended.push_back(std::move(*it));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    // Called once the queue is whole again: an end may ask for more.
    for (const auto &item : ended)
        if (item->request.end)
            item->request.end(how);
}

void WorkRunner::workerLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quit || pending; });
        if (quit)
            return;
        // Emptying `pending` keeps the wait above asleep until the next handover.
        Work work = std::exchange(pending, nullptr);
        WorkProgress *progress = pendingProgress;
        const quint64 serial = pendingSerial;
        // Unlocked while the work runs, so the owner can submit, cancel or hand over under the
        // mutex meanwhile.
        lock.unlock();
        VectorState::clearUpper();
        work(*progress);
        work = nullptr; // what it holds goes here, not on the owner's thread
        lock.lock();
        // Posted before `returned` is set, so the call is already queued when waitForIdle wakes
        // and sends the posted events.
        QMetaObject::invokeMethod(
            this, [this, serial] { finishRunning(serial); }, Qt::QueuedConnection);
        returned = true;
        wake.notify_all();
    }
}
