#include <QtTest>

#include <QTemporaryDir>

#include <cmath>

#include "a2ddata.h"
#include "analysis.h"
#include "axafsdata.h"
#include "batchsummary.h"
#include "syntheticdata.h"
#include "trustflags.h"
#include "valence.h"

// Results the two-state model cannot support are flagged, with their reasons, and the
// ones it supports keep their texts; the fitted-shift LCF converges in one run; the LCF's
// sigma(a) under counting noise takes in the target's normalization. On the project's
// synthetic measurement (background slope 0).

namespace {

AnalysisInputs loaded(const QStringList &paths)
{
    AnalysisInputs in;
    in.vicReferences = false;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k] = in.readSpectrum(paths[k]);
    Analysis::sampleRows(in);
    return in;
}

// The LCF's range: rows 1 and 5 with T. Ratio. (8313 to 8460 eV).
void lcfRows(AnalysisInputs &in)
{
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
        in.rows[i].tRatio = i == 0 || i == 4;
}

TRatio ratios(double sbyS, double mean, double lsA, double lsANB, double vic2)
{
    TRatio t;
    t.sbyS = sbyS;
    t.mean = mean;
    t.lsA = lsA;
    t.lsANB = lsANB;
    t.vic2 = vic2;
    return t;
}

double sd(const QVector<double> &v)
{
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= v.size();
    double s = 0;
    for (double x : v)
        s += (x - mean) * (x - mean);
    return std::sqrt(s / (v.size() - 1));
}

} // namespace

// The results table's cell of a column, found by the column's name in the header (the
// cells of these rows hold no commas).
static QString summaryCell(const SummaryRow &row, const QString &column)
{
    const QStringList names = SummaryTable::header().trimmed().split(',');
    const QStringList cells = SummaryTable::line(row).trimmed().split(',');
    const int k = names.indexOf(column);
    return k >= 0 && k < cells.size() ? cells.at(k) : QStringLiteral("<no column>");
}

class TestTrustFlags : public QObject
{
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void pixelsAsTheResults_data();
    void pixelsAsTheResults();
    void soundResultsKeepTheirTexts();
    void brokenTRatioIsFlaggedNotTheLcf();
    void fittedShiftConvergesInOneRun_data();
    void fittedShiftConvergesInOneRun();
    void alignmentWarnsOnlyWhenChosen();
    void lcfSigmaMatchesTheSpreadOfNoisyDraws();
};

