/*
 * Builds tiny A2DData images whose records hold the absorbance in i1 with i0 = 0. It wraps each
 * image in a ValenceMapRow with an energy and two reference values, then checks the MapPoint
 * valence a and t that ValenceMap::run and runInto give. These are compared bit for bit against
 * the three-point formulas written out below and against direct solveExact4ps and solveLS4ps
 * calls. Further cases cover rows of unequal widths, a short V row, missing data, histograms that
 * are reset but keep their layout, refusal that leaves every output as it was, reuse of the map's
 * storage, and the size limit in fits.
 */
#include <QtTest>

#include <cstring>

#include "a2ddata.h"
#include "fourpointmodel.h"
#include "histgram.h"
#include "valencemap.h"

namespace {

// An image whose records carry the absorbance directly (i0 = 0), row by row.
A2DData image(int nx, int ny, const QVector<double> &absorbances)
{
    A2DData d;
    d.nx = nx;
    d.ny = ny;
    // The record count need not equal nx * ny; tests rely on this to build images that are short
    // of records or padded beyond their width.
    for (int k = 0; k < absorbances.size(); ++k) {
        A2DPixel p;
        // Distinct positions per record let a test see which V record a map point took its x and y
        // from, e.g. record 2 gives x 102.
        p.x = 100 + k;
        p.y = 200 + k;
        p.i1 = absorbances.at(k);
        p.i0 = 0;
        d.pixels.append(p);
    }
    return d;
}

ValenceMapRow row(double e, double r1, double r2, const A2DData *data)
{
    ValenceMapRow r;
    r.e = e;
    r.r1 = r1;
    r.r2 = r2;
    r.data = data;
    return r;
}

bool same(double a, double b)
{
    // Compares bit patterns, so the value must have been computed with the same operations in the
    // same order; closeness is not enough.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The three-point method written out in the order it is defined.
double threePointA(double r1l0, double r1l1, double r1v, double r2l0, double r2l1, double r2v, double t0, double t1,
                   double tv)
{
    // Each q places a value between the edge-below and edge-above values. With the example below:
    // q1 = (0.9 - 0.2) / (1.2 - 0.2) = 0.7, q2 = (0.4 - 0.1) / (1.1 - 0.1) = 0.3, qT = (1.3 - 0.5)
    // / (2.5 - 0.5) = 0.4, giving a = (0.4 - 0.3) / (0.7 - 0.3) = 0.25.
    const double q1 = (r1v - r1l0) / (r1l1 - r1l0);
    const double q2 = (r2v - r2l0) / (r2l1 - r2l0);
    const double qT = (tv - t0) / (t1 - t0);
    return (qT - q2) / (q1 - q2);
}

double threePointT(double r1l0, double r1l1, double r2l0, double r2l1, double t0, double t1)
{
    // The target's step across the edge is divided by the mean step of the two references, e.g.
    // (2.5 - 0.5) / ((1.0 + 1.0) * 0.5) = 2.
    return (t1 - t0) / (((r1l1 - r1l0) + (r2l1 - r2l0)) * 0.5);
}

int total(const Histgram &h)
{
    // Values outside the layout count in below or above, so every added value counts exactly once
    // in this sum.
    int sum = h.below + h.above;
    for (int c : h.bins)
        sum += c;
    return sum;
}

} // namespace

class TestValenceMap : public QObject
{
    Q_OBJECT

private slots:
    void threePointExample();
    void fourPointExamples_data();
    void fourPointExamples();
    void rowsOfDifferentWidths();
    void smallerVRowAndMissingData();
    void histogramsCountAnewInTheirLayout();
    void refusesWhatItCannotMap();
    void recomputationKeepsItsMemory();
    void fits_data();
    void fits();
};

void TestValenceMap::threePointExample()
{
    const A2DData l0 = image(1, 1, {0.5}), l1 = image(1, 1, {2.5}), v = image(1, 1, {1.3});
    Histgram histA, histT;
    histA.layout(1.5, 3.5, "41");
    histT.layout(-0.2, 1.2, "41");
    histA.add(2.0); // counts of an earlier map must go
    // The map starts with five points, so the single point checked below shows that run resizes it
    // to the V row's 1 x 1 extent.
    QVector<MapPoint> points(5);

    // Two background rows give the three-point method its edge-below and edge-above images; the
    // row energies are not used by these checks.
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, {row(0, 0.2, 0.1, &l0), row(0, 1.2, 1.1, &l1)},
                            row(0, 0.9, 0.4, &v), 0, 2, 3, points, &histA, &histT));
    QCOMPARE(points.size(), 1);
    const MapPoint p = points.at(0);
    QCOMPARE(p.x, 100.0);
    QCOMPARE(p.y, 200.0);
    QVERIFY(qAbs(p.a - 0.25) < 1e-12);
    // Bit equality demands that run evaluates the same expression in the same order as
    // threePointA.
    QVERIFY(same(p.a, threePointA(0.2, 1.2, 0.9, 0.1, 1.1, 0.4, 0.5, 2.5, 1.3)));
    QVERIFY(same(p.t, threePointT(0.2, 1.2, 0.1, 1.1, 0.5, 2.5)));
    QCOMPARE(p.t, 2.0);
    // valence 2.75 lies in the bin centred on 2.75 (index 25); t = 2 is above 1.2
    QCOMPARE(total(histA), 1);
    QCOMPARE(histA.bins.at(25), 1);
    QCOMPARE(total(histT), 1);
    // 1.2 is the upper end of histT's layout, so t = 2 lands in above and in no bin.
    QCOMPARE(histT.above, 1);
}

