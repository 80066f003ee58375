/*
 * Tests how the marker lines on the graph areas are tied to the panel's energy fields, with a
 * fresh FourPs built by init and deleted by cleanup for each test. Dragging a row's marker moves
 * only that row and refills its spectrum fields before the release's calculation. Dragging the
 * edge refits every spectrum and refills all rows, while a typed edge only refits. Other tests
 * check the Show Graphs button, repaints reaching a popped-out panel, and that deleting the panel
 * frees displays, marker sets and pop windows. The three spectra are written once per test case
 * into a temporary directory, and tests that need data call loadSpectra first.
 */
#include <QtTest>

#include <QPointer>
#include <QTemporaryDir>

#include <cmath>

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "displays.h"
#include "fourps.h"
#include "markline.h"
#include "marklines.h"
#include "popbase.h"
#include "samplefiles.h"

namespace {

using SampleFiles::edgeSpectrum;

void mouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    // A move is sent with no button of its own but the left one held, so the area reads it as a
    // drag step; a release reports the left button with none held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A plain left drag from one pixel column to another, at mid height.
void drag(QWidget *area, int fromX, int toX)
{
    // y = 200 is mid height of the 400-pixel area set by rendered.
    mouse(area, QEvent::MouseButtonPress, QPoint(fromX, 200));
    mouse(area, QEvent::MouseMove, QPoint((fromX + toX) / 2, 200));
    mouse(area, QEvent::MouseMove, QPoint(toX, 200));
    mouse(area, QEvent::MouseButtonRelease, QPoint(toX, 200));
}

QString sampled(const AXafsFileSelect *select, double e)
{
    double v = 0;
    // Six significant digits is the form the row fields are compared in; an energy outside the
    // spectrum gives an empty string.
    return select->mutAt(e, v) ? QString::number(v, 'g', 6) : QString();
}

} // namespace

class TestMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void markerSets();
    void rowMarkerRefillsTheRowBeforeTheCalculation();
    void edgeMarkerRefitsAndRefillsBeforeTheCalculation();
    void typedEdgeOnlyRefits();
    void showGraphsShowsAgainAfterClosing();
    void repaintsReachPoppedOutPanels();
    void panelFreesDisplaysAndMarkers();

private:
    void loadSpectra();
    DispArea *areaOf(Displays::DispId id) { return panel->displays->dispABase(id)->DispA; }
    DispArea *rendered(Displays::DispId id);
    QString recalculated();

    // Lives for the whole test case, since initTestCase writes the spectra into it once.
    QTemporaryDir dir;
    QString ref1, ref2, target;
    // Owned here: created in init and deleted in cleanup, so no marker position or result carries
    // over between tests.
    FourPs *panel = nullptr;
};

void TestMarkers::initTestCase()
{
    QVERIFY(dir.isValid());
    ref1 = dir.filePath("ref1.dat");
    ref2 = dir.filePath("ref2.dat");
    target = dir.filePath("target.dat");
    QVERIFY(SampleFiles::writeEdgeSpectra(ref1, ref2, target));
}

void TestMarkers::init()
{
    panel = new FourPs;
}

void TestMarkers::cleanup()
{
    delete panel;
    panel = nullptr;
}

void TestMarkers::loadSpectra()
{
    // The qualified call runs AFileSelect's newFile directly, not an override in AXafsFileSelect.
    panel->RefFile1->AFileSelect::newFile(ref1);
    panel->RefFile2->AFileSelect::newFile(ref2);
    panel->TargetFile->AFileSelect::newFile(target);
    // Loading starts work on the worker; fields and results are read only after it ends.
    panel->waitForWork();
}

// The area after one repaint at 600 x 400, so its coordinates are those the user sees.
DispArea *TestMarkers::rendered(Displays::DispId id)
{
    DispArea *area = areaOf(id);
    // A fixed size makes the pixel columns of an energy the same on every run; grab paints the
    // widget into a pixmap without showing a window.
    area->setFixedSize(600, 400);
    area->grab();
    return area;
}

// The point-method result of the rows as they stand now.
QString TestMarkers::recalculated()
{
    // The click's result is read at once, so it is computed before mouseClick returns; restoring
    // the old text leaves CalcRes as the caller's drag or edit left it.
    const QString before = panel->CalcRes->text();
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    const QString now = panel->CalcRes->text();
    panel->CalcRes->setText(before);
    return now;
}

