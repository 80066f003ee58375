#ifndef BODY_H
#define BODY_H

#include <QMainWindow>

#include "ui_body.h"

class FourPs;

// The main window: a plain frame around the analysis panel.
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);

    FourPs *panel = nullptr;
};

#endif
