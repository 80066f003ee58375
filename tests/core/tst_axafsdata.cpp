/*
 * Exercises AXafsData: reading spectrum files (where data begins, which tokens a row uses, the
 * "D=" lattice spacing, angle to energy), the ranges kept while reading, what a second or failed
 * read does to what was held, the Victoreen line fits of the pre- and post-edge regions, and the
 * normalized look-ups built on those lines. Fixtures come from the ZENDREL_TEST_DATA folder or are
 * written by write() into a temporary folder. Energies and fit coefficients are mostly compared
 * bit for bit with sameBits, so any change in the reader's order of floating-point operations
 * shows.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "axafsdata.h"

namespace {

const QString kData = QStringLiteral(ZENDREL_TEST_DATA);

// Written as the reader evaluates it ((d + d), the division by 180 first), so the result is
// bit-identical and not just close; for 16.47843° and d = 3.1355316 it gives about 6970.0494.
double energyOf(double angle, double d)
{
    // Bragg's law in the order of operations of the reader, with π to ten decimals.
    return 12.398424360387684 / (std::sin(angle / 180 * 3.1415926535) * (d + d)) * 1000;
}

// Unlike ==, this tells -0.0 from 0.0 and treats two identical NaNs as equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A spectrum that lies exactly on given Victoreen lines below 8000 eV and above 8500 eV.
QVector<XafsPoint> onLines(double preC0, double preC3, double preC4, double postC0, double postC3, double postC4)
{
    QVector<XafsPoint> points;
    // Seventeen energies, 6000 to 10000 in steps of 250: 6000..8000 on the pre line, 8250..10000
    // on the post line. With the default limits 8000 and 8500, which are not in either region, the
    // pre fit gets 8 points, the post fit 6, and 8250 is in neither.
    for (double e = 6000; e <= 10000; e += 250) {
        const double l = kHcEvAngstrom / e;
        XafsPoint p;
        p.energy = e;
        // Each line is c0 + c3·l³ + c4·l⁴ in l = kHcEvAngstrom / e.
        p.mut = e < 8250 ? preC0 + preC3 * l * l * l + preC4 * l * l * l * l
                         : postC0 + postC3 * l * l * l + postC4 * l * l * l * l;
        points.append(p);
    }
    return points;
}

} // namespace

class TestAXafsData : public QObject
{
    Q_OBJECT

private slots:
    void constructedEmpty();
    void angleToEnergy();
    void rowRules();
    void latticeSpacingFromHeader_data();
    void latticeSpacingFromHeader();
    void withoutData_data();
    void withoutData();
    void secondFileReplaces();
    void missingFileKeepsSpectrum();
    void crLfLineEnds();
    void fitsVictoreenLines();
    void fitRegionsExcludeTheirLimits();
    void fewFitPointsGiveNonFinite();
    void normalizedAtPoints();
    void normalizedAtFewPoints();
    void downwardScanReadsLikeUpward();
    void normalizedRangeWidens();

private:
    QString write(const QByteArray &content);
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Files are numbered xafs1.dat, xafs2.dat and so on, so each call gets a new name; a failed open
// returns an empty path, which readFile then fails on.
QString TestAXafsData::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("xafs%1.dat").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

void TestAXafsData::constructedEmpty()
{
    const AXafsData x;
    QVERIFY(!x.valid);
    QVERIFY(x.path.isEmpty());
    QVERIFY(x.points.isEmpty());
    QCOMPARE(x.preEEnd, 8000.0);
    QCOMPARE(x.postEStart, 8500.0);
    QCOMPARE(x.minE, 0.0);
    QCOMPARE(x.maxMut, 0.0);
    // Before any fit the lines are defined: the thickness ratio may read the edge jumps.
    AXafsData y;
    y.edgeE = 8333;
    QCOMPARE(y.edgeJump1(), 0.0);
    QCOMPARE(y.edgeJump2(), 0.0);
    QCOMPARE(y.vic1(8000), 0.0);
}

void TestAXafsData::angleToEnergy()
{
    const double d = 3.1355316;
    const double e = energyOf(16.47843, d);
    // The same energy in the textbook order, to rounding.
    QVERIFY(std::fabs(e - 12.398424360387684 / (2 * d * std::sin(16.47843 * 3.1415926535 / 180)) * 1000) < 1e-9);
    QVERIFY(std::fabs(e - 6970.0494) < 1e-4);

    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_rows.dat"));
    QCOMPARE(x.points.first().angle, 16.47843);
    // The reader's first energy must equal energyOf's result to the bit.
    QVERIFY(sameBits(x.points.first().energy, e));
}

void TestAXafsData::rowRules()
{
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_rows.dat"));
    QVERIFY(x.valid);
    QCOMPARE(x.path, kData + "/xafs_rows.dat");

    // The "Offset" line is not data, the 4-token row is skipped, the 7-token row uses
    // tokens 2, 4 and 5, a second "Offset" line is data, a "D=" acts from the next row on.
    struct Row
    {
        double angle, d, mut;
    };
    const double d0 = 3.1355316;
    // Each entry is the expected angle, the spacing in force on that row and μt = ln(I0/I); rows
    // whose ratio is zero, undefined or negative read as 0.
    const Row rows[] = {
        {16.47843, d0, std::log(2.0)},
        {16.6, d0, std::log(4.0)},
        {16.7, d0, 0}, // I = 0
        {16.8, d0, 0}, // I0 = 0
        {16.9, d0, 0}, // I0 and I of opposite sign
        {17.0, 3.13551, std::log(2.0)},
        {17.1, 3.13551, std::log(2.0)}, // a lone "D=" at the end changes nothing
        {17.2, 3.13551, std::log(2.0)}, // "D= 3.0" on a data row acts after it
        {17.3, 3.0, std::log(4.0)},
    };
    QCOMPARE(x.points.size(), int(std::size(rows)));
    for (int i = 0; i < x.points.size(); ++i) {
        const XafsPoint &p = x.points.at(i);
        QCOMPARE(p.angle, rows[i].angle);
        // The row index is the failure message, so a mismatch names its row.
        QVERIFY2(sameBits(p.energy, energyOf(rows[i].angle, rows[i].d)), qPrintable(QString::number(i)));
        QCOMPARE(p.mut, rows[i].mut);
    }

    // The ranges are the exact extremes of the points.
    QCOMPARE(x.minAngle, 16.47843);
    QCOMPARE(x.maxAngle, 17.3);
    QCOMPARE(x.minMut, 0.0);
    QCOMPARE(x.maxMut, std::log(4.0));
    // Energy falls as the angle rises, but the spacing changes partway through, so the extremes
    // need not be at the first or last row; they are found by scanning.
    double minE = 1e300, maxE = -1e300;
    for (const XafsPoint &p : qAsConst(x.points)) {
        minE = std::min(minE, p.energy);
        maxE = std::max(maxE, p.energy);
    }
    QCOMPARE(x.minE, minE);
    QCOMPARE(x.maxE, maxE);
}

// "D=" counts only as its own token followed by another; glued to the number or alone at the end
// of a line it is ignored and the default 3.1355316 stays. It is read on any line, the Offset line
// included, and a later one replaces an earlier one.
void TestAXafsData::latticeSpacingFromHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<double>("d");

    QTest::newRow("given") << QByteArray("Mono Si(111) D= 3.13551 more\n") << 3.13551;
    QTest::newRow("absent") << QByteArray("Mono Si(111)\n") << 3.1355316;
    QTest::newRow("lone at line end") << QByteArray("Mono Si(111) D=\n") << 3.1355316;
    QTest::newRow("glued to the number") << QByteArray("Mono D=3.0\n") << 3.1355316;
    QTest::newRow("on the Offset line") << QByteArray("Offset 1 2 3 4 D= 3.0\n") << 3.0;
    QTest::newRow("later line wins") << QByteArray("D= 3.0\nD= 3.2\n") << 3.2;
}

void TestAXafsData::latticeSpacingFromHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(double, d);
    AXafsData x;
    // After the header comes the Offset line, then one five-token row at 15° whose energy shows
    // the spacing in force.
    QVERIFY(x.readFile(write(header + "Offset\n1 15.0 1 100 50\n")));
    QCOMPARE(x.points.size(), 1);
    QVERIFY(sameBits(x.points.first().energy, energyOf(15.0, d)));
}

// Each content leaves no point: no Offset line, Offset spelled in lower case (the keyword is
// case-sensitive), only a four-token row after Offset, or an empty file.
void TestAXafsData::withoutData_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no Offset") << QByteArray("D= 3.1\n1 15.0 1 100 50\n");
    QTest::newRow("offset in lower case") << QByteArray("offset\n1 15.0 1 100 50\n");
    QTest::newRow("no data row") << QByteArray("Offset 1 2 3 4 5\n1 15.0 1 100\n\n");
    QTest::newRow("empty") << QByteArray();
}

void TestAXafsData::withoutData()
{
    QFETCH(QByteArray, content);
    AXafsData x;
    // A good spectrum is read first, so the case shows that a file that opens but has no data
    // clears what was held: path becomes the new file and the ranges go back to their ±1e300
    // seeds.
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    const QString path = write(content);
    QVERIFY(!x.readFile(path));
    QVERIFY(!x.valid);
    QCOMPARE(x.path, path);
    QVERIFY(x.points.isEmpty());
    QCOMPARE(x.minAngle, 1e300);
    QCOMPARE(x.maxE, -1e300);
    QCOMPARE(x.minMut, 1e300);
}

// A second read replaces the points and ranges; 29 points become 9, none appended.
void TestAXafsData::secondFileReplaces()
{
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    QCOMPARE(x.points.size(), 29);
    QVERIFY(x.readFile(kData + "/xafs_rows.dat"));
    QCOMPARE(x.points.size(), 9);
    QCOMPARE(x.minAngle, 16.47843);
    QCOMPARE(x.maxAngle, 17.3);
}

void TestAXafsData::missingFileKeepsSpectrum()
{
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    const double vic1C0 = x.vic1C0;
    const double minE = x.minE;
    const QString missing = m_dir.filePath("missing.dat");
    // ignoreMessage expects this exact debug line; when the file cannot be opened everything
    // stays, the fitted vic1C0 included.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Can't open a XAFS file \"%1\"").arg(missing)));
    QVERIFY(!x.readFile(missing));
    QVERIFY(x.valid);
    QCOMPARE(x.path, kData + "/xafs_ascending.dat");
    QCOMPARE(x.points.size(), 29);
    QCOMPARE(x.minE, minE);
    QCOMPARE(x.vic1C0, vic1C0);
}

void TestAXafsData::crLfLineEnds()
{
    QFile f(kData + "/xafs_ascending.dat");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray lf = f.readAll();
    // The fixture has no CR to begin with, so the replace makes every line end in exactly CR LF.
    QVERIFY(!lf.contains('\r'));
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");

    AXafsData a, b;
    QVERIFY(a.readFile(kData + "/xafs_ascending.dat"));
    QVERIFY(b.readFile(write(crlf)));
    QCOMPARE(b.points.size(), a.points.size());
    for (int i = 0; i < a.points.size(); ++i) {
        QVERIFY(sameBits(a.points.at(i).energy, b.points.at(i).energy));
        QVERIFY(sameBits(a.points.at(i).mut, b.points.at(i).mut));
    }
}

// pre2/post2 are fits without a constant, vic1/vic2 fits with one. On lines whose constant is 0
// both must find the same c3 and c4, and the jump at l0 = kHcEvAngstrom / 8333 is the
// post-minus-pre difference of the c3 and c4 terms.
void TestAXafsData::fitsVictoreenLines()
{
    AXafsData x;
    x.edgeE = 8333;

    // Lines without constant: the two-term and three-term fits find the same lines.
    x.points = onLines(0, 0.02, -0.003, 0, 0.05, -0.004);
    x.fitVictoreens();
    QVERIFY(std::fabs(x.pre2C3 - 0.02) < 1e-9);
    QVERIFY(std::fabs(x.pre2C4 + 0.003) < 1e-9);
    QVERIFY(std::fabs(x.post2C3 - 0.05) < 1e-9);
    QVERIFY(std::fabs(x.post2C4 + 0.004) < 1e-9);
    QVERIFY(std::fabs(x.vic1C0) < 1e-6);
    QVERIFY(std::fabs(x.vic1C3 - 0.02) < 1e-6);
    QVERIFY(std::fabs(x.vic2C4 + 0.004) < 1e-6);
    const double l0 = kHcEvAngstrom / 8333;
    const double jump = (0.05 - 0.02) * l0 * l0 * l0 + (-0.004 + 0.003) * l0 * l0 * l0 * l0;
    QVERIFY(std::fabs(x.edgeJump1() - jump) < 1e-9);
    QVERIFY(std::fabs(x.edgeJump2() - jump) < 1e-8);

    // With a constant the three-term lines still pass through their regions' points.
    x.points = onLines(0.4, 0.02, -0.003, 1.3, 0.05, -0.004);
    x.fitVictoreens();
    QVERIFY(std::fabs(x.vic1C0 - 0.4) < 1e-6);
    QVERIFY(std::fabs(x.vic2C0 - 1.3) < 1e-6);
    // Residuals are checked only inside the two regions; the point at 8250 lies on the post line
    // but belongs to neither fit.
    for (const XafsPoint &p : qAsConst(x.points)) {
        if (p.energy < x.preEEnd)
            QVERIFY(std::fabs(x.vic1(p.energy) - p.mut) < 1e-10);
        if (p.energy > x.postEStart)
            QVERIFY(std::fabs(x.vic2(p.energy) - p.mut) < 1e-10);
    }
    // edgeJump2 is exactly the three-term lines' difference at 8333.
    QCOMPARE(x.edgeJump2(), x.vic2(8333) - x.vic1(8333));
}

void TestAXafsData::fitRegionsExcludeTheirLimits()
{
    AXafsData a;
    QVERIFY(a.readFile(kData + "/xafs_ascending.dat"));
    // The limits sit exactly on points 3 and 24, so whether a region includes its limit decides
    // whether those points enter the fits.
    a.preEEnd = a.points.at(3).energy;
    a.postEStart = a.points.at(24).energy;
    a.fitVictoreens();

    // Changing the points exactly at the limits changes no coefficient.
    AXafsData b = a;
    b.points[3].mut = 100;
    b.points[24].mut = -100;
    b.fitVictoreens();
    // Pointers to members walk all ten coefficients with one loop.
    for (auto field :
         {&AXafsData::pre2C3, &AXafsData::pre2C4, &AXafsData::post2C3, &AXafsData::post2C4, &AXafsData::vic1C0,
          &AXafsData::vic1C3, &AXafsData::vic1C4, &AXafsData::vic2C0, &AXafsData::vic2C3, &AXafsData::vic2C4}) {
        // The finite check keeps sameBits from passing just because both sides hold the same NaN.
        QVERIFY(std::isfinite(a.*field));
        QVERIFY(sameBits(a.*field, b.*field));
    }

    // One point further in, the change shows.
    b.points[2].mut = 100;
    b.fitVictoreens();
    QVERIFY(!sameBits(a.vic1C0, b.vic1C0));
}

void TestAXafsData::fewFitPointsGiveNonFinite()
{
    // No point below the pre-edge end: the lines are undetermined, and nothing stops
    // the computation.
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    // No energy is below 0, so the pre-edge fit has no points; its coefficients come out
    // non-finite while the post-edge ones stay finite.
    x.preEEnd = 0;
    x.fitVictoreens();
    QVERIFY(!std::isfinite(x.pre2C3));
    QVERIFY(!std::isfinite(x.vic1C0));
    QVERIFY(std::isfinite(x.vic2C0));
}

void TestAXafsData::normalizedAtPoints()
{
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    const XafsPoint &first = x.points.first();
    const XafsPoint &last = x.points.last();

    // At the first point the look-up is exactly the point's normalized value; inside, values are
    // linear between neighbours, so a midpoint gives their mean.
    QCOMPARE(x.normalizedAt(first.energy), x.normalizedMut(first));
    for (int i : {5, 17}) {
        const XafsPoint &p = x.points.at(i);
        QVERIFY(std::fabs(x.normalizedAt(p.energy) - x.normalizedMut(p)) < 1e-12);
        // Half way between two points: the mean of their normalized values.
        const XafsPoint &q = x.points.at(i + 1);
        const double mid = (p.energy + q.energy) / 2;
        QVERIFY(std::fabs(x.normalizedAt(mid) - (x.normalizedMut(p) + x.normalizedMut(q)) / 2) < 1e-12);
    }
    QVERIFY(std::fabs(x.normalizedAt(last.energy) - x.normalizedMut(last)) < 1e-12);
    // Even 0.001 eV outside the points gives exactly 0.
    QCOMPARE(x.normalizedAt(last.energy + 0.001), 0.0);
    QCOMPARE(x.normalizedAt(first.energy - 0.001), 0.0);

    // The scale: about 0 before the edge, about 1 well after it.
    QVERIFY(std::fabs(x.normalizedAt(7910)) < 0.05);
    QVERIFY(std::fabs(x.normalizedAt(8560) - 1) < 0.05);
}

void TestAXafsData::normalizedAtFewPoints()
{
    AXafsData x;
    QCOMPARE(x.normalizedAt(8000), 0.0); // no points at all

    // A single point gives 0 even at its own energy.
    QVERIFY(x.readFile(write("Offset\n1 15.0 1 100 50\n")));
    QCOMPARE(x.points.size(), 1);
    QCOMPARE(x.normalizedAt(x.points.first().energy), 0.0);
}

void TestAXafsData::downwardScanReadsLikeUpward()
{
    AXafsData up, down;
    QVERIFY(up.readFile(kData + "/xafs_ascending.dat"));
    QVERIFY(down.readFile(kData + "/xafs_descending.dat"));
    QCOMPARE(down.points.size(), up.points.size());
    // Points stay in file order.
    QCOMPARE(down.points.first().energy, up.points.last().energy);

    // The energies are one below and one above the data, every point, and a point a third of the
    // way from each point to the next: 29 + 28 + 2 = 59 in all.
    QVector<double> energies{up.points.first().energy - 1, up.points.last().energy + 1};
    for (int i = 0; i < up.points.size(); ++i) {
        energies << up.points.at(i).energy;
        if (i + 1 < up.points.size())
            energies << (up.points.at(i).energy * 2 + up.points.at(i + 1).energy) / 3;
    }

    // The fits sum in another order, so the lines agree only to rounding (the normal
    // equations of four pre-edge points are ill-conditioned).
    for (double e : qAsConst(energies))
        QVERIFY2(std::fabs(down.normalizedAt(e) - up.normalizedAt(e)) < 1e-6, qPrintable(QString::number(e)));

    // On the same lines the look-up gives the very same numbers.
    for (auto field : {&AXafsData::vic1C0, &AXafsData::vic1C3, &AXafsData::vic1C4, &AXafsData::vic2C0,
                       &AXafsData::vic2C3, &AXafsData::vic2C4})
        down.*field = up.*field;
    int inside = 0;
    for (double e : qAsConst(energies)) {
        const double expected = up.normalizedAt(e);
        QVERIFY2(sameBits(down.normalizedAt(e), expected), qPrintable(QString::number(e)));
        inside += expected != 0;
    }
    // More than 50 of the 59 energies must give a nonzero value, so the bitwise check is not made
    // on zeros alone.
    QVERIFY(inside > 50);
}

void TestAXafsData::normalizedRangeWidens()
{
    AXafsData x;
    QVERIFY(x.readFile(kData + "/xafs_ascending.dat"));
    x.edgeE = 8333;

    double min = 1e300, max = -1e300;
    // Points 2 to 4, both ends included, widen min and max with (μt − vic1) / edgeJump2.
    x.normalizedRange(x.points.at(2).energy, x.points.at(4).energy, min, max);
    QVector<double> v;
    for (int i = 2; i <= 4; ++i)
        v << (x.points.at(i).mut - x.vic1(x.points.at(i).energy)) / x.edgeJump2();
    QCOMPARE(min, *std::min_element(v.begin(), v.end()));
    QCOMPARE(max, *std::max_element(v.begin(), v.end()));

    // Seeds already wider stay; an empty interval changes nothing.
    min = -5;
    max = 5;
    x.normalizedRange(7000, 12000, min, max);
    QCOMPARE(min, -5.0);
    QCOMPARE(max, 5.0);
    x.normalizedRange(12000, 13000, min, max);
    QCOMPARE(min, -5.0);
}

QTEST_GUILESS_MAIN(TestAXafsData)
#include "tst_axafsdata.moc"
