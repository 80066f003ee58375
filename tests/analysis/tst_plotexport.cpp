/*
 * Checks plot export on one FourPs panel that initTestCase fills once and every later test shares.
 * The panel gets sample edge spectra, two map points, one LCF-vs-4PS comparison and three valence
 * counts, so each plot has data to draw. The data-driven test runs once per display panel and
 * saves it through PlotExport::save as PNG, SVG and PDF, then checks each file's size and
 * structure. The other tests check the CSV rows against the reference spectrum's normalization,
 * refusals for unwritable paths or an empty size, counted cells for a large map, format names, and
 * saving every plot into one folder.
 */
#include <QtTest>

#include <QSvgRenderer>
#include <QTemporaryDir>

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "displays.h"
#include "fourps.h"
#include "histgram.h"
#include "plotchoice.h"
#include "plotexport.h"
#include "samplefiles.h"

// Every plot of the display set saved as PNG, SVG and PDF, drawn afresh at the asked size, and
// its plotted data as CSV.
class TestPlotExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPlotInEveryFormat_data();
    void everyPlotInEveryFormat();
    void mutsCsvHoldsThePlottedPoints();
    void unwritablePathLeavesNothing();
    void manyPointsBecomeADensityPlot();
    void formatNames();
    void allPlotsIntoAFolder();

private:
    // Holds the sample spectra and every exported file for the whole run.
    QTemporaryDir dir;
    FourPs *panel = nullptr;
};

namespace {

// The session holds a map of these points alone, as the plots are handed it.
void showMapPoints(FourPs &panel, const QVector<MapPoint> &points)
{
    AnalysisSession::Click click;
    click.map.points = points;
    panel.session().takeClick(panel.inputs(), click);
}

} // namespace

void TestPlotExport::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString ref1 = dir.filePath("ref1.dat"), ref2 = dir.filePath("ref2.dat"), target = dir.filePath("target.dat");
    QVERIFY(SampleFiles::writeEdgeSpectra(ref1, ref2, target));
    panel = new FourPs;
    panel->RefFile1->AFileSelect::newFile(ref1);
    panel->RefFile2->AFileSelect::newFile(ref2);
    panel->TargetFile->AFileSelect::newFile(target);
    // Loading runs in the background, so the map, comparisons and histogram below are only set
    // once it has finished.
    panel->waitForWork();
    showMapPoints(*panel, {{0, 0, 0.5, 0.5}, {1, 0, 0.8, 0.7}});
    panel->session().setComparisons({{0.4, 2.6, 0.5, 2.5}});
    panel->layoutHistograms();
    // The values are added after layoutHistograms, which sets up the bins the counts fall into.
    for (double v : {2.2, 2.5, 2.5})
        panel->histA->add(v);
}

void TestPlotExport::everyPlotInEveryFormat_data()
{
    QTest::addColumn<int>("index");
    // Each row is named by the plot's title, so a failure names the plot.
    for (int i = 0; i < panel->displays->panels.size(); ++i)
        QTest::newRow(qPrintable(panel->displays->panels.at(i)->plotTitle())) << i;
}

void TestPlotExport::everyPlotInEveryFormat()
{
    QFETCH(int, index);
    DispABase *plot = panel->displays->panels.at(index);
    const QSize size(640, 480);

    const QString png = dir.filePath(QString("p%1.png").arg(index));
    // The 192 dpi scales the pixel size by 192/96 = 2, so 640 x 480 becomes 1280 x 960.
    QVERIFY(PlotExport::save(plot, png, PlotExport::Png, size, 192));
    const QImage img(png);
    QCOMPARE(img.size(), QSize(1280, 960));
    // The resolution is stored per metre: 192 / 0.0254 is about 7559 dots.
    QCOMPARE(img.dotsPerMeterX(), qRound(192 / 0.0254));
    // Something drawn besides the white ground: at least the frame.
    bool ink = false;
    // Every third pixel in each direction is sampled, and the loops stop at the first non-white
    // one.
    for (int y = 0; y < img.height() && !ink; y += 3)
        for (int x = 0; x < img.width() && !ink; x += 3)
            ink = img.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(ink);

    const QString svg = dir.filePath(QString("p%1.svg").arg(index));
    QVERIFY(PlotExport::save(plot, svg, PlotExport::Svg, size));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    // The SVG keeps the asked size as its view box, with no dpi scaling.
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));

    const QString pdf = dir.filePath(QString("p%1.pdf").arg(index));
    QVERIFY(PlotExport::save(plot, pdf, PlotExport::Pdf, size, 300));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    // Each spelling of the page marker is followed by a delimiter, so "/Type /Pages" is not
    // counted and exactly one page object is required.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // The page is the asked size at 96 dpi: 640 x 480 px are 480 x 360 pt.
    QVERIFY(bytes.contains("/MediaBox [0 0 480.000000 360.000000]"));
}

