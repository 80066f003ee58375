#ifndef POPBASE_H
#define POPBASE_H

#include <QFrame>

#include "ui_popbase.h"

// The window a plot panel's content moves into when it is popped out.
class PopBase : public QFrame, public Ui::PopBase
{
    Q_OBJECT

public:
    explicit PopBase(QWidget *parent = nullptr);

signals:
    // The user closed the window; the panel takes its content back.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};

#endif
