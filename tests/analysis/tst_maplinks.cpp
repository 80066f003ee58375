#include <QtTest>

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "dispabase.h"
#include "displays.h"
#include "fourps.h"
#include "mapdisp.h"
#include "mappanel.h"
#include "mapregion.h"
#include "mapview.h"
#include "popbase.h"
#include "syntheticdata.h"

// The map panel among the result plots on the README's example (a disc of valence 2.25 in
// a 2.75 background, t/ts from 0.5 in the first image row to 1 in the last): fed by the
// map, linked both ways with the histograms and the t/a plot.

namespace {

// The sum of a drawn series' values (bar heights), or -1 when the plot drew no such series.
double seriesTotal(DispABase *dab, const QString &name, PlotSeries::Kind kind)
{
    dab->resize(400, 300);
    dab->DispA->grab();
    for (const PlotSeries &s : qAsConst(dab->series)) {
        if (s.name == name && s.kind == kind) {
            double total = 0;
            for (const QPointF &p : s.points)
                total += kind == PlotSeries::Bars ? p.y() : 1;
            return total;
        }
    }
    return -1;
}

double barsTotal(DispABase *dab)
{
    return seriesTotal(dab, QString(), PlotSeries::Bars);
}

// The plot drawn in 400 x 300 shows every bar of all pixels whole: the count axis ends a tenth
// above the tallest (overflow bars included), and each bar that holds pixels lies inside the
// x range.
void showsEveryBar(DispABase *dab)
{
    dab->resize(400, 300);
    dab->DispA->grab();
    const ChCoord &c = dab->DispA->coord;
    double tallest = 0;
    for (const PlotSeries &s : qAsConst(dab->series)) {
        if (s.kind != PlotSeries::Bars || !s.name.isEmpty())
            continue;
        for (const QPointF &bar : s.points) {
            tallest = std::max(tallest, bar.y());
            if (bar.y() > 0)
                QVERIFY2(std::min(c.dataX0, c.dataX1) < bar.x() && bar.x() < std::max(c.dataX0, c.dataX1),
                         qPrintable(QString("bar at %1").arg(bar.x())));
        }
    }
    QVERIFY(tallest > 0);
    QCOMPARE(c.dataY0, 0.0);
    QCOMPARE(c.dataY1, 1.1 * tallest);
}

} // namespace

class TestMapLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fedByEveryMap();
    void regionHighlightsHistogramsAndTA();
    void valenceRangeHighlightsMap();
    void maskAppliesToPlotsWhenAsked();
    void sigmaMaskKeepsTrustedPixels();
    void popsOutAndBack();
    void histogramAxesFollowEveryMapAndMask();
    void layoutStaysAsThePointerMoves();
    void mapTitleNamesTheQuantity_data();
    void mapTitleNamesTheQuantity();

private:
    FourPs *panel = nullptr;
    MapPanel *map = nullptr;
};

void TestMapLinks::init()
{
    panel = new FourPs;
    const QDir examples(QDir(ZENDREL_SOURCE_DIR).filePath("examples"));
    const QStringList names = SyntheticData().fileNames();
    AXafsFileSelect *const selects[] = {panel->RefFile1, panel->RefFile2, panel->TargetFile, panel->BlankFile};
    for (int i = 0; i < 4; ++i)
        static_cast<AFileSelect *>(selects[i])->newFile(examples.filePath(names[i]));
    QStringList images;
    for (const QString &name : names.mid(4))
        images.append(examples.filePath(name));
    emit panel->multi2DSelect->dialog->filesSelected(images);
    panel->waitForWork();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->loading(), 60000);
    panel->ePoints[0]->TRatCB->click();
    panel->waitForWork();
    panel->ePoints[5]->TRatCB->click();
    panel->waitForWork();
    panel->DispCondsB->click();
    panel->UseVicCB->click();
    panel->waitForWork();
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    map = panel->displays->mapPanel();
    QVERIFY(panel->map().ok());
}

