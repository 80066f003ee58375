/*
 * Drives the FourPs panel as a user does and checks what it shows, computes and writes. init gives
 * each test function, and each data row, a fresh panel, and cleanup deletes it. The temporary
 * folder is a member of the test object, so it lasts for the whole run and names such as img0.dat
 * are overwritten from one test to the next. Input files come from SampleFiles and are chosen
 * through the panel's own selectors. After each action a test calls waitForWork before reading
 * results, and it clears Message first so that only the lines of the next action remain.
 */
#include <QtTest>

#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include <unistd.h>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "fourps.h"
#include "histgram.h"
#include "samplefiles.h"

namespace {

// A smooth edge: a pre-edge slope, a step at 8350 eV and a post-edge slope.
using SampleFiles::edgeSpectrum;

QStringList messageLines(const FourPs &panel)
{
    // Empty lines are dropped, so an empty message area gives an empty list, which is what the
    // QStringList() comparisons rely on.
    return panel.Message->toPlainText().split('\n', Qt::SkipEmptyParts);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as no lines, so a file that was never written compares
    // equal to an empty list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // A file ending in a newline splits into one trailing empty element, which is removed:
    // "a\nb\n" gives {"a", "b"}. Blank lines inside the file are kept, and mapFileAndHistograms
    // counts on them.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Answers the next modal message box with the given button.
void answerNextMessageBox(QMessageBox::StandardButton button)
{
    // Fires on the next pass of any event loop. If no message box is modal by then it does
    // nothing, so the box must already be open on that pass.
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box)
            box->button(button)->click();
    });
}

// Chooses a file as the user does: the selector shows it, loads it and tells the panel,
// whose calculation is then waited for.
void choose(AFileSelect *select, const QString &path)
{
    select->newFile(path);
    // Walks up the parents and waits on every FourPs among them. A selector with no FourPs above
    // it gets no wait at all.
    for (QObject *o = select; o; o = o->parent())
        if (auto *panel = qobject_cast<FourPs *>(o))
            panel->waitForWork();
}

} // namespace

class TestFourPs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshPanel();
    void loadingReferenceFillsColumn();
    void threePoint();
    void fourPointExactAndLeastSquares();
    void tRatioValues();
    void validationMessages_data();
    void validationMessages();
    void messagesGoToTheEnd();
    void unreadableSpectrumIsReported();
    void displayOnlySpectra();
    void mapCensus_data();
    void mapCensus();
    void mapFileAndHistograms();
    void overwriteCanBeCancelled();
    void writeNeedsAValidMap();
    void mapRefusesAnImageOfAnotherSize();
    void lcfRefusesAnInvalidReference();
    void committedEditsRecalculate();
    void emptySavePathWritesNothing();
    void lcfOfReferenceItself();

private:
    void loadSpectra();
    void setRows(const QVector<QVector<QString>> &rows);
    void loadImages(int count, int nx, int ny);

    // Created once per test object, not per test function; files left by one test are still there
    // for the next.
    QTemporaryDir dir;
    FourPs *panel = nullptr;
};

void TestFourPs::init()
{
    panel = new FourPs;
}

void TestFourPs::cleanup()
{
    delete panel;
    panel = nullptr;
}

void TestFourPs::loadSpectra()
{
    // Writes both references and the target, then chooses them in this order. Each choice waits
    // for the panel's work before the next one.
    const QString ref1 = dir.filePath("ref1.dat"), ref2 = dir.filePath("ref2.dat"), target = dir.filePath("target.dat");
    QVERIFY(SampleFiles::writeEdgeSpectra(ref1, ref2, target));
    choose(panel->RefFile1, ref1);
    choose(panel->RefFile2, ref2);
    choose(panel->TargetFile, target);
}

