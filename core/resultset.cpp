#include "resultset.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "workprogress.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { New, Replace, Device };

struct Plan
{
    QString path;
    Kind kind = Kind::New;
    mode_t mode = 0;
    QString temporary; // the complete new file, until it is put in place
    QString backup;    // a hard link to the previous file while the set is put in place
    bool placed = false;
};

// The messages that name a file, translated where they are used.
const char *const kLink = QT_TRANSLATE_NOOP("ResultSet", "%1 is a symbolic link; result files are never written "
                                                         "through a link.");
const char *const kThere = QT_TRANSLATE_NOOP("ResultSet", "%1 is already there.");
const char *const kNoFile = QT_TRANSLATE_NOOP("ResultSet", "%1 is neither a regular file nor a character device; "
                                                           "nothing was written.");
const char *const kAppeared = QT_TRANSLATE_NOOP("ResultSet", "%1 appeared while the results were written; it was "
                                                             "kept and nothing was replaced.");

QString message(const char *text, const QString &path)
{
    return QCoreApplication::translate("ResultSet", text).arg(path);
}

QString writeFailure(const QString &path, int error)
{
    return QCoreApplication::translate("ResultSet", "Can't write the file [%1]: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// A new name beside path, hidden, that no other file has at the moment it is taken.
QString besideName(const QString &path, const char *what)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QLatin1String(what) +
           QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Ignores SIGXFSZ while it lives: a file size limit then makes write() fail with EFBIG,
// which is reported like a full disk.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &previous);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction previous = {};
};

// Runs the producer on the open descriptor and checks that every byte reached the file.
bool produceInto(int fd, const ResultSet::Producer &produce, int &error)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        error = EIO;
        return false;
    }
    errno = 0;
    bool produced = false;
    try {
        produced = produce(file) && file.flush() && file.error() == QFileDevice::NoError;
        if (!produced)
            error = errno ? errno : EIO;
    } catch (const std::bad_alloc &) {
        error = ENOMEM;
    }
    file.close();
    return produced;
}

// Puts the temporary file at its target without replacing anything that is there:
// renameat2 with RENAME_NOREPLACE is a Linux extension (3.15, not on every file system);
// where it is missing, link() gives the same refusal (EEXIST) and the temporary name is
// then removed.
bool placeExclusively(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (link(from.constData(), to.constData()) != 0)
        return false;
    unlink(from.constData());
    return true;
}

