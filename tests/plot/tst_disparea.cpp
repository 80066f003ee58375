/*
 * Drives DispArea through repaints, mouse and wheel events, and checks the coordinate state,
 * signals and pixels that result. Area gives a fixed 600 x 400 view with its range set, so pixel
 * positions map to known data values. FillPlot plays a panel's draw handler, and it is what makes
 * a grab run the margin, range and frame steps in order. Events go straight to the widget through
 * sendEvent, so no window is shown. A move comes before each wheel turn because the zoom centres
 * on the last move. Markers are attached by pointing the area's markers at a MarkLines that holds
 * one line bound to a QLineEdit.
 */
#include <QtTest>

#include <QLineEdit>
#include <QStylePainter>

#include <cmath>

#include "disparea.h"
#include "markline.h"
#include "marklines.h"
#include "pixel.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
// The outline colour drawFrame is expected to use for the plot area's border.
const QColor kGrey(150, 150, 150);
// Paint that only the plot puts down, so any of it left in a margin shows the margin was not
// masked.
const QColor kPlotFill(200, 230, 255);

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Presses and double clicks carry their button as held, while releases and moves carry none.
    // Every drag here therefore works only from the area's own record of the press, and a move's
    // modifiers are passed along as given.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void move(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, mods);
}

void wheel(QWidget *w, QPoint pos, QPoint angleDelta)
{
    const QPointF at(pos);
    // pixelDelta is left empty, so only angleDelta carries the turn; 120 is one wheel notch.
    QWheelEvent e(at, w->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// A 600 x 400 area showing the data range x 8300..8400, y 0..2 (plot area 60..570, 360..20).
struct Area
{
    DispArea area;
    Area()
    {
        area.resize(600, 400);
        area.coord.setWindow(0, 400, 600, 0);
        // With these margins the plot spans x 60..570 and y 360..20. In x, 510 pixels hold 100
        // units, so pixel 315 is 8350 and 366 is 8360; in y, 340 pixels hold 2 units.
        area.coord.applyMargins();
        area.coord.setRange(8300, 0, 8400, 2);
        // Marks the range as chosen, so a repaint keeps it instead of resetting it.
        area.rangeSet = true;
    }
    ChCoord &c() { return area.coord; }
};

// A plot as the panels draw one: margins, white, its range offered once, content, frame last.
struct FillPlot : QObject
{
    DispArea *area;
    bool leaveBrush = false;
    explicit FillPlot(DispArea *a) : area(a)
    {
        // Each repaint of the area emits draw with an active painter; this handler is what gives a
        // grab() its content.
        QObject::connect(a, &DispArea::draw, this, [this](QStylePainter *p) { draw(p); });
    }
    void draw(QStylePainter *p)
    {
        ChCoord &c = area->coord;
        c.applyMargins();
        p->fillRect(QRect(0, 0, area->width(), area->height()), kWhite);
        // The range is set only while the area has none, so zoom and pan survive later repaints
        // until a double click clears rangeSet.
        if (!area->rangeSet) {
            c.setRange(8300, 0, 8400, 2);
            area->rangeSet = true;
        }
        p->fillRect(QRect(0, 0, area->width(), area->height()), kPlotFill); // spills into the margins
        // A brush left on the painter checks that drawing the outline does not fill the plot area
        // with it.
        if (leaveBrush)
            p->setBrush(Qt::red);
        // drawFrame runs last so it can mask the margins over the spilled fill and draw the
        // outline and tick labels on top.
        area->drawFrame(p, true);
    }
};

bool hasInk(const QImage &img, const QRect &r)
{
    // Both loops are inclusive because QRect's right() and bottom() are the last pixels inside it.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (img.pixelColor(x, y) != kWhite)
                return true;
        }
    }
    return false;
}

} // namespace

class TestDispArea : public QObject
{
    Q_OBJECT

private slots:
    void formAndTracking();
    void repaintPreparesTheCoordinates();
    void frameMasksOutlinesAndLabels();
    void frameOutlineIgnoresALeftBrush();
    void everyMoveReportsThePosition();
    void wheelZoom_data();
    void wheelZoom();
    void manyWheelTurnsKeepTheViewUsable();
    void zeroWidthRangeCanBeZoomedOut();
    void shiftDragPans();
    void modifierRules_data();
    void modifierRules();
    void clickOnAMarkerWritesThenSignals();
    void releaseWithoutGrabIsSilent();
    void doubleClickResetsTheRange();
};

