/*
 * Checks how A2DData reads a whitespace-separated text map. Lines whose first character is '#' are
 * kept verbatim as comments, and some of them ("# AXIS") set nx or ny. Lines of three or more
 * tokens become pixel records, and each record yields an absorbance from its intensities. Every
 * test writes its content into a fresh temporary directory through write() and reads it back with
 * readFile, so init() must have run first. The last test checks that TextLine's two tokenizers
 * split the same lines alike.
 */
#include <QtTest>

#include <cmath>

#include "a2ddata.h"
#include "textline.h"

class TestA2DData : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void largeImagePlacesRecordsAxisZeroFastest();
    void recognisesLines_data();
    void recognisesLines();
    void absorbance_data();
    void absorbance();
    void energyCommentReportedDuringRead();
    void commentsKeptAsRead();
    void everyReadStartsEmpty();
    void absurdAxisCountsReserveNothing();
    void tokenRefsMatchTokens_data();
    void tokenRefsMatchTokens();

private:
    // Returns an empty path when the file cannot be opened; readFile then fails on it, as
    // everyReadStartsEmpty shows for QString().
    QString write(const QByteArray &content, const QString &name = QStringLiteral("map.dat"));
    // Replaced in init() before each test. Resetting deletes the previous QTemporaryDir, which
    // removes its files by default, so no test reads another's files.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestA2DData::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestA2DData::write(const QByteArray &content, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

void TestA2DData::largeImagePlacesRecordsAxisZeroFastest()
{
    QByteArray text = "# AXIS 0 X mm 0.0 1.0 100\n# AXIS 1 Y mm 0.0 1.0 50\n";
    for (int iy = 0; iy < 50; ++iy)
        for (int ix = 0; ix < 100; ++ix)
            text +=
                QByteArray::number(ix) + ' ' + QByteArray::number(iy) + " 2 " + QByteArray::number(ix + iy + 3) + '\n';

    A2DData data;
    QVERIFY(data.readFile(write(text)));
    QCOMPARE(data.nx, 100);
    QCOMPARE(data.ny, 50);
    QCOMPARE(data.pixels.size(), 5000);
    QVERIFY(data.hasImage());
    // Record 150 is 1 * 100 + 50, so it is ix 50, iy 1: axis 0 varies fastest. Its fourth column,
    // 50 + 1 + 3 = 54, over its third column, 2, gives the absorbance ln(54 / 2).
    QCOMPARE(data.pixels.at(150).x, 50.0);
    QCOMPARE(data.pixels.at(150).y, 1.0);
    QCOMPARE(data.absorbance(50, 1), std::log(54.0 / 2.0));
    // The last pixel (99, 49) is record 49 * 100 + 99 = 4999.
    QCOMPARE(data.absorbance(99, 49), data.absorbanceAt(4999));
    // Pixels beyond the records, and negative indexes, have no absorbance.
    QCOMPARE(data.absorbance(0, 50), -1.0);
    QCOMPARE(data.absorbanceAt(-1), -1.0);
}

