// The map picture's model: colour tables, value-to-colour scale, the colours of the
// synthetic example's pixels, the mask, the Auto range, the geometry from the axis
// comments, regions and their statistics against the written map file.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "colormap.h"
#include "histgram.h"
#include "mapfile.h"
#include "mapgeometry.h"
#include "mappicture.h"
#include "mapregion.h"
#include "picturechoice.h"
#include "syntheticmap.h"
#include "trustflags.h"

Q_DECLARE_METATYPE(ColorMap::Kind)

namespace {

quint32 rgb(int r, int g, int b)
{
    return 0xff000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

// The pixel lines of a map file: for each pixel, the a, valence and t columns as written.
struct FilePixel
{
    double a, valence, t;
};

QVector<FilePixel> readMapFile(const QString &path)
{
    QVector<FilePixel> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    bool header = true;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (header) {
            header = !line.isEmpty();
            continue;
        }
        const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (t.size() == 5)
            out.append({t.at(2).toDouble(), t.at(3).toDouble(), t.at(4).toDouble()});
    }
    return out;
}

} // namespace

class TestMapPicture : public QObject
{
    Q_OBJECT

private slots:
    void publishedTablesAndMaskColours_data();
    void publishedTablesAndMaskColours();
    void keysRoundTrip();
    void scaleEntries_data();
    void scaleEntries();
    void exampleColoursFollowValences();
    void maskedAndNonFinitePixelsTakeTheMaskColour();
    void sigmaQuantitiesAndMask();
    void flagsQuantityColoursEachKind();
    void autoRangeIsFirstToNinetyNinthPercentile_data();
    void autoRangeIsFirstToNinetyNinthPercentile();
    void geometryFromAxisComments_data();
    void geometryFromAxisComments();
    void regionStatsMatchTheWrittenMapFile();
    void lassoSelectsPixelCentresInside();
    void valueRangeAndUnmaskedHistograms();
};

void TestMapPicture::publishedTablesAndMaskColours_data()
{
    QTest::addColumn<ColorMap::Kind>("kind");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("middle"); // entry 128
    QTest::addColumn<quint32>("last");
    // Viridis #440154 .. #fde725 and cividis #00224e .. #fee838, as published.
    QTest::newRow("viridis") << ColorMap::Viridis << rgb(68, 1, 84) << rgb(33, 145, 140) << rgb(253, 231, 37);
    QTest::newRow("cividis") << ColorMap::Cividis << rgb(0, 34, 78) << rgb(125, 124, 120) << rgb(254, 232, 56);
    QTest::newRow("grey") << ColorMap::Grey << rgb(0, 0, 0) << rgb(128, 128, 128) << rgb(255, 255, 255);
    QTest::newRow("diverging") << ColorMap::Diverging << rgb(59, 76, 192) << rgb(221, 221, 221) << rgb(180, 4, 38);
}

void TestMapPicture::publishedTablesAndMaskColours()
{
    QFETCH(ColorMap::Kind, kind);
    QFETCH(quint32, first);
    QFETCH(quint32, middle);
    QFETCH(quint32, last);
    const quint32 *t = ColorMap::table(kind);
    QCOMPARE(t[0], first);
    QCOMPARE(t[128], middle);
    QCOMPARE(t[ColorMap::kSize - 1], last);
    // The mask colour is far from every entry of every map, not only of its own: a masked
    // pixel never looks like a value, whichever map is shown.
    const quint32 mask = ColorMap::maskColor(kind);
    const auto channel = [](quint32 c, int shift) { return double(c >> shift & 255); };
    for (int k = 0; k < ColorMap::kKinds; ++k) {
        const quint32 *other = ColorMap::table(ColorMap::Kind(k));
        for (int i = 0; i < ColorMap::kSize; ++i) {
            const double distance =
                std::hypot(channel(mask, 16) - channel(other[i], 16), channel(mask, 8) - channel(other[i], 8),
                           channel(mask, 0) - channel(other[i], 0));
            QVERIFY2(distance > 120, qPrintable(QString("map %1, entry %2").arg(k).arg(i)));
        }
    }
    // Lightness (here the luma) rises through the uniform maps, as they promise.
    if (kind == ColorMap::Viridis || kind == ColorMap::Cividis) {
        const auto luma = [](quint32 c) {
            return 0.299 * (c >> 16 & 255) + 0.587 * (c >> 8 & 255) + 0.114 * (c & 255);
        };
        for (int i = 8; i < ColorMap::kSize; i += 8)
            QVERIFY2(luma(t[i]) > luma(t[i - 8]), qPrintable(QString::number(i)));
    }
}

