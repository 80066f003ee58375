#ifndef LIVESERIES_H
#define LIVESERIES_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "a2ddata.h"

// One frame of a live measurement as a source delivers it: the set it belongs to, its place
// in the set (the row, from 0), its energy (eV; NaN when the source names none, and the job's
// row energy holds) and its image in the plane form. origin names it in status lines (a file,
// or "frame 17 of FILE").
struct LiveFrame
{
    long long set = 0;
    int row = 0;
    double energy = std::nan("");
    QString origin;
    std::shared_ptr<const A2DData> image;
    // When the follower took the frame, in seconds since it took the first one (NaN: not
    // taken by a follower).
    double seconds = std::nan("");
};

// A set whose every frame has arrived, rows in order.
struct LiveSet
{
    long long set = 0;
    QVector<LiveFrame> frames;

    // The time of the set's last frame (LiveFrame::seconds): when the set was complete.
    double lastFrameSeconds() const;
};

// What an assembler has met so far, for a status line: frames taken into sets, sets
// completed, sets dropped incomplete, and frames left out as late, as coming again (a
// repeated row, a frame of a set complete already) or for another fault (no image, a row
// outside the set).
struct LiveCounts
{
    long long frames = 0;
    long long sets = 0;
    long long incomplete = 0;
    long long late = 0;
    long long repeated = 0;
    long long ignored = 0;
};

// Gathers the frames of a live measurement into sets, strictly: a set is complete when it
// holds one frame for each of its framesPerSet rows, all of one size, and it never takes a
// frame of another set. What does not fit is said in a status line and kept out:
//   - a frame for a row the set holds already: the writer started the set again, so the
//     frames held are dropped and the set starts anew with this one (never a mix of both);
//   - a frame of a set completed, or older than the sets in progress (late): ignored;
//   - a frame of another size than the set's first: the set is dropped;
//   - more than kInProgress sets in progress: the oldest is dropped as incomplete.
// Memory is that of the sets in progress only: completed sets are handed out at once and
// only their numbers are remembered (the last kRemembered).
class LiveSetAssembler
{
public:
    static constexpr int kInProgress = 2;
    static constexpr int kRemembered = 64;

    explicit LiveSetAssembler(int framesPerSet) : framesPerSet(framesPerSet) {}

    // Takes one frame; a set it completes is appended to done, status lines to statuses.
    void add(const LiveFrame &frame, QVector<LiveSet> &done, QStringList &statuses);
    // The writer started over (a new file, a file cut short): every set in progress is
    // dropped, and set numbers may come again.
    void restart(QStringList &statuses, const QString &why);
    // The source may have missed frames: the sets in progress are dropped, the completed
    // ones stand.
    void interrupt(QStringList &statuses, const QString &why);
    // The measurement ended: a status line for each set left incomplete.
    void finish(QStringList &statuses);

    int frames() const { return framesPerSet; }
    // The frames held by the sets in progress.
    int heldFrames() const;
    const LiveCounts &counts() const { return seen; }

private:
    bool completed(long long set) const;
    void drop(long long set, const QString &why, QStringList &statuses);

    int framesPerSet;
    std::map<long long, QVector<LiveFrame>> inProgress; // each row's frame, or an empty image
    std::deque<long long> done;
    LiveCounts seen;
};

#endif
