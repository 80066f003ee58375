/*
 * Tests for Histgram, which spreads values over binCount equal bins whose centres run from the
 * first to the second number given to layout, and counts the rest in below and above. layout reads
 * the bin count from text, truncates it, and holds it at 1000000. It makes no bins for counts
 * under 2 or for text that is not a positive number, and it clears every count. add then places
 * one value. write puts one line per bin, between a below line and an above line, into a file
 * named after a map file. The tests read the public fields directly after each call, so they
 * depend on those names and on bins keeping its size across add.
 */
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <limits>

#include "histgram.h"

namespace {

// Infinities and NaN are fed to add to check that they land in an outside counter rather than in a
// bin index computed from them.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where one value went: -1 below, binCount above, else its bin.
int placeOf(Histgram &h, double value)
{
    // placeOf records all three counters before add and then reports which one grew by exactly
    // one. It returns -2 when none did, which no data row expects, so a value that vanished or was
    // counted twice fails the comparison.
    const int below = h.below;
    const int above = h.above;
    // This copy keeps the old counts while add changes h.bins. The loop indexes both with the same
    // k, so add must not resize bins.
    const QVector<int> bins = h.bins;
    h.add(value);
    if (h.below == below + 1)
        return -1;
    if (h.above == above + 1)
        return h.binCount;
    for (int k = 0; k < h.bins.size(); ++k)
        if (h.bins.at(k) == bins.at(k) + 1)
            return k;
    return -2;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // A missing file reads as the text <missing>, so a failed write shows in the comparison output
    // instead of as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestHistgram : public QObject
{
    Q_OBJECT

private slots:
    void constructedEmpty();
    void layoutFromTypedNumbers();
    void countsValues_data();
    void countsValues();
    void binCountFromText_data();
    void binCountFromText();
    void noBinsCountsOutside_data();
    void noBinsCountsOutside();
    void zeroWidthBins();
    void writesOneLinePerBar();
    void writeNames_data();
    void writeNames();
    void failedWriteKeepsOldFile();
};

void TestHistgram::constructedEmpty()
{
    Histgram h;
    QCOMPARE(h.binCount, 0);
    QVERIFY(h.bins.isEmpty());
    QCOMPARE(h.lowEdge, 0.0);
    QCOMPARE(h.highEdge, 0.0);
    QCOMPARE(h.binWidth, 0.0);
    QCOMPARE(h.maxCount + h.below + h.above, 0);

    // Empty texts: no bins; values still count outside.
    h.layout(0, 0, QString());
    QCOMPARE(h.binCount, 0);
    h.add(1);
    h.add(-1);
    QCOMPARE(h.above, 1);
    QCOMPARE(h.below, 1);
}

void TestHistgram::layoutFromTypedNumbers()
{
    Histgram h;
    // This value is counted before any layout; the last check of this test shows that layout
    // clears it.
    h.add(2.0); // before the layout: no bins yet
    h.layout(1.5, 3.5, QStringLiteral("41.7"));
    // 41.7 is truncated to 41 bins. With centres from 1.5 to 3.5, the width is (3.5 - 1.5) / (41 -
    // 1) = 0.05. The edges sit half a width outside the end centres: 1.5 - 0.025 = 1.475 and 3.5 +
    // 0.025 = 3.525. QCOMPARE compares doubles fuzzily, so rounding in these sums does not matter.
    QCOMPARE(h.binCount, 41);
    QCOMPARE(h.bins, QVector<int>(41, 0));
    QCOMPARE(h.binWidth, 0.05);
    QCOMPARE(h.lowEdge, 1.475);
    QCOMPARE(h.highEdge, 3.525);
    QCOMPARE(h.above + h.below + h.maxCount, 0);
}

void TestHistgram::countsValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("place");

    // With 41 bins of 0.05 from 1.475, 2.5 gives (2.5 - 1.475) / 0.05 = 20.5, which is bin 20, and
    // 3.52 gives 40.9, which is bin 40. 3.6 lies past 3.525, so it counts above and is reported as
    // 41.
    QTest::newRow("first centre") << 1.5 << 0;
    QTest::newRow("middle") << 2.5 << 20;
    QTest::newRow("last bin") << 3.52 << 40;
    QTest::newRow("above") << 3.6 << 41;
    // 1.45 lies half a width under lowEdge yet is expected in bin 0, while 1.4, one and a half
    // widths under, counts below. NaN is expected below, and values far past the int range still
    // land above.
    QTest::newRow("under one width below: first bin") << 1.45 << 0;
    QTest::newRow("below") << 1.4 << -1;
    QTest::newRow("infinity") << kInf << 41;
    QTest::newRow("minus infinity") << -kInf << -1;
    QTest::newRow("not a number") << kNaN << -1;
    QTest::newRow("huge") << 1e300 << 41;
    QTest::newRow("huge negative") << -1e300 << -1;
    QTest::newRow("beyond int") << 1.475 + 0.05 * 3e9 << 41;
}

void TestHistgram::countsValues()
{
    QFETCH(double, value);
    Histgram h;
    h.layout(1.5, 3.5, QStringLiteral("41"));
    QTEST(placeOf(h, value), "place");
    // After one add, exactly one of the three is 1: below, above, or maxCount when a bin took the
    // value.
    QCOMPARE(h.below + h.above + h.maxCount, 1);
}

void TestHistgram::binCountFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("binCount");

