#ifndef LIVEFOLLOW_H
#define LIVEFOLLOW_H

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>

#include "batchjob.h"
#include "batchrun.h"
#include "batchsummary.h"
#include "liveseries.h"

class LiveSource;
class QTextStream;

// Where a live measurement comes from and when to stop following it.
struct LiveFollowSettings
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

// What one look at a live measurement gave: the sets it completed, in order, status lines,
// the last frame taken (image null when none came) and whether the source has more waiting
// or marked the measurement as ended.
struct LiveLook
{
    QVector<LiveSet> sets;
    QStringList statuses;
    LiveFrame latest;
    int frames = 0; // the frames the source gave
    bool ended = false;
    bool more = false;
};

// The looking half of a follow, shared by zendrel-batch --follow and the window's live view:
// the source the settings name and the assembler of its sets. One thread calls it; the
// source's changed signal says when a look now would find something. A frame's time
// (LiveFrame::seconds) is when a look took it, from the first frame taken.
class LiveFollower
{
public:
    LiveFollower(const BatchJob &job, const LiveFollowSettings &settings);
    ~LiveFollower();

    // Empty when the job and settings can follow a measurement; otherwise why not, and the
    // follower must not be asked.
    const QString &error() const { return refusal; }
    int framesPerSet() const { return frames; }
    LiveSource *source() const { return src.get(); }
    const LiveCounts &counts() const;
    // Writer restarts and interruptions (a file cut short or opened again) met so far.
    long long restarts() const { return restarted; }
    long long interruptions() const { return interrupted; }

    LiveLook look();
    // The measurement ended: status lines for the sets left incomplete.
    QStringList finish();

private:
    QString refusal;
    int frames = 0;
    std::unique_ptr<LiveSource> src;
    std::unique_ptr<LiveSetAssembler> assembler;
    QElapsedTimer clock; // from the first frame taken
    long long restarted = 0;
    long long interrupted = 0;
};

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
    using Settings = LiveFollowSettings;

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
    // Why the last write of the summary failed; empty when it was written.
    QString summaryFailure;

    // One row per set analysed, in order; its time column is the set's last frame time.
    QList<SummaryRow> rows;
    // Keep the map of the last set analysed in lastMap (null when it made none).
    bool keepMap = false;
    std::shared_ptr<const MapResult> lastMap;

    // The analysing half: runs the job on one complete set, appends its row and rewrites the
    // summary; since: how long ago (ms) the set was taken. Returns the set's exit code.
    int runSet(const LiveSet &set, qint64 since);

private:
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
