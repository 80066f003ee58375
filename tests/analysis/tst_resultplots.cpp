#include <QtTest>

#include <QTemporaryDir>

#include <cmath>

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "displays.h"
#include "fourps.h"
#include "histgram.h"
#include "samplefiles.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrid(225, 225, 225);
const QColor kFrameGrey(150, 150, 150);

using SampleFiles::edgeSpectrum;

bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != kWhite)
                return false;
    return true;
}

int countColour(const QImage &img, const QRect &r, const QColor &colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y) == colour;
    return n;
}

// Separate runs of a colour along one pixel row, between two x (exclusive).
int runsAlongRow(const QImage &img, int y, int x0, int x1, const QColor &colour)
{
    int runs = 0;
    bool inRun = false;
    for (int x = x0 + 1; x < x1; ++x) {
        const bool hit = img.pixelColor(x, y) == colour;
        runs += hit && !inRun;
        inRun = hit;
    }
    return runs;
}

} // namespace

class TestResultPlots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyPlotsAreWhite_data();
    void emptyPlotsAreWhite();
    void spectrumPlotsAreNotDrawnHere();
    void mutsRowLines_data();
    void mutsRowLines();
    void mutsSpectraAndPalette();
    void mutsShiftedSpectraAndAlignRegion();
    void lcfVs4psMarks();
    void doubleClickEmptiesLcfVs4ps();
    void histogramBars_data();
    void histogramBars();
    void histogramWithEmptyBinsHasARange();
    void gridLinesAtTicks_data();
    void gridLinesAtTicks();
    void tAMarks();
    void tAMarksDrawnOncePerPixel();
    void m2m3();

private:
    void loadSpectra();
    // The session holds a map of these points alone, as the plots are handed it.
    void showMapPoints(const QVector<MapPoint> &points);
    DispABase *panelOf(Displays::DispId id);
    QImage render(Displays::DispId id);
    ChCoord &coordOf(Displays::DispId id) { return panelOf(id)->DispA->coord; }

    QTemporaryDir dir;
    QString ref1, ref2, target;
    FourPs *panel = nullptr;
};

void TestResultPlots::initTestCase()
{
    QVERIFY(dir.isValid());
    ref1 = dir.filePath("ref1.dat");
    ref2 = dir.filePath("ref2.dat");
    target = dir.filePath("target.dat");
    QVERIFY(SampleFiles::writeEdgeSpectra(ref1, ref2, target));
}

void TestResultPlots::init()
{
    panel = new FourPs;
}

void TestResultPlots::cleanup()
{
    delete panel;
    panel = nullptr;
}

void TestResultPlots::loadSpectra()
{
    panel->RefFile1->AFileSelect::newFile(ref1);
    panel->RefFile2->AFileSelect::newFile(ref2);
    panel->TargetFile->AFileSelect::newFile(target);
    panel->waitForWork();
}

void TestResultPlots::showMapPoints(const QVector<MapPoint> &points)
{
    AnalysisSession::Click click;
    click.map.points = points;
    panel->session().takeClick(panel->inputs(), click);
}

DispABase *TestResultPlots::panelOf(Displays::DispId id)
{
    return panel->displays->dispABase(id);
}

// The plot in a 600 x 400 area.
QImage TestResultPlots::render(Displays::DispId id)
{
    DispArea *area = panelOf(id)->DispA;
    area->setFixedSize(600, 400);
    return area->grab().toImage();
}

void TestResultPlots::emptyPlotsAreWhite_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("Muts") << int(Displays::DispMuts);
    QTest::newRow("LCF vs 4PS") << int(Displays::DispLCFvs4PS);
    QTest::newRow("Valence histogram") << int(Displays::DispHistA);
    QTest::newRow("Histogram of t") << int(Displays::DispHistT);
    QTest::newRow("t/a") << int(Displays::DispTA);
}

