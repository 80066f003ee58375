/*
 * Runs the batch program as a separate process on JSON job files and checks that its exit code,
 * its error text, its per-step output lines and the files it writes match what a FourPs panel, or
 * a Body window that opens the same job, gives when driven through its widgets. initTestCase
 * writes three sets of synthetic data that every test reads. A test builds a job (jobFor,
 * exampleJobIn or exampleWithStack) and runs it with runBatch, which splits standard output into
 * messages and results per step. It fills a panel the same way (drive, walkThrough, openJob or
 * fillFromJob) and presses the buttons in compareWithPanel. messageLines waits for the panel's
 * worker, then clears its message box, so every call returns only the lines posted since the call
 * before it, and the steps must be compared in the order they are pressed.
 */
#include <QtTest>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "body.h"
#include "fourps.h"
#include "stackdialog.h"
#include "mappanel.h"
#include "registrationdialog.h"
#include "mappicturerender.h"
#include "mapview.h"
#include "syntheticdata.h"
#include "tiffstack.h"

#include <hdf5.h>

// zendrel-batch against the panel itself: the program runs as a separate process on a job
// file; the test drives a panel of its own through its widgets, in an order of its own,
// and both must give the same texts and the same result files, byte for byte.

namespace {

// What one run of the batch program gave: its exit code, its raw standard output and error, and
// the output's message and result lines grouped under the step whose "[step]" header came before
// them.
struct Output
{
    // Stays -1 when the program did not finish in time or did not exit normally, so any check for
    // code 0 fails.
    int code = -1;
    QString out;
    QString err;
    // Per step ("point method", "LCF", "map", "write"): its message lines and result lines.
    QMap<QString, QStringList> messages;
    // Lines that come before any "[step]" header are stored under the empty key.
    QMap<QString, QStringList> results;
};

// Runs the batch program with args and waits up to two minutes; the caller's QCOMPAREs then work
// on the parsed Output.
Output runBatch(const QStringList &args)
{
    QProcess p;
    p.start(ZENDREL_BATCH_PROGRAM, args);
    Output o;
    // On a timeout the process is killed and waited for again before the QProcess goes out of
    // scope; the Output keeps code -1 and err "did not finish".
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        o.err = "did not finish";
        return o;
    }
    // A crash gives -1 instead of whatever exit code the platform reports.
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    // The current section: after a line "[LCF]" it is "LCF", and every later "message: " or
    // "result: " line goes under "LCF" until the next header.
    QString step;
    // Empty lines are skipped; a line "result: x" is stored as "x", since the 8-character prefix
    // is cut off, and lines of any other form stay only in o.out.
    for (const QString &line : o.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[') && line.endsWith(']'))
            step = line.mid(1, line.size() - 2);
        else if (line.startsWith("message: "))
            o.messages[step].append(line.mid(9));
        else if (line.startsWith("result: "))
            o.results[step].append(line.mid(8));
    }
    return o;
}

// A file's bytes, or a text naming the path when it cannot be opened, so a comparison that
// involves a missing file fails and shows which path was missing.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Waits for the panel's background work first, so lines that a step posts from its worker are
// included, then clears the box so the next call sees only newer lines.
QStringList messageLines(FourPs &panel)
{
    panel.waitForWork();
    const QStringList lines = panel.Message->toPlainText().split('\n', Qt::SkipEmptyParts);
    panel.Message->clear();
    return lines;
}

// Clicks only on a change: a click toggles a check box, so clicking a box that is already on would
// turn it off.
void setBox(QAbstractButton *box, bool on)
{
    // A click, as the user makes it: it runs whatever the box is connected to.
    if (box->isChecked() != on)
        box->click();
}

// One analysis: the rows' boxes and the conditions. Rows 1 to 6 have the sample images.
struct Setup
{
    // Each string has three characters; "101" ticks Use and V. Point and leaves T. Rat. off. drive
    // unticks all boxes of rows past the end of this list.
    QVector<QString> rows; // per row "UTV": Use, T. Rat., V. Point as '1' or '0'
    // Index into kTRatioTypes and into drive's radio buttons, in the same order; the default 4 is
    // "victoreen".
    int tRatioType = 4;    // sumBySum, mean, leastSquares, leastSquaresNB, victoreen
    // Chooses "exact" for the job's background and the panel's TypeTMKisExact, otherwise
    // "leastSquares" and TypeTMKisLS.
    bool exact = false;
    bool vicReferences = true;
    bool vicTarget = false;
    bool vic1 = false;
    bool point = false;
    bool lcf = false;
    bool write = false;
    // With imageRows = 3 only rows 1 to 3 name an image even when more rows are listed; the "LCF
    // alone" case uses 0.
    int imageRows = 6; // the job names the images of the first imageRows rows
    // The generator's references as a beamline measures them (measuredReferences): the
    // results the model cannot support are flagged alike in the window and the batch.
    bool measured = false;
    // The job's "registration" (JSON; empty: none), set in the window with its dialog; the
    // images of a textured sample whose rows drift by up to 3 pixels (drifted).
    QByteArray registration;
    // Makes methodsAsInThePanel read the drifted folder; measured is checked first and wins when
    // both are set.
    bool drifted = false;
};

} // namespace

// Lets Setup be the type of a QTest data column in methodsAsInThePanel_data.
Q_DECLARE_METATYPE(Setup)

namespace {

// Same order as Setup::tRatioType and drive's array of radio buttons, so the job and the panel get
// the same type for a given index.
const QStringList kTRatioTypes = {"sumBySum", "mean", "leastSquares", "leastSquaresNB", "victoreen"};

// The generator's first four files, in the order jobFor and drive use them: reference 1, reference
// 2, target, blank.
QStringList spectrumFiles(const QDir &data)
{
    const QStringList names = SyntheticData().fileNames();
    return {data.filePath(names[0]), data.filePath(names[1]), data.filePath(names[2]), data.filePath(names[3])};
}

// Every generator file from the fifth one on is a row image; row i takes the i-th of them.
QStringList imageFiles(const QDir &data)
{
    QStringList paths;
    for (const QString &name : SyntheticData().fileNames().mid(4))
        paths.append(data.filePath(name));
    return paths;
}

// Builds the JSON text of a job for s, with absolute paths into data and the map written to out
// when s.write is set.
QByteArray jobFor(const Setup &s, const QDir &data, const QString &out)
{
    const QStringList spectra = spectrumFiles(data);
    const QStringList images = imageFiles(data);
    const QVector<double> energies = SyntheticData().energies;
    QJsonArray rows;
    for (int i = 0; i < s.rows.size(); ++i) {
        QJsonObject row{{"use", s.rows[i][0] == '1'}, {"tRatio", s.rows[i][1] == '1'}, {"vPoint", s.rows[i][2] == '1'}};
        // Rows past the generator's energies get no "energy" key.
        if (i < energies.size())
            row["energy"] = energies[i];
        if (i < s.imageRows)
            row["image"] = images[i];
        rows.append(row);
    }
    // Without s.write the run has no "write" key, and methodsAsInThePanel then expects the output
    // to have no "map" results.
    QJsonObject run{{"pointMethod", s.point}, {"lcf", s.lcf}};
    if (s.write)
        run["write"] = out;
    const QJsonObject job{{"spectra", QJsonObject{{"reference1", spectra[0]},
                                                  {"reference2", spectra[1]},
                                                  {"target", spectra[2]},
                                                  {"blank", spectra[3]}}},
                          {"rows", rows},
                          {"conditions", QJsonObject{{"tRatioType", kTRatioTypes[s.tRatioType]},
                                                     {"useVicForReferences", s.vicReferences},
                                                     {"useVicForTarget", s.vicTarget},
                                                     {"vicLine", s.vic1 ? "vic1" : "vic2"},
                                                     {"background", s.exact ? "exact" : "leastSquares"}}},
                          {"run", run}};
    // The registration is added only when given: "{}" is not empty and adds an empty object, which
    // the "registered with the defaults" case relies on.
    QJsonObject withRegistration = job;
    if (!s.registration.isEmpty())
        withRegistration["registration"] = QJsonDocument::fromJson(s.registration).object();
    return QJsonDocument(withRegistration).toJson();
}

// The same analysis by hand: the spectra first, then the conditions, then all six images
// at once through the selector under the table, then the boxes.
void drive(FourPs &panel, const Setup &s, const QDir &data)
{
    // Fills the panel in a fixed order, spectra first and images last, so that drive and the job
    // describe the same analysis.
    const QStringList spectra = spectrumFiles(data);
    AXafsFileSelect *const selects[] = {panel.RefFile1, panel.RefFile2, panel.TargetFile, panel.BlankFile};
    // Each selector gets its file as though the user had chosen it, in the order spectrumFiles
    // returns.
    for (int i = 0; i < 4; ++i)
        static_cast<AFileSelect *>(selects[i])->newFile(spectra[i]);
    setBox(panel.UseVicCB, s.vicReferences);
    setBox(panel.UseVicForTargetCB, s.vicTarget);
    // Only the chosen one of the two Vic radio buttons is set, which unchecks the other one.
    setBox(s.vic1 ? panel.TheVicIs1 : panel.TheVicIs2, true);
    QRadioButton *const types[] = {panel.TRSbyS, panel.TRMean, panel.TRLSquare, panel.TRLSquareNB, panel.TRVic2};
    // The T ratio's radio button chosen by the same index the job uses; TRVic2 stands for
    // "victoreen".
    types[s.tRatioType]->click();
    setBox(s.exact ? panel.TypeTMKisExact : panel.TypeTMKisLS, true);
    // All six images are chosen at once through the dialog's signal, without showing it; they load
    // on a worker thread, so the test waits until loading() is false.
    emit panel.multi2DSelect->dialog->filesSelected(imageFiles(data));
    QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 60000);
    // The boxes are set once the rows hold their images; rows past the setup's list get "000".
    for (int i = 0; i < panel.ePoints.size(); ++i) {
        const QString boxes = i < s.rows.size() ? s.rows[i] : QString("000");
        setBox(panel.ePoints[i]->UseCB, boxes[0] == '1');
        setBox(panel.ePoints[i]->TRatCB, boxes[1] == '1');
        setBox(panel.ePoints[i]->VPointCB, boxes[2] == '1');
    }
    // The window's way to a registration: read the job's JSON into a RegistrationChoice, open the
    // dialog with its button, set the choice and apply, then check that the panel holds exactly
    // that choice.
    if (!s.registration.isEmpty()) {
        RegistrationChoice choice;
        QString where, what;
        // When the JSON does not read, where names the place and becomes the failure's text.
        QVERIFY2(choice.read(QJsonDocument::fromJson(s.registration).object(), where, what), qPrintable(where));
        panel.registrationButton->click();
        QVERIFY(panel.registrationDialog()->isVisible());
        panel.registrationDialog()->setChoice(choice);
        panel.registrationDialog()->applyButton->click();
        QCOMPARE(panel.registration().toJson(), choice.toJson());
    }
    // Throws away the lines posted while setting up, so the first step compared sees only its own.
    messageLines(panel);
}

