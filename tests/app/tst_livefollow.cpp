// zendrel-batch --follow on measurements that zendrel-sample --live writes in another process
// at the same time: each set's numbers are those of a plain job on the same frames, so no set
// is mixed from two, whatever the writer does.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "summaryfile.h"

namespace {

const QString batch = ZENDREL_BATCH_PROGRAM;
const QString sample = ZENDREL_SAMPLE_PROGRAM;

struct Output
{
    int code = -1;
    QString out, err;
};

Output finish(QProcess &p, int ms = 60000)
{
    Output o;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        o.err = "did not finish";
    } else {
        o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err += QString::fromUtf8(p.readAllStandardError());
    return o;
}

Output run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return finish(p);
}

// Small frames at a high rate: the writer takes well under a second per set.
QStringList live(const QString &dir, int sets, const QStringList &more = {})
{
    return QStringList{"--live", QString::number(sets), "--rate", "60", "--size", "16", "12"} + more + QStringList{dir};
}

// The job both ways use: the sample's spectra, the default rows, a map written to out/.
// rowsJson adds what fills the rows for a plain job (images or a stack).
QString writeJob(const QDir &dir, const QString &name, const QString &extra, const QString &write)
{
    QDir().mkpath(dir.filePath("out"));
    const QString text = QString(R"({
  "format": 1,
  "spectra": { "reference1": "ref_v2.dat", "reference2": "ref_v3.dat", "target": "target.dat", "blank": "blank.dat" },
  "rows": [
    { "energy": 8313, "use": true, "tRatio": true %1 },
    { "energy": 8381, "use": true %2 },
    { "energy": 8390, "use": true, "vPoint": true %3 },
    { "energy": 8404.5, "use": true %4 },
    { "energy": 8460 %5 },
    { "energy": 8475, "tRatio": true %6 }
  ],
  %7
  "run": { "map": true, "write": "out/%8", "overwrite": true }
})");
    QStringList images;
    for (int i = 0; i < 6; ++i)
        images.append(extra.startsWith("set") ? QString(R"(, "image": "%1_row%2.dat")").arg(extra).arg(i + 1)
                                              : QString());
    QString job = text;
    for (const QString &image : images)
        job = job.arg(image);
    job = job.arg(extra.startsWith("set") ? QString() : extra, write);
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(job.toUtf8()) < 0)
        return {};
    return path;
}

// The summary's rows, each a map from column name to text.
QList<QMap<QString, QString>> summary(const QString &path)
{
    return SummaryFile::rows(path);
}

// The map's numbers of a set as the follow gave them and as a plain job gives them.
void compareNumbers(const QMap<QString, QString> &live, const QMap<QString, QString> &plain)
{
    QCOMPARE(live.value("status"), QString("ok"));
    QCOMPARE(plain.value("status"), QString("ok"));
    for (const char *column : {"valence_count", "valence_mean", "valence_sd", "t_ts_mean"}) {
        QVERIFY2(!plain.value(column).isEmpty(), column);
        QCOMPARE(live.value(column), plain.value(column));
    }
}

} // namespace

class TestLiveFollow : public QObject
{
    Q_OBJECT

private slots:
    void followsAnHdf5FileWhileItIsWritten();
    void writerStopsMidSetAndRestarts_data();
    void writerStopsMidSetAndRestarts();
    void registersDriftedSets();
    void frameAtAnotherEnergyIsRefused();
    void refusals_data();
    void refusals();
};

