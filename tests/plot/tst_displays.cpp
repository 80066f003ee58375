/*
 * Checks that Displays builds its plot panels, lays them out, and turns each panel's repaints and
 * mouse actions into its own signals tagged with the panel's DispId. DrawLog records every draw
 * the set emits as an id and panel pair, so tests can count repaints per panel after grabs,
 * updates or pop-outs. Panels are looked up by id through dispABase, which returns the first panel
 * registered with that id and null for an id that is absent. The last tests follow panels outside
 * the layout: one never placed, one popped into its own window, and what the set deletes when it
 * is destroyed.
 */
#include <QtTest>

#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>

#include "displays.h"
#include "mapdisp.h"
#include "popbase.h"

namespace {

struct DrawLog : QObject
{
    // Entries are kept in emit order, and an id may appear more than once.
    QList<QPair<Displays::DispId, DispABase *>> calls;
    explicit DrawLog(Displays *d)
    {
        QObject::connect(d, &Displays::draw, this, [this](Displays::DispId id, DispABase *dab, QStylePainter *p) {
            QVERIFY(p && p->isActive());
            calls.append({id, dab});
        });
    }
    int count(Displays::DispId id) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c.first == id;
        return n;
    }
};

} // namespace

class TestDisplays : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void ninePanels_data();
    void ninePanels();
    void m2m3PanelIsUnplaced();
    void dispABaseLookup();
    void idIsAnEnum();
    void repaintBecomesNamedDraw();
    void mouseRelays();
    void updateReachesPoppedOutPanels();
    void freesWhatItOwns();
};

void TestDisplays::form()
{
    Displays d;
    QCOMPARE(d.objectName(), QString("Displays"));
    QCOMPARE(d.size(), QSize(850, 853));
    QCOMPARE(d.frameShape(), QFrame::StyledPanel);
    QCOMPARE(d.frameShadow(), QFrame::Raised);
    QCOMPARE(d.windowTitle(), QString("Plots"));
    QCOMPARE(d.gridLayout->spacing(), 2);
    QCOMPARE(d.gridLayout->contentsMargins(), QMargins(2, 2, 2, 2));
    // The plots scroll on a small screen.
    QCOMPARE(d.gridLayout->itemAtPosition(0, 0)->widget(), static_cast<QWidget *>(d.DispScroll));
    QCOMPARE(d.DispScroll->widget(), d.DispContent);
    QVERIFY(d.DispScroll->widgetResizable());
    QCOMPARE(d.DispContent->layout(), static_cast<QLayout *>(d.DispL));
    QCOMPARE(d.DispL->spacing(), 2);
    // Eight plots in three columns, and the map panel in a fourth column over all rows.
    QCOMPARE(d.DispL->count(), 9);
    QCOMPARE(d.DispL->rowCount(), 3);
    QCOMPARE(d.DispL->columnCount(), 4);
    QCOMPARE(d.DispL->itemAtPosition(0, 3)->widget(), static_cast<QWidget *>(d.mapDisp()));
}

void TestDisplays::ninePanels_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("columnSpan");
    // Ids 0..7 are also the panels' indices. Muts takes columns 0 and 1 of row 1, which is why LCF
    // vs 4PS sits in column 2.
    QTest::newRow("Ref1") << 0 << "Ref1" << 0 << 0 << 1;
    QTest::newRow("Ref2") << 1 << "Ref2" << 1 << 0 << 1;
    QTest::newRow("Target") << 2 << "Target" << 2 << 0 << 1;
    QTest::newRow("Muts") << 3 << "Muts" << 0 << 1 << 2;
    QTest::newRow("LCF vs 4PS") << 4 << "LCF vs 4PS" << 2 << 1 << 1;
    QTest::newRow("Valence histogram") << 5 << "Valence histogram" << 0 << 2 << 1;
    QTest::newRow("Histogram of t") << 6 << "Histogram of t" << 1 << 2 << 1;
    QTest::newRow("t/a") << 7 << "t/a" << 2 << 2 << 1;
}

