// The fast reader of two-dimensional data files against the plain Qt form of the line rule:
// QTextStream lines in text mode, QString::simplified().split(' '), QString::toDouble. Every
// number is compared by its bit pattern, every comment character by character, and the
// energy comments by the moment they are reported.
#include <QtTest>

#include <QRandomGenerator>
#include <QTextCodec>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "a2ddata.h"
#include "textline.h"

namespace {

// Comparing bit patterns tells -0 from +0 and treats NaNs with equal bits as equal, where == would
// not.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// What a data file holds by the plain rule, read the straightforward way.
struct Outcome
{
    // Comments are kept whole, as read, in file order.
    QStringList comments;
    QVector<quint64> values; // x, y, i1, i0 of every record, as bits
    int nx = 0;
    int ny = 0;
    QStringList energies; // "token@records read so far"

    // Every field must match, including the order of the comments and of the energies.
    bool operator==(const Outcome &o) const
    {
        return comments == o.comments && values == o.values && nx == o.nx && ny == o.ny && energies == o.energies;
    }
};

// The reference reader. A file that cannot be opened gives an empty Outcome.
Outcome readPlainly(const QString &path)
{
    Outcome out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    // QTextStream decodes with the locale's codec, which otherLocaleCodecs changes.
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        // simplified() trims and collapses whitespace, and splitting an empty string gives one
        // empty token, so t.first() exists even for a blank line.
        const QStringList t = line.simplified().split(QLatin1Char(' '));
        // A comment is any line whose first token starts with '#'; the unsimplified line is kept.
        if (t.first().startsWith(QLatin1Char('#'))) {
            out.comments.append(line);
            // An axis comment needs at least 8 tokens, with the count at token 7: "# AXIS 0 x mm 0
            // 1 2" sets nx to 2. The keyword must be its own token, matched in any case; an index
            // other than 0 or 1 is ignored, and one that does not parse reads as 0.
            if (t.size() > 7 && t.at(1).toUpper() == QLatin1String("AXIS")) {
                if (t.at(2).toInt() == 0)
                    out.nx = t.at(7).toInt();
                else if (t.at(2).toInt() == 1)
                    out.ny = t.at(7).toInt();
            } else if (t.size() > 3 && t.at(1).toUpper() == QLatin1String("ENERGY")) {
                // For "# ENERGY = 8390" the value is token 3, "8390", tagged with the number of
                // records read so far (values.size() / 4).
                out.energies.append(t.at(3) + QLatin1Char('@') + QString::number(out.values.size() / 4));
            }
            continue;
        }
        // Lines of one or two tokens, blank lines among them, give no record.
        if (t.size() < 3)
            continue;
        for (int i = 0; i < 3; ++i)
            out.values.append(bitsOf(t.at(i).toDouble()));
        out.values.append(bitsOf(t.size() > 3 ? t.at(3).toDouble() : 1.0));
    }
    return out;
}

Outcome readFast(const QString &path)
{
    Outcome out;
    A2DData data;
    // The callback tags each energy with the records held when it is reported, so the comparison
    // also checks when each energy comment is reached.
    data.readFile(path, [&](const QString &energy) {
        out.energies.append(energy + QLatin1Char('@') + QString::number(data.pixels.size()));
    });
    out.comments = data.comments;
    out.nx = data.nx;
    out.ny = data.ny;
    for (const A2DPixel &p : qAsConst(data.pixels))
        out.values << bitsOf(p.x) << bitsOf(p.y) << bitsOf(p.i1) << bitsOf(p.i0);
    return out;
}

