/*
 * Two live sources and the file-name rule of the folder one. LiveNamePattern turns a pattern with
 * {set}, {row} or {energy} and * into an anchored regular expression and maps each matching file
 * name to a set and row. LiveFolderSource lists a watched folder on each poll, takes a file once
 * its size and time have held still from one look to the next (at once when the end marker is
 * there), reads TIFF pages or files A2DData reads, and returns them in set and row order.
 * LiveHdf5Source opens an HDF5 file for SWMR reading, keeps a count of frames taken, reads new
 * frames and their energies, and tells a file written anew from one cut short. Both cap a poll at
 * LivePoll::kMostFrames and report the rest through more.
 */
#include "livesource.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "hdf5handle.h"
#include "imagestack.h"
#include "tiffstack.h"

using Hdf5Handle::Handle;

// ---- the file-name rule ----

bool LiveNamePattern::parse(const QString &pattern, QString &error)
{
    // {set}, {row} and {energy} become named groups and * any text; the text between them is
    // escaped, so "scan_{set}_{row}.tif" becomes "^scan_(?<set>\d+)_(?<row>\d+)\.tif$".
    static const QRegularExpression fields(R"(\{(set|row|energy)\}|\*)");
    QString regex = "^";
    int counts[3] = {0, 0, 0};
    int at = 0;
    for (auto it = fields.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        regex += QRegularExpression::escape(pattern.mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString field = m.captured(1);
        if (field == "set") {
            ++counts[0];
            regex += "(?<set>\\d+)";
        } else if (field == "row") {
            ++counts[1];
            regex += "(?<row>\\d+)";
        } else if (field == "energy") {
            ++counts[2];
            // The energy group takes decimal numbers with an optional sign, fraction and exponent,
            // such as 7112, 7.112e3 or .5.
            regex += "(?<energy>[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)";
        } else {
            regex += ".*";
        }
    }
    regex += QRegularExpression::escape(pattern.mid(at)) + "$";
    // The pattern must name the set exactly once and exactly one of row or energy;
    // "{set}_{row}_{energy}" is refused.
    if (counts[0] != 1) {
        error = QString("the file-name pattern \"%1\" needs {set} once").arg(pattern);
        return false;
    }
    if (counts[1] + counts[2] != 1) {
        error = QString("the file-name pattern \"%1\" needs either {row} or {energy}, once").arg(pattern);
        return false;
    }
    expression = QRegularExpression(regex);
    byEnergy = counts[2] == 1;
    return true;
}

bool LiveNamePattern::match(const QString &fileName, const QVector<double> &rowEnergies, long long &set, int &row,
                            double &energy, QString &error) const
{
    const QRegularExpressionMatch m = expression.match(fileName);
    // A name that does not fit the pattern gives false and is not a frame; a name that fits but
    // has bad numbers gives true with error set, so the caller reports it.
    if (!expression.isValid() || !m.hasMatch())
        return false;
    bool ok = false;
    // The set field holds only digits, so toLongLong fails only on overflow.
    set = m.captured("set").toLongLong(&ok);
    if (!ok) {
        error = "its set number is too large";
        return true;
    }
    energy = std::nan("");
    row = -1;
    if (!byEnergy) {
        // Names number rows from 1: a name with row 1 gives row 0, and row 0 gives -1 and an
        // error.
        row = m.captured("row").toInt(&ok) - 1;
        if (!ok || row < 0)
            error = "its row is not a row number from 1";
        return true;
    }
    energy = m.captured("energy").toDouble(&ok);
    double nearest = std::numeric_limits<double>::infinity();
    // Every row within kEnergyTolerance of the name's energy is a candidate and the closest wins;
    // on a tie the earlier row stays, as the comparison is strict.
    for (int i = 0; ok && i < rowEnergies.size(); ++i) {
        const double distance = std::abs(rowEnergies[i] - energy);
        if (distance < nearest && distance <= kEnergyTolerance) {
            nearest = distance;
            row = i;
        }
    }
    if (row < 0)
        error = QString("no row has an energy within %1 eV of %2 eV").arg(kEnergyTolerance).arg(m.captured("energy"));
    return true;
}

// ---- a watched folder ----

LiveFolderSource::LiveFolderSource(const QString &folder, const LiveNamePattern &pattern,
                                   const QVector<double> &rowEnergies, const QString &endFile, QObject *parent)
    : LiveSource(parent), folder(folder), pattern(pattern), rowEnergies(rowEnergies), endFile(endFile),
      watcher(new QFileSystemWatcher(this))
{
    // Files that are created or renamed in wake the reader; a file that grows does not,
    // which the regular looks catch.
    watcher->addPath(folder);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &LiveSource::changed);
}

