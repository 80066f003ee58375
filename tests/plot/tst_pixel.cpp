/*
 * Tests Pixel, a set of helpers that turn double coordinates into int pixels and draw QPainter
 * shapes on a 100 by 80 white RGB32 image. Each test checks the result by reading single pixels or
 * counting colours. The cases cover truncation and clamping to ±8388607, NaN making a call draw
 * nothing and return false, and infinite or huge lines drawing their visible part. They also cover
 * rectangles with negative sides and polylines split at NaN points.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

#include "pixel.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// 100 × 80 gives the 8000 pixels that the all-white checks count.
QImage whiteImage()
{
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(kWhite);
    return img;
}

// Each pixel adds the bool from the exact colour match, so the result is a count of equal pixels.
int countColour(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    }
    return n;
}

} // namespace

class TestPixel : public QObject
{
    Q_OBJECT

private slots:
    void toInt_data();
    void toInt();
    void nanSkipsThePrimitive();
    void infiniteLinesDrawTheirVisiblePart();
    void hugeSlopedLineKeepsItsDirection();
    void rectanglesWithNegativeSides();
    void polylineBreaksAtNaN();
};

void TestPixel::toInt_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("pixel");
    // Values truncate toward zero, their size is clamped to 8388607, and only NaN is invalid.
    QTest::newRow("positive truncates") << 3.99 << true << 3;
    QTest::newRow("negative truncates toward zero") << -3.99 << true << -3;
    QTest::newRow("just below zero") << -0.5 << true << 0;
    QTest::newRow("limit kept") << 8388607.9 << true << 8388607;
    QTest::newRow("negative limit kept") << -8388607.9 << true << -8388607;
    QTest::newRow("beyond the limit") << 8388608.0 << true << 8388607;
    QTest::newRow("huge") << 1e300 << true << 8388607;
    QTest::newRow("infinite") << kInf << true << 8388607;
    QTest::newRow("minus infinite") << -kInf << true << -8388607;
    QTest::newRow("NaN") << kNaN << false << 0;
}

void TestPixel::toInt()
{
    QFETCH(double, v);
    QFETCH(bool, valid);
    QFETCH(int, pixel);
    // 12345 is a marker that shows a failed conversion leaves out unchanged; the one-argument form
    // gives 0 for NaN.
    int out = 12345;
    QCOMPARE(Pixel::toInt(v, out), valid);
    QCOMPARE(out, valid ? pixel : 12345);
    QCOMPARE(Pixel::toInt(v), pixel);
    QCOMPARE(Pixel::valid(v), valid);
}

void TestPixel::nanSkipsThePrimitive()
{
    QImage img = whiteImage();
    QPainter p(&img);
    p.setPen(kBlack);
    p.setBrush(kBlack);
    // Every shape with a NaN coordinate returns false, and the final count shows not one pixel was
    // painted.
    QVERIFY(!Pixel::drawLine(p, 10, kNaN, 50, 50));
    QVERIFY(!Pixel::drawPoint(p, kNaN, 5));
    QVERIFY(!Pixel::drawRect(p, 10, 10, kNaN, 5));
    QVERIFY(!Pixel::fillRect(p, 10, 10, 5, kNaN, kBlack));
    QVERIFY(!Pixel::drawEllipse(p, kNaN, 10, 4, 4));
    QPoint pt;
    QVERIFY(!Pixel::toPoint(1, kNaN, pt));
    p.end();
    QCOMPARE(countColour(img, kWhite), 100 * 80);
}

void TestPixel::infiniteLinesDrawTheirVisiblePart()
{
    QImage img = whiteImage();
    QPainter p(&img);
    p.setPen(kBlack);
    // y 30.7 and 30.2 both truncate to row 30, so the whole row turns black; the crossing at (40,
    // 30) is counted once, hence the -1.
    QVERIFY(Pixel::drawLine(p, -kInf, 30.7, kInf, 30.2));
    QVERIFY(Pixel::drawLine(p, 40.5, 1e300, 40.5, -1e300));
    p.end();
    for (int x = 0; x < 100; ++x)
        QCOMPARE(img.pixelColor(x, 30), kBlack);
    for (int y = 0; y < 80; ++y)
        QCOMPARE(img.pixelColor(40, y), kBlack);
    QCOMPARE(countColour(img, kBlack), 100 + 80 - 1);

    // A wide pen (the rows' energy lines are 3 pixels wide) goes through the stroker.
    img = whiteImage();
    p.begin(&img);
    p.setPen(QPen(kBlack, 3));
    QVERIFY(Pixel::drawLine(p, 40, kInf, 40, -kInf));
    p.end();
    for (int y = 0; y < 80; ++y) {
        for (int x = 39; x <= 41; ++x)
            QCOMPARE(img.pixelColor(x, y), kBlack);
    }
    // A 3-pixel pen centred on x 40 covers columns 39 to 41 in all 80 rows.
    QCOMPARE(countColour(img, kBlack), 3 * 80);
}

void TestPixel::hugeSlopedLineKeepsItsDirection()
{
    // From far outside through (0, 0) and (50, 50): the clamped end lies on the same diagonal.
    QImage img = whiteImage();
    QPainter p(&img);
    p.setPen(kBlack);
    // Exactly 51 pixels, (0,0) to (50,50), turn black, so the far end keeps the 1:1 slope.
    QVERIFY(Pixel::drawLine(p, -8e6, -8e6, 50, 50));
    p.end();
    for (int i = 0; i <= 50; ++i)
        QCOMPARE(img.pixelColor(i, i), kBlack);
    QCOMPARE(countColour(img, kBlack), 51);
}

void TestPixel::rectanglesWithNegativeSides()
{
    // A histogram bar: its height is negative, so it rises from the zero line at y 70.
    QImage img = whiteImage();
    QPainter p(&img);
    const QColor bar(255, 200, 200);
    // 20.9 and 10.99 give columns 20 to 29, and 70.5 with -30.2 gives rows 40 to 69, which is 300
    // pixels.
    QVERIFY(Pixel::fillRect(p, 20.9, 70.5, 10.99, -30.2, bar));
    p.end();
    QCOMPARE(countColour(img, bar), 10 * 30);
    QCOMPARE(img.pixelColor(20, 40), bar);
    QCOMPARE(img.pixelColor(29, 69), bar);
    QCOMPARE(img.pixelColor(20, 70), kWhite);
    QCOMPARE(img.pixelColor(20, 39), kWhite);

    // A bar reaching to an infinite count is clamped, not lost.
    img = whiteImage();
    p.begin(&img);
    // The infinite height fills from row 70 to the top edge: 10 columns by 70 rows.
    QVERIFY(Pixel::fillRect(p, 20, 70, 10, -kInf, bar));
    p.end();
    QCOMPARE(countColour(img, bar), 10 * 70);
}

void TestPixel::polylineBreaksAtNaN()
{
    QImage img = whiteImage();
    QPainter p(&img);
    p.setPen(kBlack);
    const QVector<QPointF> pts = {{0, 10}, {20, 10}, {40, kNaN}, {60, 10}, {80, 10}};
    // The NaN point splits the line into two runs, (0..20) and (60..80), so x 40 stays white.
    QCOMPARE(Pixel::drawPolyline(p, pts), 2);
    p.end();
    QCOMPARE(img.pixelColor(10, 10), kBlack);
    QCOMPARE(img.pixelColor(70, 10), kBlack);
    QCOMPARE(img.pixelColor(40, 10), kWhite);
}

QTEST_MAIN(TestPixel)
#include "tst_pixel.moc"
