// zendrel-batch's per-pixel LCF map step (run.lcfMap).
#include "batchrun.h"

#include <QElapsedTimer>
#include <QTextStream>

#include "imagestack.h"
#include "lcfmapanalysis.h"

// Checks both references, opens the job's stack, runs the fit, keeps its maps in the members and
// prints one step and one result line. Every refusal becomes NotPossible through fail.
int BatchRun::lcfMap(const Analysis &analysis, const MapResult *pointMap)
{
    const AnalysisInputs &in = analysis.inputs();
    // Checked before the stack is opened, so a job that cannot fit reads no images.
    if (!in.spectra[AnalysisInputs::Ref1].valid() || !in.spectra[AnalysisInputs::Ref2].valid())
        return fail(BatchJob::NotPossible, "the LCF map is not possible: it needs both reference spectra");
    ImageStack stack;
    QVector<int> frames;
    BatchJob::Failure failure;
    if (!job.openStack(stack, frames, failure))
        return fail(failure.code, failure.text());

    // Each bound is the job's value only when given, otherwise the default of a
    // default-constructed LcfMapSettings.
    const LcfMapSettings settings =
        LcfMapAnalysis::settings(in, job.lcfMapFrom.given ? job.lcfMapFrom.value : LcfMapSettings().eMin,
                                 job.lcfMapTo.given ? job.lcfMapTo.value : LcfMapSettings().eMax,
                                 job.lcfMapSlope.given ? job.lcfMapSlope.value : LcfMapSettings().slope);

    QElapsedTimer timer;
    timer.start();
    QString refusal;
    LcfMapAnalysis::Outcome made;
    // work is passed so the fit reports progress. The refusal text is appended to the printed
    // failure.
    if (!LcfMapAnalysis::run(in, stack, settings, pointMap, made, refusal, &work))
        return fail(BatchJob::NotPossible, "the LCF map is not possible: " + refusal);
    lcfMaps = std::move(made.maps);
    valenceDifference = std::move(made.valenceDifference);
    // Set only after a successful run. lcfMapPlanes returns nothing until then.
    lcfMapped = true;
    summary.setLcfMap(lcfMaps, valenceDifference);

    // value() keeps an empty frame list from indexing out of range.
    const double first = stack.energies.value(lcfMaps.frames.value(0));
    const double last = stack.energies.value(lcfMaps.frames.value(lcfMaps.frames.size() - 1));
    // The pixel count is a 64-bit product so large maps cannot overflow int. The time is
    // milliseconds divided by 1000 to give seconds.
    printStep("LCF map", {QString("%1 of %2 pixels fitted over %3 images, %4 to %5 eV, %6 coefficients, in %7 s")
                              .arg(lcfMaps.fittedPixels)
                              .arg(qint64(lcfMaps.nx) * lcfMaps.ny)
                              .arg(lcfMaps.frames.size())
                              .arg(first)
                              .arg(last)
                              .arg(lcfMaps.coefficients)
                              .arg(timer.elapsed() / 1000.0)});
    // Six significant digits. NaN or infinite means are printed as "-".
    auto shown = [](double v) { return std::isfinite(v) ? QString::number(v, 'g', 6) : QString("-"); };
    out << QString("result: LCF map a mean %1; valence mean %2, sd %3; mean sigma(a) %4; mean reduced chi2 %5")
               .arg(shown(summary.lcfMapAMean), shown(summary.lcfMapValenceMean), shown(summary.lcfMapValenceSd),
                    shown(summary.lcfMapSigmaAMean), shown(summary.lcfMapReducedChi2Mean));
    // The point-minus-LCF part is added only when the run produced a valence difference.
    if (!valenceDifference.empty())
        out << QString("; point - LCF valence mean %1").arg(shown(summary.valenceDifferenceMean));
    out << '\n';
    return BatchJob::Ok;
}

QVector<MapExport::DoublePlane> BatchRun::lcfMapPlanes() const
{
    return lcfMapped ? LcfMap::planes(lcfMaps, valenceDifference) : QVector<MapExport::DoublePlane>();
}