void TestMapLinks::cleanup()
{
    delete panel;
    panel = nullptr;
}

void TestMapLinks::fedByEveryMap()
{
    // In the same click as the map, without a turn of the event loop.
    const MapPictureData &shown = map->view()->map();
    QCOMPARE(shown.nx, panel->map().nx);
    QCOMPARE(shown.ny, panel->map().ny);
    QCOMPARE(shown.points.size(), panel->map().points.size());
    QVERIFY(shown.has(MapQuantity::Absorbance));
    // The range is the valence histogram's From..To.
    QCOMPARE(map->view()->settings().scale.range().from, 1.5);
    QCOMPARE(map->view()->settings().scale.range().to, 3.5);

    // A new From..To and a new map: the picture follows both at once.
    panel->HgAFrom->setText("2");
    panel->HgATo->setText("3");
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(map->view()->settings().scale.range().from, 2.0);
    QCOMPARE(map->view()->settings().scale.range().to, 3.0);
    QCOMPARE(map->view()->map().points.at(0).a, panel->map().points.at(0).a);
}

void TestMapLinks::regionHighlightsHistogramsAndTA()
{
    // Rows 0..3 of the first eight columns: all background (2.75).
    map->view()->selectRectangle(0, 0, 7, 3);
    const qint64 count = MapRegion::count(map->view()->region());
    QCOMPARE(count, qint64(32));
    QCOMPARE(panel->plotRegion, map->view()->region());
    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    DispABase *histT = panel->displays->dispABase(Displays::DispHistT);
    DispABase *ta = panel->displays->dispABase(Displays::DispTA);
    const QString region = FourPs::tr("Region");
    QCOMPARE(seriesTotal(histA, region, PlotSeries::Bars), double(count));
    QCOMPARE(seriesTotal(histT, region, PlotSeries::Bars), double(count));
    QCOMPARE(seriesTotal(ta, region, PlotSeries::Marks), double(count));
    // All of them in the bar of 2.75.
    for (const PlotSeries &s : qAsConst(histA->series))
        if (s.name == region)
            for (const QPointF &p : s.points)
                QVERIFY(p.y() == 0 || std::abs(p.x() - 2.75) < 0.05);

    map->view()->clearRegion();
    QVERIFY(panel->plotRegion.isEmpty());
    QCOMPARE(seriesTotal(histA, region, PlotSeries::Bars), -1.0);
}

