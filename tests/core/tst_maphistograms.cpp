/*
 * Checks MapHistograms on a 3 x 2 map built by mapOf. It tests which pair of quantities is
 * histogrammed for the shown quantity and for the maps present, how layoutToData places bins over
 * the finite values, and how countFinite counts the values of pixels a mask leaves in. kValence
 * holds a NaN and kJump an infinity, so each case also checks that non-finite values take no part
 * in either the layout or the counts.
 */
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#include "lcfmap.h"
#include "maphistograms.h"

// The histograms of a shown map quantity: which quantities they count, their bins over the
// data, and the counts over the pixels a mask leaves.

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A 3 x 2 map whose LCF valence and edge jump are the given values, the point map's a all
// 0.5 (valence 2.5 between 2 and 3) unless withPoints is false.
MapPictureData mapOf(const std::vector<double> &valence, const std::vector<double> &edgeJump, bool withPoints = true)
{
    MapPictureData data;
    data.nx = 3;
    data.ny = 2;
    if (withPoints)
        data.points = QVector<MapPoint>(6, MapPoint{0, 0, 0.5, 1.0});
    auto lcf = std::make_shared<LcfMapResult>();
    lcf->nx = 3;
    lcf->ny = 2;
    lcf->valence = valence;
    lcf->edgeJump = edgeJump;
    // The other LCF planes are zero-filled to the six pixels, so only valence and edge jump carry
    // data.
    lcf->a = lcf->sigmaA = lcf->reducedChi2 = lcf->rFactor = std::vector<double>(6, 0.0);
    data.lcf = lcf;
    return data;
}

// Pixel 2's valence is NaN and pixel 1's edge jump is infinite, so the finite pixels differ
// between the two planes.
const std::vector<double> kValence = {2.2, 2.4, kNaN, 2.6, 2.8, 3.0};
const std::vector<double> kJump = {0.1, kInf, 0.3, 0.5, 0.9, 0.7};

} // namespace

// Lets std::vector<double> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::vector<double>)

class TestMapHistograms : public QObject
{
    Q_OBJECT

private slots:
    void quantitiesOfShown_data();
    void quantitiesOfShown();
    void layoutToData_data();
    void layoutToData();
    void countsFiniteValuesLeftIn_data();
    void countsFiniteValuesLeftIn();
};

void TestMapHistograms::quantitiesOfShown_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<bool>("points");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    const int v = int(MapQuantity::Valence), t = int(MapQuantity::Thickness);
    const int lv = int(MapQuantity::LcfValence), ej = int(MapQuantity::LcfEdgeJump);
    const int d = int(MapQuantity::ValenceDifference);
    // Point-map quantities pair valence with thickness, LCF quantities pair LCF valence with edge
    // jump, and the difference pairs with edge jump. Without a point map the difference falls back
    // to valence and thickness, and so does an LCF quantity without an LCF map.
    QTest::newRow("valence") << v << true << true << v << t;
    QTest::newRow("flags") << int(MapQuantity::Flags) << true << true << v << t;
    QTest::newRow("sigma(valence)") << int(MapQuantity::SigmaValence) << true << true << v << t;
    QTest::newRow("LCF a") << int(MapQuantity::LcfA) << true << true << lv << ej;
    QTest::newRow("LCF valence") << lv << true << true << lv << ej;
    QTest::newRow("LCF edge jump") << ej << true << true << lv << ej;
    QTest::newRow("LCF sigma(a)") << int(MapQuantity::LcfSigmaA) << true << true << lv << ej;
    QTest::newRow("LCF chi2") << int(MapQuantity::LcfReducedChi2) << true << true << lv << ej;
    QTest::newRow("LCF R") << int(MapQuantity::LcfRFactor) << true << true << lv << ej;
    QTest::newRow("difference") << d << true << true << d << ej;
    QTest::newRow("LCF alone") << int(MapQuantity::LcfA) << true << false << lv << ej;
    QTest::newRow("difference without point map") << d << true << false << v << t;
    QTest::newRow("LCF quantity, no LCF map") << lv << false << true << v << t;
}

void TestMapHistograms::quantitiesOfShown()
{
    QFETCH(int, shown);
    QFETCH(bool, lcf);
    QFETCH(bool, points);
    QFETCH(int, first);
    QFETCH(int, second);
    MapPictureData data = mapOf(kValence, kJump, points);
    if (!lcf)
        data.lcf.reset();
    const MapHistogramQuantities q = MapHistogramQuantities::of(data, MapQuantity(shown));
    QCOMPARE(int(q.first), first);
    QCOMPARE(int(q.second), second);
    // pointMap() must be true exactly when the first quantity is the point valence, in every row.
    QCOMPARE(q.pointMap(), first == int(MapQuantity::Valence));
}

