/*
 * Tests how the window program reads its command line, which language wins among repeated -e and
 * -j flags, the help text, and where the README is found for an installed binary and for a source
 * tree. WindowCommandLine::parse turns an argument list, program name first, into a request, a
 * Japanese flag, at most one job path and an error naming the first unexpected argument. Each data
 * row gives one argument list and the result expected from it.
 */
#include <QtTest>

#include <QCommandLineParser>

#include "commandline.h"
#include "documentation.h"
#include "languagechoice.h"

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void windowCommandLine_data();
    void windowCommandLine();
    void laterLanguageWins_data();
    void laterLanguageWins();
    void helpNamesTheProgram();
    void readmeIsFound();
};

void TestCommandLine::windowCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("jobPath");
    QTest::addColumn<QString>("error");
    const int run = WindowCommandLine::Run, help = WindowCommandLine::ShowHelp,
              version = WindowCommandLine::ShowVersion, refuse = WindowCommandLine::Refuse;
    // With no language flag the default is Japanese.
    QTest::newRow("no option") << QStringList{"zendrel"} << run << true << ""
                               << "";
    QTest::newRow("english") << QStringList{"zendrel", "-e"} << run << false << ""
                             << "";
    QTest::newRow("japanese") << QStringList{"zendrel", "-j"} << run << true << ""
                              << "";
    // The last language flag wins.
    QTest::newRow("e then j") << QStringList{"zendrel", "-e", "-j"} << run << true << ""
                              << "";
    QTest::newRow("j then e") << QStringList{"zendrel", "-j", "-e"} << run << false << ""
                              << "";
    QTest::newRow("e j e") << QStringList{"zendrel", "-e", "-j", "-e"} << run << false << ""
                           << "";
    QTest::newRow("job file") << QStringList{"zendrel", "-e", "job.json"} << run << false << "job.json"
                              << "";
    QTest::newRow("job file first") << QStringList{"zendrel", "job.json", "-e"} << run << false << "job.json"
                                    << "";
    // After -- every argument is a file, so -j becomes the job path and does not switch the
    // language.
    QTest::newRow("after --, a file") << QStringList{"zendrel", "-e", "--", "-j"} << run << false << "-j"
                                      << "";
    // The first argument is always taken as the program name, so here -e is dropped and Japanese
    // remains.
    QTest::newRow("program name skipped") << QStringList{"-e"} << run << true << ""
                                          << "";
    QTest::newRow("help") << QStringList{"zendrel", "--help"} << help << true << ""
                          << "";
    QTest::newRow("-h") << QStringList{"zendrel", "-h"} << help << true << ""
                        << "";
    QTest::newRow("version") << QStringList{"zendrel", "--version"} << version << true << ""
                             << "";
    QTest::newRow("-v") << QStringList{"zendrel", "-e", "-v"} << version << false << ""
                        << "";
    // Help outranks both version and unknown options, whatever their order.
    QTest::newRow("help wins over version") << QStringList{"zendrel", "--version", "-h"} << help << true << ""
                                            << "";
    QTest::newRow("help despite unknown") << QStringList{"zendrel", "--bogus", "--help"} << help << true << ""
                                          << "";
    // An unknown option refuses the line, and the error quotes the argument as given, value
    // included.
    QTest::newRow("unknown long") << QStringList{"zendrel", "--bogus"} << refuse << true << ""
                                  << "unexpected argument --bogus";
    QTest::newRow("unknown with value") << QStringList{"zendrel", "--size=3"} << refuse << true << ""
                                        << "unexpected argument --size=3";
    QTest::newRow("capital E") << QStringList{"zendrel", "-E"} << refuse << true << ""
                               << "unexpected argument -E";
    // Short options are not combined, so -ej is one unknown argument.
    QTest::newRow("no compacting") << QStringList{"zendrel", "-ej"} << refuse << true << ""
                                   << "unexpected argument -ej";
    // Only the first unknown argument is named, and the -e before it still takes effect.
    QTest::newRow("first unknown named") << QStringList{"zendrel", "-e", "-x", "-y"} << refuse << false << ""
                                         << "unexpected argument -x";
    // The first file is kept as the job path; a second one is refused.
    QTest::newRow("two job files") << QStringList{"zendrel", "a.json", "b.json"} << refuse << true << "a.json"
                                   << "unexpected argument b.json";
}

void TestCommandLine::windowCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, request);
    QFETCH(bool, japanese);
    QFETCH(QString, jobPath);
    QFETCH(QString, error);
    const WindowCommandLine line = WindowCommandLine::parse(args);
    QCOMPARE(int(line.request), request);
    QCOMPARE(line.japanese, japanese);
    QCOMPARE(line.jobPath, jobPath);
    QCOMPARE(line.error, error);
}

void TestCommandLine::laterLanguageWins_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("japanese");
    // The last of j or e decides, other names are skipped, and fallback applies only when neither
    // occurs.
    QTest::newRow("none, Japanese by default") << QStringList{} << true << true;
    QTest::newRow("none, English by default") << QStringList{} << false << false;
    QTest::newRow("others ignored") << QStringList{"v", "check"} << true << true;
    QTest::newRow("j") << QStringList{"j"} << false << true;
    QTest::newRow("e") << QStringList{"e"} << true << false;
    QTest::newRow("e, q, j") << QStringList{"e", "q", "j"} << false << true;
    QTest::newRow("j, j, e") << QStringList{"j", "j", "e"} << true << false;
}

void TestCommandLine::laterLanguageWins()
{
    QFETCH(QStringList, names);
    QFETCH(bool, fallback);
    QFETCH(bool, japanese);
    QCOMPARE(LanguageChoice::japanese(names, fallback), japanese);
}

void TestCommandLine::helpNamesTheProgram()
{
    const QString help = WindowCommandLine::help();
    // The usage line must open the help text, and each option's spelling must appear somewhere in
    // it.
    QVERIFY2(help.startsWith("Usage: zendrel [options] [JOB.json]\n"), qPrintable(help));
    for (const char *option : {"-h, --help", "-v, --version", "-j ", "-e ", "JOB.json "})
        QVERIFY2(help.contains(option), option);
}

void TestCommandLine::readmeIsFound()
{
    // An installed tree: <prefix>/bin/zendrel and <prefix>/share/doc/zendrel/README.md.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/doc/zendrel"));
    // An empty file is enough, since only its path is compared.
    QFile installed(prefix.filePath("share/doc/zendrel/README.md"));
    QVERIFY(installed.open(QIODevice::WriteOnly));
    installed.close();
    // Given a prefix's bin directory, readmePath finds the README under share/doc beside it; both
    // sides are absolute paths so they compare equal. A directory without that layout falls back
    // to the README in the directory given by ZENDREL_SOURCE_DIR.
    QCOMPARE(readmePath(prefix.filePath("bin")), QFileInfo(installed).absoluteFilePath());
    // Elsewhere: the README of the source tree.
    QCOMPARE(readmePath(prefix.path()), QFileInfo(QString(ZENDREL_SOURCE_DIR) + "/README.md").absoluteFilePath());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
