// The rows' energies checked before they sample the spectra: equal energies, energies
// outside a spectrum's range and keV typed for eV are caught; sound rows pass.
#include <QtTest>

#include <memory>

#include "a2ddata.h"
#include "analysis.h"
#include "analysisinputs.h"
#include "axafsdata.h"
#include "rowenergies.h"

namespace {

// Spectra of 8200 to 8600 eV; rows at the energies given, used.
AnalysisInputs inputs(const QVector<double> &energies)
{
    AnalysisInputs in;
    // One spectrum of 201 points, from 8200 to 8600 eV in 2 eV steps, each point holding its
    // energy as the second field, marked valid so that the checks read its range.
    auto spectrum = std::make_shared<AXafsData>();
    spectrum->valid = true;
    for (double e = 8200; e <= 8600; e += 2)
        spectrum->points.append(XafsPoint{0, e, 1});
    // All SpectrumCount slots share the one object, so whichever spectrum a check names first
    // (reference 1 in the expected texts) has the same range.
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k].data = spectrum;
    // Rows past the given energies are reset to defaults: no energy and not used. The energies
    // vector must not be longer than in.rows.
    for (RowInput &row : in.rows)
        row = RowInput();
    for (int i = 0; i < energies.size(); ++i) {
        in.rows[i].hasEnergy = true;
        in.rows[i].energy = energies[i];
        in.rows[i].use = true;
    }
    return in;
}

} // namespace

// Each test builds its inputs with inputs(), so every spectrum spans 8200 to 8600 eV and only the
// first energies.size() rows are set.
class TestRowEnergies : public QObject
{
    Q_OBJECT

private slots:
    void checked_data();
    void checked();
    void stepsRefuseWhenAsked_data();
    void stepsRefuseWhenAsked();
};

void TestRowEnergies::checked_data()
{
    // The refusal and warning columns hold expected beginnings of the texts; an empty one demands
    // an empty result.
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<double>("shift");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("warning");
    QTest::newRow("sound") << QVector<double>{8313, 8381, 8390, 8404.5} << 0.0 << QString() << QString();
    QTest::newRow("the same energy twice")
        << QVector<double>{8313, 8313, 8390} << 0.0 << "Rows 1 and 2 have the same energy, 8313 eV" << QString();
    // 8.313 eV lies below 8200, so row 1 is refused; and because every energy is below 100 the
    // unit warning appears as well.
    QTest::newRow("keV for eV") << QVector<double>{8.313, 8.381, 8.39} << 0.0
                                << "Row 1: 8.313 eV is outside the energies of the reference 1 spectrum (8200 to "
                                   "8600 eV)"
                                << "The rows' energies are all below 100 eV";
    // 8313 eV is inside and 8700 eV is above 8600, so row 2 is the first one named.
    QTest::newRow("above the spectra") << QVector<double>{8313, 8700} << 0.0
                                       << "Row 2: 8700 eV is outside the energies of the reference 1 spectrum"
                                       << QString();
    // 8610 eV is above the spectra's top, yet with a shift of 20 on every entry of in.shifts no
    // refusal is expected.
    QTest::newRow("inside once shifted") << QVector<double>{8610} << 20.0 << QString() << QString();
}

void TestRowEnergies::checked()
{
    QFETCH(QVector<double>, energies);
    QFETCH(double, shift);
    QFETCH(QString, refusal);
    QFETCH(QString, warning);
    AnalysisInputs in = inputs(energies);
    for (double &s : in.shifts)
        s = shift;
    const QString r = RowEnergies::refusal(in), w = RowEnergies::warning(in);
    // startsWith lets the actual text go on past the expected part, such as the range in
    // parentheses; the actual text is printed when the check fails.
    QVERIFY2(refusal.isEmpty() ? r.isEmpty() : r.startsWith(refusal), qPrintable(r));
    QVERIFY2(warning.isEmpty() ? w.isEmpty() : w.startsWith(warning), qPrintable(w));
    // A row that takes no part in a method is not checked.
    for (RowInput &row : in.rows)
        row.use = false;
    // Only the refusal is checked once the rows are unused.
    QVERIFY(RowEnergies::refusal(in).isEmpty());
}

// The window's point method and map refuse such rows with the batch's texts, the unit
// warning leading the refusal in one line; without checkRowEnergies they go on as before.
void TestRowEnergies::stepsRefuseWhenAsked_data()
{
    QTest::addColumn<QVector<double>>("energies");
    // Here the refusal is the whole text, compared exactly, as the batch words it with its closing
    // sentence.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the same energy twice") << QVector<double>{8313, 8313, 8390, 8404.5}
                                           << "Rows 1 and 2 have the same energy, 8313 eV; each row needs an energy "
                                              "of its own.";
    // The unit warning comes first and the refusal follows it, both ending in full stops in one
    // line.
    QTest::newRow("keV for eV") << QVector<double>{8.313, 8.381, 8.39, 8.4045}
                                << "The rows' energies are all below 100 eV while the spectra lie at 8200 to 8600 eV: "
                                   "are they in keV? Energies are in eV. Row 1: 8.313 eV is outside the energies of "
                                   "the reference 1 spectrum (8200 to 8600 eV).";
}

void TestRowEnergies::stepsRefuseWhenAsked()
{
    QFETCH(QVector<double>, energies);
    QFETCH(QString, refusal);
    AnalysisInputs in = inputs(energies);
    // The third row is made the V point row, which the point method and map need in order to run.
    in.rows[2].vPoint = true;
    // A 1 by 1 image with one pixel, shared by every set row, so the steps have images to read.
    auto pixel = std::make_shared<A2DData>();
    pixel->nx = pixel->ny = 1;
    pixel->pixels.append(A2DPixel{0, 0, 0.5, 1});
    for (int i = 0; i < energies.size(); ++i)
        in.rows[i].image = pixel;
    // With the flag off, any other refusal, including none, passes these two checks.
    QVERIFY(Analysis(in).pointMethod().refusal != refusal);
    QVERIFY(Analysis(in).map().refusal != refusal);
    in.checkRowEnergies = true;
    const PointResult point = Analysis(in).pointMethod();
    // With checkRowEnergies set, the point method refuses with exactly the batch's text and
    // reports itself not ok.
    QCOMPARE(point.refusal, refusal);
    QVERIFY(!point.ok());
    // The map, built from the same inputs, refuses with the same text.
    QCOMPARE(Analysis(in).map().refusal, refusal);
}

QTEST_GUILESS_MAIN(TestRowEnergies)
#include "tst_rowenergies.moc"
