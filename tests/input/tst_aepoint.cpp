/*
 * Tests AEPoint, the widget for one energy point, including its built form: the label texts, the
 * column of each widget in its grid layout and its starting state. It also checks that checkbox
 * clicks and the file selector's directory are relayed, how the energy field is parsed on Return,
 * and that deleting the row mid-edit says nothing. Further cases load a 2D data file through
 * loadData or the embedded FileSelect and check the records, comments and absorbance that result,
 * and that a failed or cleared load leaves no data. Inside a shown Body, every numeric field must
 * show its longest text whole.
 */
#include <QtTest>

#include <cmath>

#include "aepoint.h"
#include "body.h"
#include "fourps.h"

namespace {

const QString kRow = QStringLiteral(ZENDREL_TEST_DATA "/widget_2d_row.dat");
const QString kSevenAxis = QStringLiteral(ZENDREL_TEST_DATA "/widget_2d_sevenaxis.dat");

// Reads the grid column of a widget inside the row's layout; the row and span outputs are
// discarded.
int columnOf(const AEPoint &row, QWidget *w)
{
    int r, c, rs, cs;
    row.gridLayout->getItemPosition(row.gridLayout->indexOf(w), &r, &c, &rs, &cs);
    return c;
}

} // namespace

class TestAEPoint : public QObject
{
    Q_OBJECT

private slots:
    void numbersShowWhole();
    void formAsBuilt();
    void checkBoxClicksAndDirectoryAreRelayed();
    void energyEdit_data();
    void energyEdit();
    void closingWhileEditingEnergySaysNothing();
    void loadingAFile();
    void axisCommentOfSevenTokensIsIgnored();
    void failedOrClearedLoadLeavesNoData();
};

