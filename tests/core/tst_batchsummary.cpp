/*
 * Checks the comma-separated summary table that SummaryTable builds from a SummaryRow: the
 * header's fixed leading columns, the later columns filled by setPoint, setLcf and setShifts, and
 * how sample texts that start like spreadsheet formulas are quoted. Each data-driven case fills a
 * default row through a Setup callable, renders it with SummaryTable::line and looks cells up by
 * header name through cells, so the checks do not depend on where the later columns sit. The
 * results are built with counted and fitted rather than taken from an analysis.
 */
#include <QtTest>

#include <cmath>
#include <functional>

#include "a2ddata.h"
#include "analysis.h"
#include "axafsdata.h"
#include "batchsummary.h"

// The results table's later columns: the point method's sigmas, the LCF's statistics, the
// shifts used and the LCF's fitted shift, each empty where it does not apply. The results
// are filled by hand, as the steps hand them over.

namespace {

// A quiet NaN stands for a sigma that could not be computed; the least-squares case expects such
// cells to print empty.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cells of one line of the table by column name.
QMap<QString, QString> cells(const SummaryRow &row)
{
    // Splitting on plain commas assumes no tested cell holds a quoted comma; trimmed drops the
    // trailing CR LF so the last name and value carry no line ending.
    const QStringList names = SummaryTable::header().trimmed().split(',');
    const QStringList values = SummaryTable::line(row).trimmed().split(',');
    QMap<QString, QString> out;
    for (int i = 0; i < names.size(); ++i)
        out[names[i]] = values.value(i, "<missing>");
    return out;
}

// A point result with hasSigma set and the three sigmas given; cases that need no counting or a
// refusal change the returned copy afterwards.
PointResult counted(PointMethod method, double sigmaA, double sigmaValence, double sigmaTts)
{
    PointResult r;
    r.method = method;
    r.hasSigma = true;
    r.sigmaA = sigmaA;
    r.sigmaValence = sigmaValence;
    r.sigmaTts = sigmaTts;
    return r;
}

// An LCF result with weights 0.4 and 0.6 and fixed statistics whose printed forms the cases
// compare as text, such as chi2 2.5e-05; defined and fractionDefined decide which statistic cells
// the table may show, and n is the point count.
LcfResult fitted(bool defined, bool fractionDefined, int n)
{
    LcfResult r;
    r.fit.c1 = 0.4;
    r.fit.c2 = 0.6;
    LcfStatistics &s = r.statistics;
    s.n = n;
    s.defined = defined;
    s.fractionDefined = fractionDefined;
    s.chi2 = 2.5e-05;
    s.reducedChi2 = 3.125e-07;
    s.rFactor = 1e-06;
    s.sigmaC1 = 0.001;
    s.sigmaC2 = 0.002;
    s.sigmaC0 = 0.0005;
    s.sigmaA = 0.0003;
    s.sigmaValence = 0.0003;
    return r;
}

// A spectrum marked valid and holding no data; the shift cases expect a shift cell filled only for
// the slots given one of these.
std::shared_ptr<const AXafsData> validSpectrum()
{
    auto data = std::make_shared<AXafsData>();
    data->valid = true;
    return data;
}

using Setup = std::function<void(SummaryRow &)>;

} // namespace

// Registers the setup callable with Qt's meta-type system so QTest data rows can carry it.
Q_DECLARE_METATYPE(Setup)

class TestBatchSummary : public QObject
{
    Q_OBJECT

private slots:
    void headerKeepsTheFirstColumns();
    void laterColumns_data();
    void laterColumns();
    void formulaTextsStayText_data();
    void formulaTextsStayText();
};

// Readers of the first columns keep working: the new ones come after files.
void TestBatchSummary::headerKeepsTheFirstColumns()
{
    // The nineteen columns up to and including files are fixed in name and order, so every added
    // column must come after them.
    const QString header = SummaryTable::header();
    QVERIFY(header.startsWith("job,sample,status,method,a,valence,t_ts,t_ratio,lcf_weight1,lcf_weight2,lcf_valence,"
                              "map_pixels,valence_count,valence_mean,valence_sd,t_ts_count,t_ts_mean,t_ts_sd,files,"));
    // Lines end with CR LF.
    QVERIFY(header.endsWith("\r\n"));
    SummaryRow empty;
    empty.files = QStringList{"a.dat", "b.h5"};
    // Equal comma counts mean one cell per header column, so the files cell cannot put a comma
    // between its two names.
    QCOMPARE(SummaryTable::line(empty).count(','), header.count(','));
    // A row with nothing but its files has every later cell empty.
    const QMap<QString, QString> c = cells(empty);
    const QStringList names = header.trimmed().split(',');
    // Starting just after files covers every column added later without naming it.
    for (int i = names.indexOf("files") + 1; i < names.size(); ++i)
        QVERIFY2(c[names[i]].isEmpty(), qPrintable(names[i]));
}

