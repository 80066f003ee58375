#include <QtTest>

#include <cmath>
#include <cstring>

#include "axafsdata.h"
#include "energyshift.h"
#include "fourpointmodel.h"
#include "lcffit.h"
#include "lcfshiftfit.h"
#include "spectrumalignment.h"
#include "syntheticdata.h"
#include "threepoint.h"

namespace {

// The generator's edge parameters: pre-edge end, edge and post-edge start, eV.
constexpr double kPreEdgeEnd = 8300;
constexpr double kEdge = 8350;
constexpr double kPostEdgeStart = 8450;
// The LCF range and the alignment's edge region, eV.
constexpr double kFrom = 8320;
constexpr double kTo = 8420;
constexpr double kRatio = SyntheticData::kThickness1 / SyntheticData::kThickness2;

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

AXafsData read(const QString &path, double shift = 0)
{
    AXafsData d;
    d.preEEnd = kPreEdgeEnd - shift;
    d.edgeE = kEdge - shift;
    d.postEStart = kPostEdgeStart - shift;
    d.readFile(path);
    return d;
}

// The spectra of the generator: 0, 1, 3 are reference 1, 2 and the blank; the target is
// written with the shift asked for.
struct Spectra
{
    AXafsData ref1, ref2, blank, target;
};

// The a and t/ts of each point method from the spectra's row values, the target read with
// the given shift and less the blank, as the analysis panel takes them.
struct PointResults
{
    double a3 = 0, aExact = 0, tExact = 0, aLs = 0, tLs = 0;
};

PointResults pointMethods(const Spectra &s, double targetShift)
{
    const QVector<double> e = SyntheticData::defaultEnergies(6);
    double r1[6], r2[6], t[6];
    for (int i = 0; i < 6; ++i) {
        double m1 = 0, m2 = 0, mt = 0, mb = 0;
        EnergyShift::mutAt(s.ref1, e[i], 0, false, true, m1);
        EnergyShift::mutAt(s.ref2, e[i], 0, false, true, m2);
        EnergyShift::mutAt(s.target, e[i], targetShift, false, true, mt);
        EnergyShift::mutAt(s.blank, e[i], 0, false, true, mb);
        r1[i] = m1 - mb;
        r2[i] = m2 - mb;
        t[i] = mt - mb;
    }
    // V point row 2; L0, L1 = rows 1, 3 for three points, rows 0, 1, 3 for the exact
    // method, all others for least squares.
    PointResults r;
    r.a3 = ThreePoint::a(ThreePoint::step(r1[2], r1[1], r1[3]), ThreePoint::step(r2[2], r2[1], r2[3]),
                         ThreePoint::step(t[2], t[1], t[3]));
    r.aExact = solveExact4ps(t[0], t[1], t[3], t[2], r1[0], r1[1], r1[3], r1[2], r2[0], r2[1], r2[3], r2[2], e[0], e[1],
                             e[3], e[2], kRatio, r.tExact);
    const QVector<int> rows = {0, 1, 3, 4, 5};
    QVector<double> lt, l1, l2, le;
    for (int i : rows) {
        lt << t[i];
        l1 << r1[i];
        l2 << r2[i];
        le << e[i];
    }
    r.aLs = solveLS4ps(t[2], r1[2], r2[2], e[2], lt, l1, l2, le, kRatio, r.tLs);
    return r;
}

} // namespace

