// The registration dialog on the panel: the shifts it finds are the core's, shown in pixels
// and in the axes' units; a typed shift becomes a given one and the map follows it; the
// check view lays two rows over each other before and after; the panel's registration
// goes into its job and comes back from it.
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

#include "aepoint.h"
#include "afileselect.h"
#include "analysis.h"
#include "axafsfileselect.h"
#include "fourps.h"
#include "registration.h"
#include "registrationcheckview.h"
#include "registrationdialog.h"
#include "syntheticdata.h"

namespace {

bool samePoints(const QVector<MapPoint> &a, const QVector<MapPoint> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(MapPoint)) == 0;
}

// The map of the panel's rows as they stand, registered with choice first when given.
MapResult coreMap(const FourPs &panel, const RegistrationChoice &choice)
{
    AnalysisInputs in = panel.inputs();
    if (choice.given && !Registration::run(in, choice).ok())
        return {};
    return Analysis(std::move(in)).map();
}

// How closely the two colours of the check view's picture follow each other: the size of
// their correlation over the pixels both images have a number for (the contrast may invert
// across the edge, so its sign says nothing).
double likeness(const QImage &picture)
{
    double n = 0, sm = 0, sg = 0, smm = 0, sgg = 0, smg = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c == RegistrationCheckView::colourOf(NAN, 0))
                continue;
            const double m = qRed(c), g = qGreen(c);
            n += 1;
            sm += m;
            sg += g;
            smm += m * m;
            sgg += g * g;
            smg += m * g;
        }
    const double cov = smg - sm * sg / n;
    return std::abs(cov) / std::sqrt((smm - sm * sm / n) * (sgg - sg * sg / n));
}

} // namespace

class TestRegistrationDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findsTheCoresShifts();
    void typedShiftIsGivenAndTheMapFollows();
    void mapsFollowTheRows();
    void regionField_data();
    void regionField();
    void jobRoundTrip_data();
    void jobRoundTrip();

private:
    // Find shifts in the panel's dialog, waited for.
    RegistrationDialog *findShifts();

    QTemporaryDir dir;
    std::unique_ptr<FourPs> panel;
};

void TestRegistrationDialog::initTestCase()
{
    QVERIFY(dir.isValid());
    SyntheticData sample;
    sample.nx = sample.ny = 48;
    sample.drift(3, 5);
    QVERIFY(!sample.write(dir.path()).isEmpty());
}

void TestRegistrationDialog::init()
{
    // Rows 1 to 4 take part (the panel's default), their images drifted.
    panel = std::make_unique<FourPs>();
    const QDir d(dir.path());
    const QStringList names = SyntheticData().fileNames();
    AXafsFileSelect *const selects[] = {panel->RefFile1, panel->RefFile2, panel->TargetFile, panel->BlankFile};
    for (int i = 0; i < 4; ++i)
        static_cast<AFileSelect *>(selects[i])->newFile(d.filePath(names[i]));
    QStringList images;
    for (const QString &name : names.mid(4))
        images.append(d.filePath(name));
    emit panel->multi2DSelect->dialog->filesSelected(images);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->loading(), 60000);
    panel->waitForWork();
}

void TestRegistrationDialog::cleanup()
{
    panel.reset();
}

RegistrationDialog *TestRegistrationDialog::findShifts()
{
    panel->registrationButton->click();
    RegistrationDialog *dialog = panel->registrationDialog();
    if (!dialog)
        return nullptr;
    dialog->findButton->click();
    if (dialog->findButton->isEnabled())
        return nullptr;
    panel->waitForWork();
    return dialog->findButton->isEnabled() ? dialog : nullptr;
}