    QTest::newRow("truncated") << "41.7" << 41;
    QTest::newRow("two") << "2" << 2;
    // A count of one bin or less gives no bins at all, as do texts that are not positive numbers.
    // 1e12 and inf are held at 1000000.
    QTest::newRow("one") << "1" << 0;
    QTest::newRow("just under two") << "1.99" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("not a number") << "many" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("nan") << "nan" << 0;
    QTest::newRow("absurd") << "1e12" << 1000000;
    QTest::newRow("infinite") << "inf" << 1000000;
}

void TestHistgram::binCountFromText()
{
    QFETCH(QString, text);
    QFETCH(int, binCount);
    Histgram h;
    h.layout(1.5, 3.5, text);
    QCOMPARE(h.binCount, binCount);
    QCOMPARE(h.bins.size(), binCount);
    // Width and edges must stay finite even for the rows that make no bins.
    QVERIFY(std::isfinite(h.binWidth));
    QVERIFY(std::isfinite(h.lowEdge));
}

void TestHistgram::noBinsCountsOutside_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("below");
    // Without bins, a value is split at the first layout number, 1.5: under it counts below, over
    // it counts above, and NaN counts below.
    QTest::newRow("under from") << 1.0 << 1;
    QTest::newRow("over from") << 2.0 << 0;
    QTest::newRow("not a number") << kNaN << 1;
}

void TestHistgram::noBinsCountsOutside()
{
    QFETCH(double, value);
    Histgram h;
    h.layout(1.5, 3.5, QStringLiteral("1"));
    h.add(value);
    QTEST(h.below, "below");
    QCOMPARE(h.below + h.above, 1);
    QCOMPARE(h.maxCount, 0);
}

void TestHistgram::zeroWidthBins()
{
    // From equal to To: every bin has width 0, and values fall below or above it.
    Histgram h;
    // With from and to both 2.0 the width is 0. So 1.9 counts below, 2.1 counts above (returned as
    // binCount, 5), and no bin is touched.
    h.layout(2.0, 2.0, QStringLiteral("5"));
    QCOMPARE(h.binWidth, 0.0);
    QCOMPARE(placeOf(h, 1.9), -1);
    QCOMPARE(placeOf(h, 2.1), 5);
    QCOMPARE(h.bins, QVector<int>(5, 0));
}

