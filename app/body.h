#ifndef BODY_H
#define BODY_H

#include <QMainWindow>

#include "ui_body.h"

class FourPs;
class QAction;

// The main window: the analysis panel with a menu bar around it.
//   File: Quit
//   View: Show Graphs (the plot window), Messages (shows or hides the message area)
//   Help: Documentation (the README in the user's viewer), About zendrel, About Qt
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);

    FourPs *panel = nullptr;

    QAction *quitAction = nullptr;
    QAction *showGraphsAction = nullptr;
    QAction *messagesAction = nullptr;
    QAction *documentationAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *aboutQtAction = nullptr;

public slots:
    // Open without blocking (window-modal), and delete themselves when closed.
    void showDocumentation();
    void showAbout();

private:
    void buildMenus();
};

#endif