LiveFolderSource::~LiveFolderSource() = default;

bool LiveFolderSource::read(const QString &path, LiveFrame &frame, QString &error) const
{
    auto image = std::make_shared<A2DData>();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A TIFF file gives its first page; other files go through A2DData::readFile, whose callback
    // keeps the last token it is passed that parses as a number as the file's energy.
    if (suffix == "tif" || suffix == "tiff") {
        QVector<double> doubles;
        QVector<float> floats;
        if (!TiffStack::readPage(path, 0, &doubles, &floats, image->nx, image->ny, &image->xAxis, &image->yAxis,
                                 &error))
            return false;
        image->plane = std::move(doubles);
        image->plane32 = std::move(floats);
    } else {
        double energy = std::nan("");
        image->readFile(path, [&energy](const QString &token) {
            bool ok = false;
            const double value = token.trimmed().toDouble(&ok);
            if (ok)
                energy = value;
        });
        if (!image->readError.isEmpty()) {
            error = image->readError;
            return false;
        }
        if (!image->hasImage()) {
            error = "not 2-D data";
            return false;
        }
        // A text image shorter than its header says is one still being written.
        if (image->announcedRecords() != image->pixels.size()) {
            error = QString("%1 of %2 records, not complete").arg(image->pixels.size()).arg(image->announcedRecords());
            return false;
        }
        // An energy from the file name takes precedence over one inside the file.
        if (std::isnan(frame.energy))
            frame.energy = energy;
    }
    frame.image = std::move(image);
    return true;
}

LivePoll LiveFolderSource::poll()
{
    LivePoll result;
    const QDir dir(folder);
    // A missing folder gives only a status line: no frames, and not ended.
    if (!dir.exists()) {
        result.statuses.append(QString("the folder %1 is not there").arg(folder));
        return result;
    }
    // A folder the watcher no longer watches, one removed and made again for instance, is added
    // back.
    if (!watcher->directories().contains(folder))
        watcher->addPath(folder);
    // Looked for before the files, so that every frame written before the marker is taken.
    result.ended = !endFile.isEmpty() && QFileInfo::exists(dir.filePath(endFile));
    QSet<QString> present;
    QVector<Candidate> candidates;
    // Without QDir::Hidden: the files a writer has not renamed in yet are not listed.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        // The end marker, symbolic links and anything but regular files are never frames; names
        // that do not fit the pattern are not marked present, so their looks are removed below.
        if (name == endFile || info.isSymLink() || !info.isFile())
            continue;
        Candidate c;
        if (!pattern.match(name, rowEnergies, c.frame.set, c.frame.row, c.frame.energy, c.why))
            continue;
        present.insert(name);
        Look &look = looks[name];
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        // A new or changed file is recorded and put off to the next look, so it is taken only
        // after two looks see the same size and time, unless the end marker is there and no more
        // writing is expected. A change clears taken, so a file written again is read again.
        if (size != look.size || modified != look.modified) {
            // New, growing, or written again after it was taken (a repeated frame).
            look.size = size;
            look.modified = modified;
            look.taken = false;
            if (!result.ended)
                continue;
        }
        // Empty files are never taken, even when unchanged.
        if (look.taken || size == 0)
            continue;
        c.path = info.filePath();
        c.frame.origin = name;
        candidates.append(c);
    }
    // In the order of the sets and rows, not of the names (set10 sorts before set2).
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.frame.set != b.frame.set ? a.frame.set < b.frame.set : a.frame.row < b.frame.row;
    });
    for (Candidate &c : candidates) {
        // Candidates past kMostFrames are not marked taken, so the next look takes them.
        if (result.frames.size() >= LivePoll::kMostFrames) {
            result.more = true;
            break;
        }
        // A file is marked taken before its name error or read is checked, so a bad name or an
        // unreadable file is reported once and tried again only after its size or time changes.
        looks[c.frame.origin].taken = true;
        if (!c.why.isEmpty()) {
            result.statuses.append(QString("%1: not taken: %2").arg(c.frame.origin, c.why));
            continue;
        }
        QString error;
        if (!read(c.path, c.frame, error)) {
            result.statuses.append(
                QString("%1: cannot be read (%2); taken again once it changes").arg(c.frame.origin, error));
            continue;
        }
        result.frames.append(c.frame);
    }
    // The end counts once every frame before it is taken.
    result.ended = result.ended && !result.more;
    // Files that went away are forgotten: the looks stay as many as the files.
    for (auto it = looks.begin(); it != looks.end();)
        it = present.contains(it.key()) ? std::next(it) : looks.erase(it);
    return result;
}