// Presses the panel's buttons for the steps of the batch run and compares.
void compareWithPanel(FourPs &panel, const Output &batch, bool point, bool lcf, bool mapOrWrite,
                      const QString &batchOut, const QString &panelOut)
{
    // Nothing is worth comparing unless the batch run succeeded.
    QCOMPARE(batch.code, 0);
    // The point method: the panel's messages must equal the batch's, and its result label must
    // equal the single result line.
    if (point) {
        QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
        QCOMPARE(batch.messages.value("point method"), messageLines(panel));
        QCOMPARE(batch.results.value("point method"), QStringList{panel.CalcRes->text()});
    }
    if (lcf) {
        QTest::mouseClick(panel.LCFB, Qt::LeftButton);
        QCOMPARE(batch.messages.value("LCF"), messageLines(panel));
        QCOMPARE(batch.results.value("LCF"), QStringList{panel.LCFRes->text()});
    }
    // The map is calculated on a worker, so the test waits; the panel posts the registration's
    // lines and the map's into the same box, hence the two batch sections joined in that order.
    if (mapOrWrite) {
        QTest::mouseClick(panel.CalcMapB, Qt::LeftButton);
        panel.waitForWork();
        QCOMPARE(batch.messages.value("registration") + batch.messages.value("map"), messageLines(panel));
        // The one map result line must start with the panel's map size, e.g. "32 x 32 pixels".
        QCOMPARE(batch.results.value("map").size(), 1);
        QVERIFY(batch.results.value("map").first().startsWith(
            QString("%1 x %2 pixels").arg(panel.session().mapNx()).arg(panel.session().mapNy())));
    }
    // Both programs write their results and the three files of each must be equal byte for byte:
    // batch1.dat also gives batch1_HGAlpha.dat and batch1_HGThick.dat.
    if (!batchOut.isEmpty()) {
        panel.SaveFSelect->FileName->setText(panelOut);
        QTest::mouseClick(panel.WriteB, Qt::LeftButton);
        panel.waitForWork();
        const QStringList tags = {"", "_HGAlpha", "_HGThick"};
        QStringList written;
        for (const QString &tag : tags) {
            const QString b = QString(batchOut).replace(".dat", tag + ".dat");
            const QString p = QString(panelOut).replace(".dat", tag + ".dat");
            QCOMPARE(contents(b), contents(p));
            written.append(b);
        }
        // The batch's write step must list exactly the three files it wrote, in the order of tags.
        QCOMPARE(batch.results.value("write"), written);
        QVERIFY(!contents(batchOut).isEmpty());
    }
}

// The README's walkthrough in the window: the four spectra, the six images at once,
// T. Rat. on rows 1 and 6, "Use Vic" of the references off.
void walkThrough(FourPs &panel, const QDir &examples)
{
    // The README's steps in a fresh panel; the clicks below toggle the rows' and the conditions'
    // boxes from their starting state.
    const QStringList spectra = spectrumFiles(examples);
    static_cast<AFileSelect *>(panel.RefFile1)->newFile(spectra[0]);
    static_cast<AFileSelect *>(panel.RefFile2)->newFile(spectra[1]);
    static_cast<AFileSelect *>(panel.TargetFile)->newFile(spectra[2]);
    static_cast<AFileSelect *>(panel.BlankFile)->newFile(spectra[3]);
    // The spectra's reading must be over before the images are chosen.
    panel.waitForWork();
    emit panel.multi2DSelect->dialog->filesSelected(imageFiles(examples));
    QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 60000);
    panel.ePoints[0]->TRatCB->click();
    panel.ePoints[5]->TRatCB->click();
    panel.DispCondsB->click();
    panel.UseVicCB->click();
    // Discards the lines of the setting up, as drive does.
    messageLines(panel);
}

// The example's files and job copied into work, where a run may write; the job, or an empty
// object when a file could not be copied.
QJsonObject exampleJobIn(const QDir &work)
{
    // QFile::copy does not replace a file that exists, so work must not already hold these names;
    // any failed copy gives an empty object that callers check for.
    const QDir examples(ZENDREL_EXAMPLES);
    for (const QString &name : SyntheticData().fileNames() + QStringList{"example.json"})
        if (!QFile::copy(examples.filePath(name), work.filePath(name)))
            return {};
    // The job as committed, with its relative paths, which the copied files beside it satisfy.
    return QJsonDocument::fromJson(contents(work.filePath("example.json"))).object();
}

// Writes job as job.json into work and runs it.
Output runJob(const QDir &work, const QJsonObject &job)
{
    // A job that cannot be written gives a default Output, whose code -1 fails the caller's check.
    QFile f(work.filePath("job.json"));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(job).toJson()) < 0)
        return {};
    f.close();
    // Relative names in the job, like "map.tif", end up beside job.json, as the callers' expected
    // paths show.
    return runBatch({work.filePath("job.json")});
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void examplesAreTheGeneratorsOutput();
    void exampleJobAsInTheReadme();
    void mapImagesAsTheWindowExportsThem_data();
    void mapImagesAsTheWindowExportsThem();
    void plotsAsTheWindowSavesThem();
    void methodsAsInThePanel_data();
    void methodsAsInThePanel();
    void badJobs_data();
    void badJobs();
    void overwriteOnlyWhenAsked();
    void zeroShiftsWriteTodaysFiles();
    void shiftsAndNoiseAsInThePanel();
    void commandLine();
    void japanese();
    void stackJobs_data();
    void stackJobs();
    void windowFillsRowsFromStack();

private:
    // Holds the three data folders and the files the tests write; it lives as long as the test
    // object, so all tests share it.
    QTemporaryDir dir;
    // The generator's default data plus an HDF5 stack and TIFF sample and flat pairs of the same
    // images.
    QDir data;
    // References as a beamline measures them, with 8 x 8 images.
    QDir measured;
    // A 48 x 48 sample whose rows drift, for the registration cases.
    QDir drifted;
};

void TestBatch::initTestCase()
{
    // The window's recent jobs go to a settings file of the tests' own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("data"));
    data = QDir(dir.filePath("data"));
    const SyntheticData sample;
    // Each write must produce at least one file, and every test below reads these folders.
    QVERIFY(!sample.write(data.path()).isEmpty());
    QVERIFY(sample.writeHdf5Stack(data.filePath("stack.h5")));
    QVERIFY(!sample.writeTiffPairs(data.path()).isEmpty());
    QVERIFY(QDir(dir.path()).mkpath("measured"));
    measured = QDir(dir.filePath("measured"));
    SyntheticData beamline;
    beamline.measuredReferences = true;
    beamline.nx = beamline.ny = 8;
    QVERIFY(!beamline.write(measured.path()).isEmpty());
    QVERIFY(QDir(dir.path()).mkpath("drifted"));
    drifted = QDir(dir.filePath("drifted"));
    SyntheticData moving;
    moving.nx = moving.ny = 48;
    moving.drift(3, 11);
    QVERIFY(!moving.write(drifted.path()).isEmpty());
}

