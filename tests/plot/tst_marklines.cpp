/*
 * Tests MarkLines, a list of MarkLine pointers whose positions live as text in QLineEdit widgets,
 * and how it turns mouse presses and moves into picking and dragging one line. Each test maps
 * pixels to data through a ChCoord, fills the edits, then calls grab before drag. It then checks
 * selected, grabbed, the edit text and the newPos and moving signals. The three edits are members
 * shared by all tests, so each test sets the text it reads.
 */
#include <QtTest>

#include <QLineEdit>
#include <QPointer>

#include "chcoord.h"
#include "markline.h"
#include "marklines.h"

namespace {

// x data 8000..9000 over pixels 0..1000 (one eV per pixel), y data 0..1 over pixels 500..0.
void energyAxis(ChCoord &c)
{
    // With this mapping, pixel x 350 reads as 8350 and pixel y 250 as 0.5, the numbers the tests
    // below rely on.
    c.setWindow(0, 500, 1000, 0);
    c.setRange(8000, 0, 9000, 1);
}

} // namespace

class TestMarkLines : public QObject
{
    Q_OBJECT

private slots:
    void positionReadsTheEdits();
    void grabDistance_data();
    void grabDistance();
    void tiesGoToTheEarlierLine();
    void grabWhileGrabbedEndsThePreviousDrag();
    void dragWritesTheEdit();
    void relativeDragWritesTheOffset();
    void horizontalLineUsesY();
    void dragWithoutGrabDoesNothing();
    void ownEditIsFreedWithTheLine();

private:
    // A MarkLine given one of these edits must leave it alive, because later tests keep using it.
    QLineEdit edge, pre, row;
};

void TestMarkLines::positionReadsTheEdits()
{
    MarkLines set;
    MarkLine e(&edge, false), p(&pre, false), q(&row, false);
    // p is relative to index 0, so it reads 8350 + (-30) = 8320; text that does not parse, like
    // "abc", reads as 0.
    set.lines = {&e, &p, &q};
    p.relative = true;
    p.base = 0;
    edge.setText("8350");
    pre.setText("-30");
    row.setText("abc");
    QCOMPARE(set.position(0), 8350.0);
    QCOMPARE(set.position(1), 8320.0);
    QCOMPARE(set.position(2), 0.0);
    // One level only: a relative base adds its own edit value, not its base's.
    e.relative = true;
    e.base = 2;
    q.relative = false;
    row.setText("5");
    QCOMPARE(set.position(0), 8355.0);
    // p still adds edge's own text 8350, not the 8355 that edge now resolves to.
    QCOMPARE(set.position(1), 8320.0);
    QCOMPARE(set.position(7), 0.0);
}

void TestMarkLines::grabDistance_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<bool>("grabs");
    // Line b at 8350 sits on pixel 350; presses up to 9 pixels away grab it and 10 do not, and
    // line a at pixel 100 is always too far.
    QTest::newRow("on the line") << 350 << true;
    QTest::newRow("9 pixels left") << 341 << true;
    QTest::newRow("9 pixels right") << 359 << true;
    QTest::newRow("10 pixels left") << 340 << false;
    QTest::newRow("10 pixels right") << 360 << false;
}

void TestMarkLines::grabDistance()
{
    QFETCH(int, pressX);
    QFETCH(bool, grabs);
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine a(&edge, false), b(&row, false);
    set.lines = {&a, &b};
    edge.setText("8100");
    row.setText("8350");
    set.grab(c, QPoint(pressX, 250));
    QCOMPARE(set.grabbed, grabs);
    QCOMPARE(set.selected, grabs ? 1 : -1);
}

void TestMarkLines::tiesGoToTheEarlierLine()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine a(&edge, false), b(&row, false), d(&pre, false);
    set.lines = {&a, &b, &d};
    edge.setText("8100");
    row.setText("8350");
    pre.setText("8350");
    // b and d both sit on pixel 350, so both are 2 pixels away and index 1 wins.
    set.grab(c, QPoint(352, 0));
    QCOMPARE(set.selected, 1);
    // Equal distances on either side: still the earlier line.
    row.setText("8348");
    pre.setText("8352");
    // Clearing grabbed makes the next press a fresh grab, not the grab-while-grabbed case.
    set.grabbed = false;
    set.grab(c, QPoint(350, 0));
    QCOMPARE(set.selected, 1);
    // A position typed into an edit counts at the next press.
    pre.setText("8351");
    set.grabbed = false;
    set.grab(c, QPoint(350, 0));
    // 8351 is 1 pixel from the press and 8348 is 2, so d at index 2 is now nearest.
    QCOMPARE(set.selected, 2);
}

