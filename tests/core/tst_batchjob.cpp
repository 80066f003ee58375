/*
 * Tests how BatchJob reads and writes job files. Each test hands JSON text and a job folder to
 * BatchJob::parse, then checks either the fields it filled or the Failure it reported, whose code
 * is compared exactly and whose text is compared by prefix or substring. Round trips write a
 * parsed job back with toJson and compare the two JSON objects once the version key is removed.
 * forSample derives one sample's job from a job that lists samples, and checkFiles looks at the
 * named files on disk, which parse alone does not. Each *_data function adds columns and rows that
 * its test of the same name fetches once per row.
 */
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "batchjob.h"

// QtTest runs every private slot as a test, and runs each *_data slot first to supply rows to the
// slot of the same name.
class TestBatchJob : public QObject
{
    Q_OBJECT

private slots:
    void keyGivenTwice_data();
    void keyGivenTwice();
    void filesThatAreNoFiles();
    void roundTrip_data();
    void roundTrip();
    void laterFormat_data();
    void laterFormat();
    void badSamples_data();
    void badSamples();
    void sampleFiles();
    void samplePlotFolders();
    void shiftsAndNoiseKept();
    void sectionsRefused_data();
    void sectionsRefused();
};

namespace {

// A job as JSON without the program's version, which is information only.
QJsonObject jobObject(const QByteArray &text)
{
    // A null document from unparsable text gives an empty object, so this helper is only
    // meaningful after parse has accepted the same text.
    QJsonObject o = QJsonDocument::fromJson(text).object();
    // The saved JSON always carries this build's version, so leaving the key in would make an
    // input written as "0.1.0" differ from its own round trip.
    o.remove("zendrel");
    return o;
}

} // namespace

void TestBatchJob::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("dir");

    // ZENDREL_SOURCE_DIR is glued to the literal at compile time, so it must expand to a string
    // literal; the example's own folder is passed as dir so its relative paths resolve there.
    QFile example(ZENDREL_SOURCE_DIR "/examples/example.json");
    QVERIFY(example.open(QIODevice::ReadOnly));
    QTest::newRow("example") << example.readAll() << ZENDREL_SOURCE_DIR "/examples";
    // The "every key" row covers each section, relative and absolute paths, an empty row {} and
    // numbers such as 3 and 1e2; because the comparison is between QJsonObject values, 1e2 written
    // back as 100 still compares equal.
    QTest::newRow("every key") << QByteArray(R"({
        "format": 1, "zendrel": "0.1.0", "comment": "all of it",
        "spectra": {"reference1": "r1.dat", "reference2": "/data/r2.dat", "target": "sub/t.dat",
                    "blank": "/jobs/b.dat", "displayOnly": ["d1.dat", "d2.dat"]},
        "valences": {"reference1": 2.25, "reference2": 3},
        "edge": {"energy": 7112.5, "preEdgeEnd": -40, "postEdgeStart": 1e2},
        "rows": [{"energy": 7100, "use": true, "tRatio": true, "vPoint": true, "image": "i1.dat"}, {},
                 {"energy": 0.1, "use": true}],
        "conditions": {"tRatioType": "leastSquaresNB", "useVicForReferences": false, "useVicForTarget": true,
                       "vicLine": "vic1", "background": "exact"},
        "histograms": {"valence": {"from": 1, "to": 4, "boxes": 7}, "thickness": {"from": 0, "to": 2.5, "boxes": 3}},
        "shifts": {"reference1": 0.25, "reference2": -0.5, "target": 2, "blank": 0, "images": 1.5},
        "alignEdges": {"spectrum": "target", "reference": "reference1", "criterion": "firstDerivatives",
                       "from": -30, "to": 70},
        "counting": {"counts": true, "gain": 12.5},
        "lcfFitShift": true,
        "export": {"hdf5": "m.h5", "tiff": "/out/m.tif", "precision": "float64"},
        "picture": {"show": "sigmaValence", "colours": "cividis", "centre": 2.125,
                    "ranges": {"valence": [2, 3.5], "a": "auto", "sigmaValence": [0, 0.05]},
                    "mask": {"thicknessBelow": 0.05, "valenceOutsideRange": true, "sigmaValenceAbove": 0.1,
                             "plots": true}},
        "plots": {"format": "svg", "width": 1200, "height": 800, "dpi": 600},
        "samples": [{"name": "s1", "comment": "first", "target": "t1.dat", "images": ["a.dat", "b.dat"],
                     "write": "out/s1.dat"},
                    {"name": "s 2", "pattern": "s2_*.dat", "write": "s2.dat"}],
        "run": {"pointMethod": true, "lcf": true, "map": true, "write": "m.dat", "overwrite": true,
                "mapTiff": "m_maps.tif", "mapPicture": "m.png"}
    })") << "/jobs/here";
    // The HDF5 stack row gives dataset paths, a keV unit and a frame list of 0, 2 and 5, with rows
    // but no spectra.
    QTest::newRow("an HDF5 stack") << QByteArray(R"({
        "format": 1, "zendrel": "0.2.0",
        "rows": [{"use": true}, {"use": true}, {"use": true, "vPoint": true}],
        "stack": {"file": "s.h5", "data": "/exchange/data", "flat": "/exchange/data_white",
                  "energyDataset": "/exchange/energy", "unit": "keV", "frames": [0, 2, 5]},
        "run": {"map": true}
    })") << "/jobs/here";
    // The TIFF row gives parallel lists: sample, flat and energy at the same index belong
    // together.
    QTest::newRow("TIFF pairs") << QByteArray(R"({
        "format": 1, "zendrel": "0.2.0",
        "stack": {"samples": ["a_s.tif", "b_s.tif"], "flats": ["a_f.tif", "b_f.tif"], "energies": [8313, 8390],
                  "nearest": [8313, 8390]},
        "run": {"map": true}
    })") << "/jobs/here";
}

