#ifndef RESULTSET_H
#define RESULTSET_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QIODevice;
class WorkProgress;

// Result files that belong together (a map and its histograms), written as one: either
// every file of the set holds the new results, or none was touched.
//
// Each file is first written completely to a new temporary file beside its target (same
// folder, so the final step is a rename), synced to disk. Only when all of them are
// complete are they put in place, one right after the other; a failure before that point
// replaces nothing and removes the temporary files. The targets may be regular files
// (replaced by the rename) or character devices (/dev/null: written in place, before any
// rename, since a device cannot be replaced). Anything else is refused before anything is
// written: folders, FIFOs (whose open would block), sockets, block devices, and symbolic
// links, dangling or not; a result file is never created or written through a link.
//
// Without overwrite, no target may exist, and each file is put in place with a rename that
// refuses to replace, so a file that appears while the set is written (another run, another
// user) is reported by name and kept, and the files of this set already put in place are
// taken back. With overwrite, the previous files are kept under a hard link until the last
// rename has succeeded, and put back if one fails.
//
// While the set is written SIGXFSZ is ignored, so that a file size limit (ulimit -f) fails a
// write like a full disk instead of ending the program; memory that runs out while a file is
// produced (std::bad_alloc) fails the set the same way.
//
// Every file zendrel writes goes through here: the map set and its exports, the map's images
// and picture, the plots, the batch summary and a job saved from the window.
class ResultSet
{
public:
    // Writes the whole content of one file into the open device; false when a write fails.
    using Producer = std::function<bool(QIODevice &)>;

    void add(const QString &path, Producer produce);
    // A file whose content is made already.
    void add(const QString &path, const QByteArray &bytes);
    bool isEmpty() const { return files.isEmpty(); }
    QStringList paths() const;

    // Why path cannot take a result file now (a link, a FIFO, a folder, a file that is there
    // without overwrite), in the words write() would use; empty when it can. For a refusal
    // before any work is done: write() checks again.
    static QString refusal(const QString &path, bool overwrite);

    // One file written as a set of its own; the message names the file.
    static bool writeOne(const QString &path, Producer produce, bool overwrite, QString &error);
    static bool writeOne(const QString &path, const QByteArray &bytes, bool overwrite, QString &error);

    // Writes the set. On failure error holds a message naming the file (translated, in the
    // "ResultSet" context) and nothing was replaced. written receives the paths put in
    // place (or written into, for devices), in the order they were added.
    //
    // With work, Cancel stops the write after the file being written: until the first file
    // is put in place it replaces nothing and removes the temporary files (a device keeps
    // what it was sent), returning false with error empty. Once the files are being put in
    // place the set is completed.
    bool write(bool overwrite, QString &error, QStringList &written, const WorkProgress *work = nullptr) const;

private:
    struct File
    {
        QString path;
        Producer produce;
    };
    QVector<File> files;
};

#endif
