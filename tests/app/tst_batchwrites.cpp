// zendrel-batch writing where it should not: result files that are FIFOs or links (dangling
// ones too), a full disk (a file size limit of 0), a step that fails after the map is made,
// a summary another run holds, a job file that is a FIFO. Each run ends with a refusal and
// leaves what was there as it was: no file replaced, no link followed, none of the job's
// results written.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "batchjob.h"
#include "batchsummary.h"
#include "syntheticdata.h"

namespace {

struct Output
{
    int code = -1;
    QString err;
};

// Runs the program; through a shell when a file size limit is asked (ulimit -f).
Output run(const QStringList &args, const QString &fileLimit = QString())
{
    QProcess p;
    if (fileLimit.isEmpty()) {
        p.start(ZENDREL_BATCH_PROGRAM, args);
    } else {
        QStringList shell{"-c", "ulimit -f " + fileLimit + "; exec \"$0\" \"$@\"", ZENDREL_BATCH_PROGRAM};
        p.start("/bin/sh", shell + args);
    }
    Output o;
    // A run that waits on a FIFO never ends: far less than this is needed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        o.err = "did not finish";
        return o;
    }
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isFifo(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool exists(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

class TestBatchWrites : public QObject
{
    Q_OBJECT

private slots:
    void refusedAndNothingTouched_data();
    void refusedAndNothingTouched();
    void jobFileThatIsAFifo();

private:
    QTemporaryDir dir;
};

void TestBatchWrites::refusedAndNothingTouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("picture to a FIFO") << "picturefifo"
                                       << "is neither a regular file nor a character device";
    QTest::newRow("map TIFF to a FIFO") << "tifffifo"
                                        << "is neither a regular file nor a character device";
    QTest::newRow("plot through a dangling link") << "plotlink"
                                                  << "is a symbolic link";
    QTest::newRow("summary through a dangling link") << "summarylink"
                                                     << "is a symbolic link";
    QTest::newRow("picture on a full disk") << "picturelimit"
                                            << "the results could not be written";
    QTest::newRow("summary on a full disk") << "summarylimit"
                                            << "s.csv could not be written";
    QTest::newRow("plots step fails") << "plotsfail"
                                      << "the plots could not be saved";
    QTest::newRow("summary held by another run") << "summarylocked"
                                                 << "another run is writing the summary";
    QTest::newRow("summary there, overwrite false") << "summarythere"
                                                    << "No job was run";
    QTest::newRow("two rows at one energy") << "sameenergy"
                                            << "rows: Rows 1 and 2 have the same energy, 8313 eV";
    QTest::newRow("energies in keV") << "kev"
                                     << "warning: The rows' energies are all below 100 eV";
    // Every energy stays in the spectra's range: only the files' ENERGY lines show the swap.
    QTest::newRow("rows reversed against their files")
        << "reversed"
        << "rows[0].energy (row 1): 8475 eV, but its image's ENERGY line says 8313 eV";
}

void TestBatchWrites::refusedAndNothingTouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir folder(dir.filePath("XXXXXX"));
    const QDir work(folder.path());
    const QDir examples(ZENDREL_EXAMPLES);
    for (const QString &name : SyntheticData().fileNames() + QStringList{"example.json"})
        QVERIFY(QFile::copy(examples.filePath(name), work.filePath(name)));
    QJsonObject job = QJsonDocument::fromJson(contents(work.filePath("example.json"))).object();
    QJsonObject runKeys = job["run"].toObject();
    QStringList args{work.filePath("job.json")};
    QString limit;
    const QString map = work.filePath("example_map.dat");
    // What must be found unchanged after the run.
    QString kept;
    QByteArray keptBytes = "earlier\n";
    auto earlier = [&](const QString &name) {
        kept = work.filePath(name);
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(keptBytes);
    };
    SummaryLock lock;

    if (kind == "picturefifo" || kind == "tifffifo") {
        kept = work.filePath("p.fifo");
        QCOMPARE(mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        runKeys[kind == "picturefifo" ? "mapPicture" : "mapTiff"] = "p.fifo";
    } else if (kind == "plotlink") {
        QVERIFY(work.mkdir("pl"));
        QVERIFY(QFile::link("../victim.png", work.filePath("pl/Muts.png")));
        job["plots"] = QJsonObject{{"folder", "pl"}, {"width", 200}, {"height", 150}};
        runKeys["overwrite"] = false;
    } else if (kind == "summarylink") {
        QVERIFY(QFile::link("v.csv", work.filePath("s.csv")));
        args << "--summary" << work.filePath("s.csv");
    } else if (kind == "picturelimit") {
        earlier("picture.png");
        runKeys["mapPicture"] = "picture.png";
        runKeys.remove("write");
        limit = "0";
    } else if (kind == "summarylimit") {
        earlier("s.csv");
        runKeys.remove("write");
        runKeys["map"] = false;
        args << "--summary" << kept;
        limit = "0";
    } else if (kind == "plotsfail") {
        earlier("pl"); // a file where the plot folder should be
        job["plots"] = QJsonObject{{"folder", "pl"}, {"width", 200}, {"height", 150}};
    } else if (kind == "summarylocked" || kind == "summarythere") {
        const QString summary = work.filePath("s.csv");
        if (kind == "summarylocked") {
            QString error;
            QVERIFY2(lock.take(summary, error), qPrintable(error));
        } else {
            earlier("s.csv");
            runKeys["overwrite"] = false;
        }
        args << "--summary" << summary;
    }
    if (kind == "sameenergy" || kind == "kev" || kind == "reversed") {
        const QJsonArray given = job["rows"].toArray();
        QJsonArray rows = given;
        for (int i = 0; i < rows.size(); ++i) {
            QJsonObject row = rows[i].toObject();
            if (kind == "reversed")
                row["energy"] = given[given.size() - 1 - i].toObject()["energy"];
            else if (kind == "kev")
                row["energy"] = row["energy"].toDouble() / 1000;
            else if (i == 1)
                row["energy"] = rows[0].toObject()["energy"];
            rows[i] = row;
        }
        job["rows"] = rows;
    }
    job["run"] = runKeys;
    QFile f(work.filePath("job.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(job).toJson());
    f.close();

    const Output o = run(args, limit);
    QVERIFY2(o.code == BatchJob::NotPossible, qPrintable(QString::number(o.code) + ": " + o.err));
    QVERIFY2(o.err.contains(message), qPrintable(o.err));
    // Nothing of the job's results, nothing through a link, what was there kept.
    QVERIFY(!exists(map) || kind == "summarylimit" || kind == "picturelimit");
    QVERIFY(!exists(work.filePath("victim.png")));
    QVERIFY(!exists(work.filePath("v.csv")));
    if (kind.endsWith("fifo"))
        QVERIFY(isFifo(kept));
    else if (!kept.isEmpty())
        QCOMPARE(contents(kept), keptBytes);
    // No temporary file left behind.
    for (const QString &name : work.entryList(QDir::Hidden | QDir::Files))
        QVERIFY2(!name.contains(".new-"), qPrintable(name));
}

// A FIFO as the job file is refused at once: no open that waits for a writer.
void TestBatchWrites::jobFileThatIsAFifo()
{
    const QString fifo = dir.filePath("job.fifo");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList &args : {QStringList{fifo}, QStringList{"--check", fifo}}) {
        const Output o = run(args);
        QVERIFY2(o.code == BatchJob::InputFileProblem, qPrintable(o.err));
        QVERIFY2(o.err.contains("the job is not a file"), qPrintable(o.err));
    }
}

QTEST_GUILESS_MAIN(TestBatchWrites)
#include "tst_batchwrites.moc"