// Opened and saved again, a job is the same job: the same JSON once numbers are numbers.
void TestBatchJob::roundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, dir);
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY2(BatchJob::parse(text, dir, job, f), qPrintable(f.text()));
    // Saved into its own folder, the job must reproduce the input exactly: "sub/t.dat" stays
    // relative, while "/data/r2.dat" and "/jobs/b.dat" stay absolute rather than becoming
    // "../b.dat".
    const QByteArray saved = job.toJson(dir);
    QCOMPARE(jobObject(saved), jobObject(text));
    // The version written is this build's, whatever the input said.
    QCOMPARE(QJsonDocument::fromJson(saved).object().value("zendrel").toString(), QString(ZENDREL_PROJECT_VERSION));

    // Saved elsewhere, the paths are absolute and name the same files.
    const QByteArray elsewhere = job.toJson("/elsewhere/deep");
    // Saved to an unrelated folder, no path may climb out with "../"; a path outside the folder
    // must be written absolute.
    QVERIFY(!elsewhere.contains("\"../"));
    BatchJob again;
    QVERIFY2(BatchJob::parse(elsewhere, "/elsewhere/deep", again, f), qPrintable(f.text()));
    // Reading the text saved elsewhere and saving it back into dir must give the same bytes, so
    // the absolute paths named the same files.
    QCOMPARE(again.toJson(dir), saved);
}

void TestBatchJob::laterFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure"); // empty: accepted

    // Format 7 holding only known keys is accepted; a later format is refused only when some key
    // would be skipped.
    QTest::newRow("later, known keys only") << QByteArray(R"({"format": 7, "run": {"map": true}})") << QString();
    // Unknown keys are listed at every depth by their path, with the row index counted from 0 and
    // the row number in brackets from 1: rows[0].sigma is row 1.
    QTest::newRow("later, unknown keys named")
        << QByteArray(
               R"({"format": 2, "shift": 1, "rows": [{"use": true, "sigma": 2}], "run": {"map": true, "gpu": true}})")
        << "format: the job was written for job format 2, and this version of zendrel reads format 1; keys it does "
           "not know: shift, rows[0].sigma (row 1), run.gpu";
    // At the current format an unknown key is refused by its path alone, without the format
    // message.
    QTest::newRow("this format, unknown key")
        << QByteArray(R"({"format": 1, "shift": 1, "run": {"map": true}})") << "shift: unknown key";
    // 1.5 is a JSON number but not whole, so the failure still says it found "a number".
    QTest::newRow("not a version") << QByteArray(R"({"format": 1.5, "run": {"map": true}})")
                                   << "format: expected a whole number from 1, found a number";
}

// A job of a later format is refused whole, naming every key this version would skip.
void TestBatchJob::laterFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    BatchJob job;
    BatchJob::Failure f;
    const bool ok = BatchJob::parse(text, "/tmp", job, f);
    QCOMPARE(ok, failure.isEmpty());
    // Prefix comparison lets the failure text carry more after the expected part.
    if (!ok)
        QVERIFY2(f.text().startsWith(failure), qPrintable(f.text()));
}