// The committed examples must be the generator's output byte for byte, so tests that read
// ZENDREL_EXAMPLES and those that read data work on the same numbers.
void TestBatch::examplesAreTheGeneratorsOutput()
{
    const QDir examples(ZENDREL_EXAMPLES);
    for (const QString &name : SyntheticData().fileNames())
        QVERIFY2(contents(examples.filePath(name)) == contents(data.filePath(name)), qPrintable(name));
}

// Runs the committed example, then does the same by hand in a panel and by opening the job in a
// window; all three must agree.
void TestBatch::exampleJobAsInTheReadme()
{
    // The example as committed, copied where it may write.
    QTemporaryDir copy;
    const QDir examples(ZENDREL_EXAMPLES);
    for (const QString &name : SyntheticData().fileNames() + QStringList{"example.json"})
        QVERIFY(QFile::copy(examples.filePath(name), QDir(copy.path()).filePath(name)));
    const QString batchOut = QDir(copy.path()).filePath("example_map.dat");
    const Output batch = runBatch({QDir(copy.path()).filePath("example.json")});
    QCOMPARE(batch.code, 0);

    FourPs panel;
    walkThrough(panel, examples);
    compareWithPanel(panel, batch, true, true, true, batchOut, dir.filePath("panel_example_map.dat"));
    // The window reads the job itself; messageLines then drops what it posted while filling the
    // panel.
    Body window;
    QVERIFY(window.openJob(QDir(copy.path()).filePath("example.json")));
    messageLines(*window.panel);
    compareWithPanel(*window.panel, batch, true, true, true, batchOut, dir.filePath("window_example_map.dat"));

    // The known answer: a = 0.4, valence 2.6, t/ts 0.8.
    const QStringList point = batch.results.value("point method");
    QCOMPARE(point.size(), 1);
    // The panel's a must match the generator's known value within 1e-4.
    QVERIFY(qAbs(panel.lastA - SyntheticData::kTargetA) < 1e-4);
    // What the README tells a newcomer to expect is what the program prints.
    const QByteArray readme = contents(QDir(ZENDREL_SOURCE_DIR).filePath("README.md"));
    // Every result line of these steps must appear in the README with its "result: " prefix, so
    // the README's numbers follow the program.
    for (const QString step : {"point method", "LCF", "map"})
        for (const QString &line : batch.results.value(step))
            QVERIFY2(readme.contains(("result: " + line).toUtf8()), qPrintable(line));
}

