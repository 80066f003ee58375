/*
 * Writes a synthetic live measurement either as a folder of one text file per frame or as one
 * growing HDF5 file in SWMR mode. Both writers walk the sets and rows in order, take each set's
 * reduction from reductionOf, and pace frames by elapsed time through a fresh Pace. They stop
 * early without an end marker when stopAfterFrames is reached or the progress callback returns
 * false. After a full run they write the end marker. In the HDF5 writer, all datasets and the
 * units attribute are laid out before SWMR writing starts; frames are then only appended.
 */
#include "livewriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <vector>

#include "a2ddata.h"
#include "hdf5handle.h"
#include "livesource.h"
#include "resultset.h"
#include "syntheticdata.h"

using Hdf5Handle::Handle;

namespace {

// Keeps the frames at the plan's rate: frame k is written no sooner than k / rate seconds
// after the start.
class Pace
{
public:
    // The clock starts here, so frame 0 is due at once and later frames are timed from when this
    // Pace was made.
    explicit Pace(double framesPerSecond) : rate(framesPerSecond) { clock.start(); }
    void wait(long long frame)
    {
        // A zero, negative or NaN rate writes without waiting; the negated comparison also catches
        // NaN.
        if (!(rate > 0))
            return;
        // At 2 frames per second, frame 5 is due at 2500 ms; if 1800 ms have passed, it sleeps 700
        // ms. A late frame is written at once, and later frames keep to the original schedule.
        const qint64 due = qint64(double(frame) * 1000.0 / rate);
        const qint64 now = clock.elapsed();
        if (due > now)
            QThread::msleep(quint64(due - now));
    }

private:
    double rate;
    QElapsedTimer clock;
};

} // namespace

double LiveWriter::reductionOf(const Plan &plan, long long set)
{
    // Set 1 gets 0; with reductionPerSet 0.02, set 11 gives 0.2, and set 60 gives 1.18, clamped to
    // 1.
    return std::clamp(double(set - 1) * plan.reductionPerSet, 0.0, 1.0);
}

bool LiveWriter::writeFolder(const SyntheticData &sample, const QString &folder, const Plan &plan, QString &error,
                             const Progress &progress)
{
    // A copy, so that reduced can change per set without touching the caller's sample.
    SyntheticData data = sample;
    const QDir dir(folder);
    Pace pace(plan.framesPerSecond);
    long long frame = 0;
    for (long long set = plan.firstSet; set < plan.firstSet + plan.sets; ++set) {
        data.reduced = reductionOf(plan, set);
        for (int row = 0; row < data.energies.size(); ++row) {
            // Checked before writing, so exactly stopAfterFrames frames are written; the stop
            // counts as success and leaves no end marker.
            if (plan.stopAfterFrames > 0 && frame >= plan.stopAfterFrames)
                return true;
            pace.wait(frame++);
            // The file name counts rows from 1, while the progress callback gets rows from 0.
            const QString path = dir.filePath(QString("set%1_row%2.dat").arg(set).arg(row + 1));
            const QString refusal = ResultSet::refusal(path, plan.overwrite);
            if (!refusal.isEmpty()) {
                error = refusal;
                return false;
            }
            if (!data.writeImage(path, row)) {
                error = path + ": cannot be written";
                return false;
            }
            if (progress && !progress(set, row))
                return true;
        }
    }
    // Reached only after every set is complete.
    return ResultSet::writeOne(dir.filePath("end"), QByteArray("the measurement ended\n"), plan.overwrite, error);
}