void TestBatchJob::badSamples_data()
{
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QString>("failure");

    QTest::newRow("no name") << QByteArray(R"([{"target": "t.dat"}])")
                             << "samples[0].name: expected the sample's name (a text), found nothing";
    // A name of spaces only counts as empty, so the name is trimmed before it is checked.
    QTest::newRow("empty name") << QByteArray(R"([{"name": "  "}])")
                                << "samples[0].name: expected the sample's name, found an empty text";
    // The clash is reported at the second sample, index 1.
    QTest::newRow("same name") << QByteArray(R"([{"name": "a", "write": "1.dat"}, {"name": "a", "write": "2.dat"}])")
                               << "samples[1].name: the name \"a\" is given to two samples";
    // Once a sample has a name, its path shows the name in brackets; "image" is a row key, whereas
    // samples take "images".
    QTest::newRow("unknown key") << QByteArray(R"([{"name": "a", "write": "1.dat", "image": "x"}])")
                                 << "samples[0] (a).image: unknown key";
    // A sample may give "images" or "pattern", not both.
    QTest::newRow("both") << QByteArray(R"([{"name": "a", "write": "1.dat", "images": ["x"], "pattern": "y*"}])")
                          << "samples[0] (a).pattern: give the 2-D files either";
    // Patterns may not climb out of the job's folder, start at the root, or put a wildcard in a
    // folder part; "s1/r*.dat" in sampleFiles shows that a plain folder followed by a wildcard
    // file name is accepted.
    QTest::newRow("pattern elsewhere") << QByteArray(R"([{"name": "a", "write": "1.dat", "pattern": "../*.dat"}])")
                                       << "samples[0] (a).pattern: a pattern names files inside the job's folder";
    QTest::newRow("pattern from the root") << QByteArray(R"([{"name": "a", "write": "1.dat", "pattern": "/x/*.dat"}])")
                                           << "samples[0] (a).pattern: a pattern names files inside";
    QTest::newRow("wildcard folder") << QByteArray(R"([{"name": "a", "write": "1.dat", "pattern": "s*/r*.dat"}])")
                                     << "samples[0] (a).pattern: a pattern names files inside";
    // With a run-level "write" set, sample b gives no "write" of its own, and the failure asks for
    // one result file per sample.
    QTest::newRow("shared result") << QByteArray(R"([{"name": "a", "write": "1.dat"}, {"name": "b"}])")
                                   << "samples[1] (b).write: each sample needs its own result file";
    QTest::newRow("none") << QByteArray("[]") << "samples: expected at least one sample";
}

void TestBatchJob::badSamples()
{
    QFETCH(QByteArray, samples);
    QFETCH(QString, failure);
    BatchJob job;
    BatchJob::Failure f;
    // Each row's list is placed into a job with a run section, so the only fault left is the one
    // in the samples.
    QVERIFY(!BatchJob::parse(R"({"run": {"write": "m.dat"}, "samples": )" + samples + "}", "/tmp", job, f));
    QCOMPARE(f.code, BatchJob::BadJob);
    QVERIFY2(f.text().startsWith(failure), qPrintable(f.text()));
}

// Each sample's plots go into a folder of its own inside the job's plot folder, named after
// the sample as a plain name: no name leads out of the folder or hides as a dot file.
void TestBatchJob::samplePlotFolders()
{
    BatchJob job;
    BatchJob::Failure f;
    // The relative plot folder resolves against the job folder "/jobs".
    QVERIFY2(BatchJob::parse(R"({"plots": {"folder": "plots"},
        "samples": [{"name": "300 K"}, {"name": "../../etc"}, {"name": "/abs/x"}, {"name": ".hidden"},
                    {"name": "ok-1.5_b"}],
        "run": {"map": true}})",
                             "/jobs", job, f),
             qPrintable(f.text()));
    QCOMPARE(job.plotFolder, QString("/jobs/plots"));
    // Spaces and slashes become underscores, so "300 K" gives "300_K" and "/abs/x" gives "_abs_x";
    // a name that starts with a dot is prefixed with "sample", its 1-based position and "_", so
    // "../../etc" at index 1 gives "sample2_.._.._etc"; dots elsewhere stay, as in "ok-1.5_b".
    const QStringList expected{"300_K", "sample2_.._.._etc", "_abs_x", "sample4_.hidden", "ok-1.5_b"};
    for (int i = 0; i < expected.size(); ++i) {
        // A fresh BatchJob is taken for each sample, so nothing carries over from the previous
        // one.
        BatchJob one;
        QVERIFY(job.forSample(i, one, f));
        QCOMPARE(one.plotFolder, "/jobs/plots/" + expected[i]);
    }
}

