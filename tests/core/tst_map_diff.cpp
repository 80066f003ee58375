// The fast valence map against the straightforward one: the 3 x 3 solver without
// allocation against luSolve, the prepared four-point solutions against the formulas
// written out step by step, and the map (its bands of rows on several threads, counted
// apart) against one plain loop over the pixels with Histgram::add, on random images. All
// compared bit for bit.
#include <QtTest>

#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>

#include "a2ddata.h"
#include "fourpointmodel.h"
#include "histgram.h"
#include "lukernels.h"
#include "threepoint.h"
#include "valencemap.h"
#include "threadpolicy.h"

namespace {

// Bit for bit, except that any two NaN are the same result: the program shows, writes and
// counts every NaN alike, and the sign an operation on two NaN gives depends on the order
// in which the compiler happens to place the operands of a product or a sum.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// luSolve as every caller used it: allocated work storage.
QVector<double> plainSolve(const double (&a)[3][3], const double (&b)[3])
{
    double **m = allocMatrix(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = a[r][c];
    const QVector<double> x = luSolve(3, m, b);
    freeMatrix(3, m);
    return x;
}

// The V-point equation in the order it is defined.
double plainFraction(double g, double mu0, double k, double tv, double r1v, double r2v, double ev, double m)
{
    const double n = g * m / (m + 1) * r2v;
    const double o = g / (m + 1);
    return (n + (mu0 + k * ev - tv) * (g * m / (m + 1)) * o) / (n - o * r1v);
}

double plainExact(const double (&t)[4], const double (&r1)[4], const double (&r2)[4], const double (&e)[4], double m,
                  double &tts)
{
    const double s1 = r2[0] + r1[0], s2 = r2[1] + r1[1], s3 = r2[2] + r1[2];
    const double e1 = e[0], e2 = e[1], e3 = e[2];
    const double t1 = t[0], t2 = t[1], t3 = t[2];
    const double i = s3 * (e2 - e1) + s2 * (e1 - e3) + s1 * (e3 - e2);
    const double d = t3 * (e2 - e1) + t2 * (e1 - e3) + t1 * (e3 - e2);
    const double g = i / d;
    tts = 1 / (g * 0.5);
    const double mu0 = -(s3 * (e1 * t2 - e2 * t1) + t3 * (e2 * s1 - e1 * s2) + e3 * (s2 * t1 - s1 * t2)) / i;
    const double k = (s3 * (t2 - t1) + t3 * (s1 - s2) + s2 * t1 - s1 * t2) / i;
    return plainFraction(g, mu0, k, t[3], r1[3], r2[3], e[3], m);
}

double plainLS(double tv, double r1v, double r2v, double ev, const QVector<double> &t, const QVector<double> &r1,
               const QVector<double> &r2, const QVector<double> &e, double m, double &tts)
{
    double n = 0, sumE = 0, sumT = 0, sumEE = 0, sumET = 0, sumTT = 0, sumS = 0, sumES = 0, sumTS = 0;
    for (int j = 0; j < t.size(); ++j) {
        const double sj = r1[j] + r2[j];
        n += 1;
        sumE += e[j];
        sumT += t[j];
        sumEE += e[j] * e[j];
        sumET += e[j] * t[j];
        sumTT += t[j] * t[j];
        sumS += sj;
        sumES += e[j] * sj;
        sumTS += t[j] * sj;
    }
    const double a[3][3] = {{n, sumE, sumT}, {sumE, sumEE, sumET}, {sumT, sumET, sumTT}};
    const double b[3] = {sumS, sumES, sumTS};
    const QVector<double> c = plainSolve(a, b);
    const double g = c[2];
    tts = 1 / (g * 0.5);
    return plainFraction(g, -c[0] / c[2], -c[1] / c[2], tv, r1v, r2v, ev, m);
}

double plainAbsorbance(const A2DData *d, qint64 ix, qint64 iy)
{
    if (!d)
        return -1;
    const qint64 k = iy * d->nx + ix;
    if (k < 0 || k >= d->pixels.size())
        return -1;
    const A2DPixel &r = d->pixels.at(int(k));
    if (r.i0 == 0)
        return r.i1;
    if (r.i1 == 0)
        return 1;
    return std::log(r.i0 / r.i1);
}

// The map as one loop over the pixels, each counted by Histgram::add.
void plainMap(ValenceMapMethod method, const QVector<ValenceMapRow> &bg, const ValenceMapRow &v, double m, double v1,
              double v2, QVector<MapPoint> &points, Histgram &histA, Histgram &histT)
{
    const qint64 nx = v.data->nx, ny = v.data->ny;
    points.clear();
    for (qint64 iy = 0; iy < ny; ++iy) {
        for (qint64 ix = 0; ix < nx; ++ix) {
            double a = 0, t = 0;
            const double tv = plainAbsorbance(v.data, ix, iy);
            if (method == ValenceMapMethod::ThreePoint) {
                const double t0 = plainAbsorbance(bg[0].data, ix, iy), t1 = plainAbsorbance(bg[1].data, ix, iy);
                const double q1 = (v.r1 - bg[0].r1) / (bg[1].r1 - bg[0].r1);
                const double q2 = (v.r2 - bg[0].r2) / (bg[1].r2 - bg[0].r2);
                const double qT = (tv - t0) / (t1 - t0);
                a = (qT - q2) / (q1 - q2);
                t = (t1 - t0) / (((bg[1].r1 - bg[0].r1) + (bg[1].r2 - bg[0].r2)) * 0.5);
            } else if (method == ValenceMapMethod::Exact) {
                const double ts[4] = {plainAbsorbance(bg[0].data, ix, iy), plainAbsorbance(bg[1].data, ix, iy),
                                      plainAbsorbance(bg[2].data, ix, iy), tv};
                const double r1[4] = {bg[0].r1, bg[1].r1, bg[2].r1, v.r1};
                const double r2[4] = {bg[0].r2, bg[1].r2, bg[2].r2, v.r2};
                const double e[4] = {bg[0].e, bg[1].e, bg[2].e, v.e};
                a = plainExact(ts, r1, r2, e, m, t);
            } else {
                QVector<double> ts, r1, r2, e;
                for (const ValenceMapRow &row : bg) {
                    ts << plainAbsorbance(row.data, ix, iy);
                    r1 << row.r1;
                    r2 << row.r2;
                    e << row.e;
                }
                a = plainLS(tv, v.r1, v.r2, v.e, ts, r1, r2, e, m, t);
            }
            const qint64 k = iy * nx + ix;
            const bool inside = k < v.data->pixels.size();
            points.append({inside ? v.data->pixels.at(int(k)).x : 0, inside ? v.data->pixels.at(int(k)).y : 0, a, t});
            histA.add(v1 * a + v2 * (1 - a));
            histT.add(t);
        }
    }
}

// Random numbers that include what breaks arithmetic: zeros of both signs, ties, huge
// and tiny magnitudes, infinities and NaN.
class Maker
{
public:
    explicit Maker(quint32 seed) : random(seed) {}

    int below(int n) { return int(random.bounded(n)); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); }

    double awkward()
    {
        switch (below(40)) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return 1e300;
        case 5: return 1e-300;
        case 6: return 3.0;
        case 7: return -3.0;
        default: return uniform(-10, 10);
        }
    }