QString describe(const Outcome &a, const Outcome &b)
{
    // Counts of every field of both outcomes, followed by the first differing value or, failing
    // that, the first differing comment.
    QString text = QStringLiteral("comments %1/%2 records %3/%4 nx %5/%6 ny %7/%8 energies %9/%10")
                       .arg(a.comments.size())
                       .arg(b.comments.size())
                       .arg(a.values.size() / 4)
                       .arg(b.values.size() / 4)
                       .arg(a.nx)
                       .arg(b.nx)
                       .arg(a.ny)
                       .arg(b.ny)
                       .arg(a.energies.join(','))
                       .arg(b.energies.join(','));
    for (int i = 0; i < qMin(a.values.size(), b.values.size()); ++i)
        if (a.values.at(i) != b.values.at(i))
            return text + QStringLiteral("; first difference at record %1 field %2").arg(i / 4).arg(i % 4);
    for (int i = 0; i < qMin(a.comments.size(), b.comments.size()); ++i)
        if (a.comments.at(i) != b.comments.at(i))
            return text + QStringLiteral("; comment %1 differs").arg(i);
    return text;
}

// Random pieces of text, from one fixed seed.
class Maker
{
public:
    // A seeded QRandomGenerator gives the same sequence on every run, so every generated file can
    // be reproduced.
    explicit Maker(quint32 seed) : random(seed) {}