void TestResultPlots::emptyPlotsAreWhite()
{
    QFETCH(int, id);
    // A fresh panel has neither spectra, nor a fit, nor a map.
    const auto d = Displays::DispId(id);
    QVERIFY(allWhite(render(d)));
    QVERIFY(!coordOf(d).titlesShown);
    QVERIFY(!panelOf(d)->DispA->rangeSet);
    QVERIFY(!panelOf(d)->xTitle.isEmpty());
}

void TestResultPlots::spectrumPlotsAreNotDrawnHere()
{
    // The selectors draw the spectra; the reference and target plots are white while empty, and
    // "M2/M3" always has something to show.
    for (auto id : {Displays::DispRef1, Displays::DispRef2, Displays::DispTarget})
        QVERIFY(allWhite(render(id)));
    const QImage m2m3 = render(Displays::DispM2M3);
    QCOMPARE(m2m3.pixelColor(int(coordOf(Displays::DispM2M3).plotX0), 200), kFrameGrey);
    QCOMPARE(panelOf(Displays::DispM2M3)->xTitle, QString("M3"));
    QCOMPARE(panelOf(Displays::DispM2M3)->yTitle, QString("M2"));
}

void TestResultPlots::mutsRowLines_data()
{
    QTest::addColumn<bool>("tRatio");
    QTest::addColumn<bool>("use");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("width");
    QTest::newRow("T.Ratio and Use") << true << true << kRed << 3;
    QTest::newRow("neither") << false << false << kBlue << 1;
    QTest::newRow("Use only") << false << true << kBlue << 3;
    QTest::newRow("T.Ratio only") << true << false << kRed << 1;
}

void TestResultPlots::mutsRowLines()
{
    QFETCH(bool, tRatio);
    QFETCH(bool, use);
    QFETCH(QColor, colour);
    QFETCH(int, width);
    panel->RefFile1->AFileSelect::newFile(ref1);
    AEPoint *row = panel->ePoints[6];
    row->Energy->setText("8420");
    row->TRatCB->setChecked(tRatio);
    row->UseCB->setChecked(use);
    const QImage img = render(Displays::DispMuts);
    QCOMPARE(panelOf(Displays::DispMuts)->xTitle, QString("Eng.[eV]"));
    QCOMPARE(panelOf(Displays::DispMuts)->yTitle, QString("mut"));
    // The x range is the fit window, 8300 to 8450 eV, widened to every row's energy (the
    // default rows reach 8475 eV) with a twentieth of the span beside the last.
    QCOMPARE(coordOf(Displays::DispMuts).dataX0, 8300.0);
    QCOMPARE(coordOf(Displays::DispMuts).dataX1, 8475 + 0.05 * (8475 - 8300));
    const int x = int(coordOf(Displays::DispMuts).xToPixel(8420));
    // Just below the top of the plot area, above every curve.
    for (int y : {22, 26}) {
        QCOMPARE(img.pixelColor(x, y), colour);
        QCOMPARE(countColour(img, QRect(x - 5, y, 11, 1), colour), width);
    }
}

void TestResultPlots::mutsSpectraAndPalette()
{
    loadSpectra();
    // More display-only spectra than the palette has colours take it from its start again.
    QStringList many;
    for (int i = 0; i < 44; ++i)
        many << ref1;
    emit panel->DispFSelect->newFilePaths(many);
    panel->waitForWork();
    QCOMPARE(panel->dispXafs.size(), 44);
    panelOf(Displays::DispMuts)->legendShown = false;
    const QImage img = render(Displays::DispMuts);
    QVERIFY(panel->plotColors.colors.size() < 4 + 44);
    // Reference 1 normalized is 0 at 8320 eV, below the edge: its curve passes there (black,
    // unless a display-only copy of it was drawn over it).
    const ChCoord &c = coordOf(Displays::DispMuts);
    const int x = int(c.xToPixel(8320));
    const QColor last = panel->plotColors.colors.at((4 + 43) % panel->plotColors.colors.size());
    bool found = false;
    for (int y = int(c.yToPixel(0.05)); y <= int(c.yToPixel(-0.05)); ++y)
        found = found || img.pixelColor(x, y) == last;
    QVERIFY(found);
}

