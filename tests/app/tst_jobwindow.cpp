#include <QtTest>

#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QCheckBox>
#include <QComboBox>
#include <QMimeData>
#include <QTemporaryDir>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "batchrun.h"
#include "body.h"
#include "fourps.h"
#include "jobinputs.h"
#include "mappanel.h"
#include "syntheticdata.h"

// The window and job files: open, save, recent jobs and drops. That a job opened in the
// window gives zendrel-batch's texts and files is tst_batch's.

namespace {

QJsonObject jobObject(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    o.remove("zendrel"); // the program's version, information only
    return o;
}

} // namespace

class TestJobWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void openAndSaveIsTheSameJob_data();
    void openAndSaveIsTheSameJob();
    void walkthroughSavesTheExample();
    void refusedJobLeavesThePanel();
    void freshWindowSavesARunnableJob();
    void droppedJobOpens();
    void recentJobs();
    void windowAndBatchTakeTheSameInputs();

private:
    QTemporaryDir dir;
    QString example; // a copy of the example, where it may write
};

void TestJobWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The settings (the recent jobs) in a folder of this run's own, so that no other run,
    // concurrent or earlier, shares them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir(dir.path()).filePath("settings"));
    const QDir from(ZENDREL_SOURCE_DIR "/examples");
    for (const QString &name : SyntheticData().fileNames() + QStringList{"example.json"})
        QVERIFY(QFile::copy(from.filePath(name), QDir(dir.path()).filePath(name)));
    example = QDir(dir.path()).filePath("example.json");
}

void TestJobWindow::init()
{
    QSettings("zendrel", "zendrel").remove("recentJobs");
}

// Opened and saved again, the example is the same job; saved in another folder its paths
// there name the same files.
void TestJobWindow::openAndSaveIsTheSameJob_data()
{
    QTest::addColumn<QByteArray>("sections"); // added to the example
    QTest::newRow("example") << QByteArray();
    QTest::newRow("map picture and plots chosen") << QByteArray(R"({
        "picture": {"show": "sigmaValence", "colours": "diverging", "centre": 0.8125,
                    "ranges": {"valence": [2.2, 2.7], "thickness": "auto"},
                    "mask": {"thicknessBelow": 0.1, "valenceOutsideRange": true, "sigmaValenceAbove": 0.02,
                             "plots": true}},
        "plots": {"format": "pdf", "width": 640, "height": 480, "dpi": 150}})");
}

void TestJobWindow::openAndSaveIsTheSameJob()
{
    QFETCH(QByteArray, sections);
    QString example = this->example;
    if (!sections.isEmpty()) {
        QJsonObject job = jobObject(example);
        const QJsonObject added = QJsonDocument::fromJson(sections).object();
        for (auto it = added.begin(); it != added.end(); ++it)
            job[it.key()] = it.value();
        example = QDir(dir.path()).filePath("chosen.json");
        QFile f(example);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(job).toJson());
    }
    Body body;
    QVERIFY(body.openJob(example));
    if (!sections.isEmpty()) {
        MapPanel *map = body.panel->displays->mapPanel();
        // sigma(valence) waits for a map made with counting noise; the job keeps it meanwhile.
        QCOMPARE(map->quantityBox()->currentIndex(), int(MapQuantity::Valence));
        QCOMPARE(map->choice().quantity, MapQuantity::SigmaValence);
        QCOMPARE(map->centreEdit()->text(), QString("0.8125"));
        QCOMPARE(map->thresholdEdit()->text(), QString("0.1"));
        QVERIFY(map->outsideRangeBox()->isChecked() && map->maskPlotsBox()->isChecked());
        QCOMPARE(body.panel->displays->plotChoice.format, QString("pdf"));
    }
    const QString again = QDir(dir.path()).filePath("again.json");
    QVERIFY(body.saveJob(again));
    QCOMPARE(jobObject(again), jobObject(example));

    QTemporaryDir other;
    const QString moved = QDir(other.path()).filePath("moved.json");
    QVERIFY(body.saveJob(moved));
    Body reopened;
    QVERIFY(reopened.openJob(moved));
    const QString back = QDir(dir.path()).filePath("back.json");
    QVERIFY(reopened.saveJob(back));
    QCOMPARE(jobObject(back), jobObject(example));
}