void TestValenceMap::fourPointExamples_data()
{
    // Each data set runs once with the exact solver and once with least squares; the second set
    // doubles the first three r1 values and uses m 2.
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QVector<double>>("t");
    QTest::addColumn<QVector<double>>("r1");
    QTest::addColumn<double>("m");
    const QVector<double> t1{8.613, 8.981, 9.3045, 9.19}, r1a{0.2, 0.5, 0.8, 1.0};
    const QVector<double> t2{8.713, 9.231, 9.7045, 9.3525}, r1b{0.4, 1.0, 1.6, 1.0};
    QTest::newRow("exact, M 1") << true << t1 << r1a << 1.0;
    QTest::newRow("exact, M 2") << true << t2 << r1b << 2.0;
    QTest::newRow("least squares, M 1") << false << t1 << r1a << 1.0;
    QTest::newRow("least squares, M 2") << false << t2 << r1b << 2.0;
}

void TestValenceMap::fourPointExamples()
{
    QFETCH(bool, exact);
    QFETCH(QVector<double>, t);
    QFETCH(QVector<double>, r1);
    QFETCH(double, m);
    // The first three entries belong to the background rows and the fourth to the V row.
    const QVector<double> r2{0.2, 0.5, 0.8, 0.6}, e{8313, 8381, 8404.5, 8390};
    QVector<A2DData> images;
    for (double ti : t)
        images.append(image(1, 1, {ti}));
    const QVector<ValenceMapRow> background{row(e[0], r1[0], r2[0], &images[0]), row(e[1], r1[1], r2[1], &images[1]),
                                            row(e[2], r1[2], r2[2], &images[2])};
    QVector<MapPoint> points;
    QVERIFY(ValenceMap::run(exact ? ValenceMapMethod::Exact : ValenceMapMethod::LeastSquares, background,
                            row(e[3], r1[3], r2[3], &images[3]), m, 2, 3, points, nullptr, nullptr));
    QCOMPARE(points.size(), 1);
    // Every data set is expected to give a = 0.25 and t = 1 within rounding.
    QVERIFY(qAbs(points[0].a - 0.25) < 1e-9);
    QVERIFY(qAbs(points[0].t - 1) < 1e-9);

    double tts = 0;
    // Exact takes all four points as scalars; least squares takes the V point first and the three
    // background rows as vectors, so both calls must see the same values run used.
    const double a =
        exact ? solveExact4ps(t[0], t[1], t[2], t[3], r1[0], r1[1], r1[2], r1[3], r2[0], r2[1], r2[2], r2[3], e[0],
                              e[1], e[2], e[3], m, tts)
              : solveLS4ps(t[3], r1[3], r2[3], e[3], t.mid(0, 3), r1.mid(0, 3), r2.mid(0, 3), e.mid(0, 3), m, tts);
    QVERIFY(same(points[0].a, a));
    QVERIFY(same(points[0].t, tts));
}