void TestBatchSummary::laterColumns_data()
{
    // Setup fills a default row through the SummaryRow setter under test.
    QTest::addColumn<Setup>("setup");
    // "column=text" for each cell checked.
    QTest::addColumn<QStringList>("expected");

    // Three-point with counting reports the sigmas of a and valence but leaves sigma_t_ts empty
    // even though 0.5 was passed.
    QTest::newRow("three-point with counting: no sigma of t/ts")
        << Setup([](SummaryRow &r) { r.setPoint(counted(PointMethod::ThreePoint, 0.0012, 0.0012, 0.5)); })
        << QStringList{"sigma_a=0.0012", "sigma_valence=0.0012", "sigma_t_ts="};
    // NaN sigmas print as empty cells, while the finite sigma of t/ts, 0.026434, prints as given.
    QTest::newRow("four-point with counting, sigma not known")
        << Setup([](SummaryRow &r) { r.setPoint(counted(PointMethod::LeastSquares, kNaN, kNaN, 0.026434)); })
        << QStringList{"sigma_a=", "sigma_valence=", "sigma_t_ts=0.026434"};
    // With hasSigma false all three sigma cells are empty even though values are set.
    QTest::newRow("no counting") << Setup([](SummaryRow &r) {
        PointResult p = counted(PointMethod::Exact, 0.1, 0.1, 0.1);
        p.hasSigma = false;
        r.setPoint(p);
    }) << QStringList{"sigma_a=", "sigma_valence=", "sigma_t_ts="};
    // A refusal text empties the method cell as well as the sigma cells.
    QTest::newRow("refused point method") << Setup([](SummaryRow &r) {
        PointResult p = counted(PointMethod::Exact, 0.1, 0.1, 0.1);
        p.refusal = "no";
        r.setPoint(p);
    }) << QStringList{"sigma_a=", "method="};

    // With both flags true every LCF statistic prints; the fitted-shift cells stay empty because
    // hasShiftFit is unset, and lcf_weight1 shows c1 = 0.4.
    QTest::newRow("LCF statistics") << Setup([](SummaryRow &r) {
        r.setLcf(fitted(true, true, 83), 2, 3);
    }) << QStringList{"lcf_points=83",       "lcf_chi2=2.5e-05",    "lcf_reduced_chi2=3.125e-07",
                      "lcf_r_factor=1e-06",  "lcf_sigma_c1=0.001",  "lcf_sigma_c2=0.002",
                      "lcf_sigma_c0=0.0005", "lcf_sigma_a=0.0003",  "lcf_sigma_valence=0.0003",
                      "lcf_fitted_shift=",   "lcf_fitted_shift_a=", "lcf_weight1=0.4"};
    // With defined false the statistics are empty, but the point count of 3 still prints.
    QTest::newRow("LCF of 3 points: no statistics")
        << Setup([](SummaryRow &r) { r.setLcf(fitted(false, false, 3), 2, 3); })
        << QStringList{"lcf_points=3", "lcf_chi2=", "lcf_reduced_chi2=", "lcf_sigma_c1=", "lcf_sigma_a="};
    // With fractionDefined false, chi2 and sigma_c0 still print, but sigma(a) and sigma(valence)
    // are empty.
    QTest::newRow("LCF with c1 + c2 = 0: no sigma(a)")
        << Setup([](SummaryRow &r) { r.setLcf(fitted(true, false, 10), 2, 3); })
        << QStringList{"lcf_chi2=2.5e-05", "lcf_sigma_c0=0.0005", "lcf_sigma_a=", "lcf_sigma_valence="};
    // A refused fit empties even the point count and the weights.
    QTest::newRow("refused LCF") << Setup([](SummaryRow &r) {
        LcfResult l = fitted(true, true, 83);
        l.refusal = "no";
        r.setLcf(l, 2, 3);
    }) << QStringList{"lcf_points=", "lcf_chi2=", "lcf_weight1="};

    // The valence cells follow from the shift fit's c1 and the two integers passed to setLcf. With
    // 2 and 4, a = 0.25 gives 0.25·2 + 0.75·4 = 3.5, and sigma(a) 2.5e-05 times |4 − 2| gives
    // 5e-05.
    QTest::newRow("LCF with the fitted shift") << Setup([](SummaryRow &r) {
        LcfResult l = fitted(true, true, 81);
        l.hasShiftFit = true;
        l.shiftFit.ok = true;
        l.shiftFit.shift = 1.99948;
        l.shiftFit.sigmaShift = 0.00016;
        l.shiftFit.result.c1 = 0.25;
        l.shiftFit.result.c2 = 0.75;
        l.shiftFit.sigmaA = 2.5e-05;
        r.setLcf(l, 2, 4);
    })
                                               << QStringList{"lcf_fitted_shift=1.99948",
                                                              "lcf_fitted_shift_sigma=0.00016",
                                                              "lcf_fitted_shift_a=0.25",
                                                              "lcf_fitted_shift_sigma_a=2.5e-05",
                                                              "lcf_fitted_shift_valence=3.5",
                                                              "lcf_fitted_shift_sigma_valence=5e-05",
                                                              "lcf_points=81"};
    // With hasShiftFit set but ok left false, every fitted-shift cell is empty despite a shift of
    // 1.
    QTest::newRow("fitted shift not found") << Setup([](SummaryRow &r) {
        LcfResult l = fitted(true, true, 81);
        l.hasShiftFit = true;
        l.shiftFit.shift = 1;
        r.setLcf(l, 2, 3);
    }) << QStringList{"lcf_fitted_shift=", "lcf_fitted_shift_sigma=", "lcf_fitted_shift_valence="};

    // Reference 1, reference 2 and the target get spectra but the blank does not, so the blank's
    // shift of 3 is not printed. An image in row 2 brings shift_images, which shows the default
    // image shift of 0.
    QTest::newRow("shifts of the spectra given and the images'")
        << Setup([](SummaryRow &r) {
               AnalysisInputs in;
               for (int k : {AnalysisInputs::Ref1, AnalysisInputs::Ref2, AnalysisInputs::Target})
                   in.spectra[k].data = validSpectrum();
               in.shifts = {0.5, 0, -1.25, 3};
               in.rows[2].image = std::make_shared<const A2DData>();
               r.setShifts(in);
           })
        << QStringList{"shift_reference1=0.5", "shift_reference2=0", "shift_target=-1.25",
                       "shift_blank=", "shift_images=0"};
    // Only the blank has a spectrum and no row has an image, so imageShift 2 prints nothing and
    // reference 1's cell stays empty.
    QTest::newRow("no images: no image shift") << Setup([](SummaryRow &r) {
        AnalysisInputs in;
        in.spectra[AnalysisInputs::Blank].data = validSpectrum();
        in.shifts[AnalysisInputs::Blank] = 0.1;
        in.imageShift = 2;
        r.setShifts(in);
    }) << QStringList{"shift_reference1=", "shift_blank=0.1", "shift_images="};
}

