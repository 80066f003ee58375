/*
 * Runs the Analysis model on the synthetic set that initTestCase writes once: four spectra, then
 * six images. loaded() reads them into fresh AnalysisInputs and samples every row. Each test ticks
 * rows with setRows, builds an Analysis, and checks pointMethod, tRatio, lcf, map or write against
 * the known answer or against the exact refusal text. A refused result carries that text in both
 * refusal and messages and is otherwise empty.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "a2ddata.h"
#include "analysis.h"
#include "axafsdata.h"
#include "syntheticdata.h"

// The analysis model on the project's synthetic measurement, whose answer is known:
// the target holds a = 0.4 (valence 2.6) at t/ts = 0.8; the map's pixels hold a = 0.75 in
// a disc and 0.25 elsewhere.

Q_DECLARE_METATYPE(PointMethod)
Q_DECLARE_METATYPE(TRatioType)

namespace {

// Rows as "UTV" per row: Use, T. Ratio., V. Point, '1' or '0'; rows not listed are unused.
void setRows(AnalysisInputs &in, const QStringList &rows)
{
    // Every one of the kRowCount rows is rewritten, so rows beyond the list are reset to unused
    // even if an earlier call ticked them.
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const QString b = i < rows.size() ? rows[i] : QString("000");
        in.rows[i].use = b[0] == '1';
        in.rows[i].tRatio = b[1] == '1';
        in.rows[i].vPoint = b[2] == '1';
    }
}

// readFile's result is dropped, so a file that fails to read gives an empty A2DData, never a null
// pointer.
std::shared_ptr<const A2DData> image(const QString &path)
{
    auto data = std::make_shared<A2DData>();
    data->readFile(path);
    return data;
}

} // namespace

// dir, paths and synthetic are filled once by initTestCase and shared by every test function.
class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pointMethodKnownAnswer_data();
    void pointMethodKnownAnswer();
    void refusals_data();
    void refusals();
    void rowsShowSixDigits();
    void rowsWithoutEnergyShowNothing();
    void tRatioRowsAndType_data();
    void tRatioRowsAndType();
    void lcfKnownAnswerAndInvalidSpectra();
    void mapKnownAnswer();
    void mapRefusesImagesOfAnotherSize();
    void writeOnlyAValidMap();

private:
    // Returns a fresh copy on each call, so a test may change rows, spectra and settings without
    // affecting the others. References are read without Victoreen lines.
    AnalysisInputs loaded() const;

    QTemporaryDir dir;
    // Holds the spectra at indices 0 to 3 and the images of rows 0 to 5 at indices 4 to 9, the
    // order loaded() relies on.
    QStringList paths;
    // Kept after writing so that tests can compare the map with its size, fraction and thickness.
    SyntheticData synthetic;
};

void TestAnalysis::initTestCase()
{
    QVERIFY(dir.isValid());
    synthetic.slope = 0; // exact for the three-point method too
    paths = synthetic.write(dir.path());
    QCOMPARE(paths.size(), 4 + 6);
}

AnalysisInputs TestAnalysis::loaded() const
{
    AnalysisInputs in;
    in.vicReferences = false;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k] = in.readSpectrum(paths[k]);
    for (int i = 0; i < 6; ++i)
        in.rows[i].image = image(paths[4 + i]);
    Analysis::sampleRows(in);
    return in;
}

void TestAnalysis::pointMethodKnownAnswer_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<PointMethod>("method");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<int>("messages"); // the T ratio line, the result line

    // The method follows from the used rows and backgroundExact. Three rows give the three-point
    // method, four with exact give the exact method, and four or six without exact give least
    // squares, which adds a second message.
    QTest::newRow("three rows") << QStringList{"100", "100", "101"} << false << PointMethod::ThreePoint
                                << "3ps: a = " << 1;
    QTest::newRow("four rows, exact") << QStringList{"100", "100", "101", "100"} << true << PointMethod::Exact
                                      << "a = " << 1;
    QTest::newRow("four rows, least squares")
        << QStringList{"100", "100", "101", "100"} << false << PointMethod::LeastSquares << "4ps2: a = " << 2;
    QTest::newRow("six rows, least squares") << QStringList{"100", "100", "101", "100", "100", "100"} << false
                                             << PointMethod::LeastSquares << "4ps2: a = " << 2;
}

void TestAnalysis::pointMethodKnownAnswer()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, exact);
    QFETCH(PointMethod, method);
    QFETCH(QString, textStart);
    QFETCH(int, messages);

    AnalysisInputs in = loaded();
    setRows(in, rows);
    in.backgroundExact = exact;
    const PointResult r = Analysis(in).pointMethod();
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QCOMPARE(r.method, method);
    QVERIFY(qAbs(r.a - SyntheticData::kTargetA) < 1e-3);
    // The valence mixes 2 and 3 by a: for a = 0.4 this gives 0.8 + 1.8 = 2.6.
    QCOMPARE(r.valence, 2 * r.a + 3 * (1 - r.a));
    // The three-point method gives no t/ts to check.
    if (method != PointMethod::ThreePoint)
        QVERIFY(qAbs(r.tts - 0.8) < 1e-3);
    QVERIFY(r.text.startsWith(textStart));
    QCOMPARE(r.messages.size(), messages);
}

void TestAnalysis::refusals_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("missing"); // a spectrum left out, or -1
    QTest::addColumn<QString>("point");
    // The map's refusal; it is empty where the map is expected to succeed.
    QTest::addColumn<QString>("map");

    QTest::newRow("no V point") << QStringList{"100", "100", "100"} << false << -1
                                << "No row has both Use and V.Point ticked: tick them in the row whose energy shows "
                                   "the valence, then calculate again."
                                << "No row has both Use and V.Point ticked: tick them in the row whose energy shows "
                                   "the valence, then calculate again.";
    // Messages number rows from 1, so ticks at indices 0 and 2 read "rows 1, 3".
    QTest::newRow("two V points") << QStringList{"101", "100", "101"} << false << -1
                                  << "V.Point is ticked in rows 1, 3: tick it in one row only."
                                  << "V.Point is ticked in rows 1, 3: tick it in one row only.";
    QTest::newRow("two rows") << QStringList{"100", "101"} << false << -1 << "Number of selected data sets 2 is not 4."
                              << "Number of selected data sets 2 is not 4.";
    // With backgroundExact on, only four rows are accepted, so five are refused. Without it, three
    // and six rows pass, as pointMethodKnownAnswer shows.
    QTest::newRow("five rows, exact") << QStringList{"100", "100", "101", "100", "100"} << true << -1
                                      << "Number of selected data sets 5 is not 4."
                                      << "Number of selected data sets 5 is not 4.";
    QTest::newRow("no reference 1") << QStringList{"100", "100", "101"} << false << int(AnalysisInputs::Ref1)
                                    << "Ref 1 has no spectrum: choose its file with \"Sel.\" in the Ref 1 row."
                                    << "Ref 1 has no spectrum: choose its file with \"Sel.\" in the Ref 1 row.";
    QTest::newRow("no reference 2") << QStringList{"100", "100", "101"} << false << int(AnalysisInputs::Ref2)
                                    << "Ref 2 has no spectrum: choose its file with \"Sel.\" in the Ref 2 row."
                                    << "Ref 2 has no spectrum: choose its file with \"Sel.\" in the Ref 2 row.";
    // The map needs no target spectrum.
    QTest::newRow("no target") << QStringList{"100", "100", "101"} << false << int(AnalysisInputs::Target)
                               << "Target has no spectrum: choose its file with \"Sel.\" in the Target row."
                               << "";
}

void TestAnalysis::refusals()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, exact);
    QFETCH(int, missing);
    QFETCH(QString, point);
    QFETCH(QString, map);

    AnalysisInputs in = loaded();
    setRows(in, rows);
    in.backgroundExact = exact;
    // A default SpectrumInput holds no spectrum, which is what the "has no spectrum" refusals
    // report.
    if (missing >= 0)
        in.spectra[missing] = SpectrumInput();
    const Analysis analysis(in);
    const PointResult p = analysis.pointMethod();
    QCOMPARE(p.refusal, point);
    QCOMPARE(p.messages, QStringList{point});
    QVERIFY(p.text.isEmpty());
    const MapResult m = analysis.map();
    QCOMPARE(m.refusal, map);
    // The map has points exactly when it is not refused.
    QCOMPARE(m.points.isEmpty(), !map.isEmpty());
}

void TestAnalysis::rowsShowSixDigits()
{
    const Analysis analysis(loaded());
    const AnalysisInputs &in = analysis.inputs();
    for (int row = 0; row < 6; ++row) {
        const RowInput &r = in.rows[row];
        for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
            double full = 0;
            QVERIFY(Analysis::mutAt(*in.spectra[k].data, r.energy, false, false, full));
            QVERIFY(r.hasMut[k]);
            // mutAt gives the full-precision value at the row's energy, and the row keeps it
            // rounded to six significant digits: 1.23456789, for example, would be kept as
            // 1.23457.
            QCOMPARE(r.mut[k], QString::number(full, 'g', 6).toDouble());
        }
        // The blank comes off the references and, without a Victoreen line, the target.
        const RowValues v = analysis.rowValues(row);
        // rowValues subtracts the blank's stored value from reference 1 and, with vicTarget off,
        // from the target.
        QCOMPARE(v.r1, r.mut[AnalysisInputs::Ref1] - r.mut[AnalysisInputs::Blank]);
        QCOMPARE(v.t, r.mut[AnalysisInputs::Target] - r.mut[AnalysisInputs::Blank]);
    }
    AnalysisInputs vic = loaded();
    vic.vicTarget = true;
    const Analysis withVic(vic);
    // With vicTarget on, the target's value is taken without subtracting the blank.
    QCOMPARE(withVic.rowValues(2).t, vic.rows[2].mut[AnalysisInputs::Target]);

    // A number typed into a field counts as it stands.
    vic.rows[2].mut[AnalysisInputs::Ref1] = 0.123456789;
    QCOMPARE(Analysis(vic).rowValues(2).r1, 0.123456789 - vic.rows[2].mut[AnalysisInputs::Blank]);
}

void TestAnalysis::rowsWithoutEnergyShowNothing()
{
    AnalysisInputs in = loaded();
    in.vicReferences = true;
    Analysis::sampleRows(in);
    for (int row : {6, 7}) {
        for (bool has : in.rows[row].hasMut)
            QVERIFY(!has);
        // Rows 6 and 7 get no values even with Victoreen references on, and their r1 reads 0.
        QCOMPARE(Analysis(in).rowValues(row).r1, 0.0);
    }
    // Above the scan the spectrum gives nothing either; only the asked spectrum changes.
    in.rows[0].energy = 9000;
    // sampleRow resamples one spectrum in one row, leaving the others as they were.
    Analysis::sampleRow(in, 0, AnalysisInputs::Ref1);
    QVERIFY(!in.rows[0].hasMut[AnalysisInputs::Ref1]);
    QVERIFY(in.rows[0].hasMut[AnalysisInputs::Ref2]);
}

void TestAnalysis::tRatioRowsAndType_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TRatioType>("type");
    QTest::addColumn<QVector<int>>("expectedRows");

    // Without any T. Ratio. box the used rows count; the V row never does.
    QTest::newRow("used rows") << QStringList{"100", "100", "101", "100"} << TRatioType::SumBySum
                               << QVector<int>{0, 1, 3};
    // Once any T. Ratio. box is ticked, only those rows count, used or not, and the V row (index
    // 2) is still excluded.
    QTest::newRow("T. Ratio. rows, used or not")
        << QStringList{"110", "100", "111", "010"} << TRatioType::Mean << QVector<int>{0, 3};
    QTest::newRow("least squares") << QStringList{"110", "110", "101", "110"} << TRatioType::LeastSquares
                                   << QVector<int>{0, 1, 3};
    QTest::newRow("least squares (NB)") << QStringList{"110", "110", "101", "110"} << TRatioType::LeastSquaresNB
                                        << QVector<int>{0, 1, 3};
    QTest::newRow("Victoreen") << QStringList{"110", "110", "101"} << TRatioType::Victoreen << QVector<int>{0, 1};
}

void TestAnalysis::tRatioRowsAndType()
{
    QFETCH(QStringList, rows);
    QFETCH(TRatioType, type);
    QFETCH(QVector<int>, expectedRows);

    AnalysisInputs in = loaded();
    setRows(in, rows);
    in.tRatioType = type;
    const Analysis analysis(in);
    QVector<TRatioRow> taken(expectedRows.size());
    for (int j = 0; j < expectedRows.size(); ++j) {
        const RowInput &r = in.rows[expectedRows[j]];
        taken[j].mut1 = r.mut[AnalysisInputs::Ref1];
        taken[j].mut2 = r.mut[AnalysisInputs::Ref2];
        taken[j].mutBlank = r.mut[AnalysisInputs::Blank];
    }
    // The expected values come from TRatio::compute on the stored values of the expected rows and
    // each reference's edgeJump2, so only the choice of rows and of the chosen value is under
    // test.
    const TRatio expected = TRatio::compute(taken, in.spectra[0].data->edgeJump2(), in.spectra[1].data->edgeJump2());
    const TRatioResult r = analysis.tRatio();
    QCOMPARE(r.values.sbyS, expected.sbyS);
    QCOMPARE(r.values.lsANB, expected.lsANB);
    // Listed in the order of TRatioType's values so that int(type) picks the matching entry; this
    // array must follow any reordering of the enum.
    const double byType[] = {expected.sbyS, expected.mean, expected.lsA, expected.lsANB, expected.vic2};
    QCOMPARE(r.chosen, byType[int(type)]);
    // Reference 1 is 1.25 times as thick as reference 2.
    QVERIFY(qAbs(r.values.sbyS - 1.25) < 1e-3);
    QVERIFY(r.message.startsWith("sbys = "));
}

void TestAnalysis::lcfKnownAnswerAndInvalidSpectra()
{
    AnalysisInputs in = loaded();
    // With no T. Ratio. box ticked, the LCF has no energy range and is refused.
    QCOMPARE(Analysis(in).lcf().refusal,
             QString("The LCF has no energy range: tick T.Ratio. in two or more rows; the fit runs from the lowest "
                     "to the highest of their energies."));
    // Ticking T. Ratio. on rows 0 and 4 gives the range. The 0.02 tolerance on a is looser than
    // the point method's 1e-3.
    setRows(in, {"110", "000", "000", "000", "010"});
    const LcfResult r = Analysis(in).lcf();
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QVERIFY(qAbs(r.a - SyntheticData::kTargetA) < 0.02);
    QVERIFY(r.text.startsWith("a : (1-a) = "));
    QVERIFY(!r.fit.curve.isEmpty());

    // A 2-D file chosen as a spectrum reads as no spectrum: refused, no result.
    const struct
    {
        int spectrum;
        QString message;
    } invalid[] = {
        {AnalysisInputs::Ref1, "Ref 1: row1_8313eV.dat is not a spectrum (an \"Offset\" line followed by rows of "
                               "energy and intensities); choose a spectrum file with \"Sel.\" in the Ref 1 row."},
        {AnalysisInputs::Ref2, "Ref 2: row1_8313eV.dat is not a spectrum (an \"Offset\" line followed by rows of "
                               "energy and intensities); choose a spectrum file with \"Sel.\" in the Ref 2 row."},
        {AnalysisInputs::Target, "Target: row1_8313eV.dat is not a spectrum (an \"Offset\" line followed by rows of "
                                 "energy and intensities); choose a spectrum file with \"Sel.\" in the Target row."}};
    for (const auto &c : invalid) {
        AnalysisInputs bad = in;
        // paths[4] is row 0's image read as a spectrum. Each case copies the good inputs and
        // spoils one slot; the refusal names the file and the slot and leaves no text or curve.
        bad.spectra[c.spectrum] = bad.readSpectrum(paths[4]);
        const LcfResult refused = Analysis(bad).lcf();
        QCOMPARE(refused.refusal, c.message);
        QCOMPARE(refused.messages, QStringList{c.message});
        QVERIFY(refused.text.isEmpty());
        QVERIFY(refused.fit.curve.isEmpty());
    }
}

void TestAnalysis::mapKnownAnswer()
{
    AnalysisInputs in = loaded();
    setRows(in, {"100", "100", "101", "100", "100", "100"});
    // Six used rows without exact background: the least-squares method over the images.
    const MapResult m = Analysis(in).map();
    QVERIFY2(m.ok(), qPrintable(m.refusal));
    QCOMPARE(m.nx, synthetic.nx);
    QCOMPARE(m.ny, synthetic.ny);
    QCOMPARE(m.points.size(), synthetic.nx * synthetic.ny);
    // Checks every seventh image row and every fifth column. Points are stored row by row, at
    // index iy * nx + ix.
    for (int iy = 0; iy < m.ny; iy += 7) {
        for (int ix = 0; ix < m.nx; ix += 5) {
            const MapPoint &p = m.points[iy * m.nx + ix];
            QVERIFY(qAbs(p.a - synthetic.fraction(ix, iy)) < 1e-3);
            QVERIFY(qAbs(p.t - synthetic.thickness(ix, iy)) < 1e-3);
        }
    }
    // Every pixel is counted once in each histogram.
    int counted = m.histA.below + m.histA.above;
    for (int c : m.histA.bins)
        counted += c;
    QCOMPARE(counted, m.points.size());
    QCOMPARE(m.messages.size(), 1); // the T ratio line
}

void TestAnalysis::mapRefusesImagesOfAnotherSize()
{
    // A copy of the generator with 16 x 8 images, written to its own directory; only its row
    // images are used.
    SyntheticData small = synthetic;
    small.nx = 16;
    small.ny = 8;
    QTemporaryDir other;
    const QStringList smallPaths = small.write(other.path());
    QVERIFY(!smallPaths.isEmpty());

    AnalysisInputs in = loaded();
    setRows(in, {"100", "100", "101", "100"});
    in.backgroundExact = true;
    // Index 3 gets the small image. Messages number rows from 1, so it is "row 4", and the V point
    // at index 2 is "row 3".
    in.rows[3].image = image(smallPaths[4 + 3]);
    MapResult m = Analysis(in).map();
    QCOMPARE(m.refusal, QString("The 2D data of row 4 are 16 x 8 pixels, but those of the V Point row 3 are 32 x 32."));
    QVERIFY(m.points.isEmpty());

    // A row that is not used may hold what it likes.
    in.rows[3].use = false;
    // Rows 0, 1, 2 and 4 are used: still four rows for the exact method, and the mismatched row 3
    // is no longer checked.
    in.rows[4].use = true;
    m = Analysis(in).map();
    QVERIFY2(m.ok(), qPrintable(m.refusal));
}

void TestAnalysis::writeOnlyAValidMap()
{
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("map.dat");

    // A fresh set of inputs has no map: nothing is written, and the message says why.
    const MapResult none = Analysis(AnalysisInputs()).map();
    QVERIFY(!none.ok());
    // The third argument is the overwrite switch, off here.
    WriteResult w = Analysis::write(path, none, false);
    QVERIFY(!w.ok());
    QCOMPARE(w.refusal, QString("Nothing was written: there is no map of the current settings."));
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());

    AnalysisInputs in = loaded();
    setRows(in, {"100", "100", "101"});
    const MapResult m = Analysis(in).map();
    QVERIFY(m.ok());
    w = Analysis::write(path, m, false);
    QVERIFY2(w.ok(), qPrintable(w.refusal));
    // resultFiles gives the names that write uses for this path; the success message names the
    // first three of them.
    const QStringList files = Analysis::resultFiles(path);
    QCOMPARE(w.written, files);
    for (const QString &f : files)
        QVERIFY(QFileInfo(f).size() > 0);
    QCOMPARE(w.messages, QStringList{QString("Written: %1, %2 and %3.").arg(files[0], files[1], files[2])});

    // Without overwrite, files that are there stay; with it, the set is replaced whole.
    w = Analysis::write(path, m, false);
    QVERIFY(!w.ok());
    // A refused write reports no files as written.
    QVERIFY(w.written.isEmpty());
    w = Analysis::write(path, m, true);
    QVERIFY2(w.ok(), qPrintable(w.refusal));

    // No name, no files.
    w = Analysis::write(QString(), m, true);
    // The empty name shows as nothing between the brackets.
    QCOMPARE(w.refusal, QString("Can't open the file []"));
}

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