// Each row places its records by its own width; the loop runs over the V row's extent.
void TestValenceMap::rowsOfDifferentWidths()
{
    // l0 is four wide, so its records holding 9 sit in column 3, which the three-wide V row never
    // reaches.
    const A2DData l0 = image(4, 2, {1.0, 1.1, 1.2, 9, 1.3, 1.4, 1.5, 9});
    const A2DData l1 = image(3, 2, {3.0, 3.2, 3.4, 3.1, 3.3, 3.5});
    // l2 is two wide but is read at ix up to 2 by its own width: ix 2 and iy 0 read record 2,
    // which lies in its second line.
    const A2DData l2 = image(2, 3, {5.0, 5.1, 5.2, 5.3, 5.4, 5.5});
    const A2DData l3 = image(3, 2, {7.0, 7.5, 7.2, 7.7, 7.1, 7.9});
    const A2DData v = image(3, 2, {2.0, 2.3, 2.1, 2.4, 2.2, 2.5});
    const QVector<ValenceMapRow> bg{row(8313, 0.2, 0.2, &l0), row(8381, 0.5, 0.5, &l1), row(8404.5, 0.8, 0.8, &l2),
                                    row(8420, 0.9, 0.85, &l3)};
    const ValenceMapRow vRow = row(8390, 1.0, 0.6, &v);

    QVector<MapPoint> p3, pe, pl;
    // The three-point method uses only the first two rows, exact uses the first three, and least
    // squares uses all four, as the reference calls below show.
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, bg, vRow, 0, 2, 3, p3, nullptr, nullptr));
    QVERIFY(ValenceMap::run(ValenceMapMethod::Exact, bg, vRow, 1.5, 2, 3, pe, nullptr, nullptr));
    QVERIFY(ValenceMap::run(ValenceMapMethod::LeastSquares, bg, vRow, 1.5, 2, 3, pl, nullptr, nullptr));
    QCOMPARE(p3.size(), 6);
    QCOMPARE(pe.size(), 6);
    QCOMPARE(pl.size(), 6);
    for (int iy = 0; iy < 2; ++iy) {
        for (int ix = 0; ix < 3; ++ix) {
            const int k = iy * 3 + ix;
            const double t0 = l0.pixels[iy * 4 + ix].i1;
            const double t1 = l1.pixels[iy * 3 + ix].i1;
            const double t2 = iy * 2 + ix < 6 ? l2.pixels[iy * 2 + ix].i1 : -1;
            const double t3 = l3.pixels[iy * 3 + ix].i1;
            const double tv = v.pixels[k].i1;
            QVERIFY(same(p3[k].a, threePointA(0.2, 0.5, 1.0, 0.2, 0.5, 0.6, t0, t1, tv)));
            QVERIFY(same(p3[k].t, threePointT(0.2, 0.5, 0.2, 0.5, t0, t1)));
            double tts = 0;
            const double a = solveExact4ps(t0, t1, t2, tv, 0.2, 0.5, 0.8, 1.0, 0.2, 0.5, 0.8, 0.6, 8313, 8381, 8404.5,
                                           8390, 1.5, tts);
            QVERIFY(same(pe[k].a, a));
            QVERIFY(same(pe[k].t, tts));
            const double aLs = solveLS4ps(tv, 1.0, 0.6, 8390, {t0, t1, t2, t3}, {0.2, 0.5, 0.8, 0.9},
                                          {0.2, 0.5, 0.8, 0.85}, {8313, 8381, 8404.5, 8420}, 1.5, tts);
            QVERIFY(same(pl[k].a, aLs));
            QVERIFY(same(pl[k].t, tts));
            // Positions are taken from the V row's records, whatever the background rows hold.
            QCOMPARE(pe[k].x, 100.0 + k);
            QCOMPARE(pe[k].y, 200.0 + k);
        }
    }
}

