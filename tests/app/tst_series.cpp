#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "syntheticdata.h"

// zendrel-batch on a series: the example series of the README, run serially and with the
// README's GNU parallel recipe, and a series with one broken sample.

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The README's commands call zendrel-batch by name.
    env.insert("PATH", QFileInfo(ZENDREL_BATCH_PROGRAM).absolutePath() + ":" + env.value("PATH"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a CSV file as RFC 4180 has them (quoted fields, doubled quotes, CRLF),
// each a map from the header's names.
QList<QMap<QString, QString>> readCsv(const QByteArray &text)
{
    QList<QStringList> records{{}};
    QString field;
    bool quoted = false;
    const QString s = QString::fromUtf8(text);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"')
                field += s[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.last().append(field);
            field.clear();
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            records.last().append(field);
            field.clear();
            records.append(QStringList());
            ++i;
        } else {
            field += c;
        }
    }
    records.removeLast(); // after the last line end
    QList<QMap<QString, QString>> rows;
    for (int r = 1; r < records.size(); ++r) {
        [&] { QCOMPARE(records[r].size(), records[0].size()); }();
        QMap<QString, QString> row;
        for (int k = 0; k < records[0].size(); ++k)
            row[records[0][k]] = records[r].value(k);
        rows.append(row);
    }
    return rows;
}

// The example series copied where it may write, with the example's references and blank it shares.
bool copySeries(const QString &to)
{
    const QDir examples(ZENDREL_SOURCE_DIR "/examples");
    QDir target(to);
    if (!target.mkpath("series"))
        return false;
    for (const QString name : {"ref_v2.dat", "ref_v3.dat", "blank.dat"})
        if (!QFile::copy(examples.filePath(name), target.filePath(name)))
            return false;
    QDirIterator it(examples.filePath("series"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString rel = examples.relativeFilePath(from);
        if (!target.mkpath(QFileInfo(rel).path()) || !QFile::copy(from, target.filePath(rel)))
            return false;
    }
    return true;
}

// The lines of the README's shell block that follows the line holding marker.
QString readmeBlock(const QString &marker)
{
    const QString readme = QString::fromUtf8(contents(ZENDREL_SOURCE_DIR "/README.md"));
    const int at = readme.indexOf(marker);
    const int start = readme.indexOf("```sh\n", at);
    const int end = readme.indexOf("```", start + 6);
    if (at < 0 || start < 0 || end < 0)
        return {};
    return readme.mid(start + 6, end - start - 6);
}

} // namespace

class TestSeries : public QObject
{
    Q_OBJECT

private slots:
    void exampleSeriesGivesTheKnownValences();
    void parallelRecipeGivesTheSerialRows();
    void brokenSampleStopsNoOther();
    void severalJobs();
};

void TestSeries::exampleSeriesGivesTheKnownValences()
{
    QTemporaryDir work;
    QVERIFY(copySeries(work.path()));
    const QString folder = QDir(work.path()).filePath("series");
    const Run r = run(ZENDREL_BATCH_PROGRAM, {"-q", "series.json", "--summary", "results.csv"}, folder);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const auto rows = readCsv(contents(QDir(folder).filePath("results.csv")));
    QCOMPARE(rows.size(), 4);
    const double valences[] = {2.2, 2.4, 2.6, 2.8};
    for (int i = 0; i < 4; ++i) {
        const auto &row = rows[i];
        QCOMPARE(row["job"], QString("series.json"));
        QCOMPARE(row["sample"], QString("v%1").arg(valences[i]));
        QCOMPARE(row["status"], QString("ok"));
        QCOMPARE(row["method"], QString("least-squares four-point"));
        // The generator's answer: a = 3 - valence, t/ts 0.8, the same by the fit.
        QVERIFY2(qAbs(row["valence"].toDouble() - valences[i]) < 1e-4, qPrintable(row["valence"]));
        QVERIFY(qAbs(row["a"].toDouble() - (3 - valences[i])) < 1e-4);
        QVERIFY(qAbs(row["t_ts"].toDouble() - SyntheticData::kTargetThickness / 0.9) < 1e-4);
        QVERIFY(qAbs(row["lcf_valence"].toDouble() - valences[i]) < 1e-3);
        QVERIFY(qAbs(row["lcf_weight1"].toDouble() + row["lcf_weight2"].toDouble() - 1) < 1e-12);
        QCOMPARE(row["map_pixels"], QString("64"));
        QCOMPARE(row["valence_count"], QString("64"));
        // The map's pattern: valence 2.25 in a disc, 2.75 around it.
        QVERIFY(row["valence_mean"].toDouble() > 2.25 && row["valence_mean"].toDouble() < 2.75);
        const QString map = QDir(folder).filePath(QString("v%1_map.dat").arg(valences[i]));
        QCOMPARE(row["files"].split(';').value(0), map);
        QVERIFY(QFile::exists(map));
    }
}

// The README's GNU parallel recipe, one process per sample, merges to the serial table.
void TestSeries::parallelRecipeGivesTheSerialRows()
{
    const QString recipe = readmeBlock("GNU parallel recipe");
    QVERIFY2(recipe.contains("parallel --will-cite"), qPrintable(recipe));
    QTemporaryDir work;
    QVERIFY(copySeries(work.path()));
    const QString folder = QDir(work.path()).filePath("series");
    Run r = run(ZENDREL_BATCH_PROGRAM, {"-q", "series.json", "--summary", "serial.csv"}, folder);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run("bash", {"-euo", "pipefail", "-c", recipe}, folder);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QByteArray serial = contents(QDir(folder).filePath("serial.csv"));
    QCOMPARE(readCsv(serial).size(), 4);
    QCOMPARE(contents(QDir(folder).filePath("results.csv")), serial);
}

// One sample's target is no spectrum: the others run and write, its row says why, and the
// exit code is the one of its failure.
void TestSeries::brokenSampleStopsNoOther()
{
    QTemporaryDir work;
    QVERIFY(copySeries(work.path()));
    const QDir folder(QDir(work.path()).filePath("series"));
    QFile broken(folder.filePath("v2.4/target.dat"));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no spectrum here\n");
    broken.close();
    const Run r = run(ZENDREL_BATCH_PROGRAM, {"-q", "series.json", "--summary", "results.csv"}, folder.path());
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("zendrel-batch: sample v2.4: series.json: samples[1] (v2.4): spectra.target: not a XAFS "
                            "spectrum file"),
             qPrintable(r.err));
    const auto rows = readCsv(contents(folder.filePath("results.csv")));
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows[1]["status"].contains("not a XAFS spectrum file"));
    QVERIFY(rows[1]["valence"].isEmpty());
    for (int i : {0, 2, 3}) {
        QCOMPARE(rows[i]["status"], QString("ok"));
        QVERIFY(QFile::exists(folder.filePath(rows[i]["sample"] + "_map.dat")));
    }
    QVERIFY(!QFile::exists(folder.filePath("v2.4_map.dat")));

    // One sample alone, by name; a name the job does not have is a bad command line.
    Run one = run(ZENDREL_BATCH_PROGRAM, {"-q", "--sample", "v2.6", "series.json"}, folder.path());
    QCOMPARE(one.code, 0);
    QVERIFY(one.out.startsWith("[job series.json, sample v2.6]\n"));
    one = run(ZENDREL_BATCH_PROGRAM, {"-q", "--sample", "v9", "series.json"}, folder.path());
    QCOMPARE(one.code, 1);
    QVERIFY2(one.err.contains("series.json: no sample is named \"v9\""), qPrintable(one.err));
    one = run(ZENDREL_BATCH_PROGRAM, {"--list-samples", "series.json"}, folder.path());
    QCOMPARE(one.out, QString("v2.2\nv2.4\nv2.6\nv2.8\n"));
}