// ---- an HDF5 file written in SWMR mode ----

struct LiveHdf5Source::Open
{
    // file, data and energy close themselves through Handle; device and inode identify the file as
    // opened, size is compared at each look to see it cut short, float32 chooses float reads and
    // energyScale turns keV into eV.
    Handle file;
    Handle data;
    Handle energy;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0; // at the last look
    bool float32 = false;
    int nx = 0;
    int ny = 0;
    double energyScale = 1; // to eV
};

namespace {

constexpr unsigned kReadAttempts = 24;

// The "units" attribute as trimmed text, empty when there is none or it is not a string.
QString unitsOf(hid_t object)
{
    if (H5Aexists(object, "units") <= 0)
        return {};
    Handle attribute(H5Aopen(object, "units", H5P_DEFAULT), H5Aclose);
    Handle type(attribute ? H5Aget_type(attribute.get()) : -1, H5Tclose);
    if (!type || H5Tget_class(type.get()) != H5T_STRING)
        return {};
    // A variable-length string is read with a memory type of the file's character set; the library
    // allocates the text and H5free_memory releases it.
    if (H5Tis_variable_str(type.get()) > 0) {
        char *text = nullptr;
        Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
        H5Tset_size(memory.get(), H5T_VARIABLE);
        // The file's character set: HDF5 converts no string between ASCII and UTF-8.
        H5Tset_cset(memory.get(), H5Tget_cset(type.get()));
        if (H5Aread(attribute.get(), memory.get(), &text) < 0 || !text)
            return {};
        const QString units = QString::fromUtf8(text).trimmed();
        H5free_memory(text);
        return units;
    }
    // A fixed-length string is read into a zero-filled buffer of its size, refused when empty or
    // over 256 bytes; QByteArray keeps a terminating zero past its size, so fromUtf8 stops at the
    // string's end or its padding.
    const size_t size = H5Tget_size(type.get());
    QByteArray bytes(int(size), '\0');
    if (size == 0 || size > 256 || H5Aread(attribute.get(), type.get(), bytes.data()) < 0)
        return {};
    return QString::fromUtf8(bytes.constData()).trimmed();
}

// The first dimension of a dataset after a refresh; -1 when it cannot be had.
long long lengthOf(hid_t dataset, int rank, hsize_t *dims)
{
    // H5Drefresh lets a SWMR reader see the extent the writer has grown the dataset to since it
    // was opened.
    if (H5Drefresh(dataset) < 0)
        return -1;
    Handle space(H5Dget_space(dataset), H5Sclose);
    if (!space || H5Sget_simple_extent_ndims(space.get()) != rank ||
        H5Sget_simple_extent_dims(space.get(), dims, nullptr) < 0)
        return -1;
    return (long long)dims[0];
}

} // namespace

LiveHdf5Source::LiveHdf5Source(const QString &path, const QString &dataset, const QString &energyDataset,
                               int framesPerSet, const QString &endDataset, QObject *parent)
    : LiveSource(parent), path(path), dataset(dataset), energyDataset(energyDataset), endDataset(endDataset),
      framesPerSet(framesPerSet)
{
}

LiveHdf5Source::~LiveHdf5Source() = default;

void LiveHdf5Source::close()
{
    // close drops the open file and its datasets; taken and wasOpen stay, so the next open
    // continues from the same frame.
    file.reset();
}

