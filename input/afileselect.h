#ifndef AFILESELECT_H
#define AFILESELECT_H

#include <QFrame>
#include <QString>
#include <QStringList>

#include "ui_afileselect.h"

class QDragEnterEvent;
class QDropEvent;
class QFileDialog;

// The one-line file picker: a path field, "Sel." for the selector's own file dialog,
// "Clear", and file drops from the desktop. It reports choices by signals and keeps no
// file open. The form's widgets are public: the panel reads the path a user typed into
// a save-mode selector straight from FileName.
class AFileSelect : public QFrame, public Ui::AFileSelect
{
    Q_OBJECT

public:
    explicit AFileSelect(QWidget *parent = nullptr, int mode = 0);
    ~AFileSelect() override;

    // 0 opens an existing file (several with multi), 1 names a file to save; other
    // values are only stored. Apply again after changing multi.
    void setMode(int newMode);

    int mode = 0;
    bool multi = false;
    QString dir;                   // canonical directory of the last choice, or the last setDir
    QString fileName;              // file name of the last single file chosen
    QFileDialog *dialog = nullptr; // parentless, owned: deleted with the selector
    QString suffix;                // appended in save mode to a name without it

public slots:
    // Deliberately not virtual: a derived selector's own slot of this name must not be
    // reached by the dialog, the drop handler or the panel.
    void newFile(const QString &path);
    void selectingFile(const QString &path);
    // The directory the dialog shows when it next opens (at once when it is open).
    void setDir(const QString &newDirectory);
    // "Sel.": the dialog, in the directory setDir last gave it.
    void openDialog();

signals:
    void newDir(const QString &dir);
    void newFilePath(const QString &path);
    void newFilePaths(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void newFiles(const QStringList &paths);
    void clearFileName();

private:
    QString dialogDir; // where the hidden dialog goes when it opens; empty: where it was
};

#endif
