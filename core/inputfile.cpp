/*
 * Refuses anything but regular files, both by a stat on the path that refusal makes and, in open,
 * on the descriptor actually opened, which is then handed to the caller's QFile; every failure
 * comes back as a translated message.
 */
#include "inputfile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString notRegular(const QString &path)
{
    return QCoreApplication::translate("InputFile",
                                       "%1 is not a regular file (a folder, a device, a FIFO or a socket); it is "
                                       "not read.")
        .arg(path);
}

} // namespace

QString InputFile::refusal(const QString &path)
{
    struct stat st = {};
    // stat follows links; an empty path or one stat cannot reach gives no refusal here, so the
    // open reports why it fails.
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notRegular(path);
}

QString InputFile::cannotOpen(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("InputFile", "Can't open the file [%1]: %2").arg(path, reason);
}

bool InputFile::open(QFile &file, const QString &path, QIODevice::OpenMode mode, QString &error)
{
    if (path.isEmpty()) {
        // An empty path is reported as the system's "no such file" reason.
        error = cannotOpen(path, QString::fromLocal8Bit(std::strerror(ENOENT)));
        return false;
    }
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = cannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st = {};
    // Checking the opened descriptor rather than the path means the file read is the one checked.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = notRegular(path);
        return false;
    }
    // Blocking mode comes back for the reads that follow.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile closes the descriptor when it is closed; if the open fails it
    // is not taken, so it is closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = cannotOpen(path, file.errorString());
        return false;
    }
    return true;
}
