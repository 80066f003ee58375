/*
 * Finds the README. It tries the copy at a fixed path relative to the program directory first,
 * then the source tree's copy, and returns the first that is a file as an absolute path.
 */
#include "documentation.h"

#include <QDir>
#include <QFileInfo>

QString readmePath(const QString &programDir)
{
    // ZENDREL_DOC_FROM_BIN and ZENDREL_SOURCE_README come from CMake.
    const QStringList candidates{
        QDir(programDir).filePath(QStringLiteral(ZENDREL_DOC_FROM_BIN "/README.md")),
        QStringLiteral(ZENDREL_SOURCE_README),
    };
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile())
            return QFileInfo(path).absoluteFilePath();
    return QString();
}