    // An image of absorbance-bearing records: intensities mostly, some absorbance given
    // directly (i0 = 0), some zero i1, and now and then fewer records than pixels.
    A2DData image(int nx, int ny, double base)
    {
        A2DData d;
        d.nx = nx;
        d.ny = ny;
        const int records = below(10) == 0 ? nx * ny - below(nx * 3) : nx * ny;
        for (int k = 0; k < records; ++k) {
            A2DPixel p;
            p.x = k % nx * 0.5;
            p.y = k / nx * 0.5;
            const int kind = below(100);
            p.i0 = kind < 5 ? 0 : uniform(9e4, 1.1e5);
            p.i1 = kind < 2 ? 0 : (kind < 5 ? base + uniform(-0.2, 0.2) : p.i0 * std::exp(-base - uniform(-0.2, 0.2)));
            if (kind == 99)
                p.i1 = -p.i1; // a negative ratio: the logarithm is NaN
            d.pixels.append(p);
        }
        return d;
    }

private:
    QRandomGenerator random;
};

} // namespace

class TestMapDiff : public QObject
{
    Q_OBJECT

private slots:
    void solve3x3IsLuSolve();
    void preparedSolutionsAreTheFormulas();
    void mapIsThePlainLoop_data();
    void mapIsThePlainLoop();
};

void TestMapDiff::solve3x3IsLuSolve()
{
    Maker make(7);
    for (int n = 0; n < 20000; ++n) {
        double a[3][3], b[3];
        for (auto &row : a)
            for (double &v : row)
                v = n % 4 == 0 ? make.awkward() : make.uniform(-5, 5);
        for (double &v : b)
            v = make.awkward();
        if (n % 7 == 0) // equal magnitudes in a column: the first row must win
            a[2][0] = -a[1][0];
        if (n % 11 == 0) // a singular system
            a[2][0] = a[2][1] = a[2][2] = 0;
        double fast[3];
        luSolve3(a, b, fast);
        const QVector<double> plain = plainSolve(a, b);
        for (int k = 0; k < 3; ++k)
            QVERIFY2(same(fast[k], plain[k]), qPrintable(QStringLiteral("system %1, component %2").arg(n).arg(k)));
    }
}