// The README's walkthrough by hand, saved as a job beside the data, is the example job
// but for its comment and overwrite.
void TestJobWindow::walkthroughSavesTheExample()
{
    Body body;
    FourPs &panel = *body.panel;
    const QDir d(dir.path());
    const QStringList names = SyntheticData().fileNames();
    AXafsFileSelect *const selects[] = {panel.RefFile1, panel.RefFile2, panel.TargetFile, panel.BlankFile};
    for (int i = 0; i < 4; ++i)
        static_cast<AFileSelect *>(selects[i])->newFile(d.filePath(names[i]));
    QStringList images;
    for (const QString &name : names.mid(4))
        images.append(d.filePath(name));
    emit panel.multi2DSelect->dialog->filesSelected(images);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 60000);
    panel.ePoints[0]->TRatCB->click();
    panel.ePoints[5]->TRatCB->click();
    panel.DispCondsB->click();
    panel.UseVicCB->click();
    panel.SaveFSelect->FileName->setText(d.filePath("example_map.dat"));
    const QString saved = d.filePath("my_example.json");
    QVERIFY(body.saveJob(saved));

    QJsonObject expected = jobObject(example);
    expected.remove("comment");
    QJsonObject run = expected["run"].toObject();
    run.remove("overwrite");
    expected["run"] = run;
    QCOMPARE(jobObject(saved), expected);
}

// A job this version cannot read whole changes nothing and says why.
void TestJobWindow::refusedJobLeavesThePanel()
{
    const QString later = QDir(dir.path()).filePath("later.json");
    QFile f(later);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": 2, "edge": {"energy": 7000}, "drift": {"target": 1}, "run": {"map": true}})");
    f.close();
    Body body;
    body.show();
    FourPs *const panel = body.panel;
    panel->EdgeE->setText("8123");
    QVERIFY(!body.openJob(later));
    QCOMPARE(body.panel, panel);
    QCOMPARE(panel->EdgeE->text(), QString("8123"));
    auto *box = body.findChild<QMessageBox *>("jobBox");
    QVERIFY(box);
    QVERIFY2(box->text().contains("keys it does not know: drift"), qPrintable(box->text()));
    box->close();
}

// A window with spectra but no job opened saves a job that zendrel-batch can run.
void TestJobWindow::freshWindowSavesARunnableJob()
{
    Body body;
    QVERIFY(body.openJob(example));
    QTemporaryDir other;
    // Only the spectra and boxes of a window, no result file.
    body.panel->SaveFSelect->FileName->clear();
    Body fresh;
    fresh.panel->fillFromJob(body.panel->job());
    const QString path = QDir(other.path()).filePath("fresh.json");
    QVERIFY(fresh.saveJob(path));
    const QJsonObject job = jobObject(path);
    QCOMPARE(job.value("format").toInt(), 1);
    QCOMPARE(job.value("run").toObject(), (QJsonObject{{"pointMethod", true}, {"lcf", true}, {"map", true}}));
    QCOMPARE(job.value("spectra").toObject().value("target").toString(), QDir(dir.path()).filePath("target.dat"));
    BatchJob read;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::load(path, read, failure), qPrintable(failure.text()));
}

void TestJobWindow::droppedJobOpens()
{
    Body body;
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    FourPs *const before = body.panel;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(example)});
    const QPoint at = body.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&body, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&body, &drop);
    QVERIFY(body.panel != before);
    QCOMPARE(body.panel->ePoints[0]->TRatCB->isChecked(), true);
    QCOMPARE(body.panel->ePoints[0]->FileSelect->FileName->text(), QDir(dir.path()).filePath("row1_8313eV.dat"));

    // Anything else is not taken.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(QDir(dir.path()).filePath("target.dat"))});
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.setAccepted(false);
    QApplication::sendEvent(&body, &other);
    QVERIFY(!other.isAccepted());
}

