#include <QtTest>

#include <cmath>

#include "lcfstatistics.h"

namespace {

// The fixture: six points with r1 = 0..5, r2 = (2, 1, 1, 0, 1, 3) and
//   y = 0.6 r1 + 0.3 r2 + 0.05 + v / 100,  v = (-1, 2, -1, 1, -2, 1),
// v being orthogonal to r1, r2 and 1, so the least squares give c = (0.6, 0.3, 0.05)
// exactly and the residuals are v / 100. Worked out by hand in fractions (and checked
// with Python's fractions module, by Gauss-Jordan elimination, not by this code's
// adjugate):
//   X^T X = [[55, 22, 15], [22, 16, 8], [15, 8, 6]],
//   (X^T X)^-1 = [[4/67, -3/134, -8/67], [-3/134, 105/536, -55/268], [-8/67, -55/268, 99/134]],
//   chi^2 = 12 / 10^4 = 3/2500, reduced chi^2 = chi^2 / 3 = 1/2500,
//   sum y^2 = 30.3162 = 151581/5000, R = (3/2500) / (151581/5000) = 2/50527,
//   var(a) = (c2^2 V11 - 2 c1 c2 V12 + c1^2 V22) / (c1 + c2)^4 = 5/97686.
const QVector<double> kR1 = {0, 1, 2, 3, 4, 5};
const QVector<double> kR2 = {2, 1, 1, 0, 1, 3};
const QVector<double> kY = {0.64, 0.97, 1.54, 1.86, 2.73, 3.96};

} // namespace

class TestLcfStatistics : public QObject
{
    Q_OBJECT

private slots:
    void fixture()
    {
        const LcfStatistics s = LcfStatistics::compute(kR1, kR2, kY, 0.6, 0.3, 0.05, 2, 3);
        QVERIFY(s.defined);
        QVERIFY(s.fractionDefined);
        QCOMPARE(s.n, 6);
        const double tolerance = 1e-12;
        QVERIFY(std::abs(s.chi2 - 3.0 / 2500) < tolerance);
        QVERIFY(std::abs(s.reducedChi2 - 1.0 / 2500) < tolerance);
        QVERIFY(std::abs(s.rFactor - 2.0 / 50527) < tolerance);
        const double reduced = 1.0 / 2500;
        QVERIFY(std::abs(s.sigmaC1 - std::sqrt(4.0 / 67 * reduced)) < tolerance);
        QVERIFY(std::abs(s.sigmaC2 - std::sqrt(105.0 / 536 * reduced)) < tolerance);
        QVERIFY(std::abs(s.sigmaC0 - std::sqrt(99.0 / 134 * reduced)) < tolerance);
        QVERIFY(std::abs(s.covariance[0][1] - -3.0 / 134 * reduced) < tolerance);
        QVERIFY(std::abs(s.covariance[1][2] - -55.0 / 268 * reduced) < tolerance);
        QVERIFY(std::abs(s.sigmaA - std::sqrt(5.0 / 97686)) < tolerance);
        // valence = 3 + (2 - 3) a, so its error is that of a.
        QVERIFY(std::abs(s.sigmaValence - std::sqrt(5.0 / 97686)) < tolerance);
        QVERIFY(std::abs(s.a - 2.0 / 3) < tolerance);

        const QStringList lines = s.messageLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("LCF: N = 6, χ² = 0.0012, reduced χ² = 0.0004, R = 3.95828e-05"));
        QCOMPARE(lines.at(2), QStringLiteral("LCF: a = 0.666667 ± 0.00715433, Valence = 2.33333 ± 0.00715433"));
    }

    // Undefined statistics come as a reason, and no line shows "nan" or "inf".
    void refusals_data()
    {
        QTest::addColumn<QVector<double>>("r1");
        QTest::addColumn<QVector<double>>("r2");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<double>("c1");
        QTest::addColumn<double>("c2");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("three points") << kR1.mid(0, 3) << kR2.mid(0, 3) << kY.mid(0, 3) << 0.6 << 0.3 << false
                                      << "LCF statistics: not defined with N = 3";
        QTest::newRow("no points") << QVector<double>() << QVector<double>() << QVector<double>() << 0.0 << 0.0 << false
                                   << "LCF statistics: not defined with N = 0";
        QTest::newRow("references alike")
            << kR1 << kR1 << kY << 0.6 << 0.3 << false << "LCF statistics: not defined, the references";
        QTest::newRow("c1 + c2 = 0") << kR1 << kR2 << kY << 0.5 << -0.5 << true
                                     << "LCF statistics: the error of a is not defined";
    }
    void refusals()
    {
        QFETCH(QVector<double>, r1);
        QFETCH(QVector<double>, r2);
        QFETCH(QVector<double>, y);
        QFETCH(double, c1);
        QFETCH(double, c2);
        QFETCH(bool, defined);
        QFETCH(QString, reasonStart);
        const LcfStatistics s = LcfStatistics::compute(r1, r2, y, c1, c2, 0.05, 2, 3);
        QCOMPARE(s.defined, defined);
        QVERIFY(!s.fractionDefined);
        QVERIFY2(s.reason.startsWith(reasonStart), qPrintable(s.reason));
        const QString text = s.messageLines().join('\n');
        QVERIFY(text.contains(s.reason));
        QVERIFY2(!text.contains("nan", Qt::CaseInsensitive) && !text.contains("inf", Qt::CaseInsensitive),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestLcfStatistics)
#include "tst_lcfstatistics.moc"
