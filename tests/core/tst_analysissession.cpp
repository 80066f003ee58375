// The analysis session on the example job: each step's results and messages are the
// model's, posted as the window shows them (a refusal the steps of a click share said
// once), and every change is announced.
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

#include "analysissession.h"
#include "batchjob.h"
#include "batchrun.h"

namespace {

// Checks AnalysisSession against an Analysis run directly on the same inputs, which initTestCase
// loads once from the example job through BatchJob and BatchRun. Each slot builds its own session,
// drives it by clicks or single steps, and compares the lines it posts, its getters and its
// comparison table with the Analysis results. QSignalSpy objects count the change signals, so an
// announcement missing or sent twice shows up as a wrong count. postedLines joins the string list
// that each posted emission carries, in emission order, and samePoints matches map points byte for
// byte.
QStringList postedLines(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &call : spy)
        lines += call.at(0).toStringList();
    return lines;
}

// Every byte of each MapPoint must match, so this is stricter than ==; a size difference returns
// false before any point is looked at.
bool samePoints(const QVector<MapPoint> &a, const QVector<MapPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(MapPoint)) != 0)
            return false;
    return true;
}

} // namespace

// All three slots share one AnalysisInputs that is filled before any of them runs; slots copy it
// instead of changing it.
class TestAnalysisSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickOnTheExample();
    void sharedRefusalSaidOnce();
    void stepsAlone();

private:
    AnalysisInputs example;
};

// QVERIFY2 stops the whole case if the job won't load or fill, and shows the loader's failure text
// or the run's error stream.
void TestAnalysisSession::initTestCase()
{
    BatchJob job;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::load(QDir(ZENDREL_SOURCE_DIR).filePath("examples/example.json"), job, failure),
             qPrintable(failure.text()));
    // The run writes into strings instead of the console; errText is what gets shown if fill
    // fails.
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    run.quiet = true;
    QVERIFY2(run.fill(example), qPrintable(errText));
}

void TestAnalysisSession::clickOnTheExample()
{
    AnalysisSession session;
    QSignalSpy posted(&session, &AnalysisSession::posted);
    QSignalSpy mapChanged(&session, &AnalysisSession::mapChanged);
    QSignalSpy pointChanged(&session, &AnalysisSession::pointChanged);
    QSignalSpy fitChanged(&session, &AnalysisSession::fitChanged);

    // The reference results come from a separate Analysis, so the session must reproduce them and
    // not just agree with itself.
    const Analysis analysis(example);
    const MapResult map = analysis.map();
    const PointResult point = analysis.pointMethod();
    const LcfResult fit = analysis.lcf();
    QVERIFY(map.ok() && point.ok() && fit.ok());

    session.takeClick(example, AnalysisSession::compute(example, true, true));
    // Messages must arrive in the order map, point method, fit, each step's lines whole.
    QCOMPARE(postedLines(posted), map.messages + point.messages + fit.messages);
    QCOMPARE(mapChanged.size(), 1);
    QCOMPARE(pointChanged.size(), 1);
    QCOMPARE(fitChanged.size(), 1);
    QCOMPARE(session.mapNx(), map.nx);
    QCOMPARE(session.mapNy(), map.ny);
    QVERIFY(samePoints(session.mapPoints(), map.points));
    QCOMPARE(session.map().header, map.header);
    QCOMPARE(session.point().text, point.text);
    QCOMPARE(session.fit().text, fit.text);
    QCOMPARE(session.pointA(), point.a);
    QCOMPARE(session.tRatios().mean, point.tRatio.values.mean);
    // One click with both a point result and a fit adds exactly one comparison, pairing the fit's
    // valence with the point method's.
    QCOMPARE(session.comparisons().size(), 1);
    QCOMPARE(session.comparisons()[0].lcfValence, fit.valence);
    QCOMPARE(session.comparisons()[0].pointValence, point.valence);

    // A map alone leaves the point method's and the fit's results as they were.
    session.takeClick(example, AnalysisSession::compute(example, false, false));
    // The count is still one, so a step that was not computed is not announced again.
    QCOMPARE(pointChanged.size(), 1);
    QCOMPARE(session.point().text, point.text);
    QCOMPARE(session.comparisons().size(), 1);
}

void TestAnalysisSession::sharedRefusalSaidOnce()
{
    AnalysisInputs noReference = example;
    // Ref1 is replaced by the spectrum of a default AnalysisInputs, so the map and the point
    // method both refuse with the same text.
    noReference.spectra[AnalysisInputs::Ref1] = AnalysisInputs().spectra[AnalysisInputs::Ref1]; // not loaded
    const Analysis analysis(noReference);
    const MapResult map = analysis.map();
    const PointResult point = analysis.pointMethod();
    QVERIFY(!map.ok());
    QCOMPARE(point.refusal, map.refusal);

    AnalysisSession session;
    // A good click first leaves a map and a comparison for the refused click to act on.
    session.takeClick(example, AnalysisSession::compute(example, true, true));
    // The spy starts after the first click, so only the second click's lines are collected.
    QSignalSpy posted(&session, &AnalysisSession::posted);
    session.takeClick(noReference, AnalysisSession::compute(noReference, true, true));
    const QStringList lines = postedLines(posted);
    QCOMPARE(lines.count(map.refusal), 1);
    QCOMPARE(lines.first(), map.messages.first());
    // The refused map is shown as none; the comparisons keep only fits that gave a result.
    QCOMPARE(session.mapNx(), 0);
    QVERIFY(session.mapPoints().isEmpty());
    QVERIFY(!session.point().ok());
    // After two clicks the table still holds a single comparison.
    QCOMPARE(session.comparisons().size(), 1);
}

void TestAnalysisSession::stepsAlone()
{
    AnalysisSession session;
    QSignalSpy posted(&session, &AnalysisSession::posted);
    const Analysis analysis(example);

    session.tRatio(example);
    const TRatioResult t = analysis.tRatio();
    // tRatio on its own posts exactly one line, the result's message.
    QCOMPARE(postedLines(posted), QStringList{t.message});
    QCOMPARE(session.tRatios().sbyS, t.values.sbyS);
    QCOMPARE(session.tRatios().lsB, t.values.lsB);

    posted.clear();
    session.pointMethod(example);
    session.lcf(example);
    QCOMPARE(postedLines(posted), analysis.pointMethod().messages + analysis.lcf().messages);
    // pointMethod and lcf called one after the other still make a single comparison.
    QCOMPARE(session.comparisons().size(), 1);
    session.clearComparisons();
    QVERIFY(session.comparisons().isEmpty());
}

QTEST_GUILESS_MAIN(TestAnalysisSession)
#include "tst_analysissession.moc"
