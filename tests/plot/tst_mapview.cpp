// The map picture on screen: the synthetic example's pixels in the colours of their
// valences and in their real geometry, the mask colour, the read-out, rectangle and lasso
// regions with their statistics, zoom, pan and reset, the highlight from a value range,
// and the exported pictures; the panel's controls turned into picture settings.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>

#include "mappanel.h"
#include "picturechoice.h"
#include "mappicturerender.h"
#include "mapview.h"
#include "trustflags.h"
#include "syntheticmap.h"

namespace {

QRgb colourAt(const QImage &image, const QPointF &p)
{
    return image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
}

QRgb entry(ColorMap::Kind kind, int i)
{
    return ColorMap::table(kind)[i];
}

void wheel(QWidget &w, const QPointF &pos, int delta)
{
    QWheelEvent ev(pos, w.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ev);
}

// A mouse move with a button held: QTest::mouseMove sends none.
void dragTo(QWidget &w, const QPointF &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent ev(QEvent::MouseMove, pos, w.mapToGlobal(pos.toPoint()), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&w, &ev);
}

} // namespace

Q_DECLARE_METATYPE(PictureChoice)

class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exampleInItsColoursAndGeometry();
    void maskedPixelsTakeTheMaskColour();
    void hoverReadsThePixelOut();
    void rectangleAndLassoRegions();
    void zoomKeepsPixelsSharpPanAndReset();
    void highlightFromAValueRange();
    void exportsPictureAndMaskImage();
    void panelTurnsFieldsIntoSettings();
    void panelOffersSigmaOnlyWithCountingNoise();
    void panelShowsTheFlags();
    void pictureBuiltElsewhereIsTheOneBuiltHere_data();
    void pictureBuiltElsewhereIsTheOneBuiltHere();

private:
    SyntheticData sample;
    MapPictureData data;
    MapView *view = nullptr;
};

