#ifndef LIVEWRITER_H
#define LIVEWRITER_H

#include <QString>

#include <functional>

class SyntheticData;

// The generator's live measurement (zendrel-sample --live): sets of the sample's row
// images, written one frame at a time at a given frame rate, as a beamline writes them
// while the scientist watches. The sample is the generator's (textured, for a picture with
// something to see); its valence changes from set to set: set n has reduced =
// min(1, (n - 1) * reductionPerSet) (SyntheticData::reduced), so its valence falls as a
// reduction goes on.
//
// Two ways, as the live source reads them (LiveFolderSource, LiveHdf5Source):
//   - a folder: set<N>_row<R>.dat (the two-dimensional text format), each written aside and
//     renamed in (ResultSet), and at the end the marker file "end";
//   - an HDF5 file written in SWMR mode: /exchange/data (frame, y, x; float32 absorbances)
//     and /exchange/energy (eV) growing a frame at a time, the energy after the frame, and
//     at the end one element in /live/end. The file is written in place, as a detector's
//     is: it must not be there yet (or with overwrite, a regular file, which is removed
//     first, so a reader sees a new file); a link or anything else is refused.
namespace LiveWriter {

struct Plan
{
    long long sets = 10;
    long long firstSet = 1;
    double framesPerSecond = 1;
    double reductionPerSet = 0.02;
    // Stop after this many frames without the end marker, as a writer that stops (0: never).
    long long stopAfterFrames = 0;
    bool overwrite = false;
};

// The set's reduction (see above).
double reductionOf(const Plan &plan, long long set);

// After each frame written: the set and row (from 0). Returning false stops the writer.
using Progress = std::function<bool(long long set, int row)>;

bool writeFolder(const SyntheticData &sample, const QString &folder, const Plan &plan, QString &error,
                 const Progress &progress = {});
bool writeHdf5(const SyntheticData &sample, const QString &path, const Plan &plan, QString &error,
               const Progress &progress = {});

} // namespace LiveWriter

#endif
