/*
 * Tests a set of result files that is written all together or not at all: each file gets a
 * producer callback that writes its bytes into a device, and the set's write either puts every
 * file in place or keeps every old file. The checks go through producers that fail, throw, cancel
 * or hit a full disk or a size limit, through paths that are FIFOs, links or folders, and through
 * files that exist or appear while the set is being written. Each test lists its temporary folder
 * before and after, so a leftover temporary file or a created file shows as an extra entry.
 */
#include <QtTest>

#include <new>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "histgram.h"
#include "mapfile.h"
#include "mapresults.h"
#include "resultset.h"
#include "workprogress.h"

namespace {

// A file that cannot be opened reads as "<missing>", so it can never match expected content, not
// even empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// QVERIFY returns only from this helper, so a failed open is reported and the calling test goes
// on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The producer succeeds only when the device took every byte; the lambda keeps its own copy of the
// content.
ResultSet::Producer bytes(const QByteArray &content)
{
    return [content](QIODevice &device) { return device.write(content) == content.size(); };
}

// Hidden and system entries are listed too, so FIFOs and dangling links count. Sorting by name
// makes the lists comparable as they are.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestResultSet : public QObject
{
    Q_OBJECT

private slots:
    void mapResultsKeepTheirBytes();
    void oneFailureReplacesNothing();
    void cancelReplacesNothing_data();
    void cancelReplacesNothing();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void withoutOverwriteExistingIsRefused();
    void fileAppearingWhileWritingIsKept();
    void deviceIsWrittenInPlace();
    void fileSizeLimitIsReportedNotFatal();
};

// The set writes the same bytes the single-file writers always wrote, and nothing else.
void TestResultSet::mapResultsKeepTheirBytes()
{
    QTemporaryDir dir;
    const QString map = dir.filePath("m.dat");
    QVector<MapPoint> points(6);
    // Three columns by two rows, matching the 3 and 2 given to the writer; for example, i = 4
    // gives x 1, y 1, a 0.4 and t 0.2.
    for (int i = 0; i < points.size(); ++i)
        points[i] = MapPoint{double(i % 3), double(i / 3), 0.1 * i, 1.0 / (i + 1)};
    Histgram a, t;
    a.layout(2, 3, "11");
    t.layout(0, 1, "5");
    for (const MapPoint &p : qAsConst(points)) {
        // Turns a in 0..1 into a value from 3 down to 2; for example, a = 0.4 gives 2.6.
        a.add(2 * p.a + 3 * (1 - p.a));
        t.add(p.t);
    }
    put(map, "old map");
    QString error;
    QStringList written;
    // Without overwrite, the existing m.dat refuses the whole set: the error names it, it keeps
    // its bytes, and no histogram file is created.
    QVERIFY(!MapResults::write(map, {"# h"}, 3, 2, points, 2, 3, a, t, false, error, written));
    QVERIFY2(error.contains(map), qPrintable(error));
    QCOMPARE(readAll(map), QByteArray("old map"));
    QCOMPARE(entries(dir), QStringList{"m.dat"});

    QVERIFY2(MapResults::write(map, {"# h"}, 3, 2, points, 2, 3, a, t, true, error, written), qPrintable(error));
    QCOMPARE(written, MapResults::paths(map));
    QCOMPARE(readAll(map), MapFile::format({"# h"}, 3, 2, points, 2, 3));
    QCOMPARE(readAll(dir.filePath("m_HGAlpha.dat")), a.bytes());
    QCOMPARE(readAll(dir.filePath("m_HGThick.dat")), t.bytes());
    QCOMPARE(entries(dir), (QStringList{"m.dat", "m_HGAlpha.dat", "m_HGThick.dat"}));
    // The replaced map stays writable by its owner.
    QCOMPARE(QFileInfo(map).permissions() & QFileDevice::WriteOwner, QFileDevice::WriteOwner);
}

// A full disk on the last file: the first two keep their old content, no temporary is left.
void TestResultSet::oneFailureReplacesNothing()
{
    QTemporaryDir dir;
    const QStringList paths{dir.filePath("a"), dir.filePath("b"), dir.filePath("c")};
    for (const QString &p : paths)
        put(p, "old " + p.toUtf8());
    ResultSet set;
    set.add(paths[0], bytes("new a"));
    set.add(paths[1], bytes("new b"));
    // Four bytes go out before the producer reports failure, as on a disk that fills up partway
    // through the write.
    set.add(paths[2], [](QIODevice &device) { return device.write("half") == 4 && false; });
    QString error;
    QStringList written;
    QVERIFY(!set.write(true, error, written));
    QVERIFY2(error.contains(paths[2]), qPrintable(error));
    QVERIFY(written.isEmpty());
    for (const QString &p : paths)
        QCOMPARE(readAll(p), "old " + p.toUtf8());
    QCOMPARE(entries(dir), (QStringList{"a", "b", "c"}));

    // Memory that runs out while a file is made fails the set the same way.
    ResultSet short_;
    short_.add(paths[0], bytes("new a"));
    // The exception does not leave write: it becomes a false result whose error names the file.
    short_.add(paths[1], [](QIODevice &) -> bool { throw std::bad_alloc(); });
    QVERIFY(!short_.write(true, error, written));
    QVERIFY2(error.contains(paths[1]), qPrintable(error));
    for (const QString &p : paths)
        QCOMPARE(readAll(p), "old " + p.toUtf8());
    QCOMPARE(entries(dir), (QStringList{"a", "b", "c"}));
}

void TestResultSet::cancelReplacesNothing_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("cancelAt"); // the file whose writing Cancel interrupts
    QTest::newRow("new files, cancelled in the first") << false << 0;
    QTest::newRow("replacing, cancelled in the last") << true << 2;
}