void TestJobWindow::recentJobs()
{
    Body body;
    QVERIFY(!body.recentMenu->menuAction()->isVisible());
    QVERIFY(body.openJob(example));
    const QString saved = QDir(dir.path()).filePath("recent.json");
    QVERIFY(body.saveJob(saved));
    QCOMPARE(Body::recentJobs(), (QStringList{saved, example}));
    QVERIFY(body.recentMenu->menuAction()->isVisible());
    // Opened again it moves to the top; the list stays short.
    QVERIFY(body.openJob(example));
    QCOMPARE(Body::recentJobs(), (QStringList{example, saved}));
    for (int i = 0; i < Body::kRecentJobs + 2; ++i)
        QVERIFY(body.saveJob(QDir(dir.path()).filePath(QString("many%1.json").arg(i))));
    QCOMPARE(Body::recentJobs().size(), Body::kRecentJobs);

    // The menu's entry opens its job in a new window's panel.
    Body other;
    QCOMPARE(other.recentMenu->actions().size(), Body::kRecentJobs);
    FourPs *const before = other.panel;
    other.recentMenu->actions().first()->trigger();
    QVERIFY(other.panel != before);
}

// One adapter turns a job into inputs for both: the example with every setting the job file
// can give, opened in the window and filled by zendrel-batch, gives the same inputs (the rows'
// energies and sampled absorbances included).
void TestJobWindow::windowAndBatchTakeTheSameInputs()
{
    QJsonObject object = jobObject(example);
    object["shifts"] = QJsonObject{{"reference1", 0.5}, {"images", -0.25}};
    object["alignEdges"] = QJsonObject{{"spectrum", "target"},
                                       {"reference", "reference1"},
                                       {"criterion", "firstDerivatives"},
                                       {"from", -10},
                                       {"to", 15}};
    object["counting"] = QJsonObject{{"counts", true}, {"gain", 2.5}};
    BatchJob job;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::parse(QJsonDocument(object).toJson(), dir.path(), job, failure), qPrintable(failure.text()));

    FourPs window;
    window.fillFromJob(job);
    window.waitForWork();
    QTRY_VERIFY_WITH_TIMEOUT(!window.loading(), 60000);
    window.waitForWork();
    const AnalysisInputs w = window.inputs();
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    AnalysisInputs b;
    QVERIFY(run.fill(b));

    QCOMPARE(w.edgeEnergy, b.edgeEnergy);
    QCOMPARE(w.preEdgeEnd, b.preEdgeEnd);
    QCOMPARE(w.postEdgeStart, b.postEdgeStart);
    QCOMPARE(w.valence1, b.valence1);
    QCOMPARE(w.valence2, b.valence2);
    for (const auto &[wh, bh] : {std::make_pair(w.valenceHistogram, b.valenceHistogram),
                                 std::make_pair(w.thicknessHistogram, b.thicknessHistogram)}) {
        QCOMPARE(wh.from, bh.from);
        QCOMPARE(wh.to, bh.to);
        QCOMPARE(wh.boxes, bh.boxes);
    }
    QCOMPARE(w.vicReferences, b.vicReferences);
    QCOMPARE(w.vicTarget, b.vicTarget);
    QCOMPARE(w.vicLine1, b.vicLine1);
    QCOMPARE(w.tRatioType, b.tRatioType);
    QCOMPARE(w.backgroundExact, b.backgroundExact);
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        QCOMPARE(w.shifts[k], b.shifts[k]);
    QCOMPARE(w.imageShift, b.imageShift);
    QCOMPARE(w.counting, b.counting);
    QCOMPARE(w.gain, b.gain);
    QCOMPARE(w.alignDerivatives, b.alignDerivatives);
    QVERIFY(w.alignDerivatives);
    QCOMPARE(w.alignFrom, b.alignFrom);
    QCOMPARE(w.alignTo, b.alignTo);
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const RowInput &wr = w.rows[i], &br = b.rows[i];
        QCOMPARE(wr.use, br.use);
        QCOMPARE(wr.tRatio, br.tRatio);
        QCOMPARE(wr.vPoint, br.vPoint);
        QCOMPARE(wr.hasEnergy, br.hasEnergy);
        if (wr.hasEnergy)
            QCOMPARE(wr.energy, br.energy);
        QCOMPARE(bool(wr.image), bool(br.image));
        for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
            QCOMPARE(wr.hasMut[k], br.hasMut[k]);
            // The window's fields hold the sampled absorbances to six digits.
            if (wr.hasMut[k])
                QCOMPARE(JobInputs::typed(wr.mut[k]), QString::number(br.mut[k], 'g', 6));
        }
    }
}

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
