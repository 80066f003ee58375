/*
 * Feeds awkward and hostile input to the spectrum reader AXafsData and the 2-D image reader
 * A2DData. Random files are checked point for point against plainRead, a whole-line reader built
 * on TextLine. Other cases cover FIFOs, links, folders and devices, which InputFile::refusal turns
 * away before reading, very long lines from real and sparse files, and counted intensity and
 * spacing problems with their warnings. Image files are checked for record counts against the AXIS
 * header, for an overlong line and by the header check. The POSIX calls mkfifo, symlink and sparse
 * files need a Unix-like system.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "a2ddata.h"
#include "axafsdata.h"
#include "inputfile.h"
#include "textline.h"

namespace {

// QVERIFY inside a helper returns only from the helper; the failure is recorded but the calling
// slot runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The spectrum reader as it was first written, whole lines through TextLine::tokens(): the
// reference the piecewise reader must match point for point.
QVector<XafsPoint> plainRead(const QString &path)
{
    QVector<XafsPoint> points;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return points;
    // The rule as plainRead applies it: the default spacing holds until a "D=" token followed by
    // another token sets a new one.
    double d = 3.1355316;
    bool dataStarted = false;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList tokens = TextLine::tokens(line);
        // A row is data only after a line holding Offset and only with more than four tokens; the
        // Offset line itself never counts, since the flag is set after the row test.
        if (dataStarted && tokens.size() > 4) {
            XafsPoint p;
            p.angle = TextLine::number(tokens.at(1));
            p.energy = 12.398424360387684 / (std::sin(p.angle / 180 * 3.1415926535) * (d + d)) * 1000;
            const double i0 = TextLine::number(tokens.at(3));
            const double i = TextLine::number(tokens.at(4));
            p.mut = i != 0 && i0 / i > 0 ? std::log(i0 / i) : 0;
            points.append(p);
        }
        // Offset must be a whole token, so "Offset2" does not start the data.
        if (tokens.contains(QStringLiteral("Offset")))
            dataStarted = true;
        // The point is built before the spacing is read, so a "D=" on a data row acts from the
        // next row on.
        const int h = tokens.indexOf(QStringLiteral("D="));
        if (h >= 0 && h + 1 < tokens.size())
            d = TextLine::number(tokens.at(h + 1));
    }
    return points;
}

// A sparse file of size bytes of NULs: one line, no line end, nothing stored on disk.
bool sparse(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

QByteArray spectrumHeader(const char *spacing = "D= 3.1355316")
{
    return QByteArray("Sample\n") + spacing + "\nAngle Offset\n";
}

} // namespace

class TestBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void spectrumLinesAsTheWholeLineRule();
    void notRegularFilesAreRefused_data();
    void notRegularFilesAreRefused();
    void longLinesCostTheColumnsOnly();
    void affectedPointsAreCounted();
    void spacingWithoutFiniteEnergiesIsNotValid_data();
    void spacingWithoutFiniteEnergiesIsNotValid();
    void imageRecordsAgainstAnnouncedCounts();
    void imageLineTooLongIsRefused();
    void imageHeaderCheck();
};

// Random lines of numbers, keywords, junk and every kind of blank: the reader that splits
// in pieces takes the same points, to the last bit, as whole lines split by the rule.
void TestBadFiles::spectrumLinesAsTheWholeLineRule()
{
    // The fixed seed 14 makes the 60 random files the same on every run. The blanks include CR,
    // no-break space and ideographic space, and the 70000-digit token is far longer than any
    // number the reader takes.
    const QStringList numbers{"3.1", "10", "0", "-2.5", "nan", "inf", "1e309", "x", "12.5", "1000", "7", "+4e-3"};
    const QStringList keywords{"Offset", "D=", "D= 3.13", "D= -3", "D=3", "Offset2", "x"};
    const QStringList blanks{" ", "  ", "\t", "\r", QString(QChar(0x00a0)), QString(QChar(0x3000))};
    const QString longToken(70000, QLatin1Char('9'));
    QRandomGenerator random(14);
    QTemporaryDir dir;
    int compared = 0;
    for (int file = 0; file < 60; ++file) {
        QString text = "Sample" + blanks[random.bounded(blanks.size())] + "Angle Offset\n";
        const int lines = random.bounded(1, 60);
        for (int l = 0; l < lines; ++l) {
            QStringList tokens;
            const int count = random.bounded(0, 9);
            for (int t = 0; t < count; ++t)
                tokens << numbers[random.bounded(numbers.size())];
            // About one line in ten gets a keyword at a random place, one in three a leading
            // blank, one in four a CR LF end.
            if (random.bounded(10) == 0)
                tokens.insert(random.bounded(tokens.size() + 1), keywords[random.bounded(keywords.size())]);
            // The long token only where the format does not read it.
            if (tokens.size() >= 5 && random.bounded(5) == 0)
                tokens << longToken;
            if (random.bounded(3) == 0)
                text += blanks[random.bounded(blanks.size())];
            for (const QString &t : qAsConst(tokens))
                text += t + blanks[random.bounded(blanks.size())];
            text += random.bounded(4) == 0 ? "\r\n" : "\n";
        }
        const QString path = dir.filePath(QString("s%1.dat").arg(file));
        put(path, text.toUtf8());
        const QVector<XafsPoint> expected = plainRead(path);
        AXafsData xafs;
        xafs.readFile(path);
        if (xafs.readError.contains("more than"))
            continue; // the long token landed in a column the format reads (after "D=", or where the locale's
                      // codec does not take U+3000 for a blank): refused, see longLinesCostTheColumnsOnly

        if (xafs.readError.contains("not valid")) {
            // "D=" 0 or a word: the whole-line reader's energies say why.
            QVERIFY(std::any_of(expected.begin(), expected.end(),
                                [](const XafsPoint &p) { return !std::isfinite(p.energy); }));
            QVERIFY(xafs.points.isEmpty());
            continue;
        }
        QCOMPARE(xafs.points.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY(sameBits(xafs.points[i].angle, expected[i].angle));
            QVERIFY(sameBits(xafs.points[i].energy, expected[i].energy));
            QVERIFY(sameBits(xafs.points[i].mut, expected[i].mut));
        }
        // Only files with at least one point count, and at least 15 of the 60 must be compared, so
        // a run that refuses or skips everything cannot pass.
        compared += expected.isEmpty() ? 0 : 1;
    }
    QVERIFY2(compared >= 15, qPrintable(QString::number(compared)));
}

void TestBadFiles::notRegularFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to a fifo") << "link";
    QTest::newRow("folder") << "folder";
    QTest::newRow("/dev/zero") << "/dev/zero";
    QTest::newRow("/dev/urandom") << "/dev/urandom";
}

// Refused before anything is read, in both readers, with a message that says so; the
// spectrum read before stays.
void TestBadFiles::notRegularFilesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    if (kind == "fifo" || kind == "link") {
        path = dir.filePath("fifo");
        // The FIFO has no writer; the refusal has to come from the file's type, before any read.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "link") {
            // The link target is relative and resolves inside the temporary folder.
            QCOMPARE(symlink("fifo", QFile::encodeName(dir.filePath("link")).constData()), 0);
            path = dir.filePath("link");
        }
    } else if (kind == "folder") {
        path = dir.path();
    } else if (!QFileInfo::exists(path)) {
        QSKIP("no such device here");
    }
    QVERIFY(InputFile::refusal(path).contains("not a regular file"));

    const QString good = dir.filePath("good.dat");
    put(good, spectrumHeader() + "1 20 0 100 50 0\n");
    AXafsData xafs;
    QVERIFY(xafs.readFile(good));
    // Unlike a file that opens but has no data, a refused path keeps the earlier file's path and
    // its single point.
    QVERIFY(!xafs.readFile(path));
    QVERIFY2(xafs.readError.contains(path) && xafs.readError.contains("not a regular file"),
             qPrintable(xafs.readError));
    QCOMPARE(xafs.path, good);
    QCOMPARE(xafs.points.size(), 1);

    A2DData image;
    QVERIFY(!image.readFile(path));
    QVERIFY2(image.readError.contains("not a regular file"), qPrintable(image.readError));
}

// A line of 16 MB of "1 " reads without holding it; a 128 MB line of NULs (a sparse file,
// as "truncate -s" makes) is one token the format does not read; a number longer than the
// reader takes refuses the file with the line's number.
void TestBadFiles::longLinesCostTheColumnsOnly()
{
    QTemporaryDir dir;
    const QString ones = dir.filePath("ones.dat");
    {
        QFile f(ones);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(spectrumHeader());
        // 2^20 copies of "1 " written 8 times: about 16 MB and over 8 million tokens on one line,
        // which must give one point.
        const QByteArray block = QByteArray("1 ").repeated(1 << 20);
        for (int i = 0; i < 8; ++i)
            f.write(block);
        f.write("\n");
    }
    AXafsData xafs;
    QVERIFY(xafs.readFile(ones));
    QCOMPARE(xafs.points.size(), 1);

    const QString zeros = dir.filePath("zeros.dat");
    // 128 MB of NULs with no line end and no Offset: no point and no error message.
    QVERIFY(sparse(zeros, qint64(128) << 20));
    QVERIFY(!xafs.readFile(zeros));
    QVERIFY(xafs.readError.isEmpty()); // simply no spectrum
    QVERIFY(xafs.points.isEmpty());

    const QString longNumber = dir.filePath("long.dat");
    put(longNumber,
        spectrumHeader() + "1 20 0 100 50\n1 " + QByteArray(AXafsData::kLongestNumber + 1, '5') + " 0 100 50\n");
    QVERIFY(!xafs.readFile(longNumber));
    QVERIFY2(xafs.readError.contains("line 5"), qPrintable(xafs.readError));
    QVERIFY(!xafs.valid);
}

// Intensities of 0, negative or not finite keep the values the rules give, and are counted.
void TestBadFiles::affectedPointsAreCounted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("i.dat");
    // Row 1 has I = 0, row 2 has I0 = I = 0, row 3 a negative I0, rows 4 and 5 a NaN or an
    // infinite value. Each point is counted once, giving 2 zero, 1 negative and 2 non-finite.
    put(path, spectrumHeader() + "1 20 0 100 0\n1 20.1 0 0 0\n1 20.2 0 -5 50\n1 20.3 0 nan 50\n"
                                 "1 20.4 0 100 inf\n1 20.5 0 100 50\n");
    AXafsData xafs;
    QVERIFY(xafs.readFile(path));
    QCOMPARE(xafs.points.size(), 6);
    QCOMPARE(xafs.zeroIntensityPoints, 2);
    QCOMPARE(xafs.negativeIntensityPoints, 1);
    QCOMPARE(xafs.nonFiniteIntensityPoints, 2);
    QCOMPARE(xafs.badSpacingPoints, 0);
    QCOMPARE(xafs.points[0].mut, 0.0);
    QCOMPARE(xafs.warning(), path + ": of 6 points, 2 with an intensity of 0, 1 with a negative intensity, 2 with "
                                    "an intensity that is not a finite number; their values are used as read.");

    // Counts start again on each read, so a clean file leaves no warning.
    put(path, spectrumHeader() + "1 20 0 100 50\n");
    QVERIFY(xafs.readFile(path));
    QVERIFY(xafs.warning().isEmpty());

    // A negative spacing still gives finite, negative energies, so the file is read and both
    // points are counted as read with that spacing.
    put(path, spectrumHeader("D= -3") + "1 20 0 100 50\n1 21 0 100 50\n");
    QVERIFY(xafs.readFile(path));
    QCOMPARE(xafs.warning(), path + ": of 2 points, 2 read with the lattice spacing \"D= -3\"; their values are "
                                    "used as read.");
}

void TestBadFiles::spacingWithoutFiniteEnergiesIsNotValid_data()
{
    QTest::addColumn<QByteArray>("spacing");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("not a number") << QByteArray("nan");
    QTest::newRow("a word") << QByteArray("abc");
}

void TestBadFiles::spacingWithoutFiniteEnergiesIsNotValid()
{
    QFETCH(QByteArray, spacing);
    QTemporaryDir dir;
    const QString path = dir.filePath("d.dat");
    // Each spacing leaves no finite energy, and the refusal must name the path, the "D=" text and
    // "not valid".
    put(path, spectrumHeader("D= " + spacing) + "1 20 0 100 50\n");
    AXafsData xafs;
    QVERIFY(!xafs.readFile(path));
    QVERIFY(!xafs.valid);
    QVERIFY2(xafs.readError.contains(path) && xafs.readError.contains("D= " + spacing) &&
                 xafs.readError.contains("not valid"),
             qPrintable(xafs.readError));
}

namespace {

// Two AXIS lines give the counts, then records "x y 50 100" in row-major order (x = k mod nx, y =
// k / nx); qMax keeps a count of 0 from dividing by zero.
QByteArray imageText(int nx, int ny, int records)
{
    QByteArray text =
        "# AXIS 0 X pixel 0 1 " + QByteArray::number(nx) + "\n# AXIS 1 Y pixel 0 1 " + QByteArray::number(ny) + "\n";
    for (int k = 0; k < records; ++k)
        text += QByteArray::number(k % qMax(nx, 1)) + " " + QByteArray::number(k / qMax(nx, 1)) + " 50 100\n";
    return text;
}

} // namespace

void TestBadFiles::imageRecordsAgainstAnnouncedCounts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("i.dat");
    A2DData image;
    put(path, imageText(4, 2, 8));
    QVERIFY(image.readFile(path));
    // 4 × 2 announces 8 records, and 8 records give no warning.
    QVERIFY(image.countWarning(2).isEmpty());

    put(path, imageText(4, 2, 11));
    QVERIFY(image.readFile(path));
    // 11 records against 8 announced are reported with numbers in the current locale's format,
    // which the expected text also uses.
    QCOMPARE(image.countWarning(2), QString("row 2: %1 records, %2 announced; the records beyond are not mapped.")
                                        .arg(QLocale().toString(11), QLocale().toString(8)));

    // 8192 × 4096 announces 33554432 records; three records leave most pixels without one, and the
    // warning says so.
    put(path, imageText(8192, 4096, 3));
    QVERIFY(image.readFile(path));
    QCOMPARE(image.announcedRecords(), qint64(33554432));
    QVERIFY2(
        image.countWarning(1).startsWith(
            QString("row 1: 3 records, %1 announced; the pixels without a record").arg(QLocale().toString(33554432))),
        qPrintable(image.countWarning(1)));
}

// A sparse file of NULs is one line: refused at the longest line, not read into memory.
void TestBadFiles::imageLineTooLongIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zeros.dat");
    QVERIFY(sparse(path, qint64(A2DData::kLongestLine) + (1 << 20)));
    A2DData image;
    QVERIFY(!image.readFile(path));
    QVERIFY(image.pixels.isEmpty());
    QCOMPARE(image.readError, A2DData::lineTooLong(path));
    QVERIFY(!image.readFileByTextStream(path));
    QCOMPARE(image.readError, A2DData::lineTooLong(path));
}

// What zendrel-batch --check asks of a 2-D file, without reading its records.
void TestBadFiles::imageHeaderCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.dat");
    QString error;
    put(path, imageText(4, 2, 8));
    QVERIFY2(A2DData::checkHeader(path, error), qPrintable(error));
    // A line that is not a header, a single AXIS line with one record, a full header with no
    // records, and an empty file must each fail, with a message naming the path.
    for (const QByteArray &junk :
         {QByteArray("junk\n"), QByteArray("# AXIS 0 X pixel 0 1 4\n0 0 1\n"), imageText(4, 2, 0), QByteArray()}) {
        put(path, junk);
        QVERIFY(!A2DData::checkHeader(path, error));
        QVERIFY2(error.contains(path) && error.contains("not a 2-D data file"), qPrintable(error));
    }
    // A folder is refused as not a regular file, as the readers do.
    QVERIFY(!A2DData::checkHeader(dir.path(), error));
    QVERIFY(error.contains("not a regular file"));
}

QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
