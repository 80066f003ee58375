#include <QtTest>

#include <QTemporaryDir>
#include <QTextStream>

#include "analysis.h"
#include "batchjob.h"
#include "batchrun.h"
#include "batchsummary.h"
#include "syntheticdata.h"

// References measured as a beamline measures them (the generator's measuredReferences, like
// MO and M2O3): the four-point method without the references' Victoreen lines taken off,
// or with a T ratio that cannot be a thickness ratio, gives a result the model cannot
// support. It is flagged with its reasons, in the messages, the results table and the
// batch's output; the LCF on the same spectra is sound and is not.

namespace {

struct Case
{
    TRatioType type;
    bool useVic;
};

// The panel's default rows (1 to 4 used, the V point on row 3) and T. Ratio. on rows 1 and
// 5, as the LCF's range needs them.
AnalysisInputs inputs(const QStringList &paths, const Case &c)
{
    AnalysisInputs in;
    in.vicReferences = c.useVic;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k] = in.readSpectrum(paths[k]);
    Analysis::sampleRows(in);
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
        in.rows[i].tRatio = i == 0 || i == 4;
    in.backgroundExact = true;
    in.tRatioType = c.type;
    return in;
}

// The results table's cell of a column, found by the column's name in the header (the
// cells of these rows hold no commas).
QString summaryCell(const SummaryRow &row, const QString &column)
{
    const QStringList names = SummaryTable::header().trimmed().split(',');
    const QStringList cells = SummaryTable::line(row).trimmed().split(',');
    const int k = names.indexOf(column);
    return k >= 0 && k < cells.size() ? cells.at(k) : QStringLiteral("<no column>");
}

} // namespace

Q_DECLARE_METATYPE(TRatioType)

class TestMeasuredReferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cases_data();
    void pointMethodFlaggedLcfNot_data() { cases_data(); }
    void pointMethodFlaggedLcfNot();
    void batchPrintsAndTabulatesTheFlags_data() { cases_data(); }
    void batchPrintsAndTabulatesTheFlags();
    void modelReferencesAreNotFlagged();

private:
    QTemporaryDir dir;
    QStringList paths;
};

void TestMeasuredReferences::initTestCase()
{
    QVERIFY(dir.isValid());
    SyntheticData s;
    s.measuredReferences = true;
    s.nx = s.ny = 4;
    paths = s.write(dir.path());
    QVERIFY(!paths.isEmpty());
}

void TestMeasuredReferences::cases_data()
{
    QTest::addColumn<TRatioType>("type");
    QTest::addColumn<bool>("useVic");
    QTest::addColumn<QString>("key"); // conditions.tRatioType of a job
    QTest::addColumn<QString>("flags");
    // The references' offsets, light elements and fine structure stay in the fields: a
    // lies far outside [0, 1], and the Mean of J / I, over a row where I is negative, is
    // itself negative.
    QTest::newRow("exact, Vic2, without Use Vic") << TRatioType::Victoreen << false << "victoreen"
                                                  << "a_outside;valence_outside;t_ratio_invalid";
    QTest::newRow("exact, Mean, without Use Vic") << TRatioType::Mean << false << "mean"
                                                  << "a_outside;valence_outside;t_ratio_invalid";
    // With the lines taken off a is sound, but the T ratios of the rows disagree: the
    // references' fine structure differs on the rows above the edge.
    QTest::newRow("exact, Mean, with Use Vic") << TRatioType::Mean << true << "mean"
                                               << "t_ratio_disagree";
}

void TestMeasuredReferences::pointMethodFlaggedLcfNot()
{
    QFETCH(TRatioType, type);
    QFETCH(bool, useVic);
    QFETCH(QString, flags);
    const Analysis analysis(inputs(paths, {type, useVic}));
    const PointResult p = analysis.pointMethod();
    QVERIFY(p.ok());
    QCOMPARE(p.method, PointMethod::Exact);
    QVERIFY2(p.flags.names() == flags, qPrintable(p.text + " " + p.flags.names()));
    // Each flag's line, with its reason, closes the messages.
    const QStringList lines = p.flags.messageLines("Flag");
    QCOMPARE(p.messages.mid(p.messages.size() - lines.size()), lines);
    if (p.flags.has("a_outside"))
        QVERIFY2(p.a < -0.2 || p.a > 1.2, qPrintable(p.text));

    // The LCF takes no T ratio and normalizes each spectrum: close to the target's a = 0.4.
    const LcfResult l = analysis.lcf();
    QVERIFY(l.ok());
    QVERIFY2(!l.flags.any(), qPrintable(l.flags.names()));
    QVERIFY2(std::abs(l.a - SyntheticData::kTargetA) < 0.01, qPrintable(l.text));

    SummaryRow row;
    row.setPoint(p);
    row.setLcf(l, 2, 3);
    QCOMPARE(summaryCell(row, "flags"), flags);
    QCOMPARE(summaryCell(row, "lcf_flags"), QString());
}

// zendrel-batch on a job of the same analysis: the flags' lines in its output and the
// flags in its results table.
void TestMeasuredReferences::batchPrintsAndTabulatesTheFlags()
{
    QFETCH(bool, useVic);
    QFETCH(QString, key);
    QFETCH(QString, flags);
    const QByteArray text = QString(R"({
      "spectra": {"reference1": "ref_v2.dat", "reference2": "ref_v3.dat", "target": "target.dat",
                  "blank": "blank.dat"},
      "rows": [{"use": true, "tRatio": true}, {"use": true}, {"use": true, "vPoint": true},
               {"use": true}, {"tRatio": true}],
      "conditions": {"tRatioType": "%1", "useVicForReferences": %2, "background": "exact"},
      "run": {"pointMethod": true, "lcf": true}
    })")
                                .arg(key, useVic ? "true" : "false")
                                .toUtf8();
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY2(BatchJob::parse(text, dir.path(), job, f), qPrintable(f.text()));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    run.quiet = true;
    QCOMPARE(run.exec(), int(BatchJob::Ok));
    out.flush();
    for (const QString &name : flags.split(';'))
        QVERIFY2(outText.contains("message: Flag " + name + ": "), qPrintable(outText));
    // The result line is headed by the flags, as the window's result field; the LCF's is plain.
    QVERIFY2(outText.contains("\nresult: [flagged: " + flags + "] a = "), qPrintable(outText));
    QVERIFY2(outText.contains("\nresult: a : (1-a) = "), qPrintable(outText));
    QVERIFY2(!outText.contains("LCF flag"), qPrintable(outText));
    QCOMPARE(run.summary.flags, flags);
    QCOMPARE(run.summary.lcfFlags, QString());
}

// The generator's references as the model has them give a sound result with the same
// conditions: the flags above come from the measured references, not from the conditions.
void TestMeasuredReferences::modelReferencesAreNotFlagged()
{
    QTemporaryDir model;
    SyntheticData s;
    s.nx = s.ny = 4;
    const QStringList files = s.write(model.path());
    QVERIFY(!files.isEmpty());
    const PointResult p = Analysis(inputs(files, {TRatioType::Victoreen, false})).pointMethod();
    QVERIFY(p.ok());
    QVERIFY2(!p.flags.any(), qPrintable(p.text + " " + p.flags.names()));
}

QTEST_GUILESS_MAIN(TestMeasuredReferences)
#include "tst_measuredreferences.moc"
