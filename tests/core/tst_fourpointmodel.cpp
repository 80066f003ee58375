#include <QtTest>

#include <cmath>

#include "fourpointmodel.h"

namespace {

struct Example
{
    QVector<double> t, r1, r2, e; // background points 1..3, then the V point
    double m;
};

// Two sets of points that lie exactly on the model with a = 0.25 and t/ts = 1.
const Example kExamples[] = {
    {{8.613, 8.981, 9.3045, 9.19}, {0.2, 0.5, 0.8, 1.0}, {0.2, 0.5, 0.8, 0.6}, {8313, 8381, 8404.5, 8390}, 1},
    {{8.713, 9.231, 9.7045, 9.3525}, {0.4, 1.0, 1.6, 1.0}, {0.2, 0.5, 0.8, 0.6}, {8313, 8381, 8404.5, 8390}, 2},
};

double exact(const Example &x, double &tts)
{
    return solveExact4ps(x.t[0], x.t[1], x.t[2], x.t[3], x.r1[0], x.r1[1], x.r1[2], x.r1[3], x.r2[0], x.r2[1], x.r2[2],
                         x.r2[3], x.e[0], x.e[1], x.e[2], x.e[3], x.m, tts);
}

double leastSquares(const Example &x, int backgroundPoints, double &tts)
{
    return solveLS4ps(x.t[3], x.r1[3], x.r2[3], x.e[3], x.t.mid(0, backgroundPoints), x.r1.mid(0, backgroundPoints),
                      x.r2.mid(0, backgroundPoints), x.e.mid(0, backgroundPoints), x.m, tts);
}

} // namespace

class TestFourPointModel : public QObject
{
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void leastSquaresOnMorePoints();
    void degenerateInputsGiveNonFinite();
};

void TestFourPointModel::workedExamples_data()
{
    QTest::addColumn<int>("example");
    QTest::newRow("M = 1") << 0;
    QTest::newRow("R1 doubled, M = 2") << 1;
}

void TestFourPointModel::workedExamples()
{
    QFETCH(int, example);
    const Example &x = kExamples[example];

    double tts = 0;
    const double a = exact(x, tts);
    QVERIFY2(std::fabs(a - 0.25) < 1e-11, qPrintable(QString::number(a, 'g', 17)));
    QVERIFY2(std::fabs(tts - 1) < 1e-11, qPrintable(QString::number(tts, 'g', 17)));

    // With exactly three background points the least-squares solution is the exact one.
    double ttsLS = 0;
    const double aLS = leastSquares(x, 3, ttsLS);
    QVERIFY2(std::fabs(aLS - a) < 1e-9, qPrintable(QString::number(aLS, 'g', 17)));
    QVERIFY2(std::fabs(ttsLS - tts) < 1e-9, qPrintable(QString::number(ttsLS, 'g', 17)));
}

void TestFourPointModel::leastSquaresOnMorePoints()
{
    // A fourth and fifth background point on the same background (tau = 0.5, mu0 = 0.1,
    // k = 0.001) leave the solution unchanged.
    Example x = kExamples[0];
    for (double e : {8300.0, 8420.0}) {
        const double s = 0.3 + (e - 8300) * 0.01;
        x.t.insert(3, 0.5 * s + 0.1 + 0.001 * e);
        x.r1.insert(3, s / 2);
        x.r2.insert(3, s / 2);
        x.e.insert(3, e);
    }
    double tts = 0;
    const double a = solveLS4ps(x.t.last(), x.r1.last(), x.r2.last(), x.e.last(), x.t.mid(0, 5), x.r1.mid(0, 5),
                                x.r2.mid(0, 5), x.e.mid(0, 5), x.m, tts);
    QVERIFY2(std::fabs(a - 0.25) < 1e-8, qPrintable(QString::number(a, 'g', 17)));
    QVERIFY2(std::fabs(tts - 1) < 1e-8, qPrintable(QString::number(tts, 'g', 17)));
}

void TestFourPointModel::degenerateInputsGiveNonFinite()
{
    // Two background rows at the same energy sample the same values: both solutions
    // divide by zero and say so only through their results.
    Example x = kExamples[0];
    x.e[2] = x.e[1];
    x.t[2] = x.t[1];
    x.r1[2] = x.r1[1];
    x.r2[2] = x.r2[1];
    double tts = 0;
    QVERIFY(!std::isfinite(exact(x, tts)));
    QVERIFY(!std::isfinite(tts));

    // A target of zeros at the background points leaves a zero column in the normal
    // equations (two coinciding points only come close to singular, through rounding).
    x = kExamples[0];
    x.t = {0, 0, 0, x.t[3]};
    const double a = leastSquares(x, 3, tts);
    QVERIFY(!std::isfinite(a));
    QVERIFY(!std::isfinite(tts));

    // M = -1 divides by zero in the V-point equation.
    x = kExamples[0];
    x.m = -1;
    QVERIFY(!std::isfinite(exact(x, tts)));
}

QTEST_GUILESS_MAIN(TestFourPointModel)
#include "tst_fourpointmodel.moc"