LivePoll LiveHdf5Source::poll()
{
    LivePoll result;
    Hdf5Handle::silenceLibrary();
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    const bool there = ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
    if (file) {
        // The file read may have been removed and a new one made under its name, perhaps
        // with the same inode number: the open file's own link count tells.
        void *handle = nullptr;
        struct stat opened;
        // With the default driver the handle points to the file descriptor, which fstat reads.
        const bool gone = H5Fget_vfd_handle(file->file.get(), H5P_DEFAULT, &handle) < 0 || !handle ||
                          ::fstat(*static_cast<int *>(handle), &opened) != 0 || opened.st_nlink == 0;
        // A file gone, replaced or on another device restarts the count at 0, and wasOpen is
        // cleared so the reopen below is not reported as an interruption too.
        if (gone || !there || status.st_ino != file->inode || status.st_dev != file->device) {
            close();
            wasOpen = false;
            result.restarted = true;
            result.reason = "the file was written anew";
            taken = 0;
        } else if (status.st_size < file->size) {
            // The library reads past the end as zeros: a file cut short is not read on.
            result.statuses.append(QString("%1 was cut short, from %2 to %3 bytes; it is opened again")
                                       .arg(path)
                                       .arg(file->size)
                                       .arg(qint64(status.st_size)));
            // The shorter file is opened again below with taken kept: the reopen reports an
            // interruption, and if it now holds fewer frames than were taken, the count check
            // reports a restart.
            close();
        } else {
            // A file of the same or larger size is read on; its size is the reference for the next
            // look.
            file->size = status.st_size;
        }
    }
    if (!file) {
        QString why;
        auto opened = std::make_unique<Open>();
        if (!there) {
            why = "not there yet";
        } else {
            // A reader retries metadata whose checksum fails, as a writer may be updating it,
            // each time waiting twice as long: the library's 100 tries for SWMR never end on a
            // file cut short. These take some 16 ms in all; then the read fails and the file is
            // opened again at the next look.
            Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
            if (access)
                H5Pset_metadata_read_attempts(access.get(), kReadAttempts);
            opened->file =
                Handle(H5Fopen(native.constData(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, access.get()), H5Fclose);
            if (opened->file) {
                opened->data =
                    Handle(H5Dopen2(opened->file.get(), dataset.toUtf8().constData(), H5P_DEFAULT), H5Dclose);
                opened->energy =
                    Handle(H5Dopen2(opened->file.get(), energyDataset.toUtf8().constData(), H5P_DEFAULT), H5Dclose);
            }
            hsize_t dims[3] = {0, 0, 0};
            Handle type(opened->data ? H5Dget_type(opened->data.get()) : -1, H5Tclose);
            // The checks stop at the first failure, which why names; the type handle is -1 when
            // the frame dataset did not open.
            if (!opened->file)
                why = "it cannot be opened for reading while written (not HDF5, or not written in SWMR mode yet)";
            else if (!opened->data || !opened->energy)
                why = QString("no datasets %1 and %2 yet").arg(dataset, energyDataset);
            else if (lengthOf(opened->data.get(), 3, dims) < 0 || !type ||
                     (H5Tget_class(type.get()) != H5T_FLOAT && H5Tget_class(type.get()) != H5T_INTEGER))
                why = QString("%1 is not a 3-D dataset of numbers (frame, y, x)").arg(dataset);
            else if (dims[1] == 0 || dims[2] == 0 || dims[1] > (1u << 20) || dims[2] > (1u << 20))
                why = QString("%1 has frames of %2 x %3 pixels").arg(dataset).arg(dims[2]).arg(dims[1]);
            // A set's frames must fit in memory, and each in one plane.
            else if (double(dims[1]) * double(dims[2]) > std::numeric_limits<int>::max() ||
                     !ImageStacks::overBudget(double(dims[1]) * double(dims[2]) * 8.0 * framesPerSet).isEmpty())
                why = QString("%1: a set of %2 x %3 pixel frames does not fit in memory")
                          .arg(dataset)
                          .arg(dims[2])
                          .arg(dims[1]);
            if (why.isEmpty()) {
                // Only 4-byte floats are read as float; other floats and all integers are read as
                // double.
                opened->float32 = H5Tget_class(type.get()) == H5T_FLOAT && H5Tget_size(type.get()) == 4;
                opened->nx = int(dims[2]);
                opened->ny = int(dims[1]);
                opened->device = status.st_dev;
                opened->inode = status.st_ino;
                opened->size = status.st_size;
                // Energies whose units attribute is "keV", in any case, are scaled to eV; other
                // units or none are taken as eV.
                if (unitsOf(opened->energy.get()).compare("keV", Qt::CaseInsensitive) == 0)
                    opened->energyScale = 1000;
            }
        }
        if (!why.isEmpty()) {
            // A waiting reason is reported only when it changes, so a file that stays absent gives
            // one line, not one per poll.
            if (why != waiting)
                result.statuses.append(QString("waiting for %1: %2").arg(path, why));
            waiting = why;
            return result;
        }
        waiting.clear();
        file = std::move(opened);
        // An open after an earlier one was closed reports an interruption, so the assembler drops
        // the sets in progress; a restart cleared wasOpen, so a new file is not reported twice.
        if (wasOpen) {
            result.interrupted = true;
            result.reason = "the file was opened again";
        }
        wasOpen = true;
        result.statuses.append(QString("reading %1 while it is written").arg(path));
    }

    hsize_t dims[3] = {0, 0, 0};
    hsize_t energyDims[1] = {0};
    const long long frames = lengthOf(file->data.get(), 3, dims);
    const long long energies = lengthOf(file->energy.get(), 1, energyDims);
    if (frames < 0 || energies < 0) {
        result.statuses.append(QString("%1 cannot be read now; it is opened again").arg(path));
        close();
        return result;
    }
    // A frame is read only once both it and its energy are written, so the shorter of the two
    // lengths counts.
    const long long available = std::min(frames, energies);
    // Fewer frames than were taken means the file was written anew under the same inode; counting
    // starts again from frame 0.
    if (available < taken) {
        result.restarted = true;
        result.reason =
            QString("the file holds %1 frames, %2 were read: it was written anew").arg(available).arg(taken);
        taken = 0;
    }
    const qint64 pixels = qint64(file->nx) * file->ny;
    while (taken < available) {
        if (result.frames.size() >= LivePoll::kMostFrames) {
            result.more = true;
            break;
        }
        const hsize_t start[3] = {hsize_t(taken), 0, 0};
        const hsize_t count[3] = {1, hsize_t(file->ny), hsize_t(file->nx)};
        Handle space(H5Dget_space(file->data.get()), H5Sclose);
        Handle memory(H5Screate_simple(3, count, nullptr), H5Sclose);
        auto image = std::make_shared<A2DData>();
        image->nx = file->nx;
        image->ny = file->ny;
        bool ok =
            space && memory && H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
        // The library converts the stored numbers to float or double as it reads them.
        if (ok && file->float32) {
            image->plane32.resize(int(pixels));
            ok = H5Dread(file->data.get(), H5T_NATIVE_FLOAT, memory.get(), space.get(), H5P_DEFAULT,
                         image->plane32.data()) >= 0;
        } else if (ok) {
            image->plane.resize(int(pixels));
            ok = H5Dread(file->data.get(), H5T_NATIVE_DOUBLE, memory.get(), space.get(), H5P_DEFAULT,
                         image->plane.data()) >= 0;
        }
        double energy = 0;
        if (ok) {
            const hsize_t at[1] = {hsize_t(taken)}, one[1] = {1};
            Handle energySpace(H5Dget_space(file->energy.get()), H5Sclose);
            Handle energyMemory(H5Screate_simple(1, one, nullptr), H5Sclose);
            ok = energySpace && energyMemory &&
                 H5Sselect_hyperslab(energySpace.get(), H5S_SELECT_SET, at, nullptr, one, nullptr) >= 0 &&
                 H5Dread(file->energy.get(), H5T_NATIVE_DOUBLE, energyMemory.get(), energySpace.get(), H5P_DEFAULT,
                         &energy) >= 0;
        }
        // Frames read before the failure in this poll are still returned, and taken stays at the
        // failed frame, so it is read again after the reopen.
        if (!ok) {
            result.statuses.append(QString("frame %1 of %2 cannot be read (the file cut short?); it is opened again")
                                       .arg(taken)
                                       .arg(path));
            close();
            return result;
        }
        LiveFrame frame;
        // Sets are numbered from 1 and rows from 0 in write order: with 6 frames a set, frame 13
        // is set 3, row 1.
        frame.set = taken / framesPerSet + 1;
        frame.row = int(taken % framesPerSet);
        frame.energy = energy * file->energyScale;
        frame.origin = QString("frame %1 of %2").arg(taken).arg(QFileInfo(path).fileName());
        frame.image = std::move(image);
        result.frames.append(frame);
        ++taken;
    }
    // The end marker is looked at only when no frames are left for the next look, and counts only
    // once it holds at least one entry.
    if (!result.more && !endDataset.isEmpty() &&
        H5Lexists(file->file.get(), endDataset.toUtf8().constData(), H5P_DEFAULT) > 0) {
        Handle end(H5Dopen2(file->file.get(), endDataset.toUtf8().constData(), H5P_DEFAULT), H5Dclose);
        hsize_t endDims[1] = {0};
        result.ended = end && lengthOf(end.get(), 1, endDims) > 0;
    }
    return result;
}