// Zero shifts and counting off, given in the job, change no byte of the result files and no
// line of the output; the LCF's statistics follow its result line.
void TestBatch::zeroShiftsWriteTodaysFiles()
{
    // Rows 1 to 6: Use on rows 1 to 4, T. Rat. on rows 1 and 6, V. Point on row 3.
    Setup s;
    s.rows = {"110", "100", "101", "100", "000", "010"};
    s.point = s.lcf = s.write = true;
    QTemporaryDir out;
    const QString plainMap = QDir(out.path()).filePath("plain_map.dat");
    const QString zeroMap = QDir(out.path()).filePath("zero_map.dat");
    // The same job as plainJob with explicit zero shifts, counting off with a gain that then has
    // no effect, and the fitted-shift LCF off.
    QJsonObject zero = QJsonDocument::fromJson(jobFor(s, data, zeroMap)).object();
    zero["shifts"] = QJsonObject{{"reference1", 0}, {"reference2", 0}, {"target", 0}, {"blank", 0}, {"images", 0}};
    zero["counting"] = QJsonObject{{"counts", false}, {"gain", 3}};
    zero["lcfFitShift"] = false;
    const QString plainJob = QDir(out.path()).filePath("plain.json");
    const QString zeroJob = QDir(out.path()).filePath("zero.json");
    // Both job files are written before either run; a short write fails the test.
    for (const auto &[path, text] :
         {std::pair{plainJob, jobFor(s, data, plainMap)}, std::pair{zeroJob, QJsonDocument(zero).toJson()}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    }
    const Output a = runBatch({plainJob});
    const Output b = runBatch({zeroJob});
    QCOMPARE(a.code, 0);
    QCOMPARE(b.code, 0);
    // Each step's messages and results must be the same for the plain job and the one with zeros.
    for (const QString step : {"point method", "LCF", "map"}) {
        QCOMPARE(b.messages.value(step), a.messages.value(step));
        QCOMPARE(b.results.value(step), a.results.value(step));
    }
    // The map file and its two histogram files must not differ by a byte.
    for (const QString &tag : QStringList{"", "_HGAlpha", "_HGThick"})
        QCOMPARE(contents(QString(zeroMap).replace(".dat", tag + ".dat")),
                 contents(QString(plainMap).replace(".dat", tag + ".dat")));

    // The plain LCF's messages: the result, then three statistics lines, in this order.
    const QStringList lcf = a.messages.value("LCF");
    QCOMPARE(lcf.size(), 4);
    QVERIFY(lcf[0].startsWith("Result of LCF : "));
    QVERIFY(lcf[1].startsWith("LCF: N = "));
    QVERIFY(lcf[2].startsWith("LCF standard errors: c1 = "));
    QVERIFY(lcf[3].startsWith("LCF: a = "));
}

// Shifts, counting noise, the fitted-shift LCF and "Align edges" in a job give the
// panel's texts when the same is set in its fields.
void TestBatch::shiftsAndNoiseAsInThePanel()
{
    Setup s;
    s.rows = {"110", "100", "101", "100", "000", "010"};
    s.point = s.lcf = true;
    // An empty output path: the job has no "write" key.
    QJsonObject job = QJsonDocument::fromJson(jobFor(s, data, QString())).object();
    job["shifts"] = QJsonObject{{"reference2", -0.5}, {"images", 0.25}};
    job["counting"] = QJsonObject{{"counts", true}, {"gain", 2}};
    job["lcfFitShift"] = true;
    job["alignEdges"] = QJsonObject{{"spectrum", "target"}, {"reference", "reference1"}};
    QTemporaryDir out;
    const QDir folder(out.path());
    // The run is widened to the map, its TIFF and an HDF5 export, all in the temporary folder.
    QJsonObject run = job["run"].toObject();
    run["map"] = true;
    run["mapTiff"] = folder.filePath("map.tif");
    job["run"] = run;
    job["export"] = QJsonObject{{"hdf5", folder.filePath("map.h5")}};
    const QString jobPath = folder.filePath("job.json");
    {
        QFile f(jobPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(job).toJson());
    }
    // --summary adds a results table in CSV, which is checked at the end.
    const Output batch = runBatch({jobPath, "--summary", folder.filePath("results.csv")});
    QVERIFY2(batch.code == 0, qPrintable(batch.err));

    FourPs panel;
    drive(panel, s, data);
    // setText alone emits no editingFinished; this marks the field modified and emits the signal,
    // as typing and leaving the field would.
    auto commit = [](QLineEdit *edit, const QString &text) {
        edit->setText(text);
        edit->setModified(true);
        emit edit->editingFinished();
    };
    // Only reference 2's shift and the images' shift are set, matching the job's "shifts".
    commit(panel.shiftEdits[AnalysisInputs::Ref2], "-0.5");
    commit(panel.imageShiftEdit, "0.25");
    commit(panel.gainEdit, "2");
    setBox(panel.countingCB, true);
    setBox(panel.lcfFitShiftCB, true);
    // Drops the lines the field changes posted before Align.
    messageLines(panel);
    // The target aligned onto reference 1, as the job's "alignEdges" names them.
    panel.alignSpectrum->setCurrentIndex(AnalysisInputs::Target);
    panel.alignReference->setCurrentIndex(AnalysisInputs::Ref1);
    panel.alignB->click();
    const QStringList aligned = messageLines(panel);
    // The target moved onto a reference: the shift, the warning with its residual and the
    // flag of the unlike edges, as the panel posts them.
    const QStringList batchAligned = batch.messages.value("align edges");
    // The batch must post at least the shift and the warning, the warning second.
    QVERIFY(batchAligned.size() >= 2);
    QVERIFY(batchAligned[1].startsWith("Warning: the target was aligned onto a pure reference."));
    // The batch's lines must be the first lines of the panel's, which may post more after them.
    QCOMPARE(batchAligned, aligned.mid(0, batchAligned.size()));
    // The result line carries the shift the panel wrote into the target's field.
    QCOMPARE(batch.results.value("align edges"),
             QStringList{"shift = " + panel.shiftEdits[AnalysisInputs::Target]->text() + " eV"});
    // The region compared stays in its fields, and so in the spectra plot.
    QCOMPARE(panel.alignFromEdit->text() + " " + panel.alignToEdit->text(), QString("-30 70"));

    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    const QStringList point = messageLines(panel);
    QCOMPARE(batch.messages.value("point method"), point);
    // Five lines, in the order the trailing comment gives; point[2] is the sigmas line.
    QCOMPARE(point.size(), 5); // T ratio, result, sigmas, counting, shifts
    // With counting on, the point method's result has two lines: the label's text and the sigmas
    // line.
    QCOMPARE(batch.results.value("point method"), (QStringList{panel.CalcRes->text(), point[2]}));
    QVERIFY(point[2].contains(" ± "));

    QTest::mouseClick(panel.LCFB, Qt::LeftButton);
    const QStringList lcf = messageLines(panel);
    QCOMPARE(batch.messages.value("LCF"), lcf);
    // The fifth and sixth LCF lines are the counting noise and the fitted shift; the last gives
    // the shifts used.
    QVERIFY(lcf[4].startsWith("LCF: σ(a) includes the counting noise of the target's Victoreen lines, "));
    QVERIFY(lcf[5].startsWith("LCF with a fitted target shift: shift = "));
    QVERIFY(lcf.last().startsWith("Energy shifts (eV): Ref File1 0, Ref File2 -0.5, Target "));

    QTest::mouseClick(panel.CalcMapB, Qt::LeftButton);
    panel.waitForWork();
    QCOMPARE(batch.messages.value("map"), messageLines(panel));
    // A sigma of a for every map point.
    QCOMPARE(panel.map().sigmaA.size(), panel.map().points.size());
    const QStringList map = batch.results.value("map");
    QCOMPARE(map.size(), 2);
    QVERIFY(map[1].startsWith("sigma(valence) "));

    // The window's map panel offers the sigma maps, and exports them as the batch does.
    MapPanel *mapPanel = panel.displays->mapPanel();
    // The quantity box's entry count equals the integer value of MapQuantity::LcfA.
    QCOMPARE(mapPanel->quantityBox()->count(), int(MapQuantity::LcfA));
    QString error;
    QVERIFY2(mapPanel->writeTiff(folder.filePath("panel_map.tif"), &error), qPrintable(error));
    // The TIFF the window exports and the batch's must be equal byte for byte, with six pages.
    QCOMPARE(contents(folder.filePath("map.tif")), contents(folder.filePath("panel_map.tif")));
    QCOMPARE(TiffStack::pageCount(folder.filePath("map.tif")), 6);
    // The HDF5 export's sigma_valence dataset, read as floats; the vector starts at -1 so values
    // that are never read cannot pass as zeros.
    const hid_t file = H5Fopen(QFile::encodeName(folder.filePath("map.h5")).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    QVERIFY(file >= 0);
    const hid_t dataset = H5Dopen2(file, "sigma_valence", H5P_DEFAULT);
    std::vector<float> sigmaValence(size_t(panel.map().sigmaA.size()), -1);
    const herr_t read = H5Dread(dataset, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, sigmaValence.data());
    // The handles are closed before the next check, so a failing QVERIFY does not leave the file
    // open.
    H5Dclose(dataset);
    H5Fclose(file);
    QVERIFY(read >= 0);
    // sigma(valence) is sigma(a) scaled by the distance between the two valences: with valences 2
    // and 3 the scale is 1, and sigma(a) 0.01 gives 0.01.
    const double scale = std::abs(panel.map().valence1 - panel.map().valence2);
    // Every seventh pixel is checked: 0, 7, 14 and on.
    for (int k = 0; k < panel.map().sigmaA.size(); k += 7)
        QCOMPARE(sigmaValence[size_t(k)], float(scale * panel.map().sigmaA[k]));

    // The results table has the sigmas, the LCF's statistics and the shifts used.
    const QStringList table = QString::fromUtf8(contents(folder.filePath("results.csv"))).split("\r\n");
    const QStringList names = table.value(0).split(','), values = table.value(1).split(',');
    QCOMPARE(values.size(), names.size());
    // A missing column gives indexOf -1, and value(-1) gives an empty string, so the emptiness
    // checks fail for it.
    auto cell = [&](const char *name) { return values.value(names.indexOf(name)); };
    // sigma_a written with six significant digits must be the number after " ± " on the sigmas
    // line, followed by a comma.
    QVERIFY2(point[2].contains(" ± " + QString::number(cell("sigma_a").toDouble(), 'g', 6) + ","),
             qPrintable(point[2] + " / " + cell("sigma_a")));
    QVERIFY(!cell("sigma_t_ts").isEmpty());
    QVERIFY(cell("lcf_points").toInt() > 3);
    QVERIFY(!cell("lcf_r_factor").isEmpty());
    QCOMPARE(cell("shift_reference2"), QString("-0.5"));
    QCOMPARE(cell("shift_images"), QString("0.25"));
    QCOMPARE(cell("shift_target").toDouble(), panel.shiftEdits[AnalysisInputs::Target]->text().toDouble());
    QVERIFY(!cell("lcf_fitted_shift").isEmpty());
}

void TestBatch::mapImagesAsTheWindowExportsThem_data()
{
    // An empty picture means the job has no "picture" key and the program uses a fresh panel's
    // settings.
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("a fresh panel's picture") << QByteArray();
    QTest::newRow("a chosen picture") << QByteArray(R"({"show": "thickness", "colours": "diverging", "centre": 0.9,
        "ranges": {"valence": [2.2, 2.8], "thickness": [0.5, 1.3]},
        "mask": {"thicknessBelow": 0.6, "valenceOutsideRange": true}})");
    QTest::newRow("the flags") << QByteArray(R"({"show": "flags", "mask": {"thicknessBelow": 0.6}})");
    QTest::newRow("Auto valence range, grey")
        << QByteArray(R"({"colours": "grey", "ranges": {"valence": "auto"}, "mask": {"valenceOutsideRange": true}})");
}

void TestBatch::mapImagesAsTheWindowExportsThem()
{
    QFETCH(QByteArray, picture);
    QTemporaryDir copy;
    const QDir examples(ZENDREL_EXAMPLES);
    const QDir work(copy.path());
    QJsonObject job = exampleJobIn(work);
    QVERIFY(!job.isEmpty());
    // The run is replaced as a whole: only the map's TIFF and picture are made, named relative to
    // the job.
    job["run"] = QJsonObject{{"mapTiff", "map.tif"}, {"mapPicture", "map.png"}};
    if (!picture.isEmpty())
        job["picture"] = QJsonDocument::fromJson(picture).object();
    const Output batch = runJob(work, job);
    QVERIFY2(batch.code == 0, qPrintable(batch.err));
    // The results name the two files as full paths in the work folder.
    QCOMPARE(batch.results.value("map images"), QStringList({work.filePath("map.tif"), work.filePath("map.png")}));

    FourPs panel;
    walkThrough(panel, examples);
    MapPanel *mapPanel = panel.displays->mapPanel();
    // The panel gets the picture settings by parsing the job the batch ran, with its folder as the
    // base for relative names.
    BatchJob read;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::parse(contents(work.filePath("job.json")), work.path(), read, failure),
             qPrintable(failure.text()));
    mapPanel->setChoice(read.picture);
    QTest::mouseClick(panel.CalcMapB, Qt::LeftButton);
    panel.waitForWork();
    QString error;
    QVERIFY2(mapPanel->writeTiff(dir.filePath("panel_map.tif"), &error), qPrintable(error));
    QCOMPARE(contents(work.filePath("map.tif")), contents(dir.filePath("panel_map.tif")));
    // The picture as the panel draws it with the job's settings, at the size the program renders.
    const QImage drawn = mapPanel->view()->picture(MapPictureRender::kExportSize);
    // The written PNG is brought to the drawn image's format, so the comparison is of pixels and
    // not of formats.
    const QImage written = QImage(work.filePath("map.png")).convertToFormat(drawn.format());
    QCOMPARE(written.size(), drawn.size());
    QVERIFY(written == drawn);
}

// The job's plot folder holds the plots the window saves after the same steps, pixel for
// pixel, and the map picture with the job's settings; a second run does not replace them
// unless the job overwrites.
void TestBatch::plotsAsTheWindowSavesThem()
{
    QTemporaryDir copy;
    const QDir examples(ZENDREL_EXAMPLES);
    const QDir work(copy.path());
    QJsonObject job = exampleJobIn(work);
    QVERIFY(!job.isEmpty());
    // Point method, LCF and map, with plots saved at 480 x 360 and 96 dpi into "plots" beside the
    // job.
    job["run"] = QJsonObject{{"pointMethod", true}, {"lcf", true}, {"map", true}};
    job["plots"] = QJsonObject{{"folder", "plots"}, {"width", 480}, {"height", 360}, {"dpi", 96}};
    // The map picture in grey with a thickness mask that also applies to the plots.
    job["picture"] = QJsonObject{{"colours", "grey"}, {"mask", QJsonObject{{"thicknessBelow", 0.7}, {"plots", true}}}};
    const Output batch = runJob(work, job);
    QVERIFY2(batch.code == 0, qPrintable(batch.err));
    const QStringList saved = batch.results.value("plots");
    QCOMPARE(saved.size(), 9); // eight plots and the map picture

    FourPs panel;
    walkThrough(panel, examples);
    BatchJob read;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::parse(contents(work.filePath("job.json")), work.path(), read, failure),
             qPrintable(failure.text()));
    panel.displays->mapPanel()->setChoice(read.picture);
    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    panel.waitForWork();
    // The window's comparison plot keeps every comparison of the session; a run has one.
    panel.session().clearComparisons();
    QTest::mouseClick(panel.LCFB, Qt::LeftButton);
    panel.waitForWork();
    QTest::mouseClick(panel.CalcMapB, Qt::LeftButton);
    panel.waitForWork();
    QTemporaryDir windowFolder;
    QStringList written;
    QString error;
    // The window saves with the job's own plot settings; each of its files must match the batch's
    // by name, order and pixels.
    QVERIFY2(panel.displays->saveAllPlots(windowFolder.path(), read.plots, written, error), qPrintable(error));
    QCOMPARE(written.size(), saved.size());
    for (int i = 0; i < saved.size(); ++i) {
        QCOMPARE(QFileInfo(saved[i]).fileName(), QFileInfo(written[i]).fileName());
        const QImage fromBatch(saved[i]), fromWindow(written[i]);
        QVERIFY(!fromBatch.isNull());
        QVERIFY2(fromBatch == fromWindow, qPrintable(saved[i]));
    }

    // The same job again, without overwrite: the plot files are there, so the run must refuse and
    // say so.
    const Output again = runBatch({work.filePath("job.json")});
    QCOMPARE(again.code, int(BatchJob::NotPossible));
    QVERIFY2(again.err.contains("is already there"), qPrintable(again.err));
}

