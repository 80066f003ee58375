/*
 * Checks CColors' palettes. The default palette equals basePalette: 45 colours, made of the first
 * 15 repeated three times. buildPalette extends a base to a requested count by appending blends of
 * neighbouring colours, pass after pass, wrapping from the last colour to the first. The blend
 * rows pin the per-channel rule: a rising channel takes the next value, a falling one moves a
 * third of the way, and a bright result is darkened.
 */
#include <QtTest>

#include "ccolors.h"

class TestCColors : public QObject
{
    Q_OBJECT

private slots:
    void defaultPaletteIsTheBase();
    void extensionBlendsNeighbours();
    void extensionRunsFurtherPasses();
    void blend_data();
    void blend();
    void emptyBaseEnds();
};

void TestCColors::defaultPaletteIsTheBase()
{
    CColors c;
    QCOMPARE(c.colors.size(), 45);
    QCOMPARE(c.colors, CColors::basePalette());
    QCOMPARE(c.colors.at(0), QColor(0, 0, 0));
    QCOMPARE(c.colors.at(1), QColor(255, 0, 0));
    QCOMPARE(c.colors.at(2), QColor(0, 0, 255));
    QCOMPARE(c.colors.at(3), QColor(120, 220, 120));
    QCOMPARE(c.colors.at(4), QColor(200, 200, 0));
    QCOMPARE(c.colors.at(12), QColor(120, 220, 120));
    QCOMPARE(c.colors.at(15), QColor(0, 0, 0));
    QCOMPARE(c.colors.at(30), QColor(0, 0, 0));
    QCOMPARE(c.colors.at(44), QColor(240, 160, 0));
    // Colours 15 to 29 and 30 to 44 repeat the first fifteen in order.
    for (int i = 0; i < 15; ++i) {
        QCOMPARE(c.colors.at(i + 15), c.colors.at(i));
        QCOMPARE(c.colors.at(i + 30), c.colors.at(i));
    }
    for (const QColor &col : c.colors)
        QCOMPARE(col.alpha(), 255);
}

void TestCColors::extensionBlendsNeighbours()
{
    CColors c;
    // Two colours past the base: index 45 blends base colours 0 and 1, and index 46 blends colours
    // 1 and 2.
    c.buildPalette(CColors::basePalette(), 47);
    QCOMPARE(c.colors.size(), 47);
    QCOMPARE(c.colors.at(45), QColor(255, 0, 0));   // black then red
    QCOMPARE(c.colors.at(46), QColor(170, 0, 255)); // red then blue: (0 + 2 * 255) / 3
}

void TestCColors::extensionRunsFurtherPasses()
{
    // Two colours to 7: the first pass adds blend(a, b) and the wrapping blend(b, a); the second
    // pass starts over the four and stops at once at seven.
    const QColor a(0, 0, 0), b(90, 30, 60);
    CColors c;
    c.buildPalette({a, b}, 7);
    QCOMPARE(c.colors.size(), 7);
    QCOMPARE(c.colors.at(2), CColors::blend(a, b));
    QCOMPARE(c.colors.at(3), CColors::blend(b, a));
    QCOMPARE(c.colors.at(4), CColors::blend(c.colors.at(0), c.colors.at(1)));
    QCOMPARE(c.colors.at(5), CColors::blend(c.colors.at(1), c.colors.at(2)));
    QCOMPARE(c.colors.at(6), CColors::blend(c.colors.at(2), c.colors.at(3)));
    QCOMPARE(c.colors.at(3), QColor(60, 20, 40)); // each (0 + 2 * prev) / 3
}

void TestCColors::blend_data()
{
    QTest::addColumn<QColor>("prev");
    QTest::addColumn<QColor>("next");
    QTest::addColumn<QColor>("blended");
    // Per channel, a next value at least as large as the previous one is kept, and a lower one
    // becomes (next + 2 * prev) / 3. For example, 31 then 30 gives 92 / 3, truncated to 30.
    QTest::newRow("rising taken as is") << QColor(10, 20, 30) << QColor(40, 50, 60) << QColor(40, 50, 60);
    QTest::newRow("falling pulled a third") << QColor(100, 200, 31) << QColor(10, 20, 30) << QColor(70, 140, 30);
    QTest::newRow("sum 500 kept") << QColor(0, 0, 0) << QColor(200, 200, 100) << QColor(200, 200, 100);
    // A channel sum above 500 darkens red and blue to 0.8 and green to 0.6, truncated: 101 * 0.8 =
    // 80.8 gives 80.
    QTest::newRow("sum 501 darkened") << QColor(0, 0, 0) << QColor(200, 200, 101) << QColor(160, 120, 80);
    QTest::newRow("darkening truncates") << QColor(0, 0, 0) << QColor(255, 255, 255) << QColor(204, 153, 204);
}

void TestCColors::blend()
{
    QFETCH(QColor, prev);
    QFETCH(QColor, next);
    QFETCH(QColor, blended);
    const QColor got = CColors::blend(prev, next);
    QCOMPARE(got, blended);
    QCOMPARE(got.alpha(), 255);
}

void TestCColors::emptyBaseEnds()
{
    CColors c;
    // An empty base has nothing to blend, so the palette stays empty whatever the count. A count
    // below the base size keeps the whole base rather than cutting it.
    c.buildPalette({}, 10);
    QVERIFY(c.colors.isEmpty());
    c.buildPalette({QColor(1, 2, 3)}, 0);
    QCOMPARE(c.colors.size(), 1);
}

QTEST_MAIN(TestCColors)
#include "tst_ccolors.moc"