void TestMapPicture::keysRoundTrip()
{
    for (int i = 0; i < ColorMap::kKinds; ++i) {
        bool ok = false;
        QCOMPARE(ColorMap::kindOf(ColorMap::key(ColorMap::Kind(i)), &ok), ColorMap::Kind(i));
        QVERIFY(ok);
    }
    bool ok = true;
    QCOMPARE(ColorMap::kindOf("jet", &ok), ColorMap::Viridis);
    QVERIFY(!ok);
}

void TestMapPicture::scaleEntries_data()
{
    QTest::addColumn<ColorMap::Kind>("kind");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("entry");
    // Range 2 .. 3: each of the 256 entries covers 1/256.
    QTest::newRow("from") << ColorMap::Viridis << 0.0 << 2.0 << 0;
    QTest::newRow("below the range") << ColorMap::Viridis << 0.0 << -1e300 << 0;
    QTest::newRow("just below an entry's edge") << ColorMap::Viridis << 0.0 << 2 + 63.999 / 256 << 63;
    QTest::newRow("an entry's edge") << ColorMap::Viridis << 0.0 << 2 + 64.0 / 256 << 64;
    QTest::newRow("to") << ColorMap::Viridis << 0.0 << 3.0 << 255;
    QTest::newRow("above the range") << ColorMap::Grey << 0.0 << 1e300 << 255;
    // Diverging around 2.8: 2 .. 2.8 over entries 0 .. 127, 2.8 .. 3 over 128 .. 255.
    QTest::newRow("diverging, centre") << ColorMap::Diverging << 2.8 << 2.8 << 128;
    QTest::newRow("diverging, half-way below") << ColorMap::Diverging << 2.8 << 2.4 << 64;
    QTest::newRow("diverging, half-way above") << ColorMap::Diverging << 2.8 << 2.9 << 192;
    QTest::newRow("diverging, centre outside: middle") << ColorMap::Diverging << 7.0 << 2.5 << 128;
}

void TestMapPicture::scaleEntries()
{
    QFETCH(ColorMap::Kind, kind);
    QFETCH(double, centre);
    QFETCH(double, value);
    QFETCH(int, entry);
    const MapColorScale scale(kind, {2, 3}, centre);
    QCOMPARE(scale.entry(value), entry);
    QCOMPARE(scale.color(value), ColorMap::table(kind)[entry]);
}

void TestMapPicture::exampleColoursFollowValences()
{
    const SyntheticData sample;
    const MapPictureData data = SyntheticMap::make(sample);
    QCOMPARE(data.points.size(), 32 * 32);
    MapPicture::Settings settings;
    // 2.25 and 2.75 lie well inside entries 63 and 191 of a range that starts at 2.001.
    settings.scale = MapColorScale(ColorMap::Viridis, {2.001, 3.001});
    QVector<quint32> image(32 * 40, 0); // a stride longer than a row
    MapPicture::render(data, settings, image.data(), 40);
    const quint32 *viridis = ColorMap::table(ColorMap::Viridis);
    int inside = 0, outside = 0;
    for (int iy = 0; iy < 32; ++iy) {
        for (int ix = 0; ix < 32; ++ix) {
            const bool disc = sample.fraction(ix, iy) == SyntheticData::kDiscA;
            const quint32 c = image.at(iy * 40 + ix);
            QCOMPARE(c, disc ? viridis[63] : viridis[191]);
            QCOMPARE(c, MapPicture::colorAt(data, settings, iy * 32 + ix));
            ++(disc ? inside : outside);
        }
        QCOMPARE(image.at(iy * 40 + 32), 0u); // beyond the row: untouched
    }
    QVERIFY(inside > 150 && outside > 500);
    // The disc's centre and a corner, by name.
    QCOMPARE(image.at(15 * 40 + 11), viridis[63]);
    QCOMPARE(image.at(0), viridis[191]);
}