void TestBatch::methodsAsInThePanel_data()
{
    QTest::addColumn<Setup>("setup");
    // Three rows with V. Point on the third and images only for those three rows.
    Setup three;
    three.rows = {"100", "100", "101"};
    three.point = true;
    three.write = true;
    three.imageRows = 3;
    QTest::newRow("three-point, map and write") << three;

    // Six rows, exact background, sum by sum, Use Vic off for the references.
    Setup exact;
    exact.rows = {"110", "100", "101", "100", "000", "010"};
    exact.tRatioType = 0;
    exact.exact = true;
    exact.vicReferences = false;
    exact.point = exact.lcf = exact.write = true;
    QTest::newRow("exact four-point, sum by sum, LCF, map and write") << exact;

    Setup ls;
    ls.rows = {"100", "110", "101", "100", "100", "010"};
    ls.tRatioType = 1;
    ls.vicTarget = true;
    ls.vic1 = true;
    ls.point = ls.lcf = ls.write = true;
    QTest::newRow("least squares on five rows, Vic1 for all, LCF, map and write") << ls;

    Setup lsnb;
    // Four rows, with T. Rat. on rows 1 and 4.
    lsnb.rows = {"110", "100", "101", "110"};
    lsnb.tRatioType = 3;
    lsnb.point = true;
    lsnb.write = true;
    QTest::newRow("least squares (NB) T ratio, map and write") << lsnb;

    Setup lcf;
    // No row ticks Use and no images are named: only the LCF runs, from rows 2 and 5.
    lcf.rows = {"000", "010", "000", "000", "010"};
    lcf.lcf = true;
    lcf.imageRows = 0;
    QTest::newRow("LCF alone") << lcf;

    // Starts from the exact case and writes nothing; its measured data make the point method's
    // result flagged.
    Setup beamline = exact;
    beamline.rows = {"110", "100", "101", "100", "010", "000"};
    beamline.tRatioType = 4;
    beamline.write = false;
    beamline.measured = true;
    QTest::newRow("measured references: exact four-point, Vic2 without Use Vic, LCF") << beamline;

    // The exact case on drifted data, registered with an empty object, that is with the defaults.
    Setup registered = exact;
    registered.drifted = true;
    registered.registration = "{}";
    QTest::newRow("drifted rows registered with the defaults") << registered;
    // The three-point case on drifted data, with a registration that gives shifts for rows 1 and
    // 3.
    Setup given = three;
    given.drifted = true;
    given.registration = R"({"method": "highPass", "interpolation": "cubic", "reference": 2,
                             "shifts": [{"row": 1, "dx": 1.25, "dy": -0.5}, {"row": 3, "dx": -2, "dy": 0.75}]})";
    QTest::newRow("drifted rows, shifts given, cubic") << given;
}