    // The result lies in [0, n); n must be positive.
    int below(int n) { return int(random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QByteArray digits(int n)
    {
        QByteArray d;
        for (int i = 0; i < n; ++i)
            d += char('0' + below(10));
        return d;
    }

    // A decimal in any of the forms a data file may hold.
    QByteArray decimal()
    {
        // 30% of decimals get a sign, 70% of those a minus. Forms 0 to 2 are special; forms 3 to 9
        // are built from digits, form 3 with an integer part of up to 25 digits and form 4 with a
        // fraction of up to 23.
        QByteArray t;
        if (chance(30))
            t += chance(70) ? '-' : '+';
        const int form = below(10);
        if (form == 0) {
            // Digits of a random double's bit pattern, as printf would print them.
            double v;
            const quint64 b = random.generate64();
            std::memcpy(&v, &b, sizeof v);
            // Infinities and NaNs are replaced, since printf would print them as words.
            if (!std::isfinite(v))
                v = 1.5;
            static const char *const kFormats[] = {"%.17g", "%.16g", "%.15g", "%.6g", "%.20e", "%.3e"};
            char text[64];
            // The magnitude is printed, so any sign comes only from the prefix.
            std::snprintf(text, sizeof text, kFormats[below(6)], std::fabs(v));
            return t + QByteArray(text);
        }
        if (form == 1) {
            // Near the limits: subnormals, the largest doubles, underflow and overflow.
            static const char *const kEdges[] = {"4.9406564584124654e-324",
                                                 "2.4703282292062327e-324",
                                                 "2.4703282292062328e-324",
                                                 "1e-310",
                                                 "2.2250738585072011e-308",
                                                 "2.2250738585072014e-308",
                                                 "1.7976931348623157e308",
                                                 "1.7976931348623158e308",
                                                 "1.7976931348623159e308",
                                                 "1e309",
                                                 "1e-400",
                                                 "0e999",
                                                 "0.0000",
                                                 "9007199254740993",
                                                 "9007199254740992.5",
                                                 "900719925474099.25",
                                                 "123456789012345678",
                                                 "1234567890123456789",
                                                 "12345678901234567890",
                                                 "0.1",
                                                 "1e22",
                                                 "1e23",
                                                 "8.589973e9",
                                                 "5e-324",
                                                 "3e-324",
                                                 "2e-324"};
            // The index range comes from the table's own size.
            return t + kEdges[below(int(sizeof kEdges / sizeof *kEdges))];
        }
        if (form == 2) {
            // Halfway between two doubles: 2^k + the half step, in full.
            const int k = 53 + below(10);
            // 2^k for k from 53 to 62, printed with no fraction and half the time followed by
            // ".5"; k = 53 gives 9007199254740992 or 9007199254740992.5.
            QByteArray n = QByteArray::number(std::ldexp(1.0, k), 'f', 0);
            return t + n + (chance(50) ? "" : ".5");
        }
        QByteArray mantissa;
        // 85% of these get an integer part, a fifth of them led by three zeros.
        if (!chance(15))
            mantissa += (chance(20) ? QByteArray("000") : QByteArray()) + digits(1 + below(form == 3 ? 25 : 9));
        // When there is no integer part the fraction is always added, with at least one digit, so
        // the mantissa is never a bare point.
        if (chance(60) || mantissa.isEmpty())
            mantissa += '.' + digits(below(form == 4 ? 24 : 8) + (mantissa.isEmpty() ? 1 : 0));
        t += mantissa;
        if (chance(35)) {
            t += chance(50) ? 'e' : 'E';
            if (chance(50))
                t += chance(50) ? '-' : '+';
            // The exponent is either 1 to 6 random digits, leading zeros possible, or a number
            // below 400 or below 30.
            t += chance(10) ? digits(1 + below(6)) : QByteArray::number(below(chance(20) ? 400 : 30));
        }
        return t;
    }

    // A token that may be anything made of number characters: mostly not a number.
    QByteArray junk()
    {
        // sizeof counts the closing NUL, but below(15) picks only among the 15 characters before
        // it.
        static const char kChars[] = "0123456789+-.eE";
        QByteArray t;
        const int n = 1 + below(8);
        for (int i = 0; i < n; ++i)
            t += kChars[below(15)];
        return t;
    }

    // A token from the wider world: words, "inf", "nan", hex, commas, odd characters.
    QByteArray word()
    {
        // Adjacent literals join into one entry, so "a\x0b" "b" is one word; the split also stops
        // a hex escape from swallowing the character after it, as "\x001" would.
        static const char *const kWords[] = {"inf",
                                             "-inf",
                                             "+inf",
                                             "INF",
                                             "nan",
                                             "NaN",
                                             "-nan",
                                             "0x1A",
                                             "1,5",
                                             "1.5x",
                                             "#",
                                             "#x",
                                             "e",
                                             "E5",
                                             "Infinity",
                                             "1e5e5",
                                             "--1",
                                             "+-2",
                                             ".",
                                             "-",
                                             "+",
                                             "1e",
                                             "1e+",
                                             ".e1",
                                             "1d5",
                                             "\xc2\xb5m",
                                             "\xe3\x80\x80",
                                             "\xc2\xa0",
                                             "a\x0b"
                                             "b",
                                             "c\x0c"
                                             "d",
                                             "\x00"
                                             "1",
                                             "1\x00",
                                             "\x7f"};
        const int n = int(sizeof kWords / sizeof *kWords);
        const int i = below(n);
        // Some entries hold NUL bytes: take their length from the literal table.
        static const int kLengths[] = {3, 4, 4, 3, 3, 3, 4, 4, 3, 4, 1, 2, 1, 2, 8, 5, 3,
                                       3, 1, 1, 1, 2, 3, 3, 3, 3, 3, 2, 3, 3, 2, 2, 1};
        Q_STATIC_ASSERT(sizeof kLengths / sizeof *kLengths == sizeof kWords / sizeof *kWords);
        return QByteArray(kWords[i], kLengths[i]);
    }

    QByteArray separator()
    {
        // Single spaces dominate; tabs and mixed runs appear less often.
        static const char *const kPlain[] = {" ", " ", " ", "  ", "\t", " \t "};
        return kPlain[below(6)];
    }

    // One line of a data file, plain or adversarial.
    QByteArray line()
    {
        QByteArray l;
        // Of 100 kinds, 0 to 3 give a blank line, 4 to 7 an axis comment, 8 and 9 an energy
        // comment, 10 to 12 another comment, and the rest data lines, those from 75 up
        // adversarial.
        const int kind = below(100);
        if (kind < 4)
            return QByteArray(); // a blank line
        if (kind < 8)
            return "# AXIS " + QByteArray::number(below(3)) + " x mm 0 1 " + QByteArray::number(below(2000)) +
                   (chance(20) ? QByteArray(" extra") : QByteArray());
        if (kind < 10)
            return (chance(50) ? "# ENERGY = " : "#\tenergy at ") + decimal();
        if (kind < 13)
            return "#" + (chance(50) ? QByteArray(" comment ") : QByteArray()) + decimal() + separator() + word();
        if (chance(10))
            l += separator();
        const int tokens = 1 + below(6);
        const bool adversarial = kind >= 75;
        for (int i = 0; i < tokens; ++i) {
            // Between adversarial tokens, one separator in ten is a vertical tab or a multi-byte
            // sequence instead of plain whitespace.
            if (i > 0)
                l += adversarial && chance(10) ? QByteArray(chance(50) ? "\x0b" : "\xc2\xa0") : separator();
            if (!adversarial)
                l += chance(95) ? decimal() : junk();
            else
                l += chance(40) ? decimal() : (chance(50) ? junk() : word());
        }
        if (chance(10))
            l += separator();
        if (adversarial && chance(10))
            l += '\r';
        return l;
    }

    QByteArray file(int lines)
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += line() + (chance(3) ? "\r\n" : "\n");
        return text;
    }

private:
    QRandomGenerator random;
};

} // namespace