void TestMarkLines::grabWhileGrabbedEndsThePreviousDrag()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine a(&edge, false);
    set.lines = {&a};
    edge.setText("8100");
    QSignalSpy newPos(&set, &MarkLines::newPos);
    // A first grab emits no newPos.
    set.grab(c, QPoint(100, 0));
    QCOMPARE(newPos.count(), 0);
    set.grab(c, QPoint(500, 0)); // too far: nothing changes
    QCOMPARE(newPos.count(), 0);
    QVERIFY(set.grabbed);
    set.grab(c, QPoint(101, 0));
    QCOMPARE(newPos.count(), 1);
    QVERIFY(set.grabbed);
    QCOMPARE(set.selected, 0);
}

void TestMarkLines::dragWritesTheEdit()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine a(&edge, false);
    set.lines = {&a};
    edge.setText("8100");
    QSignalSpy moving(&set, &MarkLines::moving);
    set.grab(c, QPoint(105, 40));
    // The edit gets the cursor's value 8123, not 8100 plus the 18-pixel move, so the line jumps to
    // the cursor.
    set.drag(c, QPoint(123, 40));
    QCOMPARE(edge.text(), QString("8123"));
    QCOMPARE(moving.count(), 1);
    // With 0.001 spread over 1000 pixels, pixel 123 maps to 8000.000123.
    c.setXRange(8000, 8000.001);
    set.drag(c, QPoint(123, 40));
    QCOMPARE(edge.text(), QString::number(8000 + 0.001 / 1000 * 123, 'g', 6)); // six digits: 8000
    QCOMPARE(edge.text(), QString("8000"));
    QCOMPARE(moving.count(), 2);
}

void TestMarkLines::relativeDragWritesTheOffset()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine e(&edge, false), p(&pre, false);
    p.relative = true;
    p.base = 0;
    set.lines = {&e, &p};
    edge.setText("8350");
    pre.setText("-50");
    set.grab(c, QPoint(302, 0)); // the pre-edge line sits at 8300
    QCOMPARE(set.selected, 1);
    // Pixel 320 maps to 8320, and the relative line stores 8320 - 8350 = -30 while its base's edit
    // is untouched.
    set.drag(c, QPoint(320, 0));
    QCOMPARE(pre.text(), QString("-30"));
    QCOMPARE(edge.text(), QString("8350"));
}

void TestMarkLines::horizontalLineUsesY()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine h(&row, true);
    set.lines = {&h};
    row.setText("0.5");
    // Pixel y 258 maps to 0.484, 8 pixels from the line's pixel 250, so it is within grab range.
    set.grab(c, QPoint(0, 258));
    QVERIFY(set.grabbed);
    // Only y counts here: pixel 100 maps to 1 - 100/500 = 0.8, and x 999 is ignored.
    set.drag(c, QPoint(999, 100));
    QCOMPARE(row.text(), QString("0.8"));
}

void TestMarkLines::dragWithoutGrabDoesNothing()
{
    ChCoord c;
    energyAxis(c);
    MarkLines set;
    MarkLine a(&edge, false);
    set.lines = {&a};
    edge.setText("8100");
    QSignalSpy moving(&set, &MarkLines::moving);
    // No grab yet, so this drag must change nothing.
    set.drag(c, QPoint(300, 0));
    set.grabbed = true;
    set.selected = 3; // outside the list
    set.drag(c, QPoint(300, 0));
    QCOMPARE(edge.text(), QString("8100"));
    QCOMPARE(moving.count(), 0);
    // A set with no lines can never become grabbed.
    MarkLines empty;
    empty.grab(c, QPoint(0, 0));
    QVERIFY(!empty.grabbed);
}

void TestMarkLines::ownEditIsFreedWithTheLine()
{
    QPointer<QLineEdit> own;
    {
        // Given no edit, the line makes its own edit with no parent, and the QPointer shows it is
        // deleted along with the line.
        MarkLine line(nullptr, false);
        QVERIFY(line.edit);
        QVERIFY(!line.edit->parent());
        own = line.edit;
    }
    QVERIFY(own.isNull());
    {
        MarkLine line(&edge, false);
    }
    // edge is used after the line that held it is gone, so the line must not delete an edit it was
    // given.
    edge.setText("still here");
}

QTEST_MAIN(TestMarkLines)
#include "tst_marklines.moc"