// Each row: Use, V. Point, Energy, Mut1, Mut2, MutT ("1" checks a box).
void TestFourPs::setRows(const QVector<QVector<QString>> &rows)
{
    // Rows past the given ones get Use and V.Point cleared but keep their energy and mut text.
    // T.Rat is cleared on every row.
    for (int i = 0; i < panel->ePoints.size(); ++i) {
        AEPoint *row = panel->ePoints[i];
        const bool given = i < rows.size();
        row->UseCB->setChecked(given && rows[i][0] == "1");
        row->VPointCB->setChecked(given && rows[i][1] == "1");
        row->TRatCB->setChecked(false);
        if (!given)
            continue;
        row->Energy->setText(rows[i][2]);
        row->Mut1->setText(rows[i][3]);
        row->Mut2->setText(rows[i][4]);
        row->MutT->setText(rows[i][5]);
        // Clears the blank column so that the given mut values are the only inputs of each row.
        row->MutBlank->clear();
    }
}

void TestFourPs::freshPanel()
{
    // The panel's default energies. Rows 7 and 8 have none.
    const QStringList energies = {"8313", "8381", "8390", "8404.5", "8460", "8475", "", ""};
    for (int i = 0; i < 8; ++i) {
        AEPoint *row = panel->ePoints[i];
        QCOMPARE(row->UseCB->isChecked(), i < 4);
        QCOMPARE(row->VPointCB->isChecked(), i == 2);
        QCOMPARE(row->Energy->text(), energies[i]);
        // The number labels sit one layout row below their AEPoint index, in column 0, as " 1" to
        // " 8".
        auto *number = qobject_cast<QLabel *>(panel->CLayout->itemAtPosition(i + 1, 0)->widget());
        QVERIFY(number);
        QCOMPARE(number->text(), QString(" %1").arg(i + 1));
    }
    QVERIFY(panel->CConds->isHidden());
    // Nothing is wrong with inputs the user has not given yet.
    QCOMPARE(messageLines(*panel), QStringList());
    for (int i = 0; i < 8; ++i)
        QCOMPARE(panel->ePoints[i]->Mut1->text().isEmpty(), true);
    QCOMPARE(panel->RefFile1->xafs->preEEnd, 8300.0);
    QCOMPARE(panel->RefFile1->xafs->postEStart, 8450.0);
}

void TestFourPs::loadingReferenceFillsColumn()
{
    loadSpectra();
    for (AEPoint *row : qAsConst(panel->ePoints)) {
        // Rows 7 and 8 have no energy, and show no mut.
        if (row->Energy->text().isEmpty()) {
            QCOMPARE(row->Mut1->text(), QString());
            QCOMPARE(row->MutT->text(), QString());
            continue;
        }
        // With an energy set, a row shows the reference's mut at that energy to six significant
        // digits ('g', 6), for example 0.123456789 as "0.123457".
        double v = 0;
        QVERIFY(panel->RefFile1->mutAt(row->Energy->text().toDouble(), v));
        QCOMPARE(row->Mut1->text(), QString::number(v, 'g', 6));
    }
    // With "Use Vic" (the default) and Vic2, the reference columns hold mut minus the post-edge line.
    double plain = 0;
    // Unticking Use Vic shows the plain mut at 8390 eV. Ticking it again subtracts vic2 at the
    // same energy, and the column updates with no wait.
    panel->UseVicCB->setChecked(false);
    QVERIFY(panel->RefFile1->mutAt(8390, plain));
    QCOMPARE(panel->ePoints[2]->Mut1->text(), QString::number(plain, 'g', 6));
    panel->UseVicCB->setChecked(true);
    QCOMPARE(panel->ePoints[2]->Mut1->text(), QString::number(plain - panel->RefFile1->xafs->vic2(8390), 'g', 6));
    // The blank never subtracts a line.
    const QString blank = dir.filePath("blank.dat");
    // The blank is a constant 0.05, so any line it subtracted would change its column; the check
    // after TheVicIs1 shows that the column stays as it was.
    QVERIFY(SampleFiles::writeSpectrum(blank, [](double) { return 0.05; }));
    choose(panel->BlankFile, blank);
    const QString before = panel->ePoints[0]->MutBlank->text();
    panel->TheVicIs1->setChecked(true);
    QCOMPARE(panel->ePoints[0]->MutBlank->text(), before);
}

