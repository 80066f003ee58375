/*
 * Remembers, per kind, the folder last chosen in a save-file or folder dialog and opens the next
 * dialog of that kind there, or in the working folder if none was chosen yet; only an accepted,
 * non-empty choice updates it.
 */
#include "savedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Per kind, the folder chosen last; empty: the working folder. Used by the window's thread only.
QString &folderOf(SaveDialogs::Kind kind)
{
    static QString folders[SaveDialogs::KindCount];
    // A kind outside 0..KindCount-1 shares Plot's slot, so the array is never indexed out of
    // range.
    return folders[kind >= 0 && kind < SaveDialogs::KindCount ? kind : SaveDialogs::Plot];
}

} // namespace

namespace SaveDialogs {

QString lastFolder(Kind kind)
{
    const QString &folder = folderOf(kind);
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

QString fileName(QWidget *parent, Kind kind, const QString &caption, const QString &proposed, const QString &filter)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QDir(lastFolder(kind)).filePath(proposed), filter);
    // A cancelled dialog returns an empty path and keeps the remembered folder.
    if (!path.isEmpty())
        folderOf(kind) = QFileInfo(path).absolutePath();
    return path;
}

QString folder(QWidget *parent, Kind kind, const QString &caption)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, caption, lastFolder(kind));
    if (!chosen.isEmpty())
        folderOf(kind) = QDir(chosen).absolutePath();
    return chosen;
}

} // namespace SaveDialogs
