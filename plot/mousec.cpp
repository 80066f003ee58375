/*
 * Stores the latest mouse event of each kind in the area's coordinates. Every call first moves
 * curPos into prevPos, so curPos - prevPos is the last step. A press or a release also keeps its
 * own position and sets or clears pressed.
 */
#include "mousec.h"

#include <QMouseEvent>

MouseC::MouseC(QObject *parent) : QObject(parent) {}

void MouseC::recordMove(const QMouseEvent *e)
{
    prevPos = curPos;
    curPos = e->localPos().toPoint();
    moveButton = e->button();
    moveModifiers = e->modifiers();
}

void MouseC::recordPress(const QMouseEvent *e)
{
    prevPos = curPos;
    curPos = e->localPos().toPoint();
    pressPos = curPos;
    pressed = true;
    pressButton = e->button();
    pressModifiers = e->modifiers();
}

void MouseC::recordRelease(const QMouseEvent *e)
{
    prevPos = curPos;
    curPos = e->localPos().toPoint();
    releasePos = curPos;
    pressed = false;
    releaseButton = e->button();
    releaseModifiers = e->modifiers();
}
