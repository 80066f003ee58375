/*
 * Checks TRatio::compute against hand-worked rows: pooled and per-row ratios of Mut1 to Mut2, with
 * and without the blank, and least-squares lines of Mut1 on Mut2. An empty row list must give NaN
 * ratios and an infinite vic2.
 */
#include <QtTest>

#include "tratio.h"

namespace {

// Rows given flat as Mut1, Mut2, MutBlank, useVic (0 or 1), four numbers a row.
QVector<TRatioRow> rowsOf(const QVector<double> &flat)
{
    QVector<TRatioRow> rows;
    // A trailing group of fewer than four numbers is dropped.
    for (int i = 0; i + 3 < flat.size(); i += 4) {
        TRatioRow r;
        r.mut1 = flat[i];
        r.mut2 = flat[i + 1];
        r.mutBlank = flat[i + 2];
        r.useVic = flat[i + 3] != 0;
        rows.append(r);
    }
    return rows;
}

bool near(double a, double b)
{
    // An absolute tolerance suits the expected values here, which lie between 0 and 3.
    return qAbs(a - b) < 1e-12;
}

} // namespace

class TestTRatio : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void noRows();
};

void TestTRatio::values_data()
{
    QTest::addColumn<QVector<double>>("rows");
    QTest::addColumn<QVector<double>>("expected"); // sbyS, mean, lsA, lsB, lsANB, lsBNB
    QTest::newRow("no blank") << QVector<double>{0.4, 0.2, 0, 0, 1.0, 0.5, 0, 0} << QVector<double>{2, 2, 2, 0, 2, 0};
    // I = 0.1, 0.4 and J = 0.3, 0.9 after the blank; P and Q stay plain
    QTest::newRow("blank subtracted") << QVector<double>{0.4, 0.2, 0.1, 0, 1.0, 0.5, 0.1, 0}
                                      << QVector<double>{2.4, 2.625, 2, 0.1, 2, 0};
    QTest::newRow("Victoreen lines subtracted, blank not")
        << QVector<double>{0.4, 0.2, 0.1, 1, 1.0, 0.5, 0.1, 1} << QVector<double>{2, 2, 2, 0, 2, 0};
    // lsA and lsB are the slope and intercept of the least-squares line through (0.2, 0.5), (0.5,
    // 1.0) and (0.6, 1.4): slope 0.55/0.26 and intercept 0.05. sbyS pools the sums, 2.9/1.3, and
    // mean averages the row ratios.
    QTest::newRow("three rows with a spread")
        << QVector<double>{0.5, 0.2, 0, 0, 1.0, 0.5, 0, 0, 1.4, 0.6, 0, 0}
        << QVector<double>{2.9 / 1.3, (2.5 + 2 + 1.4 / 0.6) / 3, 0.55 / 0.26, 0.05, 0.55 / 0.26, 0.05};
}

void TestTRatio::values()
{
    QFETCH(QVector<double>, rows);
    QFETCH(QVector<double>, expected);
    // vic2 is 2.0 here and infinite with 1.0 and 0.0 in noRows, which matches the quotient of the
    // last two arguments.
    const TRatio r = TRatio::compute(rowsOf(rows), 3.0, 1.5);
    QVERIFY2(near(r.sbyS, expected[0]), qPrintable(QString::number(r.sbyS, 'g', 17)));
    QVERIFY2(near(r.mean, expected[1]), qPrintable(QString::number(r.mean, 'g', 17)));
    QVERIFY2(near(r.lsA, expected[2]), qPrintable(QString::number(r.lsA, 'g', 17)));
    QVERIFY2(near(r.lsB, expected[3]), qPrintable(QString::number(r.lsB, 'g', 17)));
    QVERIFY2(near(r.lsANB, expected[4]), qPrintable(QString::number(r.lsANB, 'g', 17)));
    QVERIFY2(near(r.lsBNB, expected[5]), qPrintable(QString::number(r.lsBNB, 'g', 17)));
    QCOMPARE(r.vic2, 2.0);
}

// Without rows every sum is zero: the ratios are not numbers, as they come.
void TestTRatio::noRows()
{
    const TRatio r = TRatio::compute({}, 1.0, 0.0);
    QVERIFY(qIsNaN(r.sbyS));
    QVERIFY(qIsNaN(r.mean));
    QVERIFY(qIsNaN(r.lsA));
    QVERIFY(qIsNaN(r.lsANB));
    QVERIFY(qIsInf(r.vic2));
}

QTEST_GUILESS_MAIN(TestTRatio)
#include "tst_tratio.moc"