void TestMapPicture::maskedAndNonFinitePixelsTakeTheMaskColour()
{
    MapPictureData data = SyntheticMap::make();
    data.points[5 * 32 + 30].a = std::nan("");
    MapPicture::Settings settings;
    settings.scale = MapColorScale(ColorMap::Cividis, {2.001, 3.001});
    settings.mask.minThickness = 0.6; // t/ts rises from 0.5 (row 0) to 1 (row 31)
    const quint32 mask = ColorMap::maskColor(ColorMap::Cividis);
    const quint32 background = ColorMap::table(ColorMap::Cividis)[191];
    QCOMPARE(MapPicture::colorAt(data, settings, 0), mask);             // t/ts 0.5
    QCOMPARE(MapPicture::colorAt(data, settings, 31 * 32), background); // t/ts 1
    QCOMPARE(MapPicture::colorAt(data, settings, 5 * 32 + 30), mask);   // a not a number
    // A valence outside the range, when the mask asks for it: the disc goes.
    settings.mask.minThickness = -INFINITY;
    settings.mask.outsideValenceRange = true;
    settings.mask.valenceRange = {2.5, 3};
    QCOMPARE(MapPicture::colorAt(data, settings, 15 * 32 + 11), mask);
    QCOMPARE(MapPicture::colorAt(data, settings, 31 * 32), background);
    // The absorbance quantity with no absorbance known: every pixel masked.
    data.absorbance.clear();
    settings.quantity = MapQuantity::Absorbance;
    QVector<quint32> image(32 * 32);
    MapPicture::render(data, settings, image.data(), 32);
    QVERIFY(std::all_of(image.begin(), image.end(), [&](quint32 c) { return c == mask; }));
    // A mask plane and the rule agree; masked pixels are 1.
    settings.mask.outsideValenceRange = false;
    settings.mask.minThickness = 0.6;
    const QVector<quint8> plane = settings.mask.plane(data);
    QCOMPARE(plane.size(), 32 * 32);
    QCOMPARE(plane.at(0), quint8(1));
    QCOMPARE(plane.at(31 * 32), quint8(0));
    QCOMPARE(plane.at(5 * 32 + 30), quint8(1));
    // The picture's own pass writes the same plane.
    QVector<quint8> fromPicture(32 * 32, 7);
    MapPicture::render(data, settings, image.data(), 32, fromPicture.data());
    QCOMPARE(fromPicture, plane);
}