// A spectrum with a shift is drawn on its true energies; the Align edges region shows once
// both its offsets are typed.
void TestResultPlots::mutsShiftedSpectraAndAlignRegion()
{
    loadSpectra();
    // The target's edge lies 3 eV above reference 1's: a shift of -3 eV puts them together.
    panel->shiftEdits[AnalysisInputs::Target]->setText("-3");
    render(Displays::DispMuts);
    const QVector<PlotSeries> &series = panelOf(Displays::DispMuts)->series;
    auto curve = [&](const QString &name) {
        for (const PlotSeries &s : series)
            if (s.name == name)
                return s.points;
        return QVector<QPointF>();
    };
    const QVector<QPointF> shifted = curve("Target"), reference = curve("Ref1");
    QCOMPARE(shifted.size(), reference.size());
    QCOMPARE(shifted.first().x(), panel->TargetFile->xafs->points.first().energy - 3);
    // Both scans step 2 eV from 8200 eV: the midpoint of shifted points k and k + 1 lies on
    // reference 1's point k - 1, and over the edge the two normalized curves agree there.
    int compared = 0;
    for (int k = 1; k + 1 < shifted.size(); ++k) {
        const double e = (shifted[k].x() + shifted[k + 1].x()) / 2;
        if (e < 8330 || e > 8370)
            continue;
        QCOMPARE(reference[k - 1].x(), e);
        const double y = (shifted[k].y() + shifted[k + 1].y()) / 2;
        QVERIFY2(std::abs(y - reference[k - 1].y()) < 0.03, qPrintable(QString::number(e)));
        ++compared;
    }
    QCOMPARE(compared, 21);

    const ChCoord &c = coordOf(Displays::DispMuts);
    auto hasRegion = [&] {
        for (const PlotSeries &s : panelOf(Displays::DispMuts)->series)
            if (s.name == "Align edges region")
                return true;
        return false;
    };
    // The share of pixels tinted along a line at 0.8, which the curves cross only at the edge.
    panelOf(Displays::DispMuts)->legendShown = false;
    const int y = int(c.yToPixel(0.8));
    auto tinted = [&](double e0, double e1) {
        const QImage img = render(Displays::DispMuts);
        int n = 0, all = 0;
        for (int x = int(c.xToPixel(e0)); x <= int(c.xToPixel(e1)); ++x, ++all)
            n += img.pixelColor(x, y).blue() + 30 < img.pixelColor(x, y).red();
        return double(n) / all;
    };
    QVERIFY(tinted(8341, 8369) < 0.1);
    QVERIFY(!hasRegion());
    panel->alignFromEdit->setText("-10");
    QVERIFY(tinted(8341, 8369) < 0.1); // one offset is not a region
    QVERIFY(!hasRegion());
    panel->alignToEdit->setText("20");
    QVERIFY(tinted(8341, 8369) > 0.9);
    QVERIFY(hasRegion());
    QCOMPARE(tinted(8310, 8338), 0.0);
}

