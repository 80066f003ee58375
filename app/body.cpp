#include "body.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

#include "documentation.h"
#include "fourps.h"
#include "workprogress.h"
#include "zendrelversion.h"

Body::Body(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    // The fixed title, untranslated, so it reads the same in both languages.
    setWindowTitle("korvane");
    panel = new FourPs(nullptr);
    bodyLayout->addWidget(panel);
    buildMenus();
    buildStatusBar();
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
    connect(panel, &FourPs::workEnded, this, &Body::hideWork);
}

void Body::showWork(WorkProgress *work)
{
    workLabel->clear();
    workBar->setRange(0, 0); // busy until the first report
    disconnect(cancelConnection);
    cancelConnection = connect(cancelWorkButton, &QPushButton::clicked, work, &WorkProgress::cancel);
    connect(work, &WorkProgress::progressed, this, [this](int step, int steps, const QString &what) {
        workLabel->setText(what);
        workBar->setRange(0, steps);
        workBar->setValue(step - 1);
    });
    for (QWidget *w : {static_cast<QWidget *>(workLabel), static_cast<QWidget *>(workBar),
                       static_cast<QWidget *>(cancelWorkButton)})
        w->show();
}

void Body::hideWork()
{
    disconnect(cancelConnection);
    for (QWidget *w : {static_cast<QWidget *>(workLabel), static_cast<QWidget *>(workBar),
                       static_cast<QWidget *>(cancelWorkButton)})
        w->hide();
}

void Body::buildMenus()
{
    QMenu *file = menubar->addMenu(tr("&File"));
    quitAction = file->addAction(tr("&Quit"));
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setMenuRole(QAction::QuitRole);
    // The plot window is a window of its own: Quit closes it too, and so ends the program.
    connect(quitAction, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu *view = menubar->addMenu(tr("&View"));
    showGraphsAction = view->addAction(tr("Show &Graphs"));
    connect(showGraphsAction, &QAction::triggered, panel->displays, &Displays::show);
    messagesAction = view->addAction(tr("&Messages"));
    messagesAction->setCheckable(true);
    messagesAction->setChecked(!panel->Message->isHidden());
    connect(messagesAction, &QAction::toggled, panel->Message, &QWidget::setVisible);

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
                    "<p>Licence: %4</p>")
                     .arg(zendrelVersion(), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()),
                          zendrelLicence().toHtmlEscaped()));
    box->open();
}
