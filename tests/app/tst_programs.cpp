// The command lines of both programs, run as a user would run them.
#include <QtTest>

#include <QProcess>

namespace {

// Outcome of one child process; code stays -1 when it crashed or had to be killed.
struct Run
{
    int code = -1;
    QString out, err;
};

// Starts program with args in a copy of the caller's environment and waits up to 60 s; a process
// that overruns is killed and reported as code -1 with err "did not finish", so a hang fails the
// test instead of blocking it.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Help, version and refusals need no display; a window that opens by mistake stays offscreen.
    env.remove("DISPLAY");
    // The offscreen platform plugin lets the window program start without any display server.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waiting again after kill reaps the process before QProcess is destroyed.
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    // A crash maps to -1 so it can never pass for the 0 or 1 the tests expect.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Both paths come from macros the build defines and are used as rows of the data tables below.
const QString window = ZENDREL_WINDOW_PROGRAM;
const QString batch = ZENDREL_BATCH_PROGRAM;

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void version_data();
    void version();
    void helpListsEveryOption_data();
    void helpListsEveryOption();
    void unknownOptionIsRefused_data();
    void unknownOptionIsRefused();
    void documentsNameTheVersion();
};

// QtTest runs version once per row; each row pairs a program with the name it must print before
// the version.
void TestPrograms::version_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("zendrel") << window << "zendrel";
    QTest::newRow("zendrel-batch") << batch << "zendrel-batch";
}

void TestPrograms::version()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    const Run r = run(program, {"--version"});
    QCOMPARE(r.code, 0);
    // The output must be exactly one line: for the batch program "zendrel-batch ", the build's
    // version and a newline, with nothing else.
    QCOMPARE(r.out, name + " " ZENDREL_PROJECT_VERSION "\n");
}

void TestPrograms::helpListsEveryOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("options");
    // Each option keeps its two-space indent and a trailing space, so it must appear as its own
    // help entry rather than inside another option's text; note -v means version here but verbose
    // for the batch program.
    QTest::newRow("zendrel") << window << "Usage: zendrel [options] [JOB.json]"
                             << QStringList{"  -h, --help ", "  -v, --version ", "  -j ", "  -e ", "  JOB.json "};
    QTest::newRow("zendrel-batch")
        << batch << "Usage: zendrel-batch [options] JOB.json [JOB.json ...]"
        << QStringList{"  -h, --help ",      "  --version ",      "  -e ",       "  -j ",
                       "  -v, --verbose ",   "  -q, --quiet ",    "  --check ",  "  --summary <FILE.csv> ",
                       "  --sample <NAME> ", "  --list-samples ", "  JOB.json ", "\nExit codes: "};
}

void TestPrograms::helpListsEveryOption()
{
    QFETCH(QString, program);
    QFETCH(QString, usage);
    QFETCH(QStringList, options);
    // The long and short forms each run in a fresh process and must give the same help.
    for (const char *ask : {"--help", "-h"}) {
        const Run r = run(program, {ask});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(usage + "\n"), qPrintable(r.out));
        for (const QString &option : options)
            QVERIFY2(r.out.contains(option), qPrintable(option));
    }
}

// In {"-e", "--bogus"} the -e is accepted, so the first line must name --bogus; "-vq" is refused
// whole because combined short flags are not split.
void TestPrograms::unknownOptionIsRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("zendrel --bogus") << window << QStringList{"-e", "--bogus"}
                                     << "zendrel: unexpected argument --bogus";
    QTest::newRow("zendrel -E") << window << QStringList{"-E"} << "zendrel: unexpected argument -E";
    QTest::newRow("zendrel two jobs") << window << QStringList{"a.json", "b.json"}
                                      << "zendrel: unexpected argument b.json";
    QTest::newRow("zendrel-batch --bogus")
        << batch << QStringList{"--bogus", "job.json"} << "zendrel-batch: unexpected argument --bogus";
    QTest::newRow("zendrel-batch -vq") << batch << QStringList{"-vq", "job.json"}
                                       << "zendrel-batch: unexpected argument -vq";
}

void TestPrograms::unknownOptionIsRefused()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, firstLine);
    const Run r = run(program, args);
    // A refusal exits with 1, writes nothing on stdout and puts the message and usage on stderr.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    // Qt's own remarks (a missing XDG_RUNTIME_DIR) may come first.
    QStringList lines = r.err.split('\n');
    while (!lines.isEmpty() && lines.first().startsWith("QStandardPaths:"))
        lines.removeFirst();
    // Stderr of two newline-ended lines splits into three parts, the last empty, so more than two
    // demands both the message and the usage line.
    QVERIFY2(lines.size() > 2, qPrintable(r.err));
    QCOMPARE(lines[0], firstLine);
    QVERIFY2(lines[1].startsWith("Usage: "), qPrintable(r.err));
}

void TestPrograms::documentsNameTheVersion()
{
    // The version is set in CMakeLists.txt; the README and the changelog must follow it.
    const auto read = [](const char *name) {
        QFile f(QString(ZENDREL_SOURCE_DIR) + "/" + name);
        // A file that cannot be opened reads as empty text, so the checks below fail instead of
        // stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QVERIFY(read("README.md").contains("This is zendrel " ZENDREL_PROJECT_VERSION ";"));
    // The changelog heading must start a line, so a version mentioned inside other text does not
    // count.
    QVERIFY(read("CHANGELOG.md").contains("\n## [" ZENDREL_PROJECT_VERSION "]"));
}

// A core application is enough since the programs run as separate processes.
QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