// The writer and the reader run at once; the follow stops after the sets asked for.
void TestLiveFollow::followsAnHdf5FileWhileItIsWritten()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QProcess writer;
    writer.start(sample, live(dir.path(), 3, {"--hdf5"}));
    QVERIFY(writer.waitForStarted());
    // The spectra come first; the job file is checked against them.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("blank.dat")), 20000);
    const QString job = writeJob(dir, "live.json", QString(), "map.dat");
    const Output follow = run(batch, {"--follow", "--source", dir.filePath("live.h5"), "--sets", "3", "--summary",
                                      dir.filePath("live.csv"), job});
    QCOMPARE(finish(writer).code, 0);
    QVERIFY2(follow.code == 0, qPrintable(follow.err));
    for (int set = 1; set <= 3; ++set)
        QVERIFY2(follow.err.contains(QString("set %1 done").arg(set)), qPrintable(follow.err));
    const auto rows = summary(dir.filePath("live.csv"));
    QCOMPARE(rows.size(), 3);
    // The valence falls from set to set, as the sample's reduction goes on.
    QVERIFY(rows[0]["valence_mean"].toDouble() > rows[1]["valence_mean"].toDouble());
    QVERIFY(rows[1]["valence_mean"].toDouble() > rows[2]["valence_mean"].toDouble());
    QVERIFY(QFile::exists(dir.filePath("out/map_set2.dat")));
    // The live table ends with each set's last frame time, from the first frame: finite and in
    // the sets' order.
    for (int set = 0; set < 3; ++set) {
        bool finite = false;
        const double time = rows[set].value("time").toDouble(&finite);
        QVERIFY2(finite && time >= 0, qPrintable(rows[set].value("time")));
        QVERIFY(set == 0 || time >= rows[set - 1].value("time").toDouble());
    }

    // Set 2 is frames 6 to 11 of the finished file, read as a plain stack.
    const QString plainJob = writeJob(
        dir, "plain.json",
        R"("stack": { "file": "live.h5", "data": "/exchange/data", "energyDataset": "/exchange/energy", "frames": [6, 7, 8, 9, 10, 11] },)",
        "plain.dat");
    const Output plain = run(batch, {"--summary", dir.filePath("plain.csv"), plainJob});
    QVERIFY2(plain.code == 0, qPrintable(plain.err));
    compareNumbers(rows[1], summary(dir.filePath("plain.csv")).value(0));
    // A plain run's table has no time column.
    QFile plainTable(dir.filePath("plain.csv"));
    QVERIFY(plainTable.open(QIODevice::ReadOnly));
    QVERIFY(plainTable.readLine().endsWith(",valence_difference_mean\r\n"));
    QFile liveTable(dir.filePath("live.csv"));
    QVERIFY(liveTable.open(QIODevice::ReadOnly));
    QVERIFY(liveTable.readLine().endsWith(",valence_difference_mean,time\r\n"));
}

void TestLiveFollow::writerStopsMidSetAndRestarts_data()
{
    QTest::addColumn<bool>("hdf5");
    QTest::newRow("folder") << false;
    QTest::newRow("hdf5") << true;
}

// The writer stops after a set and half; a new writer, with other frames, starts again: in the
// folder with the half set, in HDF5 with a new file. The half set is never completed with
// frames of the new writer.
void TestLiveFollow::writerStopsMidSetAndRestarts()
{
    QFETCH(bool, hdf5);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QStringList format = hdf5 ? QStringList{"--hdf5"} : QStringList();
    QCOMPARE(run(sample, live(dir.path(), 3, format + QStringList{"--stop-after", "9"})).code, 0);
    const QString job = writeJob(dir, "live.json", QString(), "map.dat");
    QProcess follow;
    const QStringList source =
        hdf5 ? QStringList{"--source", dir.filePath("live.h5")}
             : QStringList{"--source", dir.path(), "--pattern", "set{set}_row{row}.dat", "--end-file", "end"};
    follow.start(batch, QStringList{"--follow", "--idle", "30", "--summary", dir.filePath("live.csv")} + source +
                            QStringList{job});
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(follow.readAllStandardError())).contains("set 1 done"), 20000);
    // Started again with another reduction, so that a mixed set would show in its numbers.
    const QStringList again = hdf5 ? live(dir.path(), 2, {"--hdf5", "--overwrite", "--reduction", "0.3"})
                                   : live(dir.path(), 2, {"--first-set", "2", "--overwrite", "--reduction", "0.3"});
    QCOMPARE(run(sample, again).code, 0);
    const Output followed = finish(follow);
    err += followed.err;
    QVERIFY2(followed.code == 0, qPrintable(err));
    // A look reads at most eight frames: the follower may have read two or all three of the
    // half set before the new writer replaced the file.
    QVERIFY2(err.contains(hdf5 ? QRegularExpression("set 2 dropped, [23] of 6 frames")
                               : QRegularExpression("set 2 dropped, 3 of 6 frames")),
             qPrintable(err));
    QVERIFY2(err.contains("the measurement is marked as ended"), qPrintable(err));

    const auto rows = summary(dir.filePath("live.csv"));
    QStringList sets;
    for (const auto &row : rows)
        sets.append(row["sample"]);
    // HDF5: the new file's sets count from 1 again.
    QCOMPARE(sets, hdf5 ? QStringList({"set 1", "set 1", "set 2"}) : QStringList({"set 1", "set 2", "set 3"}));

    // The new writer's second set, as a plain job reads its frames once everything is written.
    const QString plainJob =
        hdf5
            ? writeJob(
                  dir, "plain.json",
                  R"("stack": { "file": "live.h5", "data": "/exchange/data", "energyDataset": "/exchange/energy", "frames": [0, 1, 2, 3, 4, 5] },)",
                  "plain.dat")
            : writeJob(dir, "plain.json", "set2", "plain.dat");
    const Output plain = run(batch, {"--summary", dir.filePath("plain.csv"), plainJob});
    QVERIFY2(plain.code == 0, qPrintable(plain.err));
    compareNumbers(rows[1], summary(dir.filePath("plain.csv")).value(0));
}

