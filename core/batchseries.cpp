/*
 * Runs each job file in turn and keeps one SummaryRow for every run and every failure, in order,
 * in rows. A job with no samples runs as it is. A job with samples runs once per sample, or only
 * for the one named by onlySample, each as the job that forSample derives. A job or sample that
 * cannot be loaded or checked goes through failed, which prints the reason on standard error and
 * records a row. exec returns the largest exit code of all of them.
 */
#include "batchseries.h"

#include <QTextStream>

#include "batchjob.h"
#include "batchrun.h"

BatchSeries::BatchSeries(QTextStream &out, QTextStream &err) : out(out), err(err) {}

int BatchSeries::exec(const QStringList &jobPaths)
{
    // Taken with qMax over every job and sample, so a later success cannot hide an earlier
    // failure.
    int code = BatchJob::Ok;
    // A title before each run when there is more than one, so the printed steps can be told apart.
    const bool titled = jobPaths.size() > 1;
    for (const QString &path : jobPaths) {
        BatchJob job;
        BatchJob::Failure failure;
        if (!BatchJob::load(path, job, failure)) {
            code = qMax(code, failed(path, QString(), failure.code, path + ": " + failure.text()));
            continue;
        }
        if (job.samples.isEmpty()) {
            code = qMax(code, runOne(job, path, QString(), titled));
            continue;
        }
        // With no onlySample filter, nothing needs to be found. With a filter, it is checked
        // separately for each job file.
        bool found = onlySample.isEmpty();
        for (int i = 0; i < job.samples.size(); ++i) {
            const QString name = job.samples[i].name;
            if (!onlySample.isEmpty() && name != onlySample)
                continue;
            found = true;
            BatchJob sample;
            // The sample's own job is derived first, then its files are checked. A failure from
            // either skips only this sample.
            if (!job.forSample(i, sample, failure) || !sample.checkFiles(failure)) {
                // A failure whose where already names "samples[" carries its place, so the
                // sample's place is prefixed only otherwise.
                const QString where = failure.where.startsWith("samples[") ? QString() : job.samplePlace(i) + ": ";
                code = qMax(code, failed(path, name, failure.code, path + ": " + where + failure.text()));
                continue;
            }
            // Sample runs are always titled, even for a single job file, so samples of one job can
            // be told apart.
            code = qMax(code, runOne(sample, path, name, true));
        }
        // A filter that matches no sample of this job is reported as a bad job for this path.
        if (!found)
            code = qMax(code, failed(path, onlySample, BatchJob::BadJob,
                                     path + QString(": no sample is named \"%1\"").arg(onlySample)));
    }
    out.flush();
    return code;
}

int BatchSeries::runOne(const BatchJob &job, const QString &jobPath, const QString &sample, bool titled)
{
    if (titled)
        out << (sample.isEmpty() ? QString("[job %1]\n").arg(jobPath)
                                 : QString("[job %1, sample %2]\n").arg(jobPath, sample));
    // Reached only after loading, forSample and checkFiles succeeded, so "valid" means all of
    // these passed.
    if (checkOnly) {
        out << jobPath << (sample.isEmpty() ? QString() : ", sample " + sample) << ": the job is valid\n";
        return BatchJob::Ok;
    }
    BatchRun run(job, out, err);
    run.verbose = verbose;
    run.quiet = quiet;
    run.sampleName = sample;
    run.drawPicture = drawPicture;
    run.savePlots = savePlots;
    const int code = run.exec();
    // The run fills only the step results; job and sample are set here. Status is set only on
    // failure and is otherwise left as the run's row has it.
    SummaryRow row = run.summary;
    row.job = jobPath;
    row.sample = sample;
    if (code != BatchJob::Ok)
        row.status = run.failure;
    rows.append(row);
    return code;
}

int BatchSeries::failed(const QString &jobPath, const QString &sample, int code, const QString &text)
{
    // Standard output is flushed first so the error line comes after the steps already printed
    // when both streams reach one terminal.
    out.flush();
    err << "zendrel-batch: " << (sample.isEmpty() ? QString() : "sample " + sample + ": ") << text << '\n';
    err.flush();
    SummaryRow row;
    row.job = jobPath;
    row.sample = sample;
    row.status = text;
    rows.append(row);
    return code;
}

// Only loads the job and prints each sample's name, one per line. Samples are not derived or
// checked.
int BatchSeries::listSamples(const QString &jobPath)
{
    BatchJob job;
    BatchJob::Failure failure;
    if (!BatchJob::load(jobPath, job, failure)) {
        err << "zendrel-batch: " << jobPath << ": " << failure.text() << '\n';
        return failure.code;
    }
    for (const BatchJob::Sample &s : qAsConst(job.samples))
        out << s.name << '\n';
    out.flush();
    return BatchJob::Ok;
}