void TestDispArea::formAndTracking()
{
    DispArea a;
    QCOMPARE(a.objectName(), QString("DispArea"));
    QCOMPARE(a.size(), QSize(400, 300));
    QCOMPARE(a.frameShape(), QFrame::StyledPanel);
    QCOMPARE(a.frameShadow(), QFrame::Raised);
    QCOMPARE(a.windowTitle(), QString("Plot"));
    // With tracking on, moves without a button reach the area and report positions.
    QVERIFY(a.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(!a.rangeSet);
    QVERIFY(!a.markers);
    QCOMPARE(a.mouse.pressButton, Qt::NoButton);
}

void TestDispArea::repaintPreparesTheCoordinates()
{
    DispArea a;
    a.resize(600, 400);
    QVector<QVector<double>> seen;
    QVector<bool> titles;
    connect(&a, &DispArea::draw, this, [&](QStylePainter *p) {
        QVERIFY(p && p->isActive());
        const ChCoord &c = a.coord;
        // At the first grab rangeSet is false, so draw sees a reset state: the window spans the
        // widget, the plot edges are at 0, and the data range is 0..1 on both axes, discarding the
        // setRange(5, 6, 7, 8) made before.
        seen.append({c.winX0, c.winY0, c.winX1, c.winY1, c.plotX0, c.plotY1, c.dataX0, c.dataY0, c.dataX1, c.dataY1});
        titles.append(c.titlesShown);
        a.coord.titlesShown = false; // the plot had nothing to show
    });
    a.coord.setRange(5, 6, 7, 8);
    a.grab();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.last(), QVector<double>({0, 400, 600, 0, 0, 0, 0, 0, 1, 1}));
    a.rangeSet = true;
    a.coord.setRange(5, 6, 7, 8);
    a.grab();
    QCOMPARE(seen.last().mid(6), QVector<double>({5, 6, 7, 8}));
    // titlesShown is true at both draws although the handler cleared it after the first, so it is
    // reset before each draw.
    QCOMPARE(titles, QVector<bool>({true, true}));
}

void TestDispArea::frameMasksOutlinesAndLabels()
{
    DispArea a;
    a.resize(600, 400);
    FillPlot plot(&a);
    const QImage img = a.grab().toImage();
    QCOMPARE(img.size(), QSize(600, 400));
    // Margins masked, plot area kept.
    QCOMPARE(img.pixelColor(30, 200), kWhite);
    QCOMPARE(img.pixelColor(585, 200), kWhite);
    QCOMPARE(img.pixelColor(300, 10), kWhite);
    QCOMPARE(img.pixelColor(300, 380), kWhite);
    QCOMPARE(img.pixelColor(300, 200), kPlotFill);
    QCOMPARE(img.pixelColor(61, 21), kPlotFill);
    // Outline on all four sides of the plot area (60..570, 20..360).
    QCOMPARE(img.pixelColor(60, 200), kGrey);
    QCOMPARE(img.pixelColor(570, 200), kGrey);
    QCOMPARE(img.pixelColor(300, 20), kGrey);
    QCOMPARE(img.pixelColor(300, 360), kGrey);
    // A label at each tick: right-aligned next to the left edge for y, centred below the
    // bottom edge for x; nothing else in the margins.
    const AxisTicks ys = a.yTicks(), xs = a.xTicks();
    QVERIFY(ys.values.size() >= 3 && xs.values.size() >= 3);
    const int lineH = QFontMetrics(DispArea::plotFont()).height();
    for (double y : ys.values)
        QVERIFY(hasInk(img, QRect(40, int(a.coord.yToPixel(y)) - 3, 14, 6)));
    for (double x : xs.values)
        QVERIFY(hasInk(img, QRect(int(a.coord.xToPixel(x)) - 3, 366, 6, lineH)));
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            const QPoint pt(x, y);
            // Labels may only sit in the left strip or in a bottom band one line plus 8 pixels
            // tall; the top and right margins must stay white.
            const bool inLabels = QRect(0, 0, 60, 400).contains(pt) || QRect(0, 360, 600, lineH + 8).contains(pt);
            const bool inPlot = QRect(60, 20, 511, 341).contains(pt);
            if (!inLabels && !inPlot)
                QCOMPARE(img.pixelColor(pt), kWhite);
        }
    }
}