void TestMapLinks::valenceRangeHighlightsMap()
{
    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    histA->resize(400, 300);
    histA->DispA->grab(); // lays the axes out
    const ChCoord &c = histA->DispA->coord;
    const int y = int((c.plotY0 + c.plotY1) / 2);
    const QPoint from(int(c.xToPixel(2.1)), y), to(int(c.xToPixel(2.4)), y);
    QTest::mousePress(histA->DispA, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(histA->DispA, Qt::LeftButton, Qt::NoModifier, to);
    const QVector<quint8> disc = MapRegion::valueRange(map->view()->map(), MapQuantity::Valence, 2.1, 2.4);
    QVERIFY(MapRegion::count(disc) > 0);
    QVERIFY(MapRegion::count(disc) < 1024);
    QCOMPARE(MapRegion::count(map->view()->highlight()), MapRegion::count(disc));
    QVERIFY(seriesTotal(histA, FourPs::tr("Shown on the map"), PlotSeries::Bars) >= 0);

    // A click without a drag clears it.
    QTest::mouseClick(histA->DispA, Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY(map->view()->highlight().isEmpty());
}

void TestMapLinks::maskAppliesToPlotsWhenAsked()
{
    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    DispABase *ta = panel->displays->dispABase(Displays::DispTA);
    const int all = panel->map().points.size();
    QCOMPARE(barsTotal(histA), double(all));

    // t/ts below 0.75: the first half of the image rows.
    map->thresholdEdit()->setText("0.75");
    emit map->thresholdEdit()->editingFinished();
    qint64 kept = 0;
    for (const MapPoint &p : panel->map().points)
        kept += p.t >= 0.75;
    QVERIFY(kept > 0 && kept < all);
    QCOMPARE(barsTotal(histA), double(all)); // only when asked
    map->maskPlotsBox()->setChecked(true);
    QCOMPARE(barsTotal(histA), double(kept));
    QCOMPARE(seriesTotal(ta, QString(), PlotSeries::Marks), double(kept));
    map->maskPlotsBox()->setChecked(false);
    QCOMPARE(barsTotal(histA), double(all));
}

// With counting noise the map has sigma planes: the picture offers them, and the sigma
// threshold leaves the untrusted pixels out of the histograms when the mask applies to them.
void TestMapLinks::sigmaMaskKeepsTrustedPixels()
{
    QCOMPARE(map->quantityBox()->count(), int(MapQuantity::SigmaValence));
    panel->countingCB->click();
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    const MapResult &result = panel->map();
    QCOMPARE(result.sigmaA.size(), result.points.size());
    QCOMPARE(map->quantityBox()->count(), int(MapQuantity::LcfA));
    QCOMPARE(map->view()->map().sigmaT, result.sigmaT);

    // The median sigma(valence) as threshold: about half the pixels are trusted.
    const double scale = std::abs(result.valence1 - result.valence2);
    QVector<double> sorted = result.sigmaA;
    std::sort(sorted.begin(), sorted.end());
    const double threshold = scale * sorted[sorted.size() / 2];
    qint64 kept = 0;
    for (double s : result.sigmaA)
        kept += scale * s <= threshold;
    QVERIFY(kept > 0 && kept < result.points.size());

    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    DispABase *histT = panel->displays->dispABase(Displays::DispHistT);
    map->sigmaThresholdEdit()->setText(QString::number(threshold, 'g', 17));
    emit map->sigmaThresholdEdit()->editingFinished();
    QCOMPARE(barsTotal(histA), double(result.points.size())); // only when asked
    map->maskPlotsBox()->setChecked(true);
    QCOMPARE(barsTotal(histA), double(kept));
    QCOMPARE(barsTotal(histT), double(kept));
}

void TestMapLinks::popsOutAndBack()
{
    MapDisp *disp = panel->displays->mapDisp();
    QVERIFY(disp->isDocked());
    disp->popDock();
    QVERIFY(!disp->isDocked());
    QCOMPARE(map->window(), static_cast<QWidget *>(disp->popOutWindow()));
    disp->popDock();
    QVERIFY(disp->isDocked());
    QCOMPARE(map->parentWidget(), static_cast<QWidget *>(disp));
}

// The plot window shown and drawn before the maps that follow, as a user has it: the count
// axes fit each new map, a mask and a map of ten times the pixels, whatever they showed before.
void TestMapLinks::histogramAxesFollowEveryMapAndMask()
{
    panel->displays->show();
    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    DispABase *histT = panel->displays->dispABase(Displays::DispHistT);
    showsEveryBar(histA);
    showsEveryBar(histT);
    const double firstTop = histA->DispA->coord.dataY1;

    map->thresholdEdit()->setText("0.75");
    emit map->thresholdEdit()->editingFinished();
    map->maskPlotsBox()->setChecked(true);
    showsEveryBar(histA);
    showsEveryBar(histT);
    QVERIFY(histA->DispA->coord.dataY1 < firstTop);
    map->maskPlotsBox()->setChecked(false);
    showsEveryBar(histA);
    QCOMPARE(histA->DispA->coord.dataY1, firstTop);

    // Zoomed in by the user, then a map of 101 x 101 pixels (about ten times the 32 x 32).
    QWheelEvent zoom(QPointF(200, 100), QPointF(200, 100), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(histA->DispA, &zoom);
    QTemporaryDir dir;
    SyntheticData large;
    large.nx = large.ny = 101;
    const QStringList written = large.write(dir.path());
    QCOMPARE(written.size(), 4 + large.energies.size());
    emit panel->multi2DSelect->dialog->filesSelected(written.mid(4));
    panel->waitForWork();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->loading(), 60000);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->map().points.size(), 101 * 101);
    showsEveryBar(histA);
    showsEveryBar(histT);
    QVERIFY(histA->DispA->coord.dataY1 > 8 * firstTop);
}

// The read-out of the pixel under the pointer, short or long, moves nothing in the plot window.
void TestMapLinks::layoutStaysAsThePointerMoves()
{
    Displays *displays = panel->displays;
    displays->resize(1200, 800);
    displays->show();
    QVERIFY(QTest::qWaitForWindowExposed(displays));
    const auto geometries = [&] {
        QVector<QRect> all{displays->mapDisp()->geometry(), map->view()->geometry()};
        for (DispABase *plot : qAsConst(displays->panels))
            all.append(plot->geometry());
        return all;
    };
    // Layout requests travel up the widgets one turn of the event loop at a time.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    settle();
    const QVector<QRect> before = geometries();
    MapView *view = map->view();
    const QString longest = view->readoutText(31, 31) + QString("  \u03c3(valence) 0.0123457  \u03c3(t/ts) 0.0123457") +
                            MapView::tr("  (masked)");
    for (const QString &text : {view->readoutText(0, 0), longest, QString("x")}) {
        emit view->readout(text);
        QCOMPARE(map->statusLabel()->text(), text);
        settle();
        const QVector<QRect> now = geometries();
        for (int i = 0; i < now.size(); ++i)
            QVERIFY2(now[i] == before[i], qPrintable(QString("widget %1 with \"%2\": %3,%4 %5x%6 now %7,%8 %9x%10")
                                                         .arg(i)
                                                         .arg(text)
                                                         .arg(before[i].x())
                                                         .arg(before[i].y())
                                                         .arg(before[i].width())
                                                         .arg(before[i].height())
                                                         .arg(now[i].x())
                                                         .arg(now[i].y())
                                                         .arg(now[i].width())
                                                         .arg(now[i].height())));
    }
}

void TestMapLinks::mapTitleNamesTheQuantity_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::newRow("valence") << int(MapQuantity::Valence) << "Valence map"
                             << "Valence_map.png";
    QTest::newRow("a") << int(MapQuantity::A) << "a map"
                       << "a_map.png";
    QTest::newRow("t/ts") << int(MapQuantity::Thickness) << "t/ts map"
                          << "t_ts_map.png";
    QTest::newRow("absorbance") << int(MapQuantity::Absorbance) << "Absorbance (V row) map"
                                << "Absorbance_(V_row)_map.png";
}

// The panel's title, the colour bar's label and the file Save all plots writes name the
// quantity shown.
void TestMapLinks::mapTitleNamesTheQuantity()
{
    QFETCH(int, quantity);
    QFETCH(QString, title);
    QFETCH(QString, file);
    map->quantityBox()->setCurrentIndex(quantity);
    emit map->quantityBox()->activated(quantity);
    MapDisp *disp = panel->displays->mapDisp();
    QCOMPARE(disp->windowTitle(), title);
    QCOMPARE(disp->popOutWindow()->windowTitle(), title);
    QCOMPARE(panel->displays->plotFileNames(PlotChoice()).last(), file);

    // The name reads upward in the strip right of the colour bar's tick labels.
    const QImage picture = map->view()->picture(QSize(600, 400));
    const QRect strip(600 - 20, 100, 18, 200);
    int ink = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            ink += qGray(picture.pixel(x, y)) < 128;
    QVERIFY(ink > 10);
    QCOMPARE(mapQuantityName(MapQuantity(quantity)), map->quantityBox()->itemText(quantity));
}

QTEST_MAIN(TestMapLinks)
#include "tst_maplinks.moc"