void TestAEPoint::formAsBuilt()
{
    AEPoint row;
    QCOMPARE(row.objectName(), QString("AEPoint"));
    QCOMPARE(row.frameShape(), QFrame::NoFrame);
    // Each label's expected text and grid column; the input widgets sit in the columns between
    // them.
    const struct
    {
        QLabel *label;
        int column;
        const char *text;
    } labels[] = {
        {row.NumDisp, 0, "No. "},           {row.label_6, 1, "Use"},
        {row.label_9, 3, "   T. Rat."},     {row.label_5, 5, "  V. Point"},
        {row.label, 7, "  Energy(eV)"},     {row.label_2, 9, "  mut(Ref 1)"},
        {row.label_3, 11, "  mut(Ref 2)"},  {row.label_7, 14, "  mut(Target)"},
        {row.label_8, 16, "   mut(Blank)"}, {row.label_4, 18, "   2D "},
    };
    for (const auto &l : labels) {
        QCOMPARE(l.label->text(), QString(l.text));
        QCOMPARE(columnOf(row, l.label), l.column);
    }
    const struct
    {
        QWidget *w;
        int column;
    } fields[] = {
        {row.UseCB, 2}, {row.TRatCB, 4}, {row.VPointCB, 6},  {row.Energy, 8},      {row.Mut1, 10},
        {row.Mut2, 12}, {row.MutT, 15},  {row.MutBlank, 17}, {row.FileSelect, 19},
    };
    for (const auto &f : fields)
        QCOMPARE(columnOf(row, f.w), f.column);
    QVERIFY(!row.VPointCB->isChecked());
    // Only the right and vertical-centre bits are checked; other alignment flags may also be set.
    QCOMPARE(row.Energy->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);
    for (QLineEdit *mut : {row.Mut1, row.Mut2, row.MutT, row.MutBlank}) {
        QVERIFY(!mut->isReadOnly());
    }
    // Mode 0 is the open mode, in which the tst_afileselect cases show a read-only name field.
    QCOMPARE(row.FileSelect->mode, 0);
    QCOMPARE(row.FileSelect->frameShadow(), QFrame::Raised);
    QCOMPARE(row.FileSelect->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(!row.loaded);
    QVERIFY(!row.useVic);
    QVERIFY(!row.useVicForTarget);
    QCOMPARE(row.nx, 0);
    QCOMPARE(row.ny, 0);
    QVERIFY(row.pixels.isEmpty());
}

void TestAEPoint::checkBoxClicksAndDirectoryAreRelayed()
{
    AEPoint row;
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy changed(&row, &AEPoint::changedCB);
    QSignalSpy dirs(&row, &AEPoint::newDir);
    // Real mouse clicks, so each toggle emits changedCB once.
    QTest::mouseClick(row.UseCB, Qt::LeftButton);
    QTest::mouseClick(row.TRatCB, Qt::LeftButton);
    QTest::mouseClick(row.VPointCB, Qt::LeftButton);
    QCOMPARE(changed.count(), 3);
    QVERIFY(row.UseCB->isChecked() && row.TRatCB->isChecked() && row.VPointCB->isChecked());
    // Set by the program, as the panel sets its defaults: no signal.
    row.UseCB->setChecked(false);
    QCOMPARE(changed.count(), 3);

    // A path handed to the selector makes the row emit newDir with the canonical folder of that
    // file.
    row.FileSelect->newFile(kRow);
    QCOMPARE(dirs.count(), 1);
    QCOMPARE(dirs.at(0).at(0).toString(), QFileInfo(kRow).canonicalPath());
}

void TestAEPoint::energyEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("energy");
    // Only text that parses whole as a number gives an energy: a unit suffix, a decimal comma or
    // an empty field all give 0.
    QTest::newRow("number") << "8404.5" << 8404.5;
    QTest::newRow("exponent") << "8.39e3" << 8390.0;
    QTest::newRow("not a number") << "8390 eV" << 0.0;
    QTest::newRow("decimal comma") << "8404,5" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestAEPoint::energyEdit()
{
    QFETCH(QString, typed);
    QFETCH(double, energy);
    AEPoint row;
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy energies(&row, &AEPoint::newEnergy);
    row.Energy->setFocus();
    QTest::keyClicks(row.Energy, typed);
    // Return emits newEnergy exactly once, even when the text is not a number.
    QTest::keyClick(row.Energy, Qt::Key_Return);
    QCOMPARE(energies.count(), 1);
    QCOMPARE(energies.at(0).at(0).toDouble(), energy);
}

void TestAEPoint::closingWhileEditingEnergySaysNothing()
{
    auto *row = new AEPoint;
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row));
    row->Energy->setFocus();
    // The text is typed but not submitted; deleting the row must emit no newEnergy for it.
    QTest::keyClicks(row->Energy, "8390");
    QObject listener;
    int heard = 0;
    connect(row, &AEPoint::newEnergy, &listener, [&heard] { ++heard; });
    delete row;
    QCOMPARE(heard, 0);
}

void TestAEPoint::loadingAFile()
{
    AEPoint row;
    // What the panel would see when the energy comment arrives.
    QStringList atEnergy;
    // Snapshots the row's state at the moment newEnergy fires, to show how far loading has got by
    // then.
    connect(&row, &AEPoint::newEnergy, [&](double e) {
        atEnergy << QString("%1 %2 %3 %4 %5 %6")
                        .arg(e)
                        .arg(row.Energy->text())
                        .arg(row.pixels.size())
                        .arg(row.nx)
                        .arg(row.ny)
                        .arg(row.loaded);
    });
    // The path arrives as the panel hands it on, through the row's file selector.
    row.FileSelect->newFile(kRow);

    // The energy and field text are set and nx and ny are known, but no records are stored and
    // loaded is false yet, so the energy comes after the dimensions and before the records.
    QCOMPARE(atEnergy, QStringList{"8390 8390 0 4 3 0"});
    QVERIFY(row.loaded);
    QCOMPARE(row.FileSelect->FileName->text(), kRow);
    QCOMPARE(row.nx, 4);
    QCOMPARE(row.ny, 3);
    QCOMPARE(row.pixels.size(), 12);
    QCOMPARE(row.comments.size(), 4);
    QCOMPARE(row.comments.first(), QString("# Sample   scan  2024-05-01"));

    const A2DPixel &three = row.pixels.at(0);
    QCOMPARE(three.i0, 1.0);
    // The absorbance is -ln(i1 / i0): here i1 0.5 and i0 1 give -ln 0.5.
    QCOMPARE(row.absorbance(0, 0), -std::log(0.5));
    QCOMPARE(row.absorbance(2, 0), 0.3); // i0 0: the third column is the absorbance
    QCOMPARE(row.absorbance(3, 0), 1.0); // i1 0
    QCOMPARE(row.pixels.at(4).x, 0.0);
    QCOMPARE(row.pixels.at(4).y, 1.0);
    QCOMPARE(row.absorbance(0, 1), std::log(4.0 / 2.0));
    // Tokens beyond the fourth are ignored.
    const A2DPixel &extra = row.pixels.at(5); // "1 1 0.5 1 extra tokens"
    QCOMPARE(extra.i1, 0.5);
    QCOMPARE(extra.i0, 1.0);
    QCOMPARE(row.pixels.at(8).y, 2.0); // the blank line is skipped
}