class TestTextLineDiff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numberFromBytesIsQtsConversion();
    void randomFilesReadAsQtReadsThem_data();
    void randomFilesReadAsQtReadsThem();
    void awkwardFilesReadAsQtReadsThem_data();
    void awkwardFilesReadAsQtReadsThem();
    void otherLocaleCodecs_data();
    void otherLocaleCodecs();
    void roomForMissingRecordsIsGivenBack();

private:
    QString write(const QByteArray &content);
    void compare(const QByteArray &content);

    QScopedPointer<QTemporaryDir> m_dir;
    QTextCodec *m_codec = nullptr;
    int m_files = 0;
};

void TestTextLineDiff::init()
{
    // Each test function, and each of its data rows, gets a fresh directory; the locale codec is
    // saved before any test can change it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_codec = QTextCodec::codecForLocale();
}

void TestTextLineDiff::cleanup()
{
    // Restores the saved codec, so the codec set by otherLocaleCodecs does not carry into later
    // tests.
    QTextCodec::setCodecForLocale(m_codec);
}

QString TestTextLineDiff::write(const QByteArray &content)
{
    // m_files keeps counting, so names never repeat within a directory.
    const QString path = m_dir->filePath(QStringLiteral("f%1.dat").arg(++m_files));
    QFile f(path);
    // An empty path means the file could not be opened or was written short; compare checks for
    // it.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return QString();
    return path;
}

void TestTextLineDiff::compare(const QByteArray &content)
{
    const QString path = write(content);
    QVERIFY(!path.isEmpty());
    // Both readers read the same file on disk, and the descriptions are printed on any mismatch.
    const Outcome plain = readPlainly(path);
    const Outcome fast = readFast(path);
    QVERIFY2(fast == plain, qPrintable(describe(fast, plain)));
}

void TestTextLineDiff::numberFromBytesIsQtsConversion()
{
    Maker make(20240611);
    int compared = 0;
    QString mismatch;
    auto check = [&](const QByteArray &token) {
        const double fast = TextLine::number(token.constData(), token.constData() + token.size());
        const double qt = QString::fromLatin1(token.constData(), token.size()).toDouble();
        ++compared;
        if (bitsOf(fast) != bitsOf(qt) && mismatch.isEmpty())
            mismatch = QStringLiteral("token %1 (hex %2): %3 instead of %4")
                           .arg(QString::fromLatin1(token), QString::fromLatin1(token.toHex()),
                                QString::number(fast, 'g', 17), QString::number(qt, 'g', 17));
    };
    for (int i = 0; i < 60000; ++i)
        check(make.decimal());
    for (int i = 0; i < 20000; ++i)
        check(make.junk());
    for (int i = 0; i < 2000; ++i)
        check(make.word());
    // Every double that is a short decimal apart from its neighbours.
    for (int i = 0; i < 2000; ++i) {
        // A mantissa 1 + m / 2^20 with m below 2^20 and an exponent from -100 to 99; m = 2^19
        // gives 1.5 * 2^e. Seventeen significant digits reproduce a double exactly, and nextafter
        // toward zero gives the double just below.
        const double v = std::ldexp(1.0 + make.below(1 << 20) / double(1 << 20), make.below(200) - 100);
        check(QByteArray::number(v, 'g', 17));
        check(QByteArray::number(std::nextafter(v, 0.0), 'g', 17));
    }
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The loops give 60000 + 20000 + 2000 + 4000 = 86000 checks; the bound confirms they all ran.
    QVERIFY(compared > 80000);
}

