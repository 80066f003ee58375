#include <QtTest>

#include <cmath>
#include <numeric>
#include <vector>

#include "a2ddata.h"
#include "axafsdata.h"
#include "countingnoise.h"
#include "energyshift.h"
#include "fourpointmodel.h"
#include "pointsigma.h"
#include "sigmamap.h"
#include "syntheticdata.h"
#include "threepoint.h"
#include "valencemap.h"
#include "threadpolicy.h"

namespace {

constexpr double kRatio = SyntheticData::kThickness1 / SyntheticData::kThickness2;
// Mean counts of the incident beam in the noise tests.
constexpr double kCounts = 1e5;
constexpr int kDraws = 400;

// The three methods and the rows they use of the generator's six: the V point is row 2.
struct Method
{
    ValenceMapMethod method;
    QVector<int> background;
};

const Method kMethods[] = {{ValenceMapMethod::ThreePoint, {0, 3}},
                           {ValenceMapMethod::Exact, {0, 1, 3}},
                           {ValenceMapMethod::LeastSquares, {0, 1, 3, 4, 5}}};
constexpr int kV = 2;

// Reference rows: reference absorbances less the blank, the generator's exact values.
struct Rows
{
    double e[6], r1[6], r2[6];
    Rows()
    {
        const QVector<double> energies = SyntheticData::defaultEnergies(6);
        for (int i = 0; i < 6; ++i) {
            e[i] = energies[i];
            r1[i] = SyntheticData::reference(1, e[i]);
            r2[i] = SyntheticData::reference(2, e[i]);
        }
    }
};

// a and t/ts of a method from the target values t at the six rows.
double solve(const Method &m, const Rows &rows, const double *t, double &tts)
{
    const QVector<int> &b = m.background;
    switch (m.method) {
    case ValenceMapMethod::ThreePoint: {
        const double ms = ThreePoint::meanReferenceStep(rows.r1[b[0]], rows.r1[b[1]], rows.r2[b[0]], rows.r2[b[1]]);
        tts = ThreePoint::t(t[b[0]], t[b[1]], ms);
        return ThreePoint::a(ThreePoint::step(rows.r1[kV], rows.r1[b[0]], rows.r1[b[1]]),
                             ThreePoint::step(rows.r2[kV], rows.r2[b[0]], rows.r2[b[1]]),
                             ThreePoint::step(t[kV], t[b[0]], t[b[1]]));
    }
    case ValenceMapMethod::Exact:
        return solveExact4ps(t[b[0]], t[b[1]], t[b[2]], t[kV], rows.r1[b[0]], rows.r1[b[1]], rows.r1[b[2]], rows.r1[kV],
                             rows.r2[b[0]], rows.r2[b[1]], rows.r2[b[2]], rows.r2[kV], rows.e[b[0]], rows.e[b[1]],
                             rows.e[b[2]], rows.e[kV], kRatio, tts);
    case ValenceMapMethod::LeastSquares: {
        QVector<double> lt, l1, l2, le;
        for (int i : b) {
            lt << t[i];
            l1 << rows.r1[i];
            l2 << rows.r2[i];
            le << rows.e[i];
        }
        return solveLS4ps(t[kV], rows.r1[kV], rows.r2[kV], rows.e[kV], lt, l1, l2, le, kRatio, tts);
    }
    }
    return 0;
}

// The propagated sigmas of a method from the values t and variances var at the six rows.
PointSigma propagate(const Method &m, const Rows &rows, const double *t, const double *var)
{
    const QVector<int> &b = m.background;
    if (m.method == ValenceMapMethod::ThreePoint)
        return ThreePointSigma(rows.r1[b[0]], rows.r1[b[1]], rows.r1[kV], rows.r2[b[0]], rows.r2[b[1]], rows.r2[kV])
            .propagate(t[b[0]], t[b[1]], t[kV], var[b[0]], var[b[1]], var[kV]);
    double r1[8], r2[8], e[8], tb[8], vb[8];
    for (int j = 0; j < b.size(); ++j) {
        r1[j] = rows.r1[b[j]];
        r2[j] = rows.r2[b[j]];
        e[j] = rows.e[b[j]];
        tb[j] = t[b[j]];
        vb[j] = var[b[j]];
    }
    return FourPointSigma(rows.r1[kV], rows.r2[kV], rows.e[kV], r1, r2, e, b.size(), kRatio)
        .propagate(t[kV], tb, vb, var[kV]);
}

double spread(const std::vector<double> &values)
{
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= double(values.size());
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

} // namespace

class TestPointSigma : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ThreadPolicy::limit = 2; }

    void methods_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("three-point") << 0;
        QTest::newRow("exact four-point") << 1;
        QTest::newRow("least-squares four-point") << 2;
    }

    // The analytic derivatives against central differences of the solvers themselves,
    // at a target off the model (so the least-squares residuals are not zero).
    void derivatives_data() { methods_data(); }
    void derivatives()
    {
        QFETCH(int, index);
        const Method &m = kMethods[index];
        const Rows rows;
        double t[6];
        for (int i = 0; i < 6; ++i)
            t[i] = 0.72 * (0.4 * rows.r1[i] + 0.6 * rows.r2[i] / SyntheticData::kThickness2) + 0.3 + 0.01 * (i % 3);

        // Each row alone with unit variance: the propagated sigma is |d/dt_i|.
        for (int i = 0; i < 6; ++i) {
            if (i != kV && !m.background.contains(i))
                continue;
            double var[6] = {0, 0, 0, 0, 0, 0};
            var[i] = 1;
            const PointSigma sigma = propagate(m, rows, t, var);
            const double h = 1e-6;
            double up[6], down[6], ttsUp = 0, ttsDown = 0;
            std::copy(t, t + 6, up);
            std::copy(t, t + 6, down);
            up[i] += h;
            down[i] -= h;
            const double da = (solve(m, rows, up, ttsUp) - solve(m, rows, down, ttsDown)) / (2 * h);
            const double dt = (ttsUp - ttsDown) / (2 * h);
            QVERIFY2(std::abs(sigma.a - std::abs(da)) <= 1e-5 * std::max(1.0, std::abs(da)),
                     qPrintable(QString("row %1: %2 vs %3").arg(i).arg(sigma.a, 0, 'g', 10).arg(da, 0, 'g', 10)));
            QVERIFY2(std::abs(sigma.tts - std::abs(dt)) <= 1e-5 * std::max(1.0, std::abs(dt)),
                     qPrintable(QString("row %1: %2 vs %3").arg(i).arg(sigma.tts, 0, 'g', 10).arg(dt, 0, 'g', 10)));
        }
    }

    // The spectra: the target written with Poisson noise kDraws times and read at the
    // rows as the panel reads it (less the blank); for each method the spread of a agrees
    // with the propagated sigma(a) within 10 %.
    void spectraSpread()
    {
        // The draws are written and read back through the file formats; in memory where
        // the system offers a memory file system, since every write is synced.
        QTemporaryDir dir(QDir("/dev/shm").exists() ? "/dev/shm/tst_pointsigma-XXXXXX" : QString());
        QVERIFY(dir.isValid());
        SyntheticData sample;
        sample.noiseCounts = kCounts;
        const QString blankPath = dir.filePath("blank.dat");
        QVERIFY(sample.writeSpectrum(blankPath, 4));
        AXafsData blank;
        QVERIFY(blank.readFile(blankPath));

        const Rows rows;
        std::vector<double> as[3], sigmas[3];
        for (int draw = 0; draw < kDraws; ++draw) {
            sample.noiseSeed = quint64(draw + 1);
            const QString path = dir.filePath("target.dat");
            QVERIFY(sample.writeSpectrum(path, 3));
            AXafsData target;
            QVector<double> variances;
            QVERIFY(target.readFile(path));
            QVERIFY(CountingNoise::readSpectrumVariances(path, 1, variances));
            QCOMPARE(variances.size(), target.points.size());
            double t[6], var[6];
            for (int i = 0; i < 6; ++i) {
                double mt = 0, mb = 0;
                EnergyShift::mutAt(target, rows.e[i], 0, false, true, mt);
                EnergyShift::mutAt(blank, rows.e[i], 0, false, true, mb);
                t[i] = mt - mb;
                var[i] = CountingNoise::varianceAt(target, variances, rows.e[i], 0);
            }
            for (int k = 0; k < 3; ++k) {
                double tts = 0;
                as[k].push_back(solve(kMethods[k], rows, t, tts));
                sigmas[k].push_back(propagate(kMethods[k], rows, t, var).a);
            }
        }
        for (int k = 0; k < 3; ++k) {
            const double measured = spread(as[k]);
            const double propagated = std::accumulate(sigmas[k].begin(), sigmas[k].end(), 0.0) / kDraws;
            QVERIFY2(std::abs(measured / propagated - 1) < 0.1,
                     qPrintable(QString("method %1: spread %2, propagated %3").arg(k).arg(measured).arg(propagated)));
        }
    }

    // The map: one image row of 2000 pixels that share the same true a and t/ts, each
    // drawn apart; the spread of the map's a agrees with the sigma plane within 10 %, and
    // the plane's t/ts sigma with the spread of t.
    void mapSpread_data() { methods_data(); }
    void mapSpread()
    {
        QFETCH(int, index);
        const Method &m = kMethods[index];
        SyntheticData sample;
        sample.nx = 2000;
        sample.ny = 1;
        sample.noiseCounts = kCounts;
        QVector<A2DData> images(6);
        for (int i = 0; i < 6; ++i)
            sample.fillImage(i, images[i]);
        const Rows rows;
        QVector<ValenceMapRow> background;
        for (int i : m.background)
            background.append({rows.e[i], rows.r1[i], rows.r2[i], &images[i]});
        const ValenceMapRow v{rows.e[kV], rows.r1[kV], rows.r2[kV], &images[kV]};
        QVector<MapPoint> points;
        QVERIFY(ValenceMap::run(m.method, background, v, kRatio, 2, 3, points, nullptr, nullptr));
        QVector<double> sigmaA, sigmaT;
        QVERIFY(SigmaMap::run(m.method, background, v, kRatio, 1, sigmaA, sigmaT));
        QCOMPARE(sigmaA.size(), points.size());

        std::vector<double> as, ts;
        double meanSigmaA = 0, meanSigmaT = 0;
        for (int k = 0; k < points.size(); ++k) {
            as.push_back(points[k].a);
            ts.push_back(points[k].t);
            meanSigmaA += sigmaA[k] / points.size();
            meanSigmaT += sigmaT[k] / points.size();
        }
        QVERIFY2(std::abs(spread(as) / meanSigmaA - 1) < 0.1,
                 qPrintable(QString("spread %1, propagated %2").arg(spread(as)).arg(meanSigmaA)));
        QVERIFY2(std::abs(spread(ts) / meanSigmaT - 1) < 0.1,
                 qPrintable(QString("t/ts spread %1, propagated %2").arg(spread(ts)).arg(meanSigmaT)));
    }

    // Pixels without two positive intensities have no known noise: NaN, not a number
    // that looks like one.
    void unknownNoise()
    {
        SyntheticData sample;
        sample.nx = 4;
        sample.ny = 2;
        QVector<A2DData> images(6);
        for (int i = 0; i < 6; ++i)
            sample.fillImage(i, images[i]);
        images[1].pixels[0].i0 = 0; // an absorbance record
        images[3].pixels[1].i1 = 0; // no count
        images[2].pixels.resize(7); // the last pixel beyond the V row's records
        const Rows rows;
        const QVector<ValenceMapRow> background = {{rows.e[1], rows.r1[1], rows.r2[1], &images[1]},
                                                   {rows.e[3], rows.r1[3], rows.r2[3], &images[3]}};
        const ValenceMapRow v{rows.e[kV], rows.r1[kV], rows.r2[kV], &images[kV]};
        QVector<double> sigmaA, sigmaT;
        QVERIFY(SigmaMap::run(ValenceMapMethod::ThreePoint, background, v, kRatio, 1, sigmaA, sigmaT));
        QCOMPARE(sigmaA.size(), 8);
        for (int k : {0, 1})
            QVERIFY(std::isnan(sigmaA[k]) && std::isnan(sigmaT[k]));
        QVERIFY(std::isnan(sigmaA[7]) && std::isfinite(sigmaT[7])); // t/ts does not need the V row
        for (int k = 2; k < 7; ++k)
            QVERIFY(std::isfinite(sigmaA[k]) && sigmaA[k] > 0);
        // Counts of a gain of 4 per unit: half the sigma.
        QVector<double> quarterA, quarterT;
        QVERIFY(SigmaMap::run(ValenceMapMethod::ThreePoint, background, v, kRatio, 4, quarterA, quarterT));
        QVERIFY(std::abs(quarterA[3] * 2 - sigmaA[3]) < 1e-15);
    }

    void cleanupTestCase() { ThreadPolicy::limit = 0; }
};

QTEST_GUILESS_MAIN(TestPointSigma)
#include "tst_pointsigma.moc"
