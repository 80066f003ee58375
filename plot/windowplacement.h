#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Keeps a top-level window on its screen: when it is first shown it takes the size it had
// when it was last closed (kept in the user's settings under its key, when at least
// 400 x 300) or, the first time, the size it asks for, either way no larger than the
// screen's available geometry (the screen less its panels) and moved wholly inside it;
// when it closes its size is kept.
// Laptop screens of 1366 x 768 and 1280 x 720 are the reason: a window taller than the
// screen hides its lowest controls. Installed as an event filter on the window, which owns it.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // wanted: the size the window asks for the first time (its contents in full).
    WindowPlacement(QWidget *window, const QString &key, std::function<QSize()> wanted);

    // The settings key of a window's size.
    QString settingsKey() const { return "window/" + key; }

    // wanted, shrunk to available and moved into it; placed at the top left corner of
    // available when its position is not valid (null).
    static QRect fitted(const QRect &wanted, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QWidget *window;
    QString key;
    std::function<QSize()> wanted;
    bool placed = false;
};

#endif