void TestBatch::methodsAsInThePanel()
{
    QFETCH(Setup, setup);
    // Counts the data rows, so each has its own files in the shared dir: the third writes
    // batch3.dat, job3.json and summary3.csv.
    static int run = 0;
    ++run;
    const QString batchOut = dir.filePath(QString("batch%1.dat").arg(run));
    const QString jobPath = dir.filePath(QString("job%1.json").arg(run));
    // Measured data win over drifted ones; neither means the default data.
    const QDir &source = setup.measured ? measured : setup.drifted ? drifted : data;
    QFile job(jobPath);
    QVERIFY(job.open(QIODevice::WriteOnly));
    job.write(jobFor(setup, source, batchOut));
    job.close();
    const QString summary = dir.filePath(QString("summary%1.csv").arg(run));
    // The summary only for the measured case, given before the job path.
    const Output batch = runBatch(setup.measured ? QStringList{"--summary", summary, jobPath} : QStringList{jobPath});
    QVERIFY2(batch.code == 0, qPrintable(batch.err));

    // The batch posts registration lines exactly when the job names a registration.
    QCOMPARE(!batch.messages.value("registration").isEmpty(), !setup.registration.isEmpty());

    FourPs panel;
    drive(panel, setup, source);
    compareWithPanel(panel, batch, setup.point, setup.lcf, setup.write, setup.write ? batchOut : QString(),
                     dir.filePath(QString("panel%1.dat").arg(run)));
    // Flags shown in the label's text and explained in its tooltip, one reason per flag name.
    if (setup.measured) {
        // The point method's result is shown flagged, with its reasons; the LCF's is plain.
        const QString flags = "a_outside;valence_outside;t_ratio_invalid";
        QVERIFY2(panel.CalcRes->text().startsWith("[flagged: " + flags + "] "), qPrintable(panel.CalcRes->text()));
        for (const QString &name : flags.split(';'))
            QVERIFY2(panel.CalcRes->toolTip().contains(name + ": "), qPrintable(panel.CalcRes->toolTip()));
        QVERIFY2(!panel.LCFRes->text().contains("flagged") && !panel.LCFRes->toolTip().contains("cannot support"),
                 qPrintable(panel.LCFRes->toolTip()));
        // The batch's point method messages include a line for the a_outside flag.
        QVERIFY(!batch.messages.value("point method").filter(QRegularExpression("^Flag a_outside: ")).isEmpty());
        // The results table: the flags of the point method, none of the LCF.
        const QStringList table = QString::fromUtf8(contents(summary)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(table.size(), 2);
        const QStringList names = table[0].split(','), cells = table[1].split(',');
        // The table's flags column holds the same three names; the LCF's flags column is empty.
        QCOMPARE(cells.value(names.indexOf("flags")), flags);
        QCOMPARE(cells.value(names.indexOf("lcf_flags")), QString());
    }

    // The job opened in the window fills its panel as the batch reads it.
    Body window;
    QVERIFY(window.openJob(jobPath));
    messageLines(*window.panel);
    compareWithPanel(*window.panel, batch, setup.point, setup.lcf, setup.write, setup.write ? batchOut : QString(),
                     dir.filePath(QString("window%1.dat").arg(run)));
    // Without a write the run has no map results at all.
    if (!setup.write)
        QVERIFY(!batch.results.contains("map"));
}

void TestBatch::badJobs_data()
{
    // A job's text, the exit code expected and a piece of the error text that stderr must contain.
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A sound job that would write "out.dat"; each case spoils one thing. %1 is the data folder.
    const auto job = [](const QString &spectra, const QString &rows, const QString &extra = QString(),
                        const QString &run = "\"pointMethod\": true, \"map\": true, \"write\": \"out.dat\"") {
        return QString("{\"spectra\": {%1}, \"rows\": [%2], %3 \"run\": {%4}}").arg(spectra, rows, extra, run).toUtf8();
    };
    // Two references and the target, with no blank.
    const QString spectra = "\"reference1\": \"data/ref_v2.dat\", \"reference2\": \"data/ref_v3.dat\", "
                            "\"target\": \"data/target.dat\"";
    // Three rows with images; the third has V. Point.
    const QString rows = "{\"use\": true, \"image\": \"data/row1_8313eV.dat\"}, "
                         "{\"use\": true, \"image\": \"data/row2_8381eV.dat\"}, "
                         "{\"use\": true, \"vPoint\": true, \"image\": \"data/row3_8390eV.dat\"}";

    // In these rows code 1 goes with faults in the job's text, 2 with files that are missing or of
    // the wrong kind, and 3 with steps that cannot run.
    QTest::newRow("sound") << job(spectra, rows) << 0 << QString();
    // The comma after the "run" object is missing, so the JSON does not parse.
    QTest::newRow("not JSON") << QByteArray("{\n  \"run\": {\"map\": true}\n  \"rows\": []\n}") << 1
                              << "line 3, column 4: not valid JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << 1 << "the job must be a JSON object";
    QTest::newRow("unknown key") << job(spectra, rows, "\"colour\": \"red\",") << 1 << "colour: unknown key";
    // Keys are matched with their case: "Use" is not "use".
    QTest::newRow("misspelt row key") << job(spectra, "{\"Use\": true}") << 1 << "rows[0].Use (row 1): unknown key";
    QTest::newRow("energy as text") << job(spectra, rows + ", {\"energy\": \"8404.5\"}") << 1
                                    << "rows[3].energy (row 4): expected a number, found a text";
    QTest::newRow("box as number") << job(spectra, "{\"use\": 1}") << 1
                                   << "rows[0].use (row 1): expected true or false, found a number";
    QTest::newRow("nine rows") << job(spectra, "{},{},{},{},{},{},{},{},{}") << 1 << "rows: at most 8 rows, found 9";
    QTest::newRow("unknown T ratio type") << job(spectra, rows, "\"conditions\": {\"tRatioType\": \"median\"},") << 1
                                          << "conditions.tRatioType: \"median\" is none of";
    QTest::newRow("fractional boxes") << job(spectra, rows, "\"histograms\": {\"thickness\": {\"boxes\": 2.5}},") << 1
                                      << "histograms.thickness.boxes: expected a whole number from 2 to 1000000";
    QTest::newRow("nothing to run") << job(spectra, rows, QString(), "\"map\": false") << 1 << "run: nothing to run";
    QTest::newRow("missing spectrum") << job(QString(spectra).replace("target.dat", "tagret.dat"), rows) << 2
                                      << "spectra.target: no such file";
    QTest::newRow("image as spectrum") << job(QString(spectra).replace("ref_v3.dat", "row1_8313eV.dat"), rows) << 2
                                       << "spectra.reference2: not a XAFS spectrum file";
    QTest::newRow("missing image") << job(spectra, QString(rows).replace("row3_8390eV", "row3")) << 2
                                   << "rows[2].image (row 3): no such file";
    QTest::newRow("spectrum as image") << job(spectra, QString(rows).replace("row2_8381eV.dat", "ref_v2.dat")) << 2
                                       << "rows[1].image (row 2): ";
    QTest::newRow("junk as image, also for --check")
        << job(spectra, QString(rows).replace("row2_8381eV.dat", "ref_v2.dat")) << 2 << "is not a 2-D data file";
    // "run" given both in extra and at the end of the job.
    QTest::newRow("key given twice") << job(spectra, rows, "\"run\": {\"lcf\": true},") << 1
                                     << "the key \"run\" is given twice in the same object";
    QTest::newRow("no V point") << job(spectra, QString(rows).replace("\"vPoint\": true", "\"vPoint\": false")) << 3
                                << "the point method is not possible: No row has both Use and V.Point ticked: tick "
                                   "them in the row whose energy shows the valence, then calculate again.";
    // section drops the first row, leaving two; the run only writes, and the write needs a map,
    // which two rows cannot give.
    QTest::newRow("map of two rows") << job(spectra, rows.section("}, ", 1), QString(), "\"write\": \"out.dat\"") << 3
                                     << "the map is not possible: Number of selected data sets 2 is not 4.";
    QTest::newRow("no such folder") << job(spectra, rows, QString(), "\"write\": \"results/out.dat\"") << 3
                                    << "run.write: no such folder";
    // huge.dat (written by the test) claims 100000 x 100000 pixels in a header and holds two records.
    QTest::newRow("V row beyond any map") << job(spectra, QString(rows).replace("data/row3_8390eV.dat", "huge.dat"))
                                          << 3 << "the map is not possible: The 2D data of 100000 x 100000";

    // Image stacks and exported maps.
    const QString stackRows = "{\"use\": true}, {\"use\": true}, {\"use\": true, \"vPoint\": true}";
    const auto stack = [&](const QString &keys) { return job(spectra, stackRows, "\"stack\": {" + keys + "},"); };
    QTest::newRow("stack") << stack("\"file\": \"data/stack.h5\"") << 0 << QString();
    // A stack and rows that name images at once are refused.
    QTest::newRow("stack and images") << job(spectra, rows, "\"stack\": {\"file\": \"data/stack.h5\"},") << 1
                                      << "stack: the rows take their images from the stack";
    QTest::newRow("stack and pairs") << stack("\"file\": \"data/stack.h5\", \"samples\": [\"data/row1_sample.tif\"]")
                                     << 1 << "stack: name either a \"file\"";
    QTest::newRow("pairs without flats") << stack("\"samples\": [\"data/row1_sample.tif\"], \"energies\": [8313]") << 1
                                         << "stack.flats: expected 1 flat-field images";
    QTest::newRow("unknown unit") << stack("\"file\": \"data/stack.h5\", \"unit\": \"J\"") << 1
                                  << "stack.unit: \"J\" is none of eV, keV";
    // Frames are numbered from 0, so a stack of six ends at frame 5.
    QTest::newRow("frame outside the stack") << stack("\"file\": \"data/stack.h5\", \"frames\": [0, 1, 6]") << 2
                                             << "stack.frames[2]: frame 6 is not in the stack, which has 6 frames";
    QTest::newRow("no such dataset")
        << stack("\"file\": \"data/stack.h5\", \"data\": \"/exchange/sample\", \"energyDataset\": \"/exchange/energy\"")
        << 2 << "/exchange/sample";
    QTest::newRow("text file as stack") << stack("\"file\": \"data/row1_8313eV.dat\", \"energies\": [8313]") << 2
                                        << "row1_8313eV.dat";
    QTest::newRow("pairs without energies")
        << stack("\"samples\": [\"data/row1_sample.tif\"], \"flats\": [\"data/row1_flat.tif\"]") << 2
        << "row1_sample.tif";
    QTest::newRow("export into no folder")
        << job(spectra, rows, "\"export\": {\"hdf5\": \"results/out.h5\"},") << 3 << "export.hdf5: no such folder";
    QTest::newRow("export over the map") << job(spectra, rows, "\"export\": {\"tiff\": \"out.dat\"},") << 3
                                         << "out.dat is named twice";
    QTest::newRow("no folder for the TIFF")
        << job(spectra, rows, QString(), "\"map\": true, \"mapTiff\": \"results/map.tif\"") << 3
        << "run.mapTiff: no such folder";
    QTest::newRow("one file for two results")
        << job(spectra, rows, QString(), "\"mapTiff\": \"map.tif\", \"mapPicture\": \"map.tif\"") << 3
        << "map.tif is named twice";
}

void TestBatch::badJobs()
{
    QFETCH(QByteArray, job);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir work;
    // The job names its files as "data/...", so the data folder is linked into the work folder
    // beside it.
    QVERIFY(QFile::link(data.path(), QDir(work.path()).filePath("data")));
    const QString jobPath = QDir(work.path()).filePath("job.json");
    QFile f(jobPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(job);
    f.close();
    // The files the work folder may hold after a failure; entryList sorts by name, so "huge.dat"
    // goes before "job.json".
    QStringList inputs{"job.json"};
    if (job.contains("huge.dat")) {
        QFile huge(QDir(work.path()).filePath("huge.dat"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Two axis lines claiming 100000 pixels each and only two data records.
        huge.write("# AXIS 0 : X [mm] n= 100000\n# AXIS 1 : Y [mm] n= 100000\n0 0 1 2\n1 0 1 2\n");
        huge.close();
        inputs.prepend("huge.dat");
    }

    const Output batch = runBatch({jobPath});
    QVERIFY2(batch.code == code, qPrintable(batch.err));
    // A sound job must leave its map in the work folder; it has no error to check.
    if (code == 0) {
        QVERIFY(QFile::exists(QDir(work.path()).filePath("out.dat")));
        return;
    }
    // The error must contain the expected text.
    QVERIFY2(batch.err.contains(message), qPrintable(batch.err));
    // A refused map is reported as refused, never as a map that ran.
    QVERIFY2(!batch.err.contains("mapped in"), qPrintable(batch.err));
    // Every failure is reported with the place and nothing is left behind.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), inputs);
}

void TestBatch::overwriteOnlyWhenAsked()
{
    QTemporaryDir work;
    const QDir w(work.path());
    // A file that holds other text, to see whether a run replaces it.
    const QString out = w.filePath("kept.dat");
    QFile f(out);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("earlier result\n");
    f.close();
    Setup s;
    s.rows = {"100", "100", "101", "100"};
    s.write = true;
    QJsonObject job = QJsonDocument::fromJson(jobFor(s, data, out)).object();
    // Rewrites the job file with the given overwrite flag; the file is closed when the lambda
    // returns, before the run.
    const auto writeJob = [&](bool overwrite) {
        QJsonObject run = job["run"].toObject();
        run["overwrite"] = overwrite;
        job["run"] = run;
        QFile j(w.filePath("job.json"));
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(QJsonDocument(job).toJson());
    };
    writeJob(false);
    Output batch = runBatch({w.filePath("job.json")});
    // Without overwrite the run stops with code 3, the old file is unchanged and no histogram file
    // appears.
    QCOMPARE(batch.code, 3);
    QVERIFY2(batch.err.contains("run.write: " + out + " is already there"), qPrintable(batch.err));
    QCOMPARE(contents(out), QByteArray("earlier result\n"));
    QVERIFY(!QFile::exists(w.filePath("kept_HGAlpha.dat")));

    writeJob(true);
    batch = runBatch({w.filePath("job.json")});
    QCOMPARE(batch.code, 0);
    // With overwrite the file holds a new map, and the histogram files are there too.
    QVERIFY(contents(out).startsWith("# zendrel sample data"));
    QVERIFY(QFile::exists(w.filePath("kept_HGAlpha.dat")));
}

void TestBatch::commandLine()
{
    // No arguments: usage text and code 1.
    Output o = runBatch({});
    QCOMPARE(o.code, 1);
    QVERIFY(o.err.contains("Usage: zendrel-batch"));
    o = runBatch({"--frobnicate", "job.json"});
    QCOMPARE(o.code, 1);
    QVERIFY(o.err.contains("unexpected argument --frobnicate"));
    // A job file that does not exist: code 2.
    o = runBatch({dir.filePath("no-such-job.json")});
    QCOMPARE(o.code, 2);
    QVERIFY(o.err.contains("no such job file"));

    // --check reads the job and its files and runs nothing.
    QTemporaryDir work;
    Setup s;
    s.rows = {"100", "100", "101"};
    s.write = true;
    QFile job(QDir(work.path()).filePath("job.json"));
    QVERIFY(job.open(QIODevice::WriteOnly));
    job.write(jobFor(s, data, QDir(work.path()).filePath("out.dat")));
    job.close();
    // --check reports a valid job and leaves nothing but the job in its folder.
    o = runBatch({"--check", job.fileName()});
    QCOMPARE(o.code, 0);
    QVERIFY(o.out.endsWith("the job is valid\n"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"job.json"});
}

void TestBatch::japanese()
{
    // The result texts come from the panel's own catalogue; -e after -j gives English.
    Setup s;
    s.rows = {"100", "100", "101", "100"};
    s.point = true;
    const QString jobPath = dir.filePath("japanese.json");
    QFile f(jobPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(jobFor(s, data, QString()));
    f.close();

    // The translator is installed only while the panel calculates, and removed before anything
    // else runs.
    QTranslator translator;
    QVERIFY(translator.load(":zendrel_ja_JP"));
    QCoreApplication::installTranslator(&translator);
    FourPs panel;
    drive(panel, s, data);
    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    const QString japanese = panel.CalcRes->text();
    QCoreApplication::removeTranslator(&translator);

    // -j must give the same Japanese result line the panel showed.
    Output batch = runBatch({"-j", jobPath});
    QCOMPARE(batch.code, 0);
    QCOMPARE(batch.results.value("point method"), QStringList{japanese});
    batch = runBatch({"-j", "-e", jobPath});
    QCOMPARE(batch.code, 0);
    QVERIFY(batch.results.value("point method").value(0).startsWith("4ps2: a = "));
}

namespace {

// The lines of a map file after its comment lines; without their x and y columns when
// the pixels are placed by number.
QByteArray mapRecords(const QString &path, bool withPositions = true)
{
    // Keeps the data lines and drops every line that starts with '#'.
    QByteArray records;
    for (const QByteArray &line : contents(path).split('\n'))
        if (!line.startsWith('#'))
            records += (withPositions ? line : line.simplified().split(' ').mid(2).join(' ')) + '\n';
    return records;
}

QString stringAttribute(hid_t file, const char *name)
{
    // Reads a string attribute of the file into memory that the HDF5 library allocates and
    // H5free_memory releases; an attribute that cannot be read gives an empty QString.
    const hid_t attribute = H5Aopen(file, name, H5P_DEFAULT);
    const hid_t type = H5Aget_type(attribute);
    char *text = nullptr;
    QString value;
    if (attribute >= 0 && H5Aread(attribute, type, &text) >= 0)
        value = QString::fromUtf8(text);
    H5free_memory(text);
    H5Tclose(type);
    H5Aclose(attribute);
    return value;
}

// A dataset of the file as doubles, with its shape; empty when it cannot be read.
std::vector<double> dataset(hid_t file, const char *name, QVector<hsize_t> &shape)
{
    // Opens the dataset and reads its shape; dims holds two extents.
    const hid_t set = H5Dopen2(file, name, H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    hsize_t dims[2] = {0, 0};
    const int rank = H5Sget_simple_extent_dims(space, dims, nullptr);
    shape = rank > 0 ? QVector<hsize_t>(dims, dims + rank) : QVector<hsize_t>();
    // Values only for two dimensions: a 32 x 32 dataset gives 1024 doubles, any other rank an
    // empty vector.
    std::vector<double> values(rank == 2 ? size_t(dims[0] * dims[1]) : 0);
    // A failed read also leaves the vector empty, so the caller's size comparison fails.
    if (values.empty() || H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        values.clear();
    H5Sclose(space);
    H5Dclose(set);
    return values;
}

// The README's example job with its images from a stack: absolute paths into data, the
// map written as map.dat beside the job, and the given exports.
QByteArray exampleWithStack(const QDir &data, const QJsonObject &stack, const QJsonObject &exports)
{
    // An empty result when the example cannot be read, which the callers then write as the job.
    QFile example(QDir(ZENDREL_EXAMPLES).filePath("example.json"));
    if (!example.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject job = QJsonDocument::fromJson(example.readAll()).object();
    QJsonObject spectra = job["spectra"].toObject();
    // The spectra's relative names become absolute paths into data.
    for (const QString &key : spectra.keys())
        spectra[key] = data.filePath(spectra[key].toString());
    job["spectra"] = spectra;
    QJsonArray rows = job["rows"].toArray();
    // Rows keep their boxes but lose image and energy, which the stack supplies.
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        row.remove("image");
        row.remove("energy"); // the stack gives it
        rows[i] = row;
    }
    job["rows"] = rows;
    job["stack"] = stack;
    if (!exports.isEmpty())
        job["export"] = exports;
    QJsonObject run = job["run"].toObject();
    // The map goes to map.dat beside the job, with overwrite off.
    run["write"] = "map.dat";
    run["overwrite"] = false;
    job["run"] = run;
    return QJsonDocument(job).toJson();
}

} // namespace

void TestBatch::stackJobs_data()
{
    // The "stack" object of the job, and whether map records are compared with their x and y
    // columns.
    QTest::addColumn<QJsonObject>("stack");
    QTest::addColumn<bool>("positions"); // false: pixel numbers
    // Energies in keV: 8.4045 keV is 8404.5 eV.
    const QJsonArray energies = QJsonArray::fromVariantList({8.313, 8.381, 8.390, 8.4045, 8.460, 8.475});
    QJsonArray samples, flats;
    for (int i = 1; i <= 6; ++i) {
        samples.append(data.filePath(QString("row%1_sample.tif").arg(i)));
        flats.append(data.filePath(QString("row%1_flat.tif").arg(i)));
    }
    const QString h5 = data.filePath("stack.h5");
    // The file alone: the program finds the datasets itself.
    QTest::newRow("HDF5, Data Exchange recognised") << QJsonObject{{"file", h5}} << true;
    // Datasets named explicitly, and frames chosen by the energies nearest to the listed ones;
    // records are compared without positions.
    QTest::newRow("HDF5, datasets chosen, frames by energy")
        << QJsonObject{{"file", h5},
                       {"data", "/exchange/data"},
                       {"flat", "/exchange/data_white"},
                       {"energyDataset", "/exchange/energy"},
                       {"nearest", QJsonArray{8310, 8380, 8391, 8404, 8461, 8480}}}
        << false;
    QTest::newRow("TIFF pairs, energies in keV")
        << QJsonObject{{"samples", samples}, {"flats", flats}, {"energies", energies}, {"unit", "keV"}} << true;
}

// The README's example with its images from a stack instead of text files: the same map,
// record for record, the same histograms, and the map exported as HDF5 and float TIFF.
void TestBatch::stackJobs()
{
    QFETCH(QJsonObject, stack);
    QFETCH(bool, positions);
    QTemporaryDir work;
    const QDir w(work.path());
    const QByteArray text = exampleWithStack(data, stack, QJsonObject{{"hdf5", "map.h5"}, {"tiff", "map.tif"}});
    QFile f(w.filePath("job.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    // The text images' results, from the example as committed.
    QJsonObject job = QJsonDocument::fromJson(text).object();
    QJsonArray rows = job["rows"].toArray();
    QJsonObject run = job["run"].toObject();
    job.remove("stack");
    job.remove("export");
    const QJsonArray textRows =
        QJsonDocument::fromJson(contents(QDir(ZENDREL_EXAMPLES).filePath("example.json"))).object()["rows"].toArray();
    for (int i = 0; i < textRows.size(); ++i) {
        QJsonObject row = textRows[i].toObject();
        row["image"] = data.filePath(row["image"].toString());
        rows[i] = row;
    }
    job["rows"] = rows;
    run["write"] = "text.dat";
    job["run"] = run;
    QFile t(w.filePath("text.json"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write(QJsonDocument(job).toJson());
    t.close();
    const Output fromText = runBatch({w.filePath("text.json")});
    QVERIFY2(fromText.code == 0, qPrintable(fromText.err));

    const Output batch = runBatch({w.filePath("job.json")});
    QVERIFY2(batch.code == 0, qPrintable(batch.err));
    // The stack job must give each step's results exactly as the text images do.
    for (const QString step : {"point method", "LCF", "map"})
        QCOMPARE(batch.results.value(step), fromText.results.value(step));
    // The write step lists the map, its two histograms and both exports, in this order.
    QCOMPARE(batch.results.value("write"),
             (QStringList{w.filePath("map.dat"), w.filePath("map_HGAlpha.dat"), w.filePath("map_HGThick.dat"),
                          w.filePath("map.h5"), w.filePath("map.tif")}));
    QCOMPARE(mapRecords(w.filePath("map.dat"), positions), mapRecords(w.filePath("text.dat"), positions));
    // The histograms must be equal byte for byte.
    QCOMPARE(contents(w.filePath("map_HGAlpha.dat")), contents(w.filePath("text_HGAlpha.dat")));
    QCOMPARE(contents(w.filePath("map_HGThick.dat")), contents(w.filePath("text_HGThick.dat")));

    // The HDF5 result says how it was made and holds the four planes of the map, which the
    // float TIFF holds as the same floats.
    const hid_t file = H5Fopen(QFile::encodeName(w.filePath("map.h5")).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    QVERIFY(file >= 0);
    // The HDF5 file holds the job text it was made from and the program's version.
    QCOMPARE(stringAttribute(file, "job"), QString::fromUtf8(text));
    QVERIFY(!stringAttribute(file, "zendrel_version").isEmpty());
    // The TIFF pages follow the datasets in the order of the names below, one page each.
    int page = 0;
    for (const char *name : {"valence", "a", "t_over_ts", "mask"}) {
        QVector<hsize_t> shape;
        const std::vector<double> values = dataset(file, name, shape);
        // Each plane is 32 x 32.
        QCOMPARE(shape, (QVector<hsize_t>{32, 32}));
        QVector<double> doubles;
        QVector<float> floats;
        int nx = 0, ny = 0;
        QVERIFY(TiffStack::readPage(w.filePath("map.tif"), page++, &doubles, &floats, nx, ny));
        QCOMPARE(size_t(floats.size()), values.size());
        for (int k = 0; k < floats.size(); ++k)
            QVERIFY2(std::isnan(values[size_t(k)]) ? std::isnan(floats[k]) : double(floats[k]) == values[size_t(k)],
                     name);
    }
    H5Fclose(file);
}

// The window's way to the same stack: the dialog recognises the Data Exchange file, the
// rows fill on a worker thread, and every step gives the batch program's texts and files.
void TestBatch::windowFillsRowsFromStack()
{
    const QString h5 = data.filePath("stack.h5");
    // The dialog reads the HDF5 file and must pick the Data Exchange datasets itself.
    StackDialog dialog;
    QString error;
    QVERIFY2(dialog.setHdf5File(h5, &error), qPrintable(error));
    QCOMPARE(dialog.dataBox->currentData().toString(), QString("/exchange/data"));
    QCOMPARE(dialog.flatBox->currentData().toString(), QString("/exchange/data_white"));
    // The tree shows a dataset's shape as frames × rows × columns.
    QCOMPARE(dialog.tree->findItems("data_white", Qt::MatchExactly | Qt::MatchRecursive).value(0)->text(1),
             QString("6 × 32 × 32"));
    // All six frames are chosen by default, and Ok is enabled.
    QCOMPARE(dialog.chosenFrames(), (QVector<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    // A choice that is no stack says why and cannot be taken.
    dialog.dataBox->setCurrentIndex(0);
    QVERIFY(!dialog.problem().isEmpty());
    QVERIFY(!dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    // Back to the data and energy datasets, which must clear the problem.
    dialog.dataBox->setCurrentIndex(dialog.dataBox->findData("/exchange/data"));
    dialog.energyBox->setCurrentIndex(dialog.energyBox->findData("/exchange/energy"));
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().energies, SyntheticData().energies);

    QTemporaryDir work;
    const QDir w(work.path());
    // TIFF pairs take their energies from a list, here in keV.
    StackDialog tiffs;
    QStringList samples, flats;
    for (int i = 1; i <= 6; ++i) {
        samples.append(data.filePath(QString("row%1_sample.tif").arg(i)));
        flats.append(data.filePath(QString("row%1_flat.tif").arg(i)));
    }
    // TIFF pairs with no energies cannot be taken yet.
    tiffs.setTiffFiles(samples, flats, {});
    QVERIFY(!tiffs.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QFile list(w.filePath("energies.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // A list of six energies in keV, one per line, after a comment line.
    list.write("# keV\n8.313\n8.381\n8.390\n8.4045\n8.460\n8.475\n");
    list.close();
    // The unit box is set before the list is read.
    tiffs.unitBox->setCurrentIndex(2);
    QVERIFY2(tiffs.setEnergyFile(list.fileName(), &error), qPrintable(error));
    QCOMPARE(tiffs.stack().frames, 6);
    // The fourth energy, 8.4045 in the list, becomes 8404.5.
    QCOMPARE(tiffs.stack().energies.value(3), 8404.5);
    QVERIFY(tiffs.buttons->button(QDialogButtonBox::Ok)->isEnabled());

    QFile f(w.filePath("job.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(exampleWithStack(data, QJsonObject{{"file", h5}}, QJsonObject()));
    f.close();
    // The exit code is checked later, by compareWithPanel.
    const Output batch = runBatch({w.filePath("job.json")});

    FourPs panel;
    const QStringList spectra = spectrumFiles(data);
    static_cast<AFileSelect *>(panel.RefFile1)->newFile(spectra[0]);
    static_cast<AFileSelect *>(panel.RefFile2)->newFile(spectra[1]);
    static_cast<AFileSelect *>(panel.TargetFile)->newFile(spectra[2]);
    static_cast<AFileSelect *>(panel.BlankFile)->newFile(spectra[3]);
    // The spectra's reading must be over before the stack loads.
    panel.waitForWork();
    // The spy is in place before loadStack, so a fast finish is not missed.
    QSignalSpy loaded(&panel, &FourPs::stackLoaded);
    QVERIFY(panel.loadStack(dialog.stack(), dialog.chosenFrames(), dialog.jobStack()));
    // The stack button stays disabled while the rows are filled on the worker.
    QVERIFY(!panel.stackButton->isEnabled());
    QVERIFY(loaded.wait(60000));
    // stackLoaded's first argument is true on success.
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(panel.stackButton->isEnabled());
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(panel.ePoints[i]->Energy->text().toDouble(), SyntheticData().energies[i]);
        QVERIFY(panel.ePoints[i]->loaded);
    }
    // The same clicks as walkThrough after the spectra.
    panel.ePoints[0]->TRatCB->click();
    panel.ePoints[5]->TRatCB->click();
    panel.DispCondsB->click();
    panel.UseVicCB->click();
    messageLines(panel);
    compareWithPanel(panel, batch, true, true, true, w.filePath("map.dat"), w.filePath("panel_map.dat"));

    // Saved as a job, the stack stands for the rows' images (their names are no files), and
    // the job fills a fresh panel's rows from it again.
    const BatchJob saved = panel.job();
    QVERIFY(saved.stack.given);
    QCOMPARE(saved.stack.frames, dialog.chosenFrames());
    for (const BatchJob::Row &row : saved.rows)
        QVERIFY2(row.image.isEmpty(), qPrintable(row.image));
    FourPs reopened;
    QSignalSpy reloaded(&reopened, &FourPs::stackLoaded);
    // Filling from the job loads the stack again, on the worker, and signals when done.
    reopened.fillFromJob(saved);
    QVERIFY(reloaded.wait(60000));
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(reopened.ePoints[i]->Energy->text(), panel.ePoints[i]->Energy->text());
        QVERIFY(reopened.ePoints[i]->loaded);
    }
    // The reopened panel must save exactly the same job.
    QCOMPARE(reopened.job().toJson(w.path()), saved.toJson(w.path()));
    BatchJob read;
    BatchJob::Failure failure;
    // The saved JSON must parse and open its stack with the same frames and energies.
    QVERIFY2(BatchJob::parse(saved.toJson(w.path()), w.path(), read, failure), qPrintable(failure.text()));
    ImageStack stack;
    QVector<int> frames;
    QVERIFY2(read.openStack(stack, frames, failure), qPrintable(failure.text()));
    QCOMPARE(frames, dialog.chosenFrames());
    QCOMPARE(stack.energies, dialog.stack().energies);

    // A stack that cannot be read leaves the rows as they were.
    ImageStack broken = dialog.stack();
    broken.data = "/exchange/missing";
    loaded.clear();
    QVERIFY(panel.loadStack(broken, {0}));
    // The load ends with false, names the path in the messages, and row 1 keeps its energy 8313.
    QVERIFY(loaded.wait(60000));
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(panel.Message->toPlainText().contains("/exchange/missing"));
    QCOMPARE(panel.ePoints[0]->Energy->text(), QString("8313"));
}

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