void TestRegistrationDialog::findsTheCoresShifts()
{
    RegistrationDialog *dialog = findShifts();
    QVERIFY(dialog);
    RegistrationChoice defaults;
    defaults.given = true;
    AnalysisInputs in = panel->inputs();
    const RegistrationResult core = Registration::run(in, defaults);
    QVERIFY2(core.ok(), qPrintable(core.refusal));
    QCOMPARE(core.shifts.size(), 4);
    QCOMPARE(dialog->shifts(), core.shifts);
    QVERIFY(!dialog->shiftsGiven());
    QVERIFY(dialog->choice().shifts.isEmpty());
    QCOMPARE(dialog->statusLabel->text(), core.messages.join('\n'));

    // Both units: pixels, and the axes' steps in their unit.
    QCOMPARE(core.xUnit, QString("mm"));
    QTableWidget *table = dialog->shiftTable;
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QString("dx (mm)"));
    QCOMPARE(table->horizontalHeaderItem(5)->text(), QString("dy (mm)"));
    for (int r = 0; r < 4; ++r) {
        const FrameShift s = core.shifts[r].shift;
        QCOMPARE(table->item(r, 0)->text(), QString::number(core.shifts[r].row));
        QCOMPARE(table->item(r, 1)->text(), panel->inputs().rows[r].hasEnergy
                                                ? QString::number(panel->inputs().rows[r].energy, 'g', 6)
                                                : QString());
        QCOMPARE(table->item(r, 2)->text(), QString::number(s.dx, 'g', 6));
        QCOMPARE(table->item(r, 3)->text(), QString::number(s.dy, 'g', 6));
        QCOMPARE(table->item(r, 4)->text(), QString::number(s.dx * core.xStep, 'g', 6));
        QCOMPARE(table->item(r, 5)->text(), QString::number(s.dy * core.yStep, 'g', 6));
        // The reference stays where it is.
        QCOMPARE(bool(table->item(r, 2)->flags() & Qt::ItemIsEditable), core.shifts[r].row != core.referenceRow);
    }

    // The check view: the reference and the row moved farthest, closer after than before.
    int farthest = 0;
    for (int k = 1; k < 4; ++k)
        if (std::hypot(core.shifts[k].shift.dx, core.shifts[k].shift.dy) >
            std::hypot(core.shifts[farthest].shift.dx, core.shifts[farthest].shift.dy))
            farthest = k;
    QCOMPARE(dialog->firstBox->currentData().toInt(), core.referenceRow);
    QCOMPARE(dialog->secondBox->currentData().toInt(), core.shifts[farthest].row);
    RegistrationCheckView *view = dialog->checkView;
    QVERIFY(view->showsAfter());
    const QImage after = view->picture();
    QCOMPARE(after.size(), QSize(48, 48));
    dialog->afterBox->click();
    QVERIFY(!view->showsAfter());
    const QImage before = view->picture();
    QVERIFY2(likeness(after) > likeness(before) + 0.3,
             qPrintable(QString("%1 %2").arg(likeness(after)).arg(likeness(before))));
    // Pixels that leave the field of view have no number after the registration, all before.
    const FrameResample::View &seen = core.view;
    QCOMPARE(after.pixel(0, 0) == RegistrationCheckView::colourOf(NAN, 0), !seen.contains(0, 0));
    QVERIFY(before.pixel(0, 0) != RegistrationCheckView::colourOf(NAN, 0));
    // Blinking shows before and after in turn.
    QSignalSpy turns(dialog->afterBox, &QCheckBox::toggled);
    dialog->blinkBox->click();
    QVERIFY(turns.wait(10 * RegistrationDialog::kBlinkMilliseconds));
    QCOMPARE(view->showsAfter(), dialog->afterBox->isChecked());
    dialog->blinkBox->click();
}

void TestRegistrationDialog::typedShiftIsGivenAndTheMapFollows()
{
    RegistrationDialog *dialog = findShifts();
    QVERIFY(dialog);
    const QVector<RegistrationChoice::RowShift> found = dialog->shifts();
    const int r = found[0].row == panel->registrationDialog()->firstBox->currentData().toInt() ? 1 : 0;
    QTableWidget *table = dialog->shiftTable;

    // Not a number: the shift stays.
    table->item(r, 2)->setText("left");
    QVERIFY(dialog->statusLabel->text().contains("left"));
    QCOMPARE(dialog->shifts(), found);
    QVERIFY(!dialog->shiftsGiven());

    table->item(r, 2)->setText("2.5");
    QVERIFY(dialog->shiftsGiven());
    panel->waitForWork();
    const double yStep = 0.005; // the generator's pitch, mm
    table->item(r, 5)->setText("-0.004");
    panel->waitForWork();
    QCOMPARE(dialog->shifts()[r].shift.dx, 2.5);
    QCOMPARE(dialog->shifts()[r].shift.dy, -0.004 / yStep);
    QCOMPARE(table->item(r, 2)->text(), QString("2.5"));
    QCOMPARE(dialog->shifts()[1 - r].shift, found[1 - r].shift);
    const RegistrationChoice typed = dialog->choice();
    QCOMPARE(typed.shifts, dialog->shifts());

    dialog->applyButton->click();
    QCOMPARE(panel->registration().toJson(), typed.toJson());
    panel->waitForWork();
    const MapResult registered = coreMap(*panel, typed);
    QVERIFY(registered.ok());
    QVERIFY(samePoints(panel->map().points, registered.points));
    QVERIFY(!samePoints(panel->map().points, coreMap(*panel, RegistrationChoice()).points));
    QVERIFY(panel->Message->toPlainText().contains("shifts given"));

    // A registration the rows cannot take refuses the map with its reason, as the batch stops.
    RegistrationChoice apart;
    apart.given = true;
    apart.referenceRow = 6; // has an image, takes no part
    panel->setRegistration(apart);
    panel->waitForWork();
    QVERIFY(!panel->map().ok());
    QVERIFY(panel->map().points.isEmpty());
    QVERIFY2(panel->Message->toPlainText().contains("reference row 6 has no image or does not take part"),
             qPrintable(panel->Message->toPlainText()));

    dialog->noneButton->click();
    QVERIFY(!panel->registration().given);
    panel->waitForWork();
    QVERIFY(samePoints(panel->map().points, coreMap(*panel, RegistrationChoice()).points));
}

