/*
 * Emits closed each time the window is closed, then lets it close.
 */
#include "popbase.h"

#include <QCloseEvent>

PopBase::PopBase(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
}

void PopBase::closeEvent(QCloseEvent *event)
{
    emit closed();
    event->accept();
}
