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
