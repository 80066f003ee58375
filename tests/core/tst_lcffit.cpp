/*
 * Tests LcfFit on synthetic spectra built from logistic edges: the range helper, a fit whose
 * target is its own first reference, and a two-reference mixture with an offset. Each spectrum's
 * normalized mut is set directly through its constant Victoreen lines, so the expected
 * coefficients are known exactly. The mixture's coefficients and fitted curve are compared bit for
 * bit with the normal equations, summed here and solved with luSolve.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "axafsdata.h"
#include "lcffit.h"
#include "lukernels.h"

namespace {

double edge(double e, double e0)
{
    // Logistic step with a 5 eV scale: 0.5 at e0 and about 0.88 at e0 + 10.
    return 1 / (1 + std::exp(-(e - e0) / 5));
}

// A spectrum from 8300 to 8500 eV in 5 eV steps with constant Victoreen lines at pre and
// post, so that its normalized mut is (mut - pre) / (post - pre).
AXafsData spectrum(double pre, double post, const std::function<double(double)> &normalized)
{
    AXafsData d;
    // 41 points from 8300 to 8500 eV inclusive; the angle falls by 0.01 per point, so a curve
    // point's angle identifies its index in the target.
    for (int i = 0; i <= 40; ++i) {
        XafsPoint p;
        p.energy = 8300 + 5 * i;
        p.angle = 20 - 0.01 * i;
        p.mut = pre + (post - pre) * normalized(p.energy);
        d.points.append(p);
    }
    d.vic1C0 = pre;
    d.vic2C0 = post;
    d.valid = true;
    return d;
}

// Bitwise equality: the fit must reproduce the reference arithmetic exactly, not just within
// rounding; +0 and -0 count as different here.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestLcfFit : public QObject
{
    Q_OBJECT

private slots:
    void range_data();
    void range();
    void targetIsReference1();
    void mixture();
};

void TestLcfFit::range_data()
{
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("eMin");
    QTest::addColumn<double>("eMax");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("two rows") << QVector<double>{8400, 8300} << true << 8300.0 << 8400.0;
    QTest::newRow("three rows") << QVector<double>{8350, 8450, 8300} << true << 8300.0 << 8450.0;
    // Equal energies are accepted as a range of zero width.
    QTest::newRow("equal energies") << QVector<double>{8390, 8390} << true << 8390.0 << 8390.0;
    // With fewer than two energies, or none that is a number, range fails and leaves lo and hi
    // untouched, hence the -1 expectations.
    QTest::newRow("one row") << QVector<double>{8390} << false << -1.0 << -1.0;
    QTest::newRow("no row") << QVector<double>{} << false << -1.0 << -1.0;
    QTest::newRow("no number") << QVector<double>{nan, nan} << false << -1.0 << -1.0;
}

void TestLcfFit::range()
{
    QFETCH(QVector<double>, energies);
    QFETCH(bool, ok);
    QFETCH(double, eMin);
    QFETCH(double, eMax);
    double lo = -1, hi = -1;
    QCOMPARE(LcfFit::range(energies, lo, hi), ok);
    QCOMPARE(lo, eMin);
    QCOMPARE(hi, eMax);
}

void TestLcfFit::targetIsReference1()
{
    const AXafsData ref1 = spectrum(0, 1, [](double e) { return edge(e, 8380); });
    const AXafsData ref2 = spectrum(0.5, 2.5, [](double e) { return edge(e, 8395); });
    const LcfFit fit = LcfFit::fit(ref1, ref2, ref1, 8350, 8450);
    QVERIFY(qAbs(fit.c1 - 1) < 1e-9);
    QVERIFY(qAbs(fit.c2) < 1e-9);
    QVERIFY(qAbs(fit.c0) < 1e-9);
    QVERIFY(qAbs(fit.a() - 1) < 1e-9);
    // With a = 1, valence(2, 3) gives the first valence, 2.
    QVERIFY(qAbs(fit.valence(2, 3) - 2) < 1e-9);

    // Both bounds are inclusive; the curve follows the target in file order.
    QCOMPARE(fit.pointCount, 21);
    QCOMPARE(fit.curve.size(), 21);
    QCOMPARE(fit.curve.first().energy, 8350.0);
    QCOMPARE(fit.curve.last().energy, 8450.0);
    // Index 10 of the target is 8300 + 5 * 10 = 8350 eV, the first point inside the range, so the
    // curve carries the target's own angles.
    QCOMPARE(fit.curve.first().angle, ref1.points[10].angle);
}

// The target holds a quarter of reference 1, three quarters of reference 2 and an offset;
// the fit is checked against the normal equations summed in the walk order.
void TestLcfFit::mixture()
{
    const auto n1 = [](double e) { return edge(e, 8380); };
    const auto n2 = [](double e) { return edge(e, 8395); };
    const AXafsData ref1 = spectrum(0, 1, n1);
    const AXafsData ref2 = spectrum(0.5, 2.5, n2);
    const AXafsData target = spectrum(0.1, 1.1, [&](double e) { return 0.25 * n1(e) + 0.75 * n2(e) + 0.05; });
    // The upper bound 8472.5 falls between grid points, so the last point taken is 8470: (8470 -
    // 8320) / 5 + 1 = 31 points.
    const LcfFit fit = LcfFit::fit(ref1, ref2, target, 8320, 8472.5);
    QVERIFY(qAbs(fit.c1 - 0.25) < 1e-9);
    QVERIFY(qAbs(fit.c2 - 0.75) < 1e-9);
    QVERIFY(qAbs(fit.c0 - 0.05) < 1e-9);
    QVERIFY(qAbs(fit.a() - 0.25) < 1e-9);
    QVERIFY(qAbs(fit.oneMinusA() - 0.75) < 1e-9);
    // 2 * 0.25 + 3 * 0.75 = 2.75, consistent with the first valence being weighted by a.
    QVERIFY(qAbs(fit.valence(2, 3) - 2.75) < 1e-9);
    QCOMPARE(fit.pointCount, 31);

    // s holds the sums of r1², r1 r2, r1, r2², r2, r1 y, r2 y and y, accumulated in the target's
    // order so that rounding matches a fit that walks the points the same way.
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double count = 0;
    for (const XafsPoint &p : target.points) {
        if (p.energy < 8320 || p.energy > 8472.5)
            continue;
        const double r1 = ref1.normalizedAt(p.energy), r2 = ref2.normalizedAt(p.energy);
        // y is the target's normalized mut, taken from its own Victoreen lines.
        const double y = (p.mut - target.vic1(p.energy)) / (target.vic2(p.energy) - target.vic1(p.energy));
        s[0] += r1 * r1, s[1] += r1 * r2, s[2] += r1, s[3] += r2 * r2, s[4] += r2;
        s[5] += r1 * y, s[6] += r2 * y, s[7] += y, count += 1;
    }
    double **m = allocMatrix(3);
    // Normal matrix of the model y = c1 r1 + c2 r2 + c0; its last diagonal entry is the point
    // count.
    const double rows[3][3] = {{s[0], s[1], s[2]}, {s[1], s[3], s[4]}, {s[2], s[4], count}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rows[r][c];
    const double b[3] = {s[5], s[6], s[7]};
    const QVector<double> c = luSolve(3, m, b);
    freeMatrix(3, m);
    QVERIFY(same(fit.c1, c[0]));
    QVERIFY(same(fit.c2, c[1]));
    QVERIFY(same(fit.c0, c[2]));
    // Each curve point must equal the model with its terms added in exactly this order.
    for (const XafsPoint &q : fit.curve) {
        const double v = fit.c1 * ref1.normalizedAt(q.energy) + fit.c2 * ref2.normalizedAt(q.energy) + fit.c0;
        QVERIFY(same(q.mut, v));
    }
}

QTEST_GUILESS_MAIN(TestLcfFit)
#include "tst_lcffit.moc"