void TestMapView::init()
{
    sample = SyntheticData();
    data = SyntheticMap::make(sample);
    view = new MapView;
    view->resize(500, 400);
    view->setRange({2.001, 3.001}); // 2.25 in entry 63, 2.75 in entry 191
    view->setMap(data);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestMapView::cleanup()
{
    delete view;
    view = nullptr;
}

void TestMapView::exampleInItsColoursAndGeometry()
{
    const QImage shot = view->grab().toImage();
    // Square pixels 0.005 mm wide, y rising upward as the positions do.
    const QPointF o = view->pointOf(0, 0), right = view->pointOf(1, 0), up = view->pointOf(0, 1);
    QVERIFY(right.x() - o.x() > 5);
    QCOMPARE(right.y(), o.y());
    QVERIFY(std::fabs((o.y() - up.y()) - (right.x() - o.x())) < 1e-9);
    QCOMPARE(view->mapGeometry().x.title(QString()), QStringLiteral("X [mm]"));
    for (int iy = 0; iy < 32; iy += 3) {
        for (int ix = 0; ix < 32; ix += 3) {
            const bool disc = sample.fraction(ix, iy) == SyntheticData::kDiscA;
            QCOMPARE(colourAt(shot, view->pointOf(ix, iy)), entry(ColorMap::Viridis, disc ? 63 : 191));
        }
    }
    QCOMPARE(colourAt(shot, view->pointOf(11, 15)), entry(ColorMap::Viridis, 63));
    QCOMPARE(view->image().pixel(11, 15), entry(ColorMap::Viridis, 63));
    // Other colour maps change the picture, not the geometry.
    view->setColorMap(ColorMap::Grey);
    QCOMPARE(colourAt(view->grab().toImage(), view->pointOf(0, 0)), entry(ColorMap::Grey, 191));
}

void TestMapView::maskedPixelsTakeTheMaskColour()
{
    MapMaskRule rule;
    rule.minThickness = 0.6; // rows 0 .. 6 have t/ts below
    QSignalSpy rebuilt(view, &MapView::pictureChanged);
    view->setMaskRule(rule);
    QCOMPARE(rebuilt.count(), 1);
    const QImage shot = view->grab().toImage();
    QCOMPARE(colourAt(shot, view->pointOf(3, 0)), ColorMap::maskColor(ColorMap::Viridis));
    QCOMPARE(colourAt(shot, view->pointOf(3, 31)), entry(ColorMap::Viridis, 191));
    QCOMPARE(view->maskPlane().at(3), quint8(1));
}

void TestMapView::hoverReadsThePixelOut()
{
    QSignalSpy read(view, &MapView::readout);
    QTest::mouseMove(view, view->pointOf(11, 15).toPoint());
    QTRY_COMPARE(read.count(), 1);
    const QString text = read.at(0).at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Pixel (11, 15)  x 0.055 mm  y 0.075 mm  valence 2.25  a 0.75  t/ts ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("absorbance ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("flagged")), qPrintable(text));
    // A pixel no mixture of the references gives says so.
    MapPictureData outside = data;
    outside.points[15 * outside.nx + 11].a = 1.5;
    view->setMap(outside);
    QVERIFY2(view->readoutText(11, 15).contains(QStringLiteral("  flagged: a_outside;valence_outside")),
             qPrintable(view->readoutText(11, 15)));
    int ix = -1, iy = -1;
    QVERIFY(!view->pixelAt(QPointF(2, 2), ix, iy)); // in the margin
}

void TestMapView::rectangleAndLassoRegions()
{
    QSignalSpy changed(view, &MapView::regionChanged);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, view->pointOf(4, 9).toPoint());
    dragTo(*view, view->pointOf(12, 17));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, view->pointOf(20, 25).toPoint());
    QCOMPARE(changed.count(), 1);
    const QVector<quint8> region = changed.at(0).at(0).value<QVector<quint8>>();
    QCOMPARE(region, MapRegion::rectangle(32, 32, 4, 9, 20, 25));
    const RegionStats s = view->regionStats();
    const RegionStats expected = RegionStats::of(data, region, {});
    QCOMPARE(s.count, qint64(17 * 17));
    QCOMPARE(s.meanValence, expected.meanValence);
    QCOMPARE(s.sdThickness, expected.sdThickness);

    // Ctrl + drag: a lasso through four pixel centres' surroundings.
    QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, view->pointOf(1.6, 1.6).toPoint());
    dragTo(*view, view->pointOf(6.4, 1.6), Qt::ControlModifier);
    dragTo(*view, view->pointOf(6.4, 4.4), Qt::ControlModifier);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, view->pointOf(1.6, 4.4).toPoint());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(MapRegion::count(view->region()), qint64(5 * 3)); // ix 2..6, iy 2..4
    view->clearRegion();
    QCOMPARE(changed.count(), 3);
    QVERIFY(view->region().isEmpty());
}

void TestMapView::zoomKeepsPixelsSharpPanAndReset()
{
    const QPointF at = view->pointOf(11, 15);
    const double before = view->pointOf(12, 15).x() - at.x();
    wheel(*view, at, 8 * 120);
    // The pixel under the cursor stays there, and grows by 1.25 a notch.
    QVERIFY((view->pointOf(11, 15) - at).manhattanLength() < 1e-6);
    const double after = view->pointOf(12, 15).x() - view->pointOf(11, 15).x();
    QVERIFY(std::fabs(after / before - std::pow(1.25, 8)) < 1e-9);
    // Nearest neighbour: near a pixel's edge the colour is still exactly the pixel's own.
    const QImage shot = view->grab().toImage();
    for (const QPointF &d : {QPointF(-0.45, 0), QPointF(0.45, 0), QPointF(0, 0.45)}) {
        const QPointF p = view->pointOf(11 + d.x(), 15 + d.y());
        QCOMPARE(colourAt(shot, p), entry(ColorMap::Viridis, 63));
    }
    // Shift + drag pans by the drag.
    const QPointF start = view->pointOf(11, 15);
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 200));
    dragTo(*view, QPointF(270, 190), Qt::ShiftModifier);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(270, 190));
    QVERIFY((view->pointOf(11, 15) - (start + QPointF(20, -10))).manhattanLength() < 1e-6);
    QVERIFY(view->region().isEmpty()); // a pan selects nothing
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QVERIFY(std::fabs(view->pointOf(12, 15).x() - view->pointOf(11, 15).x() - before) < 1e-9);
}