// A sample's files replace the job's: its target, its result file and all 2-D files, from
// a list or from a pattern in the job's folder (sorted, row 1 first).
void TestBatchJob::sampleFiles()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("s1"));
    // The files are created out of order, and they include other.txt and a top-level s2_r1.dat, so
    // the test shows that the pattern matches only r*.dat inside s1 and that the matches are
    // sorted.
    for (const QString name : {"s1/r2.dat", "s1/r1.dat", "s1/r3.dat", "s1/other.txt", "s2_r1.dat"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    BatchJob job;
    BatchJob::Failure f;
    // The job has two rows, both used. Sample one's pattern matches three files, sample two lists
    // one image, and sample three's pattern matches nothing.
    QVERIFY(BatchJob::parse(R"({"spectra": {"target": "t.dat"},
        "rows": [{"use": true, "image": "j1.dat"}, {"use": true, "image": "j2.dat"}],
        "samples": [{"name": "one", "pattern": "s1/r*.dat"}, {"name": "two", "target": "t2.dat", "images": ["x.dat"]},
                    {"name": "three", "pattern": "none*.dat"}],
        "run": {"map": true}})",
                            dir.path(), job, f));
    BatchJob one, two, three;
    QVERIFY(job.forSample(0, one, f));
    // Sample one names no target, so the job's target is kept.
    QCOMPARE(one.target, dir.filePath("t.dat"));
    QCOMPARE(one.rows.size(), 3);
    QCOMPARE(one.rows[0].image, dir.filePath("s1/r1.dat"));
    QCOMPARE(one.rows[2].image, dir.filePath("s1/r3.dat"));
    QVERIFY(one.rows[0].use && !one.rows[2].use);
    // The derived job lists no samples, so it describes one run only.
    QVERIFY(one.samples.isEmpty());
    QVERIFY(job.forSample(1, two, f));
    QCOMPARE(two.target, dir.filePath("t2.dat"));
    QCOMPARE(two.rows[0].image, dir.filePath("x.dat"));
    // A sample's list replaces every row's image: with one image given, row 2 gets none rather
    // than keeping "j2.dat".
    QCOMPARE(two.rows[1].image, QString());
    // A pattern matching nothing passes parse and fails only in forSample, as an input file
    // problem rather than a bad job.
    QVERIFY(!job.forSample(2, three, f));
    QCOMPARE(f.code, BatchJob::InputFileProblem);
    QVERIFY2(f.text().startsWith("samples[2] (three).pattern: \"none*.dat\" matches 0 files"), qPrintable(f.text()));
}

void TestBatchJob::keyGivenTwice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure"); // empty: accepted

    QTest::newRow("once") << QByteArray(R"({"run": {"map": true}, "rows": [{"use": true}, {"use": true}]})")
                          << QString();
    QTest::newRow("run twice") << QByteArray("{\"run\": {\"map\": true},\n \"run\": {\"lcf\": true}}")
                               << "line 2, column 2: the key \"run\" is given twice";
    // Duplicates are found per object: in {"run": {"map": true, "map": false}} the second "map"
    // opens at column 23.
    QTest::newRow("inside run") << QByteArray(R"({"run": {"map": true, "map": false}})")
                                << "line 1, column 23: the key \"map\" is given twice";
    // Keys are compared after JSON escapes are read, so an escaped spelling still clashes with
    // "run".
    QTest::newRow("written with an escape")
        << QByteArray(R"({"run": {"map": true}, "r\u0075n": {"lcf": true}})") << "the key \"run\" is given twice";
    // Objects inside arrays are checked too.
    QTest::newRow("in a row") << QByteArray(R"({"run": {"map": true}, "rows": [{"use": true, "use": false}]})")
                              << "the key \"use\" is given twice";
    // "run" as a string value, or inside a string, is no key, so the check follows the JSON
    // structure rather than searching the text.
    QTest::newRow("a value like a key")
        << QByteArray(R"({"run": {"map": true, "write": "run"}, "spectra": {"comment": "\"run\": x"}})") << QString();
}