void TestMarkers::markerSets()
{
    // The row-energy area has its own marker set, while Ref1, Ref2 and Target share one set,
    // checked below.
    MarkLines *point = areaOf(Displays::DispMuts)->markers;
    MarkLines *edge = areaOf(Displays::DispRef1)->markers;
    QVERIFY(point && edge && point != edge);
    QCOMPARE(areaOf(Displays::DispRef2)->markers, edge);
    QCOMPARE(areaOf(Displays::DispTarget)->markers, edge);
    for (auto id :
         {Displays::DispLCFvs4PS, Displays::DispHistA, Displays::DispHistT, Displays::DispTA, Displays::DispM2M3})
        QVERIFY(!areaOf(id)->markers);

    // The three edge lines, then one line per row for all eight rows.
    QCOMPARE(point->lines.size(), 3 + 8);
    QCOMPARE(edge->lines.size(), 3);
    for (MarkLines *set : {point, edge}) {
        QCOMPARE(set->lines[0]->edit, panel->EdgeE);
        QCOMPARE(set->lines[1]->edit, panel->PreEEndDE);
        QCOMPARE(set->lines[2]->edit, panel->PostEStartDE);
        QVERIFY(!set->lines[0]->relative);
        for (int i : {1, 2}) {
            QVERIFY(set->lines[i]->relative);
            QCOMPARE(set->lines[i]->base, 0);
        }
        for (MarkLine *line : qAsConst(set->lines))
            QVERIFY(!line->horizontal);
    }
    for (int r = 0; r < 8; ++r) {
        QCOMPARE(point->lines[3 + r]->edit, panel->ePoints[r]->Energy);
        QVERIFY(!point->lines[3 + r]->relative);
    }
    // With the defaults the pre-edge end lies at 8300 eV and the post-edge start at 8450 eV.
    QCOMPARE(edge->position(1), 8300.0);
    QCOMPARE(edge->position(2), 8450.0);
}

void TestMarkers::rowMarkerRefillsTheRowBeforeTheCalculation()
{
    loadSpectra();
    AEPoint *row = panel->ePoints[1]; // 8381 eV, used, a background row
    const QString oldMut1 = row->Mut1->text();
    const QString oldResult = panel->CalcRes->text();
    QVERIFY(!oldResult.isEmpty());

    DispArea *area = rendered(Displays::DispMuts);
    // Pixel columns are truncated to int, so the row lands at pixelToX(to), near but not exactly
    // 8396; hence the one-eV tolerance below.
    const int from = int(area->coord.xToPixel(8381));
    const int to = int(area->coord.xToPixel(8396));
    // Rows 0 and 2 are joined into one string so a move of either shows as a change.
    const QString others = panel->ePoints[0]->Energy->text() + panel->ePoints[2]->Energy->text();
    drag(area, from, to);
    panel->waitForWork();

    // Only this row's energy moved, and its four fields now hold the spectra at the new energy.
    const double e = row->Energy->text().toDouble();
    QCOMPARE(row->Energy->text(), QString::number(area->coord.pixelToX(to), 'g', 6));
    QCOMPARE(panel->ePoints[0]->Energy->text() + panel->ePoints[2]->Energy->text(), others);
    QVERIFY(std::abs(e - 8396) < 1);
    QCOMPARE(row->Mut1->text(), sampled(panel->RefFile1, e));
    QCOMPARE(row->Mut2->text(), sampled(panel->RefFile2, e));
    QCOMPARE(row->MutT->text(), sampled(panel->TargetFile, e));
    // Makes sure the spectrum differs between the two energies, so the comparisons above show a
    // refill and not an unchanged value.
    QVERIFY(row->Mut1->text() != oldMut1);
    // The calculation at the release used them.
    QVERIFY(panel->CalcRes->text() != oldResult);
    // Equal to a fresh calculation from the fields as they are now, so the release's calculation
    // ran after the refill.
    QCOMPARE(panel->CalcRes->text(), recalculated());
}

void TestMarkers::edgeMarkerRefitsAndRefillsBeforeTheCalculation()
{
    loadSpectra();
    // "Use Vic" with Vic2: the reference fields hold mut less the post-edge line.
    QVERIFY(panel->UseVicCB->isChecked());
    const QString oldMut1 = panel->ePoints[0]->Mut1->text();
    const QString oldResult = panel->CalcRes->text();

    DispArea *area = rendered(Displays::DispRef1);
    const int from = int(area->coord.xToPixel(8350));
    const int to = int(area->coord.xToPixel(8380));
    // Press and a single move with no release, so the state in the middle of a drag can be read.
    mouse(area, QEvent::MouseButtonPress, QPoint(from, 200));
    mouse(area, QEvent::MouseMove, QPoint(to, 200));
    // Every drag step refits all spectra at once.
    const double during = panel->EdgeE->text().toDouble();
    // The drag is on the Ref1 area, yet Ref2 and the target follow; postEStart is the edge plus
    // the 100 offset.
    QCOMPARE(panel->RefFile2->xafs->edgeE, during);
    QCOMPARE(panel->TargetFile->xafs->postEStart, during + 100);
    QCOMPARE(panel->ePoints[0]->Mut1->text(), oldMut1); // refilled only at the release
    mouse(area, QEvent::MouseButtonRelease, QPoint(to, 200));
    panel->waitForWork();

    const double e0 = panel->EdgeE->text().toDouble();
    QVERIFY(std::abs(e0 - 8380) < 1);
    // The offsets stay; the fit limits move with the edge.
    QCOMPARE(panel->PreEEndDE->text(), QString("-50"));
    QCOMPARE(panel->PostEStartDE->text(), QString("100"));
    for (const AXafsFileSelect *select : qAsConst(panel->xafsSelects)) {
        QCOMPARE(select->xafs->edgeE, e0);
        QCOMPARE(select->xafs->preEEnd, e0 - 50);
        QCOMPARE(select->xafs->postEStart, e0 + 100);
    }
    // All four columns belong to the refitted lines, and the calculation at the release used them.
    for (const AEPoint *row : qAsConst(panel->ePoints)) {
        if (row->Energy->text().isEmpty())
            continue; // rows 7 and 8 sample nothing
        const double e = row->Energy->text().toDouble();
        QCOMPARE(row->Mut1->text(), sampled(panel->RefFile1, e));
        QCOMPARE(row->Mut2->text(), sampled(panel->RefFile2, e));
        QCOMPARE(row->MutT->text(), sampled(panel->TargetFile, e));
        QCOMPARE(row->MutBlank->text(), sampled(panel->BlankFile, e));
    }
    QVERIFY(panel->ePoints[0]->Mut1->text() != oldMut1);
    QVERIFY(panel->CalcRes->text() != oldResult);
    QCOMPARE(panel->CalcRes->text(), recalculated());
}