void TestA2DData::recognisesLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("comments");

    const QByteArray data = "1 2 3 4\n";
    // An accepted AXIS line has '#' and the keyword as separate tokens, at least eight tokens, and
    // an integer eighth token as the count. Every such line is still a comment, so the comments
    // column counts all '#' lines.
    QTest::newRow("both axes") << "# AXIS 0 a b c d 4\n# AXIS 1 a b c d 3\n" + data << 4 << 3 << 1 << 2;
    QTest::newRow("seven tokens ignored") << "# AXIS 0 a b c 4\n# AXIS 1 a b c d 3\n" + data << 0 << 3 << 1 << 2;
    QTest::newRow("keyword any case") << "# axis 0 a b c d 4\n# aXiS 1 a b c d 3 more\n" + data << 4 << 3 << 1 << 2;
    QTest::newRow("keyword glued to #") << "#AXIS 0 a b c d e 4\n" + data << 0 << 0 << 1 << 1;
    // "x#" does not start a comment, so these nine tokens make a data record.
    QTest::newRow("# not first character") << "x# AXIS 0 a b c d 4\n" + data << 0 << 0 << 2 << 0;
    QTest::newRow("count not an integer") << "# AXIS 0 a b c d 4.0\n# AXIS 1 a b c d 3x\n" + data << 0 << 0 << 1 << 2;
    // Only axes 0 and 1 set a size, and the later AXIS 0 line overrides the earlier one.
    QTest::newRow("axis 2 ignored, later wins")
        << "# AXIS 0 a b c d 4\n# AXIS 2 a b c d 7\n# AXIS 0 a b c d 5\n" + data << 5 << 0 << 1 << 3;
    // Blank lines and lines of one or two tokens are dropped. The lines of three and of six tokens
    // are both records, which makes 3 with the final data line.
    QTest::newRow("short lines skipped") << "\n   \n7\n7 8\n7 8 9\n7 8 9 10 11 12\n" + data << 0 << 0 << 3 << 0;
    // A '#' line after data is still a comment; the data lines on both sides of it make two
    // records.
    QTest::newRow("comment after data") << data + "#\tnote\n" + data << 0 << 0 << 2 << 1;
    // An empty file still reads successfully, leaving everything at zero.
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0 << 0;
}

void TestA2DData::recognisesLines()
{
    QFETCH(QByteArray, text);
    A2DData data;
    QVERIFY(data.readFile(write(text)));
    QTEST(data.nx, "nx");
    QTEST(data.ny, "ny");
    QTEST(data.pixels.size(), "records");
    QTEST(data.comments.size(), "comments");
}

void TestA2DData::absorbance_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("i0");
    QTest::addColumn<double>("expected");

    // "1 2 2 8 99" takes i0 = 8 from the fourth column and gives ln(8 / 2). With only three
    // columns, i0 reads as 1 and the third column is a transmittance. A zero i0 makes the third
    // column the absorbance itself.
    QTest::newRow("three columns: transmittance") << QByteArray("1 2 0.5") << 1.0 << -std::log(0.5);
    QTest::newRow("zero i0: absorbance itself") << QByteArray("1 2 0.3 0") << 0.0 << 0.3;
    QTest::newRow("zero i1: one") << QByteArray("1 2 0 5") << 5.0 << 1.0;
    QTest::newRow("intensities") << QByteArray("1 2 2 8 99") << 8.0 << std::log(4.0);
    QTest::newRow("non-numbers read as 0") << QByteArray("a b c d") << 0.0 << 0.0;
}

void TestA2DData::absorbance()
{
    QFETCH(QByteArray, line);
    QFETCH(double, i0);
    QFETCH(double, expected);
    A2DData data;
    QVERIFY(data.readFile(write(line + '\n')));
    QCOMPARE(data.pixels.size(), 1);
    QCOMPARE(data.pixels.at(0).i0, i0);
    QCOMPARE(data.absorbanceAt(0), expected);
    // Index 1 lies past the single record, so it gives -1.
    QCOMPARE(data.absorbanceAt(1), -1.0);
}

void TestA2DData::energyCommentReportedDuringRead()
{
    const QString path = write("# ENERGY (eV) 8390\n"
                               "# ENERGY 8395\n" // too short: ignored
                               "1 1 1\n2 2 2\n"
                               "# energy at: 8400.5 eV\n"
                               "3 3 3\n");
    A2DData data;
    QStringList seen;
    // The callback sees the energy text and, through data.pixels.size(), how many records were
    // read before that comment: 0 for the first line and 2 for the later one. In both accepted
    // lines the reported text is the fourth token, and the keyword matches in either case.
    QVERIFY(data.readFile(
        path, [&](const QString &energy) { seen << QStringLiteral("%1@%2").arg(energy).arg(data.pixels.size()); }));
    QCOMPARE(seen, (QStringList{"8390@0", "8400.5@2"}));
    // The ignored ENERGY line is still kept as a comment, making three.
    QCOMPARE(data.comments.size(), 3);
}