// Qt's parser keeps the last of two equal keys silently; a job must say what it means once.
void TestBatchJob::keyGivenTwice()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    BatchJob job;
    BatchJob::Failure f;
    const bool ok = BatchJob::parse(text, "/tmp", job, f);
    QCOMPARE(ok, failure.isEmpty());
    if (!ok) {
        QCOMPARE(f.code, BatchJob::BadJob);
        // The message starts with the position, so the expected part is looked for anywhere in it.
        QVERIFY2(f.text().contains(failure), qPrintable(f.text()));
    }
}

// The energy scale and noise keys are read as given; left out they stay unset.
void TestBatchJob::shiftsAndNoiseKept()
{
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY(BatchJob::parse(R"({"run": {"lcf": true}})", "/tmp", job, f));
    // shifts is indexed reference1, reference2, target, blank, so index 2 is the target; none of
    // these is set when its key is left out.
    QVERIFY(!job.shifts[2].given && !job.imageShift.given && !job.counting.given && !job.alignGiven);

    const QByteArray text = R"({"shifts": {"reference1": -0.25, "target": 0.5, "blank": 1e-3, "images": -2},
        "alignEdges": {"spectrum": "reference2", "reference": "target", "criterion": "firstDerivatives",
                       "from": -20, "to": 40},
        "counting": {"counts": true, "gain": 2.5}, "lcfFitShift": true, "run": {"lcf": true}})";
    QVERIFY2(BatchJob::parse(text, "/tmp", job, f), qPrintable(f.text()));
    // Expected values in the same index order; reference2 is not given, so its value reads 0 and
    // given is false.
    const double shifts[] = {-0.25, 0, 0.5, 1e-3};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(job.shifts[k].given, k != 1);
        QCOMPARE(job.shifts[k].value, shifts[k]);
    }
    QVERIFY(job.imageShift.given);
    QCOMPARE(job.imageShift.value, -2.0);
    QVERIFY(job.alignGiven);
    // The align spectra use the same numbering: "reference2" is 1 and "target" is 2.
    QCOMPARE(job.alignSpectrum, 1);
    QCOMPARE(job.alignReference, 2);
    QVERIFY(job.alignDerivatives.given && job.alignDerivatives.value);
    QCOMPARE(job.alignFrom.value, -20.0);
    QCOMPARE(job.alignTo.value, 40.0);
    QVERIFY(job.counting.given && job.counting.value);
    QCOMPARE(job.gain.value, 2.5);
    QVERIFY(job.lcfFitShift.given && job.lcfFitShift.value);
}

void TestBatchJob::sectionsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure");

    QTest::newRow("unknown spectrum") << QByteArray(R"({"shifts": {"ref1": 1}})") << "shifts.ref1: unknown key";
    QTest::newRow("shift as text") << QByteArray(R"({"shifts": {"target": "0.5"}})")
                                   << "shifts.target: expected a number, found a text";
    QTest::newRow("gain zero") << QByteArray(R"({"counting": {"gain": 0}})")
                               << "counting.gain: expected a number above 0";
    QTest::newRow("counts as number") << QByteArray(R"({"counting": {"counts": 1}})")
                                      << "counting.counts: expected true or false, found a number";
    QTest::newRow("aligned onto itself") << QByteArray(R"({"alignEdges": {"spectrum": "reference1"}})")
                                         << "alignEdges.reference: the reference must be another spectrum";
    QTest::newRow("no pair to align") << QByteArray(R"({"alignEdges": {"spectrum": "target"}})")
                                      << "alignEdges: name the spectrum to move and the one to align it onto";
    QTest::newRow("unknown criterion")
        << QByteArray(R"({"alignEdges": {"criterion": "peaks"}})")
        << "alignEdges.criterion: \"peaks\" is none of normalizedSpectra, firstDerivatives";
    QTest::newRow("fit shift as text") << QByteArray(R"({"lcfFitShift": "yes"})")
                                       << "lcfFitShift: expected true or false, found a text";
    QTest::newRow("unknown quantity") << QByteArray(R"({"picture": {"show": "colour"}})")
                                      << "picture.show: \"colour\" is none of valence, a, thickness";
    // The wrong order [3, 2] is refused with the same message as a list of the wrong shape.
    QTest::newRow("range the wrong way round")
        << QByteArray(R"({"picture": {"ranges": {"valence": [3, 2]}}})")
        << "picture.ranges.valence: expected \"auto\" or a list of two numbers, the lower first, found a list";
    QTest::newRow("range of one number") << QByteArray(R"({"picture": {"ranges": {"a": [1]}}})")
                                         << "picture.ranges.a: expected \"auto\" or a list of two numbers";
    QTest::newRow("mask threshold as text") << QByteArray(R"({"picture": {"mask": {"thicknessBelow": "0.1"}}})")
                                            << "picture.mask.thicknessBelow: expected a number, found a text";
    QTest::newRow("unknown colour map") << QByteArray(R"({"picture": {"colours": "jet"}})")
                                        << "picture.colours: \"jet\" is none of viridis, cividis, grey, diverging";
    QTest::newRow("plot format") << QByteArray(R"({"plots": {"format": "eps"}})")
                                 << "plots.format: \"eps\" is none of png, svg, pdf";
    // Whole numbers from 72 to 1200 are accepted, so 5000 is refused.
    QTest::newRow("plot resolution") << QByteArray(R"({"plots": {"dpi": 5000}})")
                                     << "plots.dpi: expected a whole number from 72 to 1200, found a number";
    // Width and height are checked as a pair, after each alone.
    QTest::newRow("width alone") << QByteArray(R"({"plots": {"width": 800}})")
                                 << "plots: give both width and height, or neither";
}