void TestFourPs::threePoint()
{
    loadSpectra();
    setRows({{"1", "0", "8313", "0.2", "0.1", "0.5"},
             {"1", "0", "8381", "1.2", "1.1", "2.5"},
             {"1", "1", "8390", "0.9", "0.4", "1.3"}});
    panel->waitForWork();
    panel->Message->clear();
    // The point result is read right after the click, with no wait. The valence follows 2a + 3(1 -
    // a): with a = 0.25 that is 0.5 + 2.25 = 2.75.
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(panel->CalcRes->text(), QString("3ps: a = 0.25, Valence = 2.75"));
    QCOMPARE(messageLines(*panel), QStringList{"3ps: a = 0.25, Valence = 2.75"});
    QCOMPARE(panel->lastA, 0.25);
}

void TestFourPs::fourPointExactAndLeastSquares()
{
    loadSpectra();
    // Each MutT is the row's mut plus E/1000 + 0.1: 0.2 + 8.313 + 0.1 = 8.613. On the V row,
    // 0.25·1.0 + 0.75·0.6 = 0.7, and 0.7 + 8.39 + 0.1 = 9.19. This matches the a = 0.25 and t/ts =
    // 1 that both methods are expected to give.
    setRows({{"1", "0", "8313", "0.2", "0.2", "8.613"},
             {"1", "0", "8381", "0.5", "0.5", "8.981"},
             {"1", "1", "8390", "1.0", "0.6", "9.19"},
             {"1", "0", "8404.5", "0.8", "0.8", "9.3045"}});
    panel->TRSbyS->setChecked(true);
    panel->TypeTMKisExact->setChecked(true);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(panel->CalcRes->text(), QString("a = 0.25, Valence = 2.75, t/ts = 1"));
    // The exact method adds only the T ratio line. The least-squares run below ends with its
    // result line.
    QCOMPARE(messageLines(*panel).size(), 1); // the T ratio line only
    QVERIFY(messageLines(*panel).first().startsWith("sbys = 1, mean = 1"));

    panel->TypeTMKisLS->setChecked(true);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(panel->CalcRes->text(), QString("4ps2: a = 0.25, Valence = 2.75, t/ts = 1"));
    QCOMPARE(messageLines(*panel).last(), panel->CalcRes->text());
}

void TestFourPs::tRatioValues()
{
    // No spectra are loaded here: calcTRatio works from the typed fields alone. Each used row has
    // Mut1 twice Mut2 (0.4/0.2 and 1.0/0.5), hence the ratios of 2.
    setRows({{"1", "0", "8313", "0.4", "0.2", "0"},
             {"1", "0", "8381", "1.0", "0.5", "0"},
             {"1", "1", "8390", "0", "0", "0"}});
    panel->calcTRatio();
    QCOMPARE(panel->session().tRatios().sbyS, 2.0);
    QCOMPARE(panel->session().tRatios().mean, 2.0);
    QCOMPARE(panel->session().tRatios().lsA, 2.0);
    // QCOMPARE on doubles is a relative fuzzy compare and fails against an exact zero, so 1 is
    // added to let a residue near zero pass.
    QCOMPARE(panel->session().tRatios().lsB + 1.0, 1.0);
    // The ones without the blank are the model's; the panel's fields are its inputs.
    const TRatio t = Analysis(panel->inputs()).tRatio().values;
    QCOMPARE(t.lsANB, 2.0);
    QCOMPARE(t.lsBNB + 1.0, 1.0);
    // A T. Rat. box on an unused row makes it a T ratio row; on the V row alone, none is left.
    panel->ePoints[2]->TRatCB->setChecked(true);
    panel->calcTRatio();
    // With the V row as the only T ratio row, no ratio is left and sbyS is NaN.
    QVERIFY(std::isnan(panel->session().tRatios().sbyS));
}

