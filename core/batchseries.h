#ifndef BATCHSERIES_H
#define BATCHSERIES_H

#include <QList>
#include <QString>
#include <QStringList>

#include "batchsummary.h"
#include "batchrun.h"

class QTextStream;

// zendrel-batch's runs: one or more job files, each one sample or a series of samples
// that share everything but their own files. Every sample runs on its own: a job or a
// sample that fails is reported, with the place in its file and the sample's name, and
// the others still run. The exit code is 0 when all succeeded, otherwise the highest
// BatchJob::ExitCode among those that failed (so 1, 2 or 3 as for a single job).
class BatchSeries
{
public:
    BatchSeries(QTextStream &out, QTextStream &err);

    // Runs (or with checkOnly, checks) the jobs in order; returns the exit code.
    int exec(const QStringList &jobPaths);

    // The names of the samples of the job at path, one a line, for a cluster's task list;
    // the exit code of reading the job.
    int listSamples(const QString &jobPath);

    bool verbose = false;
    bool quiet = false;
    bool checkOnly = false;
    BatchRun::PictureDrawer drawPicture; // set by a program that can draw the map picture
    BatchRun::PlotSaver savePlots;       // set by a program that can draw the plots
    // Run only the sample of this name (an unknown name is a bad command line).
    QString onlySample;

    // One row per sample run (or job that could not be read), in the order they ran.
    QList<SummaryRow> rows;

private:
    int runOne(const class BatchJob &job, const QString &jobPath, const QString &sample, bool titled);
    int failed(const QString &jobPath, const QString &sample, int code, const QString &text);

    QTextStream &out;
    QTextStream &err;
};

#endif
