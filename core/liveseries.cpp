/*
 * Collects frames into complete sets. add runs each frame through checks in a fixed order (no
 * image, row or set out of range, set done already, late), then places it in its set in progress,
 * dropping that set on a repeated row or a size mismatch, and hands the set out once every row
 * holds an image. drop is where a set in progress is discarded, counted as incomplete and
 * reported; interrupt, restart and finish use it for every set in progress.
 */
#include "liveseries.h"

#include <algorithm>

namespace {

QString setName(long long set)
{
    return QString("set %1").arg(set);
}

// A row counts as held when its image pointer is set; empty slots of a set in progress have a null
// image.
int heldIn(const QVector<LiveFrame> &rows)
{
    return int(std::count_if(rows.begin(), rows.end(), [](const LiveFrame &f) { return bool(f.image); }));
}

} // namespace

// Starting from NaN, the negated comparison lets the first frame's seconds replace it; seconds
// 1.2, 3.5 and 2.0 give 3.5, and a set without frames gives NaN.
double LiveSet::lastFrameSeconds() const
{
    double last = std::nan("");
    for (const LiveFrame &frame : frames)
        if (!(frame.seconds <= last))
            last = frame.seconds;
    return last;
}

bool LiveSetAssembler::completed(long long set) const
{
    // done holds at most kRemembered numbers, so the search stays short.
    return std::find(done.begin(), done.end(), set) != done.end();
}

int LiveSetAssembler::heldFrames() const
{
    int held = 0;
    for (const auto &entry : inProgress)
        held += heldIn(entry.second);
    return held;
}

void LiveSetAssembler::drop(long long set, const QString &why, QStringList &statuses)
{
    const auto it = inProgress.find(set);
    // Dropping a set that is not in progress does nothing and counts nothing.
    if (it == inProgress.end())
        return;
    statuses.append(QString("%1 dropped, %2 of %3 frames: %4")
                        .arg(setName(set))
                        .arg(heldIn(it->second))
                        .arg(framesPerSet)
                        .arg(why));
    inProgress.erase(it);
    ++seen.incomplete;
}

void LiveSetAssembler::add(const LiveFrame &frame, QVector<LiveSet> &out, QStringList &statuses)
{
    const QString name = setName(frame.set) + QString(", row %1").arg(frame.row + 1);
    if (!frame.image || !frame.image->hasImage()) {
        statuses.append(QString("%1 (%2): no image; ignored").arg(name, frame.origin));
        ++seen.ignored;
        return;
    }
    if (frame.row < 0 || frame.row >= framesPerSet || frame.set < 0) {
        statuses.append(
            QString("%1 (%2): outside the %3 rows of a set; ignored").arg(name, frame.origin).arg(framesPerSet));
        ++seen.ignored;
        return;
    }
    if (completed(frame.set)) {
        statuses.append(QString("%1 (%2): the set is complete already; the frame is ignored").arg(name, frame.origin));
        ++seen.repeated;
        return;
    }
    // A set older than every set in progress is late only when the in-progress slots are full;
    // with a slot free it begins as a new set.
    if (!inProgress.empty() && frame.set < inProgress.begin()->first && inProgress.size() >= size_t(kInProgress)) {
        statuses.append(QString("%1 (%2): late, newer sets are in progress; ignored").arg(name, frame.origin));
        ++seen.late;
        return;
    }
    // The minimum, not the front, because sets may complete out of numeric order.
    if (!done.empty() && frame.set < *std::min_element(done.begin(), done.end())) {
        statuses.append(QString("%1 (%2): late, older than the sets done; ignored").arg(name, frame.origin));
        ++seen.late;
        return;
    }

    auto it = inProgress.find(frame.set);
    if (it != inProgress.end()) {
        QVector<LiveFrame> &rows = it->second;
        // A repeated row drops the held frames and clears it, so the code below starts the set
        // anew with this frame alone.
        if (rows[frame.row].image) {
            ++seen.repeated;
            drop(frame.set,
                 QString("row %1 came again (%2): the set was started again").arg(frame.row + 1).arg(frame.origin),
                 statuses);
            it = inProgress.end();
        } else {
            // A set in progress always holds at least one image, as it is created together with
            // its first frame below, so find_if finds one.
            const A2DData &first =
                *std::find_if(rows.begin(), rows.end(), [](const LiveFrame &f) { return bool(f.image); })->image;
            if (first.nx != frame.image->nx || first.ny != frame.image->ny) {
                drop(frame.set,
                     QString("row %1 (%2) is %3 x %4 pixels, the set's frames %5 x %6")
                         .arg(frame.row + 1)
                         .arg(frame.origin)
                         .arg(frame.image->nx)
                         .arg(frame.image->ny)
                         .arg(first.nx)
                         .arg(first.ny),
                     statuses);
                // A size mismatch drops the set and this frame with it; the set's next frame
                // starts it again.
                return;
            }
        }
    }
    if (it == inProgress.end()) {
        // A new set: the oldest in progress makes room.
        while (inProgress.size() >= size_t(kInProgress)) {
            const long long oldest = inProgress.begin()->first;
            drop(oldest, QString("incomplete when %1 began").arg(setName(frame.set)), statuses);
        }
        it = inProgress.emplace(frame.set, QVector<LiveFrame>(framesPerSet)).first;
    }
    it->second[frame.row] = frame;
    ++seen.frames;
    if (heldIn(it->second) < framesPerSet)
        return;
    LiveSet set;
    set.set = frame.set;
    // The completed set leaves inProgress at once; only its number stays in done, the oldest
    // numbers falling off past kRemembered.
    set.frames = std::move(it->second);
    inProgress.erase(it);
    done.push_back(set.set);
    ++seen.sets;
    while (done.size() > size_t(kRemembered))
        done.pop_front();
    out.append(std::move(set));
}

void LiveSetAssembler::interrupt(QStringList &statuses, const QString &why)
{
    while (!inProgress.empty())
        drop(inProgress.begin()->first, why, statuses);
}

void LiveSetAssembler::restart(QStringList &statuses, const QString &why)
{
    interrupt(statuses, why);
    // Clearing done lets set numbers completed before the restart be taken again.
    done.clear();
}

void LiveSetAssembler::finish(QStringList &statuses)
{
    while (!inProgress.empty())
        drop(inProgress.begin()->first, "the measurement ended", statuses);
}
