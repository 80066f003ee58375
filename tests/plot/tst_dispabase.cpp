/*
 * Checks DispABase, a plot panel with a header over the drawing area DispA, and its pop-out window
 * PopBase. The header holds a title, x and y read-outs and a pop/dock button. The panel emits draw
 * with a painter whenever DispA repaints. The handlers here set margins, titles and range on
 * DispA's ChCoord, fill the area and call drawFrame, and the panel then paints titles and legend.
 * The button moves DispABFrame between the panel's grid and the pop-out window, and closing that
 * window docks it again. Mouse events on DispA return as panel signals, and both windows are freed
 * with the panel.
 */
#include <QtTest>

#include <QPointer>
#include <QStylePainter>

#include "dispabase.h"
#include "popbase.h"

namespace {

const QColor kWhite(255, 255, 255);

// True if any pixel of r, clipped to the image, is not white. The plots below fill white, so any
// other colour comes from frame, marks, titles or legend.
bool hasInk(const QImage &img, const QRect &r)
{
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y) {
        for (int x = in.left(); x <= in.right(); ++x) {
            if (img.pixelColor(x, y) != kWhite)
                return true;
        }
    }
    return false;
}

// A plot that fills its area white and draws its frame, or clears titlesShown when empty.
struct WhitePlot : QObject
{
    DispABase *panel;
    bool empty = false;
    int draws = 0;
    explicit WhitePlot(DispABase *p) : panel(p)
    {
        // DispABase::draw carries the painter for the current repaint of DispA, so the handler
        // draws straight into it.
        QObject::connect(p, &DispABase::draw, this, [this](QStylePainter *painter) { draw(painter); });
    }
    void draw(QStylePainter *p)
    {
        ++draws;
        ChCoord &c = panel->DispA->coord;
        // Margins are applied on every draw, since the plot area depends on the area's current
        // size.
        c.applyMargins();
        panel->setTitles("Eng.[eV]", "mut");
        p->fillRect(QRect(0, 0, panel->DispA->width(), panel->DispA->height()), kWhite);
        // An empty plot clears titlesShown before returning, so the panel must paint no titles for
        // this repaint. The frame is skipped too.
        if (empty) {
            c.titlesShown = false;
            return;
        }
        // Only the first call sets the range; later draws keep it.
        panel->setRangeIfUnset(8300, 0, 8400, 2);
        panel->DispA->drawFrame(p, true);
    }
};

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    // A press, move or double click carries the left button as held, and a release carries none,
    // as real events report them.
    QMouseEvent e(type, QPointF(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton),
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestDispABase : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void popWindowForm();
    void readoutFormatting();
    void readoutsKeepTheirWidth();
    void legendKeepsOffTheData();
    void titlesInHeaderOrPlot();
    void rangeOfferedOnce();
    void titlesPaintedAfterThePlot();
    void emptyPlotGetsNoTitles();
    void mouseSignalsRelayed();
    void popDockTwiceReturnsTheContent();
    void closingThePopOutReturnsTheContent();
    void poppedOutPanelIsIdle();
    void popWindowFreedWithThePanel();
};

