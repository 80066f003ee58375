#include <QtTest>

#include <cmath>

#include "a2ddata.h"
#include "analysisinputs.h"
#include "frameresample.h"
#include "registration.h"
#include "shiftfinder.h"
#include "sigmamap.h"
#include "syntheticdata.h"

// Registration of drifted frames: shifts found to a small part of a pixel, frames moved
// into the reference's grid with their borders masked and their variances carried.
class TstRegistration : public QObject
{
    Q_OBJECT

private slots:
    void findsKnownShift_data();
    void findsKnownShift();
};

namespace {

// The textured sample of n x n pixels at the default energies, row `moved` drifted by (dx, dy).
SyntheticData drifted(int n, int moved, double dx, double dy, double counts)
{
    SyntheticData data;
    data.nx = data.ny = n;
    data.textured = true;
    data.noiseCounts = counts;
    data.driftX = QVector<double>(data.energies.size(), 0.0);
    data.driftY = data.driftX;
    data.driftX[moved] = dx;
    data.driftY[moved] = dy;
    return data;
}

std::vector<double> absorbances(const A2DData &d)
{
    std::vector<double> a(size_t(d.pixels.size()));
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = A2DData::absorbanceOf(d.pixels[int(k)]);
    return a;
}

} // namespace

void TstRegistration::findsKnownShift_data()
{
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("moved");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("method");
    // Rows: 0 (8313 eV, below the edge: particles lighter than the matrix), 4 and 5 (8460
    // and 8475 eV, above it: darker), 2 (8390 eV, the V point, on the white line).
    QTest::newRow("none") << 5 << 4 << 0.0 << 0.0 << 0;
    QTest::newRow("whole") << 5 << 4 << 3.0 << -2.0 << 0;
    QTest::newRow("half") << 5 << 4 << 0.5 << -0.5 << 0;
    QTest::newRow("odd fractions") << 5 << 4 << 1.3 << 2.7 << 0;
    QTest::newRow("negative") << 5 << 4 << -4.37 << -1.81 << 0;
    QTest::newRow("large") << 5 << 4 << 19.62 << -17.15 << 0;
    QTest::newRow("inverted contrast") << 5 << 0 << -6.23 << 8.91 << 0;
    QTest::newRow("on the white line") << 5 << 2 << 2.44 << -3.06 << 0;
    QTest::newRow("high-pass, inverted") << 5 << 0 << -6.23 << 8.91 << 1;
}

void TstRegistration::findsKnownShift()
{
    QFETCH(int, reference);
    QFETCH(int, moved);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(int, method);
    const SyntheticData data = drifted(160, moved, dx, dy, 1e5);
    A2DData ref, mov;
    data.fillImage(reference, ref);
    data.fillImage(moved, mov);
    const std::vector<double> a = absorbances(ref), b = absorbances(mov);
    std::vector<ShiftFinder::Frame> frames(2);
    frames[0].values = a.data();
    frames[1].values = b.data();
    for (auto &f : frames) {
        f.nx = data.nx;
        f.ny = data.ny;
    }
    QVector<FrameShift> shifts;
    QString error;
    QVERIFY2(ShiftFinder::find(frames, 0, FramePreparation(method), PixelRegion(), shifts, &error), qPrintable(error));
    QCOMPARE(shifts.size(), 2);
    QCOMPARE(shifts[0], FrameShift());
    qInfo("found %.4f %.4f, error %.4f %.4f", shifts[1].dx, shifts[1].dy, shifts[1].dx - dx, shifts[1].dy - dy);
    QVERIFY(std::abs(shifts[1].dx - dx) <= 0.05);
    QVERIFY(std::abs(shifts[1].dy - dy) <= 0.05);
}

QTEST_GUILESS_MAIN(TstRegistration)
#include "tst_registration.moc"
