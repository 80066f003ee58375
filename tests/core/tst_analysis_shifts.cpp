#include <QtTest>

#include <QTemporaryDir>

#include <cmath>

#include "a2ddata.h"
#include "analysis.h"
#include "axafsdata.h"
#include "syntheticdata.h"

// Energy shifts, counting noise, the LCF's statistics and fitted shift and "Align edges"
// as steps of the analysis model, on the project's synthetic measurement (a = 0.4,
// t/ts = 0.8, background slope 0 so that the three-point method is exact too).

namespace {

// Rows as "UTV" per row: Use, T. Ratio., V. Point, '1' or '0'; rows not listed are unused.
void setRows(AnalysisInputs &in, const QStringList &rows)
{
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const QString b = i < rows.size() ? rows[i] : QString("000");
        in.rows[i].use = b[0] == '1';
        in.rows[i].tRatio = b[1] == '1';
        in.rows[i].vPoint = b[2] == '1';
    }
}

// The generator's set written into dir: reference 1, reference 2, target, blank, images.
QStringList writeSet(const QTemporaryDir &dir, double targetShift, double noiseCounts = 0)
{
    SyntheticData s;
    s.slope = 0;
    s.targetShift = targetShift;
    s.noiseCounts = noiseCounts;
    return s.write(dir.path());
}

AnalysisInputs loaded(const QStringList &paths)
{
    AnalysisInputs in;
    in.vicReferences = false;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k] = in.readSpectrum(paths[k]);
    for (int i = 0; i < 6; ++i) {
        auto data = std::make_shared<A2DData>();
        data->readFile(paths[4 + i]);
        in.rows[i].image = data;
    }
    Analysis::sampleRows(in);
    return in;
}

// The LCF's range: rows 1 and 5 with T. Ratio. (8313 to 8460 eV).
const QStringList kLcfRows = {"110", "000", "000", "000", "010"};

} // namespace

class TestAnalysisShifts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void knownShiftEnteredByHand_data();
    void knownShiftEnteredByHand();
    void lcfKnownShiftAndFittedShift();
    void alignEdgesFindsTheShift_data();
    void alignEdgesFindsTheShift();
    void alignEdgesRefusesMissingSpectra();
    void messagesAddedAfterTodaysTexts();
    void countingSigmasScaleWithGain_data();
    void countingSigmasScaleWithGain();
    void mapSigmaPlanes();
    void imageShiftMovesOnlyTheMapsReferences();

private:
    QTemporaryDir plainDir, shiftedDir, noisyDir;
    QStringList plain, shifted, noisy;
};

void TestAnalysisShifts::initTestCase()
{
    QVERIFY(plainDir.isValid() && shiftedDir.isValid() && noisyDir.isValid());
    plain = writeSet(plainDir, 0);
    // A whole scan step (2 eV): the shifted scan holds the very points of the plain one.
    shifted = writeSet(shiftedDir, 2);
    noisy = writeSet(noisyDir, 0, 1e5);
    QCOMPARE(plain.size(), 10);
    QCOMPARE(shifted.size(), 10);
    QCOMPARE(noisy.size(), 10);
}

void TestAnalysisShifts::knownShiftEnteredByHand_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("exact");
    QTest::newRow("three-point") << QStringList{"100", "100", "101"} << false;
    QTest::newRow("exact four-point") << QStringList{"100", "100", "101", "100"} << true;
    QTest::newRow("least squares, six rows") << QStringList{"100", "100", "101", "100", "100", "100"} << false;
}

