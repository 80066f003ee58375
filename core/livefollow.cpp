/*
 * Runs a batch job on each set of a live measurement as the set completes. LiveFollower owns the
 * source and the set assembler: each look polls the source, passes restarts, interruptions and
 * frames to the assembler and returns the sets that completed. LiveFollow::exec repeats looks,
 * waiting on a timer or the source's changed signal between them, and hands each set to runSet.
 * runSet checks the frames' energies against the job's rows, runs BatchRun on the copy of the job
 * that jobForSet renames for the set, and rewrites the summary after every set.
 */
#include "livefollow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <memory>

#include "analysisinputs.h"
#include "livesource.h"

LiveFollow::LiveFollow(const BatchJob &job, const Settings &settings, QTextStream &out, QTextStream &err)
    : job(job), settings(settings), out(out), err(err)
{
}

// Only the last path component is renamed, before its last dot: "/out/map.txt" with set 12 gives
// "/out/map_set12.txt", "plots" gives "plots_set12", and ".cfg" (dot at 0) gives ".cfg_set12". An
// empty path stays empty, so a result file the job does not ask for is still not written.
QString LiveFollow::pathForSet(const QString &path, long long set)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    const QString tag = QString("_set%1").arg(set);
    const QString named = dot > 0 ? name.left(dot) + tag + name.mid(dot) : name + tag;
    // path.left keeps the folder part exactly as written, separators included.
    return path.left(path.size() - name.size()) + named;
}

BatchJob LiveFollow::jobForSet(const BatchJob &job, long long set)
{
    // The rows' images and the stack are cleared so that the set's frames, passed to BatchRun as
    // given rows, are the only images the run sees.
    BatchJob one = job;
    for (BatchJob::Row &row : one.rows)
        row.image.clear();
    one.stack = BatchJob::Stack();
    one.writePath = pathForSet(job.writePath, set);
    one.exports.hdf5 = pathForSet(job.exports.hdf5, set);
    one.exports.tiff = pathForSet(job.exports.tiff, set);
    one.mapTiffPath = pathForSet(job.mapTiffPath, set);
    one.mapPicturePath = pathForSet(job.mapPicturePath, set);
    one.plotFolder = pathForSet(job.plotFolder, set);
    return one;
}

void LiveFollow::status(const QString &text)
{
    // out is flushed first so that result lines already written come before the status line when
    // both streams go to one terminal.
    out.flush();
    err << "zendrel-batch: " << text << '\n';
    err.flush();
}

LiveFollower::LiveFollower(const BatchJob &job, const LiveFollowSettings &settings)
{
    // With framesPerSet 0 and a job of four rows, a set is four frames. A refusal below leaves src
    // and assembler null, which is why error() must be checked before look().
    frames = settings.framesPerSet > 0 ? settings.framesPerSet : job.rows.size();
    if (frames < 1 || frames > AnalysisInputs::kRowCount) {
        refusal = QString("%1: a set needs 1 to %2 frames, one per row: list the rows in the job or give --frames")
                      .arg(job.jobPath)
                      .arg(AnalysisInputs::kRowCount);
        return;
    }
    if (!job.samples.isEmpty() || job.runLcfMap) {
        refusal = QString("%1: a job with samples or run.lcfMap cannot follow a measurement").arg(job.jobPath);
        return;
    }
    // A folder, or with a pattern one that is not made yet; otherwise an HDF5 file.
    const QFileInfo where(settings.source);
    // A folder, or a path not there yet while a pattern is given, is followed as a folder;
    // anything else, a missing path without a pattern included, is taken as an HDF5 file.
    if (where.isDir() || (!where.exists() && !settings.pattern.isEmpty())) {
        LiveNamePattern pattern;
        if (!pattern.parse(settings.pattern, refusal))
            return;
        // The rows' energies as the run will have them, to place frames named by energy.
        QVector<double> energies;
        for (int i = 0; i < frames; ++i) {
            const bool given = i < job.rows.size() && job.rows[i].energy.given;
            // A row without a given energy falls back to AnalysisInputs::kDefaultEnergies for the
            // first six rows and to NaN beyond; a NaN row energy never matches a file name's
            // energy.
            energies.append(given   ? job.rows[i].energy.value
                            : i < 6 ? AnalysisInputs::kDefaultEnergies[i]
                                    : std::nan(""));
        }
        src = std::make_unique<LiveFolderSource>(settings.source, pattern, energies, settings.endFile);
    } else {
        src = std::make_unique<LiveHdf5Source>(
            settings.source, settings.dataset.isEmpty() ? LiveHdf5Source::kDataset : settings.dataset,
            settings.energyDataset.isEmpty() ? LiveHdf5Source::kEnergyDataset : settings.energyDataset, frames,
            settings.endDataset.isEmpty() ? LiveHdf5Source::kEndDataset : settings.endDataset);
    }
    assembler = std::make_unique<LiveSetAssembler>(frames);
}