// Cancel while the files are being written, even in the last one: no file is replaced or
// created, no temporary is left, and the refusal is no error.
void TestResultSet::cancelReplacesNothing()
{
    QFETCH(bool, overwrite);
    QFETCH(int, cancelAt);
    QTemporaryDir dir;
    const QStringList paths{dir.filePath("a"), dir.filePath("b"), dir.filePath("c")};
    if (overwrite)
        for (const QString &p : paths)
            put(p, "old " + p.toUtf8());
    const QStringList before = entries(dir);
    WorkProgress work;
    ResultSet set;
    // Each producer still writes its bytes successfully, so only the cancel on the shared
    // WorkProgress can make the set fail.
    for (int i = 0; i < paths.size(); ++i)
        set.add(paths[i], [i, cancelAt, &work](QIODevice &device) {
            if (i == cancelAt)
                work.cancel();
            return device.write("new") == 3;
        });
    // The error starts out non-empty to show that a cancel clears it rather than leaving old text.
    QString error = "stale";
    QStringList written;
    QVERIFY(!set.write(overwrite, error, written, &work));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(written.isEmpty());
    QCOMPARE(entries(dir), before);
    if (overwrite)
        for (const QString &p : paths)
            QCOMPARE(readAll(p), "old " + p.toUtf8());
}

void TestResultSet::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("overwrite");
    for (bool overwrite : {false, true}) {
        const char *o = overwrite ? " overwrite" : "";
        QTest::addRow("fifo%s", o) << "fifo" << overwrite;
        QTest::addRow("dangling link%s", o) << "dangling" << overwrite;
        QTest::addRow("link to a file%s", o) << "link" << overwrite;
        QTest::addRow("folder%s", o) << "folder" << overwrite;
    }
}

// Refused before anything is opened: a FIFO never blocks, a link's target is never created
// or written, and the other files of the set are not touched.
void TestResultSet::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, overwrite);
    QTemporaryDir dir;
    const QString first = dir.filePath("m.dat");
    const QString second = dir.filePath("m_HGAlpha.dat");
    const QString victim = dir.filePath("victim.txt");
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(second).constData(), 0600), 0);
    if (kind == "dangling")
        QCOMPARE(symlink(QFile::encodeName(victim).constData(), QFile::encodeName(second).constData()), 0);
    if (kind == "link") {
        put(victim, "victim");
        QCOMPARE(symlink(QFile::encodeName(victim).constData(), QFile::encodeName(second).constData()), 0);
    }
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("m_HGAlpha.dat"));
    // Taken after the odd entry is made, so the check below compares the folder to the state
    // before the set was written.
    const QStringList before = entries(dir);

    ResultSet set;
    set.add(first, bytes("map"));
    set.add(second, bytes("histogram"));
    QString error;
    QStringList written;
    // The first path is an ordinary new file, so the refusal comes only from the second one. An
    // unchanged listing shows that m.dat was not created either.
    QVERIFY(!set.write(overwrite, error, written));
    QVERIFY2(error.contains(second), qPrintable(error));
    QCOMPARE(entries(dir), before);
    if (kind == "link")
        QCOMPARE(readAll(victim), QByteArray("victim"));
}