void TestAnalysisShifts::knownShiftEnteredByHand()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, exact);
    AnalysisInputs want = loaded(plain);
    AnalysisInputs wrong = loaded(shifted);
    for (AnalysisInputs *in : {&want, &wrong}) {
        setRows(*in, rows);
        in->backgroundExact = exact;
    }
    AnalysisInputs got = wrong;
    got.shifts[AnalysisInputs::Target] = 2;
    Analysis::sampleRows(got);

    const PointResult w = Analysis(want).pointMethod();
    const PointResult bad = Analysis(wrong).pointMethod();
    const PointResult g = Analysis(got).pointMethod();
    QVERIFY2(w.ok() && bad.ok() && g.ok(), qPrintable(w.refusal + bad.refusal + g.refusal));
    QVERIFY(std::abs(bad.a - w.a) > 1e-3); // the shift matters
    QVERIFY2(std::abs(g.a - w.a) < 1e-6, qPrintable(QString("%1 vs %2").arg(g.a, 0, 'g', 12).arg(w.a, 0, 'g', 12)));
    QVERIFY(std::abs(g.tts - w.tts) < 1e-6);
    // The result says which scale it used.
    QCOMPARE(g.messages.last(), QString("Energy shifts (eV): Ref File1 0, Ref File2 0, Target 2, Blank 0, images 0"));
}

void TestAnalysisShifts::lcfKnownShiftAndFittedShift()
{
    AnalysisInputs want = loaded(plain);
    AnalysisInputs in = loaded(shifted);
    setRows(want, kLcfRows);
    setRows(in, kLcfRows);
    const LcfResult w = Analysis(want).lcf();
    const LcfResult bad = Analysis(in).lcf();
    QVERIFY(w.ok() && bad.ok());
    QVERIFY(std::abs(bad.a - w.a) > 1e-2);

    // Entered by hand: the target's Victoreen lines are fitted on its own scale, where the
    // generator's lambda^3 terms are not quite of the Victoreen form (1.7e-6 in a).
    in.shifts[AnalysisInputs::Target] = 2;
    const LcfResult byHand = Analysis(in).lcf();
    QVERIFY(byHand.ok());
    QVERIFY2(std::abs(byHand.a - w.a) < 1e-5, qPrintable(QString::number(byHand.a - w.a)));

    // Fitted from a start of 0: the shift within 0.02 eV and a as close as that allows.
    in.shifts[AnalysisInputs::Target] = 0;
    in.lcfFitShift = true;
    const LcfResult fitted = Analysis(in).lcf();
    QVERIFY(fitted.ok() && fitted.hasShiftFit && fitted.shiftFit.ok);
    QVERIFY2(std::abs(fitted.shiftFit.shift - 2) < 0.02, qPrintable(QString::number(fitted.shiftFit.shift)));
    QVERIFY(fitted.shiftFit.sigmaShift > 0 && fitted.shiftFit.sigmaShift < 0.02);
    QVERIFY2(std::abs(fitted.shiftFit.result.a() - w.a) < 2e-3,
             qPrintable(QString::number(fitted.shiftFit.result.a())));
    // The plain fit stays as it is; the fitted one is reported after it.
    QCOMPARE(fitted.text, bad.text);
    QCOMPARE(fitted.messages.mid(0, bad.messages.size()), bad.messages);
    QCOMPARE(fitted.messages.mid(bad.messages.size()), fitted.shiftFit.messageLines(2, 3));
}

void TestAnalysisShifts::alignEdgesFindsTheShift_data()
{
    QTest::addColumn<bool>("derivatives");
    QTest::newRow("normalized spectra") << false;
    QTest::newRow("first derivatives") << true;
}

void TestAnalysisShifts::alignEdgesFindsTheShift()
{
    QFETCH(bool, derivatives);
    // The plain target stands in as the reference (slot of reference 2) of the shifted one.
    AnalysisInputs in = loaded(shifted);
    in.spectra[AnalysisInputs::Ref2] = in.readSpectrum(plain[2]);
    in.alignDerivatives = derivatives;
    const AlignResult r = Analysis(in).alignEdges(AnalysisInputs::Target, AnalysisInputs::Ref2);
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QCOMPARE(r.spectrum, int(AnalysisInputs::Target));
    QVERIFY2(std::abs(r.shift - 2) < 0.02, qPrintable(QString::number(r.shift, 'g', 10)));
    QVERIFY(r.messages[0].startsWith(derivatives ? "Align edges (first derivatives): shift = "
                                                 : "Align edges (normalized spectra): shift = "));
    // The target moved onto the slot of a pure reference is warned of, whatever it holds;
    // here the edges match, so nothing is flagged.
    QVERIFY(r.unlike);
    QCOMPARE(r.messages.size(), 2);
    QVERIFY(r.messages[1].startsWith("Warning: the target was aligned onto a pure reference."));
    QVERIFY(!r.flags.any());

    // With the shift found the point method gives the plain answer to what 0.02 eV allows.
    AnalysisInputs want = loaded(plain);
    setRows(want, {"100", "100", "101", "100", "100", "100"});
    setRows(in, {"100", "100", "101", "100", "100", "100"});
    in.spectra[AnalysisInputs::Ref2] = in.readSpectrum(shifted[1]);
    in.shifts[AnalysisInputs::Target] = r.shift;
    Analysis::sampleRows(in);
    const PointResult aligned = Analysis(in).pointMethod();
    const PointResult w = Analysis(want).pointMethod();
    QVERIFY2(std::abs(aligned.a - w.a) < 2e-3, qPrintable(QString("%1 vs %2").arg(aligned.a).arg(w.a)));
}