void TestA2DData::commentsKeptAsRead()
{
    // CR LF line ends: the line end is not part of the comment.
    const QByteArray first = "#  AXIS\t0   X  mm 0 1   2  ";
    const QByteArray second = "#\tAxis 1 Y mm 0 1 1";
    A2DData data;
    QVERIFY(data.readFile(write(first + "\r\n" + second + "\r\n1 2 3\r\n4 5 6 7\r\n")));
    // The comments keep their tabs, repeated blanks and trailing blanks exactly as read. The tab
    // after '#' in the second line still separates tokens, so it sets ny.
    QCOMPARE(data.comments, (QStringList{QString::fromLatin1(first), QString::fromLatin1(second)}));
    QCOMPARE(data.nx, 2);
    QCOMPARE(data.ny, 1);
    QCOMPARE(data.pixels.size(), 2);
    // The four-column record takes i0 = 7 from its fourth column.
    QCOMPARE(data.pixels.at(1).i0, 7.0);
}

void TestA2DData::everyReadStartsEmpty()
{
    A2DData data;
    QVERIFY(data.readFile(write("# note\n# AXIS 0 a b c d 2\n# AXIS 1 a b c d 1\n1 2 3\n4 5 6\n", "a.dat")));
    QVERIFY(data.hasImage());

    // A second read replaces everything: the earlier note and axis sizes are gone, and with nx
    // back to 0, hasImage() is false.
    QVERIFY(data.readFile(write("# other\n7 8 9\n", "b.dat")));
    QCOMPARE(data.comments, QStringList{"# other"});
    QCOMPARE(data.pixels.size(), 1);
    QCOMPARE(data.nx, 0);
    QVERIFY(!data.hasImage());

    // A failing read, of a missing file or an empty path, returns false and still leaves the
    // object empty.
    QVERIFY(!data.readFile(m_dir->filePath("missing.dat")));
    QVERIFY(!data.readFile(QString()));
    QVERIFY(data.comments.isEmpty());
    QVERIFY(data.pixels.isEmpty());
    QCOMPARE(data.nx, 0);
    QCOMPARE(data.ny, 0);
}

void TestA2DData::absurdAxisCountsReserveNothing()
{
    A2DData data;
    // The counts are kept as written, but storage is not reserved from them: only the two records
    // are held. A pixel index beyond those records gives -1.
    QVERIFY(data.readFile(write("# AXIS 0 a b c d 2000000000\n# AXIS 1 a b c d 2000000000\n1 2 3\n4 5 6\n")));
    QCOMPARE(data.nx, 2000000000);
    QCOMPARE(data.pixels.size(), 2);
    QVERIFY(data.pixels.capacity() < 1000);
    QCOMPARE(data.absorbance(1999999999, 1999999999), -1.0);
}

void TestA2DData::tokenRefsMatchTokens_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t  ");
    QTest::newRow("plain") << QStringLiteral("1 2 3");
    QTest::newRow("ragged") << QStringLiteral("\t 1.5e3\t\t-2   x7 \r");
    QTest::newRow("no-break space") << QString::fromUtf8("a\u00a0b \u3000c");
}

void TestA2DData::tokenRefsMatchTokens()
{
    QFETCH(QString, line);
    // refs starts with one stale entry, so the equal sizes below show that tokenRefs replaces the
    // vector's contents rather than appending to it.
    QVector<QStringRef> refs{QStringRef()};
    TextLine::tokenRefs(line, refs);
    // The two tokenizers must split alike, also on tabs, CR and the Unicode spaces of the last
    // row. TextLine::number must read a ref as it reads the same token as a string.
    const QStringList tokens = TextLine::tokens(line);
    QCOMPARE(refs.size(), tokens.size());
    for (int i = 0; i < refs.size(); ++i) {
        QCOMPARE(refs.at(i).toString(), tokens.at(i));
        QCOMPARE(TextLine::number(refs.at(i)), TextLine::number(tokens.at(i)));
    }
}

QTEST_GUILESS_MAIN(TestA2DData)
#include "tst_a2ddata.moc"
