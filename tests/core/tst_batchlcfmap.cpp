/*
 * Tests the LCF map step of batch jobs. initTestCase writes synthetic reference and target spectra
 * and a 60-frame HDF5 stack into one temporary folder that every test uses. keys parses run
 * sections with and without a stack, and either checks the refusal or checks that toJson writes
 * the LCF map keys back unchanged. runAndExport runs a whole job through BatchRun, recomputes the
 * map directly with LcfMap::fromStack, and compares the exported datasets, the TIFF page count and
 * the summary row with it.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <vector>

#include <hdf5.h>

#include "axafsdata.h"
#include "batchjob.h"
#include "batchrun.h"
#include "hdf5files.h"
#include "hdf5stack.h"
#include "lcfmap.h"
#include "syntheticdata.h"
#include "tiffstack.h"

// zendrel-batch's LCF map: the job keys, the maps in the exports and the summary.

namespace {

} // namespace

class TestBatchLcfMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void runAndExport();

private:
    // Both members live as long as the test object; initTestCase fills them before the other slots
    // run.
    QTemporaryDir dir;
    SyntheticData sample;
};

void TestBatchLcfMap::initTestCase()
{
    QVERIFY(dir.isValid());
    sample.nx = 20;
    sample.ny = 9;
    sample.columns = SyntheticData::Columns::Absorbance;
    // An empty return from write is taken as failure.
    QVERIFY(!sample.write(dir.path()).isEmpty());
    // 60 frames of 32-bit floats; runAndExport later expects fewer frames than this.
    QVERIFY(sample.writeFullStack(dir.filePath("stack_full.h5"), 60, SyntheticData::StackType::Float32));
}

void TestBatchLcfMap::keys_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<bool>("withStack");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("alone") << QByteArray(R"({"lcfMap": true})") << true << QString();
    QTest::newRow("range and no slope")
        << QByteArray(R"({"lcfMap": true, "lcfMapFrom": 8320, "lcfMapTo": 8480, "lcfMapSlope": false})") << true
        << QString();
    // Without a stack the LCF map has no images to fit.
    QTest::newRow("no stack") << QByteArray(R"({"lcfMap": true})") << false << QString("run.lcfMap: needs a \"stack\"");
    // From equal to to is an empty range and is refused.
    QTest::newRow("empty range") << QByteArray(R"({"lcfMap": true, "lcfMapFrom": 8400, "lcfMapTo": 8400})") << true
                                 << QString("run.lcfMapTo: must be above");
    QTest::newRow("range as text") << QByteArray(R"({"lcfMap": true, "lcfMapFrom": "8400"})") << true
                                   << QString("run.lcfMapFrom");
    // The stack's frames as stored are not the registered rows: their difference would
    // compare other pixels.
    QTest::newRow("with a registration") << QByteArray(R"({"lcfMap": true}, "registration": {})") << true
                                         << QString("run.lcfMap: cannot be combined with \"registration\"");
}

void TestBatchLcfMap::keys()
{
    QFETCH(QByteArray, run);
    QFETCH(bool, withStack);
    QFETCH(QString, refusal);
    // The stack section, when asked for, is placed before run in the same top-level object.
    const QByteArray text =
        "{" + QByteArray(withStack ? R"("stack": {"file": "stack_full.h5"}, )" : "") + R"("run": )" + run + "}";
    BatchJob job;
    BatchJob::Failure f;
    const bool ok = BatchJob::parse(text, dir.path(), job, f);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(f.code, BatchJob::BadJob);
        QVERIFY2(f.text().contains(refusal), qPrintable(f.text()));
        return;
    }
    QVERIFY2(ok, qPrintable(f.text()));
    QVERIFY(job.runLcfMap);
    // Saved and read again: the same keys.
    BatchJob again;
    // The given flags and values must survive toJson and parse, including a slope set to false.
    QVERIFY2(BatchJob::parse(job.toJson(dir.path()), dir.path(), again, f), qPrintable(f.text()));
    QVERIFY(again.runLcfMap);
    QCOMPARE(again.lcfMapFrom.given, job.lcfMapFrom.given);
    QCOMPARE(again.lcfMapFrom.value, job.lcfMapFrom.value);
    QCOMPARE(again.lcfMapTo.value, job.lcfMapTo.value);
    QCOMPARE(again.lcfMapSlope.given, job.lcfMapSlope.given);
    QCOMPARE(again.lcfMapSlope.value, job.lcfMapSlope.value);
}

void TestBatchLcfMap::runAndExport()
{
    // lcfMapFrom 8320 limits the LCF map to frames at or above that energy, while the point map
    // uses the rows as given.
    const QByteArray text = R"({
      "spectra": {"reference1": "ref_v2.dat", "reference2": "ref_v3.dat", "target": "target.dat"},
      "rows": [{"use": true, "tRatio": true}, {"use": true}, {"use": true, "vPoint": true},
               {"use": true}, {}, {"tRatio": true}],
      "stack": {"file": "stack_full.h5", "nearest": [8313, 8381, 8390, 8404.5, 8460, 8475]},
      "export": {"hdf5": "maps.h5", "tiff": "maps.tif", "precision": "float64"},
      "run": {"map": true, "lcfMap": true, "lcfMapFrom": 8320, "write": "map.dat"}
    })";
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY2(BatchJob::parse(text, dir.path(), job, f), qPrintable(f.text()));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    // The summary line is still expected in outText even with quiet set.
    run.quiet = true;
    // exec returns a BatchJob code, and Ok means the whole job ran.
    QCOMPARE(run.exec(), int(BatchJob::Ok));
    QVERIFY2(outText.contains("[LCF map]"), qPrintable(outText));

    // The exported maps are the core's, over the frames at 8320 eV and above.
    ImageStack stack;
    QString error;
    // The stack is read afresh so the expected maps do not depend on the run's own objects.
    QVERIFY(Hdf5Stack::recognise(dir.filePath("stack_full.h5"), EnergyUnit::FromFile, stack, &error));
    AXafsData ref1, ref2;
    for (AXafsData *ref : {&ref1, &ref2}) {
        QVERIFY(ref->readFile(dir.filePath(ref == &ref1 ? "ref_v2.dat" : "ref_v3.dat")));
        // The exact comparisons below hold only if the run fitted the references with this same
        // edge at 8350, pre-edge end at 8300 and post-edge start at 8450.
        ref->edgeE = 8350;
        ref->preEEnd = 8300;
        ref->postEStart = 8450;
        ref->fitVictoreens();
    }
    LcfMapSettings settings;
    // Matches the job's lcfMapFrom, so both fits use the same frames.
    settings.eMin = 8320;
    LcfMapResult expected;
    QVERIFY(LcfMap::fromStack(stack, ref1, ref2, settings, nullptr, expected, error));
    const QString h5 = dir.filePath("maps.h5");
    // Each exported dataset must equal the direct result element by element.
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_a"), expected.a);
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_valence"), expected.valence);
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_edge_jump"), expected.edgeJump);
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_sigma_a"), expected.sigmaA);
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_reduced_chi2"), expected.reducedChi2);
    QCOMPARE(Hdf5Files::readDoubles(h5, "lcf_r_factor"), expected.rFactor);
    // valence_difference is, pixel by pixel, the point-method valence minus the LCF valence.
    const std::vector<double> difference = Hdf5Files::readDoubles(h5, "valence_difference");
    const std::vector<double> valence = Hdf5Files::readDoubles(h5, "valence");
    QCOMPARE(difference.size(), expected.valence.size());
    for (size_t k = 0; k < difference.size(); ++k)
        QCOMPARE(difference[k], valence[k] - expected.valence[k]);
    // The TIFF holds the point map's four pages and the LCF map's seven.
    QCOMPARE(TiffStack::pageCount(dir.filePath("maps.tif")), 11);

    const SummaryRow &row = run.summary;
    // Every pixel is fitted: 20 by 9 gives 180.
    QCOMPARE(row.lcfMapPixels, qint64(sample.nx) * sample.ny);
    QCOMPARE(row.lcfMapImages, qint64(expected.frames.size()));
    // Fewer than 60 images shows the frames below 8320 eV were left out.
    QVERIFY(expected.frames.size() < 60);
    // On synthetic data the two methods agree, so the mean difference stays under 0.1.
    QVERIFY(std::isfinite(row.valenceDifferenceMean) && std::abs(row.valenceDifferenceMean) < 0.1);
    // The summary table's header carries the LCF map pixel column as a middle column, with commas
    // on both sides.
    QVERIFY(SummaryTable::header().contains(",lcf_map_pixels,"));
}

QTEST_GUILESS_MAIN(TestBatchLcfMap)
#include "tst_batchlcfmap.moc"
