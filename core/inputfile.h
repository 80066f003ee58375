#ifndef INPUTFILE_H
#define INPUTFILE_H

#include <QFile>
#include <QString>

// Opening a data file the user named. Only regular files are read (after following links):
// a FIFO would block the open until a writer comes, /dev/urandom and /dev/zero never end,
// and a folder has nothing to read.
class InputFile
{
public:
    // Empty when path names a regular file (or a link to one), or nothing at all (the open
    // then says so); otherwise the translated message that it is not read.
    static QString refusal(const QString &path);

    // Opens path read-only into file, refusing what is not a regular file. The check is
    // made on the opened file itself, and the open never waits for a FIFO's writer, so
    // nothing swapped in after a check can block or feed the reader. False with a
    // translated message in error when the file is refused or cannot be opened.
    static bool open(QFile &file, const QString &path, QIODevice::OpenMode mode, QString &error);

    // The message for a file that cannot be opened, with the system's reason.
    static QString cannotOpen(const QString &path, const QString &reason);
};

#endif
