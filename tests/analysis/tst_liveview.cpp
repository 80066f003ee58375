// The window's live view following measurements that zendrel-sample --live writes in another
// process: every set shows, the series holds each set's numbers exactly as zendrel-batch
// --follow gives them for the same frames, and a writer that stops or starts over is said in
// the status line, never a crash.
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "batchjob.h"
#include "liveseriesplot.h"
#include "liveview.h"
#include "summaryfile.h"

namespace {

const QString batch = ZENDREL_BATCH_PROGRAM;
const QString sample = ZENDREL_SAMPLE_PROGRAM;

int finish(QProcess &p, int ms = 60000)
{
    // A process that ended while the test waited on events has finished already.
    if (p.state() == QProcess::NotRunning || p.waitForFinished(ms))
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    p.kill();
    p.waitForFinished();
    return -1;
}

int run(const QString &program, const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    const int code = finish(p);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return code;
}

// Small frames at a high rate: the writer takes well under a second per set.
QStringList live(const QString &dir, int sets, const QStringList &more = {})
{
    return QStringList{"--live", QString::number(sets), "--rate", "60", "--size", "16", "12"} + more + QStringList{dir};
}

// The sample's spectra, the default rows, the map.
QString writeJob(const QDir &dir)
{
    const QString path = dir.filePath("live.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(R"({
  "format": 1,
  "spectra": { "reference1": "ref_v2.dat", "reference2": "ref_v3.dat", "target": "target.dat", "blank": "blank.dat" },
  "rows": [
    { "energy": 8313, "use": true, "tRatio": true },
    { "energy": 8381, "use": true },
    { "energy": 8390, "use": true, "vPoint": true },
    { "energy": 8404.5, "use": true },
    { "energy": 8460 },
    { "energy": 8475, "tRatio": true }
  ],
  "run": { "map": true }
})");
    return path;
}

QList<QMap<QString, QString>> summary(const QString &path)
{
    return SummaryFile::rows(path);
}

// A live view of the job, its fields filled, following once asked.
struct View
{
    std::unique_ptr<LiveView> view;
    LiveSeriesPlot *plot = nullptr;
    QLabel *status = nullptr;

    bool open(const QString &jobPath, const QString &source, const QString &pattern, const QString &table,
              const QString &region = QString())
    {
        BatchJob job;
        BatchJob::Failure failure;
        if (!BatchJob::load(jobPath, job, failure))
            return false;
        view = std::make_unique<LiveView>(job);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->findChild<QLineEdit *>("source")->setText(source);
        view->findChild<QLineEdit *>("pattern")->setText(pattern);
        view->findChild<QLineEdit *>("summary")->setText(table);
        view->findChild<QLineEdit *>("region")->setText(region);
        plot = view->findChild<LiveSeriesPlot *>();
        status = view->findChild<QLabel *>("status");
        view->show();
        view->findChild<QPushButton *>("start")->click();
        return plot && status;
    }
    int sets() const { return plot->lines().value(0).points.size(); }
};

} // namespace

class TestLiveView : public QObject
{
    Q_OBJECT

private slots:
    void followsTheSimulator_data();
    void followsTheSimulator();
    void writerStopsMidSetAndStartsOver();
    void sourceThatCannotBeFollowed();
    void setThatFailsIsSaid();
    void summaryThatCannotBeWrittenIsSaid();
    void fiveHundredSets();
};

void TestLiveView::followsTheSimulator_data()
{
    QTest::addColumn<bool>("hdf5");
    QTest::addColumn<QString>("region");
    // The region of all the 16 x 12 pixels, its corners either way round, and a quarter.
    QTest::newRow("folder") << false << "15 11 0 0";
    QTest::newRow("hdf5") << true << "0 0 7 5";
}

// The writer and the view run at once; afterwards the batch follows the finished frames.
void TestLiveView::followsTheSimulator()
{
    QFETCH(bool, hdf5);
    QFETCH(QString, region);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QProcess writer;
    writer.start(sample, live(dir.path(), 4, hdf5 ? QStringList{"--hdf5"} : QStringList()));
    QVERIFY(writer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("blank.dat")), 20000);
    const QString job = writeJob(dir);
    const QString source = hdf5 ? dir.filePath("live.h5") : dir.path();
    const QString pattern = hdf5 ? QString() : "set{set}_row{row}.dat";
    View v;
    QVERIFY(v.open(job, source, pattern, dir.filePath("view.csv"), region));
    QTRY_COMPARE_WITH_TIMEOUT(v.sets(), 4, 30000);
    QCOMPARE(finish(writer), 0);
    QTRY_VERIFY(v.status->text().contains("sets complete: 4"));
    QVERIFY(!v.view->findChild<QLabel *>("frame")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!v.view->findChild<QLabel *>("map")->pixmap(Qt::ReturnByValue).isNull());

