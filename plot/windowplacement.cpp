#include "windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {
// The least size kept or taken from the settings: a window smaller than this was not sized
// by a user to work in (one closed before it was laid out, say), and taking it back would
// open a window too small to show anything.
constexpr QSize kLeastKept(400, 300);

bool worthKeeping(const QSize &size)
{
    return size.isValid() && size.width() >= kLeastKept.width() && size.height() >= kLeastKept.height();
}
} // namespace

WindowPlacement::WindowPlacement(QWidget *window, const QString &key, std::function<QSize()> wanted)
    : QObject(window), window(window), key(key), wanted(std::move(wanted))
{
    window->installEventFilter(this);
}

QRect WindowPlacement::fitted(const QRect &wanted, const QRect &available)
{
    const QSize size = wanted.size().boundedTo(available.size());
    QRect r(wanted.topLeft(), size);
    if (wanted.topLeft().isNull() || !available.contains(r.topLeft()))
        r.moveTopLeft(available.topLeft());
    r.moveLeft(std::min(r.left(), available.right() + 1 - size.width()));
    r.moveTop(std::min(r.top(), available.bottom() + 1 - size.height()));
    return r;
}

void WindowPlacement::place()
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize size = QSettings("zendrel", "zendrel").value(settingsKey()).toSize();
    if (!worthKeeping(size))
        size = wanted();
    size = size.expandedTo(window->minimumSize());
    // The frame the window system adds is not known before the window is mapped: keep room
    // for a title bar.
    const int titleBar = 2 * window->fontMetrics().height();
    const QRect shrunkAvailable = available.adjusted(0, 0, 0, -std::min(titleBar, available.height() / 4));
    // A window that was never moved is placed by the window system once it has its size.
    const bool moved = window->testAttribute(Qt::WA_Moved);
    const QRect r = fitted(QRect(moved ? window->pos() : QPoint(), size), shrunkAvailable);
    window->resize(r.size());
    if (moved)
        window->move(r.topLeft());
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        if (event->type() == QEvent::Show && !placed) {
            placed = true;
            place();
        } else if (event->type() == QEvent::Close && window->isVisible() && !window->isMaximized() &&
                   !window->isFullScreen() && worthKeeping(window->size())) {
            QSettings("zendrel", "zendrel").setValue(settingsKey(), window->size());
        }
    }
    return QObject::eventFilter(watched, event);
}