// Pixels beyond a row's records, and every pixel of a row without data, have absorbance
// -1; beyond the V row's records the position is 0, 0. A larger row is not walked beyond
// the V row's extent.
void TestValenceMap::smallerVRowAndMissingData()
{
    const A2DData l0 = image(3, 3, {1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8});
    const A2DData v = image(2, 2, {2.0, 2.1, 2.2}); // one record short
    // Nine points shrink to the V row's 2 x 2 extent.
    QVector<MapPoint> points(9);
    Histgram histA;
    histA.layout(1.5, 3.5, "41");
    // The second row has no image, so its absorbance is -1 at every pixel.
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, {row(0, 0.2, 0.1, &l0), row(0, 1.2, 1.1, nullptr)},
                            row(0, 0.9, 0.4, &v), 0, 2, 3, points, &histA, nullptr));
    QCOMPARE(points.size(), 4);
    // These are l0's records at iy * 3 + ix for (0,0), (1,0), (0,1) and (1,1), read by l0's own
    // width.
    const double t0s[] = {1, 1.1, 1.3, 1.4};
    const double tvs[] = {2.0, 2.1, 2.2, -1};
    for (int k = 0; k < 4; ++k) {
        QVERIFY(same(points[k].a, threePointA(0.2, 1.2, 0.9, 0.1, 1.1, 0.4, t0s[k], -1, tvs[k])));
        QVERIFY(same(points[k].t, threePointT(0.2, 1.2, 0.1, 1.1, t0s[k], -1)));
    }
    QCOMPARE(points[2].x, 102.0);
    QCOMPARE(points[3].x, 0.0);
    QCOMPARE(points[3].y, 0.0);
    // All four points are counted, including the one built from missing values, whether in a bin
    // or in below or above.
    QCOMPARE(total(histA), 4);
}

// A map counts anew in the layout the histogram has: earlier counts go, the bins stay.
void TestValenceMap::histogramsCountAnewInTheirLayout()
{
    Histgram histA;
    histA.layout(1.5, 3.5, "11");
    // This earlier count must be gone after the run.
    histA.add(1.5);
    const A2DData l0 = image(1, 1, {0.5}), l1 = image(1, 1, {2.5}), v = image(1, 1, {1.3});
    QVector<MapPoint> points;
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, {row(0, 0.2, 0.1, &l0), row(0, 1.2, 1.1, &l1)},
                            row(0, 0.9, 0.4, &v), 0, 2, 3, points, &histA, nullptr));
    // The run keeps the eleven bins laid out here rather than imposing a layout of its own.
    QCOMPARE(histA.binCount, 11);
    QCOMPARE(total(histA), 1);
    QCOMPARE(histA.bins.at(6), 1); // 2.75 with bins of 0.2 centred on 1.5, 1.7, ... 3.5
}

void TestValenceMap::refusesWhatItCannotMap()
{
    const A2DData l0 = image(1, 1, {0.5}), l1 = image(1, 1, {2.5}), v = image(1, 1, {1.3});
    // Only one record, but 8192 x 8192 is beyond what fits accepts, as fits_data shows.
    A2DData huge = image(1 << 13, 1 << 13, {1.3});
    const QVector<ValenceMapRow> two{row(0, 0.2, 0.1, &l0), row(0, 1.2, 1.1, &l1)};
    Histgram histA;
    histA.layout(1.5, 3.5, "41");
    histA.add(2.0);
    QVector<MapPoint> points(2);

    // Two background rows are refused for the exact method, which uses three in the cases above.
    QVERIFY(!ValenceMap::run(ValenceMapMethod::Exact, two, row(0, 0.9, 0.4, &v), 1, 2, 3, points, &histA, nullptr));
    QVERIFY(!ValenceMap::run(ValenceMapMethod::ThreePoint, two.mid(0, 1), row(0, 0.9, 0.4, &v), 1, 2, 3, points, &histA,
                             nullptr));
    // Each refusal leaves both the map and the histogram as they were, as the next two checks
    // show.
    QVERIFY(
        !ValenceMap::run(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, &huge), 1, 2, 3, points, &histA, nullptr));
    QCOMPARE(points.size(), 2);
    QCOMPARE(total(histA), 1);

    // A V row without image gives an empty map, and the histograms are still reset.
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, nullptr), 1, 2, 3, points, &histA,
                            nullptr));
    // Even this empty result resets histA, dropping the count that the refusals left in place.
    QVERIFY(points.isEmpty());
    QCOMPARE(total(histA), 0);
}