void TestResultPlots::lcfVs4psMarks()
{
    panel->session().setComparisons({{0.4, 2.6, 0.5, 2.5}});
    QImage img = render(Displays::DispLCFvs4PS);
    ChCoord &c = coordOf(Displays::DispLCFvs4PS);
    QCOMPARE(c.dataX0, 2 - 0.2);
    QCOMPARE(c.dataY0, 2 - 0.2);
    QCOMPARE(c.dataX1, 3 + 0.2);
    QCOMPARE(c.dataY1, 3 + 0.2);
    QCOMPARE(panelOf(Displays::DispLCFvs4PS)->xTitle, QString("LCF"));
    QCOMPARE(panelOf(Displays::DispLCFvs4PS)->yTitle, QString("4ps"));
    // One comparison: the black mark and the red last-point mark around (LCF 2.5, 4ps 2.6).
    QRect around(int(c.xToPixel(2.5)) - 3, int(c.yToPixel(2.6)) - 3, 7, 7);
    QVERIFY(countColour(img, around, kRed) > 0);
    QVERIFY(countColour(img, around, kBlack) > 0);

    // A second one: only the last is red.
    panel->session().setComparisons(panel->session().comparisons() + QVector<LCFvs4PSPoint>{{0.8, 2.2, 0.7, 2.3}});
    img = render(Displays::DispLCFvs4PS);
    QCOMPARE(countColour(img, around, kRed), 0);
    QVERIFY(countColour(img, around, kBlack) > 0);
    const QRect second(int(c.xToPixel(2.3)) - 3, int(c.yToPixel(2.2)) - 3, 7, 7);
    QVERIFY(countColour(img, second, kRed) > 0);
    // The diagonal where both agree.
    const QRect onDiagonal(int(c.xToPixel(2.75)) - 1, int(c.yToPixel(2.75)) - 1, 3, 3);
    QVERIFY(countColour(img, onDiagonal, QColor(0, 200, 0)) > 0);
}

void TestResultPlots::doubleClickEmptiesLcfVs4ps()
{
    panel->session().setComparisons({{0.4, 2.6, 0.5, 2.5}});
    DispArea *area = panelOf(Displays::DispLCFvs4PS)->DispA;
    QVERIFY(!allWhite(render(Displays::DispLCFvs4PS)));
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(300, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &e);
    QVERIFY(panel->session().comparisons().isEmpty());
    QVERIFY(allWhite(render(Displays::DispLCFvs4PS)));
}

void TestResultPlots::histogramBars_data()
{
    QTest::addColumn<bool>("valence");
    QTest::newRow("a") << true;
    QTest::newRow("t") << false;
}

void TestResultPlots::histogramBars()
{
    QFETCH(bool, valence);
    const auto id = valence ? Displays::DispHistA : Displays::DispHistT;
    Histgram *hist = valence ? panel->histA : panel->histT;
    const QColor fill = valence ? QColor(255, 200, 200) : QColor(200, 255, 200);
    (valence ? panel->HgAFrom : panel->HgTFrom)->setText("2");
    (valence ? panel->HgATo : panel->HgTTo)->setText("3");
    (valence ? panel->HgABoxes : panel->HgTBoxes)->setText("11");
    panel->layoutHistograms();
    // Three in the first bin, one in bin 5, two below the first and one above the last.
    for (double v : {2.0, 2.01, 1.99, 2.5, 1.0, 0.5, 5.0})
        hist->add(v);
    QCOMPARE(hist->maxCount, 3);
    QCOMPARE(hist->below, 2);
    QCOMPARE(hist->above, 1);

    // The overflow bars lie one bin width (0.1) outside the bins, which are centred on 2 and
    // 3: the range reaches them.
    const QImage img = render(id);
    ChCoord &c = coordOf(id);
    QCOMPARE(c.dataX0, 1.85);
    QCOMPARE(c.dataX1, 3.15);
    QCOMPARE(c.dataY0, 0.0);
    QCOMPARE(c.dataY1, 1.1 * 3);
    QCOMPARE(panelOf(id)->xTitle, valence ? QString("Valence") : QString("Thick."));
    QCOMPARE(panelOf(id)->yTitle, QString("Num."));
    auto at = [&](double x, double count) { return img.pixelColor(int(c.xToPixel(x)), int(c.yToPixel(count))); };
    QCOMPARE(at(2.0, 2.5), fill); // bin 0, three high
    QCOMPARE(at(2.5, 0.5), fill); // bin 5, one high
    QVERIFY(at(2.5, 1.5) != fill);
    QVERIFY(at(2.3, 0.5) != fill); // empty bin
    QCOMPARE(at(1.9, 1.5), fill);  // below, two high
    QVERIFY(at(1.9, 2.5) != fill);
    QCOMPARE(at(3.1, 0.5), fill); // above, one high
    QVERIFY(at(3.1, 1.5) != fill);
    // Bars are one pixel apart.
    const int boundary = int(c.xToPixel(1.95));
    QVERIFY(img.pixelColor(boundary, int(c.yToPixel(0.5))) != fill);
}