void TestFourPs::validationMessages_data()
{
    QTest::addColumn<bool>("withReference2");
    QTest::addColumn<QVector<QVector<QString>>>("rows");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("message");
    // The plain rows all share 8313 eV. Each case expects one single message, so the cases built
    // from several plain rows show that missing V points, counts and repeated V points are
    // reported before duplicate energies.
    const QVector<QString> plain = {"1", "0", "8313", "1", "1", "1"};
    const QVector<QString> vPoint = {"1", "1", "8390", "1", "1", "1"};
    QTest::newRow("no V point") << true << QVector<QVector<QString>>{plain, plain, plain, plain} << false
                                << "No row has both Use and V.Point ticked: tick them in the row whose energy shows "
                                   "the valence, then calculate again.";
    QTest::newRow("reference 2 missing") << false << QVector<QVector<QString>>{plain, plain, vPoint} << false
                                         << "Ref 2 has no spectrum: choose its file with \"Sel.\" in the Ref 2 row.";
    QTest::newRow("five rows, exact") << true << QVector<QVector<QString>>{plain, plain, vPoint, plain, plain} << true
                                      << "Number of selected data sets 5 is not 4.";
    QTest::newRow("two rows") << true << QVector<QVector<QString>>{plain, vPoint} << false
                              << "Number of selected data sets 2 is not 4.";
    QTest::newRow("two V points") << true << QVector<QVector<QString>>{plain, vPoint, vPoint, plain} << false
                                  << "V.Point is ticked in rows 2, 3: tick it in one row only.";
    // Only rows 1 and 2 share an energy here, since the V row is at 8390 and row 4 at 8404.5, so
    // the duplicate message names that pair.
    QTest::newRow("two rows at one energy")
        << true << QVector<QVector<QString>>{plain, plain, vPoint, {"1", "0", "8404.5", "1", "1", "1"}} << false
        << "Rows 1 and 2 have the same energy, 8313 eV; each row needs an energy of its own.";
}

void TestFourPs::validationMessages()
{
    QFETCH(bool, withReference2);
    QFETCH(QVector<QVector<QString>>, rows);
    QFETCH(bool, exact);
    QFETCH(QString, message);
    const QString ref = dir.filePath("ref.dat");
    // One spectrum serves as reference 1, optionally reference 2, and the target, so only the row
    // settings decide the message.
    QVERIFY(SampleFiles::writeSpectrum(ref, [](double e) { return edgeSpectrum(e, 1.0, 0); }));
    choose(panel->RefFile1, ref);
    if (withReference2)
        choose(panel->RefFile2, ref);
    choose(panel->TargetFile, ref);
    setRows(rows);
    (exact ? panel->TypeTMKisExact : panel->TypeTMKisLS)->setChecked(true);
    // Set beforehand so that the final check shows the refusal clears it.
    panel->CalcRes->setText("an earlier result");
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(messageLines(*panel), QStringList{message});
    // A refused calculation leaves no earlier result behind.
    QCOMPARE(panel->CalcRes->text(), QString());
}

void TestFourPs::messagesGoToTheEnd()
{
    panel->waitForWork();
    panel->Message->clear();
    // Runs of spaces and line breaks within a message become one space: "first   line\n  wrapped"
    // turns into "first line wrapped". Each message ends in a newline.
    panel->showMessage("first   line\n  wrapped");
    panel->showMessage("second");
    // The user puts the cursor at the start and selects a word; new messages still go last.
    QTextCursor c(panel->Message->document());
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    panel->Message->setTextCursor(c);
    panel->showMessage("third");
    QCOMPARE(panel->Message->toPlainText(), QString("first line wrapped\nsecond\nthird\n"));
    QVERIFY(panel->Message->textCursor().atEnd());
}

void TestFourPs::unreadableSpectrumIsReported()
{
    // Root reads a file whatever its permissions, so the open failure cannot be produced.
    if (geteuid() == 0)
        QSKIP("root reads every file");
    const QString locked = dir.filePath("locked.dat");
    QVERIFY(SampleFiles::writeSpectrum(locked, [](double) { return 1.0; }));
    // Write-only for the owner, so opening the file for reading fails.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    panel->waitForWork();
    panel->Message->clear();
    choose(panel->RefFile1, locked);
    QCOMPARE(messageLines(*panel).first(), QString("Can't open the file [%1]").arg(locked));
}