void TestPlotExport::mutsCsvHoldsThePlottedPoints()
{
    DispABase *muts = panel->displays->dispABase(Displays::DispMuts);
    const QString path = dir.filePath("muts.csv");
    QVERIFY(PlotExport::saveCsv(muts, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QString("series,Eng.[eV],mut"));

    // Reference 1 normalized, point by point, as the curve is drawn.
    const AXafsData *xafs = panel->RefFile1->xafs;
    QStringList ref1;
    for (const QString &line : lines)
        if (line.startsWith("Ref1,"))
            ref1 << line;
    QCOMPARE(ref1.size(), xafs->points.size());
    // Checks the first, the 41st and the last point, which needs at least 41 points in the scan.
    for (int k : {0, 40, int(xafs->points.size()) - 1}) {
        const XafsPoint &q = xafs->points.at(k);
        const QStringList f = ref1.at(k).split(',');
        QCOMPARE(f.at(1).toDouble(), q.energy);
        const double below = xafs->vic1(q.energy);
        // With NBy2Vics checked, the jump is the gap between the two Victoreen lines at that
        // energy; otherwise it is the fixed edgeJump2.
        const double jump = panel->NBy2Vics->isChecked() ? xafs->vic2(q.energy) - below : xafs->edgeJump2();
        QCOMPARE(f.at(2).toDouble(), (q.mut - below) / jump);
    }
    for (const char *name : {"Ref2,", "Target,"})
        QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(name); }));
}

void TestPlotExport::unwritablePathLeavesNothing()
{
    DispABase *muts = panel->displays->dispABase(Displays::DispMuts);
    const QString missing = dir.filePath("no/such/folder/plot");
    for (auto format : {PlotExport::Png, PlotExport::Svg, PlotExport::Pdf})
        QVERIFY(!PlotExport::save(muts, missing, format, QSize(300, 200)));
    QVERIFY(!PlotExport::saveCsv(muts, missing));
    // A zero width is refused before any file is created.
    QVERIFY(!PlotExport::save(muts, dir.filePath("empty.png"), PlotExport::Png, QSize(0, 200)));
    QVERIFY(!QFile::exists(dir.filePath("empty.png")));
}

void TestPlotExport::manyPointsBecomeADensityPlot()
{
    // The two-point map is kept so it can be put back before later tests run.
    QVector<MapPoint> saved = panel->mapPoints;
    QVector<MapPoint> many;
    QRandomGenerator random(3);
    // Seed 3 makes the 30000 points repeatable, all inside 0.3 to 0.7 by 0.2 to 0.8.
    for (int i = 0; i < 30000; ++i)
        many.append({0, 0, 0.3 + 0.4 * random.generateDouble(), 0.2 + 0.6 * random.generateDouble()});
    showMapPoints(*panel, many);
    DispABase *ta = panel->displays->dispABase(Displays::DispTA);
    const QString path = dir.filePath("ta.csv");
    QVERIFY(PlotExport::saveCsv(ta, path));
    showMapPoints(*panel, saved);

    // Every point inside the view falls into one cell, and the cells' counts add up.
    const PlotSeries &cells = ta->series.first();
    QCOMPARE(cells.kind, PlotSeries::Cells);
    double total = 0;
    for (double n : cells.counts)
        total += n;
    // A sum of exactly 30000 means no point was dropped or counted twice.
    QCOMPARE(total, 30000.0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(file.readLine().trimmed(), QByteArray("series,Valence,Thick.,count"));
}

void TestPlotExport::formatNames()
{
    PlotExport::Format f = PlotExport::Png;
    // f is an output parameter, and both upper-case and lower-case names are accepted.
    QVERIFY(PlotExport::formatFromName("SVG", f) && f == PlotExport::Svg);
    QVERIFY(PlotExport::formatFromName("pdf", f) && f == PlotExport::Pdf);
    QVERIFY(!PlotExport::formatFromName("jpg", f));
    DispABase *lcf = panel->displays->dispABase(Displays::DispLCFvs4PS);
    QCOMPARE(PlotExport::fileName(lcf, PlotExport::Pdf), QString("LCF_vs_4PS.pdf"));
}

// "Save all plots...": every plot of the window, under its title, as the choice asks; no map
// picture without a map; a folder that cannot be written is reported and leaves no file.
void TestPlotExport::allPlotsIntoAFolder()
{
    QTemporaryDir folder;
    PlotChoice choice;
    choice.format = "pdf";
    choice.width = 400;
    choice.height = 300;
    QStringList written;
    QString error;
    QVERIFY2(panel->displays->saveAllPlots(folder.path(), choice, written, error), qPrintable(error));
    const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // QDir::Name sorts case-sensitively, so "t_a.pdf" comes after the capitalized names.
    QCOMPARE(files, (QStringList{"Histogram_of_t.pdf", "LCF_vs_4PS.pdf", "Muts.pdf", "Ref1.pdf", "Ref2.pdf",
                                 "Target.pdf", "Valence_histogram.pdf", "t_a.pdf"}));
    QCOMPARE(written.size(), files.size());
    QFile muts(QDir(folder.path()).filePath("Muts.pdf"));
    QVERIFY(muts.open(QIODevice::ReadOnly));
    // At 96 dpi, 400 x 300 px gives 300 x 225 pt.
    QVERIFY(muts.readAll().contains("/MediaBox [0 0 300.000000 225.000000]"));

    written.clear();
    // A missing folder must fail, add nothing to written, and name the path in the error.
    QVERIFY(!panel->displays->saveAllPlots(dir.filePath("no/such/folder"), choice, written, error));
    QVERIFY(written.isEmpty());
    QVERIFY(error.contains("no/such/folder"));
}

QTEST_MAIN(TestPlotExport)
#include "tst_plotexport.moc"