// A recomputation writes over the map in place, a map shared with another vector is left
// alone, and a map written into the caller's storage is the very same map.
void TestValenceMap::recomputationKeepsItsMemory()
{
    const A2DData l0 = image(3, 2, {0.5, 0.6, 0.7, 0.8, 0.9, 1.0});
    const A2DData l1 = image(3, 2, {2.5, 2.4, 2.3, 2.2, 2.1, 2.0});
    const A2DData v = image(3, 2, {1.3, 1.2, 1.1, 1.4, 1.5, 1.6});
    const QVector<ValenceMapRow> two{row(0, 0.2, 0.1, &l0), row(0, 1.2, 1.1, &l1)};
    Histgram histA, intoA;
    histA.layout(1.5, 3.5, "41");
    intoA.layout(1.5, 3.5, "41");

    QVector<MapPoint> points;
    // prepare sizes the map to nx * ny ahead of the first run.
    QVERIFY(ValenceMap::prepare(points, 3, 2));
    QCOMPARE(points.size(), 6);
    const MapPoint *storage = points.constData();
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, &v), 0, 2, 3, points, &histA, nullptr));
    QCOMPARE(points.constData(), storage);
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, two, row(0, 1.0, 0.4, &v), 0, 2, 3, points, &histA, nullptr));
    QCOMPARE(points.constData(), storage);

    // shown shares the map's data, so the next run must detach, and shown keeps the results of the
    // run with V r1 1.0.
    const QVector<MapPoint> shown = points;
    QVERIFY(ValenceMap::run(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, &v), 0, 2, 3, points, &histA, nullptr));
    QVERIFY(points.constData() != shown.constData());
    QVERIFY(same(shown.at(0).a, threePointA(0.2, 1.2, 1.0, 0.1, 1.1, 0.4, 0.5, 2.5, 1.3)));

    QVector<MapPoint> into(6);
    // runInto writes into caller-owned storage whose count must match the V row's 3 x 2 extent.
    QVERIFY(ValenceMap::runInto(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, &v), 0, 2, 3, into.data(), 6,
                                &intoA, nullptr));
    for (int k = 0; k < 6; ++k) {
        QVERIFY(same(into.at(k).a, points.at(k).a));
        QVERIFY(same(into.at(k).t, points.at(k).t));
        QCOMPARE(into.at(k).x, points.at(k).x);
    }
    // Both histograms, each laid out alike, received the same six values.
    QCOMPARE(intoA.bins, histA.bins);

    // Storage of another size is refused untouched, histograms included.
    into[0].a = 42;
    // Five slots for six pixels is refused before anything is written.
    QVERIFY(!ValenceMap::runInto(ValenceMapMethod::ThreePoint, two, row(0, 0.9, 0.4, &v), 0, 2, 3, into.data(), 5,
                                 &intoA, nullptr));
    QCOMPARE(into.at(0).a, 42.0);
    // intoA still holds the six counts of the earlier runInto.
    QCOMPARE(total(intoA), 6);
    // A refused prepare leaves the map at its previous size.
    QVERIFY(!ValenceMap::prepare(points, 1 << 13, 1 << 13));
    QCOMPARE(points.size(), 6);
}

void TestValenceMap::fits_data()
{
    // 64-bit columns let the table pass sizes whose product overflows int.
    QTest::addColumn<qint64>("nx");
    QTest::addColumn<qint64>("ny");
    QTest::addColumn<bool>("fits");
    QTest::newRow("4096 x 4096") << qint64(4096) << qint64(4096) << true;
    QTest::newRow("8192 x 4096") << qint64(8192) << qint64(4096) << true;
    QTest::newRow("8192 x 8192") << qint64(8192) << qint64(8192) << false;
    QTest::newRow("one long line") << ValenceMap::kMaxPixels << qint64(1) << true;
    QTest::newRow("one pixel too long") << ValenceMap::kMaxPixels + 1 << qint64(1) << false;
    QTest::newRow("product overflowing 32 bits") << qint64(1) << qint64(0x7fffffff) << false;
    QTest::newRow("both at int maximum") << qint64(0x7fffffff) << qint64(0x7fffffff) << false;
    // A zero width is expected to fit, and so is a negative width paired with the largest int.
    QTest::newRow("empty") << qint64(0) << qint64(5) << true;
    QTest::newRow("negative") << qint64(-3) << qint64(0x7fffffff) << true;
}

void TestValenceMap::fits()
{
    QFETCH(qint64, nx);
    QFETCH(qint64, ny);
    QFETCH(bool, fits);
    QCOMPARE(ValenceMap::fits(nx, ny), fits);
}

QTEST_GUILESS_MAIN(TestValenceMap)
#include "tst_valencemap.moc"