void TestFourPs::displayOnlySpectra()
{
    const QString a = dir.filePath("a.dat"), bad = dir.filePath("bad.dat");
    QVERIFY(SampleFiles::writeSpectrum(a, [](double e) { return edgeSpectrum(e, 1.0, 0); }));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no data here\n");
    f.close();
    // Sends the dialog's selection signal directly. The file without data is left out, and only
    // the spectrum is listed and kept.
    panel->DispFSelect->dialog->filesSelected({a, bad});
    panel->waitForWork();
    QCOMPARE(panel->dispXafs.size(), 1);
    QCOMPARE(panel->SelectedFs->count(), 1);
    // A display-only spectrum takes the default post-edge start of 8450 eV.
    QCOMPARE(panel->dispXafs[0]->postEStart, 8450.0);
    QTest::mouseClick(panel->RemoveAFile, Qt::LeftButton);
    QVERIFY(panel->dispXafs.isEmpty());
    QCOMPARE(panel->SelectedFs->count(), 0);
}

void TestFourPs::loadImages(int count, int nx, int ny)
{
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QString("img%1.dat").arg(i));
        // Pixel values are 0.1(i + 1) + 0.01 ix + 0.001 iy; row 0 at (2, 1) reads 0.1 + 0.02 +
        // 0.001 = 0.121.
        QVERIFY(SampleFiles::writeImage(path, nx, ny,
                                        [i](int ix, int iy) { return 0.1 * (i + 1) + 0.01 * ix + 0.001 * iy; }));
        panel->ePoints[i]->FileSelect->newFile(path);
        panel->waitForWork();
        QVERIFY(panel->ePoints[i]->loaded);
    }
}

void TestFourPs::mapCensus_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("message");
    QTest::newRow("no image") << 0 << false
                              << "Load a 2-D image in the row with V.Point ticked (row 3) before calculating the map.";
    QTest::newRow("two counting rows") << 2 << false << "Number of selected data sets 2 is not 4.";
    // The fixture's images are no mixture of the references: every pixel is flagged.
    QTest::newRow("three counting rows") << 3 << false << "Map flags: 6 of 6 pixels flagged";
    // With four rows, the first message is the T ratio line, which starts with "sbys".
    QTest::newRow("four, least squares") << 4 << false << "sbys";
    QTest::newRow("four, exact") << 4 << true << "sbys";
}

void TestFourPs::mapCensus()
{
    QFETCH(int, images);
    QFETCH(bool, exact);
    QFETCH(QString, message);
    loadSpectra();
    // With two images, rows 1 and 2, V.Point moves to row 2 so that the V row has an image and the
    // row count is what gets refused.
    if (images == 2)
        panel->ePoints[2]->VPointCB->setChecked(false), panel->ePoints[1]->VPointCB->setChecked(true);
    loadImages(images, 3, 2);
    (exact ? panel->TypeTMKisExact : panel->TypeTMKisLS)->setChecked(true);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    const QStringList lines = messageLines(*panel);
    if (message.isEmpty())
        QVERIFY(lines.isEmpty());
    else
        QVERIFY2(!lines.isEmpty() && lines.first().startsWith(message), qPrintable(lines.join('|')));
    // Three or more images map every pixel of the 3 x 2 images, 6 points, and each is counted once
    // in the alpha histogram: in a bin, below or above.
    const bool mapped = images >= 3;
    QCOMPARE(panel->mapPoints.size(), mapped ? 6 : 0);
    if (mapped) {
        QCOMPARE(panel->session().mapNx(), 3);
        QCOMPARE(panel->session().mapNy(), 2);
        int counted = panel->histA->below + panel->histA->above;
        for (int c : qAsConst(panel->histA->bins))
            counted += c;
        QCOMPARE(counted, 6);
    }
}