void TestMapView::highlightFromAValueRange()
{
    view->highlightValueRange(2.3, 2.2);
    const QVector<quint8> &h = view->highlight();
    QCOMPARE(h.size(), 32 * 32);
    for (int k = 0; k < h.size(); ++k)
        QCOMPARE(h.at(k), quint8(sample.fraction(k % 32, k / 32) == SyntheticData::kDiscA));
    const QImage shot = view->grab().toImage();
    QVERIFY(colourAt(shot, view->pointOf(11, 15)) != entry(ColorMap::Viridis, 63));
    QCOMPARE(colourAt(shot, view->pointOf(0, 0)), entry(ColorMap::Viridis, 191));
    view->clearHighlight();
    QCOMPARE(colourAt(view->grab().toImage(), view->pointOf(11, 15)), entry(ColorMap::Viridis, 63));
}

void TestMapView::exportsPictureAndMaskImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("map.png"));
    QVERIFY(view->exportPng(png));
    const QImage exported(png);
    QCOMPARE(exported.size(), view->size());
    QCOMPARE(colourAt(exported, view->pointOf(11, 15)), entry(ColorMap::Viridis, 63));
    // The colour bar right of the plot: its top is the high end, its bottom the low end.
    const QImage shot = view->grab().toImage();
    const int barX = int(view->pointOf(31.5, 0).x()) + 10 + 7;
    // The plot spans rows 10 .. 358 of the 400.
    for (int y = 12; y < 358; y += 23) {
        const int expected = int((358 - (y + 0.5)) / 348 * 256);
        const QRgb c = exported.pixel(barX, y);
        QVERIFY2(c == entry(ColorMap::Viridis, expected) || c == entry(ColorMap::Viridis, expected - 1) ||
                     c == entry(ColorMap::Viridis, expected + 1),
                 qPrintable(QString::number(y)));
        QCOMPARE(shot.pixel(barX, y), c);
    }

    // At the size and resolution Save all plots asks for: laid out for the size, drawn at the
    // resolution, which the file records.
    const QString sized = dir.filePath(QStringLiteral("map-192dpi.png"));
    QVERIFY(view->exportPng(sized, QSize(400, 300), 192));
    const QImage drawnLarger(sized);
    QCOMPARE(drawnLarger.size(), QSize(800, 600));
    QCOMPARE(drawnLarger.dotsPerMeterX(), int(std::lround(192 / 0.0254)));
    // Before any map the view is empty: no axes of a map that is not there.
    MapView none;
    none.resize(300, 200);
    const QImage blank = none.grab().toImage();
    for (int y = 0; y < blank.height(); y += 3)
        for (int x = 0; x < blank.width(); x += 3)
            QCOMPARE(blank.pixelColor(x, y), QColor(Qt::white));

    view->selectRectangle(2, 3, 4, 5);
    const QString maskPath = dir.filePath(QStringLiteral("region.png"));
    QVERIFY(view->saveRegionImage(maskPath));
    const QImage mask(maskPath);
    QCOMPARE(mask.size(), QSize(32, 32));
    QCOMPARE(qGray(mask.pixel(3, 4)), 255);
    QCOMPARE(qGray(mask.pixel(5, 4)), 0);
    QVERIFY(!view->exportPng(dir.filePath(QStringLiteral("no/such/folder/map.png"))));
}

