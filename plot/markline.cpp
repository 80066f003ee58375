/*
 * Reads a marker line's position from its line edit, making and deleting its own edit when given
 * none.
 */
#include "markline.h"

#include <QLineEdit>

MarkLine::MarkLine(QLineEdit *edit, bool horizontal, QObject *parent)
    : QObject(parent), edit(edit), horizontal(horizontal)
{
    if (!this->edit)
        this->edit = ownEdit = new QLineEdit;
}

MarkLine::~MarkLine()
{
    delete ownEdit;
}

double MarkLine::editValue() const
{
    return edit ? edit->text().toDouble() : 0;
}