void TestMarkers::typedEdgeOnlyRefits()
{
    loadSpectra();
    const QString mut1 = panel->ePoints[0]->Mut1->text();
    const QString result = panel->CalcRes->text();
    panel->EdgeE->setText("8340");
    emit panel->EdgeE->editingFinished();
    panel->waitForWork();
    // Typed 8340 gives 8340 - 50 = 8290 and 8340 + 100 = 8440.
    QCOMPARE(panel->RefFile1->xafs->preEEnd, 8290.0);
    QCOMPARE(panel->RefFile1->xafs->postEStart, 8440.0);
    // A typed edge refits only: the row fields and the point result keep their values.
    QCOMPARE(panel->ePoints[0]->Mut1->text(), mut1);
    QCOMPARE(panel->CalcRes->text(), result);
}

void TestMarkers::showGraphsShowsAgainAfterClosing()
{
    // The displays window starts hidden.
    QVERIFY(!panel->displays->isVisible());
    QTest::mouseClick(panel->ShowDAB, Qt::LeftButton);
    QVERIFY(panel->displays->isVisible());
    // After a close the same button must show the window again.
    panel->displays->close();
    QVERIFY(!panel->displays->isVisible());
    QTest::mouseClick(panel->ShowDAB, Qt::LeftButton);
    QVERIFY(panel->displays->isVisible());
}

void TestMarkers::repaintsReachPoppedOutPanels()
{
    loadSpectra();
    panel->displays->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel->displays));
    DispABase *muts = panel->displays->dispABase(Displays::DispMuts);
    QTest::mouseClick(muts->PopDockB, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(muts->popWindow));
    int mutsDraws = 0;
    connect(panel->displays, &Displays::draw, this,
            [&mutsDraws](Displays::DispId id) { mutsDraws += id == Displays::DispMuts; });
    // Lets the repaints from showing and popping out pass before the counter is reset.
    QTest::qWait(50);

    // A change of normalisation, a typed edge and new display-only spectra all repaint it.
    mutsDraws = 0;
    panel->NByEJ->setChecked(true);
    QTRY_VERIFY(mutsDraws > 0);
    mutsDraws = 0;
    // Emitted with the edge text unchanged; the signal alone must lead to a repaint.
    emit panel->EdgeE->editingFinished();
    panel->waitForWork();
    QTRY_VERIFY(mutsDraws > 0);
    mutsDraws = 0;
    // Emitted as if the user had picked these two files for display only.
    emit panel->DispFSelect->newFilePaths({ref1, ref2});
    panel->waitForWork();
    QTRY_VERIFY(mutsDraws > 0);
    // Removing the shown display-only spectrum changes the current item, which repaints.
    mutsDraws = 0;
    QTest::mouseClick(panel->RemoveAFile, Qt::LeftButton);
    // Two display-only spectra were added and one removed.
    QCOMPARE(panel->dispXafs.size(), 1);
    QTRY_VERIFY(mutsDraws > 0);
}

void TestMarkers::panelFreesDisplaysAndMarkers()
{
    // Each QPointer becomes null when its object is destroyed, so deleting the panel alone must
    // free all of them.
    QPointer<Displays> displays = panel->displays;
    QPointer<MarkLines> point = areaOf(Displays::DispMuts)->markers;
    QPointer<MarkLines> edge = areaOf(Displays::DispRef1)->markers;
    QPointer<DispABase> m2m3 = panel->displays->dispABase(Displays::DispM2M3);
    // Also while a panel is popped out.
    DispABase *ref1 = panel->displays->dispABase(Displays::DispRef1);
    QPointer<PopBase> pop = ref1->popWindow;
    QTest::mouseClick(ref1->PopDockB, Qt::LeftButton);
    delete panel;
    // Leaves cleanup's delete acting on a null pointer, which does nothing.
    panel = nullptr;
    QVERIFY(!displays);
    QVERIFY(!point);
    QVERIFY(!edge);
    QVERIFY(!m2m3);
    QVERIFY(!pop);
}

QTEST_MAIN(TestMarkers)
#include "tst_markers.moc"