void TestDispArea::frameOutlineIgnoresALeftBrush()
{
    DispArea a;
    a.resize(600, 400);
    FillPlot plot(&a);
    plot.leaveBrush = true;
    const QImage img = a.grab().toImage();
    // A red brush used for the outline would have covered this point; the plot's own fill must
    // remain.
    QCOMPARE(img.pixelColor(300, 200), kPlotFill);
}

void TestDispArea::everyMoveReportsThePosition()
{
    Area f;
    QSignalSpy pos(&f.area, &DispArea::nowPos);
    // Pixel 315 is 60 + 255, half of the 510-pixel width, so x is 8350.
    move(&f.area, QPoint(315, 190));
    // The press emits no nowPos; only the two moves are counted.
    sendMouse(&f.area, QEvent::MouseButtonPress, QPoint(60, 360), Qt::RightButton);
    move(&f.area, QPoint(60, 360));
    QCOMPARE(pos.count(), 2);
    QCOMPARE(pos.at(0).at(0).toDouble(), 8350.0);
    QCOMPARE(pos.at(0).at(1).toDouble(), f.c().pixelToY(190));
    QCOMPARE(pos.at(1).at(0).toDouble(), 8300.0);
    // (60, 360) is the plot's lower left corner, the minimum of the range on both axes.
    QCOMPARE(pos.at(1).at(1).toDouble(), 0.0);
    QCOMPARE(f.area.mouse.prevPos, QPoint(60, 360));
    QCOMPARE(f.area.mouse.curPos, QPoint(60, 360));
    QCOMPARE(f.area.mouse.pressPos, QPoint(60, 360));
}

void TestDispArea::wheelZoom_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<bool>("zoomsX");
    QTest::addColumn<bool>("zoomsY");
    QTest::addColumn<double>("factor");
    // Forward turns (positive delta) and a zero delta zoom in by 1/1.1; backward turns zoom out by
    // 1.1.
    const double in = 1 / 1.1;
    QTest::newRow("centre forward") << QPoint(315, 190) << QPoint(0, 120) << true << true << in;
    QTest::newRow("centre backward") << QPoint(200, 100) << QPoint(0, -120) << true << true << 1.1;
    // Which axes zoom depends on where the last move left the cursor. The left margin and the band
    // at x 540 near the right edge zoom only y. The bottom margin and the band at y 30 near the
    // top zoom only x.
    QTest::newRow("left margin mid height") << QPoint(30, 190) << QPoint(0, 120) << false << true << in;
    QTest::newRow("right band") << QPoint(540, 250) << QPoint(0, -120) << false << true << 1.1;
    QTest::newRow("below mid width") << QPoint(315, 380) << QPoint(0, 120) << true << false << in;
    QTest::newRow("top band") << QPoint(315, 30) << QPoint(0, 120) << true << false << in;
    QTest::newRow("plot corner") << QPoint(80, 40) << QPoint(0, 120) << true << true << in;
    // Corners, whether of the plot or of the window, zoom both axes.
    QTest::newRow("window corner") << QPoint(590, 395) << QPoint(0, -120) << true << true << 1.1;
    QTest::newRow("zero delta zooms in") << QPoint(315, 190) << QPoint(0, 0) << true << true << in;
    QTest::newRow("sideways turn") << QPoint(315, 190) << QPoint(-120, 0) << true << true << 1.1;
    // When both components are set, the larger magnitude decides the direction: -240 outweighs
    // 120, so this row zooms out.
    QTest::newRow("larger component wins") << QPoint(315, 190) << QPoint(-240, 120) << true << true << 1.1;
}