void TestTextLineDiff::randomFilesReadAsQtReadsThem_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("lines");
    // A few hundred lines read in one part; tens of thousands in parts read at once by
    // several threads; hundreds of thousands over several blocks of the reader.
    QTest::newRow("small") << 1u << 300;
    QTest::newRow("parts") << 2u << 30000;
    QTest::newRow("blocks") << 3u << 260000;
}

void TestTextLineDiff::randomFilesReadAsQtReadsThem()
{
    QFETCH(quint32, seed);
    QFETCH(int, lines);
    Maker make(seed);
    compare(make.file(lines));
}

void TestTextLineDiff::awkwardFilesReadAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("content");

    // Two axes of 2 and 1, an energy before any record ("8390@0"), then a record with i0 and one
    // without, read as i0 = 1.
    const QByteArray body = "# AXIS 0 x mm 0 1 2\n# AXIS 1 y mm 0 1 1\n# ENERGY = 8390\n1 2 3 4\n5 6 7\n";
    // Lines of filler that put the text after them at byte offset at of the file: about
    // the end of the first 16 KiB that QTextStream decodes at a time.
    auto at = [](int offset, const QByteArray &text) {
        QByteArray filler;
        while (filler.size() < offset - 20)
            filler += "1 2 3 4\n";
        filler += QByteArray(offset - filler.size() - 1, 'x') + '\n';
        return filler + text;
    };
    const int buffer = 16384;

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only a line end") << QByteArray("\n");
    QTest::newRow("no last line end") << QByteArray(body + "8 9 10");
    QTest::newRow("CR LF") << QByteArray(body).replace("\n", "\r\n");
    QTest::newRow("lone CR inside numbers") << QByteArray("1 2\r3 4\n5\r 6 7\n\r\r\n");
    QTest::newRow("CR only at the end") << QByteArray(body + "9 9 9\r");
    QTest::newRow("UTF-8 mark") << QByteArray("\xef\xbb\xbf" + body);
    QTest::newRow("UTF-8 mark after CR") << QByteArray("\r\xef\xbb\xbf" + body);
    // The explicit length of 14 keeps the NUL bytes that a plain literal would end at.
    QTest::newRow("UTF-16 LE mark") << QByteArray("\xff\xfe"
                                                  "1\0 \0"
                                                  "2\0 \0"
                                                  "3\0\n\0",
                                                  14);
    QTest::newRow("UTF-16 BE mark") << QByteArray("\xfe\xff"
                                                  "\0"
                                                  "1\0 \0"
                                                  "2\0 \0"
                                                  "3\0\n",
                                                  14);
    QTest::newRow("mark inside a line") << QByteArray(body + "1 2 \xef\xbb\xbf"
                                                             "3\n");
    QTest::newRow("mark starting a line") << QByteArray(body + "\xef\xbb\xbf"
                                                               "1 2 3\n\xef\xbb\xbf# c\n");
    QTest::newRow("mark where the stream's buffer ends") << at(buffer, "\xef\xbb\xbf"
                                                                       "1 2 3\n" +
                                                                           body);
    QTest::newRow("mark across the stream's buffer end") << at(buffer - 3, "#ab\xef\xbb\xbf"
                                                                           "cd\n" +
                                                                               body);
    QTest::newRow("broken UTF-8") << QByteArray(body + "# \xe2\x82 broken\n1 \xff 2 3\n\xc3\n");
    QTest::newRow("broken sequence at the buffer's end") << at(buffer - 2, "\xe2\x82\n" + body);
    QTest::newRow("broken sequence across the buffer's end") << at(buffer - 5, "#ab\xf0\x9f\x98"
                                                                               "cd\n" +
                                                                                   body);
    QTest::newRow("valid UTF-8") << QByteArray("# \xce\xbc"
                                               "m \xe6\xb8\xac\xe5\xae\x9a\n" +
                                               body +
                                               "1\xc2\xa0"
                                               "2 3\n4\xe3\x80\x80"
                                               "5 6 7\n");
    // The stream decodes before it drops carriage returns: a CR inside a sequence breaks it.
    QTest::newRow("CR inside a UTF-8 sequence") << QByteArray("\xe3\x80\r\x80# AXIS 0 X mm 0 1 4\n" + body);
    QTest::newRow("CR after a whole UTF-8 sequence") << QByteArray("# \xe6\xb8\xac\r\n" + body + "\xce\xbc\r\x80\n");
    // NUL bytes inside a data line and at the start of a comment line.
    QTest::newRow("NUL bytes") << QByteArray("1 2 3\0 4\n\0# AXIS 0 a b c d 3\n", 30);
    QTest::newRow("form feed and vertical tab") << QByteArray("1\x0c"
                                                              "2\x0b"
                                                              "3 4\n\x0b# x\n");
    // "#AXIS" is one token, so that line is not an axis comment; "# axis" is, in lower case.
    QTest::newRow("keyword next to the hash") << QByteArray("#AXIS 0 a b c d 3\n# axis 1 a b c d 4\n");
    // A 5 MiB comment line, longer than one block of the fast reader.
    QTest::newRow("a line longer than a block") << QByteArray("# " + QByteArray(5 << 20, 'x') + "\n" + body);
    QTest::newRow("a data line longer than a block")
        << QByteArray(body + QByteArray(3 << 20, ' ') + "1 2 3" + QByteArray(2 << 20, ' ') + "4\n7 8 9\n");
    // Past the reader's first blocks: a block grown for a long line after others, a file
    // given up on after energies were reported, and blocks shortened by the carriage
    // returns dropped from them.
    const int blocks = 9 << 20;
    QTest::newRow("a line longer than a block, late")
        << at(blocks, "# " + QByteArray(5 << 20, 'x') + "\n" + body) + body;
    QTest::newRow("CR inside a UTF-8 sequence, late")
        << QByteArray(body + at(blocks, "\xe3\x80\r\x80\n" + body + "# ENERGY = 8400\n"));
    QTest::newRow("CR LF, many blocks") << QByteArray(body + at(blocks, body)).replace("\n", "\r\n");
}