// Several job files run one after the other; a bad one is reported and the others run.
void TestSeries::severalJobs()
{
    QTemporaryDir work;
    QVERIFY(copySeries(work.path()));
    const QDir folder(QDir(work.path()).filePath("series"));
    QFile bad(folder.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"run": {"lcf": "yes"}})");
    bad.close();
    const Run r =
        run(ZENDREL_BATCH_PROGRAM, {"-q", "bad.json", "series.json", "--summary", "a,\"b\".csv"}, folder.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("zendrel-batch: bad.json: run.lcf: expected true or false, found a text"),
             qPrintable(r.err));
    const QByteArray text = contents(folder.filePath("a,\"b\".csv"));
    QVERIFY(text.startsWith("job,sample,status,method,a,valence,t_ts,t_ratio,lcf_weight1,lcf_weight2,lcf_valence,"
                            "map_pixels,valence_count,valence_mean,valence_sd,t_ts_count,t_ts_mean,t_ts_sd,files,"));
    const auto rows = readCsv(text);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0]["job"], QString("bad.json"));
    QCOMPARE(rows[0]["status"], QString("bad.json: run.lcf: expected true or false, found a text"));
    QCOMPARE(rows[4]["sample"], QString("v2.8"));
}

QTEST_MAIN(TestSeries)
#include "tst_series.moc"
