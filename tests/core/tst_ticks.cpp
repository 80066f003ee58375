/*
 * Checks AxisTicks::forRange, which turns a value range and a tick limit into tick values, a step
 * and labels from label(). Fixed rows compare the labels, including reversed, zero-width and
 * non-finite ranges. A seeded random sweep checks the step's form, the tick count and that the
 * ticks stay inside the range.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "ticks.h"

class TestTicks : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void roundStepsEverywhere();
};

void TestTicks::ticks_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<QStringList>("labels");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A step of 20 would give eight ticks here, more than six, while 50 gives the four listed.
    QTest::newRow("energies") << 8300.0 << 8450.0 << 6 << QStringList{"8300", "8350", "8400", "8450"};
    QTest::newRow("unit range") << 0.0 << 1.0 << 6 << QStringList{"0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    QTest::newRow("reversed") << 1.0 << 0.0 << 3 << QStringList{"0", "0.5", "1.0"};
    QTest::newRow("negative") << -0.958355 << -0.2 << 5 << QStringList{"-0.8", "-0.6", "-0.4", "-0.2"};
    QTest::newRow("across zero, no -0") << -0.31 << 0.31 << 4 << QStringList{"-0.2", "0", "0.2"};
    QTest::newRow("valences") << 1.8 << 3.2 << 4 << QStringList{"2.0", "2.5", "3.0"};
    QTest::newRow("counts") << 0.0 << 3.3 << 6 << QStringList{"0", "1", "2", "3"};
    QTest::newRow("tiny") << 1e-9 << 5e-9 << 5 << QStringList{"1e-09", "2e-09", "3e-09", "4e-09", "5e-09"};
    QTest::newRow("tiny beside one") << 1.0 << 1.0 + 4e-6 << 3 << QStringList{"1", "1.000002", "1.000004"};
    QTest::newRow("huge") << 0.0 << 3e20 << 4 << QStringList{"0", "1e+20", "2e+20", "3e+20"};
    // A range of zero width gives its single value as one tick; a NaN, infinite or overflowing
    // range gives none.
    QTest::newRow("zero width") << 2.5 << 2.5 << 6 << QStringList{"2.5"};
    QTest::newRow("zero width at 0") << 0.0 << 0.0 << 6 << QStringList{"0"};
    QTest::newRow("NaN") << nan << 1.0 << 6 << QStringList{};
    QTest::newRow("infinite") << 0.0 << inf << 6 << QStringList{};
    QTest::newRow("whole double range") << -1.7e308 << 1.7e308 << 6 << QStringList{};
}

void TestTicks::ticks()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(int, maxTicks);
    QFETCH(QStringList, labels);
    const AxisTicks t = AxisTicks::forRange(lo, hi, maxTicks);
    QStringList got;
    for (double v : t.values)
        got << t.label(v);
    QCOMPARE(got, labels);
}

// Whatever the range, the step is 1, 2 or 5 times a power of ten, the ticks lie inside the
// range, there are no more than asked, and at least one whenever four or more may be.
void TestTicks::roundStepsEverywhere()
{
    // The fixed seed makes a failing range repeat from run to run.
    QRandomGenerator random(17);
    for (int i = 0; i < 2000; ++i) {
        // bounded(40) gives 0 to 39, so the scale runs from 1e-20 to 1e19.
        const double scale = std::pow(10.0, random.bounded(40) - 20);
        const double lo = (random.generateDouble() - 0.5) * scale;
        const double hi = lo + random.generateDouble() * scale;
        // Runs from 4 to 13, so the check for at least one tick below always applies.
        const int maxTicks = 4 + random.bounded(10);
        const AxisTicks t = AxisTicks::forRange(lo, hi, maxTicks);
        // Zero width is left to the fixed rows, though forRange is still called on it.
        if (hi == lo)
            continue;
        // 10 is accepted too, since log10 of a power of ten can round just below a whole number
        // and leave the mantissa at 10.
        const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step)));
        QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0) ||
                     qFuzzyCompare(mantissa, 10.0),
                 qPrintable(QString::number(t.step)));
        QVERIFY(t.values.size() <= maxTicks);
        QVERIFY(t.values.size() >= 1);
        for (double v : t.values)
            QVERIFY(v >= lo - 1e-6 * t.step && v <= hi + 1e-6 * t.step);
    }
}

QTEST_GUILESS_MAIN(TestTicks)
#include "tst_ticks.moc"
