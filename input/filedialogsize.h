#ifndef FILEDIALOGSIZE_H
#define FILEDIALOGSIZE_H

#include <QObject>
#include <QSize>

class QWidget;

// Qt's own file dialog opens so small that it cuts its columns (name, size, type, date).
// Installed on the application, this opens every file dialog at a size that shows them,
// in the text size of the dialog's font, within the screen's free room.
class FileDialogSize : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The size a dialog is given at least: 110 average characters by 30 lines.
    static QSize wanted(const QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