    QStringList args{"--follow", "--sets", "4", "--summary", dir.filePath("batch.csv"), "--source", source};
    if (!hdf5)
        args += QStringList{"--pattern", pattern};
    QString err;
    QCOMPARE(run(batch, args + QStringList{job}, &err), 0);
    const auto rows = summary(dir.filePath("batch.csv"));
    const auto viewRows = summary(dir.filePath("view.csv"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(viewRows.size(), 4);
    QCOMPARE(v.plot->lines().size(), 2);
    const QVector<LiveSeriesPoint> points = v.plot->lines()[0].points;
    const QVector<LiveSeriesPoint> inRegion = v.plot->lines()[1].points;
    QCOMPARE(inRegion.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(points[i].x, double(i + 1));
        QVERIFY(points[i].mean == rows[i].value("valence_mean").toDouble());
        QVERIFY(points[i].sd == rows[i].value("valence_sd").toDouble());
        // The whole map as a region counts the pixels the summary counts; a quarter others.
        QVERIFY(std::isfinite(inRegion[i].mean) && std::isfinite(inRegion[i].sd));
        if (!hdf5) {
            QCOMPARE(inRegion[i].mean, points[i].mean);
            QCOMPARE(inRegion[i].sd, points[i].sd);
        } else {
            QVERIFY(inRegion[i].mean != points[i].mean);
        }
        QCOMPARE(viewRows[i].value("valence_mean"), rows[i].value("valence_mean"));
        QVERIFY(!viewRows[i].value("time").isEmpty());
        // The sample's reduction goes on from set to set.
        QVERIFY(i == 0 || points[i].mean < points[i - 1].mean);
    }

    // Against time: the sets' last frame times, in order.
    v.view->findChild<QComboBox *>("xAxis")->setCurrentIndex(1);
    for (int i = 0; i < 4; ++i) {
        const QVector<LiveSeriesPoint> byTime = v.plot->lines()[0].points;
        QCOMPARE(byTime[i].x, viewRows[i].value("time").toDouble());
        QVERIFY(i == 0 || byTime[i].x >= byTime[i - 1].x);
    }
}

// A writer that stops after a set and a half, then a new one writing a new file: the view says
// so, drops the half set and follows the new file's sets.
void TestLiveView::writerStopsMidSetAndStartsOver()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(run(sample, live(dir.path(), 3, {"--hdf5", "--stop-after", "9"})), 0);
    View v;
    QVERIFY(v.open(writeJob(dir), dir.filePath("live.h5"), QString(), QString()));
    QTRY_COMPARE_WITH_TIMEOUT(v.sets(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.status->text().contains("the writer may have stopped"),
                             int(LiveView::kWriterStoppedSeconds * 1000) + 10000);
    QCOMPARE(run(sample, live(dir.path(), 2, {"--hdf5", "--overwrite", "--reduction", "0.3"})), 0);
    QTRY_COMPARE_WITH_TIMEOUT(v.sets(), 3, 20000);
    QTRY_VERIFY(v.status->text().contains("The measurement has ended."));
    const QString text = v.status->text();
    QVERIFY2(text.contains("writer restarts: 1") && text.contains("sets dropped incomplete: 1"), qPrintable(text));
    // The new writer's sets: its reduction shows in their valence.
    const QVector<LiveSeriesPoint> points = v.plot->lines()[0].points;
    QCOMPARE(points[1].x, 1.0);
    QCOMPARE(points[2].x, 2.0);
    QVERIFY(points[2].mean < points[1].mean);
}

void TestLiveView::sourceThatCannotBeFollowed()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(run(sample, live(dir.path(), 1)), 0);
    View v;
    // A folder needs the frames' name pattern.
    QVERIFY(v.open(writeJob(dir), dir.path(), "row{row}.dat", QString()));
    QTRY_VERIFY(v.status->text().startsWith("Cannot follow:"));
    QVERIFY(v.status->text().contains("{set}"));
    QVERIFY(v.view->findChild<QPushButton *>("start")->isEnabled());
    QCOMPARE(v.sets(), 0);
    // A region that is not four pixel numbers is refused before anything starts.
    v.view->findChild<QLineEdit *>("pattern")->setText("set{set}_row{row}.dat");
    v.view->findChild<QLineEdit *>("region")->setText("1 2 x");
    v.view->findChild<QPushButton *>("start")->click();
    QVERIFY2(v.status->text().startsWith("The region is four pixel numbers"), qPrintable(v.status->text()));
    QVERIFY(v.view->findChild<QPushButton *>("start")->isEnabled());
}

// A set the job cannot analyse (a frame measured away from its row's energy) is counted and
// its reason shown; it makes no point of the series.
void TestLiveView::setThatFailsIsSaid()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(run(sample, live(dir.path(), 2, {"--hdf5"})), 0);
    const QString job = writeJob(dir);
    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray text = file.readAll().replace("\"energy\": 8390,", "\"energy\": 8395,");
    QVERIFY(file.resize(0) && file.write(text) == text.size());
    file.close();
    View v;
    QVERIFY(v.open(job, dir.filePath("live.h5"), QString(), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(v.status->text().contains("The measurement has ended."), 20000);
    const QString status = v.status->text();
    QVERIFY2(status.contains("sets complete: 2") && status.contains("sets failed: 2"), qPrintable(status));
    QVERIFY2(status.contains("set 2 not analysed: row 3's frame"), qPrintable(status));
    QCOMPARE(v.sets(), 0);
}

// A summary file that is there already is not replaced (the batch's rule): the sets still
// show, and the status says the summary was not written.
void TestLiveView::summaryThatCannotBeWrittenIsSaid()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QCOMPARE(run(sample, live(dir.path(), 1, {"--hdf5"})), 0);
    QFile existing(dir.filePath("view.csv"));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("mine\n") == 5);
    existing.close();
    View v;
    QVERIFY(v.open(writeJob(dir), dir.filePath("live.h5"), QString(), dir.filePath("view.csv")));
    QTRY_VERIFY_WITH_TIMEOUT(v.status->text().contains("The measurement has ended."), 20000);
    QVERIFY2(v.status->text().contains("summary not written: 1"), qPrintable(v.status->text()));
    QVERIFY2(v.status->text().contains("view.csv"), qPrintable(v.status->text()));
    QCOMPARE(v.sets(), 1);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("mine\n"));
}