void TestBatchJob::sectionsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    // Dropping the final brace appends the run section inside the same object: {"shifts": {"ref1":
    // 1}} becomes {"shifts": {"ref1": 1}, "run": {"lcf": true}}. Every row must therefore end with
    // the top-level brace.
    text.chop(1);
    text += R"(, "run": {"lcf": true}})";
    BatchJob job;
    BatchJob::Failure f;
    QVERIFY(!BatchJob::parse(text, "/tmp", job, f));
    QCOMPARE(f.code, BatchJob::BadJob);
    QVERIFY2(f.text().startsWith(failure), qPrintable(f.text()));
}

// A FIFO as a spectrum or a 2-D file is refused at once, never opened; a dangling link
// named like a result file counts as a file that is there.
void TestBatchJob::filesThatAreNoFiles()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    // A FIFO has no data until something writes to it, so a reader opening it could wait;
    // checkFiles must tell it apart by its type.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    BatchJob::Failure f;
    BatchJob job;
    // Parse does not look at the disk; the FIFO is found only by checkFiles.
    QVERIFY(BatchJob::parse(R"({"spectra": {"target": "fifo"}, "run": {"lcf": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QCOMPARE(f.code, BatchJob::InputFileProblem);
    QVERIFY2(f.text().contains("spectra.target") && f.text().contains("not a regular file"), qPrintable(f.text()));

    // The same check covers row images, with the row path and 1-based row number in the message.
    QVERIFY(BatchJob::parse(R"({"rows": [{"image": "fifo"}], "run": {"map": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QVERIFY2(f.text().contains("rows[0].image (row 1)") && f.text().contains("not a regular file"),
             qPrintable(f.text()));

    QFile junk(dir.filePath("junk.dat"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The file exists and is regular, but its content is a text line followed by two numbers,
    // which checkFiles refuses as 2-D data.
    junk.write("this is no image\n1 2\n");
    junk.close();
    QVERIFY(BatchJob::parse(R"({"rows": [{"image": "junk.dat"}], "run": {"map": true}})", dir.path(), job, f));
    QVERIFY(!job.checkFiles(f));
    QVERIFY2(f.text().contains("not a 2-D data file"), qPrintable(f.text()));

    // The link points at victim.txt, which does not exist, and is named like a result file that
    // the write "m.dat" produces.
    QCOMPARE(symlink(QFile::encodeName(dir.filePath("victim.txt")).constData(),
                     QFile::encodeName(dir.filePath("m_HGAlpha.dat")).constData()),
             0);
    // The link is refused whether or not overwriting is allowed, and as NotPossible rather than as
    // an input problem.
    for (const char *overwrite : {"false", "true"}) {
        QVERIFY(BatchJob::parse(QString(R"({"run": {"write": "m.dat", "overwrite": %1}})").arg(overwrite).toUtf8(),
                                dir.path(), job, f));
        QVERIFY(!job.checkFiles(f));
        QCOMPARE(f.code, BatchJob::NotPossible);
        QVERIFY2(f.text().contains("m_HGAlpha.dat is a symbolic link"), qPrintable(f.text()));
    }
    // The link's target was never created, so nothing was written through the link.
    QVERIFY(!QFileInfo::exists(dir.filePath("victim.txt")));
}

// Builds a main that runs the tests without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBatchJob)
#include "tst_batchjob.moc"
