/*
 * Exercises the main window class Body inside the test process: the Japanese catalogue embedded as
 * a resource, the fixed title, menu order and shortcuts, Quit and View behaviour, the About box,
 * the Documentation link and Japanese texts. Each test builds its own Body, so no state carries
 * between tests except installed translators and URL handlers, which each test removes again.
 * Texts are taken when a widget is built, so the Japanese tests install translators before
 * constructing and may remove them right after. UrlCatcher stands in for the desktop so
 * Documentation opens nothing outside the test.
 */
#include <QtTest>
#include <QTranslator>

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include "body.h"
#include "liveview.h"
#include "fourps.h"
#include "languagechoice.h"
#include "zendrelversion.h"

// Catches the URLs the window asks the desktop to open, instead of starting a viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Must be a slot: QDesktopServices calls it by the name "open" with the requested URL.
    void open(const QUrl &url) { urls << url; }
};

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void catalogueIsCompiledIn();
    void windowTitleIsFixed();
    void menus();
    void quitClosesTheWindows();
    void viewMenu();
    void aboutShowsTheVersion();
    void documentationOpensTheReadme();
    void japaneseMenus();
    void qtDialogsInJapanese();
};

void TestStartup::catalogueIsCompiledIn()
{
    QTranslator translator;
    // The leading colon names a Qt resource, so the catalogue must be inside the executable.
    QVERIFY(translator.load(":zendrel_ja_JP", QCoreApplication::applicationDirPath()));
    QCOMPARE(translator.translate("Body", "MainWindow"), QString::fromUtf8("4点法データ解析"));
}

void TestStartup::windowTitleIsFixed()
{
    QTranslator translator;
    QVERIFY(translator.load(":zendrel_ja_JP"));
    QCoreApplication::installTranslator(&translator);
    // The title must not pass through translation: it is the same whether the Japanese catalogue
    // is installed or not.
    Body japanese;
    QCOMPARE(japanese.windowTitle(), QString("korvane"));
    QCoreApplication::removeTranslator(&translator);
    Body english;
    QCOMPARE(english.windowTitle(), QString("korvane"));
}