// sigma(valence) is |v1 - v2| sigma(a); the mask "sigma(valence) above a threshold" hides
// the pixels above it and those whose sigma is not known; the picture's pass agrees with
// the rule and with value().
void TestMapPicture::sigmaQuantitiesAndMask()
{
    MapPictureData data = SyntheticMap::make();
    QVERIFY(!data.has(MapQuantity::SigmaValence) && !data.has(MapQuantity::SigmaThickness));
    QVERIFY(std::isnan(data.value(MapQuantity::SigmaValence, 0)));
    const int n = data.nx * data.ny;
    data.v1 = 2;
    data.v2 = 4; // |v1 - v2| = 2
    for (int k = 0; k < n; ++k) {
        data.sigmaA.append(0.001 * (k % 10));
        data.sigmaT.append(0.5 * k);
    }
    data.sigmaA[2] = std::nan(""); // not known
    QVERIFY(data.has(MapQuantity::SigmaValence) && data.has(MapQuantity::SigmaThickness));
    QCOMPARE(data.value(MapQuantity::SigmaValence, 3), 0.006);
    QCOMPARE(data.value(MapQuantity::SigmaThickness, 3), 1.5);

    MapMaskRule rule;
    rule.sigmaValenceAbove = true;
    rule.maxSigmaValence = 0.01; // 2 * 0.001 * (k % 10) above it from k % 10 = 6 on
    const QVector<quint8> plane = rule.plane(data);
    for (int k : {0, 2, 5, 6, 7, 12, 15, 16})
        QCOMPARE(plane.at(k), quint8(k == 2 || k % 10 >= 6 ? 1 : 0));
    for (MapQuantity q : {MapQuantity::SigmaValence, MapQuantity::SigmaThickness}) {
        QVector<double> shown(n);
        QVector<quint8> mask(n, 7);
        MapPicture::values(data, q, rule, shown.data(), mask.data());
        QCOMPARE(mask, plane);
        for (int k = 0; k < n; ++k) {
            if (plane[k])
                QVERIFY(std::isnan(shown[k]));
            else
                QCOMPARE(shown[k], data.value(q, k));
        }
    }
}

// The flags quantity: which pixels get which flag (a outside by more than 3 sigma, the
// valence outside the references'), one colour for each combination, the mask colour for
// a pixel the mask hides or whose a is not a number; the colour map chosen does not matter.
void TestMapPicture::flagsQuantityColoursEachKind()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Pixel
    {
        double a, sigmaA, t;
        unsigned flags;
        bool masked;
    };
    const Pixel pixels[] = {
        {0.4, 0.01, 1, 0, false},                           // inside
        {1.025, 0.01, 1, 0, false},                         // just outside, within 3 sigma
        {-0.04, 0.01, 1, TrustFlags::PixelAOutside, false}, // beyond 3 sigma
        {2.14711, 0.00844, 1, TrustFlags::PixelAOutside | TrustFlags::PixelValenceOutside, false}, // far
        {1.2, 0.1, 1, TrustFlags::PixelValenceOutside, false}, // within 3 sigma, valence 1.8 outside
        {-0.2, nan, 1, TrustFlags::PixelAOutside | TrustFlags::PixelValenceOutside, false}, // no sigma: 0.05
        {nan, 0.01, 1, TrustFlags::PixelAOutside, true},                                    // not a number
        {5, 0.01, 0.05, TrustFlags::PixelAOutside | TrustFlags::PixelValenceOutside, true}, // t/ts masked
    };
    const int n = int(std::size(pixels));
    MapPictureData data;
    data.nx = n;
    data.ny = 1;
    data.v1 = 3; // the references either way round
    data.v2 = 2;
    for (int k = 0; k < n; ++k) {
        data.points.append({double(k), 0, pixels[k].a, pixels[k].t});
        data.sigmaA.append(pixels[k].sigmaA);
        data.sigmaT.append(0.01);
    }
    PictureChoice choice;
    choice.quantity = MapQuantity::Flags;
    choice.thicknessBelow = 0.1;
    for (ColorMap::Kind kind : {ColorMap::Viridis, ColorMap::Diverging}) {
        choice.colours = kind;
        const MapPicture::Settings settings = choice.settings(data, {});
        QVERIFY(settings.scale.flags());
        QVector<quint32> colours(n);
        QVector<quint8> mask(n);
        MapPicture::render(data, settings, colours.data(), n, mask.data());
        for (int k = 0; k < n; ++k) {
            QCOMPARE(data.flags(k), pixels[k].flags);
            QCOMPARE(data.value(MapQuantity::Flags, k), double(pixels[k].flags));
            QCOMPARE(bool(mask[k]), pixels[k].masked);
            QCOMPARE(colours[k],
                     pixels[k].masked ? ColorMap::maskColor(kind) : MapColorScale::flagColor(pixels[k].flags));
            QCOMPARE(MapPicture::colorAt(data, settings, k), colours[k]);
        }
    }
    // Each combination apart from the others and from the mask.
    QSet<quint32> seen{ColorMap::maskColor(ColorMap::Viridis)};
    for (unsigned bits = 0; bits < unsigned(MapColorScale::kFlagColours); ++bits)
        seen.insert(MapColorScale::flagColor(bits));
    QCOMPARE(seen.size(), MapColorScale::kFlagColours + 1);
    // Without sigma (no counting noise) a pixel is judged by the tolerance alone.
    data.sigmaA.clear();
    data.sigmaT.clear();
    QCOMPARE(data.flags(2), 0u);
    QCOMPARE(data.flags(4), unsigned(TrustFlags::PixelAOutside | TrustFlags::PixelValenceOutside));
}