void TestDispArea::wheelZoom()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, angleDelta);
    QFETCH(bool, zoomsX);
    QFETCH(bool, zoomsY);
    QFETCH(double, factor);
    Area f;
    move(&f.area, at);
    const double cx = f.c().pixelToX(at.x());
    const double cy = f.c().pixelToY(at.y());
    wheel(&f.area, QPoint(0, 0), angleDelta); // the event's own position is not used
    // Each edge moves toward the centre by the factor. For centre forward, cx is 8350 and x
    // becomes 8350 - 50/1.1 = 8304.545.. up to 8395.454.., so cx stays at the same pixel.
    QCOMPARE(f.c().dataX0, zoomsX ? cx + (8300 - cx) * factor : 8300.0);
    QCOMPARE(f.c().dataX1, zoomsX ? cx + (8400 - cx) * factor : 8400.0);
    QCOMPARE(f.c().dataY0, zoomsY ? cy + (0 - cy) * factor : 0.0);
    QCOMPARE(f.c().dataY1, zoomsY ? cy + (2 - cy) * factor : 2.0);
    QVERIFY(f.area.rangeSet);
    // The point under the cursor stays put.
    QVERIFY(std::abs(f.c().xToPixel(cx) - at.x()) < 1e-9);
}

void TestDispArea::manyWheelTurnsKeepTheViewUsable()
{
    Area f;
    move(&f.area, QPoint(315, 190));
    for (int i = 0; i < 10; ++i)
        wheel(&f.area, QPoint(), QPoint(0, 120));
    // Ten notches in leave 100 * (1/1.1)^10, about 38.55 units.
    QVERIFY(std::abs((f.c().dataX1 - f.c().dataX0) / 100 - std::pow(1 / 1.1, 10)) < 1e-12);
    // After 3000 more notches the factor alone would be about 10^-124; the view must still have a
    // positive width and finite pixel conversions.
    for (int i = 0; i < 3000; ++i)
        wheel(&f.area, QPoint(), QPoint(0, 120));
    QVERIFY(f.c().dataX1 > f.c().dataX0);
    QVERIFY(std::isfinite(f.c().xToPixel(8350)));
    QVERIFY(std::isfinite(f.c().pixelToX(100)));
    // 1.1^20000 is far beyond a double's range. The range, its width and the conversions must
    // still stay finite, and 8350 must stay inside the plot.
    for (int i = 0; i < 20000; ++i)
        wheel(&f.area, QPoint(), QPoint(0, -120));
    for (double v : {f.c().dataX0, f.c().dataX1, f.c().dataY0, f.c().dataY1})
        QVERIFY(std::isfinite(v));
    QVERIFY(std::isfinite(f.c().dataX1 - f.c().dataX0));
    QVERIFY(std::isfinite(f.c().pixelToX(100)));
    QVERIFY(f.c().xToPixel(8350) > 60 - 1 && f.c().xToPixel(8350) < 570 + 1);
    // And back in from the widest view.
    for (int i = 0; i < 50; ++i)
        wheel(&f.area, QPoint(), QPoint(0, 120));
    // Fifty notches in must bring the width under 1e307, so the view can come back from its
    // widest.
    QVERIFY(f.c().dataX1 - f.c().dataX0 < 1e307);
}

void TestDispArea::zeroWidthRangeCanBeZoomedOut()
{
    Area f;
    f.c().setYRange(0, 0);
    move(&f.area, QPoint(315, 190)); // the middle: y 0 of the effective range -0.5..0.5
    wheel(&f.area, QPoint(), QPoint(0, -120));
    // Zooming out by 1.1 around 0 widens the effective -0.5..0.5 to -0.55..0.55.
    QCOMPARE(f.c().dataY0, -0.55);
    QCOMPARE(f.c().dataY1, 0.55);
}