void TestResultPlots::histogramWithEmptyBinsHasARange()
{
    // Every value outside the bins: the largest bin is empty, so the overflow bars set the scale.
    panel->layoutHistograms();
    for (double v : {0.0, 0.1, 0.2, 9.0})
        panel->histA->add(v);
    QCOMPARE(panel->histA->maxCount, 0);
    render(Displays::DispHistA);
    QCOMPARE(coordOf(Displays::DispHistA).dataY0, 0.0);
    QCOMPARE(coordOf(Displays::DispHistA).dataY1, 1.1 * 3);
    QVERIFY(coordOf(Displays::DispHistA).titlesShown);

    // An overflow bar taller than every bin sets the scale as well: no bar is cut.
    panel->layoutHistograms();
    for (double v : {2.5, 0.0, 0.0, 0.0, 0.0})
        panel->histA->add(v);
    QCOMPARE(panel->histA->maxCount, 1);
    panel->displays->refit({Displays::DispHistA});
    render(Displays::DispHistA);
    QCOMPARE(coordOf(Displays::DispHistA).dataY1, 1.1 * 4);

    // Nothing counted at all: a scale of one count.
    panel->layoutHistograms();
    render(Displays::DispHistT);
    QCOMPARE(coordOf(Displays::DispHistT).dataY0, 0.0);
    QCOMPARE(coordOf(Displays::DispHistT).dataY1, 1.1);
}

void TestResultPlots::gridLinesAtTicks_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("v1");
    QTest::addColumn<QString>("v2");
    QTest::addColumn<bool>("finite"); // false: only that the drawing ends
    const int ta = Displays::DispTA, lcf = Displays::DispLCFvs4PS, hist = Displays::DispHistA;
    QTest::newRow("t/a 2..3") << ta << "2"
                              << "3" << true;
    QTest::newRow("t/a V1 > V2") << ta << "3"
                                 << "2" << true;
    QTest::newRow("LCF vs 4PS 2..3") << lcf << "2"
                                     << "3" << true;
    QTest::newRow("Valence histogram 2..3") << hist << "2"
                                            << "3" << true;
    QTest::newRow("t/a 1e20") << ta << "1e20"
                              << "2e20" << false;
    QTest::newRow("t/a inf") << ta << "inf"
                             << "inf" << false;
    QTest::newRow("t/a -inf") << ta << "-inf"
                              << "3" << false;
    QTest::newRow("LCF vs 4PS huge span") << lcf << "0"
                                          << "1e12" << false;
}

// One vertical grid line at each x tick inside the plot area, nowhere else; the labels of
// the ticks in the margins below and left of it.
void TestResultPlots::gridLinesAtTicks()
{
    QFETCH(int, id);
    QFETCH(QString, v1);
    QFETCH(QString, v2);
    QFETCH(bool, finite);
    panel->Valence1->setText(v1);
    panel->Valence2->setText(v2);
    showMapPoints({{0, 0, 0.5, 0.5}});
    panel->session().setComparisons({{0.5, 2.05, 0.5, 2.05}});
    panel->layoutHistograms();
    const auto d = Displays::DispId(id);
    panelOf(d)->legendShown = false;
    const QImage img = render(d);
    if (!finite)
        return;
    const ChCoord &c = coordOf(d);
    const AxisTicks ticks = panelOf(d)->DispA->xTicks();
    QVERIFY(ticks.values.size() >= 3);
    int inside = 0;
    for (double x : ticks.values)
        inside += int(c.xToPixel(x)) > int(c.plotX0) && int(c.xToPixel(x)) < int(c.plotX1);
    const int row = int(c.plotY1) + 2;
    QCOMPARE(runsAlongRow(img, row, int(c.plotX0), int(c.plotX1), kGrid), inside);
    for (double x : ticks.values) {
        const int px = int(c.xToPixel(x));
        if (px > int(c.plotX0) && px < int(c.plotX1))
            QCOMPARE(img.pixelColor(px, row), kGrid);
    }
}

