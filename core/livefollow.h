#ifndef LIVEFOLLOW_H
#define LIVEFOLLOW_H

#include <QList>
#include <QString>

#include "batchjob.h"
#include "batchrun.h"
#include "batchsummary.h"
#include "liveseries.h"

class LiveSource;
class QTextStream;

// zendrel-batch --follow: a job run on each set of a live measurement as the set completes.
// The job gives everything but the rows' images (its spectra, rows, steps and result
// files); each complete set's frames fill the rows, row 1 first, and the job's run is the
// one a single job gets (BatchRun), so each set's numbers are those the job would give on
// the same frames. The job's row energies win over the frames' energies, and a set whose
// frame lies more than LiveNamePattern::kEnergyTolerance from its row's energy is refused.
// Each set writes its own result files: the job's names with "_set<N>"
// before the suffix (map.txt: map_set12.txt). A set that fails is reported and the next
// ones still run. Status lines go to standard error, one per set and one per event of the
// source (a set dropped, a frame ignored, a writer that started over).
class LiveFollow
{
public:
    struct Settings
    {
        QString source;        // a folder, or an HDF5 file written in SWMR mode
        QString pattern;       // folder: the file-name rule (LiveNamePattern)
        QString dataset;       // HDF5: the frame dataset, the energy dataset, the end marker
        QString energyDataset; //   (empty: LiveHdf5Source's defaults)
        QString endDataset;
        QString endFile;        // folder: the name of the file that ends the measurement
        int framesPerSet = 0;   // 0: as many as the job lists rows
        long long sets = 0;     // stop after this many sets analysed (0: no limit)
        double idleSeconds = 0; // stop when nothing new came for this long (0: never)
        int pollMilliseconds = 100;
        QString summary; // the summary CSV, rewritten after each set (empty: none)
    };

    LiveFollow(const BatchJob &job, const Settings &settings, QTextStream &out, QTextStream &err);

    // Follows the measurement until it ends; returns the exit code (BatchJob::ExitCode):
    // Ok when every set analysed succeeded, otherwise the highest code of those that failed,
    // or of the summary's write. A job or settings that cannot follow a measurement is BadJob.
    int exec();

    // The job of set n: the job's result files named for the set, its own images and stack left out.
    static BatchJob jobForSet(const BatchJob &job, long long set);
    // path with "_set<N>" before its suffix.
    static QString pathForSet(const QString &path, long long set);

    bool verbose = false;
    bool quiet = false;
    BatchRun::PictureDrawer drawPicture;
    BatchRun::PlotSaver savePlots;
    // The summary overwrites an earlier file only when the job says "overwrite".
    bool summaryOverwrite = false;

    // One row per set analysed, in order.
    QList<SummaryRow> rows;

private:
    int runSet(const LiveSet &set, qint64 since);
    void status(const QString &text);
    // Writes the summary's rows so far; code, or NotPossible when the write fails.
    int writeSummary(int code);

    const BatchJob &job;
    Settings settings;
    QTextStream &out;
    QTextStream &err;
    bool summaryWritten = false;
};

#endif