void TestMapHistograms::layoutToData_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<double>("firstCentre");
    QTest::addColumn<double>("lastCentre");
    QTest::addColumn<int>("binCount");
    const int jump = int(MapQuantity::LcfEdgeJump), difference = int(MapQuantity::ValenceDifference);
    // The infinity and the NaN take no part.
    QTest::newRow("least to greatest") << kJump << jump << false << "9" << 0.1 << 0.9 << 9;
    QTest::newRow("boxes as typed") << kJump << jump << false << "5.7" << 0.1 << 0.9 << 5;
    // Point valence 2.5 less 2.2 .. 3.0: -0.5 .. 0.3, centred on the greatest |d|.
    QTest::newRow("centred difference") << kValence << difference << true << "11" << -0.5 << 0.5 << 11;
    // The single finite value 0.4 spreads to centres 0.4 - 0.5 and 0.4 + 0.5.
    QTest::newRow("one value") << std::vector<double>{kNaN, kNaN, 0.4, kNaN, 0.4, kNaN} << jump << false << "3" << -0.1
                               << 0.9 << 3;
    // A zero difference everywhere also gets centres of -0.5 and 0.5.
    QTest::newRow("centred zero") << std::vector<double>(6, 2.5) << difference << true << "3" << -0.5 << 0.5 << 3;
    // With no finite value there are no bins, and the NaN centres are never used.
    QTest::newRow("no finite value") << std::vector<double>(6, kNaN) << jump << false << "10" << kNaN << kNaN << 0;
}

void TestMapHistograms::layoutToData()
{
    QFETCH(std::vector<double>, values);
    QFETCH(int, quantity);
    QFETCH(bool, centred);
    QFETCH(QString, boxes);
    QFETCH(double, firstCentre);
    QFETCH(double, lastCentre);
    QFETCH(int, binCount);
    // The same values serve as both LCF valence and edge jump. For the difference, they are
    // subtracted from the point valence 2.5.
    const MapPictureData data = mapOf(values, values);
    Histgram h;
    MapHistograms::layoutToData(h, data, MapQuantity(quantity), boxes, centred);
    QCOMPARE(h.binCount, binCount);
    QCOMPARE(h.bins.size(), binCount);
    // With no bins, the edges are not compared.
    if (binCount == 0)
        return;
    Histgram expected;
    // The reference is what layout gives for the expected first and last centres with the same box
    // text, so "5.7" must give 5 bins in both.
    expected.layout(firstCentre, lastCentre, boxes);
    QCOMPARE(h.lowEdge, expected.lowEdge);
    QCOMPARE(h.binWidth, expected.binWidth);
    QCOMPARE(h.highEdge, expected.highEdge);
}

void TestMapHistograms::countsFiniteValuesLeftIn_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QVector<quint8>>("leftOut");
    QTest::addColumn<QVector<int>>("bins");
    QTest::addColumn<int>("maxCount");
    // Edge jump 0.1, inf, 0.3, 0.5, 0.9, 0.7 in bins of 0.2 centred on 0.1 .. 0.9.
    const int jump = int(MapQuantity::LcfEdgeJump);
    QTest::newRow("all") << jump << QVector<quint8>() << QVector<int>{1, 1, 1, 1, 1} << 1;
    // A 1 leaves a pixel out. Dropping 0.1 and 0.5 leaves 0.3, 0.7 and 0.9 in bins 1, 3 and 4,
    // while the infinity falls in no bin.
    QTest::newRow("masked") << jump << QVector<quint8>{1, 0, 0, 1, 0, 0} << QVector<int>{0, 1, 0, 1, 1} << 1;
    // Pixels past the end of a short mask are counted, so only pixel 0 with 0.1 is dropped.
    QTest::newRow("short mask") << jump << QVector<quint8>{1} << QVector<int>{0, 1, 1, 1, 1} << 1;
    QTest::newRow("all masked") << jump << QVector<quint8>(6, 1) << QVector<int>(5, 0) << 0;
    // Valence 2.2, 2.4, NaN, 2.6, 2.8, 3.0 in bins of 0.2 centred on 2.2 .. 3.0.
    QTest::newRow("valence") << int(MapQuantity::LcfValence) << QVector<quint8>{0, 0, 0, 0, 0, 1}
                             << QVector<int>{1, 1, 1, 1, 0} << 1;
}

void TestMapHistograms::countsFiniteValuesLeftIn()
{
    QFETCH(int, quantity);
    QFETCH(QVector<quint8>, leftOut);
    QFETCH(QVector<int>, bins);
    QFETCH(int, maxCount);
    const MapPictureData data = mapOf(kValence, kJump);
    Histgram h;
    // Five boxes span the least to the greatest finite value, 0.2 wide for the edge jump.
    MapHistograms::layoutToData(h, data, MapQuantity(quantity), "5");
    h.add(0.5); // counts from before are set to 0
    // countFinite must replace the earlier count, so the bins hold only this call's values.
    MapHistograms::countFinite(h, data, MapQuantity(quantity), leftOut);
    QCOMPARE(h.bins, bins);
    // maxCount is the tallest bin: 1 when any value is counted and 0 when every pixel is left out.
    QCOMPARE(h.maxCount, maxCount);
    // Not a number and infinity count nowhere, not even below or above.
    QCOMPARE(h.below, 0);
    QCOMPARE(h.above, 0);
}

// No application object is created, since these tests use none.
QTEST_APPLESS_MAIN(TestMapHistograms)
#include "tst_maphistograms.moc"