void TestDisplays::ninePanels()
{
    QFETCH(int, id);
    QFETCH(QString, title);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, columnSpan);
    Displays d;
    QCOMPARE(d.panels.size(), 9);
    QCOMPARE(d.ids.size(), 9);
    // ids and panels are parallel lists with one entry per added panel.
    QCOMPARE(int(d.ids.at(id)), id);
    DispABase *panel = d.panels.at(id);
    QCOMPARE(d.dispABase(Displays::DispId(id)), panel);
    QCOMPARE(panel->Title->text(), title);
    // The panel and its pop-out window are named after the plot.
    QCOMPARE(panel->windowTitle(), title);
    QCOMPARE(panel->popWindow->windowTitle(), title);
    QVERIFY(panel->paintXTitle && panel->paintYTitle);
    QCOMPARE(panel->parentWidget(), d.DispContent);
    int r, c, rs, cs;
    d.DispL->getItemPosition(d.DispL->indexOf(panel), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, 1);
    QCOMPARE(cs, columnSpan);
    // The titles go into the plot, so the header labels stay empty.
    panel->setTitles("Eng.[eV]", "mut");
    QCOMPARE(panel->XTitle->text(), QString());
    QCOMPARE(panel->YTitle->text(), QString());
}

void TestDisplays::m2m3PanelIsUnplaced()
{
    Displays d;
    DispABase *m = d.dispABase(Displays::DispM2M3);
    QVERIFY(m);
    // M2M3 is added last, at index 8, with no parent and no place in the layout, so showing the
    // set leaves it hidden.
    QCOMPARE(d.panels.last(), m);
    QCOMPARE(m->Title->text(), QString("M2/M3"));
    QVERIFY(!m->parent());
    QCOMPARE(d.DispL->indexOf(m), -1);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(!m->isVisible());
    // Still relays its repaints.
    DrawLog log(&d);
    // Grabbing its area still emits draw with its own id, so a hidden panel can be drawn on
    // request.
    m->DispA->grab();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls.at(0).first, Displays::DispM2M3);
    QCOMPARE(log.calls.at(0).second, m);
}

void TestDisplays::dispABaseLookup()
{
    Displays d;
    // Id 9 lies past the nine enum values, so no panel matches.
    QVERIFY(!d.dispABase(Displays::DispId(9)));
    DispABase *second = new DispABase;
    // A second panel under an existing id is appended to both lists but never found, because the
    // lookup returns the first match at index 3.
    d.addDisp(second, "again", Displays::DispMuts, -1, 0, 1, 1);
    QCOMPARE(d.dispABase(Displays::DispMuts), d.panels.at(3));
    QCOMPARE(d.panels.size(), 10);
    QCOMPARE(d.ids.last(), Displays::DispMuts);
    QVERIFY(!second->parent()); // a column below 0 places it nowhere
}

void TestDisplays::idIsAnEnum()
{
    const QMetaEnum e = QMetaEnum::fromType<Displays::DispId>();
    // Nine keys valued 0..8, with M2M3 last.
    QCOMPARE(e.keyCount(), 9);
    QCOMPARE(QByteArray(e.valueToKey(3)), QByteArray("DispMuts"));
    QCOMPARE(QByteArray(e.valueToKey(8)), QByteArray("DispM2M3"));
    const QVariant v = QVariant::fromValue(Displays::DispLCFvs4PS);
    QCOMPARE(v.value<Displays::DispId>(), Displays::DispLCFvs4PS);
    // The type is registered by name, which string-based connections and queued signals need.
    QVERIFY(QMetaType::type("Displays::DispId") != QMetaType::UnknownType);
}

