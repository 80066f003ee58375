/*
 * Checks ChCoord, the mapping between data values and window pixels for a plot. setWindow fixes
 * the window corners and resets the plot area to them. applyMargins then shrinks the plot area by
 * fractions of the window size, and setRange and its single-axis forms set the data range.
 * Conversions, edge tests, label boxes and label texts all derive from those three, and framed
 * sets up the window the way a w x h widget has it, so most expected values follow from a 600 x
 * 400 window.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "chcoord.h"

namespace {

// The coordinates as the drawing area leaves them for a plot in a w x h window.
void framed(ChCoord &c, int w, int h)
{
    // The y corners are given as h then 0, so larger data y values map to smaller pixel rows.
    c.setWindow(0, h, w, 0);
    c.applyMargins();
}

const double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestChCoord : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void windowAlsoSetsThePlotArea();
    void marginsOf600x400();
    void marginsAreTruncated();
    void rangeSettersTakeCornerOrder();
    void conversions();
    void nearEdge_data();
    void nearEdge();
    void labelGeometryOf600x400();
    void rangeLabelTexts_data();
    void rangeLabelTexts();
    void titleBoxes();
    void zeroWidthRangeUsesItsEffectiveRange();
    void zeroSizePlotAreaStaysFinite();
};

void TestChCoord::initialValues()
{
    ChCoord c;
    QCOMPARE(c.winX0, 0.0);
    QCOMPARE(c.winY0, 0.0);
    QCOMPARE(c.winX1, 1.0);
    QCOMPARE(c.winY1, 1.0);
    QCOMPARE(c.plotX1, 1.0);
    QCOMPARE(c.dataX0, 0.0);
    QCOMPARE(c.dataY1, 1.0);
    QCOMPARE(c.edgeBand, 0.1);
    QCOMPARE(c.marginX0, 0.1);
    QCOMPARE(c.marginX1, 0.05);
    QCOMPARE(c.marginY0, 0.1);
    QCOMPARE(c.marginY1, 0.05);
    QCOMPARE(c.labelRows, 10);
    QCOMPARE(c.labelHeightFactor, 0.85);
    QVERIFY(c.titlesShown);
}

void TestChCoord::windowAlsoSetsThePlotArea()
{
    ChCoord c;
    c.setWindow(1, 2, 3, 4);
    QCOMPARE(QVector<double>({c.winX0, c.winY0, c.winX1, c.winY1}), QVector<double>({1, 2, 3, 4}));
    QCOMPARE(QVector<double>({c.plotX0, c.plotY0, c.plotX1, c.plotY1}), QVector<double>({1, 2, 3, 4}));
}

void TestChCoord::marginsOf600x400()
{
    ChCoord c;
    framed(c, 600, 400);
    // The margins are fractions of the width and height. That gives 0.1 * 600 = 60 on the left,
    // 600 - 0.05 * 600 = 570 on the right, 400 - 0.1 * 400 = 360 at the bottom and 0.05 * 400 = 20
    // at the top.
    QCOMPARE(c.plotX0, 60.0);
    QCOMPARE(c.plotX1, 570.0);
    QCOMPARE(c.plotY0, 360.0);
    QCOMPARE(c.plotY1, 20.0);
}

void TestChCoord::marginsAreTruncated()
{
    ChCoord c;
    framed(c, 639, 401);
    QCOMPARE(c.plotX0, 63.0);       // 63.9
    QCOMPARE(c.plotX1, 639.0 - 31); // 31.95
    QCOMPARE(c.plotY0, 401.0 - 40); // -40.1 truncated toward zero
    QCOMPARE(c.plotY1, 20.0);       // -20.05
    // The mapping assumes no direction: a window given the other way round mirrors the margins.
    c.setWindow(639, 0, 0, 401);
    c.applyMargins();
    QCOMPARE(c.plotX0, 639.0 - 63);
    QCOMPARE(c.plotX1, 31.0);
}

void TestChCoord::rangeSettersTakeCornerOrder()
{
    ChCoord c;
    // setRange takes two corners, x0, y0, x1, y1, not an x pair followed by a y pair.
    c.setRange(1, 2, 3, 4);
    QCOMPARE(QVector<double>({c.dataX0, c.dataY0, c.dataX1, c.dataY1}), QVector<double>({1, 2, 3, 4}));
    c.setXRange(5, 6);
    QCOMPARE(QVector<double>({c.dataX0, c.dataY0, c.dataX1, c.dataY1}), QVector<double>({5, 2, 6, 4}));
    c.setYRange(7, 8);
    QCOMPARE(QVector<double>({c.dataX0, c.dataY0, c.dataX1, c.dataY1}), QVector<double>({5, 7, 6, 8}));
}

void TestChCoord::conversions()
{
    ChCoord c;
    framed(c, 600, 400);
    c.setRange(8300, -0.2, 8400, 1.5);
    // The corners of the data range land exactly on the corners of the plot area, with y reversed
    // as framed sets it up.
    QCOMPARE(c.xToPixel(8300), 60.0);
    QCOMPARE(c.xToPixel(8400), 570.0);
    QCOMPARE(c.yToPixel(-0.2), 360.0);
    QCOMPARE(c.yToPixel(1.5), 20.0);
    // The formulas to the last digit.
    QCOMPARE(c.xToPixel(8333.3), 60 + (570.0 - 60) / (8400.0 - 8300) * (8333.3 - 8300));
    QCOMPARE(c.yToPixel(0.7), 360 + (20.0 - 360) / (1.5 - -0.2) * (0.7 - -0.2));
    QCOMPARE(c.pixelToX(123), 8300 + (8400.0 - 8300) / (570.0 - 60) * (123 - 60));
    QCOMPARE(c.pixelToY(77), -0.2 + (1.5 - -0.2) / (20.0 - 360) * (77 - 360));
    // Pixel 315 lies midway between 60 and 570, so it maps back to the middle of the range.
    QCOMPARE(c.pixelToX(315), 8350.0);
}

void TestChCoord::nearEdge_data()
{
    QTest::addColumn<double>("px");
    QTest::addColumn<bool>("nearX");
    // Plot area 60..570, band 51 pixels.
    QTest::newRow("left margin") << 10.0 << true;
    QTest::newRow("left band") << 100.0 << true;
    QTest::newRow("last of left band") << 110.9 << true;
    // The band is 0.1 of the plot width, 0.1 * 510 = 51. So the left band ends before 60 + 51 =
    // 111, the right band starts past 570 - 51 = 519, and points in the margins count as near as
    // well.
    QTest::newRow("band edge 111") << 111.0 << false;
    QTest::newRow("middle 200") << 200.0 << false;
    QTest::newRow("middle 500") << 500.0 << false;
    QTest::newRow("right band") << 530.0 << true;
    QTest::newRow("right margin") << 590.0 << true;
}

void TestChCoord::nearEdge()
{
    QFETCH(double, px);
    QFETCH(bool, nearX);
    ChCoord c;
    framed(c, 600, 400);
    QCOMPARE(c.nearEdgeX(px), nearX);
    // y: plot area 20..360, band 34 pixels.
    QVERIFY(c.nearEdgeY(50));
    QVERIFY(!c.nearEdgeY(54));
    QVERIFY(!c.nearEdgeY(190));
    QVERIFY(c.nearEdgeY(327));
    QVERIFY(c.nearEdgeY(390));
}

void TestChCoord::labelGeometryOf600x400()
{
    ChCoord c;
    framed(c, 600, 400);
    // A label row is a tenth of the signed plot height, (20 - 360) / 10 = -34, and the box is 0.85
    // of that, -28.9 truncated to -28. The negative heights extend upward from the given y.
    QCOMPARE(c.labelRowHeight(), -34);
    QCOMPARE(c.labelBoxHeight(), -28);
    QCOMPARE(c.marginWidth(), 60);
    // The top y label sits one row below the plot top, at 20 + 34 = 54. The x labels sit one row
    // below the plot bottom, at 360 + 34 = 394, and the right x label ends at the plot's right
    // edge, 450 + 120 = 570.
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelYTop), QRectF(0, 54, 57, -28));
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelYBottom), QRectF(0, 360, 57, -28));
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelXLeft), QRectF(60, 394, 120, -28));
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelXRight), QRectF(450, 394, 120, -28));
    // On screen: y labels span 26..54 and 332..360, x labels 366..394.
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelYTop).normalized(), QRectF(0, 26, 57, 28));
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelYBottom).normalized(), QRectF(0, 332, 57, 28));
    QCOMPARE(c.rangeLabelBox(ChCoord::LabelXRight).normalized(), QRectF(450, 366, 120, 28));
}

void TestChCoord::rangeLabelTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("yText");
    QTest::addColumn<QString>("xText");
    QTest::newRow("small") << 0.000123456 << "0.000"
                           << "0.0001";
    QTest::newRow("exponent cut") << 1234567.0 << "1.234"
                                  << "1.2345";
    QTest::newRow("short") << 8350.0 << "8350"
                           << "8350";
    QTest::newRow("negative") << -0.0512345 << "-0.05"
                              << "-0.051";
    QTest::newRow("NaN") << std::nan("") << "nan"
                         << "nan";
}

void TestChCoord::rangeLabelTexts()
{
    QFETCH(double, value);
    QFETCH(QString, yText);
    QFETCH(QString, xText);
    ChCoord c;
    // This puts the value in dataX0 and dataY1, which feed the left x label and the top y label.
    // The expected texts agree with the full number cut to five characters for y and six for x.
    c.setRange(value, -1, 2, value);
    QCOMPARE(c.rangeLabelText(ChCoord::LabelYTop), yText);
    QCOMPARE(c.rangeLabelText(ChCoord::LabelXLeft), xText);
    QCOMPARE(c.rangeLabelText(ChCoord::LabelYBottom), QString("-1"));
    QCOMPARE(c.rangeLabelText(ChCoord::LabelXRight), QString("2"));
}

void TestChCoord::titleBoxes()
{
    ChCoord c;
    framed(c, 600, 400);
    // The x title spans the whole plot width, in the same row as the x range labels.
    QCOMPARE(c.xTitleBox(), QRectF(60, 394, 510, -28));
    // After a rotation by 270 degrees: a strip 28 pixels wide at the left edge, full height.
    QCOMPARE(c.yTitleBox(), QRectF(-400, 28, 400, -28));
    QTransform rot;
    rot.rotate(270);
    QCOMPARE(rot.mapRect(c.yTitleBox().normalized()), QRectF(0, 0, 28, 400));
}

void TestChCoord::zeroWidthRangeUsesItsEffectiveRange()
{
    // A histogram whose values all fell outside the bins offers the y range 0 to 0.
    ChCoord c;
    framed(c, 600, 400);
    c.setRange(8300, 0, 8400, 0);
    // The zero-width range is widened to 0 plus or minus 0.5, so 0 maps to the middle of 20..360
    // and 0.5 maps to the top.
    QCOMPARE(c.yToPixel(0), 190.0); // the middle of the plot area
    QCOMPARE(c.yToPixel(0.5), 20.0);
    QVERIFY(std::isfinite(c.yToPixel(123)));
    QCOMPARE(c.pixelToY(190), 0.0);
    double y0, y1;
    c.effectiveYRange(y0, y1);
    QCOMPARE(y0, -0.5);
    QCOMPARE(y1, 0.5);
    QCOMPARE(c.rangeLabelText(ChCoord::LabelYBottom), QString("-0.5"));
    QCOMPARE(c.rangeLabelText(ChCoord::LabelYTop), QString("0.5"));
    QCOMPARE(c.dataY0, 0.0); // the stored range itself is kept
    // Huge values still get a range of their own.
    c.setXRange(1e300, 1e300);
    QVERIFY(std::isfinite(c.xToPixel(1e300)));
    // 315 is the middle of 60..570, where any value in a zero-width x range lands.
    QCOMPARE(c.xToPixel(1e300), 315.0);
    // Non-finite ranges are not widened: their pixels are skipped or clamped when drawn.
    c.setXRange(kInf, kInf);
    // An infinite range gives no finite scale, so the result is NaN rather than a pixel.
    QVERIFY(std::isnan(c.xToPixel(1)));
}

void TestChCoord::zeroSizePlotAreaStaysFinite()
{
    ChCoord c;
    // A 0 x 0 window puts every plot edge at 0, so there is no span to scale by.
    framed(c, 0, 0);
    c.setRange(8300, 0, 8400, 2);
    QCOMPARE(c.xToPixel(8350), 0.0);
    // Every pixel maps to the middle of the data range, 8350 for x and 1 for y, instead of
    // dividing by the zero width.
    QCOMPARE(c.pixelToX(0), 8350.0);
    QCOMPARE(c.pixelToX(5), 8350.0);
    QCOMPARE(c.pixelToY(-5), 1.0);
    QCOMPARE(c.labelRowHeight(), 0);
    // Pixel 1 lies outside the empty plot area, so it counts as near the edge.
    QVERIFY(c.nearEdgeX(1));
}

QTEST_MAIN(TestChCoord)
#include "tst_chcoord.moc"
