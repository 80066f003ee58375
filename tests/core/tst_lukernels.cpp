#include <QtTest>

#include <cmath>

#include "lukernels.h"

namespace {

struct Matrix3
{
    Matrix3(std::initializer_list<double> values) : m(allocMatrix(3))
    {
        // Nine values row by row, or none for a matrix of zeros.
        auto v = values.begin();
        for (int r = 0; r < 3 && values.size() == 9; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = *v++;
    }
    ~Matrix3() { freeMatrix(3, m); }
    Matrix3(const Matrix3 &) = delete;
    Matrix3 &operator=(const Matrix3 &) = delete;
    double **m;
};

} // namespace

class TestLuKernels : public QObject
{
    Q_OBJECT

private slots:
    void allocatesZeroedRows();
    void pivotsOnLargestMagnitude_data();
    void pivotsOnLargestMagnitude();
    void factorsReproduceTheMatrix();
    void solutionComesBackInItsOwnOrder();
    void rightHandSideIndexedByEquation();
    void singularSystemGivesNonFinite();
};

void TestLuKernels::allocatesZeroedRows()
{
    Matrix3 a{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(a.m[r][c], 0.0);
}

void TestLuKernels::pivotsOnLargestMagnitude_data()
{
    QTest::addColumn<double>("a0");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("a2");
    QTest::addColumn<int>("firstRow");

    QTest::newRow("0 5 -7") << 0.0 << 5.0 << -7.0 << 2;
    QTest::newRow("largest first") << 9.0 << 5.0 << -7.0 << 0;
    QTest::newRow("tie: first wins") << 3.0 << -3.0 << 1.0 << 0;
    QTest::newRow("tie further down") << 1.0 << -3.0 << 3.0 << 1;
}

void TestLuKernels::pivotsOnLargestMagnitude()
{
    QFETCH(double, a0);
    QFETCH(double, a1);
    QFETCH(double, a2);
    Matrix3 a{a0, 1, 2, a1, 3, 1, a2, 2, 4};
    Matrix3 l{}, u{};
    int perm[3];
    luDecomp(3, a.m, l.m, u.m, perm);
    QTEST(perm[0], "firstRow");
    // perm stays a permutation.
    QCOMPARE(perm[0] + perm[1] + perm[2], 3);
    QVERIFY(perm[0] != perm[1] && perm[1] != perm[2] && perm[0] != perm[2]);
}

void TestLuKernels::factorsReproduceTheMatrix()
{
    Matrix3 a{0, 1, 2, 5, 3, 1, -7, 2, 4};
    Matrix3 l{}, u{};
    int perm[3];
    luDecomp(3, a.m, l.m, u.m, perm);

    QCOMPARE(a.m[2][0], -7.0); // the input is left alone
    for (int i = 0; i < 3; ++i) {
        const int r = perm[i];
        for (int c = 0; c < 3; ++c) {
            // Unit lower and upper triangular in logical row order.
            if (c > i)
                QCOMPARE(l.m[r][c], 0.0);
            if (c == i)
                QCOMPARE(l.m[r][c], 1.0);
            if (c < i)
                QCOMPARE(u.m[r][c], 0.0);
            double sum = 0;
            for (int j = 0; j < 3; ++j)
                sum += l.m[r][j] * u.m[perm[j]][c];
            QVERIFY2(std::fabs(sum - a.m[r][c]) < 1e-12, qPrintable(QStringLiteral("row %1 col %2").arg(r).arg(c)));
        }
    }
}

void TestLuKernels::solutionComesBackInItsOwnOrder()
{
    // x = (1, 2, 3); the first column forces storage row 2 to the top.
    Matrix3 a{0, 1, 2, 5, 3, 1, -7, 2, 4};
    const double b[3] = {8, 14, 9};
    const QVector<double> x = luSolve(3, a.m, b);
    QCOMPARE(x.size(), 3);
    QVERIFY(std::fabs(x[0] - 1) < 1e-13);
    QVERIFY(std::fabs(x[1] - 2) < 1e-13);
    QVERIFY(std::fabs(x[2] - 3) < 1e-13);
}

void TestLuKernels::rightHandSideIndexedByEquation()
{
    // The three steps by hand, as the Victoreen fit runs them: b is indexed by equation,
    // component k of the solution is read at x[perm[k]].
    Matrix3 a{2, 1, 0, 1, 3, 1, 0, 1, 4};
    Matrix3 l{}, u{};
    int perm[3];
    const double b[3] = {4, 10, 14}; // x = (1, 2, 3)
    double y[3], x[3];
    luDecomp(3, a.m, l.m, u.m, perm);
    luForward(3, l.m, b, y, perm);
    luBackward(3, u.m, y, x, perm);
    QVERIFY(std::fabs(x[perm[0]] - 1) < 1e-13);
    QVERIFY(std::fabs(x[perm[1]] - 2) < 1e-13);
    QVERIFY(std::fabs(x[perm[2]] - 3) < 1e-13);
}

void TestLuKernels::singularSystemGivesNonFinite()
{
    Matrix3 a{0, 1, 2, 0, 3, 1, 0, 2, 4};
    Matrix3 l{}, u{};
    int perm[3];
    luDecomp(3, a.m, l.m, u.m, perm);
    // The zero pivot divides by 1: the multipliers of the zero column stay 0.
    QCOMPARE(perm[0], 0);
    QCOMPARE(l.m[perm[1]][0], 0.0);
    QCOMPARE(l.m[perm[2]][0], 0.0);
    QCOMPARE(u.m[perm[0]][0], 0.0);

    const double b[3] = {1, 2, 3};
    const QVector<double> x = luSolve(3, a.m, b);
    QVERIFY(!std::isfinite(x[0]));
}

QTEST_GUILESS_MAIN(TestLuKernels)
#include "tst_lukernels.moc"
