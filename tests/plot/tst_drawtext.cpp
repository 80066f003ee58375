/*
 * Tests DrawText's point-size fitting and its two drawing modes on a 300 x 200 white image.
 * fitPointSize scales a size of 10 by how much wider the box is than the text measured at 10
 * points. It is limited by the box height when that is tighter and by a positive maxPointSize, and
 * it falls back to 10 for empty text or an unusable box. In mode 1, drawText draws at the fitted
 * size, logs that size, restores the given font and returns the measured rect. Mode 0 draws with
 * the given font and returns an empty rect.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

#include "drawtext.h"

namespace {

// The bounding box of the pixels that are not white.
QRect inkBox(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Any colour but pure white counts, so anti-aliased edges widen the box.
            if (img.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage whiteImage()
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

class TestDrawText : public QObject
{
    Q_OBJECT

private slots:
    void fitPointSize_data();
    void fitPointSize();
    void fitModeSizesToTheBoxWidth();
    void fitModeLeavesEmptyTextAtTen();
    void otherModeUsesTheFontAndReturnsEmpty();
    void negativeBoxDrawsInsideTheEquivalentBox();
};

void TestDrawText::fitPointSize_data()
{
    QTest::addColumn<QRectF>("measured");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("maxPointSize");
    QTest::addColumn<double>("size");
    const QRectF text50(0, 0, 50, 12);
    // Text 50 wide in a box 100 wide doubles 10 to 20; -1 leaves the size uncapped.
    QTest::newRow("half the width") << text50 << QRectF(0, 0, 100, -28) << -1.0 << 20.0;
    QTest::newRow("capped at 12") << text50 << QRectF(0, 0, 100, -28) << 12.0 << 12.0;
    QTest::newRow("cap above the size") << text50 << QRectF(0, 0, 100, -28) << 30.0 << 20.0;
    // The width would allow 200, but a box height of 24 over a text height of 12 allows only 20.
    QTest::newRow("height limits") << text50 << QRectF(0, 0, 1000, 24) << -1.0 << 20.0;
    // Every row from here falls back to 10: empty text, a box with no usable width, or a NaN side.
    QTest::newRow("empty text") << QRectF() << QRectF(0, 0, 100, 28) << 12.0 << 10.0;
    QTest::newRow("both sides negative") << text50 << QRectF(0, 0, -100, -28) << 12.0 << 10.0;
    QTest::newRow("zero width beside negative height") << QRectF(0, 0, 0, 12) << QRectF(0, 0, 100, -28) << -1.0 << 10.0;
    QTest::newRow("zero-width box") << text50 << QRectF(0, 0, 0, -28) << -1.0 << 10.0;
    QTest::newRow("NaN box") << text50 << QRectF(0, 0, std::nan(""), -28) << 12.0 << 10.0;
}

void TestDrawText::fitPointSize()
{
    QFETCH(QRectF, measured);
    QFETCH(QRectF, box);
    QFETCH(double, maxPointSize);
    QFETCH(double, size);
    QCOMPARE(DrawText::fitPointSize(measured, box, maxPointSize), size);
}

void TestDrawText::fitModeSizesToTheBoxWidth()
{
    QImage img = whiteImage();
    QPainter p(&img);
    QFont probe;
    probe.setPointSizeF(10);
    p.setFont(probe);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // The text's width at 10 points, the size fitPointSize scales from.
    const double width = p.boundingRect(QRectF(0, 0, 1000, 1000), flags, "0.1234").width();

    DrawText t;
    QFont given("DejaVu Serif", 7);
    // drawText logs the size it drew at as a debug message; ignoreMessage also fails the test if
    // that message never comes.
    QTest::ignoreMessage(QtDebugMsg, "actual font size 20");
    // A box twice the text's width fits it at 20 points; the returned rect is the text measured at
    // 10 points, not at 20.
    const QRectF measured = t.drawText(&p, QRectF(10, 100, 2 * width, -28), given, flags, 1, "0.1234", -1, true);
    QCOMPARE(measured.width(), width);
    QCOMPARE(p.font().pointSizeF(), 7.0); // the given font is back on the painter
    QCOMPARE(p.font().family(), given.family());
    QTest::ignoreMessage(QtDebugMsg, "actual font size 12");
    // With a cap of 12, the same box draws at 12.
    t.drawText(&p, QRectF(10, 100, 2 * width, -28), given, flags, 1, "0.1234", 12, true);
}

void TestDrawText::fitModeLeavesEmptyTextAtTen()
{
    QImage img = whiteImage();
    QPainter p(&img);
    DrawText t;
    QTest::ignoreMessage(QtDebugMsg, "actual font size 10");
    const QRectF measured = t.drawText(&p, QRectF(10, 10, 100, 28), QFont(), Qt::AlignCenter, 1, "", 12, true);
    QCOMPARE(measured.width(), 0.0);
    QCOMPARE(measured.height(), 0.0);
}

void TestDrawText::otherModeUsesTheFontAndReturnsEmpty()
{
    QImage img = whiteImage();
    QPainter p(&img);
    DrawText t;
    QFont given;
    given.setPointSizeF(17);
    QTest::ignoreMessage(QtDebugMsg, "actual font size 17");
    // Mode 0 ignores both the fit flag and the cap and draws at the font's 17 points.
    const QRectF r = t.drawText(&p, QRectF(0, 0, 300, 100), given, Qt::AlignCenter, 0, "Edge", 12, true);
    QCOMPARE(r, QRectF());
    QCOMPARE(p.font().pointSizeF(), 17.0);
}

void TestDrawText::negativeBoxDrawsInsideTheEquivalentBox()
{
    // Right-aligned in a box 57 wide, extending 28 pixels upward from y 54: the top-of-y label.
    QImage img = whiteImage();
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawText t;
        t.drawText(&p, QRectF(0, 54, 57, -28), QFont(), Qt::AlignRight | Qt::AlignVCenter, 1, "8350", 12, false);
    }
    const QRect ink = inkBox(img);
    QVERIFY(!ink.isEmpty());
    // The box (0, 54, 57, -28) is the rectangle (0, 26, 57, 28), and all ink must fall inside it.
    QVERIFY2(QRect(0, 26, 57, 28).contains(ink),
             qPrintable(QString("ink at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // Right alignment puts the text's last column within 7 pixels of the box's right edge at 56.
    QVERIFY(ink.right() >= 50); // flush right
}

QTEST_MAIN(TestDrawText)
#include "tst_drawtext.moc"
