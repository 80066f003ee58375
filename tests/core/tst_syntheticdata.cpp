// The project's data generator keeps its promise: every map method, run on its images as
// written to disk and read back, or as filled in memory, gives the known fraction and
// thickness ratio at every pixel; a folder that cannot be written is reported.
#include <QtTest>

#include <QTemporaryDir>

#include "a2ddata.h"
#include "syntheticdata.h"
#include "valencemap.h"

Q_DECLARE_METATYPE(ValenceMapMethod)
Q_DECLARE_METATYPE(SyntheticData::Columns)

class TestSyntheticData : public QObject
{
    Q_OBJECT

private slots:
    void mapsGiveTheKnownAnswer_data();
    void mapsGiveTheKnownAnswer();
    void unwritableFolderIsReported();
};

void TestSyntheticData::mapsGiveTheKnownAnswer_data()
{
    QTest::addColumn<ValenceMapMethod>("method");
    QTest::addColumn<SyntheticData::Columns>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("slope");
    QTest::addColumn<bool>("fromFiles");
    // Background rows are the used rows other than the V row (row 3), in row order.
    QTest::newRow("three-point, intensities, files")
        << ValenceMapMethod::ThreePoint << SyntheticData::Columns::Intensities << 3 << 0.0 << true;
    QTest::newRow("exact, absorbance, files, slope") << ValenceMapMethod::Exact << SyntheticData::Columns::Absorbance
                                                     << 4 << SyntheticData::kBackgroundSlope << true;
    QTest::newRow("least squares, transmittance, files, slope")
        << ValenceMapMethod::LeastSquares << SyntheticData::Columns::Transmittance << 8
        << SyntheticData::kBackgroundSlope << true;
    QTest::newRow("least squares, memory, slope")
        << ValenceMapMethod::LeastSquares << SyntheticData::Columns::Intensities << 6 << SyntheticData::kBackgroundSlope
        << false;
}

void TestSyntheticData::mapsGiveTheKnownAnswer()
{
    QFETCH(ValenceMapMethod, method);
    QFETCH(SyntheticData::Columns, columns);
    QFETCH(int, rows);
    QFETCH(double, slope);
    QFETCH(bool, fromFiles);

    SyntheticData data;
    data.nx = 41; // not the examples' 32, so that the disc is scaled
    data.ny = 23;
    data.columns = columns;
    data.slope = slope;
    data.energies = SyntheticData::defaultEnergies(rows);
    QCOMPARE(data.energies.size(), rows);

    QVector<A2DData> images(rows);
    QTemporaryDir dir;
    if (fromFiles) {
        const QStringList paths = data.write(dir.path());
        QCOMPARE(paths.size(), 4 + rows);
        for (int row = 0; row < rows; ++row) {
            QVERIFY(images[row].readFile(paths.at(4 + row)));
            QCOMPARE(images[row].nx, data.nx);
            QCOMPARE(images[row].ny, data.ny);
        }
    } else {
        for (int row = 0; row < rows; ++row)
            data.fillImage(row, images[row]);
    }
    auto rowOf = [&](int row) {
        const double e = data.energies.at(row);
        return ValenceMapRow{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
    };
    QVector<ValenceMapRow> background;
    for (int row = 0; row < rows; ++row)
        if (row != data.vRow)
            background.append(rowOf(row));
    QVector<MapPoint> points;
    QVERIFY(ValenceMap::run(method, background, rowOf(data.vRow),
                            SyntheticData::kThickness1 / SyntheticData::kThickness2, 2, 3, points, nullptr, nullptr));
    QCOMPARE(points.size(), data.nx * data.ny);

    // Files hold ten digits of each intensity, memory the exact values.
    const double tolerance = fromFiles ? 1e-6 : 1e-9;
    int inDisc = 0;
    for (int iy = 0; iy < data.ny; ++iy) {
        for (int ix = 0; ix < data.nx; ++ix) {
            const MapPoint &p = points.at(iy * data.nx + ix);
            const QString where = QString("pixel %1, %2").arg(ix).arg(iy);
            QVERIFY2(qAbs(p.a - data.fraction(ix, iy)) < tolerance, qPrintable(where));
            QVERIFY2(qAbs(p.t - data.thickness(ix, iy)) < tolerance, qPrintable(where));
            inDisc += data.fraction(ix, iy) == SyntheticData::kDiscA;
        }
    }
    // The disc, scaled to the smaller side: radius 23 * 8 / 32 = 5.75 pixels.
    QVERIFY(inDisc > 90 && inDisc < 115);
}

void TestSyntheticData::unwritableFolderIsReported()
{
    SyntheticData data;
    QString error;
    QVERIFY(data.write(QStringLiteral("/nonexistent/zendrel"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("/nonexistent/zendrel/ref_v2.dat"));
}

QTEST_GUILESS_MAIN(TestSyntheticData)
#include "tst_syntheticdata.moc"