void TestAnalysisShifts::alignEdgesRefusesMissingSpectra()
{
    AnalysisInputs in = loaded(plain);
    in.spectra[AnalysisInputs::Blank] = SpectrumInput();
    const AlignResult r = Analysis(in).alignEdges(AnalysisInputs::Blank, AnalysisInputs::Ref1);
    QCOMPARE(r.refusal, QString("Align edges needs both spectra loaded."));
    // An empty region says why.
    in.alignFrom = 700;
    in.alignTo = 800;
    QVERIFY(!Analysis(in).alignEdges(AnalysisInputs::Target, AnalysisInputs::Ref1).ok());
}

// Zero shifts and counting off give today's results; what the new settings add comes
// after today's lines, which stay as they are.
void TestAnalysisShifts::messagesAddedAfterTodaysTexts()
{
    AnalysisInputs today = loaded(plain);
    setRows(today, {"110", "100", "101", "100", "010"});
    AnalysisInputs more = today;
    more.shifts[AnalysisInputs::Blank] = 0.25;
    more.counting = true;
    Analysis::sampleRows(more);

    const PointResult p0 = Analysis(today).pointMethod();
    const PointResult p1 = Analysis(more).pointMethod();
    QVERIFY(p0.ok() && p1.ok());
    QVERIFY(!p0.hasSigma);
    QCOMPARE(p1.messages.size(), p0.messages.size() + 3);
    QVERIFY(p1.messages[p0.messages.size()].startsWith("a = "));
    QCOMPARE(p1.messages[p0.messages.size() + 1],
             QString("Uncertainties from counting noise only (gain 1 counts per unit)."));
    QCOMPARE(p1.messages.last(),
             QString("Energy shifts (eV): Ref File1 0, Ref File2 0, Target 0, Blank 0.25, images 0"));

    // The LCF: its line and then its statistics (the fit does not read the blank).
    const LcfResult l0 = Analysis(today).lcf();
    const LcfResult l1 = Analysis(more).lcf();
    QVERIFY(l0.ok() && l1.ok());
    QVERIFY(l0.messages[0].startsWith("Result of LCF : "));
    QCOMPARE(l0.messages.mid(1), l0.statistics.messageLines());
    QVERIFY(l0.statistics.defined && l0.statistics.n > 3);
    // With counts only sigma(a) grows, by the target's normalization, said in a line of its own.
    const int n = l0.messages.size();
    QCOMPARE(l1.messages.mid(0, n - 1), l0.messages.mid(0, n - 1));
    QVERIFY(l1.statistics.sigmaA > l0.statistics.sigmaA);
    QVERIFY(l1.messages[n].startsWith("LCF: σ(a) includes the counting noise of the target's Victoreen lines, "));
    QCOMPARE(l1.messages.size(), n + 2);
}

void TestAnalysisShifts::countingSigmasScaleWithGain_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("exact");
    QTest::newRow("three-point") << QStringList{"100", "100", "101"} << false;
    QTest::newRow("exact four-point") << QStringList{"100", "100", "101", "100"} << true;
    QTest::newRow("least squares, four rows") << QStringList{"100", "100", "101", "100"} << false;
}

