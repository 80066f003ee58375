#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lcfmap.h"
#include "lcfmapanalysis.h"
#include "mappicture.h"
#include "mapregion.h"

// The LCF map as the window shows it: a region's mean spectrum with its fit, and the LCF
// quantities of the map picture.

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kNx = 7;
constexpr int kNy = 5;
constexpr int kFrames = 24;

double sigmoid(double e, double edge)
{
    return 1 / (1 + std::exp(-(e - edge) / 3));
}

// Frames of pixels that are exact combinations c1 r1 + c2 r2 + c0 + c3 E of two edges 4 eV
// apart, each pixel its own, and one pixel (3, 2) with a value that is not a number.
struct Planes
{
    QVector<double> energies;
    QVector<double> r1, r2;
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;

    Planes()
    {
        for (int f = 0; f < kFrames; ++f) {
            const double e = 8320 + 5 * f;
            energies.append(e);
            r1.append(sigmoid(e, 8350));
            r2.append(sigmoid(e, 8354));
            std::vector<double> plane(size_t(kNx * kNy));
            for (int k = 0; k < kNx * kNy; ++k)
                plane[size_t(k)] = c1(k) * r1.last() + c2(k) * r2.last() + 0.1 + 1e-4 * k * (e - 8375) / 55;
            values.push_back(plane);
        }
        values[5][size_t(2 * kNx + 3)] = kNaN;
        for (const std::vector<double> &plane : values)
            pointers.append(plane.data());
    }
    static double c1(int k) { return 0.2 + 0.02 * k; }
    static double c2(int k) { return 0.9 - 0.01 * k; }
};

QVector<quint8> regionOf(std::initializer_list<int> pixels)
{
    QVector<quint8> region(kNx * kNy, 0);
    for (int k : pixels)
        region[k] = 1;
    return region;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestLcfMapAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void regionSpectrum_data();
    void regionSpectrum();
    void onePixelIsThePixelsFit();
    void refusals();
    void pictureQuantities();

private:
    Planes planes;
};

void TestLcfMapAnalysis::regionSpectrum_data()
{
    QTest::addColumn<QVector<quint8>>("region");
    QTest::addColumn<QVector<int>>("averaged");
    QTest::addColumn<bool>("slope");
    QTest::newRow("one pixel") << regionOf({12}) << QVector<int>{12} << true;
    QTest::newRow("rectangle") << MapRegion::rectangle(kNx, kNy, 1, 1, 4, 3)
                               << QVector<int>{8, 9, 10, 11, 15, 16, 18, 22, 23, 24, 25} << true;
    QTest::newRow("no slope") << regionOf({0, 34}) << QVector<int>{0, 34} << false;
}

