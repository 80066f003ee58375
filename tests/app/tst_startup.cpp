#include <QtTest>
#include <QTranslator>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>

#include "body.h"
#include "languagechoice.h"

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void catalogueIsCompiledIn();
    void windowTitleIsFixed();
    void qtDialogsInJapanese();
};

void TestStartup::catalogueIsCompiledIn()
{
    QTranslator translator;
    QVERIFY(translator.load(":zendrel_ja_JP", QCoreApplication::applicationDirPath()));
    QCOMPARE(translator.translate("Body", "MainWindow"), QString::fromUtf8("4点法データ解析"));
}

void TestStartup::windowTitleIsFixed()
{
    QTranslator translator;
    QVERIFY(translator.load(":zendrel_ja_JP"));
    QCoreApplication::installTranslator(&translator);
    Body japanese;
    QCOMPARE(japanese.windowTitle(), QString("korvane"));
    QCoreApplication::removeTranslator(&translator);
    Body english;
    QCOMPARE(english.windowTitle(), QString("korvane"));
}

void TestStartup::qtDialogsInJapanese()
{
    const QString catalogue = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm";
    if (!QFileInfo::exists(catalogue))
        QSKIP("Qt's Japanese catalogue (qttranslations5-l10n) is not installed");
    QTranslator qtTexts, programTexts;
    LanguageChoice::installJapanese(qtTexts, programTexts);
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    const QString open = buttons->button(QDialogButtonBox::Open)->text();
    const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    QCoreApplication::removeTranslator(&programTexts);
    QCoreApplication::removeTranslator(&qtTexts);
    QVERIFY2(open.contains(QString::fromUtf8("開く")), qPrintable(open));
    QVERIFY2(cancel.contains(QString::fromUtf8("キャンセル")), qPrintable(cancel));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
