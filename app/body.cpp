#include "body.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QStatusBar>
#include <QUrl>

#include "documentation.h"
#include "fourps.h"
#include "liveview.h"
#include "plotchoicedialog.h"
#include "savedialogs.h"
#include "vectorstate.h"
#include "windowplacement.h"
#include "workprogress.h"
#include "zendrelversion.h"

Body::Body(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    // The fixed title, untranslated, so it reads the same in both languages.
    setWindowTitle("korvane");
    panel = new FourPs(nullptr);
    // The panel scrolls rather than squeezes: on a small screen its controls keep the room
    // their texts need (each at least its minimum size), and all stay reachable.
    panelScroll = new QScrollArea(this);
    panelScroll->setObjectName("panelScroll");
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidget(panel);
    bodyLayout->addWidget(panelScroll);
    buildMenus();
    // A job file dropped anywhere but on a file field opens it.
    setAcceptDrops(true);
    buildStatusBar();
    // The first size: the whole panel, as far as the screen allows.
    new WindowPlacement(this, "main", [this] {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QMargins m = centralWidget()->layout()->contentsMargins();
        return panel->sizeHint() +
               QSize(bar + m.left() + m.right(),
                     menuBar()->sizeHint().height() + statusBar()->sizeHint().height() + bar + m.top() + m.bottom());
    });
}

void Body::buildStatusBar()
{
    workLabel = new QLabel(statusbar);
    workBar = new QProgressBar(statusbar);
    workBar->setMaximumWidth(200);
    cancelWorkButton = new QPushButton(tr("Cancel"), statusbar);
    statusbar->addWidget(workLabel, 1);
    statusbar->addPermanentWidget(workBar);
    statusbar->addPermanentWidget(cancelWorkButton);
    hideWork();
    connect(panel, &FourPs::workStarted, this, &Body::showWork);
    connect(panel, &FourPs::workEnded, this, &Body::hideWorkWhenIdle);
}

void Body::showWork(WorkProgress *work)
{
    workLabel->clear();
    workBar->setRange(0, 0); // busy until the first report
    disconnect(cancelConnection);
    // Cancel stops whatever the panel runs, and the requests waiting for it.
    cancelConnection = connect(cancelWorkButton, &QPushButton::clicked, panel, &FourPs::cancelWork);
    connect(work, &WorkProgress::progressed, this, [this](int step, int steps, const QString &what) {
        workLabel->setText(what);
        workBar->setRange(0, steps);
        workBar->setValue(step - 1);
    });
    for (QWidget *w :
         {static_cast<QWidget *>(workLabel), static_cast<QWidget *>(workBar), static_cast<QWidget *>(cancelWorkButton)})
        w->show();
}

void Body::hideWorkWhenIdle()
{
    // The bar stays while any work runs or waits.
    if (!panel->busy())
        hideWork();
}

void Body::hideWork()
{
    disconnect(cancelConnection);
    for (QWidget *w :
         {static_cast<QWidget *>(workLabel), static_cast<QWidget *>(workBar), static_cast<QWidget *>(cancelWorkButton)})
        w->hide();
}