void TestMapPicture::autoRangeIsFirstToNinetyNinthPercentile_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QVector<double> hundredOne;
    for (int i = 101; i >= 1; --i)
        hundredOne.append(i);
    QTest::newRow("1 .. 101: ranks 1 and 99 exactly") << hundredOne << 2.0 << 100.0;
    QVector<double> withNonFinite = hundredOne;
    withNonFinite << std::nan("") << INFINITY << -INFINITY;
    QTest::newRow("non-finite values left out") << withNonFinite << 2.0 << 100.0;
    QTest::newRow("interpolated: 0, 10") << QVector<double>{10, 0} << 0.1 << 9.9;
    QTest::newRow("one value: +- 0.5") << QVector<double>{2.5} << 2.0 << 3.0;
    QTest::newRow("all alike: +- 0.5") << QVector<double>(50, 7.0) << 6.5 << 7.5;
    QTest::newRow("nothing finite: invalid") << QVector<double>{std::nan("")} << std::nan("") << std::nan("");
}

void TestMapPicture::autoRangeIsFirstToNinetyNinthPercentile()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, from);
    QFETCH(double, to);
    MapPictureData data;
    data.nx = values.size();
    data.ny = 1;
    data.points.resize(values.size());
    for (int i = 0; i < values.size(); ++i)
        data.points[i].t = values.at(i);
    const MapRange r = MapRange::percentiles(data, MapQuantity::Thickness);
    if (std::isnan(from)) {
        QVERIFY(!r.valid());
        return;
    }
    QVERIFY(r.valid());
    QVERIFY2(std::fabs(r.from - from) < 1e-12, qPrintable(QString::number(r.from, 'g', 17)));
    QVERIFY2(std::fabs(r.to - to) < 1e-12, qPrintable(QString::number(r.to, 'g', 17)));
}

void TestMapPicture::geometryFromAxisComments_data()
{
    QTest::addColumn<QStringList>("comments");
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<double>("xStep");
    QTest::addColumn<double>("yStep");
    const QStringList example = {"# sample", "# AXIS 0 : X [mm] n= 4", "# axis 1 : Y (um) n= 3", "# ENERGY = 8390"};
    QTest::newRow("example") << example << 4 << 3 << "X [mm]"
                             << "Y [um]" << 0.005 << 0.005;
    QTest::newRow("no axis comments: pixels") << QStringList{"# nothing"} << 4 << 3 << "x"
                                              << "y" << 0.005 << 0.005;
    QTest::newRow("one pixel wide: counts pixels") << example << 1 << 3 << "X"
                                                   << "Y [um]" << 1.0 << 0.005;
    QTest::newRow("seven tokens are no axis comment") << QStringList{"# AXIS 0 : X [mm] n=4"} << 4 << 3 << "x"
                                                      << "y" << 0.005 << 0.005;
}