bool LiveWriter::writeHdf5(const SyntheticData &sample, const QString &path, const Plan &plan, QString &error,
                           const Progress &progress)
{
    Hdf5Handle::silenceLibrary();
    error = ResultSet::refusal(path, plan.overwrite);
    if (!error.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // A new file, never one written over in place: a reader of the old one sees it go.
    if (QFileInfo(path).isFile() && !QFile::remove(path)) {
        error = path + ": cannot be replaced";
        return false;
    }
    auto failed = [&error, &path](const char *what) {
        error = path + ": " + what;
        return false;
    };
    // SWMR needs the latest file format.
    Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access || H5Pset_libver_bounds(access.get(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) < 0)
        return failed("cannot set up the HDF5 library");
    // H5F_ACC_EXCL makes creation fail if a file appeared at the path after the removal above.
    Handle file(H5Fcreate(native.constData(), H5F_ACC_EXCL, H5P_DEFAULT, access.get()), H5Fclose);
    if (!file)
        return failed("cannot be created");
    const hsize_t nx = hsize_t(sample.nx), ny = hsize_t(sample.ny);
    // Creates a dataset that starts empty along its first axis, which is unlimited, and creates
    // missing groups on the way. For rank 1 only chunk[0] and the first entries of dims and most
    // are used.
    auto growing = [&file](const char *name, int rank, const hsize_t *chunk, hid_t type) {
        Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
        H5Pset_create_intermediate_group(links.get(), 1);
        Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        H5Pset_chunk(create.get(), rank, chunk);
        hsize_t dims[3] = {0, chunk[1], chunk[2]};
        const hsize_t most[3] = {H5S_UNLIMITED, chunk[1], chunk[2]};
        Handle space(H5Screate_simple(rank, dims, most), H5Sclose);
        return Handle(H5Dcreate2(file.get(), name, type, space.get(), links.get(), create.get(), H5P_DEFAULT),
                      H5Dclose);
    };
    const hsize_t frameChunk[3] = {1, ny, nx};
    const hsize_t energyChunk[3] = {64, 0, 0};
    Handle data = growing(LiveHdf5Source::kDataset, 3, frameChunk, H5T_IEEE_F32LE);
    Handle energy = growing(LiveHdf5Source::kEnergyDataset, 1, energyChunk, H5T_IEEE_F64LE);
    Handle end = growing(LiveHdf5Source::kEndDataset, 1, energyChunk, H5T_STD_I32LE);
    if (!data || !energy || !end || !Hdf5Handle::writeStringAttribute(energy.get(), "units", "eV"))
        return failed("cannot be laid out");
    // Only appends follow, so every object has to exist before this call.
    if (H5Fstart_swmr_write(file.get()) < 0)
        return failed("cannot be written in SWMR mode");

    // The absorbance itself, as a detector's processed frames hold it.
    SyntheticData values = sample;
    // Absorbance columns make fillImage put the absorbance in i1, which is copied below as
    // float32.
    values.columns = SyntheticData::Columns::Absorbance;
    A2DData image;
    std::vector<float> plane(size_t(nx * ny));
    Pace pace(plan.framesPerSecond);
    hsize_t frame = 0;
    // Grows the dataset to at + 1 entries along its first axis, writes count at index at, then
    // flushes so a SWMR reader sees the new entry.
    auto append = [](hid_t dataset, int rank, hsize_t at, const hsize_t *count, hid_t type, const void *buffer) {
        hsize_t dims[3] = {at + 1, count[1], count[2]};
        const hsize_t start[3] = {at, 0, 0};
        if (H5Dset_extent(dataset, dims) < 0)
            return false;
        Handle space(H5Dget_space(dataset), H5Sclose);
        Handle memory(H5Screate_simple(rank, count, nullptr), H5Sclose);
        return space && memory &&
               H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0 &&
               H5Dwrite(dataset, type, memory.get(), space.get(), H5P_DEFAULT, buffer) >= 0 && H5Dflush(dataset) >= 0;
    };
    const hsize_t one[3] = {1, 0, 0};
    for (long long set = plan.firstSet; set < plan.firstSet + plan.sets; ++set) {
        values.reduced = reductionOf(plan, set);
        for (int row = 0; row < values.energies.size(); ++row) {
            if (plan.stopAfterFrames > 0 && (long long)frame >= plan.stopAfterFrames)
                return true;
            values.fillImage(row, image);
            for (size_t k = 0; k < plane.size(); ++k)
                plane[k] = float(image.pixels[int(k)].i1);
            pace.wait((long long)frame);
            const double e = values.energies[row];
            // The frame first, then its energy: a reader counts a frame once its energy is there.
            if (!append(data.get(), 3, frame, frameChunk, H5T_NATIVE_FLOAT, plane.data()) ||
                !append(energy.get(), 1, frame, one, H5T_NATIVE_DOUBLE, &e))
                return failed("cannot be written");
            ++frame;
            if (progress && !progress(set, row))
                return true;
        }
    }
    const int ended = 1;
    // The end dataset grows from empty to one element; a reader takes any element there as the
    // end.
    if (!append(end.get(), 1, 0, one, H5T_NATIVE_INT, &ended))
        return failed("cannot be marked as ended");
    return true;
}