void TestRegistrationDialog::mapsFollowTheRows()
{
    // Each map registers the rows as they stand: a map after another of the same rows gives
    // the same, one after a change of the rows, the energies or the edge registers anew.
    RegistrationChoice found;
    found.given = true;
    panel->setRegistration(found);
    panel->waitForWork();
    const auto followed = [this, &found] {
        const MapResult expected = coreMap(*panel, found);
        return expected.ok() && samePoints(panel->map().points, expected.points);
    };
    const auto remap = [this] {
        panel->Message->clear();
        QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
        panel->waitForWork();
    };
    QVERIFY(followed());
    const QVector<MapPoint> first = panel->map().points;
    remap();
    QVERIFY(samePoints(panel->map().points, first));
    panel->ePoints[4]->UseCB->click();
    panel->waitForWork();
    QVERIFY(followed());
    QVERIFY(!samePoints(panel->map().points, first));
    panel->ePoints[0]->Energy->setText("8300");
    remap();
    QVERIFY(followed());
    QVERIFY(panel->Message->toPlainText().contains("Registration against row 5"));
    // Row 1 now lies farthest from the edge.
    panel->EdgeE->setText("8480");
    emit panel->EdgeE->editingFinished();
    remap();
    QVERIFY(followed());
    QVERIFY(panel->Message->toPlainText().contains("Registration against row 1"));
}

void TestRegistrationDialog::regionField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("width"); // of the region read; 0: the whole frame
    QTest::newRow("empty: the whole frame") << QString() << true << 0;
    QTest::newRow("x0 y0 x1 y1") << QString("4 8 36 40") << true << 32;
    QTest::newRow("commas") << QString("4, 8, 20, 40") << true << 16;
    QTest::newRow("three numbers") << QString("4 8 36") << false << 0;
    QTest::newRow("not numbers") << QString("a b c d") << false << 0;
    QTest::newRow("narrower than the finder takes") << QString("4 8 19 40") << false << 0;
    QTest::newRow("negative") << QString("-4 8 36 40") << false << 0;
}

void TestRegistrationDialog::regionField()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, width);
    RegistrationDialog dialog;
    dialog.regionEdit->setText(text);
    QCOMPARE(dialog.regionProblem().isEmpty(), readable);
    QCOMPARE(dialog.choice().region.width, width);
    if (width > 0) {
        QCOMPARE(dialog.choice().region.x, 4);
        QCOMPARE(dialog.choice().region.height, 32);
    }
    // Neither found nor applied with a region that cannot be read.
    QSignalSpy asked(&dialog, &RegistrationDialog::registerRequested);
    QSignalSpy applied(&dialog, &RegistrationDialog::applied);
    dialog.findButton->click();
    dialog.applyButton->click();
    QCOMPARE(asked.size(), readable ? 1 : 0);
    QCOMPARE(applied.size(), readable ? 1 : 0);
}

void TestRegistrationDialog::jobRoundTrip_data()
{
    QTest::addColumn<QByteArray>("registration"); // empty: none
    QTest::newRow("none") << QByteArray();
    QTest::newRow("the defaults") << QByteArray("{}");
    QTest::newRow("everything") << QByteArray(R"({"method": "absorbance", "interpolation": "cubic", "reference": 2,
        "region": {"x": 4, "y": 8, "width": 32, "height": 24}, "shifts": [{"row": 1, "dx": 0.5, "dy": -1.25}]})");
}

void TestRegistrationDialog::jobRoundTrip()
{
    QFETCH(QByteArray, registration);
    BatchJob job = panel->job();
    QVERIFY(!job.registration.given);
    if (!registration.isEmpty()) {
        QString where, what;
        QVERIFY2(job.registration.read(QJsonDocument::fromJson(registration).object(), where, what), qPrintable(what));
    }
    FourPs reopened;
    reopened.fillFromJob(job);
    const RegistrationChoice &held = reopened.registration();
    QCOMPARE(held.given, job.registration.given);
    QCOMPARE(held.toJson(), job.registration.toJson());
    QCOMPARE(reopened.job().toJson(dir.path()), job.toJson(dir.path()));
    // The dialog shows it.
    reopened.registrationButton->click();
    RegistrationDialog *dialog = reopened.registrationDialog();
    QCOMPARE(dialog->choice().toJson(), job.registration.toJson());
    QCOMPARE(dialog->shiftTable->rowCount(), job.registration.shifts.size());
    QCOMPARE(dialog->shiftsGiven(), !job.registration.shifts.isEmpty());
}

QTEST_MAIN(TestRegistrationDialog)
#include "tst_registrationdialog.moc"