void TestTrustFlags::flags_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QString>("names");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // fraction: a, sigma(a), v1, v2
    QTest::newRow("a inside") << "fraction" << QVector<double>{0.4, 0.01, 2, 3} << "";
    QTest::newRow("a just outside, within 3 sigma") << "fraction" << QVector<double>{1.025, 0.01, 2, 3} << "";
    QTest::newRow("a outside by more than 3 sigma") << "fraction" << QVector<double>{-0.04, 0.01, 2, 3} << "a_outside";
    QTest::newRow("a far outside (exact method, Vic2)")
        << "fraction" << QVector<double>{2.14711, 0.00844397, 2, 3} << "a_outside;valence_outside";
    QTest::newRow("valence far outside (Mean)")
        << "fraction" << QVector<double>{-38.152, 0.271959, 2, 3} << "a_outside;valence_outside";
    QTest::newRow("no sigma, within the tolerance") << "fraction" << QVector<double>{-0.04, nan, 2, 3} << "";
    QTest::newRow("no sigma, beyond the tolerance") << "fraction" << QVector<double>{1.07, nan, 3, 2} << "a_outside";
    QTest::newRow("valence outside, references either way")
        << "fraction" << QVector<double>{1.2, nan, 3, 2} << "a_outside;valence_outside";
    QTest::newRow("a not a number") << "fraction" << QVector<double>{nan, nan, 2, 3} << "a_outside";
    // T ratio: the five ratios and the one used
    QTest::newRow("T ratios agree") << "tratio" << QVector<double>{1.25, 1.25, 1.249, 1.244, 1.25, 1.25} << "";
    QTest::newRow("T ratios disagree") << "tratio" << QVector<double>{1.25, 1.02, 1.3, 1.6, 1.25, 1.25}
                                       << "t_ratio_disagree";
    QTest::newRow("a T ratio negative") << "tratio" << QVector<double>{1.25, -1.10101, 1.3, 1.2, 1.25, -1.10101}
                                        << "t_ratio_invalid";
    QTest::newRow("a T ratio not finite")
        << "tratio" << QVector<double>{1.25, 1.25, nan, 1.2, 1.25, 1.25} << "t_ratio_invalid";
    // LCF: R-factor
    QTest::newRow("good fit") << "fit" << QVector<double>{1e-9} << "";
    QTest::newRow("poor fit") << "fit" << QVector<double>{0.05} << "poor_fit";
    // fitted shift: shift, centre, half width, converged
    QTest::newRow("shift inside its search") << "shift" << QVector<double>{4.8, 0, 5, 1} << "";
    QTest::newRow("shift at the search's edge") << "shift" << QVector<double>{-4.95, 0, 5, 1} << "shift_at_edge";
    QTest::newRow("shift at the edge around an entered one")
        << "shift" << QVector<double>{6.95, 2, 5, 1} << "shift_at_edge";
    QTest::newRow("shift not settled") << "shift" << QVector<double>{1, 0, 5, 0} << "shift_not_converged";
    // alignment: sum of squares, points
    QTest::newRow("edges alike, noisy") << "align" << QVector<double>{0.5, 100} << "";
    QTest::newRow("edges unlike") << "align" << QVector<double>{2, 100} << "align_residual";
}

void TestTrustFlags::flags()
{
    QFETCH(QString, check);
    QFETCH(QVector<double>, values);
    QFETCH(QString, names);
    TrustFlags f;
    if (check == "fraction") {
        f.checkFraction(values[0], values[1], valenceOf(values[0], values[2], values[3]), values[2], values[3]);
    } else if (check == "tratio") {
        f.checkTRatio(ratios(values[0], values[1], values[2], values[3], values[4]), values[5]);
    } else if (check == "fit") {
        f.checkFit(values[0]);
    } else if (check == "shift") {
        LcfShiftFit fit;
        fit.ok = true;
        fit.shift = values[0];
        fit.converged = values[3] != 0;
        f.checkShift(fit, values[1], values[2]);
    } else {
        f.checkAlignment(values[0], int(values[1]));
    }
    QCOMPARE(f.names(), names);
    QCOMPARE(f.any(), !names.isEmpty());
    // Every flag says why, in a line of its own headed by what it is about.
    const QStringList lines = f.messageLines("Flag");
    QCOMPARE(lines.size(), f.flags.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(lines[i].startsWith("Flag " + f.flags[i].name + ": "));
        QVERIFY(f.flags[i].reason.size() > 20);
    }
}

void TestTrustFlags::pixelsAsTheResults_data()
{
    flags_data();
}

// A pixel is flagged as a point result with the same a and sigma(a) is.
void TestTrustFlags::pixelsAsTheResults()
{
    QFETCH(QString, check);
    QFETCH(QVector<double>, values);
    QFETCH(QString, names);
    if (check != "fraction")
        return;
    QCOMPARE(TrustFlags::pixelNames(TrustFlags::pixel(values[0], values[1], values[2], values[3])), names);
}