// What is at path decides how it is written; nothing is opened, so a FIFO can never block.
// False with the message when nothing may be written there.
bool classify(const QString &path, bool overwrite, Plan &plan, QString &error)
{
    struct stat st = {};
    if (path.isEmpty()) {
        error = writeFailure(path, ENOENT);
        return false;
    }
    if (lstat(native(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        error = writeFailure(path, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = message(kLink, path);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        if (!overwrite) {
            error = message(kThere, path);
            return false;
        }
        plan.kind = Kind::Replace;
        plan.mode = st.st_mode & 07777;
        return true;
    }
    if (S_ISCHR(st.st_mode)) {
        plan.kind = Kind::Device;
        return true;
    }
    error = message(kNoFile, path);
    return false;
}

} // namespace

QString ResultSet::refusal(const QString &path, bool overwrite)
{
    Plan plan;
    QString error;
    return classify(path, overwrite, plan, error) ? QString() : error;
}

void ResultSet::add(const QString &path, Producer produce)
{
    files.append(File{path, std::move(produce)});
}

void ResultSet::add(const QString &path, const QByteArray &bytes)
{
    add(path, [bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); });
}

QStringList ResultSet::paths() const
{
    QStringList out;
    for (const File &f : files)
        out.append(f.path);
    return out;
}

bool ResultSet::writeOne(const QString &path, Producer produce, bool overwrite, QString &error)
{
    ResultSet set;
    set.add(path, std::move(produce));
    QStringList written;
    return set.write(overwrite, error, written);
}

bool ResultSet::writeOne(const QString &path, const QByteArray &bytes, bool overwrite, QString &error)
{
    ResultSet set;
    set.add(path, bytes);
    QStringList written;
    return set.write(overwrite, error, written);
}

bool ResultSet::write(bool overwrite, QString &error, QStringList &written, const WorkProgress *work) const
{
    written.clear();
    const FileSizeSignalIgnored ignored;
    QVector<Plan> plans;

    // What is at each target decides how it is written; nothing is opened yet, so a FIFO
    // can never block the write.
    for (const File &f : files) {
        Plan plan;
        plan.path = f.path;
        if (!classify(f.path, overwrite, plan, error))
            return false;
        plans.append(plan);
    }

    auto removeTemporaries = [&plans] {
        for (Plan &p : plans) {
            if (!p.temporary.isEmpty())
                unlink(native(p.temporary).constData());
            p.temporary.clear();
        }
    };

    // Every file complete: devices written in place, the others into new files beside them.
    for (int i = 0; i < plans.size(); ++i) {
        Plan &plan = plans[i];
        int fd = -1;
        if (plan.kind == Kind::Device) {
            // O_NONBLOCK: should a FIFO have taken the device's place, open fails at once
            // instead of waiting for a reader; the fstat below then refuses it.
            fd = open(native(plan.path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat st = {};
            if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
                close(fd);
                removeTemporaries();
                error = message(kNoFile, plan.path);
                return false;
            }
            if (fd >= 0)
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        } else {
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                plan.temporary = besideName(plan.path, "new");
                fd = open(native(plan.temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0)
                plan.temporary.clear();
            else if (plan.kind == Kind::Replace)
                fchmod(fd, plan.mode); // the replaced file's permissions, as a save in place keeps them
        }
        if (fd < 0) {
            const int why = errno;
            removeTemporaries();
            error = writeFailure(plan.path, why);
            return false;
        }
        int why = 0;
        bool ok = produceInto(fd, files[i].produce, why);
        if (ok && plan.kind != Kind::Device && fsync(fd) != 0) {
            why = errno;
            ok = false;
        }
        if (close(fd) != 0 && ok) {
            why = errno;
            ok = false;
        }
        if (!ok) {
            removeTemporaries();
            error = writeFailure(plan.path, why);
            return false;
        }
        if (work && work->cancelled()) {
            removeTemporaries();
            error.clear();
            return false;
        }
    }

    // All complete: put them in place one right after the other.
    int failedAt = -1;
    int why = 0;
    for (int i = 0; i < plans.size() && failedAt < 0; ++i) {
        Plan &plan = plans[i];
        if (plan.kind == Kind::Device || !overwrite)
            continue;
        // A hard link keeps the previous file until the whole set is in place; a file
        // system without hard links goes without.
        plan.backup = besideName(plan.path, "old");
        if (link(native(plan.path).constData(), native(plan.backup).constData()) != 0)
            plan.backup.clear();
    }
    for (int i = 0; i < plans.size() && failedAt < 0; ++i) {
        Plan &plan = plans[i];
        if (plan.kind == Kind::Device)
            continue;
        const QByteArray from = native(plan.temporary);
        const QByteArray to = native(plan.path);
        const bool placed = overwrite ? std::rename(from.constData(), to.constData()) == 0 : placeExclusively(from, to);
        if (!placed) {
            failedAt = i;
            why = errno;
            break;
        }
        plan.placed = true;
        plan.temporary.clear();
    }
    if (failedAt >= 0) {
        // Take back what this set put in place: the previous files return, new ones go.
        for (Plan &plan : plans) {
            if (!plan.placed)
                continue;
            if (!plan.backup.isEmpty())
                std::rename(native(plan.backup).constData(), native(plan.path).constData());
            else if (plan.kind == Kind::New || !overwrite)
                unlink(native(plan.path).constData());
            plan.backup.clear();
        }
        removeTemporaries();
        error = !overwrite && why == EEXIST ? message(kAppeared, plans[failedAt].path)
                                            : writeFailure(plans[failedAt].path, why);
    }
    for (const Plan &plan : plans) {
        if (!plan.backup.isEmpty())
            unlink(native(plan.backup).constData());
    }
    if (failedAt >= 0)
        return false;
    for (const Plan &plan : plans)
        written.append(plan.path);
    return true;
}