void TestBatchSummary::laterColumns()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);
    SummaryRow row;
    setup(row);
    const QMap<QString, QString> c = cells(row);
    for (const QString &e : expected) {
        // section splits at the first '=' only, so an expected value may itself contain one;
        // nothing after the '=' expects an empty cell.
        const QString name = e.section('=', 0, 0), value = e.section('=', 1);
        // Checking contains first tells an unknown column name apart from a wrong value, because
        // looking up a missing key yields an empty string that would match an empty expectation.
        QVERIFY2(c.contains(name), qPrintable(name));
        QVERIFY2(c[name] == value, qPrintable(name + ": " + c[name] + " instead of " + value));
    }
}

// Each sample text is paired with the exact text expected in the sample cell.
void TestBatchSummary::formulaTextsStayText_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("field");
    // A text starting with '=', '@', '+' or a tab gets a single-quote prefix.
    QTest::newRow("command") << "=cmd|' /C calc'!A0"
                             << "'=cmd|' /C calc'!A0";
    QTest::newRow("at") << "@A1"
                        << "'@A1";
    QTest::newRow("plus") << "+1+1"
                          << "'+1+1";
    // A comma inside the text also wraps the prefixed cell in double quotes, so it stays one cell.
    QTest::newRow("minus with a comma") << "-2+3,A1"
                                        << "\"'-2+3,A1\"";
    QTest::newRow("tab") << "\tA1"
                         << "'\tA1";
    // A leading carriage return is treated like a formula start, and as a line break it also needs
    // double quotes.
    QTest::newRow("carriage return") << "\r=A1"
                                     << "\"'\r=A1\"";
    // A negative number is left unprefixed even though it starts with '-'.
    QTest::newRow("negative number") << "-2.5"
                                     << "-2.5";
    QTest::newRow("plain") << "Fe site A"
                           << "Fe site A";
}

// A text a spreadsheet would run as a formula is kept as text; numbers stay numbers.
void TestBatchSummary::formulaTextsStayText()
{
    QFETCH(QString, sample);
    QFETCH(QString, field);
    SummaryRow row;
    row.job = "job.json";
    row.sample = sample;
    // A row given only job and sample prints status ok, so matching the line's start pins the
    // sample cell between job and status.
    QVERIFY2(SummaryTable::line(row).startsWith("job.json," + field + ",ok,"), qPrintable(SummaryTable::line(row)));
}

QTEST_GUILESS_MAIN(TestBatchSummary)
#include "tst_batchsummary.moc"
