#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "batchjob.h"

class TestBatchJob : public QObject
{
    Q_OBJECT

private slots:
    void keyGivenTwice_data();
    void keyGivenTwice();
    void filesThatAreNoFiles();
    void shiftsAndNoiseKept();
    void shiftsAndNoiseRefused_data();
    void shiftsAndNoiseRefused();
};

void TestBatchJob::keyGivenTwice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure"); // empty: accepted

    QTest::newRow("once") << QByteArray(R"({"run": {"map": true}, "rows": [{"use": true}, {"use": true}]})")
                          << QString();
    QTest::newRow("run twice") << QByteArray("{\"run\": {\"map\": true},\n \"run\": {\"lcf\": true}}")
                               << "line 2, column 2: the key \"run\" is given twice";
    QTest::newRow("inside run") << QByteArray(R"({"run": {"map": true, "map": false}})")
                                << "line 1, column 23: the key \"map\" is given twice";
    QTest::newRow("written with an escape")
        << QByteArray(R"({"run": {"map": true}, "r\u0075n": {"lcf": true}})") << "the key \"run\" is given twice";
    QTest::newRow("in a row") << QByteArray(R"({"run": {"map": true}, "rows": [{"use": true, "use": false}]})")
                              << "the key \"use\" is given twice";
    QTest::newRow("a value like a key")
        << QByteArray(R"({"run": {"map": true, "write": "run"}, "spectra": {"comment": "\"run\": x"}})")
        << QString();
}

// Qt's parser keeps the last of two equal keys silently; a job must say what it means once.
void TestBatchJob::keyGivenTwice()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    BatchJob job;
    BatchJob::Failure f;
    const bool ok = BatchJob::parse(text, "/tmp", job, f);
    QCOMPARE(ok, failure.isEmpty());
    if (!ok) {
        QCOMPARE(f.code, BatchJob::BadJob);
        QVERIFY2(f.text().contains(failure), qPrintable(f.text()));
    }
}

// The energy scale and noise keys are read as given; left out they stay unset.
void TestBatchJob::shiftsAndNoiseKept()
{
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY(BatchJob::parse(R"({"run": {"lcf": true}})", "/tmp", job, f));
    QVERIFY(!job.shifts[2].given && !job.imageShift.given && !job.counting.given && !job.alignGiven);

    const QByteArray text = R"({"shifts": {"reference1": -0.25, "target": 0.5, "blank": 1e-3, "images": -2},
        "alignEdges": {"spectrum": "reference2", "reference": "target", "criterion": "firstDerivatives",
                       "from": -20, "to": 40},
        "counting": {"counts": true, "gain": 2.5}, "lcfFitShift": true, "run": {"lcf": true}})";
    QVERIFY2(BatchJob::parse(text, "/tmp", job, f), qPrintable(f.text()));
    const double shifts[] = {-0.25, 0, 0.5, 1e-3};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(job.shifts[k].given, k != 1);
        QCOMPARE(job.shifts[k].value, shifts[k]);
    }
    QVERIFY(job.imageShift.given);
    QCOMPARE(job.imageShift.value, -2.0);
    QVERIFY(job.alignGiven);
    QCOMPARE(job.alignSpectrum, 1);
    QCOMPARE(job.alignReference, 2);
    QVERIFY(job.alignDerivatives.given && job.alignDerivatives.value);
    QCOMPARE(job.alignFrom.value, -20.0);
    QCOMPARE(job.alignTo.value, 40.0);
    QVERIFY(job.counting.given && job.counting.value);
    QCOMPARE(job.gain.value, 2.5);
    QVERIFY(job.lcfFitShift.given && job.lcfFitShift.value);
}

void TestBatchJob::shiftsAndNoiseRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure");

    QTest::newRow("unknown spectrum") << QByteArray(R"({"shifts": {"ref1": 1}})") << "shifts.ref1: unknown key";
    QTest::newRow("shift as text") << QByteArray(R"({"shifts": {"target": "0.5"}})")
                                   << "shifts.target: expected a number, found a text";
    QTest::newRow("gain zero") << QByteArray(R"({"counting": {"gain": 0}})")
                               << "counting.gain: expected a number above 0";
    QTest::newRow("counts as number") << QByteArray(R"({"counting": {"counts": 1}})")
                                      << "counting.counts: expected true or false, found a number";
    QTest::newRow("aligned onto itself") << QByteArray(R"({"alignEdges": {"spectrum": "reference1"}})")
                                         << "alignEdges.reference: the reference must be another spectrum";
    QTest::newRow("unknown criterion") << QByteArray(R"({"alignEdges": {"criterion": "peaks"}})")
                                       << "alignEdges.criterion: \"peaks\" is none of normalizedSpectra, firstDerivatives";
    QTest::newRow("fit shift as text") << QByteArray(R"({"lcfFitShift": "yes"})")
                                       << "lcfFitShift: expected true or false, found a text";
}

void TestBatchJob::shiftsAndNoiseRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    text.chop(1);
    text += R"(, "run": {"lcf": true}})";
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY(!BatchJob::parse(text, "/tmp", job, f));
    QCOMPARE(f.code, BatchJob::BadJob);
    QVERIFY2(f.text().startsWith(failure), qPrintable(f.text()));
}

// A FIFO as a spectrum or a 2-D file is refused at once, never opened; a dangling link
// named like a result file counts as a file that is there.
void TestBatchJob::filesThatAreNoFiles()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    BatchJob::Failure f;
    BatchJob job;
    QVERIFY(BatchJob::parse(R"({"spectra": {"target": "fifo"}, "run": {"lcf": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QCOMPARE(f.code, BatchJob::InputFileProblem);
    QVERIFY2(f.text().contains("spectra.target") && f.text().contains("not a regular file"), qPrintable(f.text()));

    QVERIFY(BatchJob::parse(R"({"rows": [{"image": "fifo"}], "run": {"map": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QVERIFY2(f.text().contains("rows[0].image (row 1)") && f.text().contains("not a regular file"),
             qPrintable(f.text()));

    QFile junk(dir.filePath("junk.dat"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is no image\n1 2\n");
    junk.close();
    QVERIFY(BatchJob::parse(R"({"rows": [{"image": "junk.dat"}], "run": {"map": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QVERIFY2(f.text().contains("not a 2-D data file"), qPrintable(f.text()));

    QCOMPARE(symlink(QFile::encodeName(dir.filePath("victim.txt")).constData(),
                     QFile::encodeName(dir.filePath("m_HGAlpha.dat")).constData()),
             0);
    for (const char *overwrite : {"false", "true"}) {
        QVERIFY(BatchJob::parse(QString(R"({"run": {"write": "m.dat", "overwrite": %1}})").arg(overwrite).toUtf8(),
                                dir.path(), job, f));
        QVERIFY(!job.checkFiles(f));
        QCOMPARE(f.code, BatchJob::NotPossible);
        QVERIFY2(f.text().contains("m_HGAlpha.dat is a symbolic link"), qPrintable(f.text()));
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("victim.txt")));
}

QTEST_GUILESS_MAIN(TestBatchJob)
#include "tst_batchjob.moc"