void TestTrustFlags::soundResultsKeepTheirTexts()
{
    QTemporaryDir dir;
    SyntheticData s;
    s.slope = 0;
    s.nx = s.ny = 8;
    const QStringList paths = s.write(dir.path());
    AnalysisInputs in = loaded(paths);
    for (int i = 0; i < 6; ++i) {
        auto image = std::make_shared<A2DData>();
        s.fillImage(i, *image);
        in.rows[i].image = image;
    }
    lcfRows(in);
    in.counting = true;
    const Analysis analysis(in);
    const PointResult p = analysis.pointMethod();
    const LcfResult l = analysis.lcf();
    const MapResult m = analysis.map();
    QVERIFY(p.ok() && l.ok() && m.ok());
    QVERIFY2(!p.flags.any(), qPrintable(p.flags.names()));
    QVERIFY2(!l.flags.any(), qPrintable(l.flags.names()));
    QVERIFY(!m.flags.any());
    QCOMPARE(m.flaggedPixels, 0);
    for (const QStringList &lines : {p.messages, l.messages, m.messages})
        for (const QString &line : lines)
            QVERIFY2(!line.contains("flag", Qt::CaseInsensitive), qPrintable(line));
    SummaryRow row;
    row.setPoint(p);
    row.setLcf(l, 2, 3);
    QCOMPARE(summaryCell(row, "flags"), QString());
    QCOMPARE(summaryCell(row, "lcf_flags"), QString());
}

// The four-point method with a T ratio that cannot be a thickness ratio: typed fields make
// the Mean negative, as the Mean of real references can be. The point method and every
// pixel are flagged with the reasons; the LCF, which takes no T ratio, is not.
void TestTrustFlags::brokenTRatioIsFlaggedNotTheLcf()
{
    QTemporaryDir dir;
    SyntheticData s;
    s.slope = 0;
    s.nx = s.ny = 4;
    AnalysisInputs in = loaded(s.write(dir.path()));
    for (int i = 0; i < 6; ++i) {
        auto image = std::make_shared<A2DData>();
        s.fillImage(i, *image);
        in.rows[i].image = image;
    }
    lcfRows(in);
    in.backgroundExact = true;
    in.tRatioType = TRatioType::Mean;
    // Reference 2 at row 5 typed below the blank: J / I there is negative.
    in.rows[4].mut[AnalysisInputs::Ref2] = in.rows[4].mut[AnalysisInputs::Blank] - 0.05;
    const Analysis analysis(in);
    const PointResult p = analysis.pointMethod();
    QVERIFY(p.ok());
    QVERIFY2(p.tRatio.chosen < 0, qPrintable(QString::number(p.tRatio.chosen)));
    QVERIFY2(p.flags.has("t_ratio_invalid") && p.flags.has("a_outside"), qPrintable(p.flags.names()));
    QCOMPARE(p.messages.filter(QRegularExpression("^Flag ")).size(), p.flags.flags.size());
    const LcfResult l = analysis.lcf();
    QVERIFY(l.ok());
    QVERIFY2(!l.flags.any(), qPrintable(l.flags.names()));

    const MapResult m = analysis.map();
    QVERIFY(m.ok());
    QVERIFY(m.flags.has("t_ratio_invalid"));
    QCOMPARE(m.flaggedPixels, qint64(m.points.size()));
    QVERIFY(!m.messages.filter(QRegularExpression("^Map flags: 16 of 16 pixels")).isEmpty());

    SummaryRow row;
    row.setPoint(p);
    row.setLcf(l, 2, 3);
    QCOMPARE(summaryCell(row, "flags"), p.flags.names());
    QCOMPARE(summaryCell(row, "lcf_flags"), QString());
}

void TestTrustFlags::fittedShiftConvergesInOneRun_data()
{
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("counts");
    // Without noise the answer is exact to what the search resolves; target lines held at
    // the entered shift would miss it by 0.01 to 0.03 eV.
    QTest::newRow("+0.5 eV, exact") << 0.5 << 0.0;
    QTest::newRow("-1 eV, exact") << -1.0 << 0.0;
    QTest::newRow("+2 eV, exact") << 2.0 << 0.0;
    QTest::newRow("+0.5 eV, 1e6 counts") << 0.5 << 1e6;
    QTest::newRow("-1 eV, 1e6 counts") << -1.0 << 1e6;
    QTest::newRow("+2 eV, 1e6 counts") << 2.0 << 1e6;
}

