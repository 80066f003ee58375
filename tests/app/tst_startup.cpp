#include <QtTest>
#include <QTranslator>

#include "body.h"
#include "languagechoice.h"

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void languageChoice_data();
    void languageChoice();
    void catalogueIsCompiledIn();
    void windowTitleIsFixed();
};

void TestStartup::languageChoice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("no option") << QStringList{"zendrel"} << true;
    QTest::newRow("english") << QStringList{"zendrel", "-e"} << false;
    QTest::newRow("japanese") << QStringList{"zendrel", "-j"} << true;
    QTest::newRow("e then j") << QStringList{"zendrel", "-e", "-j"} << true;
    QTest::newRow("j then e") << QStringList{"zendrel", "-j", "-e"} << false;
    QTest::newRow("capital E ignored") << QStringList{"zendrel", "-E"} << true;
    QTest::newRow("double dash ignored") << QStringList{"zendrel", "--e"} << true;
    QTest::newRow("longer ignored") << QStringList{"zendrel", "-en"} << true;
    QTest::newRow("program name skipped") << QStringList{"-e"} << true;
    QTest::newRow("other arguments ignored") << QStringList{"zendrel", "-e", "file.dat"} << false;
}

void TestStartup::languageChoice()
{
    QFETCH(QStringList, args);
    QFETCH(bool, japanese);
    QCOMPARE(LanguageChoice::japanese(args), japanese);
}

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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