LiveFollower::~LiveFollower() = default;

const LiveCounts &LiveFollower::counts() const
{
    // With no assembler (a refused follower) the counts are one shared all-zero set.
    static const LiveCounts none;
    return assembler ? assembler->counts() : none;
}

LiveLook LiveFollower::look()
{
    LiveLook look;
    LivePoll poll = src->poll();
    look.statuses = poll.statuses;
    // A restart takes precedence over an interruption in the same poll. Either is applied before
    // the poll's frames are added, so these frames begin the cleared state instead of being
    // dropped with it.
    if (poll.restarted) {
        ++restarted;
        assembler->restart(look.statuses, poll.reason);
    } else if (poll.interrupted) {
        ++interrupted;
        assembler->interrupt(look.statuses, poll.reason);
    }
    // The clock starts at the first poll that brings a frame, so that frame's seconds is about 0
    // and later frames count from it.
    if (!poll.frames.isEmpty() && !clock.isValid())
        clock.start();
    for (LiveFrame &frame : poll.frames) {
        frame.seconds = clock.elapsed() / 1000.0;
        assembler->add(frame, look.sets, look.statuses);
    }
    look.frames = poll.frames.size();
    if (!poll.frames.isEmpty())
        look.latest = poll.frames.last();
    look.ended = poll.ended;
    look.more = poll.more;
    return look;
}

QStringList LiveFollower::finish()
{
    QStringList statuses;
    if (assembler)
        assembler->finish(statuses);
    return statuses;
}

int LiveFollow::exec()
{
    LiveFollower follower(job, settings);
    // A refused follower ends the run with BadJob before any wait.
    if (!follower.error().isEmpty()) {
        status(follower.error());
        return BatchJob::BadJob;
    }
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    // Either the single-shot timer or the source's changed signal quits the nested loop, so a wait
    // lasts at most pollMilliseconds and ends sooner when the source changes.
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(follower.source(), &LiveSource::changed, &loop, &QEventLoop::quit);
    QElapsedTimer idle;
    idle.start();
    QElapsedTimer clock;
    clock.start();
    int code = BatchJob::Ok;
    long long analysed = 0;
    if (!quiet)
        status(QString("following %1, %2 frames a set").arg(settings.source).arg(follower.framesPerSet()));
    for (;;) {
        const qint64 lookedAt = clock.elapsed();
        const LiveLook look = follower.look();
        for (const QString &line : look.statuses)
            status(line);
        // The idle timer restarts only when frames arrive; status lines alone do not count as
        // activity.
        if (look.frames > 0)
            idle.restart();
        bool enough = false;
        for (const LiveSet &set : look.sets) {
            // since is measured from the start of this look, so a later set of the same look
            // includes the time spent running the sets before it. The exit code kept is the
            // highest one seen.
            code = qMax(code, runSet(set, clock.elapsed() - lookedAt));
            // Once the requested number of sets is reached, the remaining sets of this look are
            // not run.
            enough = settings.sets > 0 && ++analysed >= settings.sets;
            if (enough)
                break;
        }
        if (enough) {
            status(QString("%1 sets analysed: done").arg(analysed));
            break;
        }
        if (look.ended) {
            status("the measurement is marked as ended");
            break;
        }
        if (settings.idleSeconds > 0 && idle.elapsed() > settings.idleSeconds * 1000) {
            status(QString("nothing new for %1 s: the writer has stopped").arg(settings.idleSeconds));
            break;
        }
        // When the source has more frames waiting than one poll returns, the next look follows at
        // once without waiting.
        if (look.more)
            continue;
        wake.start(settings.pollMilliseconds);
        loop.exec();
    }
    // Sets still incomplete when the loop ends are reported by finish.
    for (const QString &line : follower.finish())
        status(line);
    out.flush();
    return code;
}