// A long run with tiny frames, as fast as the simulator writes them: every set in order,
// none mixed (each set's reduction falls), and the process's memory flat. Long, so it runs
// only when ZENDREL_LIVE_SETS names the sets (e.g. 500); it prints the numbers.
void TestLiveView::fiveHundredSets()
{
    const int sets = qEnvironmentVariableIntValue("ZENDREL_LIVE_SETS");
    if (sets < 10)
        QSKIP("set ZENDREL_LIVE_SETS to the sets of a long run");
    const auto residentKb = [] {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1LL;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1LL;
    };
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QProcess writer;
    writer.start(sample, QStringList{"--live", QString::number(sets), "--rate", "1000", "--size", "16", "16",
                                     "--reduction", QString::number(1.0 / sets), "--hdf5", dir.path()});
    QVERIFY(writer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("blank.dat")), 20000);
    View v;
    QVERIFY(v.open(writeJob(dir), dir.filePath("live.h5"), QString(), dir.filePath("view.csv")));
    QTRY_VERIFY_WITH_TIMEOUT(v.sets() >= sets / 10, 600000);
    const long long early = residentKb();
    QTRY_VERIFY_WITH_TIMEOUT(v.status->text().contains("The measurement has ended."), 3600000);
    const long long late = residentKb();
    QCOMPARE(finish(writer), 0);
    const QVector<LiveSeriesPoint> points = v.plot->lines()[0].points;
    QCOMPARE(points.size(), sets);
    for (int i = 0; i < sets; ++i) {
        QCOMPARE(points[i].x, double(i + 1));
        QVERIFY2(i == 0 || points[i].mean < points[i - 1].mean, qPrintable(QString("set %1").arg(i + 1)));
    }
    QVERIFY2(!v.status->text().contains("dropped") && !v.status->text().contains("late"), qPrintable(v.status->text()));
    qInfo("%d sets; resident memory %lld kB at set %d, %lld kB at the end", sets, early, sets / 10, late);
}

QTEST_MAIN(TestLiveView)
#include "tst_liveview.moc"