void TestFourPs::mapFileAndHistograms()
{
    loadSpectra();
    loadImages(3, 2, 2);
    // Untick row 4 so three rows map. No Calc map click comes before Write, yet the file holds the
    // map of the current settings.
    panel->ePoints[3]->UseCB->setChecked(false);
    const QString out = dir.filePath("run1.dat");
    panel->SaveFSelect->newFile(out);
    panel->waitForWork();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    const QStringList lines = readLines(out);
    const QStringList header = panel->ePoints[2]->comments;
    // The map file starts with the comment lines of the V row's image.
    QCOMPARE(lines.mid(0, header.size()), header);
    const QStringList body = lines.mid(header.size());
    QCOMPARE(body.size(), 7);
    QVERIFY(body[0].isEmpty() && body[3].isEmpty() && body[6].isEmpty());
    const MapPoint p = panel->mapPoints[1];
    // Same valence rule as the point method: a = 0.25 would give 2.75.
    const double valence = 2 * p.a + 3 * (1 - p.a);
    QCOMPARE(body[2],
             QString(" %1 %2    %3 %4 %5").arg(p.x, 10).arg(p.y, 10).arg(p.a, 10).arg(valence, 10).arg(p.t, 10));

    const QStringList alpha = readLines(dir.filePath("run1_HGAlpha.dat"));
    const QStringList thick = readLines(dir.filePath("run1_HGThick.dat"));
    // 43 lines are the 41 default bins plus two more lines. The counts on all lines add up to the
    // 4 pixels.
    QCOMPARE(alpha.size(), 43);
    QCOMPARE(thick.size(), 43);
    QCOMPARE(alpha.first().section("  ", 0, 0), QString("1.425 1.45 1.475"));
    int sum = 0;
    for (const QString &line : alpha)
        sum += line.section("  ", 1).toInt();
    QCOMPARE(sum, 4);

    // A name typed without a suffix.
    panel->SaveFSelect->FileName->setText(dir.filePath("out"));
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    // Without a suffix the histogram names keep the dot: "out" becomes out_HGAlpha. and
    // out_HGThick..
    QVERIFY(QFile::exists(dir.filePath("out_HGAlpha.")));
    QVERIFY(QFile::exists(dir.filePath("out_HGThick.")));
}

void TestFourPs::overwriteCanBeCancelled()
{
    loadSpectra();
    loadImages(3, 2, 2);
    panel->ePoints[3]->UseCB->setChecked(false);
    const QString out = dir.filePath("kept.dat");
    // Two of the three result files already exist, so the question must name exactly those two, in
    // set order.
    for (const char *name : {"kept.dat", "kept_HGThick.dat"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier result\n");
    }
    panel->SaveFSelect->newFile(out);
    panel->waitForWork();
    // The question names every file that would be replaced.
    QString question;
    // Captures the box's text by reference before cancelling, since the box is gone once the click
    // returns.
    QTimer::singleShot(0, [&question] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            question = box->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(question,
             QString("The files kept.dat, kept_HGThick.dat are already there. OK replaces them; Cancel keeps them all "
                     "and writes nothing."));
    QCOMPARE(readLines(out), QStringList{"earlier result"});
    // Cancel writes nothing: the existing map file is unchanged and the missing histogram file is
    // not created.
    QVERIFY(!QFile::exists(dir.filePath("kept_HGAlpha.dat")));
    // The OK answer is queued here and must still find the box open on its event-loop pass, since
    // waitForWork runs before the Write click.
    answerNextMessageBox(QMessageBox::Ok);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(readLines(out).mid(0, panel->ePoints[2]->comments.size()), panel->ePoints[2]->comments);
    QVERIFY(QFile::exists(dir.filePath("kept_HGAlpha.dat")));
    // The message area says what was written.
    QCOMPARE(messageLines(*panel).last(),
             QString("Written: %1, %2 and %3.")
                 .arg(out, dir.filePath("kept_HGAlpha.dat"), dir.filePath("kept_HGThick.dat")));
}

void TestFourPs::writeNeedsAValidMap()
{
    // A fresh window has no map: Write writes nothing and says why.
    const QString out = dir.filePath("nomap.dat");
    panel->SaveFSelect->newFile(out);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(messageLines(*panel).last(), QString("Nothing was written: there is no map of the current settings."));
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(dir.filePath("nomap_HGAlpha.dat")));

    // A map, then settings that refuse one: Write writes no earlier map, and the plots
    // show none.
    loadSpectra();
    loadImages(3, 2, 2);
    panel->ePoints[3]->UseCB->setChecked(false);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->mapPoints.size(), 4);
    // Unticking V.Point on row 3 leaves no V row. After the wait the map and the alpha histogram
    // are emptied, and Write refuses with the reason followed by "Nothing was written".
    panel->ePoints[2]->VPointCB->click();
    panel->waitForWork();
    QVERIFY(panel->mapPoints.isEmpty());
    QCOMPARE(panel->histA->maxCount + panel->histA->below + panel->histA->above, 0);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(messageLines(*panel), (QStringList{"No row has both Use and V.Point ticked: tick them in the row whose "
                                                "energy shows the valence, then calculate again.",
                                                "Nothing was written: there is no map of the current settings."}));
    QVERIFY(!QFile::exists(out));
}