int LiveFollow::runSet(const LiveSet &set, qint64 since)
{
    QElapsedTimer timer;
    timer.start();
    const BatchJob one = jobForSet(job, set.set);
    // lastMap is reset first, so it is null after a set that is refused or fails.
    lastMap.reset();
    const QString name = QString("set %1").arg(set.set);
    out << "[" << name << "]\n";
    // The job's row energies win over the frames' (as over a stack's): a frame measured at
    // another energy would be read as the row's, so the set is refused.
    for (int i = 0; i < set.frames.size() && i < job.rows.size(); ++i) {
        // A row without a given energy, a frame without a finite energy, or a frame within
        // tolerance passes; only rows present in both the set and the job are checked.
        const double measured = set.frames[i].energy;
        if (!job.rows[i].energy.given || !std::isfinite(measured) ||
            std::abs(measured - job.rows[i].energy.value) <= LiveNamePattern::kEnergyTolerance)
            continue;
        SummaryRow row;
        row.job = job.jobPath;
        row.sample = name;
        row.time = set.lastFrameSeconds();
        row.status = QString("row %1's frame (%2) was measured at %3 eV, the row is at %4 eV")
                         .arg(i + 1)
                         .arg(set.frames[i].origin)
                         .arg(measured)
                         .arg(job.rows[i].energy.value);
        rows.append(row);
        status(name + " not analysed: " + row.status);
        // The refused set still gets its summary row, and the code is NotPossible, or higher if
        // the summary cannot be written.
        return writeSummary(BatchJob::NotPossible);
    }
    BatchRun run(one, out, err);
    run.verbose = verbose;
    run.quiet = quiet;
    run.sampleName = name;
    run.drawPicture = drawPicture;
    run.savePlots = savePlots;
    run.keepMap = keepMap;
    // Frames are in row order, so frame i fills row i + 1; its origin names the frame in the run's
    // messages.
    for (const LiveFrame &frame : set.frames) {
        StackRow row;
        row.energy = frame.energy;
        row.data = frame.image;
        run.givenRows.append(row);
        run.givenOrigins.append(frame.origin);
    }
    const int code = run.exec();
    SummaryRow row = run.summary;
    row.job = job.jobPath;
    row.sample = name;
    row.time = set.lastFrameSeconds();
    // A failed run's reason goes into the status column; only a successful run keeps its map.
    if (code != BatchJob::Ok)
        row.status = run.failure;
    else
        lastMap = run.keptMap;
    rows.append(row);
    const int result = writeSummary(code);
    // The reported delay adds the wait before runSet started to the set's own run time: since 40
    // ms and a run of 960 ms give "1.000 s".
    const double seconds = (since + timer.elapsed()) / 1000.0;
    status(code == BatchJob::Ok ? QString("%1 done %2 s after its last frame").arg(name).arg(seconds, 0, 'f', 3)
                                : QString("%1 failed: %2").arg(name, run.failure));
    return result;
}

int LiveFollow::writeSummary(int code)
{
    if (settings.summary.isEmpty())
        return code;
    // The first write follows the job's rule; the later ones replace this run's own table.
    QString error;
    // The first write overwrites an existing file only when summaryOverwrite is set; once this run
    // has written the file, each later write replaces it with all rows so far.
    if (SummaryTable::write(settings.summary, rows, summaryWritten || summaryOverwrite, error, true)) {
        summaryWritten = true;
        summaryFailure.clear();
        return code;
    }
    summaryFailure = QString("the summary %1 could not be written: %2").arg(settings.summary, error);
    status(summaryFailure);
    // A failed write raises the returned code to at least NotPossible, and summaryFailure stays
    // set until a later write succeeds.
    return qMax(code, int(BatchJob::NotPossible));
}