void TestMapView::panelTurnsFieldsIntoSettings()
{
    MapPanel panel;
    panel.resize(700, 700);
    panel.setValenceHistogramRange(3, 2);
    panel.setMap(data);
    MapView *v = panel.view();
    QCOMPARE(panel.fromEdit()->text(), QStringLiteral("2"));
    QCOMPARE(panel.toEdit()->text(), QStringLiteral("3"));
    QCOMPARE(v->settings().scale.range().to, 3.0);

    // A typed range holds, the histogram's no longer moves it.
    panel.fromEdit()->setText(QStringLiteral("2.2"));
    emit panel.fromEdit()->editingFinished();
    QCOMPARE(v->settings().scale.range().from, 2.2);
    panel.setValenceHistogramRange(1, 4);
    QCOMPARE(v->settings().scale.range().from, 2.2);

    // t/ts starts at Auto: the 1st to 99th percentile of its values.
    panel.quantityBox()->setCurrentIndex(int(MapQuantity::Thickness));
    emit panel.quantityBox()->activated(int(MapQuantity::Thickness));
    const MapRange autoT = MapRange::percentiles(data, MapQuantity::Thickness);
    QCOMPARE(v->settings().quantity, MapQuantity::Thickness);
    QCOMPARE(v->settings().scale.range().from, autoT.from);
    QCOMPARE(panel.toEdit()->text(), QString::number(autoT.to, 'g', 6));

    // The mask threshold, and the mask handed to the plots when asked.
    QSignalSpy plotMask(&panel, &MapPanel::plotMaskChanged);
    panel.thresholdEdit()->setText(QStringLiteral("0.6"));
    emit panel.thresholdEdit()->editingFinished();
    QCOMPARE(v->settings().mask.minThickness, 0.6);
    QVERIFY(plotMask.last().at(0).value<QVector<quint8>>().isEmpty());
    panel.maskPlotsBox()->setChecked(true);
    QCOMPARE(plotMask.last().at(0).value<QVector<quint8>>(), v->maskPlane());
    QCOMPARE(MapRegion::count(v->maskPlane()), qint64(7 * 32));

    // Colour map and region statistics.
    panel.colorMapBox()->setCurrentIndex(ColorMap::Cividis);
    emit panel.colorMapBox()->activated(ColorMap::Cividis);
    QCOMPARE(v->settings().scale.kind(), ColorMap::Cividis);
    // Auto follows a new map, which is drawn once.
    panel.autoRange();
    MapPictureData thinner = data;
    for (MapPoint &p : thinner.points)
        p.t *= 0.5;
    QSignalSpy built(v, &MapView::pictureChanged);
    panel.setMap(thinner);
    QCOMPARE(built.count(), 1);
    QCOMPARE(v->settings().scale.range().from, MapRange::percentiles(thinner, MapQuantity::Thickness).from);
    QCOMPARE(v->settings().scale.kind(), ColorMap::Cividis);
    QCOMPARE(v->settings().mask.minThickness, 0.6);

    // The region's statistics leave masked pixels out: t/ts is now below 0.6 everywhere.
    v->selectRectangle(11, 15, 11, 15);
    QVERIFY2(panel.regionLabel()->text().startsWith(QStringLiteral("Region: 0 pixel(s)")),
             qPrintable(panel.regionLabel()->text()));
    panel.thresholdEdit()->clear();
    emit panel.thresholdEdit()->editingFinished();
    QVERIFY2(panel.regionLabel()->text().contains(QStringLiteral("valence 2.25 \u00b1 nan")),
             qPrintable(panel.regionLabel()->text()));
}

