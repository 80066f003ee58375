// The runner of the window's background work: the latest request of a key wins, a write is
// never dropped, Cancel leaves what the owner holds as it was for every kind of work, ends
// come back on the owner's thread, and the runner can go while work runs.
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include "workrunner.h"

namespace {

using Kind = WorkRunner::Kind;
using End = WorkRunner::End;

// Holds the work that waits on it until opened; the work also gives up when cancelled.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    void pass(const WorkProgress &progress)
    {
        ++entered;
        while (!open.load() && !progress.cancelled())
            QThread::usleep(200);
    }
};

// What an owner holds: a value its work computes and only a Done end takes.
struct Owner
{
    int shown = 0;
    QVector<QPair<int, End>> ends; // which request ended how, in order
    bool endsOnOwnerThread = true;

    WorkRunner::Request request(Kind kind, const QString &key, int value, Gate *gate = nullptr)
    {
        auto result = std::make_shared<int>(0);
        WorkRunner::Request r;
        r.kind = kind;
        r.key = key;
        r.start = [result, value, gate](WorkProgress &) -> WorkRunner::Work {
            return [result, value, gate](WorkProgress &progress) {
                if (gate)
                    gate->pass(progress);
                if (!progress.cancelled())
                    *result = value;
            };
        };
        r.end = [this, result, value](End how) {
            endsOnOwnerThread = endsOnOwnerThread && QThread::currentThread() == qApp->thread();
            ends.append({value, how});
            if (how == End::Done)
                shown = *result;
        };
        return r;
    }
};

} // namespace

class TestWorkRunner : public QObject
{
    Q_OBJECT

private slots:
    void latestWins();
    void writeIsNeverDropped();
    void cancelKeepsTheState_data();
    void cancelKeepsTheState();
    void destroyedWhileWorking();
};

void TestWorkRunner::latestWins()
{
    WorkRunner runner;
    Owner owner;
    Gate gate;
    QSignalSpy started(&runner, &WorkRunner::started);
    QSignalSpy ended(&runner, &WorkRunner::ended);
    runner.submit(owner.request(Kind::Map, "map", 1, &gate));
    QTRY_COMPARE(gate.entered.load(), 1);
    // A row read chosen meanwhile waits; it has a key of its own.
    runner.submit(owner.request(Kind::Read, "row 3", 10));
    for (int value = 2; value <= 4; ++value)
        runner.submit(owner.request(Kind::Map, "map", value));
    QVERIFY(runner.busy(Kind::Map));
    QVERIFY(runner.busyWith("row 3"));
    runner.waitForIdle();
    QVERIFY(!runner.busy());
    QCOMPARE(owner.ends,
             (QVector<QPair<int, End>>{
                 {2, End::Superseded}, {3, End::Superseded}, {1, End::Superseded}, {10, End::Done}, {4, End::Done}}));
    QCOMPARE(owner.shown, 4);
    QVERIFY(owner.endsOnOwnerThread);
    // Begun: the first map, the read and the last map; each ended once.
    QCOMPARE(started.size(), 3);
    QCOMPARE(ended.size(), 3);
}

void TestWorkRunner::writeIsNeverDropped()
{
    WorkRunner runner;
    Owner owner;
    Gate gate;
    // A key given to a write is not taken: writes queue one after the other.
    runner.submit(owner.request(Kind::Write, "write", 1, &gate));
    QTRY_COMPARE(gate.entered.load(), 1);
    runner.submit(owner.request(Kind::Write, "write", 2));
    runner.supersede(Kind::Write);
    runner.submit(owner.request(Kind::Map, "map", 3));
    runner.supersede(Kind::Map);
    runner.submit(owner.request(Kind::Map, "map", 4));
    gate.open = true;
    runner.waitForIdle();
    QCOMPARE(owner.ends,
             (QVector<QPair<int, End>>{{3, End::Superseded}, {1, End::Done}, {2, End::Done}, {4, End::Done}}));
}

void TestWorkRunner::cancelKeepsTheState_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("allKinds"); // Cancel in the status bar, or one kind's
    for (const auto &k : {std::make_pair("read", Kind::Read), std::make_pair("stack read", Kind::StackRead),
                          std::make_pair("map", Kind::Map), std::make_pair("write", Kind::Write)}) {
        QTest::addRow("%s, Cancel", k.first) << int(k.second) << true;
        QTest::addRow("%s, its kind", k.first) << int(k.second) << false;
    }
}

void TestWorkRunner::cancelKeepsTheState()
{
    QFETCH(int, kind);
    QFETCH(bool, allKinds);
    WorkRunner runner;
    Owner owner;
    runner.submit(owner.request(Kind(kind), QString(), 7));
    runner.waitForIdle();
    QCOMPARE(owner.shown, 7);

    Gate gate;
    runner.submit(owner.request(Kind(kind), QString(), 8, &gate));
    runner.submit(owner.request(Kind(kind), QString(), 9));
    QTRY_COMPARE(gate.entered.load(), 1);
    if (allKinds)
        runner.cancel();
    else
        runner.cancel(Kind(kind));
    runner.waitForIdle();
    QCOMPARE(owner.shown, 7);
    QCOMPARE(owner.ends.mid(1), (QVector<QPair<int, End>>{{9, End::Dropped}, {8, End::Cancelled}}));

    // The runner goes on with the next request as before.
    runner.submit(owner.request(Kind(kind), QString(), 10));
    runner.waitForIdle();
    QCOMPARE(owner.shown, 10);
}

void TestWorkRunner::destroyedWhileWorking()
{
    Owner owner;
    Gate gate;
    auto runner = std::make_unique<WorkRunner>();
    runner->submit(owner.request(Kind::Write, QString(), 1, &gate));
    runner->submit(owner.request(Kind::Map, "map", 2));
    QTRY_COMPARE(gate.entered.load(), 1);
    runner.reset(); // stops the work (the gate gives way to Cancel) and waits for it
    QCoreApplication::processEvents();
    QVERIFY(owner.ends.isEmpty());
    QCOMPARE(owner.shown, 0);
}

QTEST_GUILESS_MAIN(TestWorkRunner)
#include "tst_workrunner.moc"
