#ifndef BODY_H
#define BODY_H

#include <QMainWindow>

#include "batchjob.h"
#include "ui_body.h"

class FourPs;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class WorkProgress;

// The main window: the analysis panel with a menu bar around it, and a status bar that shows
// the panel's work on a worker thread (what is being done, a progress bar, Cancel).
//   File: Open job..., Save job as..., Recent jobs, Quit
//   View: Show Graphs (the plot window), Messages (shows or hides the message area)
//   Help: Documentation (the README in the user's viewer), About zendrel, About Qt
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);

    FourPs *panel = nullptr;
    QScrollArea *panelScroll = nullptr; // holds the panel

    QAction *openJobAction = nullptr;
    QAction *saveJobAction = nullptr;
    QAction *savePlotsAction = nullptr;
    QMenu *recentMenu = nullptr;
    QAction *quitAction = nullptr;
    QAction *showGraphsAction = nullptr;
    QAction *messagesAction = nullptr;
    QAction *documentationAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *aboutQtAction = nullptr;
    QAction *followLiveAction = nullptr;

    QLabel *workLabel = nullptr;
    QProgressBar *workBar = nullptr;
    QPushButton *cancelWorkButton = nullptr;

public slots:
    // Open without blocking (window-modal), and delete themselves when closed.
    void showDocumentation();
    void showAbout();
    // Job files: the dialogs open without blocking; the work is in openJob and saveJob.
    void chooseJobToOpen();
    void chooseJobToSave();
    // Asks how and where, then saves every plot (Displays::saveAllPlots).
    void saveAllPlots();
    // Opens a live view (LiveView) that runs the panel's analysis on each set as it is measured.
    void followLive();
    // Opens the job at path into a fresh panel, as zendrel-batch reads it; a job that
    // cannot be read leaves the panel as it was and says why. False when refused.
    bool openJob(const QString &path);
    // Writes what the window holds as a job at path: the panel, and from the job opened
    // last its comment, its samples and what it runs. False, saying why, when refused.
    bool saveJob(const QString &path);

public:
    // The recent jobs, most recent first, kept in the user's settings.
    static QStringList recentJobs();
    static constexpr int kRecentJobs = 8;

protected:
    // After the window has painted itself, the upper vector state is cleared (vectorstate.h).
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void showWork(WorkProgress *work);
    void hideWorkWhenIdle();
    void hideWork();

private:
    void buildMenus();
    void fillRecentMenu();
    static void rememberJob(const QString &path);
    // A new, empty panel in place of the current one.
    void replacePanel();
    void showProblem(const QString &text);

    // The job opened or saved last: what the panel does not hold (its run, samples, comment).
    BatchJob heldJob;
    bool jobHeld = false;
    void buildStatusBar();

    QMetaObject::Connection cancelConnection; // Cancel to the work shown
};

#endif