void TestStartup::menus()
{
    Body body;
    QStringList menus;
    for (QAction *menu : body.menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, (QStringList{"&File", "&View", "&Help"}));
    const QList<QAction *> actions = body.menuBar()->actions();
    const QList<QAction *> file = actions[0]->menu()->actions();
    // Seven entries, because the separator and the Recent jobs submenu each count as one action.
    QCOMPARE(file.size(), 7);
    QCOMPARE(file[0], body.openJobAction);
    QCOMPARE(file[1], body.saveJobAction);
    QCOMPARE(file[2], body.savePlotsAction);
    QCOMPARE(file[3], body.followLiveAction);
    QCOMPARE(file[4], body.recentMenu->menuAction());
    QVERIFY(file[5]->isSeparator());
    QCOMPARE(file[6], body.quitAction);
    QCOMPARE(body.openJobAction->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(body.saveJobAction->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(actions[1]->menu()->actions(), (QList<QAction *>{body.showGraphsAction, body.messagesAction}));
    QCOMPARE(actions[2]->menu()->actions(),
             (QList<QAction *>{body.documentationAction, body.aboutAction, body.aboutQtAction}));
    QCOMPARE(body.quitAction->shortcut(), QKeySequence(QKeySequence::Quit));
    // No dead entries: what shows works (Recent jobs hides while there are none).
    for (QAction *action : body.findChildren<QAction *>())
        QVERIFY2(action->isEnabled() || !action->isVisible(),
                 qPrintable(action->text())); // Following a live measurement opens a window of its own.
    body.followLiveAction->trigger();
    // The view is found among body's children yet must be its own top-level window.
    const QList<LiveView *> views = body.findChildren<LiveView *>();
    QCOMPARE(views.size(), 1);
    QVERIFY(views[0]->isWindow() && views[0]->isVisible());
}

void TestStartup::quitClosesTheWindows()
{
    Body body;
    // Showing is needed because isVisible stays false for widgets whose window was never shown.
    body.show();
    body.showGraphsAction->trigger();
    QVERIFY(body.panel->displays->isVisible());
    body.quitAction->trigger();
    QVERIFY(!body.isVisible());
    // Quit must also hide the graphs window, not only the main one.
    QVERIFY(!body.panel->displays->isVisible());
}

void TestStartup::viewMenu()
{
    Body body;
    body.show();
    QVERIFY(!body.panel->displays->isVisible());
    body.showGraphsAction->trigger();
    QVERIFY(body.panel->displays->isVisible());
    // Hidden directly so the Messages toggling below is checked on its own.
    body.panel->displays->hide();

    // Messages starts checked with its pane shown; each trigger flips both.
    QVERIFY(body.messagesAction->isChecked());
    QVERIFY(body.panel->Message->isVisible());
    body.messagesAction->trigger();
    QVERIFY(!body.panel->Message->isVisible());
    body.messagesAction->trigger();
    QVERIFY(body.panel->Message->isVisible());
}

void TestStartup::aboutShowsTheVersion()
{
    QCOMPARE(zendrelVersion(), QString(ZENDREL_PROJECT_VERSION));
    Body body;
    body.show();
    body.aboutAction->trigger();
    auto *box = body.findChild<QMessageBox *>("aboutBox");
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY2(box->text().contains("zendrel " ZENDREL_PROJECT_VERSION), qPrintable(box->text()));
    QVERIFY(box->text().contains(QString("Qt ") + qVersion()));
    // The licence appears HTML-escaped in the box text, so it is compared in that form.
    QVERIFY(box->text().contains(zendrelLicence().toHtmlEscaped()));
    box->close();
    // Closing must remove the box, not just hide it; the removal may wait for the event loop, so
    // the check polls.
    QTRY_VERIFY(!body.findChild<QMessageBox *>("aboutBox"));
}

void TestStartup::documentationOpensTheReadme()
{
    UrlCatcher catcher;
    // Every file URL that the window asks the desktop to open now goes to catcher.open.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Body body;
    body.documentationAction->trigger();
    // Removed before the checks, since a failing QCOMPARE returns at once and would leave the
    // handler installed.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls[0].isLocalFile());
    QVERIFY2(catcher.urls[0].toLocalFile().endsWith("/README.md"), qPrintable(catcher.urls[0].toString()));
    QVERIFY(QFileInfo::exists(catcher.urls[0].toLocalFile()));
    QVERIFY(!body.findChild<QMessageBox *>("documentationBox"));
}

void TestStartup::japaneseMenus()
{
    QTranslator qtTexts, programTexts;
    LanguageChoice::installJapanese(qtTexts, programTexts);
    Body body;
    // Removed right after construction; the comparisons then show the texts were fixed when body
    // was built.
    QCoreApplication::removeTranslator(&programTexts);
    QCoreApplication::removeTranslator(&qtTexts);
    QCOMPARE(body.menuBar()->actions()[0]->text(), QString::fromUtf8("ファイル(&F)"));
    QCOMPARE(body.quitAction->text(), QString::fromUtf8("終了(&Q)"));
    QCOMPARE(body.showGraphsAction->text(), QString::fromUtf8("グラフ表示(&G)"));
    QCOMPARE(body.aboutAction->text(), QString::fromUtf8("zendrel について(&A)"));
}

void TestStartup::qtDialogsInJapanese()
{
    const QString catalogue = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm";
    if (!QFileInfo::exists(catalogue))
        QSKIP("Qt's Japanese catalogue (qttranslations5-l10n) is not installed");
    QTranslator qtTexts, programTexts;
    LanguageChoice::installJapanese(qtTexts, programTexts);
    // The non-native dialog builds Qt's own widgets, so its button box can be found.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    const QString open = buttons->button(QDialogButtonBox::Open)->text();
    const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    // The button texts are read before the translators are removed, so later tests run in English.
    QCoreApplication::removeTranslator(&programTexts);
    QCoreApplication::removeTranslator(&qtTexts);
    QVERIFY2(open.contains(QString::fromUtf8("開く")), qPrintable(open));
    QVERIFY2(cancel.contains(QString::fromUtf8("キャンセル")), qPrintable(cancel));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
