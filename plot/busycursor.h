#ifndef BUSYCURSOR_H
#define BUSYCURSOR_H

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// The wait cursor for as long as the guard lives, around work on the window's thread that
// may take longer than a moment (a 2-D file read at once, as AEPoint::loadData reads it),
// so the user sees that the program is busy. Work on a worker thread (the panel's reads,
// maps and writes) leaves the window answering and shows its progress in the status bar
// instead. The cursor comes back on every way out of the scope; guards nest.
// Nothing happens without a GUI application (a batch program, a test without one).
class BusyCursor
{
public:
    BusyCursor() : active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (active)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    const bool active;
};

#endif