void Body::buildMenus()
{
    QMenu *file = menubar->addMenu(tr("&File"));
    openJobAction = file->addAction(tr("&Open job..."));
    openJobAction->setShortcut(QKeySequence::Open);
    connect(openJobAction, &QAction::triggered, this, &Body::chooseJobToOpen);
    saveJobAction = file->addAction(tr("&Save job as..."));
    saveJobAction->setShortcut(QKeySequence::Save);
    connect(saveJobAction, &QAction::triggered, this, &Body::chooseJobToSave);
    savePlotsAction = file->addAction(tr("Save all &plots..."));
    connect(savePlotsAction, &QAction::triggered, this, &Body::saveAllPlots);
    followLiveAction = file->addAction(tr("Follow a &live measurement..."));
    connect(followLiveAction, &QAction::triggered, this, &Body::followLive);
    recentMenu = file->addMenu(tr("&Recent jobs"));
    // Hidden while there are none, so the menu holds no dead entry.
    connect(file, &QMenu::aboutToShow, this, &Body::fillRecentMenu);
    fillRecentMenu();
    file->addSeparator();
    quitAction = file->addAction(tr("&Quit"));
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setMenuRole(QAction::QuitRole);
    // The plot window is a window of its own: Quit closes it too, and so ends the program.
    connect(quitAction, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    // Through the window, not a panel: opening a job puts a new panel in place.
    QMenu *view = menubar->addMenu(tr("&View"));
    showGraphsAction = view->addAction(tr("Show &Graphs"));
    connect(showGraphsAction, &QAction::triggered, this, [this] { panel->displays->show(); });
    messagesAction = view->addAction(tr("&Messages"));
    messagesAction->setCheckable(true);
    messagesAction->setChecked(!panel->Message->isHidden());
    connect(messagesAction, &QAction::toggled, this, [this](bool on) { panel->Message->setVisible(on); });

    QMenu *help = menubar->addMenu(tr("&Help"));
    documentationAction = help->addAction(tr("&Documentation"));
    documentationAction->setShortcut(QKeySequence::HelpContents);
    connect(documentationAction, &QAction::triggered, this, &Body::showDocumentation);
    aboutAction = help->addAction(tr("&About zendrel"));
    aboutAction->setMenuRole(QAction::AboutRole);
    connect(aboutAction, &QAction::triggered, this, &Body::showAbout);
    aboutQtAction = help->addAction(tr("About &Qt"));
    aboutQtAction->setMenuRole(QAction::AboutQtRole);
    connect(aboutQtAction, &QAction::triggered, qApp, &QApplication::aboutQt);
}

void Body::followLive()
{
    // The view takes the panel's analysis as it stands now; it deletes itself when closed.
    auto *view = new LiveView(panel->job(), this);
    view->show();
}

void Body::saveAllPlots()
{
    Displays *displays = panel->displays;
    PlotChoiceDialog ask(displays->plotChoice, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    displays->plotChoice = ask.choice();
    const QString folder = SaveDialogs::folder(this, SaveDialogs::PlotFolder, tr("Save all plots into"));
    if (folder.isEmpty())
        return;
    QStringList written;
    QString error;
    if (!displays->saveAllPlots(folder, displays->plotChoice, written, error))
        QMessageBox::warning(this, tr("Save all plots"), error);
    if (!written.isEmpty())
        panel->showMessage(tr("Written: %1.").arg(written.join(", ")));
}

void Body::showDocumentation()
{
    const QString readme = readmePath(QCoreApplication::applicationDirPath());
    if (!readme.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(readme)))
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Documentation"),
                                readme.isEmpty() ? tr("The documentation (README.md) is not installed.")
                                                 : tr("No program could be started to show %1.").arg(readme),
                                QMessageBox::Ok, this);
    box->setObjectName("documentationBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Body::showAbout()
{
    auto *box = new QMessageBox(this);
    box->setObjectName("aboutBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("About zendrel"));
    box->setTextFormat(Qt::RichText);
    box->setText(tr("<h3>zendrel %1</h3>"
                    "<p>Finds the valence of an element from transmission X-ray absorption spectra "
                    "and two-dimensional absorption images.</p>"
                    "<p>Built with Qt %2, running on Qt %3.</p>"
                    "<p>Licence: %4, free to use, change and pass on; the full text is in the file LICENSE "
                    "beside the README.</p>")
                     .arg(zendrelVersion(), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()),
                          zendrelLicence().toHtmlEscaped()));
    box->open();
}

void Body::chooseJobToOpen()
{
    auto *dialog = new QFileDialog(this, tr("Open job"), QString(), tr("Job files (*.json);;All files (*)"));
    dialog->setObjectName("openJobDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, &Body::openJob);
    dialog->open();
}

void Body::chooseJobToSave()
{
    auto *dialog = new QFileDialog(this, tr("Save job as"), jobHeld ? heldJob.jobPath : QString(),
                                   tr("Job files (*.json);;All files (*)"));
    dialog->setObjectName("saveJobDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("json");
    connect(dialog, &QFileDialog::fileSelected, this, &Body::saveJob);
    dialog->open();
}

bool Body::openJob(const QString &path)
{
    BatchJob job;
    BatchJob::Failure failure;
    // The result files are zendrel-batch's concern (the last of its checks): the window
    // asks before it writes over them.
    if (!BatchJob::load(path, job, failure) && failure.code != BatchJob::NotPossible) {
        showProblem(tr("The job %1 cannot be opened: %2").arg(path, failure.text()));
        return false;
    }
    // Checked whole before the panel changes: a refused job leaves nothing half applied.
    replacePanel();
    panel->fillFromJob(job);
    heldJob = job;
    heldJob.jobPath = QFileInfo(path).absoluteFilePath();
    jobHeld = true;
    rememberJob(heldJob.jobPath);
    fillRecentMenu();
    panel->showMessage(tr("Opened the job %1.").arg(heldJob.jobPath));
    if (!job.samples.isEmpty())
        panel->showMessage(tr("The job lists %n sample(s); the panel holds what they share.", "", job.samples.size()));
    return true;
}

bool Body::saveJob(const QString &path)
{
    BatchJob job = panel->job();
    if (!job.writePath.isEmpty())
        job.writePath = QFileInfo(job.writePath).absoluteFilePath();
    if (jobHeld) {
        job.comment = heldJob.comment;
        job.samples = heldJob.samples;
        job.runPointMethod = heldJob.runPointMethod;
        job.runLcf = heldJob.runLcf;
        job.runMap = heldJob.runMap;
        job.overwrite = heldJob.overwrite;
        // What the panel does not hold: the stack the rows came from and the other results.
        if (!job.stack.given)
            job.stack = heldJob.stack;
        job.exports = heldJob.exports;
        job.mapTiffPath = heldJob.mapTiffPath;
        job.mapPicturePath = heldJob.mapPicturePath;
    } else {
        // What the window has the data for.
        job.runPointMethod = job.runLcf = !job.target.isEmpty();
        for (const BatchJob::Row &row : qAsConst(job.rows))
            job.runMap = job.runMap || !row.image.isEmpty();
    }
    // A job must run something.
    if (!job.runPointMethod && !job.runLcf && !job.runMap && job.writePath.isEmpty())
        job.runPointMethod = true;
    QString error;
    if (!job.save(path, error)) {
        showProblem(tr("The job could not be saved as %1: %2").arg(path, error));
        return false;
    }
    heldJob = job;
    heldJob.jobPath = QFileInfo(path).absoluteFilePath();
    jobHeld = true;
    rememberJob(heldJob.jobPath);
    fillRecentMenu();
    panel->showMessage(tr("Saved the job as %1.").arg(heldJob.jobPath));
    return true;
}

void Body::replacePanel()
{
    const bool graphsShown = panel->displays->isVisible();
    auto *fresh = new FourPs(nullptr);
    fresh->Message->setVisible(messagesAction->isChecked());
    panelScroll->takeWidget();
    panelScroll->setWidget(fresh);
    // The old panel cancels and waits for its work as it goes; the bar follows the new one.
    hideWork();
    delete panel;
    panel = fresh;
    connect(panel, &FourPs::workStarted, this, &Body::showWork);
    connect(panel, &FourPs::workEnded, this, &Body::hideWorkWhenIdle);
    if (graphsShown)
        panel->displays->show();
}

QStringList Body::recentJobs()
{
    return QSettings("zendrel", "zendrel").value("recentJobs").toStringList();
}

void Body::rememberJob(const QString &path)
{
    QStringList jobs = recentJobs();
    jobs.removeAll(path);
    jobs.prepend(path);
    while (jobs.size() > kRecentJobs)
        jobs.removeLast();
    QSettings("zendrel", "zendrel").setValue("recentJobs", jobs);
}

void Body::fillRecentMenu()
{
    recentMenu->clear();
    const QStringList jobs = recentJobs();
    for (const QString &path : jobs) {
        QAction *action = recentMenu->addAction(QFileInfo(path).fileName() + "  (" + QFileInfo(path).path() + ")");
        connect(action, &QAction::triggered, this, [this, path] { openJob(path); });
    }
    recentMenu->menuAction()->setVisible(!jobs.isEmpty());
}

void Body::showProblem(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Job file"), text, QMessageBox::Ok, this);
    box->setObjectName("jobBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

namespace {

// The one local .json file a drag carries, or none.
QString droppedJob(const QMimeData *data)
{
    if (!data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    return path.endsWith(".json", Qt::CaseInsensitive) ? path : QString();
}

} // namespace

bool Body::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // A repaint of the window: Qt's background fills leave the upper vector state dirty,
    // which slows every SSE and AVX instruction on this thread afterwards.
    if (event->type() == QEvent::UpdateRequest)
        VectorState::clearUpper();
    return handled;
}

void Body::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedJob(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Body::dropEvent(QDropEvent *event)
{
    const QString path = droppedJob(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openJob(path);
}
