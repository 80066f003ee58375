/*
 * Checks MapFile's text output and its file writing. format writes the header lines, a blank line,
 * then each image row of nx point lines followed by a blank line. line must give exactly the bytes
 * that QString::arg(double, 10) gives, and viaArg builds that reference. writeTo is streamed into
 * a device that runs out of room, and write is tried over an existing file, a missing directory, a
 * directory in the way, a read-only directory and the process file size limit. In each failing
 * case the tests expect the previous content to survive and, where checked, no other file to be
 * left beside the target.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

#include "mapfile.h"

namespace {

MapPoint point(double x, double y, double a, double t)
{
    MapPoint p;
    p.x = x;
    p.y = y;
    p.a = a;
    p.t = t;
    return p;
}

QByteArray viaArg(const MapPoint &p, double v1, double v2)
{
    // The reference layout is a space, x, a space, y, four spaces, then a, the valence v1 * a + v2
    // * (1 - a) and t, each right-aligned in 10 characters in arg's 'g' format. For example a =
    // 0.5, v1 = 2 and v2 = 3 give a valence of 2.5.
    return QString(" %1 %2    %3 %4 %5\n")
        .arg(p.x, 10)
        .arg(p.y, 10)
        .arg(p.a, 10)
        .arg(v1 * p.a + v2 * (1 - p.a), 10)
        .arg(p.t, 10)
        .toLatin1();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// A device that takes a few bytes and then fails, like a full disk.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself for writing, and room counts the bytes it will still accept.
    explicit FailingDevice(qint64 room) : room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Each call is all or nothing: a chunk larger than the remaining room fails whole and leaves
    // room unchanged. With room 10, a write of 8 succeeds and a following write of 3 fails.
    qint64 writeData(const char *, qint64 len) override
    {
        if (len > room)
            return -1;
        room -= len;
        return len;
    }

private:
    qint64 room;
};

} // namespace

class TestMapFile : public QObject
{
    Q_OBJECT

private slots:
    void twoByTwo();
    void fieldsAsArgFormatsThem_data();
    void fieldsAsArgFormatsThem();
    void fieldsMatchArgOnManyValues();
    void noMap();
    void largeMapIsStreamed();
    void writeReplacesWholeFile();
    void failedWriteKeepsPreviousFile();
    void fileSizeLimitKeepsPreviousFile();
};

void TestMapFile::twoByTwo()
{
    const QStringList header{"# 2D data", "#  AXIS 0 x   mm 0 2"};
    // three points for four pixels: the last is written as zeros
    const QVector<MapPoint> points{point(1, 2, 0.5, 1), point(2, 2, 1, 0.875), point(1, 3, 0, -0.125)};
    const QList<QByteArray> lines = MapFile::format(header, 2, 2, points, 2, 3).split('\n');
    // The missing fourth pixel has zero x, y, a and t, but its valence column is v1 * 0 + v2 * 1 =
    // 3, not 0. split turns each line end into a list boundary, so blank lines are empty entries.
    const QList<QByteArray> expected{
        "# 2D data",
        "#  AXIS 0 x   mm 0 2",
        "",
        "          1          2           0.5        2.5          1",
        "          2          2             1          2      0.875",
        "",
        "          1          3             0          3     -0.125",
        "          0          0             0          3          0",
        "",
        "", // after the last line end
    };
    QCOMPARE(lines, expected);

    // Only the valence column follows the valences of the moment.
    const QList<QByteArray> other = MapFile::format(header, 2, 2, points, 2, 4).split('\n');
    QCOMPARE(other.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> a = lines[i].simplified().split(' '), b = other[i].simplified().split(' ');
        QCOMPARE(a.size(), b.size());
        for (int c = 0; c < a.size(); ++c) {
            // After simplified and split, index 3 is the valence column, and every other column
            // must be byte-identical.
            if (c != 3)
                QCOMPARE(a[c], b[c]);
        }
    }
    // With v2 = 4, the first pixel's valence becomes 2 * 0.5 + 4 * 0.5 = 3.
    QCOMPARE(other[3], QByteArray("          1          2           0.5          3          1"));
}

void TestMapFile::fieldsAsArgFormatsThem_data()
{
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    // Halfway cases (1234565, 100000.5, ...) round away from zero, as Qt rounds them.
    const QVector<double> values{0.0,
                                 -0.0,
                                 0.25,
                                 -1.0,
                                 1234567.0,
                                 123456.0,
                                 0.000123456789,
                                 1e-5,
                                 1e-300,
                                 -2.5e-310,
                                 6.02214076e23,
                                 -0.1,
                                 2.0 / 3.0,
                                 99999.95,
                                 999999.5,
                                 inf,
                                 -inf,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::max(),
                                 1234565.0,
                                 -1234565.0,
                                 100000.5,
                                 12.34375,
                                 9999995.0,
                                 1234565e8,
                                 std::nextafter(1234565.0, 0.0)};
    for (int i = 0; i < values.size(); ++i)
        QTest::addRow("%d: %s", i, qPrintable(QString::number(values[i], 'g', 17))) << values[i];
}

void TestMapFile::fieldsAsArgFormatsThem()
{
    QFETCH(double, value);
    // The value goes into every field, with y negated and t tripled, to test sign and scale in
    // each column. The second call makes the valence v * v + 1.5 * (1 - v), which turns inf into
    // inf - inf = NaN.
    const MapPoint p = point(value, -value, value, value * 3);
    QCOMPARE(MapFile::line(p, 2, 3), viaArg(p, 2, 3));
    QCOMPARE(MapFile::line(p, value, 1.5), viaArg(p, value, 1.5));
}

// Random bit patterns, and short decimals at many scales with their neighbours, which
// hold many halfway cases.
void TestMapFile::fieldsMatchArgOnManyValues()
{
    // A fixed seed gives the same sampled values on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    int differences = 0;
    const auto check = [&](double v) {
        const MapPoint p = point(v, 0, 0, 0);
        // Only x varies here. The first four mismatching values are printed and any further ones
        // are only counted.
        if (MapFile::line(p, 2, 3) != viaArg(p, 2, 3) && ++differences < 5)
            qWarning() << QString::number(v, 'g', 17);
    };
    for (int i = 0; i < 100000; ++i) {
        // Raw 64-bit patterns cover NaNs, infinities, subnormals and every exponent, and memcpy
        // reinterprets the bits as a double.
        const quint64 bits = random.generate64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        check(v);
    }
    for (int i = 0; i < 30000; ++i) {
        // Up to seven decimal digits are scaled by 10^-12 .. 10^19, since bounded excludes its
        // upper end. Together with both neighbouring doubles, these values sit on or beside the
        // rounding boundaries of the six-digit output.
        const double digits = double(random.bounded(10000000));
        const double v = (random.bounded(2) ? -digits : digits) * std::pow(10.0, random.bounded(-12, 20));
        check(v);
        check(std::nextafter(v, 0.0));
        check(std::nextafter(v, HUGE_VAL));
    }
    QCOMPARE(differences, 0);
}

void TestMapFile::noMap()
{
    // With no pixels, only the header lines and one blank separator are written, and the given
    // point is ignored.
    QCOMPARE(MapFile::format({}, 0, 0, {}, 2, 3), QByteArray("\n"));
    QCOMPARE(MapFile::format({"# only"}, 0, 0, {point(1, 1, 1, 1)}, 2, 3), QByteArray("# only\n\n"));
}

// A map larger than one piece comes out whole and in order, and a device that fails part
// way is reported.
void TestMapFile::largeMapIsStreamed()
{
    // 30000 point lines of 59 bytes each, so the output spans many pieces.
    const int nx = 300, ny = 100;
    QVector<MapPoint> points;
    // x and y follow the pixel index and a and t change with every pixel, so a piece written twice
    // or out of order would change the bytes.
    for (int k = 0; k < nx * ny; ++k)
        points.append(point(k % nx, k / nx, k * 1e-5, 1 - k * 1e-6));
    const QByteArray bytes = MapFile::format({"# h"}, nx, ny, points, 2, 3);
    QByteArray expected = "# h\n\n";
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x)
            expected += viaArg(points[y * nx + x], 2, 3);
        expected += '\n';
    }
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);

    // Room for half the bytes makes the write fail part way. Room for exactly the formatted size
    // must succeed, so writeTo writes nothing beyond what format produces.
    FailingDevice full(bytes.size() / 2);
    QVERIFY(!MapFile::writeTo(full, {"# h"}, nx, ny, points, 2, 3));
    FailingDevice roomy(bytes.size());
    QVERIFY(MapFile::writeTo(roomy, {"# h"}, nx, ny, points, 2, 3));
}

void TestMapFile::writeReplacesWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("run1.dat");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old file is far longer than the new map, so any leftover tail would show up in the
        // comparison below.
        f.write(QByteArray(10000, 'x'));
    }
    const QVector<MapPoint> points{point(1, 2, 0.5, 1)};
    QVERIFY(MapFile::write(path, {"# c"}, 1, 1, points, 2, 3));
    QCOMPARE(readAll(path), MapFile::format({"# c"}, 1, 1, points, 2, 3));
    // Hidden entries are listed too, so a temporary file left beside the target fails this check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run1.dat"});
}

void TestMapFile::failedWriteKeepsPreviousFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QVector<MapPoint> points{point(1, 2, 0.5, 1)};

    // A missing parent directory is not created: the write fails and nothing appears.
    QVERIFY(!MapFile::write(dir.filePath("missing/out.dat"), {}, 1, 1, points, 2, 3));
    QVERIFY(!QFile::exists(dir.filePath("missing/out.dat")));

    // A directory in the way is not replaced, and no temporary file is left beside it.
    QVERIFY(QDir(dir.path()).mkdir("taken.dat"));
    QVERIFY(!MapFile::write(dir.filePath("taken.dat"), {}, 1, 1, points, 2, 3));
    QVERIFY(QFileInfo(dir.filePath("taken.dat")).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"taken.dat"});

    // An existing map in a directory that cannot be written keeps its content.
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    const QString path = dir.filePath("locked/old.dat");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous map\n");
    }
    // Only read and search rights remain, so no new entry can be made in the directory, while
    // old.dat itself stays writable. The write is still expected to fail and leave the old
    // content.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir.filePath("locked/probe"));
    // If the probe can be created, permissions do not bind this user, for example a superuser.
    // Rights are then restored so the temporary directory can be removed, and the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(dir.filePath("locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("permissions are not enforced for this user");
    }
    QVERIFY(!MapFile::write(path, {}, 1, 1, points, 2, 3));
    QCOMPARE(readAll(path), QByteArray("previous map\n"));
    // Write rights are restored so QTemporaryDir can delete the directory and its file.
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A write that fails part way (here at the process's file size limit, which binds every
// user) leaves the previous map in place and no temporary file behind.
void TestMapFile::fileSizeLimitKeepsPreviousFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("run1.dat");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous map\n");
    }
    // 10000 point lines format to far more than the 64 KiB limit set below, so the write must hit
    // the limit part way.
    const QVector<MapPoint> points(100 * 100);

    rlimit old;
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // With SIGXFSZ ignored, going past the limit makes the write call fail instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool written = MapFile::write(path, {"# h"}, 100, 100, points, 2, 3);
    // The limit and the handler are restored before any check, because a failing QVERIFY returns
    // at once and would leave them in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(readAll(path), QByteArray("previous map\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run1.dat"});
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_GUILESS_MAIN(TestMapFile)
#include "tst_mapfile.moc"