// The sigma quantities and the sigma threshold come with a map made with counting noise
// and go with it; the threshold hides the pixels above it, in the picture and, when asked,
// in the plots' mask.
void TestMapView::panelOffersSigmaOnlyWithCountingNoise()
{
    MapPanel panel;
    panel.resize(700, 700);
    panel.setMap(data);
    QComboBox *box = panel.quantityBox();
    QCOMPARE(box->count(), int(MapQuantity::SigmaValence));
    QVERIFY(!panel.sigmaThresholdEdit()->isEnabled());
    // A threshold typed without sigma planes hides nothing (every sigma would be unknown).
    panel.sigmaThresholdEdit()->setText(QStringLiteral("0.03"));
    emit panel.sigmaThresholdEdit()->editingFinished();
    QVERIFY(!panel.view()->settings().mask.sigmaValenceAbove);

    // sigma(a) rises along the pixels; sigma(t/ts) is a constant; the last pixel's is unknown.
    MapPictureData counted = data;
    const int n = int(counted.pixelCount());
    for (int k = 0; k < n; ++k)
        counted.sigmaA.append(k == n - 1 ? std::nan("") : 0.05 * k / n);
    counted.sigmaT.fill(0.02, n);
    QSignalSpy plotMask(&panel, &MapPanel::plotMaskChanged);
    panel.maskPlotsBox()->setChecked(true);
    panel.setMap(counted);
    QCOMPARE(box->count(), int(MapQuantity::LcfA));
    QCOMPARE(box->itemText(int(MapQuantity::SigmaValence)), QString::fromUtf8("\u03c3(valence)"));
    QCOMPARE(box->itemText(int(MapQuantity::SigmaThickness)), QString::fromUtf8("\u03c3(t/ts)"));
    QVERIFY(panel.sigmaThresholdEdit()->isEnabled());
    // The read-out adds both sigmas: pixel 10's sigma(valence) is 1 * 0.05 * 10 / n.
    QVERIFY2(
        panel.view()->readoutText(10, 0).endsWith(
            QString::fromUtf8("  \u03c3(valence) %1  \u03c3(t/ts) 0.02").arg(QString::number(0.05 * 10 / n, 'g', 6))),
        qPrintable(panel.view()->readoutText(10, 0)));
    const MapMaskRule &rule = panel.view()->settings().mask;
    QVERIFY(rule.sigmaValenceAbove);
    QCOMPARE(rule.maxSigmaValence, 0.03);
    // Pixels with sigma(valence) = 0.05 k / n <= 0.03 stay, and the one of unknown sigma goes.
    const QVector<quint8> mask = plotMask.last().at(0).value<QVector<quint8>>();
    QCOMPARE(mask, panel.view()->maskPlane());
    QCOMPARE(mask.size(), n);
    for (int k = 0; k < n; ++k) {
        const bool hidden = !(0.05 * k / n <= 0.03) || k == n - 1 || !std::isfinite(data.valence(k)) ||
                            !std::isfinite(data.thickness(k));
        QVERIFY2(bool(mask[k]) == hidden, qPrintable(QString::number(k)));
    }

    box->setCurrentIndex(int(MapQuantity::SigmaThickness));
    emit box->activated(int(MapQuantity::SigmaThickness));
    QCOMPARE(panel.view()->settings().quantity, MapQuantity::SigmaThickness);

    // A map without sigma again: back to the valence, nothing hidden for its sigma.
    panel.setMap(data);
    QCOMPARE(box->count(), int(MapQuantity::SigmaValence));
    QCOMPARE(panel.view()->settings().quantity, MapQuantity::Valence);
    QVERIFY(!panel.view()->settings().mask.sigmaValenceAbove);
    QVERIFY(!panel.sigmaThresholdEdit()->isEnabled());
}

// The worker builds a new map's picture from the panel's recipe; the panel shows it as the
// picture it would have built itself, and builds its own when the choice changed meanwhile.
// The flags are offered with every map: each flagged pixel in its flag's colour, the rest
// neutral, the legend named beside the picture; the range fields have nothing to say.
void TestMapView::panelShowsTheFlags()
{
    MapPictureData flagged = data;
    flagged.points[0].a = 2;     // far outside: both flags
    flagged.points[1].a = -0.07; // beyond the tolerance, the valence 3.07 not
    MapPanel panel;
    panel.resize(700, 700);
    panel.setMap(flagged);
    QComboBox *box = panel.quantityBox();
    QCOMPARE(box->itemText(int(MapQuantity::Flags)), QStringLiteral("Flags"));
    box->setCurrentIndex(int(MapQuantity::Flags));
    emit box->activated(int(MapQuantity::Flags));
    const MapPicture::Settings &settings = panel.view()->settings();
    QCOMPARE(settings.quantity, MapQuantity::Flags);
    QVERIFY(settings.scale.flags());
    QVERIFY(!panel.fromEdit()->isEnabled() && panel.fromEdit()->text().isEmpty());
    const QImage &image = panel.view()->image();
    QCOMPARE(image.pixel(0, 0), MapColorScale::flagColor(TrustFlags::PixelAOutside | TrustFlags::PixelValenceOutside));
    QCOMPARE(image.pixel(1, 0), MapColorScale::flagColor(TrustFlags::PixelAOutside));
    QCOMPARE(image.pixel(5, 5), MapColorScale::flagColor(0));
    // The exported picture shows the same colours and names the flags beside its legend.
    // No pixel has the valence's flag alone: its colour comes from the legend.
    const QImage picture = panel.view()->picture(MapPictureRender::kExportSize).convertToFormat(QImage::Format_RGB32);
    bool legend = false;
    for (int y = 0; y < picture.height() && !legend; ++y)
        for (int x = picture.width() - MapPictureRender::kRight; x < picture.width() && !legend; ++x)
            legend = picture.pixel(x, y) == MapColorScale::flagColor(TrustFlags::PixelValenceOutside);
    QVERIFY(legend);
    QCOMPARE(mapFileName(MapQuantity::Flags, "png"), QStringLiteral("Flags_map.png"));

    // Back to the valence: its range and colour map again.
    box->setCurrentIndex(int(MapQuantity::Valence));
    emit box->activated(int(MapQuantity::Valence));
    QVERIFY(!panel.view()->settings().scale.flags());
    QVERIFY(panel.fromEdit()->isEnabled() && !panel.fromEdit()->text().isEmpty());
}