void TestTextLineDiff::awkwardFilesReadAsQtReadsThem()
{
    QFETCH(QByteArray, content);
    compare(content);
}

void TestTextLineDiff::otherLocaleCodecs_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("Latin-1") << QByteArray("ISO-8859-1");
    QTest::newRow("Latin-9") << QByteArray("ISO-8859-15");
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS");
}

void TestTextLineDiff::otherLocaleCodecs()
{
    QFETCH(QByteArray, codec);
    // A codec missing on the platform skips the row instead of failing it.
    QTextCodec *c = QTextCodec::codecForName(codec);
    if (!c)
        QSKIP("codec not available");
    // The plain reader's stream then decodes with this codec, and the fast reader must give the
    // same outcome.
    QTextCodec::setCodecForLocale(c);
    Maker make(4);
    // A generated file followed by a comment and a data line with bytes outside ASCII.
    compare(make.file(3000) + "# \xb5m \xe9t\xe9 \x82\xa0\n1\xa0"
                              "2 3\n");
}

void TestTextLineDiff::roomForMissingRecordsIsGivenBack()
{
    // A file long enough to hold the 10000 records its axis comments announce, holding 3.
    const QByteArray text =
        "# AXIS 0 x mm 0 1 100\n# AXIS 1 y mm 0 1 100\n# " + QByteArray(70000, 'n') + "\n1 2 3\n4 5 6\n7 8 9\n";
    A2DData data;
    QVERIFY(data.readFile(write(text)));
    QCOMPARE(data.pixels.size(), 3);
    // After reading, the space held for records must shrink to about what the three records need.
    QVERIFY(data.pixels.capacity() < 100);
}

QTEST_GUILESS_MAIN(TestTextLineDiff)
#include "tst_textline_diff.moc"
