// The map file's number fields against QString::arg(double, 10), on the values a map holds
// most (positions, fractions, valences, thickness ratios) and on exact halfway cases, which
// Qt rounds away from zero.
#include <QtTest>

#include <QRandomGenerator>

#include <cmath>

#include "mapfile.h"

namespace {

QByteArray viaArg(const MapPoint &p, double v1, double v2)
{
    return QString(" %1 %2    %3 %4 %5\n")
        .arg(p.x, 10)
        .arg(p.y, 10)
        .arg(p.a, 10)
        .arg(v1 * p.a + v2 * (1 - p.a), 10)
        .arg(p.t, 10)
        .toLatin1();
}

} // namespace

class TestMapFileDiff : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreArgsFields_data();
    void fieldsAreArgsFields();
    void fileIsTheLineByLineText_data();
    void fileIsTheLineByLineText();
};

void TestMapFileDiff::fieldsAreArgsFields_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("fractions") << -0.5 << 1.5;
    QTest::newRow("thickness ratios") << 0.0 << 2.0;
    QTest::newRow("positions") << -5000.0 << 5000.0;
    QTest::newRow("tiny") << -1e-4 << 1e-4;
    QTest::newRow("large") << -1e9 << 1e9;
}

void TestMapFileDiff::fieldsAreArgsFields()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QRandomGenerator random(quint32(qint64(from * 7 + to)));
    QString mismatch;
    auto check = [&](double x, double y, double a, double t) {
        MapPoint p;
        p.x = x;
        p.y = y;
        p.a = a;
        p.t = t;
        const QByteArray fast = MapFile::line(p, 2, 3), plain = viaArg(p, 2, 3);
        if (fast != plain && mismatch.isEmpty())
            mismatch = QString::fromLatin1(fast + " instead of " + plain);
    };
    for (int i = 0; i < 40000; ++i) {
        auto value = [&] { return from + (to - from) * random.generateDouble(); };
        check(value(), value(), value(), value());
        // Exact halfway cases: seven digits ending in 5 that are a double. D = q * 5^j with q
        // odd ends in 5, and D / 10^j = q / 2^j is exact.
        const int j = random.bounded(1, 10);
        const qint64 five = qint64(std::pow(5.0, j));
        qint64 q = qint64(random.bounded(1000000, 9999999)) / five | 1;
        while (q * five >= 10000000)
            q -= 2;
        while (q * five < 1000000)
            q += 2;
        const double tie = std::ldexp(double(q), -j);
        const double wholeTie = double(q * five) * std::pow(10.0, random.bounded(0, 9)); // exact below 2^53
        check(tie, -tie, wholeTie, std::nextafter(tie, 0.0));
    }
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestMapFileDiff::fileIsTheLineByLineText_data()
{
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::addColumn<int>("points");
    // Enough lines for several parts formatted at once, whose ends fall inside image rows;
    // a map with fewer points than pixels; image rows without pixels.
    QTest::newRow("333 x 157") << 333 << 157 << 333 * 157;
    QTest::newRow("points missing") << 1000 << 40 << 1000 * 40 - 12345;
    QTest::newRow("one long row") << 70000 << 1 << 70000;
    QTest::newRow("rows without pixels") << 0 << 3 << 0;
}

void TestMapFileDiff::fileIsTheLineByLineText()
{
    QFETCH(int, nx);
    QFETCH(int, ny);
    QFETCH(int, points);
    QRandomGenerator random(11);
    QVector<MapPoint> map(points);
    for (MapPoint &p : map) {
        p.x = random.bounded(2000) * 0.5;
        p.y = random.bounded(2000) * 0.25;
        p.a = random.generateDouble();
        p.t = random.generateDouble() * 2;
    }
    const QStringList header{QStringLiteral("# first"), QString::fromUtf8("# \u00b5m")};
    QByteArray plain = header.join('\n').toLocal8Bit() + "\n\n";
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            const int k = y * nx + x;
            plain += viaArg(k < map.size() ? map.at(k) : MapPoint(), 2, 3.5);
        }
        plain += '\n';
    }
    QCOMPARE(MapFile::format(header, nx, ny, map, 2, 3.5), plain);
}

QTEST_GUILESS_MAIN(TestMapFileDiff)
#include "tst_mapfile_diff.moc"