void TestDispArea::shiftDragPans()
{
    Area f;
    QSignalSpy pressed(&f.area, &DispArea::mPressed);
    QSignalSpy dragging(&f.area, &DispArea::mDragging);
    QSignalSpy pos(&f.area, &DispArea::nowPos);
    move(&f.area, QPoint(300, 200));
    sendMouse(&f.area, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton, Qt::ShiftModifier);
    // The pan shifts every edge by the data distance of the drag. 51 pixels right is -10 in x (51
    // * 100 / 510) and 17 pixels up is -0.1 in y (17 * 2 / 340), so the range becomes 8290..8390
    // by -0.1..1.9.
    const double dX = f.c().pixelToX(300) - f.c().pixelToX(351);
    const double dY = f.c().pixelToY(200) - f.c().pixelToY(183);
    const double before = f.c().pixelToX(351);
    move(&f.area, QPoint(351, 183)); // modifiers of the move do not matter, the press's do
    QCOMPARE(f.c().dataX0, 8300 + dX);
    QCOMPARE(f.c().dataX1, 8400 + dX);
    QCOMPARE(f.c().dataY0, 0 + dY);
    QCOMPARE(f.c().dataY1, 2 + dY);
    QCOMPARE(pos.last().at(0).toDouble(), before); // reported before the pan
    // The content follows the cursor: the data point first under the press is under it again.
    QVERIFY(std::abs(f.c().xToPixel(8300 + 240 * 100.0 / 510) - 351) < 1e-9);
    // A shift drag only pans; the marker press and drag signals stay silent.
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(dragging.count(), 0);
}

void TestDispArea::modifierRules_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("pressSignal");
    QTest::addColumn<bool>("drags");
    QTest::addColumn<bool>("pans");
    // A plain left press, with at most the keypad flag, grabs and drags the marker. Shift alone
    // pans. Any other modifier or button only records the press and the release.
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << true << true << false;
    QTest::newRow("left keypad") << int(Qt::LeftButton) << int(Qt::KeypadModifier) << true << true << false;
    QTest::newRow("left shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false << false << true;
    QTest::newRow("left control") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false << false << false;
    QTest::newRow("left alt") << int(Qt::LeftButton) << int(Qt::AltModifier) << false << false << false;
    QTest::newRow("left shift control") << int(Qt::LeftButton) << int(Qt::ShiftModifier | Qt::ControlModifier) << false
                                        << false << false;
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << false << false << false;
    QTest::newRow("middle shift") << int(Qt::MiddleButton) << int(Qt::ShiftModifier) << false << false << false;
}

void TestDispArea::modifierRules()
{
    QFETCH(int, button);
    QFETCH(int, mods);
    QFETCH(bool, pressSignal);
    QFETCH(bool, drags);
    QFETCH(bool, pans);
    Area f;
    QLineEdit edit("8350");
    MarkLines set;
    MarkLine line(&edit, false);
    set.lines = {&line};
    f.area.markers = &set;
    QSignalSpy pressed(&f.area, &DispArea::mPressed);
    QSignalSpy dragging(&f.area, &DispArea::mDragging);
    QSignalSpy released(&f.area, &DispArea::mReleased);
    const auto b = Qt::MouseButton(button);
    const auto m = Qt::KeyboardModifiers(mods);
    sendMouse(&f.area, QEvent::MouseButtonPress, QPoint(315, 200), b, m); // on the marker
    QCOMPARE(f.area.mouse.pressPos, QPoint(315, 200));
    QCOMPARE(f.area.mouse.pressButton, b);
    QVERIFY(f.area.mouse.pressed);
    QCOMPARE(pressed.count(), pressSignal ? 1 : 0);
    QCOMPARE(set.grabbed, pressSignal);
    // 51 pixels right of 315 is x 8360, which a drag writes into the marker's edit.
    move(&f.area, QPoint(366, 200));
    QCOMPARE(dragging.count(), drags ? 1 : 0);
    QCOMPARE(edit.text(), QString(drags ? "8360" : "8350"));
    QCOMPARE(f.c().dataX0 != 8300, pans);
    sendMouse(&f.area, QEvent::MouseButtonRelease, QPoint(366, 200), b, m);
    // The release signals in every row, carrying the area's own MouseC, and always drops the grab
    // and the selection.
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.at(0).at(0).value<MouseC *>(), &f.area.mouse);
    QVERIFY(!f.area.mouse.pressed);
    QCOMPARE(f.area.mouse.releaseButton, b);
    QCOMPARE(f.area.mouse.releaseModifiers, m);
    QVERIFY(!set.grabbed);
    QCOMPARE(set.selected, -1);
}

