// zendrel-batch: runs the analysis model on a job file, as the window runs it.
#include <QCoreApplication>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

#include "batchjob.h"
#include "batchrun.h"

namespace {

const char kUsage[] =
    "Usage: zendrel-batch [-e | -j] [-v] [-q] [--check] JOB.json\n"
    "Runs the analysis of a job file as the zendrel window would and prints its results.\n"
    "  -e         messages and results in English (the default)\n"
    "  -j         in Japanese; the later of -e and -j wins\n"
    "  -v         also print what each energy row samples once the inputs are in\n"
    "  -q         no progress lines on standard error\n"
    "  --check    check the job and its files, run nothing\n"
    "Exit codes: 0 done, 1 bad job file or command line, 2 a named input file is missing\n"
    "or unreadable, 3 a calculation is not possible or the results cannot be written.\n"
    "The job format is described in docs/batch.md.\n";

bool verboseQt = false;

// The spectrum reader logs unreadable files to Qt's debug log; the job check has
// reported those already, so debug lines show only with -v. So does Qt's remark on a
// missing XDG_RUNTIME_DIR, which is usual for a job on a cluster and changes nothing.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!verboseQt && (type == QtDebugMsg || type == QtInfoMsg || text.startsWith("QStandardPaths:")))
        return;
    fprintf(stderr, "zendrel-batch: %s\n", qPrintable(text));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(qtMessages);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    bool japanese = false;
    bool verbose = false;
    bool quiet = false;
    bool checkOnly = false;
    QString jobPath;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "-e")
            japanese = false;
        else if (a == "-j")
            japanese = true;
        else if (a == "-v" || a == "--verbose")
            verbose = true;
        else if (a == "-q" || a == "--quiet")
            quiet = true;
        else if (a == "--check")
            checkOnly = true;
        else if (a == "-h" || a == "--help") {
            out << kUsage;
            return BatchJob::Ok;
        } else if (a.startsWith('-') || !jobPath.isEmpty()) {
            err << "zendrel-batch: unexpected argument " << a << '\n' << kUsage;
            return BatchJob::BadJob;
        } else
            jobPath = a;
    }
    if (jobPath.isEmpty()) {
        err << kUsage;
        return BatchJob::BadJob;
    }
    verboseQt = verbose;

    // The model's messages share the window's catalogue.
    QTranslator translator;
    if (japanese) {
        translator.load(":zendrel_ja_JP", QCoreApplication::applicationDirPath());
        QCoreApplication::installTranslator(&translator);
    }

    BatchJob job;
    BatchJob::Failure failure;
    if (!BatchJob::load(jobPath, job, failure)) {
        err << "zendrel-batch: " << jobPath << ": " << failure.text() << '\n';
        return failure.code;
    }
    if (checkOnly) {
        out << jobPath << ": the job is valid\n";
        return BatchJob::Ok;
    }
    BatchRun run(job, out, err);
    run.verbose = verbose;
    run.quiet = quiet;
    return run.exec();
}