void TestAEPoint::axisCommentOfSevenTokensIsIgnored()
{
    AEPoint row;
    row.loadData(kSevenAxis);
    QCOMPARE(row.nx, 2);
    QCOMPARE(row.ny, 0);
    QCOMPARE(row.pixels.size(), 4);
    // Four records are read, yet the file does not count as loaded.
    QVERIFY(!row.loaded);
}

void TestAEPoint::failedOrClearedLoadLeavesNoData()
{
    AEPoint row;
    QSignalSpy energies(&row, &AEPoint::newEnergy);
    auto expectEmpty = [&row] {
        QVERIFY(!row.loaded);
        QVERIFY(row.pixels.isEmpty());
        QVERIFY(row.comments.isEmpty());
        QCOMPARE(row.nx, 0);
        QCOMPARE(row.ny, 0);
    };

    row.loadData(kRow);
    QVERIFY(row.loaded);
    // A path that cannot be read clears the data of the earlier good load.
    row.loadData(QString(ZENDREL_TEST_DATA "/widget_2d_missing.dat"));
    expectEmpty();

    row.loadData(kRow);
    QVERIFY(row.loaded);
    QTest::mouseClick(row.FileSelect->ClearB, Qt::LeftButton);
    expectEmpty();
    QVERIFY(row.FileSelect->FileName->text().isEmpty());
    // The energy the file gave stays in the field.
    QCOMPARE(row.Energy->text(), QString("8390"));
    // One newEnergy per successful load of kRow; the failed load and Clear emit none.
    QCOMPARE(energies.count(), 2);
}

// In the main window at its default size, every numeric column and both result fields show
// their longest texts whole: a negative absorbance keeps its minus sign.
void TestAEPoint::numbersShowWhole()
{
    Body body;
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    FourPs &panel = *body.panel;
    auto fits = [](QLineEdit *field, const QString &text) {
        field->setText(text);
        // The text area: the contents less the line edit's own margin of 2 px on each side.
        const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right() - 4;
        const int need = field->fontMetrics().horizontalAdvance(text);
        // Names the field and both widths, so a failure shows which column is too narrow.
        if (need > room)
            qWarning() << field->objectName() << text << "needs" << need << "has" << room;
        return need <= room;
    };
    for (AEPoint *row : qAsConst(panel.ePoints)) {
        QVERIFY(fits(row->Energy, "8404.55"));
        for (QLineEdit *mut : {row->Mut1, row->Mut2, row->MutT, row->MutBlank})
            QVERIFY(fits(mut, "-0.958355"));
    }
    QApplication::processEvents();
    QVERIFY(fits(panel.CalcRes, "e = 2.61747, t/ts = 0.80314"));
    // The result field also carries its full text as tooltip.
    QCOMPARE(panel.CalcRes->toolTip(), QString("e = 2.61747, t/ts = 0.80314"));
}

QTEST_MAIN(TestAEPoint)
#include "tst_aepoint.moc"
