/*
 * Drives one FourPs window through the test slots, which QtTest runs in their declared order, all
 * sharing one panel, its map panel and one ImageStack. initTestCase builds that stack from a
 * synthetic 32 x 24 pixel, 40-frame float32 HDF5 file, loads the spectra and the stack, ticks the
 * six rows' boxes and calculates the point map. The slots then make, compare, refit, refuse and
 * drop the LCF map in turn, each waiting on waitForWork after a click. Later slots depend on what
 * earlier ones leave behind, so newStackDropsTheLcfMap, which discards the map, comes last.
 * Expected values come from LcfMapAnalysis, BatchRun and the helpers below, compared bit for bit
 * where results must be identical.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <hdf5.h>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "batchjob.h"
#include "batchrun.h"
#include "dispabase.h"
#include "disparea.h"
#include "displays.h"
#include "fourps.h"
#include "hdf5files.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "lcfmapanalysis.h"
#include "histgram.h"
#include "mapdisp.h"
#include "mappanel.h"
#include "mapregion.h"
#include "mapview.h"
#include "popbase.h"
#include "syntheticdata.h"
#include "tiffstack.h"

// The per-pixel LCF map in the window: made from the stack the rows came from as
// zendrel-batch makes it, shown in the map panel, and a region's mean spectrum.

namespace {

// Energies for ImageStacks::nearestFrames; they match the "nearest" list of the batch job in
// sameAsBatch, so the window and the batch pick the same frames.
const QVector<double> kNearest = {8313, 8381, 8390, 8404.5, 8460, 8475};

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    // Compares raw bytes, so a match is exact to the last bit: NaNs with the same bits compare
    // equal, while 0.0 and -0.0 differ. An empty first vector never matches, so an empty result
    // cannot pass.
    return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void setBox(QAbstractButton *box, bool on)
{
    // Clicks rather than calling setChecked, so the clicked signal and the panel's reaction run; a
    // box already in the wanted state is left alone.
    if (box->isChecked() != on)
        box->click();
}

QVector<MapQuantity> offered(const MapPanel *map)
{
    // Reads each item's data as an int and casts it back to MapQuantity, keeping the box's own
    // order.
    QVector<MapQuantity> q;
    for (int i = 0; i < map->quantityBox()->count(); ++i)
        q.append(MapQuantity(map->quantityBox()->itemData(i).toInt()));
    return q;
}

void show(MapPanel *map, MapQuantity q)
{
    const int at = map->quantityBox()->findData(int(q));
    // QVERIFY returns only from this helper, so a quantity not offered marks the test failed while
    // the caller carries on.
    QVERIFY(at >= 0);
    map->quantityBox()->setCurrentIndex(at);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would be.
    emit map->quantityBox()->activated(at);
}

// The bars a histogram plot drew (centre, count), of all pixels (name empty) or of the region.
QVector<QPointF> bars(DispABase *dab, const QString &name = QString())
{
    // Resizing and grabbing forces a paint, and the paint fills series; reading series before that
    // would give stale bars.
    dab->resize(400, 300);
    dab->DispA->grab();
    for (const PlotSeries &s : qAsConst(dab->series))
        if (s.kind == PlotSeries::Bars && s.name == name)
            return s.points;
    // No matching bar series gives an empty list, which fails any comparison with a non-empty
    // expectation.
    return {};
}

// The bars of h as a plot draws them: below, every bin, above.
QVector<QPointF> barsOf(const Histgram &h)
{
    QVector<QPointF> out;
    // i runs from -1 to binCount, giving binCount + 2 points. The below and above counts sit one
    // bin width outside the ends, e.g. lowEdge 0, width 0.1 and 3 bins give centres -0.05, 0.05,
    // 0.15, 0.25 and 0.35.
    for (int i = -1; i <= h.binCount; ++i)
        out.append(QPointF(h.lowEdge + (i + 0.5) * h.binWidth, i < 0            ? h.below
                                                               : i < h.binCount ? h.bins.at(i)
                                                                                : h.above));
    return out;
}

// values counted one by one into bins centred on from..to, the pixels out left out.
Histgram counted(const std::vector<double> &values, double from, double to, const QString &boxes,
                 const QVector<quint8> &out)
{
    Histgram h;
    // The bins text comes from the panel's box edit, so the expected layout is built from the same
    // input as the plot's.
    h.layout(from, to, boxes);
    for (size_t k = 0; k < values.size(); ++k)
        if (std::isfinite(values[k]) && !(int(k) < out.size() && out.at(int(k))))
            h.add(values[k]);
    return h;
}

} // namespace

// The slots share the members below: they are set up once in initTestCase and freed in
// cleanupTestCase.
class TestLcfMapWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void offeredOnlyWithAnLcfMap();
    void sameAsBatch();
    void refitOverARange();
    void titles_data();
    void titles();
    void readoutAndRegion();
    void regionSpectrum();
    void histogramsFollowTheQuantity_data();
    void histogramsFollowTheQuantity();
    void badRange();
    void registeredRowsShowNoLcfMap();
    void newStackDropsTheLcfMap();

private:
    // Holds the synthetic spectra, the stack file and every export; it is removed when the test
    // object is destroyed.
    QTemporaryDir dir;
    SyntheticData sample;
    // Owned here and deleted in cleanupTestCase; map points into the panel and is never deleted on
    // its own.
    FourPs *panel = nullptr;
    MapPanel *map = nullptr;
    // The stack as recognised from the file, used both to load the panel and to compute expected
    // results independently of it.
    ImageStack stack;
};

void TestLcfMapWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    // 32 x 24 gives 768 pixels, the count the fitted-pixels message is checked against.
    sample.nx = 32;
    sample.ny = 24;
    sample.columns = SyntheticData::Columns::Absorbance;
    QVERIFY(!sample.write(dir.path()).isEmpty());
    const QString path = dir.filePath("stack_full.h5");
    // 40 frames, the count every full-range LCF map and region spectrum is checked against.
    QVERIFY(sample.writeFullStack(path, 40, SyntheticData::StackType::Float32));
    QString error;
    QVERIFY2(Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error), qPrintable(error));

    panel = new FourPs;
    map = panel->displays->mapPanel();
    // newFile is called directly on the AFileSelect, so the spectra load without a file dialog.
    static_cast<AFileSelect *>(panel->RefFile1)->newFile(dir.filePath("ref_v2.dat"));
    static_cast<AFileSelect *>(panel->RefFile2)->newFile(dir.filePath("ref_v3.dat"));
    static_cast<AFileSelect *>(panel->TargetFile)->newFile(dir.filePath("target.dat"));
    panel->waitForWork();
    // With spectra but no stack the LCF map button must stay disabled.
    QVERIFY(!panel->lcfMapB->isEnabled());
    BatchJob::Stack described;
    // Describes the stack as a batch job would, so the panel's job records the file and energies;
    // newStackDropsTheLcfMap reloads with this same description.
    described.given = true;
    described.file = path;
    described.nearest = kNearest;
    // The spy is made before loadStack so a stackLoaded emitted during loading is not missed; its
    // first argument reports success.
    QSignalSpy loaded(panel, &FourPs::stackLoaded);
    QVERIFY(panel->loadStack(stack, ImageStacks::nearestFrames(stack.energies, kNearest), described));
    QVERIFY(loaded.wait(60000));
    QVERIFY(loaded.first().first().toBool());
    QVERIFY(panel->lcfMapB->isEnabled());
    QVERIFY(panel->lcfSlopeCB->isChecked());
    // The boxes of the job's rows below.
    const QStringList boxes = {"110", "100", "101", "100", "000", "010"};
    for (int i = 0; i < boxes.size(); ++i) {
        // Each string holds Use, T ratio and V point as its three characters, so "110" ticks Use
        // and T ratio of row 0, matching the JSON rows in sameAsBatch.
        setBox(panel->ePoints[i]->UseCB, boxes[i][0] == '1');
        setBox(panel->ePoints[i]->TRatCB, boxes[i][1] == '1');
        setBox(panel->ePoints[i]->VPointCB, boxes[i][2] == '1');
    }
    // Only the point map exists after this, so the first slot starts with point-map quantities
    // alone.
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(panel->map().ok());
}

void TestLcfMapWindow::cleanupTestCase()
{
    delete panel;
}

// The Show list holds the LCF quantities once there is an LCF map, after the point map's.
void TestLcfMapWindow::offeredOnlyWithAnLcfMap()
{
    // Without an LCF map only the quantities numbered below SigmaValence are offered, so the count
    // equals that enum value.
    QCOMPARE(offered(map).size(), int(MapQuantity::SigmaValence));
    QVERIFY(!panel->regionSpectrumB->isEnabled());
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(panel->session().lcfMap());
    QVector<MapQuantity> expected;
    for (int q = 0; q < kMapQuantities; ++q)
        if (q < int(MapQuantity::SigmaValence) || q >= int(MapQuantity::LcfA))
            expected.append(MapQuantity(q));
    QCOMPARE(offered(map), expected);
    QVERIFY(panel->regionSpectrumB->isEnabled());
    // With every pixel fitted the message reads 768 of 768.
    QVERIFY(panel->Message->toPlainText().contains(
        QString("LCF map: %1 of %1 pixels fitted over 40 images").arg(sample.nx * sample.ny)));

    // A new point map keeps them.
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(offered(map), expected);
}

// The window's LCF map is zendrel-batch's, to the last bit, and so is the difference.
void TestLcfMapWindow::sameAsBatch()
{
    // The job repeats initTestCase's spectra, row boxes and nearest energies, so the batch fits
    // the very frames the window fitted.
    const QByteArray text = R"({
      "spectra": {"reference1": "ref_v2.dat", "reference2": "ref_v3.dat", "target": "target.dat"},
      "rows": [{"use": true, "tRatio": true}, {"use": true}, {"use": true, "vPoint": true},
               {"use": true}, {}, {"tRatio": true}],
      "stack": {"file": "stack_full.h5", "nearest": [8313, 8381, 8390, 8404.5, 8460, 8475]},
      "export": {"hdf5": "maps.h5", "tiff": "maps.tif", "precision": "float64"},
      "picture": {"show": "lcfA"},
      "run": {"map": true, "lcfMap": true, "mapPicture": "lcf_a.png"}
    })";
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY2(BatchJob::parse(text, dir.path(), job, f), qPrintable(f.text()));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    run.quiet = true;
    // The picture of an LCF quantity is drawn from the LCF map of the run.
    MapQuantity drawn = MapQuantity::Valence;
    double drawnValue = 0;
    // Replaces the renderer so no image is drawn; it records the quantity asked for and its value
    // at pixel 37, proving the picture reads the run's LCF map.
    run.drawPicture = [&](const MapPictureData &data, const MapPicture::Settings &settings, QString *) {
        drawn = settings.quantity;
        drawnValue = data.value(settings.quantity, 37);
        return QByteArray("picture");
    };
    QCOMPARE(run.exec(), int(BatchJob::Ok));

    const QString h5 = dir.filePath("maps.h5");
    const LcfMapResult &maps = *panel->session().lcfMaps();
    // Every LCF map the batch wrote must equal the window's bit for bit.
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_a"), maps.a));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_valence"), maps.valence));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_edge_jump"), maps.edgeJump));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_sigma_a"), maps.sigmaA));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_reduced_chi2"), maps.reducedChi2));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "lcf_r_factor"), maps.rFactor));
    QVERIFY(sameBits(Hdf5Files::readDoubles(h5, "valence_difference"), panel->session().valenceDifference()));
    QCOMPARE(drawn, MapQuantity::LcfA);
    QCOMPARE(drawnValue, maps.a[37]);
    // The panel's TIFF holds the LCF map's pages after the point map's, as the export does.
    QString error;
    QVERIFY2(map->writeTiff(dir.filePath("panel_maps.tif"), &error), qPrintable(error));
    // The page count is checked first; the whole file is then compared byte for byte with the
    // batch's TIFF.
    QCOMPARE(TiffStack::pageCount(dir.filePath("panel_maps.tif")), 11);
    QFile batchTiff(dir.filePath("maps.tif")), panelTiff(dir.filePath("panel_maps.tif"));
    QVERIFY(batchTiff.open(QIODevice::ReadOnly) && panelTiff.open(QIODevice::ReadOnly));
    QCOMPARE(panelTiff.readAll(), batchTiff.readAll());
    // The picture reads the same numbers.
    const MapPictureData &shown = map->view()->map();
    QCOMPARE(shown.value(MapQuantity::LcfSigmaA, 37), maps.sigmaA[37]);
    QCOMPARE(shown.value(MapQuantity::ValenceDifference, 37), panel->session().valenceDifference()[37]);
}

// A stack that fits in memory is kept: a refit over another range reads no file, and gives
// the maps of the stack over that range to the last bit.
void TestLcfMapWindow::refitOverARange()
{
    const QString path = dir.filePath("stack_full.h5");
    // With the file renamed away, any read of it would fail, so a successful refit shows the kept
    // in-memory stack was used.
    QVERIFY(QFile::rename(path, path + ".away"));
    panel->lcfFromEdit->setText("8330");
    panel->lcfToEdit->setText("8450");
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    // Renamed back before the checks below, so a failing check still leaves the file in place for
    // later slots.
    QVERIFY(QFile::rename(path + ".away", path));
    const LcfMapResult &refit = *panel->session().lcfMaps();
    LcfMapAnalysis::Outcome expected;
    QString refusal;
    // The expected maps come from the test's own stack, fitted over the same From and To of 8330
    // and 8450.
    QVERIFY2(LcfMapAnalysis::run(panel->inputs(), stack, LcfMapAnalysis::settings(panel->inputs(), 8330, 8450, true),
                                 nullptr, expected, refusal),
             qPrintable(refusal));
    // Fewer than 40 frames shows the range really narrowed the fit.
    QVERIFY(expected.maps.frames.size() < 40);
    QCOMPARE(refit.frames, expected.maps.frames);
    QVERIFY(sameBits(refit.a, expected.maps.a));
    QVERIFY(sameBits(refit.sigmaA, expected.maps.sigmaA));
    QVERIFY(sameBits(refit.reducedChi2, expected.maps.reducedChi2));
    QVERIFY(sameBits(refit.rFactor, expected.maps.rFactor));

    // Clearing both edits restores the full 40-frame range that later slots rely on.
    panel->lcfFromEdit->clear();
    panel->lcfToEdit->clear();
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->session().lcfMaps()->frames.size(), 40);
}

void TestLcfMapWindow::titles_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    // Each file name is its title with spaces turned to underscores plus ".png", e.g. "LCF a map"
    // gives "LCF_a_map.png".
    QTest::newRow("a") << int(MapQuantity::LcfA) << "LCF a map"
                       << "LCF_a_map.png";
    QTest::newRow("valence") << int(MapQuantity::LcfValence) << "LCF valence map"
                             << "LCF_valence_map.png";
    QTest::newRow("edge jump") << int(MapQuantity::LcfEdgeJump) << "LCF edge jump (absorbance) map"
                               << "LCF_edge_jump_(absorbance)_map.png";
    QTest::newRow("sigma") << int(MapQuantity::LcfSigmaA) << QString::fromUtf8("\u03c3(a) of the LCF map")
                           << QString::fromUtf8("\u03c3(a)_of_the_LCF_map.png");
    QTest::newRow("chi2") << int(MapQuantity::LcfReducedChi2)
                          << QString::fromUtf8("LCF reduced \u03c7\u00b2 (absorbance\u00b2) map")
                          << QString::fromUtf8("LCF_reduced_\u03c7\u00b2_(absorbance\u00b2)_map.png");
    QTest::newRow("R") << int(MapQuantity::LcfRFactor) << "LCF R-factor (ratio) map"
                       << "LCF_R-factor_(ratio)_map.png";
    QTest::newRow("difference") << int(MapQuantity::ValenceDifference)
                                << QString::fromUtf8("Point \u2212 LCF valence map")
                                << QString::fromUtf8("Point_\u2212_LCF_valence_map.png");
}

// The panel's title, the file name and the colour bar's label name the LCF quantity shown.
void TestLcfMapWindow::titles()
{
    QFETCH(int, quantity);
    QFETCH(QString, title);
    QFETCH(QString, file);
    show(map, MapQuantity(quantity));
    QCOMPARE(map->view()->settings().quantity, MapQuantity(quantity));
    MapDisp *disp = panel->displays->mapDisp();
    QCOMPARE(disp->windowTitle(), title);
    // The map plot's file name is expected as the last one offered.
    QCOMPARE(panel->displays->plotFileNames(PlotChoice()).last(), file);
    QCOMPARE(map->quantityBox()->currentText(), mapQuantityName(MapQuantity(quantity)));
    // A range of the quantity's own values, and ink in the colour bar's label strip.
    QVERIFY(map->view()->settings().scale.range().valid());
    // Drawn off screen at 600 x 400; the strip starts 20 pixels in from the right edge and covers
    // rows 100 to 299, where the colour bar's label is expected.
    const QImage picture = map->view()->picture(QSize(600, 400));
    const QRect strip(600 - 20, 100, 18, 200);
    int ink = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            ink += qGray(picture.pixel(x, y)) < 128;
    QVERIFY(ink > 10);
}

// The read-out gives the LCF values at the pointer; the region's text those of the LCF
// quantity shown.
void TestLcfMapWindow::readoutAndRegion()
{
    const LcfMapResult &maps = *panel->session().lcfMaps();
    // The maps are row-major, so pixel (5, 7) is index 7 * 32 + 5 = 229.
    const int ix = 5, iy = 7, k = iy * sample.nx + ix;
    const QString readout = map->view()->readoutText(ix, iy);
    // The read-out uses 6 significant digits, so the expected text is formatted the same way.
    QVERIFY2(readout.contains(QString("LCF: a %1").arg(QString::number(maps.a[size_t(k)], 'g', 6))),
             qPrintable(readout));
    QVERIFY2(readout.contains(QString("R %1").arg(QString::number(maps.rFactor[size_t(k)], 'g', 6))),
             qPrintable(readout));

    show(map, MapQuantity::LcfValence);
    // Corners (2, 3) to (4, 4) are inclusive and cover 3 x 2 = 6 pixels, which the count confirms.
    map->view()->selectRectangle(2, 3, 4, 4);
    // The region's mean is recomputed with no mask, then matched against the label text.
    const QuantityStats s = QuantityStats::of(map->view()->map(), MapQuantity::LcfValence, map->view()->region(), {});
    QCOMPARE(s.count, qint64(6));
    QVERIFY2(map->regionLabel()->text().contains(QString("LCF valence %1").arg(QString::number(s.mean, 'g', 6))),
             qPrintable(map->regionLabel()->text()));
}

void TestLcfMapWindow::histogramsFollowTheQuantity_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("valenceTitle");
    QTest::addColumn<QString>("valenceAxis");
    QTest::addColumn<bool>("difference");
    // difference marks the one row whose histogram A counts point minus LCF valence instead of the
    // LCF valence.
    QTest::newRow("a") << int(MapQuantity::LcfA) << "Histogram of the LCF valence"
                       << "LCF valence" << false;
    QTest::newRow("edge jump") << int(MapQuantity::LcfEdgeJump) << "Histogram of the LCF valence"
                               << "LCF valence" << false;
    QTest::newRow("chi2") << int(MapQuantity::LcfReducedChi2) << "Histogram of the LCF valence"
                          << "LCF valence" << false;
    QTest::newRow("difference") << int(MapQuantity::ValenceDifference)
                                << QString::fromUtf8("Histogram of point \u2212 LCF valence")
                                << QString::fromUtf8("Point \u2212 LCF valence") << true;
}

// An LCF quantity shown: the histograms count the LCF valence (or the difference, over a
// range centred on 0) and the LCF edge jump over its own range, the mask and the region
// applied as to the point map's; the point map's quantities again give its histograms as
// they were.
void TestLcfMapWindow::histogramsFollowTheQuantity()
{
    QFETCH(int, quantity);
    QFETCH(QString, valenceTitle);
    QFETCH(QString, valenceAxis);
    QFETCH(bool, difference);
    DispABase *histA = panel->displays->dispABase(Displays::DispHistA);
    DispABase *histT = panel->displays->dispABase(Displays::DispHistT);
    MapView *view = map->view();
    // The point map's bars and titles are captured first, with no region and no mask, so they can
    // be checked unchanged at the end.
    show(map, MapQuantity::Valence);
    view->clearRegion();
    setBox(map->maskPlotsBox(), false);
    const QVector<QPointF> pointA = bars(histA), pointT = bars(histT);
    const QString pointTitleA = histA->plotTitle(), pointTitleT = histT->plotTitle();
    QVERIFY(!pointA.isEmpty() && !pointT.isEmpty());

    show(map, MapQuantity(quantity));
    QCOMPARE(histA->plotTitle(), valenceTitle);
    QCOMPARE(histT->plotTitle(), QString("Histogram of the LCF edge jump"));
    // Painting once here sets xTitle before it is read.
    bars(histA);
    QCOMPARE(histA->xTitle, valenceAxis);
    const LcfMapResult &maps = *panel->session().lcfMaps();
    std::vector<double> first = difference ? panel->session().valenceDifference() : maps.valence;
    // The LCF valence uses histogram A's From and To edits. The difference instead spans
    // symmetrically about 0 out to its largest finite magnitude, e.g. values -0.2 and 0.05 give
    // -0.2..0.2.
    double from = panel->HgAFrom->text().toDouble(), to = panel->HgATo->text().toDouble();
    if (difference) {
        double most = 0;
        for (double d : first)
            if (std::isfinite(d))
                most = std::max(most, std::abs(d));
        from = -most;
        to = most;
    }
    // The edge jump spans its own smallest to largest finite value; least < greatest rules out a
    // zero-width range.
    double least = std::numeric_limits<double>::infinity(), greatest = -least;
    for (double j : maps.edgeJump)
        if (std::isfinite(j)) {
            least = std::min(least, j);
            greatest = std::max(greatest, j);
        }
    QVERIFY(least < greatest);
    const auto expectA = [&](const QVector<quint8> &out) {
        return barsOf(counted(first, from, to, panel->HgABoxes->text(), out));
    };
    const auto expectT = [&](const QVector<quint8> &out) {
        return barsOf(counted(maps.edgeJump, least, greatest, panel->HgTBoxes->text(), out));
    };
    QCOMPARE(bars(histA), expectA({}));
    QCOMPARE(bars(histT), expectT({}));

    // A region of 9 x 6 pixels and, once asked, the mask.
    view->selectRectangle(3, 2, 11, 7);
    // outside is 1 for each pixel not in the region, which is the plane counted() skips.
    QVector<quint8> outside(view->region().size());
    for (int k = 0; k < outside.size(); ++k)
        outside[k] = !view->region().at(k);
    QCOMPARE(bars(histA, "Region"), expectA(outside));
    QCOMPARE(bars(histT, "Region"), expectT(outside));
    const QString threshold = map->thresholdEdit()->text();
    // Threshold 0.75 must mask at least one pixel, checked below; the former text is kept so it
    // can be restored.
    map->thresholdEdit()->setText("0.75");
    emit map->thresholdEdit()->editingFinished();
    setBox(map->maskPlotsBox(), true);
    const QVector<quint8> mask = view->maskPlane();
    QVERIFY(std::count(mask.begin(), mask.end(), 1) > 0);
    for (int k = 0; k < outside.size(); ++k)
        outside[k] = outside[k] || mask.at(k);
    QCOMPARE(bars(histA), expectA(mask));
    QCOMPARE(bars(histT), expectT(mask));
    QCOMPARE(bars(histA, "Region"), expectA(outside));

    // Back to the point map: its histograms as they were.
    setBox(map->maskPlotsBox(), false);
    // Threshold, mask box and region are all restored before Valence is shown, so the point
    // histograms can match those captured at the start.
    map->thresholdEdit()->setText(threshold);
    emit map->thresholdEdit()->editingFinished();
    view->clearRegion();
    show(map, MapQuantity::Valence);
    QCOMPARE(histA->plotTitle(), pointTitleA);
    QCOMPARE(histT->plotTitle(), pointTitleT);
    QCOMPARE(bars(histA), pointA);
    QCOMPARE(bars(histT), pointT);
}

// "Region spectrum": the mean over the region read from the stack and its fit, as the core
// gives them, in a plot of its own.
void TestLcfMapWindow::regionSpectrum()
{
    // (10, 10) to (12, 11) covers 3 x 2 = 6 pixels.
    map->view()->selectRectangle(10, 10, 12, 11);
    QTest::mouseClick(panel->regionSpectrumB, Qt::LeftButton);
    panel->waitForWork();
    const LcfMapAnalysis::RegionSpectrum &shown = panel->regionSpectrum();
    QCOMPARE(shown.pixels, qint64(6));
    QString refusal;
    // The model comes from the session's LCF map, so the expected spectrum is fitted the same way;
    // refusal receives any reason the model cannot be made.
    const LcfMapModel model = panel->session().lcfMap()->model(refusal);
    LcfMapAnalysis::RegionSpectrum expected;
    QVERIFY(LcfMapAnalysis::regionSpectrum(stack, model, map->view()->region(), expected, refusal));
    QCOMPARE(shown.mean, expected.mean);
    QCOMPARE(shown.fit, expected.fit);
    QCOMPARE(shown.energy.size(), 40);
    QVERIFY(panel->Message->toPlainText().contains("Region spectrum of 6 pixel"));
    // The plot names its four curves.
    QDialog *window = panel->findChild<QDialog *>();
    QVERIFY(window && window->isVisible());
    DispABase *plot = window->findChild<DispABase *>();
    QVERIFY(plot);
    plot->DispA->repaint();
    // Retries until painting has filled the four series; the last has one point per frame.
    QTRY_COMPARE(plot->series.size(), 4);
    QCOMPARE(plot->series.last().points.size(), 40);

    // Without a region, the pixel clicked last.
    MapView *view = map->view();
    view->clearRegion();
    // Sized so pointOf and pixelAt map between widget positions and pixel (20, 15); the round trip
    // is checked before the click.
    view->resize(400, 300);
    const QPointF at = view->pointOf(20, 15);
    int ix = -1, iy = -1;
    QVERIFY(view->pixelAt(at, ix, iy) && ix == 20 && iy == 15);
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    // A plain click picks a pixel without making a region, so the spectrum falls back to that
    // single pixel.
    QVERIFY(view->region().isEmpty());
    QTest::mouseClick(panel->regionSpectrumB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->regionSpectrum().pixels, qint64(1));
    // The expected spectrum uses a one-pixel rectangle at (20, 15).
    QVERIFY(LcfMapAnalysis::regionSpectrum(stack, model, MapRegion::rectangle(sample.nx, sample.ny, 20, 15, 20, 15),
                                           expected, refusal));
    QCOMPARE(panel->regionSpectrum().mean, expected.mean);
    QCOMPARE(panel->regionSpectrum().numbers.a, expected.numbers.a);
}

void TestLcfMapWindow::badRange()
{
    // The shared pointer is kept so a refused run can be shown to leave the same outcome object in
    // the session.
    const std::shared_ptr<const LcfMapAnalysis::Outcome> before = panel->session().lcfMap();
    panel->lcfFromEdit->setText("8500");
    panel->lcfToEdit->setText("8400");
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    // From above To is refused with the range message before any fit.
    QVERIFY(panel->Message->toPlainText().contains("the energy range From..To is not a range"));
    // Too few frames in the range: refused, the map shown stays.
    panel->lcfFromEdit->setText("8400");
    panel->lcfToEdit->setText("8402");
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(panel->Message->toPlainText().contains("The LCF map is not possible: LCF map:"));
    // Pointer equality shows the earlier outcome is still the one held.
    QCOMPARE(panel->session().lcfMap(), before);
    // Cleared so later slots fit over the full range again.
    panel->lcfFromEdit->clear();
    panel->lcfToEdit->clear();
}

// The LCF map fits the stack's frames as stored: registered rows are other pixels, so with
// a registration it is neither made nor shown beside their map, and it comes back without.
void TestLcfMapWindow::registeredRowsShowNoLcfMap()
{
    const std::shared_ptr<const LcfMapAnalysis::Outcome> before = panel->session().lcfMap();
    // The map from earlier slots must exist, so the later comparison shows it was kept rather than
    // never made.
    QVERIFY(before);
    RegistrationChoice choice;
    choice.given = true;
    // A default RegistrationChoice with given set turns registration on, and the map view then
    // offers no LCF quantities.
    panel->setRegistration(choice);
    panel->waitForWork();
    QVERIFY(!map->view()->map().hasLcf());
    QCOMPARE(offered(map).size(), int(MapQuantity::SigmaValence));
    QTest::mouseClick(panel->lcfMapB, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(panel->Message->toPlainText().contains("LCF map: not made while the rows are registered"));
    QCOMPARE(panel->session().lcfMap(), before);

    // A default choice turns registration off; the point map is calculated again before the LCF
    // quantities reappear from the kept map.
    panel->setRegistration(RegistrationChoice());
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(map->view()->map().hasLcf());
}

// The LCF map belongs to the stack it was made of: reading a stack again drops it.
void TestLcfMapWindow::newStackDropsTheLcfMap()
{
    QSignalSpy loaded(panel, &FourPs::stackLoaded);
    // Reloading the same stack, with the job's own description and frames, still discards the LCF
    // map.
    QVERIFY(panel->loadStack(stack, ImageStacks::nearestFrames(stack.energies, kNearest), panel->job().stack));
    QVERIFY(loaded.wait(60000));
    QVERIFY(!panel->session().lcfMap());
    QCOMPARE(offered(map).size(), int(MapQuantity::SigmaValence));
    QVERIFY(!map->view()->map().hasLcf());
    QVERIFY(!panel->regionSpectrumB->isEnabled());
    // The LCF map button stays enabled because a stack is loaded again.
    QVERIFY(panel->lcfMapB->isEnabled());
}

QTEST_MAIN(TestLcfMapWindow)
#include "tst_lcfmapwindow.moc"