// The variance of each absorbance is (1/I0 + 1/I) / gain: four times the gain halves
// every sigma. sigma(valence) is |v1 - v2| sigma(a).
void TestAnalysisShifts::countingSigmasScaleWithGain()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, exact);
    AnalysisInputs in = loaded(noisy);
    setRows(in, rows);
    in.backgroundExact = exact;
    in.counting = true;
    in.valence1 = 2;
    in.valence2 = 4.5;
    const PointResult one = Analysis(in).pointMethod();
    in.gain = 4;
    const PointResult four = Analysis(in).pointMethod();
    QVERIFY2(one.ok() && four.ok(), qPrintable(one.refusal));
    QVERIFY(one.hasSigma);
    QVERIFY(std::isfinite(one.sigmaA) && one.sigmaA > 1e-4 && one.sigmaA < 0.1);
    QCOMPARE(one.sigmaValence, 2.5 * one.sigmaA);
    QVERIFY(std::abs(four.sigmaA / one.sigmaA - 0.5) < 1e-12);
    if (!exact && rows.size() == 3)
        QVERIFY(one.sigmaText.startsWith("a = ") && !one.sigmaText.contains("t/ts"));
    else
        QVERIFY(std::abs(four.sigmaTts / one.sigmaTts - 0.5) < 1e-12 && one.sigmaText.contains("t/ts = "));
    QCOMPARE(four.a, one.a); // the result itself does not change
}

void TestAnalysisShifts::mapSigmaPlanes()
{
    AnalysisInputs in = loaded(noisy);
    setRows(in, {"100", "100", "101", "100"});
    const MapResult plainMap = Analysis(in).map();
    QVERIFY(plainMap.ok() && plainMap.sigmaA.isEmpty() && plainMap.sigmaT.isEmpty());
    in.counting = true;
    const MapResult m = Analysis(in).map();
    QVERIFY2(m.ok(), qPrintable(m.refusal));
    QCOMPARE(m.sigmaA.size(), m.points.size());
    QCOMPARE(m.sigmaT.size(), m.points.size());
    QCOMPARE(m.messages.last(), QString("Uncertainties from counting noise only (gain 1 counts per unit)."));
    // The map's own points do not change; every pixel of intensities has its sigmas.
    for (int i = 0; i < m.points.size(); ++i) {
        QCOMPARE(m.points[i].a, plainMap.points[i].a);
        QVERIFY(std::isfinite(m.sigmaA[i]) && m.sigmaA[i] > 0);
        QVERIFY(std::isfinite(m.sigmaT[i]) && m.sigmaT[i] > 0);
    }
}

// The images' shift reads the references at the images' true energies for the map; the
// point method on the spectra does not use it.
void TestAnalysisShifts::imageShiftMovesOnlyTheMapsReferences()
{
    AnalysisInputs in = loaded(plain);
    setRows(in, {"100", "100", "101", "100"});
    AnalysisInputs moved = in;
    moved.imageShift = 1.5;
    const PointResult p0 = Analysis(in).pointMethod();
    const PointResult p1 = Analysis(moved).pointMethod();
    QCOMPARE(p1.a, p0.a);
    QCOMPARE(p1.messages.last(),
             QString("Energy shifts (eV): Ref File1 0, Ref File2 0, Target 0, Blank 0, images 1.5"));

    // The same map as one whose rows hold the references sampled 1.5 eV higher.
    AnalysisInputs byHand = in;
    for (RowInput &r : byHand.rows)
        r.energy += 1.5;
    Analysis::sampleRows(byHand);
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
        byHand.rows[i].energy = in.rows[i].energy;
    const MapResult m0 = Analysis(in).map();
    const MapResult m1 = Analysis(moved).map();
    const MapResult want = Analysis(byHand).map();
    QVERIFY(m0.ok() && m1.ok() && want.ok());
    QVERIFY(m1.points[0].a != m0.points[0].a);
    for (int i = 0; i < m1.points.size(); i += 97)
        QCOMPARE(m1.points[i].a, want.points[i].a);
}

QTEST_GUILESS_MAIN(TestAnalysisShifts)
#include "tst_analysis_shifts.moc"