void TestHistgram::writesOneLinePerBar()
{
    QTemporaryDir dir;
    Histgram h;
    h.layout(1.5, 3.5, QStringLiteral("41"));
    // Against 41 bins of 0.05 from 1.475: 1.4 goes below, 1.5 and 1.52 go to bin 0, 2.5 goes to
    // bin 20, and 3.6, 3.7 and 9 go above.
    const double values[] = {1.4, 1.5, 1.52, 2.5, 3.6, 3.7, 9};
    for (double v : values)
        h.add(v);

    QVERIFY(h.write(dir.filePath("run1.dat"), QStringLiteral("HGAlpha")));
    const QList<QByteArray> lines = contents(dir.filePath("run1_HGAlpha.dat")).split('\n');
    // 41 bin lines plus a below line and an above line make 43, each ended by a newline.
    QCOMPARE(lines.size(), 43 + 1); // the last line end leaves an empty tail
    QVERIFY(lines.last().isEmpty());
    // Each line is low edge, centre, high edge, two spaces, then the count. The below line is
    // drawn as a bar one width under the first bin, from 1.425 to 1.475, and the above line one
    // width past the last.
    QCOMPARE(lines.at(0), QByteArray("1.425 1.45 1.475  1"));
    QCOMPARE(lines.at(1), QByteArray("1.475 1.5 1.525  2"));
    QCOMPARE(lines.at(21), QByteArray("2.475 2.5 2.525  1"));
    QCOMPARE(lines.at(42), QByteArray("3.525 3.55 3.575  3"));
    int sum = 0;
    for (int i = 0; i < 43; ++i)
        sum += lines.at(i).split(' ').last().toInt();
    // Summing the last field of all 43 lines gives back every value added, so none was lost or
    // counted twice.
    QCOMPARE(sum, int(std::size(values)));

    // Without bins: just the two overflow lines.
    Histgram empty;
    QVERIFY(empty.write(dir.filePath("run1.dat"), QStringLiteral("HGThick")));
    QCOMPARE(contents(dir.filePath("run1_HGThick.dat")), QByteArray("0 0 0  0\n0 0 0  0\n"));
}

void TestHistgram::writeNames_data()
{
    QTest::addColumn<QString>("mapName");
    QTest::addColumn<QString>("histName");
    QTest::newRow("suffix") << "run1.dat"
                            << "run1_HGAlpha.dat";
    QTest::newRow("no suffix") << "run1"
                               << "run1_HGAlpha.";
    QTest::newRow("two suffixes") << "run1.map.txt"
                                  << "run1.map_HGAlpha.txt";
}

void TestHistgram::writeNames()
{
    QFETCH(QString, mapName);
    QFETCH(QString, histName);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    Histgram h;
    QVERIFY(h.write(dir.filePath("sub/" + mapName), QStringLiteral("HGAlpha")));
    QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{histName});
}

void TestHistgram::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    Histgram h;
    h.layout(1.5, 3.5, QStringLiteral("41"));
    // A directory that does not exist makes write return false.
    QVERIFY(!h.write(dir.filePath("no/such/dir/run1.dat"), QStringLiteral("HGAlpha")));

    // A write that fails part way (here: a file size limit, as a full disk would) leaves
    // the previous file as it was.
    const QString old = dir.filePath("run1_HGAlpha.dat");
    {
        // This earlier file must survive the failed write below unchanged.
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous\n");
    }
    rlimit saved;
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails instead, as it would on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 200 bytes is less than the 43 lines, of nearly 20 bytes each, that 41 bins produce.
    small.rlim_cur = 200;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool written = h.write(dir.filePath("run1.dat"), QStringLiteral("HGAlpha"));
    // The limit and the handler are restored before any check, because a failing QVERIFY returns
    // at once and would leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(contents(old), QByteArray("previous\n"));
    // Listing hidden files too shows that the failed write left no other file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run1_HGAlpha.dat"});
}

QTEST_GUILESS_MAIN(TestHistgram)
#include "tst_histgram.moc"