void TestFourPs::mapRefusesAnImageOfAnotherSize()
{
    loadSpectra();
    loadImages(3, 4, 3);
    panel->ePoints[3]->UseCB->setChecked(false);
    const QString small = dir.filePath("small.dat");
    QVERIFY(SampleFiles::writeImage(small, 2, 2, [](int, int) { return 0.5; }));
    // Row 2 gets a 2 x 2 image while the V row stays 4 x 3. The message names both rows, and
    // neither a map nor a histogram is left.
    panel->ePoints[1]->FileSelect->newFile(small);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(messageLines(*panel),
             QStringList{"The 2D data of row 2 are 2 x 2 pixels, but those of the V Point row 3 are 4 x 3."});
    QVERIFY(panel->mapPoints.isEmpty());
    QCOMPARE(panel->histA->below + panel->histA->above + panel->histA->maxCount, 0);
}

void TestFourPs::lcfRefusesAnInvalidReference()
{
    loadSpectra();
    // T.Rat on rows 1 and 6 gives the fit its energy range. The number of comparisons before the
    // refusal is kept to show that the refused fit adds none.
    panel->ePoints[0]->TRatCB->setChecked(true);
    panel->ePoints[5]->TRatCB->setChecked(true);
    QTest::mouseClick(panel->LCFB, Qt::LeftButton);
    QVERIFY(!panel->LCFRes->text().isEmpty());
    const int records = panel->session().comparisons().size();
    // A 2-D file chosen as reference 1.
    loadImages(1, 2, 2);
    // The 2-D image written for row 1 is then chosen as reference 1. The message names it by file
    // name only.
    choose(panel->RefFile1, dir.filePath("img0.dat"));
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->LCFB, Qt::LeftButton);
    QCOMPARE(messageLines(*panel),
             QStringList{"Ref 1: img0.dat is not a spectrum (an \"Offset\" line followed by rows of energy and "
                         "intensities); choose a spectrum file with \"Sel.\" in the Ref 1 row."});
    QCOMPARE(panel->LCFRes->text(), QString());
    QCOMPARE(panel->session().comparisons().size(), records);
}