// The mean over the region's pixels with a number at every frame, fitted: the coefficients
// of a mean of exact combinations are the mean coefficients, and the fit is the mean.
void TestLcfMapAnalysis::regionSpectrum()
{
    QFETCH(QVector<quint8>, region);
    QFETCH(QVector<int>, averaged);
    QFETCH(bool, slope);
    LcfMapSettings settings;
    settings.slope = slope;
    settings.eMin = 8330;
    QString refusal;
    const LcfMapModel model = LcfMapModel::make(planes.energies, planes.r1, planes.r2, settings, refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    LcfMapAnalysis::RegionSpectrum s;
    QVERIFY2(LcfMapAnalysis::regionSpectrum(planes.pointers, kNx, kNy, planes.energies, model, region, s, refusal),
             qPrintable(refusal));
    QCOMPARE(s.pixels, qint64(averaged.size()));
    QCOMPARE(s.energy.size(), kFrames - 2);
    QCOMPARE(s.energy.first(), 8330.0);
    double c1 = 0, c2 = 0;
    for (int k : averaged) {
        c1 += Planes::c1(k) / averaged.size();
        c2 += Planes::c2(k) / averaged.size();
    }
    for (int i = 0; i < s.energy.size(); ++i) {
        double mean = 0;
        for (int k : averaged)
            mean += planes.values[size_t(model.frames[i])][size_t(k)];
        QVERIFY(std::abs(s.mean[i] - mean / averaged.size()) < 1e-14);
        QVERIFY(std::abs(s.fit[i] - s.mean[i]) < (slope ? 1e-12 : 5e-3));
        QCOMPARE(s.scaled1[i], s.coefficients[0] * planes.r1[model.frames[i]]);
        QCOMPARE(s.scaled2[i], s.coefficients[1] * planes.r2[model.frames[i]]);
    }
    if (slope) {
        QVERIFY(std::abs(s.coefficients[0] - c1) < 1e-10);
        QVERIFY(std::abs(s.coefficients[1] - c2) < 1e-10);
    }
    QCOMPARE(s.numbers.fittedPixels, qint64(1));
    QVERIFY(sameBits(s.numbers.edgeJump.front(), s.coefficients[0] + s.coefficients[1]));
    QVERIFY(sameBits(s.numbers.a.front(), s.coefficients[0] / (s.coefficients[0] + s.coefficients[1])));
}

// A region of one pixel is that pixel's spectrum: its fit is the map's at the pixel, to the bit.
void TestLcfMapAnalysis::onePixelIsThePixelsFit()
{
    LcfMapSettings settings;
    LcfMapResult map;
    QString refusal;
    QVERIFY(LcfMap::fromPlanes(planes.pointers, kNx, kNy, planes.energies, planes.r1, planes.r2, settings, nullptr, map,
                               refusal));
    const LcfMapModel model = LcfMapModel::make(planes.energies, planes.r1, planes.r2, settings, refusal);
    for (int k : {0, 9, 33}) {
        LcfMapAnalysis::RegionSpectrum s;
        QVERIFY(LcfMapAnalysis::regionSpectrum(planes.pointers, kNx, kNy, planes.energies, model, regionOf({k}), s,
                                               refusal));
        const LcfMapResult &n = s.numbers;
        for (const auto &[one, all] :
             {std::make_pair(&n.a, &map.a), std::make_pair(&n.valence, &map.valence),
              std::make_pair(&n.edgeJump, &map.edgeJump), std::make_pair(&n.sigmaA, &map.sigmaA),
              std::make_pair(&n.reducedChi2, &map.reducedChi2), std::make_pair(&n.rFactor, &map.rFactor)})
            QVERIFY2(sameBits(one->front(), (*all)[size_t(k)]), qPrintable(QString("pixel %1").arg(k)));
    }
}

void TestLcfMapAnalysis::refusals()
{
    QString refusal;
    const LcfMapModel model = LcfMapModel::make(planes.energies, planes.r1, planes.r2, LcfMapSettings(), refusal);
    LcfMapAnalysis::RegionSpectrum s;
    // Only the pixel without a number at every frame.
    QVERIFY(!LcfMapAnalysis::regionSpectrum(planes.pointers, kNx, kNy, planes.energies, model, regionOf({2 * kNx + 3}),
                                            s, refusal));
    QVERIFY2(refusal.contains("no pixel"), qPrintable(refusal));
    QVERIFY(!LcfMapAnalysis::regionSpectrum(planes.pointers, kNx, kNy, planes.energies, model, QVector<quint8>(3, 1), s,
                                            refusal));
    QVERIFY2(refusal.contains("size"), qPrintable(refusal));
}

// The LCF quantities are offered, and read, only with an LCF map of the picture's size;
// without a point map its own values alone leave a pixel out.
void TestLcfMapAnalysis::pictureQuantities()
{
    auto lcf = std::make_shared<LcfMapResult>();
    QString refusal;
    QVERIFY(LcfMap::fromPlanes(planes.pointers, kNx, kNy, planes.energies, planes.r1, planes.r2, LcfMapSettings(),
                               nullptr, *lcf, refusal));
    MapPictureData data;
    data.nx = kNx;
    data.ny = kNy;
    data.v1 = 2;
    data.v2 = 3;
    for (int k = 0; k < kNx * kNy; ++k)
        data.points.append(MapPoint{0, 0, 0.5, 1.0});
    QVERIFY(!data.has(MapQuantity::LcfA) && !data.has(MapQuantity::ValenceDifference));
    QVERIFY(std::isnan(data.value(MapQuantity::LcfA, 0)));
    data.lcf = lcf;
    for (int q = int(MapQuantity::LcfA); q < kMapQuantities; ++q)
        QVERIFY(data.has(MapQuantity(q)));
    QCOMPARE(data.value(MapQuantity::LcfA, 4), lcf->a[4]);
    QCOMPARE(data.value(MapQuantity::LcfRFactor, 4), lcf->rFactor[4]);
    QCOMPARE(data.value(MapQuantity::ValenceDifference, 4),
             LcfMap::valenceDifference({2.5}, {lcf->valence[4]}).front());
    const int nanPixel = 2 * kNx + 3;
    QVERIFY(std::isnan(data.value(MapQuantity::ValenceDifference, nanPixel)));

    // The fast path of the picture gives the same values.
    std::vector<double> values(size_t(kNx * kNy));
    for (MapQuantity q : {MapQuantity::LcfEdgeJump, MapQuantity::ValenceDifference}) {
        MapPicture::values(data, q, MapMaskRule(), values.data());
        for (int k = 0; k < kNx * kNy; ++k)
            QVERIFY(sameBits(values[size_t(k)], data.value(q, k)) ||
                    (std::isnan(values[size_t(k)]) && std::isnan(data.value(q, k))));
    }

    // Alone, the LCF map shows every pixel it fitted; another size is no LCF map of these pixels.
    MapPictureData alone;
    alone.nx = kNx;
    alone.ny = kNy;
    alone.lcf = lcf;
    QVERIFY(!alone.has(MapQuantity::ValenceDifference));
    MapPicture::values(alone, MapQuantity::LcfA, MapMaskRule(), values.data());
    QCOMPARE(values[0], lcf->a[0]);
    QVERIFY(std::isnan(values[size_t(nanPixel)]));
    alone.nx = kNx - 1;
    QVERIFY(!alone.has(MapQuantity::LcfA));
}

QTEST_GUILESS_MAIN(TestLcfMapAnalysis)
#include "tst_lcfmapanalysis.moc"