void TestMapDiff::preparedSolutionsAreTheFormulas()
{
    Maker make(8);
    for (int n = 0; n < 20000; ++n) {
        const bool awkward = n % 5 == 0;
        auto value = [&](double lo, double hi) { return awkward ? make.awkward() : make.uniform(lo, hi); };
        double t[4], r1[4], r2[4], e[4];
        for (int j = 0; j < 4; ++j) {
            t[j] = value(0, 3);
            r1[j] = value(0, 2);
            r2[j] = value(0, 2);
            e[j] = 8300 + 50 * j + value(-20, 20);
        }
        const double m = n % 9 == 0 ? -1.0 : value(0.5, 2);
        double plainT = 0, fastT = 0;
        const double plainA = plainExact(t, r1, r2, e, m, plainT);
        const double fastA = solveExact4ps(t[0], t[1], t[2], t[3], r1[0], r1[1], r1[2], r1[3], r2[0], r2[1], r2[2],
                                           r2[3], e[0], e[1], e[2], e[3], m, fastT);
        QVERIFY2(same(fastA, plainA) && same(fastT, plainT), qPrintable(QStringLiteral("exact, case %1").arg(n)));

        // Least squares on 1 to 7 background points.
        const int count = 1 + n % 7;
        QVector<double> ts, r1s, r2s, es;
        for (int j = 0; j < count; ++j) {
            ts << value(0, 3);
            r1s << value(0, 2);
            r2s << value(0, 2);
            es << 8300 + 20 * j + value(-5, 5);
        }
        const double tv = value(0, 3), r1v = value(0, 2), r2v = value(0, 2), ev = 8390;
        const double plainLSA = plainLS(tv, r1v, r2v, ev, ts, r1s, r2s, es, m, plainT);
        const double fastLSA = solveLS4ps(tv, r1v, r2v, ev, ts, r1s, r2s, es, m, fastT);
        QVERIFY2(same(fastLSA, plainLSA) && same(fastT, plainT), qPrintable(QStringLiteral("LS, case %1").arg(n)));
    }
}

void TestMapDiff::mapIsThePlainLoop_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("threads"); // 0: one per core
    QTest::newRow("three-point") << int(ValenceMapMethod::ThreePoint) << 3 << 0;
    QTest::newRow("exact") << int(ValenceMapMethod::Exact) << 4 << 0;
    QTest::newRow("least squares, 4 rows") << int(ValenceMapMethod::LeastSquares) << 4 << 0;
    QTest::newRow("least squares, 8 rows") << int(ValenceMapMethod::LeastSquares) << 8 << 0;
    QTest::newRow("exact, one thread") << int(ValenceMapMethod::Exact) << 4 << 1;
    QTest::newRow("three-point, five threads") << int(ValenceMapMethod::ThreePoint) << 3 << 5;
}

void TestMapDiff::mapIsThePlainLoop()
{
    QFETCH(int, method);
    QFETCH(int, rows);
    QFETCH(int, threads);
    Maker make(quint32(100 + method * 10 + rows));
    // Enough pixels for the map to run on several threads; rows of other widths, and for
    // the larger maps one row without image.
    const int nx = 317, ny = 241;
    QVector<A2DData> images;
    for (int i = 0; i < rows; ++i)
        images.append(make.image(i == 1 ? nx + 3 : nx, i == 1 ? ny - 2 : ny, 0.5 + 0.2 * i));
    QVector<ValenceMapRow> bg;
    for (int i = 0; i < rows - 1; ++i) {
        const double e = 8300 + 20 * i + (i >= 2 ? 30 : 0);
        const A2DData *data = rows > 4 && i == 2 ? nullptr : &images[i];
        bg.append({e, 0.3 + 0.4 * i + make.uniform(0, 0.05), 0.25 + 0.45 * i + make.uniform(0, 0.05), data});
    }
    const ValenceMapRow v{8390, 0.9, 0.5, &images[rows - 1]};

    Histgram plainA, plainT, fastA, fastT;
    for (Histgram *h : {&plainA, &fastA})
        h->layout(1.5, 3.5, "41");
    for (Histgram *h : {&plainT, &fastT})
        h->layout(-0.2, 1.2, "41");
    fastA.add(2.0); // counts from before are not carried over
    QVector<MapPoint> plain, fast(5);
    plainMap(ValenceMapMethod(method), bg, v, 1.1, 2, 3, plain, plainA, plainT);
    ThreadPolicy::limit = threads;
    const bool ran = ValenceMap::run(ValenceMapMethod(method), bg, v, 1.1, 2, 3, fast, &fastA, &fastT);
    ThreadPolicy::limit = 0;
    QVERIFY(ran);

    QCOMPARE(fast.size(), plain.size());
    for (int k = 0; k < plain.size(); ++k) {
        const MapPoint &f = fast.at(k), &p = plain.at(k);
        QVERIFY2(same(f.x, p.x) && same(f.y, p.y) && same(f.a, p.a) && same(f.t, p.t),
                 qPrintable(QStringLiteral("pixel %1").arg(k)));
    }
    for (const auto &pair : {qMakePair(&fastA, &plainA), qMakePair(&fastT, &plainT)}) {
        QCOMPARE(pair.first->bins, pair.second->bins);
        QCOMPARE(pair.first->below, pair.second->below);
        QCOMPARE(pair.first->above, pair.second->above);
        QCOMPARE(pair.first->maxCount, pair.second->maxCount);
    }
    // The map is not all NaN: most pixels have numbers.
    int finite = 0;
    for (const MapPoint &p : qAsConst(plain))
        finite += std::isfinite(p.a) && std::isfinite(p.t);
    QVERIFY(finite > plain.size() / 2);
}

QTEST_GUILESS_MAIN(TestMapDiff)
#include "tst_map_diff.moc"
