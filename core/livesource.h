#ifndef LIVESOURCE_H
#define LIVESOURCE_H

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "liveseries.h"

class QFileSystemWatcher;

// What one look at a live source found: the new frames in the order they were written,
// status lines, whether the writer started over (set numbers may come again) and whether
// the writer marked the measurement as ended.
struct LivePoll
{
    QVector<LiveFrame> frames;
    QStringList statuses;
    bool restarted = false;
    // The source lost its place (a file that had to be opened again): the sets in progress
    // may miss frames, so they are dropped; completed sets stand.
    bool interrupted = false;
    QString reason; // of a restart or an interruption
    bool ended = false;
    // More frames are waiting: a look takes at most kMostFrames, so that a backlog is read a
    // set at a time instead of all into memory.
    bool more = false;
    static constexpr int kMostFrames = 8;
};

// Where the frames of a live measurement come from. A source is asked again and again
// (poll) from one thread; changed is a hint that a look now would find something.
class LiveSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual LivePoll poll() = 0;

signals:
    void changed();
};

// The rule that names a frame file's set and row: the file name with {set} where the set
// number stands, and {row} (the row, from 1) or {energy} (eV, a decimal number) where the
// frame's place stands, "*" for any text. "scan_{set}_{row}.tif" takes scan_12_3.tif as
// row 3 of set 12; "s{set}_*_{energy}eV.dat" takes s4_x_8390.5eV.dat as the row whose
// energy is nearest 8390.5 eV (within kEnergyTolerance). The whole name must match.
class LiveNamePattern
{
public:
    static constexpr double kEnergyTolerance = 1.0; // eV

    // False with the reason when the pattern lacks {set}, or both or neither of {row} and
    // {energy}, or names one of them twice.
    bool parse(const QString &pattern, QString &error);
    // The set, row (from 0) and energy (NaN for {row}) of a file name; false when it does
    // not match. rowEnergies places an energy; error says why a matching name has no row.
    bool match(const QString &fileName, const QVector<double> &rowEnergies, long long &set, int &row, double &energy,
               QString &error) const;

private:
    QRegularExpression expression;
    bool byEnergy = false;
};

// A folder the frames are written into, one file each: TIFF (.tif, .tiff; one page, the
// absorbance) or the two-dimensional text format (anything else; its ENERGY comment gives
// the energy when the name does not). Hidden files (a name starting with '.') are never
// taken: a writer writes there first and renames the file in. A file is taken once it has
// been seen twice with the same size and time, so a file still being written is left until
// it is complete; one that cannot be read is tried again only when it changes. Only regular
// files are read.
class LiveFolderSource : public LiveSource
{
    Q_OBJECT

public:
    // endFile: the name of a file whose appearance in the folder ends the measurement
    // (empty: none).
    LiveFolderSource(const QString &folder, const LiveNamePattern &pattern, const QVector<double> &rowEnergies,
                     const QString &endFile = QString(), QObject *parent = nullptr);
    ~LiveFolderSource() override;
    LivePoll poll() override;

private:
    struct Look
    {
        qint64 size = -1;
        QDateTime modified;
        bool taken = false;
    };
    struct Candidate
    {
        QString path;
        LiveFrame frame;
        QString why;
    };
    bool read(const QString &path, LiveFrame &frame, QString &error) const;

    QString folder;
    LiveNamePattern pattern;
    QVector<double> rowEnergies;
    QString endFile;
    QFileSystemWatcher *watcher;
    QHash<QString, Look> looks;
};

// An HDF5 file written in single-writer/multiple-reader mode, as area detectors write it:
// a 3-D frame dataset (frame, y, x) that grows by one frame at a time and a 1-D energy
// dataset (eV, or keV by its "units" attribute) that grows with it. A frame counts once its
// energy is there, so a writer that writes the frame and then its energy is never read half
// way. Frame k (from 0) is row k % framesPerSet of set k / framesPerSet + 1. The
// measurement ends when the 1-D dataset endDataset (empty: none) holds an element.
//
// A file that cannot be opened yet (not there, not in SWMR mode yet) is waited for; a file
// replaced by another or holding fewer frames than were read is a writer that started over;
// a read that fails (the file cut short) closes the file, which is opened again at the next
// look. None of these ends the run.
class LiveHdf5Source : public LiveSource
{
    Q_OBJECT

public:
    LiveHdf5Source(const QString &path, const QString &dataset, const QString &energyDataset, int framesPerSet,
                   const QString &endDataset = QString(), QObject *parent = nullptr);
    ~LiveHdf5Source() override;
    LivePoll poll() override;

    // The defaults, the Data Exchange names that zendrel-sample --live writes.
    static constexpr const char *kDataset = "/exchange/data";
    static constexpr const char *kEnergyDataset = "/exchange/energy";
    static constexpr const char *kEndDataset = "/live/end";

private:
    struct Open;
    void close();

    QString path;
    QString dataset;
    QString energyDataset;
    QString endDataset;
    int framesPerSet;
    std::unique_ptr<Open> file;
    long long taken = 0; // frames delivered since the writer last started
    bool wasOpen = false;
    QString waiting; // the last reason the file could not be opened, said once
};

#endif