void TestDispArea::clickOnAMarkerWritesThenSignals()
{
    Area f;
    QLineEdit edge("8350");
    MarkLines set;
    MarkLine line(&edge, false);
    set.lines = {&line};
    f.area.markers = &set;
    QStringList order;
    connect(&set, &MarkLines::moving, this, [&] { order << "moving " + edge.text(); });
    connect(&set, &MarkLines::newPos, this, [&] { order << "newPos " + edge.text(); });
    connect(&f.area, &DispArea::mReleased, this, [&] { order << "mReleased"; });
    // 5.1 pixels right of the line at 315: a click without moving.
    sendMouse(&f.area, QEvent::MouseButtonPress, QPoint(320, 100), Qt::LeftButton);
    QVERIFY(set.grabbed);
    // A press on the marker grabs it but signals nothing yet.
    QVERIFY(order.isEmpty());
    sendMouse(&f.area, QEvent::MouseButtonRelease, QPoint(320, 100), Qt::LeftButton);
    const QString at = QString::number(f.c().pixelToX(320), 'g', 6);
    // Pixel 320 is 260 pixels into the plot, and 260 * 100 / 510 = 50.98 units, so 8350.98 to six
    // digits.
    QCOMPARE(at, QString("8350.98"));
    // Both marker signals fire after the edit already holds the new value, and mReleased comes
    // last.
    QCOMPARE(order, QStringList({"moving " + at, "newPos " + at, "mReleased"}));
    QVERIFY(!set.grabbed);
    QCOMPARE(set.selected, -1);
}

void TestDispArea::releaseWithoutGrabIsSilent()
{
    Area f;
    QLineEdit edge("8350");
    MarkLines set;
    MarkLine line(&edge, false);
    set.lines = {&line};
    f.area.markers = &set;
    QSignalSpy moving(&set, &MarkLines::moving);
    QSignalSpy newPos(&set, &MarkLines::newPos);
    QSignalSpy released(&f.area, &DispArea::mReleased);
    sendMouse(&f.area, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton); // far from it
    move(&f.area, QPoint(120, 100));
    sendMouse(&f.area, QEvent::MouseButtonRelease, QPoint(120, 100), Qt::LeftButton);
    // Without a grab, the move and the release leave the marker's text untouched.
    QCOMPARE(edge.text(), QString("8350"));
    QCOMPARE(moving.count(), 0);
    QCOMPARE(newPos.count(), 0);
    // mReleased is emitted whether or not a marker was grabbed.
    QCOMPARE(released.count(), 1);
}

void TestDispArea::doubleClickResetsTheRange()
{
    DispArea a;
    a.resize(600, 400);
    FillPlot plot(&a);
    // The first repaint sets the range through FillPlot.
    a.grab();
    QVERIFY(a.rangeSet);
    move(&a, QPoint(315, 190));
    wheel(&a, QPoint(), QPoint(0, 120));
    a.grab();
    QVERIFY(a.coord.dataX0 != 8300); // zoom survives repaints
    QSignalSpy dclicked(&a, &DispArea::mDClicked);
    QSignalSpy pressed(&a, &DispArea::mPressed);
    sendMouse(&a, QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton);
    sendMouse(&a, QEvent::MouseButtonRelease, QPoint(200, 150), Qt::LeftButton);
    // The double click lands a pixel or two away from the press.
    sendMouse(&a, QEvent::MouseButtonDblClick, QPoint(201, 152), Qt::LeftButton);
    QCOMPARE(dclicked.count(), 1);
    QCOMPARE(pressed.count(), 1); // the double click is no second press
    // The double click leaves the press and current positions from the earlier press.
    QCOMPARE(a.mouse.pressPos, QPoint(200, 150));
    QCOMPARE(a.mouse.curPos, QPoint(200, 150));
    // Clearing rangeSet is what lets the next repaint put the full range back.
    QVERIFY(!a.rangeSet);
    a.grab();
    QCOMPARE(QVector<double>({a.coord.dataX0, a.coord.dataY0, a.coord.dataX1, a.coord.dataY1}),
             QVector<double>({8300, 0, 8400, 2}));
}

QTEST_MAIN(TestDispArea)
#include "tst_disparea.moc"