// A job that registers the rows' images follows drifted sets as a plain job registers the
// same frames: the same shifts and the same map.
void TestLiveFollow::registersDriftedSets()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(
        run(sample, {"--live", "2", "--rate", "60", "--size", "48", "40", "--drift", "2", "--hdf5", dir.path()}).code,
        0);
    const QString job = writeJob(dir, "live.json", R"("registration": {},)", "map.dat");
    const Output follow = run(batch, {"--follow", "--source", dir.filePath("live.h5"), "--sets", "2", "--summary",
                                      dir.filePath("live.csv"), job});
    QVERIFY2(follow.code == 0, qPrintable(follow.err));
    const auto rows = summary(dir.filePath("live.csv"));
    QCOMPARE(rows.size(), 2);
    for (int set = 0; set < 2; ++set) {
        const QString frames = set == 0 ? "0, 1, 2, 3, 4, 5" : "6, 7, 8, 9, 10, 11";
        const QString plainJob = writeJob(
            dir, QString("plain%1.json").arg(set),
            QString(
                R"("registration": {}, "stack": { "file": "live.h5", "data": "/exchange/data", "energyDataset": "/exchange/energy", "frames": [%1] },)")
                .arg(frames),
            QString("plain%1.dat").arg(set));
        const QString table = dir.filePath(QString("plain%1.csv").arg(set));
        const Output plain = run(batch, {"--summary", table, plainJob});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        const auto plainRow = summary(table).value(0);
        compareNumbers(rows[set], plainRow);
        QVERIFY(!plainRow.value("registration_shifts").isEmpty());
        QCOMPARE(rows[set].value("registration_shifts"), plainRow.value("registration_shifts"));
    }
}

// The frames carry their energies: a set whose frame was measured away from its row's
// energy is not analysed as if it were the row's.
void TestLiveFollow::frameAtAnotherEnergyIsRefused()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(run(sample, live(dir.path(), 1, {"--hdf5"})).code, 0);
    const QString job = writeJob(dir, "live.json", QString(), "map.dat");
    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray text = file.readAll().replace("\"energy\": 8390,", "\"energy\": 8395,");
    QVERIFY(file.resize(0) && file.write(text) == text.size());
    file.close();
    const Output o = run(batch, {"--follow", "--source", dir.filePath("live.h5"), "--sets", "1", "--summary",
                                 dir.filePath("live.csv"), job});
    QCOMPARE(o.code, 3);
    const QString why = "row 3's frame (frame 2 of live.h5) was measured at 8390 eV, the row is at 8395 eV";
    QVERIFY2(o.err.contains("set 1 not analysed: " + why), qPrintable(o.err));
    QFile table(dir.filePath("live.csv"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    QVERIFY(table.readAll().contains(",\"" + why.toUtf8() + "\","));
    QVERIFY(!QFile::exists(dir.filePath("out/map_set1.dat")));
}

void TestLiveFollow::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no source") << QStringList{"--follow"} << "--follow needs --source";
    QTest::newRow("folder without a pattern") << QStringList{"--follow", "--source", "."} << "needs --pattern";
    QTest::newRow("bad pattern") << QStringList{"--follow", "--source", ".", "--pattern", "x{row}.dat"}
                                 << "needs {set} once";
    QTest::newRow("bad set count") << QStringList{"--follow", "--source", "x.h5", "--sets", "0"}
                                   << "--sets need a whole number";
}

void TestLiveFollow::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(QFile::copy(ZENDREL_EXAMPLES "/ref_v2.dat", dir.filePath("ref_v2.dat")));
    QVERIFY(QFile::copy(ZENDREL_EXAMPLES "/ref_v3.dat", dir.filePath("ref_v3.dat")));
    QVERIFY(QFile::copy(ZENDREL_EXAMPLES "/target.dat", dir.filePath("target.dat")));
    QVERIFY(QFile::copy(ZENDREL_EXAMPLES "/blank.dat", dir.filePath("blank.dat")));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(batch, args + QStringList{writeJob(dir, "live.json", QString(), "map.dat")});
    const Output o = finish(p);
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains(message), qPrintable(o.err));
}

QTEST_GUILESS_MAIN(TestLiveFollow)
#include "tst_livefollow.moc"
