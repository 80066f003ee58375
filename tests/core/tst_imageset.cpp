// The 2-D files of several rows read at once: the same data as one read each, in the
// order asked, with progress reports, and nothing kept when cancelled.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include "imageset.h"
#include "threadpolicy.h"
#include "samplefiles.h"
#include "workprogress.h"

using SampleFiles::writeImage;

class TestImageSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsLikeOneReadEach_data();
    void readsLikeOneReadEach();
    void cancelledKeepsNothing();

private:
    QTemporaryDir dir;
    QStringList paths;
};

void TestImageSet::initTestCase()
{
    QVERIFY(dir.isValid());
    // Five readable files of 20 to 24 by 10 pixels, at energies 8300 to 8340, with values that
    // differ by row and by position.
    for (int k = 0; k < 5; ++k) {
        const QString path = dir.filePath(QString("row%1.dat").arg(k + 1));
        QVERIFY(writeImage(
            path, 20 + k, 10, [k](int ix, int iy) { return 0.1 * k + 0.01 * ix - 0.002 * iy; }, 8300 + 10 * k));
        paths.append(path);
    }
    // missing.dat goes third, so a failed read sits among good ones; its entry must still appear,
    // carrying a read error.
    paths.insert(2, dir.filePath("missing.dat"));
}

void TestImageSet::readsLikeOneReadEach_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("one per core") << 0;
}

void TestImageSet::readsLikeOneReadEach()
{
    QFETCH(int, threads);
    // ThreadPolicy::limit is process-wide and 0 means one thread per core. It is put back before
    // any check can return early.
    ThreadPolicy::limit = threads;
    WorkProgress progress;
    QSignalSpy reports(&progress, &WorkProgress::progressed);
    QVector<ImageRead> reads;
    QVERIFY(ImageSet::read(paths, reads, &progress));
    ThreadPolicy::limit = 0;

    QCOMPARE(reads.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        A2DData alone;
        QStringList energies;
        // Each file read again on its own is the reference. The batched read must match it field
        // for field, and its pixels byte for byte.
        alone.readFile(paths[i], [&energies](const QString &e) { energies.append(e); });
        QCOMPARE(reads[i].path, paths[i]);
        QCOMPARE(reads[i].energies, energies);
        QCOMPARE(reads[i].data.readError, alone.readError);
        QCOMPARE(reads[i].data.nx, alone.nx);
        QCOMPARE(reads[i].data.ny, alone.ny);
        QCOMPARE(reads[i].data.comments, alone.comments);
        QCOMPARE(reads[i].data.pixels.size(), alone.pixels.size());
        QVERIFY(std::memcmp(reads[i].data.pixels.constData(), alone.pixels.constData(),
                            size_t(alone.pixels.size()) * sizeof(A2DPixel)) == 0);
    }
    QVERIFY(!reads[2].data.readError.isEmpty());
    QCOMPARE(reads[0].energies, QStringList{"8300"});

    // One report as each file begins, counted 1 to n whatever the order the threads take them in.
    QCOMPARE(reports.size(), paths.size());
    // Each report carries step, total and text. Sorting the steps removes the threads' order
    // before comparing.
    QList<int> steps;
    for (const QList<QVariant> &r : qAsConst(reports)) {
        steps.append(r.at(0).toInt());
        QCOMPARE(r.at(1).toInt(), paths.size());
        QVERIFY(r.at(2).toString().startsWith("Reading row") || r.at(2).toString().startsWith("Reading missing"));
    }
    std::sort(steps.begin(), steps.end());
    QCOMPARE(steps, QList<int>({1, 2, 3, 4, 5, 6}));
    QCOMPARE(ImageSet::readingText("/a/b/row3_8390eV.dat", 2, 6), QString("Reading row3_8390eV.dat, 2 of 6"));
}

void TestImageSet::cancelledKeepsNothing()
{
    // Cancelled as the second file begins: the read stops and returns nothing.
    ThreadPolicy::limit = 1;
    WorkProgress progress;
    connect(&progress, &WorkProgress::progressed, &progress, [&progress](int step) {
        if (step == 2)
            progress.cancel();
    });
    // reads starts with one entry, so an empty result shows that the cancelled read cleared it.
    QVector<ImageRead> reads(1);
    QVERIFY(!ImageSet::read(paths, reads, &progress));
    ThreadPolicy::limit = 0;
    QVERIFY(reads.isEmpty());
}

QTEST_GUILESS_MAIN(TestImageSet)
#include "tst_imageset.moc"
