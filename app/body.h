#ifndef BODY_H
#define BODY_H

#include <QMainWindow>

#include "ui_body.h"

class FourPs;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class WorkProgress;

// The main window: the analysis panel with a menu bar around it, and a status bar that shows
// the panel's work on a worker thread (what is being done, a progress bar, Cancel).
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

    QLabel *workLabel = nullptr;
    QProgressBar *workBar = nullptr;
    QPushButton *cancelWorkButton = nullptr;

public slots:
    // Open without blocking (window-modal), and delete themselves when closed.
    void showDocumentation();
    void showAbout();

private slots:
    void showWork(WorkProgress *work);
    void hideWork();

private:
    void buildMenus();
    void buildStatusBar();

    QMetaObject::Connection cancelConnection; // Cancel to the work shown
};

#endif