void TestFourPs::committedEditsRecalculate()
{
    loadSpectra();
    loadImages(3, 2, 2);
    panel->ePoints[3]->UseCB->setChecked(false);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    const QString before = panel->CalcRes->text();
    const QVector<MapPoint> mapBefore = panel->mapPoints;
    QVERIFY(!before.isEmpty());

    // Typing an edge and pressing Return recalculates what a drag of its marker does:
    // the rows (with "Use Vic" they hold mut less the refitted line), the point method,
    // the fit and the map.
    auto type = [](QLineEdit *edit, const QString &text) {
        // Selecting all first makes the typed text replace the field's text, and Return commits it
        // as a user would.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    panel->waitForWork();
    panel->Message->clear();
    type(panel->EdgeE, "8340");
    panel->waitForWork();
    QCOMPARE(panel->RefFile1->xafs->edgeE, 8340.0);
    const Analysis now(panel->inputs());
    // After the edit, the point result and the map equal what a fresh Analysis of the panel's
    // current inputs gives.
    QCOMPARE(panel->CalcRes->text(), now.pointMethod().text);
    QVERIFY(panel->CalcRes->text() != before);
    const MapResult map = now.map();
    QCOMPARE(panel->mapPoints.size(), map.points.size());
    QVERIFY(panel->mapPoints[0].a != mapBefore[0].a);
    QCOMPARE(panel->mapPoints[0].a, map.points[0].a);
    QVERIFY(!messageLines(*panel).isEmpty());

    // So does a valence; a field left without a change recalculates nothing.
    type(panel->Valence1, "1");
    panel->waitForWork();
    QVERIFY(
        panel->CalcRes->text().contains(QString("Valence = %1").arg(Analysis(panel->inputs()).pointMethod().valence)));
    panel->waitForWork();
    panel->Message->clear();
    // Re-emitting editingFinished with unchanged text must produce no message, so nothing is
    // recalculated.
    emit panel->Valence1->editingFinished();
    panel->waitForWork();
    QCOMPARE(messageLines(*panel), QStringList());
}

void TestFourPs::emptySavePathWritesNothing()
{
    loadSpectra();
    loadImages(3, 2, 2);
    panel->ePoints[3]->UseCB->setChecked(false);
    // With the working folder set to the temporary one, any file made from the empty path would
    // land there. This setting stays for the tests after this one.
    QDir::setCurrent(dir.path());
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(messageLines(*panel).last(), QString("Can't open the file []"));
    // The empty path is named as "[]", and no histogram file is made from it.
    QVERIFY(!QFile::exists(dir.filePath("_HGAlpha.")));
}

void TestFourPs::lcfOfReferenceItself()
{
    const QString ref1 = dir.filePath("r1.dat"), ref2 = dir.filePath("r2.dat");
    QVERIFY(SampleFiles::writeSpectrum(ref1, [](double e) { return edgeSpectrum(e, 1.0, 0); }));
    // Reference 2 differs from reference 1 in scale, shift and slope, so a fit of reference 1
    // itself must give a = 1. By 2a + 3(1 - a), that is valence 2.
    QVERIFY(SampleFiles::writeSpectrum(ref2, [](double e) { return edgeSpectrum(e, 0.8, 10) + 0.0001 * (e - 8350); }));
    choose(panel->RefFile1, ref1);
    choose(panel->RefFile2, ref2);
    choose(panel->TargetFile, ref1);
    panel->ePoints[0]->TRatCB->setChecked(true);
    panel->ePoints[5]->TRatCB->setChecked(true);
    // Cleared so that the single fit gives exactly one comparison.
    panel->session().clearComparisons();
    QTest::mouseClick(panel->LCFB, Qt::LeftButton);
    QCOMPARE(panel->session().comparisons().size(), 1);
    QVERIFY(qAbs(panel->session().comparisons()[0].lcfA - 1) < 1e-9);
    QVERIFY(qAbs(panel->session().comparisons()[0].lcfValence - 2) < 1e-9);
    QVERIFY(panel->LCFCurve);
    QVERIFY(!panel->LCFCurve->points.isEmpty());
    // One checked row only: the range message, and no result is left showing.
    panel->ePoints[5]->TRatCB->setChecked(false);
    QTest::mouseClick(panel->LCFB, Qt::LeftButton);
    QCOMPARE(panel->session().comparisons().size(), 1);
    QCOMPARE(panel->LCFRes->text(), QString());
    QVERIFY(!panel->LCFCurve);
}

QTEST_MAIN(TestFourPs)
#include "tst_fourps.moc"