void TestResultPlots::tAMarks()
{
    showMapPoints({{0, 0, 0.5, 0.5}, {1, 0, 1.0, 0.9}});
    const QImage img = render(Displays::DispTA);
    const ChCoord &c = coordOf(Displays::DispTA);
    QCOMPARE(c.dataX0, 1.5);
    QCOMPARE(c.dataY0, -0.2);
    QCOMPARE(c.dataX1, 3.5);
    QCOMPARE(c.dataY1, 1.2);
    QCOMPARE(panelOf(Displays::DispTA)->xTitle, QString("Valence"));
    QCOMPARE(panelOf(Displays::DispTA)->yTitle, QString("Thick."));
    // Valence = V1 a + V2 (1 - a): 2.5 and 2.0.
    for (QPointF m : {QPointF(2.5, 0.5), QPointF(2.0, 0.9)}) {
        const QRect around(int(c.xToPixel(m.x())) - 2, int(c.yToPixel(m.y())) - 2, 4, 4);
        QVERIFY(countColour(img, around, kBlack) > 0);
    }
}

void TestResultPlots::tAMarksDrawnOncePerPixel()
{
    // Marks at a pixel already marked, and marks wholly outside the window, change nothing.
    QRandomGenerator random(7);
    QVector<MapPoint> points;
    for (int i = 0; i < 3000; ++i)
        points.append({0, 0, random.bounded(1.4) - 0.7, random.bounded(1.6) - 0.3});
    showMapPoints(points);
    const QImage once = render(Displays::DispTA);
    QVector<MapPoint> repeated = points;
    for (int i = points.size() - 1; i >= 0; --i)
        repeated.append(points[i]);
    repeated.append({0, 0, -1e6, 0.5});
    repeated.append({0, 0, 0.5, 1e9});
    showMapPoints(repeated);
    QCOMPARE(render(Displays::DispTA), once);
}

void TestResultPlots::m2m3()
{
    // M2 = Mut1 and M3 = Mut2, less the blank unless the row subtracts a Victoreen line.
    panel->UseVicCB->setChecked(false);
    for (int i = 0; i < panel->ePoints.size(); ++i) {
        AEPoint *row = panel->ePoints[i];
        row->Mut1->setText(QString::number(0.5 + 0.25 * i));
        row->Mut2->setText(QString::number(0.25 + 0.5 * i));
        row->MutBlank->setText(i == 7 ? "1" : "");
    }
    panel->calcTRatio();
    const int messages = panel->Message->toPlainText().count('\n');
    render(Displays::DispM2M3);
    const QImage img = render(Displays::DispM2M3);
    const ChCoord &c = coordOf(Displays::DispM2M3);
    // x over M3 from 0 to 3.25, y over M2 from 0 to 2, padded by a tenth.
    QCOMPARE(c.dataX0, -0.325);
    QCOMPARE(c.dataX1, 3.25 + 0.325);
    QCOMPARE(c.dataY0, -0.2);
    QCOMPARE(c.dataY1, 2.2);
    // Painting computes no thickness ratio and posts nothing.
    QCOMPARE(panel->Message->toPlainText().count('\n'), messages);
    // Row 3 is the V point: red; row 2 blue.
    const QRect v(int(c.xToPixel(1.25)) - 3, int(c.yToPixel(1.0)) - 3, 7, 7);
    const QRect other(int(c.xToPixel(0.75)) - 3, int(c.yToPixel(0.75)) - 3, 7, 7);
    QVERIFY(countColour(img, v, kRed) > 0);
    QVERIFY(countColour(img, other, kBlue) > 0);
    // The axes through the origin.
    QCOMPARE(img.pixelColor(int(c.xToPixel(0)), 200), kBlack);
    QCOMPARE(img.pixelColor(300, int(c.yToPixel(0))), kBlack);
}

QTEST_MAIN(TestResultPlots)
#include "tst_resultplots.moc"