void TestResultSet::withoutOverwriteExistingIsRefused()
{
    QTemporaryDir dir;
    put(dir.filePath("b"), "theirs");
    ResultSet set;
    set.add(dir.filePath("a"), bytes("a"));
    set.add(dir.filePath("b"), bytes("b"));
    QString error;
    QStringList written;
    QVERIFY(!set.write(false, error, written));
    QVERIFY2(error.contains(dir.filePath("b")), qPrintable(error));
    // a comes first in the set and is still never created.
    QCOMPARE(entries(dir), QStringList{"b"});
    QCOMPARE(readAll(dir.filePath("b")), QByteArray("theirs"));
}

// Another run creates a result file after the check: without overwrite it is kept, named,
// and the file of this set already put in place is taken back.
void TestResultSet::fileAppearingWhileWritingIsKept()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    ResultSet set;
    set.add(a, bytes("mine a"));
    // b is created halfway through by another writer. The reference to b stays valid because write
    // runs inside this scope.
    set.add(b, [&b](QIODevice &device) {
        put(b, "theirs");
        return device.write("mine b") == 6;
    });
    QString error;
    QStringList written;
    QVERIFY(!set.write(false, error, written));
    QVERIFY2(error.contains(b) && error.contains("appeared"), qPrintable(error));
    QCOMPARE(readAll(b), QByteArray("theirs"));
    // a was already in place when b appeared, and is taken away again.
    QCOMPARE(entries(dir), QStringList{"b"});
}

void TestResultSet::deviceIsWrittenInPlace()
{
    QTemporaryDir dir;
    ResultSet set;
    // A device path is written in place and not replaced, so /dev/null still exists afterwards.
    set.add("/dev/null", bytes("into the void"));
    set.add(dir.filePath("a"), bytes("a"));
    QString error;
    QStringList written;
    QVERIFY2(set.write(false, error, written), qPrintable(error));
    QCOMPARE(written, (QStringList{"/dev/null", dir.filePath("a")}));
    QVERIFY(QFileInfo("/dev/null").exists());

    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full");
    ResultSet full;
    full.add(dir.filePath("a"), bytes("new a"));
    // Writing to /dev/full fails, so with overwrite a keeps the "a" written by the set above.
    full.add("/dev/full", bytes("no room"));
    QVERIFY(!full.write(true, error, written));
    QVERIFY2(error.contains("/dev/full"), qPrintable(error));
    QCOMPARE(readAll(dir.filePath("a")), QByteArray("a"));
}

// Under ulimit -f, in a child process with the default SIGXFSZ action (which ends the
// process): the write fails like a full disk and the child lives to say so.
void TestResultSet::fileSizeLimitIsReportedNotFatal()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    put(a, "old");
    // Only the child takes the size limit and any SIGXFSZ, so the test process is left alone.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The soft limit is 4096 bytes, far below the 100000 bytes the producer writes.
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        ResultSet set;
        set.add(a, bytes(QByteArray(100000, 'x')));
        QString error;
        QStringList written;
        const bool ok = set.write(true, error, written);
        // Exit code 0 means a failure that names the file, 1 means an unexpected success, and 2
        // means a failure with other text. _exit leaves the forked child without running Qt's
        // teardown.
        _exit(ok ? 1 : error.contains(a) ? 0 : 2);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // An end by a signal means the size limit killed the child instead of failing the write.
    QVERIFY2(WIFEXITED(status), "the child was ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readAll(a), QByteArray("old"));
    QCOMPARE(entries(dir), QStringList{"a"});
}

QTEST_GUILESS_MAIN(TestResultSet)
#include "tst_resultset.moc"