void TestMapPicture::geometryFromAxisComments()
{
    QFETCH(QStringList, comments);
    QFETCH(int, nx);
    QFETCH(int, ny);
    QFETCH(QString, xTitle);
    QFETCH(QString, yTitle);
    QFETCH(double, xStep);
    QFETCH(double, yStep);
    // Positions as the example writes them: 0.005 mm apart from (0.1, 0.2).
    QVector<MapPoint> points;
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            points.append({0.1 + 0.005 * ix, 0.2 + 0.005 * iy, 0, 0});
    const MapGeometry g = MapGeometry::of(comments, points, nx, ny);
    QCOMPARE(g.x.title(QStringLiteral("x")), xTitle);
    QCOMPARE(g.y.title(QStringLiteral("y")), yTitle);
    QCOMPARE(g.x.count, nx);
    QVERIFY(std::fabs(g.x.step - xStep) < 1e-15);
    QVERIFY(std::fabs(g.y.step - yStep) < 1e-15);
    if (xStep != 1.0) {
        QCOMPARE(g.x.start, 0.1);
        QVERIFY(std::fabs(g.x.position(nx - 1) - (0.1 + 0.005 * (nx - 1))) < 1e-15);
        QVERIFY(std::fabs(g.x.index(0.11) - 2) < 1e-12);
    } else {
        QCOMPARE(g.x.start, 0.0);
    }
}

void TestMapPicture::regionStatsMatchTheWrittenMapFile()
{
    const MapPictureData data = SyntheticMap::make();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.txt"));
    QVERIFY(MapFile::write(path, data.comments, data.nx, data.ny, data.points, data.v1, data.v2));
    const QVector<FilePixel> file = readMapFile(path);
    QCOMPARE(file.size(), 32 * 32);

    // A rectangle across the disc's edge, t/ts below 0.7 masked: valence and t/ts both
    // vary inside it.
    const QVector<quint8> region = MapRegion::rectangle(32, 32, 20, 25, 4, 9);
    QCOMPARE(MapRegion::count(region), qint64(17 * 17));
    MapMaskRule rule;
    rule.minThickness = 0.7;
    const RegionStats s = RegionStats::of(data, region, rule.plane(data));

    qint64 n = 0;
    double sumV = 0, sumT = 0;
    QVector<int> picked;
    for (int iy = 9; iy <= 25; ++iy)
        for (int ix = 4; ix <= 20; ++ix)
            if (file.at(iy * 32 + ix).t >= 0.7)
                picked.append(iy * 32 + ix);
    for (int k : picked) {
        ++n;
        sumV += file.at(k).valence;
        sumT += file.at(k).t;
    }
    const double meanV = sumV / n, meanT = sumT / n;
    double sqV = 0, sqT = 0;
    for (int k : picked) {
        sqV += (file.at(k).valence - meanV) * (file.at(k).valence - meanV);
        sqT += (file.at(k).t - meanT) * (file.at(k).t - meanT);
    }
    QCOMPARE(s.count, n);
    QVERIFY2(n > 100 && n < 17 * 17, qPrintable(QString::number(n)));
    // The file keeps six significant digits.
    QVERIFY(std::fabs(s.meanValence - meanV) < 1e-5);
    QVERIFY(std::fabs(s.meanThickness - meanT) < 1e-5);
    QVERIFY(std::fabs(s.sdValence - std::sqrt(sqV / (n - 1))) < 1e-5);
    QVERIFY(std::fabs(s.sdThickness - std::sqrt(sqT / (n - 1))) < 1e-5);
    QVERIFY(s.sdValence > 0.1 && s.sdThickness > 0.01);

    // Empty and single-pixel regions.
    const RegionStats none = RegionStats::of(data, QVector<quint8>(32 * 32, 0), {});
    QCOMPARE(none.count, qint64(0));
    QVERIFY(std::isnan(none.meanValence) && std::isnan(none.sdValence));
    const RegionStats one = RegionStats::of(data, MapRegion::rectangle(32, 32, 11, 15, 11, 15), {});
    QCOMPARE(one.count, qint64(1));
    QVERIFY(std::fabs(one.meanValence - file.at(15 * 32 + 11).valence) < 1e-5);
    QVERIFY(std::isnan(one.sdValence));
}