void TestDisplays::repaintBecomesNamedDraw()
{
    Displays d;
    DrawLog log(&d);
    DispABase *muts = d.dispABase(Displays::DispMuts);
    muts->DispA->grab();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls.at(0).first, Displays::DispMuts);
    QCOMPARE(log.calls.at(0).second, muts);
    // String-based connections see the same signature.
    QVERIFY(connect(&d, SIGNAL(draw(Displays::DispId, DispABase *, QStylePainter *)), this, SLOT(deleteLater())) !=
            QMetaObject::Connection());
    // Disconnected at once, so no later draw can delete the test object.
    disconnect(&d, nullptr, this, SLOT(deleteLater()));
}

void TestDisplays::mouseRelays()
{
    Displays d;
    DispABase *target = d.dispABase(Displays::DispTarget);
    QSignalSpy pressed(&d, &Displays::mPressed);
    QSignalSpy dragging(&d, &Displays::mDragging);
    QSignalSpy released(&d, &Displays::mReleased);
    QTest::mousePress(target->DispA, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Built by hand because this move must report the left button as held.
    QMouseEvent drag(QEvent::MouseMove, QPointF(8, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->DispA, &drag);
    QTest::mouseRelease(target->DispA, Qt::LeftButton, Qt::NoModifier, QPoint(8, 5));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(dragging.count(), 1);
    QCOMPARE(released.count(), 1);
    QCOMPARE(pressed.at(0).at(0).value<DispABase *>(), target);
    // The relayed press carries the panel and the very MouseC of its area.
    QCOMPARE(pressed.at(0).at(1).value<MouseC *>(), &target->DispA->mouse);
    QCOMPARE(released.at(0).at(0).value<DispABase *>(), target);
}

void TestDisplays::updateReachesPoppedOutPanels()
{
    Displays d;
    DrawLog log(&d);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    DispABase *hist = d.dispABase(Displays::DispHistA);
    // The pop-out button moves the histogram panel into its own popWindow.
    QTest::mouseClick(hist->PopDockB, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(hist->popWindow));
    QTest::qWait(100);

    log.calls.clear();
    // An update of the set repaints the popped panel as well as docked panels such as Ref1.
    d.update();
    QTRY_VERIFY(log.count(Displays::DispHistA) == 1);
    QTRY_COMPARE(log.count(Displays::DispRef1), 1);

    log.calls.clear();
    d.updateAll();
    QTRY_VERIFY(log.count(Displays::DispHistA) == 1);

    // Connections to the display set's update, as the analysis panel makes them.
    QPushButton button;
    connect(&button, &QPushButton::clicked, &d, &Displays::update);
    connect(&button, SIGNAL(toggled(bool)), &d, SLOT(update()));
    button.setCheckable(true);
    log.calls.clear();
    // A checkable button emits both clicked and toggled, so update is called twice.
    button.click(); // clicked and toggled
    QTRY_VERIFY(log.count(Displays::DispHistA) >= 1);
    QTest::qWait(100);
    QCOMPARE(log.count(Displays::DispHistA), 1); // both requests merge into one repaint

    // Even while the display set itself is closed.
    d.hide();
    log.calls.clear();
    d.update();
    // While the set is hidden, the popped panel is still repainted but its own hidden panels are
    // not.
    QTRY_VERIFY(log.count(Displays::DispHistA) == 1);
    QCOMPARE(log.count(Displays::DispRef1), 0);
}

void TestDisplays::freesWhatItOwns()
{
    QPointer<DispABase> m2m3, popped;
    QPointer<PopBase> popWindow, m2m3Window;
    {
        Displays d;
        m2m3 = d.dispABase(Displays::DispM2M3);
        m2m3Window = m2m3->popWindow;
        d.show();
        popped = d.dispABase(Displays::DispTA);
        QTest::mouseClick(popped->PopDockB, Qt::LeftButton);
        popWindow = popped->popWindow;
        QVERIFY(popWindow->isVisible());
    }
    // Destroying the set deletes both panels and both pop windows, including the M2M3 panel that
    // had no parent.
    QVERIFY(m2m3.isNull());
    QVERIFY(m2m3Window.isNull());
    QVERIFY(popped.isNull());
    QVERIFY(popWindow.isNull());
}

QTEST_MAIN(TestDisplays)
#include "tst_displays.moc"
