#include "afileselect.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

// The canonical directory of a file, or empty when the file does not exist (Qt's
// canonicalPath() gives "." then, which would send every dialog to the working directory).
static QString canonicalDir(const QFileInfo &info)
{
    const QString file = info.canonicalFilePath();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

AFileSelect::AFileSelect(QWidget *parent, int mode) : QFrame(parent)
{
    setupUi(this);
    multi = false;
    suffix = "dat";
    setAcceptDrops(true);

    dialog = new QFileDialog(nullptr, QString(), QString(), QString());
    dialog->setNameFilters(QStringList{tr("Data Files (*.dat)"), tr("All (* *.*)")});

    setMode(mode);

    // Narrow buttons, yet wide enough for their text in either language.
    for (QPushButton *b : {SelectB, ClearB}) {
        const QFontMetrics fm = b->fontMetrics();
        b->setMaximumWidth(std::max(b->maximumWidth(), fm.horizontalAdvance(b->text()) + 2 * fm.averageCharWidth()));
    }
    connect(SelectB, &QPushButton::clicked, this, &AFileSelect::openDialog);
    connect(ClearB, &QPushButton::clicked, this, &AFileSelect::clearFileName);
    connect(dialog, &QFileDialog::fileSelected, this, &AFileSelect::newFile);
    connect(dialog, &QFileDialog::currentChanged, this, &AFileSelect::selectingFile);
    connect(dialog, &QFileDialog::filesSelected, this, &AFileSelect::newFiles);
}

AFileSelect::~AFileSelect()
{
    // Nothing the dialog says while it goes may reach a selector that is half gone.
    dialog->disconnect(this);
    delete dialog;
}

void AFileSelect::setMode(int newMode)
{
    mode = newMode;
    if (mode == 0) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        FileName->setStyleSheet("background-color: rgb(255, 255, 220);");
        FileName->setReadOnly(true);
    } else if (mode == 1) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        FileName->setStyleSheet("background-color: rgb(255, 255, 255);");
        FileName->setReadOnly(false);
    }
}

void AFileSelect::newFile(const QString &path)
{
    const QFileInfo info(path);
    QString shown = path;
    if (mode == 1 && !suffix.isEmpty() && info.suffix() != suffix)
        shown += "." + suffix;
    FileName->setText(shown);
    // Empty for a file that does not exist yet, as a new name in a save dialog.
    dir = canonicalDir(info);
    fileName = info.fileName();
    emit newDir(dir);
    emit newFilePath(shown);
}

void AFileSelect::selectingFile(const QString &path)
{
    // Only an open dialog passes on what is highlighted, so the owner can show each file
    // at once. In a save dialog a highlighted name is not a choice: it would become the
    // next write's target even after Cancel.
    if (dialog->isVisible() && dialog->acceptMode() == QFileDialog::AcceptOpen)
        newFile(path);
}

void AFileSelect::setDir(const QString &newDirectory)
{
    if (newDirectory == dir)
        return;
    dir = newDirectory;
    // A hidden dialog goes there when it opens: listing a folder costs the window's thread
    // its stat calls, icons and filters, once for every selector the directory reaches.
    if (dialog->isVisible())
        dialog->setDirectory(newDirectory);
    else
        dialogDir = newDirectory;
}

void AFileSelect::openDialog()
{
    if (!dialogDir.isEmpty())
        dialog->setDirectory(std::exchange(dialogDir, QString()));
    dialog->show();
}

void AFileSelect::newFiles(const QStringList &paths)
{
    QString names;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        names += info.fileName() + " ";
        dir = canonicalDir(info);
    }
    FileName->setText(names);
    emit newDir(dir);
    emit newFilePaths(paths);
}

void AFileSelect::clearFileName()
{
    FileName->clear();
    emit newFilePath(QString());
}

void AFileSelect::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void AFileSelect::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return;
    // The file the URL names, decoded: blanks and percent-encoded characters are part of
    // the name. A URL with a host gives the network form "//host/path".
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return;
    // Report a copy, never a move: a source that saw a move accepted would delete the file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    AFileSelect::newFile(path);
}