void TestMapPicture::lassoSelectsPixelCentresInside()
{
    // A square lasso around pixels 2..5 x 1..3 selects what the rectangle does.
    const QVector<QPointF> square = {{1.5, 0.5}, {5.5, 0.5}, {5.5, 3.5}, {1.5, 3.5}};
    QCOMPARE(MapRegion::polygon(8, 6, square), MapRegion::rectangle(8, 6, 2, 1, 5, 3));
    // A triangle with its right angle at (0, 0): pixel centres with ix + iy <= 3, edges
    // on the centres included on the left and top, left out on the hypotenuse's far side.
    const QVector<quint8> triangle = MapRegion::polygon(8, 6, {{-0.5, -0.5}, {4.5, -0.5}, {-0.5, 4.5}});
    for (int iy = 0; iy < 6; ++iy)
        for (int ix = 0; ix < 8; ++ix)
            QCOMPARE(triangle.at(iy * 8 + ix), quint8(ix + iy < 4 ? 1 : 0));
    // A lasso reaching beyond the map is clipped; two points select nothing.
    QCOMPARE(MapRegion::count(MapRegion::polygon(8, 6, {{-9, -9}, {99, -9}, {99, 99}, {-9, 99}})), qint64(48));
    QCOMPARE(MapRegion::count(MapRegion::polygon(8, 6, {{0, 0}, {5, 5}})), qint64(0));
    QCOMPARE(MapRegion::count(MapRegion::rectangle(8, 6, 50, 50, 60, 60)), qint64(0));
    // The mask image: 255 inside, 0 outside.
    const QByteArray grey = MapRegion::greyImage(MapRegion::rectangle(8, 6, 2, 1, 5, 3));
    QCOMPARE(grey.size(), 48);
    QCOMPARE(quint8(grey.at(1 * 8 + 2)), quint8(255));
    QCOMPARE(quint8(grey.at(0)), quint8(0));
}

void TestMapPicture::valueRangeAndUnmaskedHistograms()
{
    const SyntheticData sample;
    const MapPictureData data = SyntheticMap::make(sample);
    // The valence range 2.2 .. 2.3 of a histogram is the disc.
    const QVector<quint8> disc = MapRegion::valueRange(data, MapQuantity::Valence, 2.2, 2.3);
    qint64 discPixels = 0;
    for (int iy = 0; iy < 32; ++iy)
        for (int ix = 0; ix < 32; ++ix) {
            const bool in = sample.fraction(ix, iy) == SyntheticData::kDiscA;
            discPixels += in;
            QCOMPARE(disc.at(iy * 32 + ix), quint8(in));
        }
    QVERIFY(discPixels > 150);

    Histgram histA, histT;
    histA.layout(1.5, 3.5, QStringLiteral("41"));
    histT.layout(-0.2, 1.2, QStringLiteral("41"));
    MapMaskRule rule;
    rule.minThickness = 0.75;
    const QVector<quint8> mask = rule.plane(data);
    countUnmasked(data, mask, &histA, &histT);
    const qint64 kept = 32 * 32 - MapRegion::count(mask);
    QCOMPARE(qint64(std::accumulate(histA.bins.begin(), histA.bins.end(), 0)), kept);
    QCOMPARE(qint64(std::accumulate(histT.bins.begin(), histT.bins.end(), 0)), kept);
    // Without a mask every pixel counts.
    countUnmasked(data, {}, &histA, nullptr);
    QCOMPARE(std::accumulate(histA.bins.begin(), histA.bins.end(), 0), 32 * 32);
}

QTEST_GUILESS_MAIN(TestMapPicture)
#include "tst_mappicture.moc"
