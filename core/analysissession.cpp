/*
 * Runs the analysis steps on input snapshots and keeps the latest map, point result, fit, T ratios
 * and comparisons, emitting a signal for each change. compute only builds results from its inputs
 * and reads no session member; takeClick then posts their messages and stores them. sharedRefusals
 * is filled only while takeClick runs, so a refusal that the map and point steps both give is
 * posted once.
 */
#include "analysissession.h"

#include <utility>

AnalysisSession::Click AnalysisSession::compute(const AnalysisInputs &inputs, bool withPoint, bool withFit)
{
    const Analysis analysis(inputs);
    Click click;
    click.map = analysis.map();
    click.withPoint = withPoint;
    if (withPoint)
        click.point = analysis.pointMethod();
    click.withFit = withFit;
    if (withFit)
        click.fit = analysis.lcf();
    return click;
}

void AnalysisSession::takeClick(const AnalysisInputs &inputs, Click click)
{
    // The map's messages are posted before its refusal is recorded, so they all appear. The
    // point's and the fit's lines that repeat an earlier refusal are then dropped.
    sharedRefusals.clear();
    post(click.map.messages);
    sharedRefusals << click.map.refusal;
    current = std::move(click.map);
    emit mapChanged();
    if (click.withPoint) {
        takePoint(click.point, inputs);
        sharedRefusals << click.point.refusal;
    }
    if (click.withFit)
        takeFit(click.fit);
    // Emptied again so that steps run alone, such as pointMethod or lcf, post every line.
    sharedRefusals.clear();
}

void AnalysisSession::takeLcfMap(LcfMapAnalysis::Outcome outcome)
{
    // The difference follows the point map shown, not the one there when the fit began.
    outcome.valenceDifference.clear();
    lcfMade = std::make_shared<const LcfMapAnalysis::Outcome>(std::move(outcome));
    emit lcfMapChanged();
}

void AnalysisSession::clearLcfMap()
{
    if (!lcfMade)
        return;
    lcfMade.reset();
    emit lcfMapChanged();
}

std::shared_ptr<const LcfMapResult> AnalysisSession::lcfMaps() const
{
    // The aliasing constructor shares ownership of the whole outcome while pointing at its maps,
    // so the maps live as long as any holder.
    return lcfMade ? std::shared_ptr<const LcfMapResult>(lcfMade, &lcfMade->maps) : nullptr;
}

std::vector<double> AnalysisSession::valenceDifference() const
{
    // Recomputed on each call from the map shown now, which is why takeLcfMap drops the outcome's
    // own difference.
    return lcfMade ? LcfMapAnalysis::valenceDifference(current, lcfMade->maps) : std::vector<double>();
}

void AnalysisSession::pointMethod(const AnalysisInputs &inputs)
{
    takePoint(Analysis(inputs).pointMethod(), inputs);
}

void AnalysisSession::lcf(const AnalysisInputs &inputs)
{
    takeFit(Analysis(inputs).lcf());
}

void AnalysisSession::tRatio(const AnalysisInputs &inputs)
{
    const TRatioResult r = Analysis(inputs).tRatio();
    post({r.message});
    ratios = r.values;
    emit tRatiosChanged();
}

void AnalysisSession::clearComparisons()
{
    setComparisons({});
}

void AnalysisSession::setComparisons(const QVector<LCFvs4PSPoint> &c)
{
    compared = c;
    emit comparisonsChanged();
}

void AnalysisSession::post(const QStringList &lines)
{
    QStringList shown;
    for (const QString &line : lines)
        if (line.isEmpty() || !sharedRefusals.contains(line))
            shown.append(line);
    if (!shown.isEmpty())
        emit posted(shown);
}

void AnalysisSession::takePoint(const PointResult &r, const AnalysisInputs &inputs)
{
    post(r.messages);
    // The M2/M3 plot's lines: the step's T ratios, or (three-point method, refusal) those
    // of the rows as they stand, taken without a message.
    ratios = r.ok() && r.method != PointMethod::ThreePoint ? r.tRatio.values : Analysis(inputs).tRatio().values;
    lastPoint = r;
    // a and valence change only on success, so a refused step leaves the last good point result
    // for the next comparison.
    if (r.ok()) {
        a = r.a;
        valence = r.valence;
    }
    emit tRatiosChanged();
    emit pointChanged();
}

void AnalysisSession::takeFit(const LcfResult &r)
{
    post(r.messages);
    lastFit = r;
    if (r.ok()) {
        // Each successful fit adds one row pairing the last good point method's a and valence with
        // the fit's.
        compared.append({a, valence, r.a, r.valence});
        emit comparisonsChanged();
    }
    emit fitChanged();
}