void TestMapView::pictureBuiltElsewhereIsTheOneBuiltHere_data()
{
    QTest::addColumn<PictureChoice>("choice");
    QTest::addColumn<bool>("counted");
    using Mode = PictureChoice::RangeMode;
    QTest::newRow("default") << PictureChoice() << false;
    PictureChoice typed;
    typed.colours = ColorMap::Cividis;
    typed.modes[int(MapQuantity::Valence)] = Mode::Typed;
    typed.ranges[int(MapQuantity::Valence)] = {2.2, 2.9};
    typed.thicknessBelow = 0.6;
    typed.maskPlots = true;
    QTest::newRow("typed range, threshold, plots") << typed << false;
    PictureChoice automatic;
    automatic.quantity = MapQuantity::Thickness;
    automatic.modes[int(MapQuantity::Valence)] = Mode::Auto;
    automatic.valenceOutsideRange = true;
    automatic.colours = ColorMap::Diverging;
    automatic.centre = 0.8;
    QTest::newRow("auto ranges, outside the valence range") << automatic << false;
    PictureChoice sigma;
    sigma.quantity = MapQuantity::SigmaValence;
    sigma.sigmaValenceAbove = 0.03;
    QTest::newRow("sigma asked, map with sigma") << sigma << true;
    QTest::newRow("sigma asked, map without") << sigma << false;
}

void TestMapView::pictureBuiltElsewhereIsTheOneBuiltHere()
{
    QFETCH(PictureChoice, choice);
    QFETCH(bool, counted);
    MapPictureData map = data;
    if (counted) {
        const int n = int(map.pixelCount());
        for (int k = 0; k < n; ++k)
            map.sigmaA.append(0.05 * k / n);
        map.sigmaT.fill(0.02, n);
    }
    MapPanel here, there;
    QSignalSpy hereMask(&here, &MapPanel::plotMaskChanged), thereMask(&there, &MapPanel::plotMaskChanged);
    for (MapPanel *p : {&here, &there})
        p->setChoice(choice);
    here.setValenceHistogramRange(3, 2);
    here.setMap(map);
    const MapPanel::Recipe recipe = there.recipe(3, 2);
    there.setMap(MapViewPicture::build(map, recipe.settings(map)), recipe, 3, 2);
    QCOMPARE(there.view()->image(), here.view()->image());
    QCOMPARE(there.view()->maskPlane(), here.view()->maskPlane());
    QCOMPARE(there.view()->settings().quantity, here.view()->settings().quantity);
    QCOMPARE(there.quantityBox()->currentIndex(), int(here.view()->settings().quantity));
    QCOMPARE(there.fromEdit()->text(), here.fromEdit()->text());
    QCOMPARE(thereMask.last().at(0).value<QVector<quint8>>(), hereMask.last().at(0).value<QVector<quint8>>());

    // The choice changes while the worker builds: the panel builds the picture of now.
    const MapPanel::Recipe old = there.recipe(3, 2);
    MapViewPicture stale = MapViewPicture::build(map, old.settings(map), there.view()->takeSparePicture());
    for (MapPanel *p : {&here, &there}) {
        p->quantityBox()->setCurrentIndex(int(MapQuantity::A));
        emit p->quantityBox()->activated(int(MapQuantity::A));
    }
    here.setValenceHistogramRange(3, 2);
    here.setMap(map);
    there.setMap(std::move(stale), old, 3, 2);
    QCOMPARE(there.view()->settings().quantity, MapQuantity::A);
    QCOMPARE(there.view()->image(), here.view()->image());

    // Two maps in, the spare holds the memory of the one before, without its map.
    const MapViewPicture spare = there.view()->takeSparePicture();
    QVERIFY(spare.shown.capacity() >= map.pixelCount());
    QCOMPARE(spare.data.pixelCount(), qint64(0));
}

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