void TestDispABase::form()
{
    DispABase b;
    QCOMPARE(b.objectName(), QString("DispABase"));
    QCOMPARE(b.size(), QSize(770, 688));
    QCOMPARE(b.frameShape(), QFrame::StyledPanel);
    QCOMPARE(b.windowTitle(), QString("Plot"));
    QCOMPARE(b.gridLayout->spacing(), 2);
    QCOMPARE(b.gridLayout->contentsMargins(), QMargins(2, 2, 2, 2));
    QCOMPARE(b.gridLayout->itemAtPosition(1, 0)->widget(), b.DispABFrame);
    QCOMPARE(b.gridLayout_3->spacing(), 0);
    QCOMPARE(b.gridLayout_3->itemAtPosition(0, 0)->widget(), b.frame);
    QCOMPARE(b.gridLayout_3->itemAtPosition(1, 0)->widget(), static_cast<QWidget *>(b.DispA));
    QCOMPARE(b.frame->frameShape(), QFrame::NoFrame);
    QCOMPARE(b.frame->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(b.gridLayout_2->spacing(), 3);
    QCOMPARE(b.gridLayout_2->contentsMargins(), QMargins(3, 3, 3, 3));
    // The header row holds these eight widgets in this order, in columns 0 to 7.
    const QList<QWidget *> header = {b.Title, b.label, b.XTitle, b.XPos, b.label_2, b.YTitle, b.YPos, b.PopDockB};
    for (int col = 0; col < header.size(); ++col)
        QCOMPARE(b.gridLayout_2->itemAtPosition(0, col)->widget(), header.at(col));
    QCOMPARE(b.Title->text(), QString("TextLabel"));
    QCOMPARE(b.label->text(), QString(" x:"));
    QCOMPARE(b.XTitle->text(), QString("x-title"));
    QCOMPARE(b.label_2->text(), QString("y:"));
    QCOMPARE(b.YTitle->text(), QString("y-title"));
    QCOMPARE(b.PopDockB->text(), QString("P/D"));
    QCOMPARE(b.PopDockB->maximumWidth(), 50);
    for (QLineEdit *pos : {b.XPos, b.YPos}) {
        QVERIFY(pos->isReadOnly());
        QCOMPARE(pos->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(pos->styleSheet(), QString("background-color: rgb(255, 255, 220);"));
        QCOMPARE(pos->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    QCOMPARE(b.DispA->objectName(), QString("DispA"));
    QCOMPARE(b.DispA->frameShape(), QFrame::StyledPanel);
    QVERIFY(b.docked);
    // Titles start out in the header rather than painted inside the plot.
    QVERIFY(!b.paintXTitle && !b.paintYTitle);
}

void TestDispABase::popWindowForm()
{
    DispABase b;
    PopBase *w = b.popWindow;
    QVERIFY(w);
    // The pop-out window has no parent, so it is a top-level window of its own.
    // popWindowFreedWithThePanel checks that it is still deleted with the panel.
    QVERIFY(!w->parent());
    QCOMPARE(w->objectName(), QString("PopBase"));
    QCOMPARE(w->size(), QSize(800, 600));
    QCOMPARE(w->windowTitle(), QString("Plot"));
    QCOMPARE(w->gridLayout_2->spacing(), 0);
    QCOMPARE(w->gridLayout_2->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(w->PopBaseLayout->verticalSpacing(), 0);
    QVERIFY(!w->isVisible());
}

void TestDispABase::readoutFormatting()
{
    DispABase b;
    emit b.DispA->nowPos(6539.1234, 0.000012345);
    // The read-outs show six significant digits, with an exponent for small values, as printf's %g
    // formats them.
    QCOMPARE(b.XPos->text(), QString("6539.12"));
    QCOMPARE(b.YPos->text(), QString("1.2345e-05"));
}

// Small as the panel is, a read-out holds the longest number whole, and the panel's layout
// does not move as the numbers change.
void TestDispABase::readoutsKeepTheirWidth()
{
    DispABase b;
    b.resize(260, 200);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    emit b.DispA->nowPos(2.40047, 444.22);
    const QRect x = b.XPos->geometry(), y = b.YPos->geometry(), area = b.DispA->geometry();
    // The first pair gives the longest text a read-out must hold. Switching to short numbers must
    // not shrink the fields or move the plot area either.
    for (const auto &[rx, ry] : {std::pair<double, double>{-1.23457e-300, -8.88888e+300}, {0, 1}}) {
        emit b.DispA->nowPos(rx, ry);
        QApplication::processEvents();
        QCOMPARE(b.XPos->geometry(), x);
        QCOMPARE(b.YPos->geometry(), y);
        QCOMPARE(b.DispA->geometry(), area);
        for (QLineEdit *field : {b.XPos, b.YPos}) {
            // The room for text is the contents rectangle minus the line edit's text margins, and
            // the text's advance must fit inside it.
            const QRect room = field->contentsRect().marginsRemoved(field->textMargins());
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) <= room.width(), qPrintable(field->text()));
        }
    }
}

// The legend takes the corner of the plot area where it hides the fewest points: with marks
// filling the top left, not there.
void TestDispABase::legendKeepsOffTheData()
{
    DispABase b;
    b.DispA->resize(600, 400);
    // Series are added inside the draw handler, so legendBox is filled during the grab below.
    QObject::connect(&b, &DispABase::draw, &b, [&b](QStylePainter *p) {
        ChCoord &c = b.DispA->coord;
        c.applyMargins();
        p->fillRect(QRect(0, 0, 600, 400), kWhite);
        b.setRangeIfUnset(0, 0, 10, 10);
        PlotSeries crowd{"Crowd", Qt::black, 1, PlotSeries::Marks, {}, {}};
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                crowd.points.append(QPointF(i * 0.1, 6 + j * 0.1)); // x 0..4, y 6..10
        b.addSeries(crowd);
        b.addSeries({"Line", Qt::red, 1, PlotSeries::Line, {QPointF(0, 0), QPointF(10, 10)}, {}});
        b.DispA->drawFrame(p, true);
    });
    // grab renders DispA once, which emits draw and runs the handler above.
    b.DispA->grab();
    const ChCoord &c = b.DispA->coord;
    QVERIFY(!b.legendBox.isEmpty());
    // yToPixel(10) gives the smaller pixel row, so this rectangle runs from the top left to the
    // bottom right of the crowded region.
    const QRectF crowded(QPointF(c.xToPixel(0), c.yToPixel(10)), QPointF(c.xToPixel(4), c.yToPixel(6)));
    QVERIFY(!crowded.intersects(b.legendBox));
    // The diagonal runs through the bottom left and the top right: the bottom right it is.
    QVERIFY(b.legendBox.center().x() > c.xToPixel(5));
    QVERIFY(b.legendBox.center().y() > c.yToPixel(5));
}

void TestDispABase::titlesInHeaderOrPlot()
{
    DispABase b;
    b.setTitles("Eng.[eV]", "mut");
    QCOMPARE(b.XTitle->text(), QString("Eng.[eV]"));
    QCOMPARE(b.YTitle->text(), QString("mut"));
    b.paintXTitle = true;
    // With paintXTitle set, the x title goes to xTitle for painting inside the plot and the header
    // field is cleared. The y title still shows in the header.
    b.setTitles("Valence", "Num.");
    QCOMPARE(b.XTitle->text(), QString());
    QCOMPARE(b.YTitle->text(), QString("Num."));
    QCOMPARE(b.xTitle, QString("Valence"));
    QCOMPARE(b.yTitle, QString("Num."));
}

void TestDispABase::rangeOfferedOnce()
{
    DispABase b;
    b.setRangeIfUnset(1, 2, 3, 4);
    b.setRangeIfUnset(5, 6, 7, 8);
    const ChCoord &c = b.DispA->coord;
    QCOMPARE(QVector<double>({c.dataX0, c.dataY0, c.dataX1, c.dataY1}), QVector<double>({1, 2, 3, 4}));
    // rangeSet records that a range has been offered, which makes the second call do nothing.
    QVERIFY(b.DispA->rangeSet);
}

void TestDispABase::titlesPaintedAfterThePlot()
{
    DispABase b;
    b.paintXTitle = b.paintYTitle = true;
    WhitePlot plot(&b);
    b.resize(600, 440);
    // The handler fills the whole area white, so ink found in the title regions can only come from
    // painting done after draw returns.
    const QImage img = b.DispA->grab().toImage();
    const ChCoord &c = b.DispA->coord;
    QCOMPARE(plot.draws, 1);
    // The x title centred in the bottom margin below the tick labels; the y title in a strip of
    // one text line at the left edge, reading upward, at mid height.
    const int lineH = QFontMetrics(DispArea::plotFont()).height();
    const int bottom = int(c.plotY0);
    const int centreX = int((c.plotX0 + c.plotX1) / 2);
    // Below the plot bottom sit one line of tick labels plus four pixels, then one line for the x
    // title. The check covers that title line, 80 pixels wide around the plot centre.
    QVERIFY(hasInk(img, QRect(centreX - 40, bottom + lineH + 4, 80, lineH)));
    QVERIFY(hasInk(img, QRect(0, img.height() / 2 - 20, lineH + 1, 40)));
}

void TestDispABase::emptyPlotGetsNoTitles()
{
    DispABase b;
    b.paintXTitle = b.paintYTitle = true;
    WhitePlot plot(&b);
    plot.empty = true;
    b.resize(600, 440);
    QImage img = b.DispA->grab().toImage();
    // Only white: no frame and, with titlesShown cleared, no titles either.
    QVERIFY(!hasInk(img, img.rect()));
    // The next repaint sets titlesShown again before the plot runs.
    plot.empty = false;
    img = b.DispA->grab().toImage();
    // The y title's strip at the left edge shows ink again once the plot is not empty.
    QVERIFY(hasInk(img, QRect(0, img.height() / 2 - 20, 10, 40)));
}

void TestDispABase::mouseSignalsRelayed()
{
    DispABase b;
    QSignalSpy pressed(&b, &DispABase::mPressed);
    QSignalSpy released(&b, &DispABase::mReleased);
    QSignalSpy dclicked(&b, &DispABase::mDClicked);
    QSignalSpy dragging(&b, &DispABase::mDragging);
    // A move with the button held counts as dragging.
    sendMouse(b.DispA, QEvent::MouseButtonPress, QPoint(10, 10));
    sendMouse(b.DispA, QEvent::MouseMove, QPoint(12, 10));
    sendMouse(b.DispA, QEvent::MouseButtonRelease, QPoint(12, 10));
    sendMouse(b.DispA, QEvent::MouseButtonDblClick, QPoint(12, 10));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(dragging.count(), 1);
    QCOMPARE(released.count(), 1);
    QCOMPARE(dclicked.count(), 1);
    // The signal's argument is the address of DispA's MouseC, so receivers read position and
    // buttons from it.
    QCOMPARE(pressed.at(0).at(0).value<MouseC *>(), &b.DispA->mouse);
}

void TestDispABase::popDockTwiceReturnsTheContent()
{
    DispABase b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(b.PopDockB, Qt::LeftButton);
    QVERIFY(!b.docked);
    // Popping out reparents DispABFrame into the window's layout as its first item.
    QCOMPARE(b.DispABFrame->parentWidget(), static_cast<QWidget *>(b.popWindow));
    QCOMPARE(b.popWindow->PopBaseLayout->indexOf(b.DispABFrame), 0);
    QVERIFY(b.popWindow->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(b.popWindow));
    // The moved area's visibility settles through queued events, so the check retries.
    QTRY_VERIFY(b.DispA->isVisible());
    // The button travelled with the header.
    QTest::mouseClick(b.PopDockB, Qt::LeftButton);
    QVERIFY(b.docked);
    QCOMPARE(b.DispABFrame->parentWidget(), static_cast<QWidget *>(&b));
    QCOMPARE(b.gridLayout->itemAtPosition(1, 0)->widget(), b.DispABFrame);
    // Docking hides the window again rather than deleting it.
    QVERIFY(!b.popWindow->isVisible());
    QTRY_VERIFY(b.DispA->isVisible());
}

void TestDispABase::closingThePopOutReturnsTheContent()
{
    DispABase b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Closing the hidden window while docked must not pop the content out.
    b.popWindow->close();
    QVERIFY(b.docked);
    QVERIFY(!b.popWindow->isVisible());
    QTest::mouseClick(b.PopDockB, Qt::LeftButton);
    QVERIFY(!b.docked);
    b.popWindow->resize(500, 350);
    // close returns true, so the window accepts the close, and the content goes back to the
    // panel's grid at row 1, column 0.
    QVERIFY(b.popWindow->close());
    QVERIFY(b.docked);
    QCOMPARE(b.gridLayout->itemAtPosition(1, 0)->widget(), b.DispABFrame);
    QVERIFY(!b.popWindow->isVisible());
    // Popped out again: the window keeps the size it last had.
    QTest::mouseClick(b.PopDockB, Qt::LeftButton);
    QCOMPARE(b.popWindow->size(), QSize(500, 350));
}

void TestDispABase::poppedOutPanelIsIdle()
{
    DispABase b;
    WhitePlot plot(&b);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(b.PopDockB, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(b.popWindow));
    QTRY_VERIFY(plot.draws > 0);
    // After 100 ms, any repaints from showing the window have run. No draws in the next 300 ms
    // means nothing keeps scheduling repaints.
    QTest::qWait(100);
    const int settled = plot.draws;
    QTest::qWait(300);
    QCOMPARE(plot.draws, settled);
    // It still repaints when asked to.
    b.DispA->update();
    // One update request gives exactly one more draw, checked again after 100 ms.
    QTRY_COMPARE(plot.draws, settled + 1);
    QTest::qWait(100);
    QCOMPARE(plot.draws, settled + 1);
}

void TestDispABase::popWindowFreedWithThePanel()
{
    QPointer<PopBase> docked, popped;
    QPointer<DispArea> poppedArea;
    {
        DispABase a;
        // popWindow has no parent, so these QPointers show whether the panel's destructor deletes
        // it.
        docked = a.popWindow;
    }
    QVERIFY(docked.isNull());
    {
        DispABase b;
        b.show();
        QTest::mouseClick(b.PopDockB, Qt::LeftButton);
        popped = b.popWindow;
        // Once popped out, DispA sits in the pop-out window, and it must still be deleted with the
        // panel.
        poppedArea = b.DispA;
    }
    QVERIFY(popped.isNull());
    QVERIFY(poppedArea.isNull());
}

QTEST_MAIN(TestDispABase)
#include "tst_dispabase.moc"
