#ifndef MOUSEC_H
#define MOUSEC_H

#include <QObject>
#include <QPoint>

class QMouseEvent;

// The latest mouse events of one drawing area, in whole pixels of the area's own coordinates.
// The area's mouse signals carry its address; receivers convert with the area's ChCoord.
class MouseC : public QObject
{
    Q_OBJECT

public:
    explicit MouseC(QObject *parent = nullptr);

    void recordMove(const QMouseEvent *e);
    void recordPress(const QMouseEvent *e);
    void recordRelease(const QMouseEvent *e);

    QPoint prevPos;
    QPoint curPos;
    QPoint pressPos;
    QPoint releasePos;
    bool pressed = false;
    // A move carries no button: drags are decided by the press's button and modifiers.
    Qt::MouseButton moveButton = Qt::NoButton;
    Qt::MouseButton pressButton = Qt::NoButton;
    Qt::MouseButton releaseButton = Qt::NoButton;
    Qt::KeyboardModifiers moveModifiers = Qt::NoModifier;
    Qt::KeyboardModifiers pressModifiers = Qt::NoModifier;
    Qt::KeyboardModifiers releaseModifiers = Qt::NoModifier;
};

#endif