void TestTrustFlags::fittedShiftConvergesInOneRun()
{
    QFETCH(double, shift);
    QFETCH(double, counts);
    QTemporaryDir dir;
    SyntheticData s;
    s.slope = 0;
    s.nx = s.ny = 2;
    s.targetA = 0.35;
    s.targetShift = shift;
    // A scan finer than the shifts, so that the references' linear interpolation does not
    // limit the answer.
    s.scanStep = 0.5;
    s.noiseCounts = counts;
    AnalysisInputs in = loaded(s.write(dir.path()));
    lcfRows(in);
    in.lcfFitShift = true;
    in.counting = counts > 0;
    const LcfResult r = Analysis(in).lcf();
    QVERIFY(r.ok() && r.hasShiftFit && r.shiftFit.ok && r.shiftFit.converged);
    const LcfShiftFit &f = r.shiftFit;
    const QString got = QString("shift %1 ± %2, a = %3 ± %4")
                            .arg(f.shift, 0, 'g', 10)
                            .arg(f.sigmaShift)
                            .arg(f.result.a(), 0, 'g', 10)
                            .arg(f.sigmaA);
    if (counts > 0) {
        QVERIFY2(std::abs(f.shift - shift) < 0.01, qPrintable(got));
        QVERIFY2(std::abs(f.result.a() - s.targetA) < 2 * f.sigmaA, qPrintable(got));
    } else {
        QVERIFY2(std::abs(f.shift - shift) < 1e-5, qPrintable(got));
        QVERIFY2(std::abs(f.result.a() - s.targetA) < 1e-7, qPrintable(got));
    }
    QVERIFY(!r.flags.has("shift_at_edge") && !r.flags.has("shift_not_converged"));
}

// No pair is aligned by default (the window and the job name it); the target moved onto
// a pure reference is warned of with its residual, and the unlike edges are flagged.
void TestTrustFlags::alignmentWarnsOnlyWhenChosen()
{
    QTemporaryDir dir;
    SyntheticData s;
    s.slope = 0;
    s.targetA = 0.35;
    s.targetShift = 0.5;
    AnalysisInputs in = loaded(s.write(dir.path()));
    const AlignResult r = Analysis(in).alignEdges(AnalysisInputs::Target, AnalysisInputs::Ref1);
    QVERIFY(r.ok() && r.unlike);
    QVERIFY(r.messages.size() >= 2);
    QVERIFY(r.messages[1].startsWith("Warning: the target was aligned onto a pure reference."));
    QVERIFY(r.messages[1].contains(QString::number(r.residual)));
    QVERIFY2(r.flags.has("align_residual"), qPrintable(QString::number(r.residual)));
}

// Over 200 noisy draws of the target the LCF's sigma(a) agrees with the spread of a.
void TestTrustFlags::lcfSigmaMatchesTheSpreadOfNoisyDraws()
{
    QTemporaryDir dir;
    SyntheticData s;
    s.slope = 0;
    s.noiseCounts = 1e4;
    AnalysisInputs in = loaded(s.write(dir.path()));
    lcfRows(in);
    in.counting = true;
    const QString path = dir.filePath("draw.dat");
    QVector<double> as, sigmas;
    for (int draw = 1; draw <= 200; ++draw) {
        s.noiseSeed = quint64(draw);
        QVERIFY(s.writeSpectrum(path, 3));
        in.spectra[AnalysisInputs::Target] = in.readSpectrum(path);
        const LcfResult r = Analysis(in).lcf();
        QVERIFY(r.ok() && r.statistics.fractionDefined);
        as.append(r.a);
        sigmas.append(r.statistics.sigmaA);
    }
    double meanSigma = 0;
    for (double v : sigmas)
        meanSigma += v / sigmas.size();
    const double ratio = meanSigma / sd(as);
    QVERIFY2(ratio > 0.85 && ratio < 1.15, qPrintable(QString("sigma / spread = %1").arg(ratio)));
}

QTEST_GUILESS_MAIN(TestTrustFlags)
#include "tst_trustflags.moc"