class TestEnergyShift : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    SyntheticData sample;
    Spectra plain;

    Spectra withTargetShift(double shift)
    {
        SyntheticData shifted = sample;
        shifted.targetShift = shift;
        const QString path = dir.filePath(QString("target_%1.dat").arg(shift));
        if (!shifted.writeSpectrum(path, 3))
            return {};
        Spectra s = plain;
        s.target = read(path, shift);
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QStringList paths = sample.write(dir.path());
        QVERIFY(!paths.isEmpty());
        plain = {read(paths[0]), read(paths[1]), read(paths[3]), read(paths[2])};
        QVERIFY(plain.target.valid);
    }

    // Zero shifts take nothing away from today's numbers: the fit to the last bit.
    void zeroShiftsKeepTheFit()
    {
        const LcfFit a = LcfFit::fit(plain.ref1, plain.ref2, plain.target, kFrom, kTo);
        const LcfFit b = LcfFit::fitShifted(plain.ref1, plain.ref2, plain.target, kFrom, kTo, {});
        QVERIFY(same(a.c1, b.c1) && same(a.c2, b.c2) && same(a.c0, b.c0));
        QCOMPARE(a.pointCount, b.pointCount);
        for (int i = 0; i < a.curve.size(); ++i)
            QVERIFY(same(a.curve[i].mut, b.curve[i].mut) && same(a.curve[i].energy, b.curve[i].energy));
    }

    void readingEnergy()
    {
        QVERIFY(same(EnergyShift::readingEnergy(8390, 0, 0), 8390));
        QCOMPARE(EnergyShift::readingEnergy(8390, 0.5, 0), 8389.5);
        QCOMPARE(EnergyShift::readingEnergy(8390, 0.5, 0.25), 8389.75);
        double mut = -1;
        QVERIFY(!EnergyShift::mutAt(plain.target, 8700, 0, false, true, mut));
        QCOMPARE(mut, 0.0);
    }

    // The target written on a scale 2 eV off (a whole scan step, so that the shifted scan
    // holds the very points of the plain one) and the shift entered by hand: the point
    // methods and the LCF give the plain target's answers.
    void knownShiftEnteredByHand()
    {
        const double shift = 2;
        const Spectra s = withTargetShift(shift);
        QVERIFY(s.target.valid);
        const PointResults want = pointMethods(plain, 0);
        const PointResults wrong = pointMethods(s, 0);
        const PointResults got = pointMethods(s, shift);
        QVERIFY(std::abs(wrong.aLs - want.aLs) > 1e-3); // the shift matters
        for (const auto &[g, w] : {std::pair{got.a3, want.a3},
                                   {got.aExact, want.aExact},
                                   {got.tExact, want.tExact},
                                   {got.aLs, want.aLs},
                                   {got.tLs, want.tLs}})
            QVERIFY2(std::abs(g - w) < 1e-6, qPrintable(QString("%1 vs %2").arg(g, 0, 'g', 12).arg(w, 0, 'g', 12)));

        const LcfFit plainFit = LcfFit::fit(plain.ref1, plain.ref2, plain.target, kFrom, kTo);
        const LcfFit shiftedFit = LcfFit::fitShifted(s.ref1, s.ref2, s.target, kFrom, kTo, {0, 0, shift});
        QCOMPARE(shiftedFit.pointCount, plainFit.pointCount);
        // The target's Victoreen lines are fitted on its own scale, where the generator's
        // lambda^3 terms of the true energies are not quite of the Victoreen form; that alone
        // moves a by 1.7e-6 here. Everything else agrees to rounding.
        QVERIFY2(std::abs(shiftedFit.a() - plainFit.a()) < 1e-5,
                 qPrintable(QString("%1 vs %2").arg(shiftedFit.a(), 0, 'g', 12).arg(plainFit.a(), 0, 'g', 12)));
    }

    // A target written with a known shift is aligned back onto the plain target by each
    // criterion.
    void alignEdges_data()
    {
        QTest::addColumn<int>("criterion");
        QTest::addColumn<double>("shift");
        for (double shift : {0.7, -1.3, 2.0, 0.0}) {
            QTest::addRow("normalized, %g eV", shift) << int(SpectrumAlignment::Criterion::NormalizedSpectra) << shift;
            QTest::addRow("derivatives, %g eV", shift) << int(SpectrumAlignment::Criterion::FirstDerivatives) << shift;
        }
    }
    void alignEdges()
    {
        QFETCH(int, criterion);
        QFETCH(double, shift);
        const Spectra s = withTargetShift(shift);
        const SpectrumAlignment::Result r =
            SpectrumAlignment::align(plain.target, 0, s.target, kFrom, kTo, SpectrumAlignment::Criterion(criterion));
        QVERIFY2(r.ok, qPrintable(r.reason));
        QVERIFY2(std::abs(r.shift - shift) < 0.02, qPrintable(QString::number(r.shift, 'g', 10)));
    }

    void alignRefusesAnEmptyRegion()
    {
        const SpectrumAlignment::Result r = SpectrumAlignment::align(plain.target, 0, plain.target, 9000, 9100,
                                                                     SpectrumAlignment::Criterion::NormalizedSpectra);
        QVERIFY(!r.ok);
        QVERIFY(r.reason.contains("0 points"));
    }

    // The LCF with a fitted target shift finds the shift within 0.02 eV.
    void lcfFindsTheShift_data()
    {
        QTest::addColumn<double>("shift");
        QTest::newRow("0.7 eV") << 0.7;
        QTest::newRow("-1.3 eV") << -1.3;
        QTest::newRow("2 eV") << 2.0;
    }
    void lcfFindsTheShift()
    {
        QFETCH(double, shift);
        const Spectra s = withTargetShift(shift);
        const LcfShiftFit f = LcfShiftFit::fit(s.ref1, s.ref2, s.target, kFrom, kTo, {});
        QVERIFY2(f.ok, qPrintable(f.reason));
        QVERIFY2(std::abs(f.shift - shift) < 0.02, qPrintable(QString::number(f.shift, 'g', 10)));
        QVERIFY(f.sigmaShift > 0 && f.sigmaShift < 0.1);
        QVERIFY(f.sigmaA > 0 && f.sigmaA < 0.05);
        QCOMPARE(f.messageLines(2, 3).size(), 2);
    }

    // With the fitted shift the weights are the plain target's within what an error of
    // 0.02 eV in the shift allows; without it they are far off. A shift of a whole scan
    // step, so that the plain answer is the answer at the true shift.
    void lcfWithFittedShiftGivesThePlainAnswer()
    {
        const double shift = 2;
        const Spectra s = withTargetShift(shift);
        const LcfShiftFit f = LcfShiftFit::fit(s.ref1, s.ref2, s.target, kFrom, kTo, {});
        QVERIFY2(f.ok, qPrintable(f.reason));
        const double want = LcfFit::fit(plain.ref1, plain.ref2, plain.target, kFrom, kTo).a();
        double allowed = 0;
        for (double d : {-0.02, 0.02}) {
            const LcfFit near = LcfFit::fitShifted(s.ref1, s.ref2, s.target, kFrom, kTo, {0, 0, shift + d});
            allowed = std::max(allowed, std::abs(near.a() - want));
        }
        QVERIFY2(std::abs(f.result.a() - want) <= allowed,
                 qPrintable(QString("%1 vs %2 (%3)").arg(f.result.a()).arg(want).arg(allowed)));
        const double unaligned = LcfFit::fit(s.ref1, s.ref2, s.target, kFrom, kTo).a();
        QVERIFY2(std::abs(unaligned - want) > 10 * allowed,
                 qPrintable(QString("%1 vs %2 (%3)").arg(unaligned).arg(want).arg(allowed)));
    }
};

QTEST_GUILESS_MAIN(TestEnergyShift)
#include "tst_energyshift.moc"
