// zendrel-batch: runs the analysis model on a job file, as the window runs it.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTranslator>
#include <QVector>

#include <cstdio>
#include <memory>

#include "batchjob.h"
#include "batchseries.h"
#include "commandline.h"
#include "inputfile.h"
#include "languagechoice.h"
#include "livefollow.h"
#include "mappicturerender.h"
#include "resultplotfiles.h"
#include "resultset.h"
#include "zendrelversion.h"

namespace {

// After the options in --help (and in the man page made from it).
const char kHelpEnd[] = "\nExit codes: 0 done, 1 bad job file or command line, 2 a named input file is missing\n"
                        "or unreadable, 3 a calculation is not possible or the results cannot be written.\n"
                        "With several jobs or samples, each runs on its own and the others still run when one\n"
                        "fails: 0 when all succeeded, otherwise the highest code of those that failed.\n"
                        "The job format is described in docs/batch.md.\n";

void describeOptions(QCommandLineParser &parser)
{
    // Options are whole words: "-vq" is an unknown option, not "-v -q".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "Runs the analysis of a job file as the zendrel window would and prints its results.");
    parser.addOption({{"h", "help"}, "Shows this help and exits."});
    // Not -v, which is --verbose here.
    parser.addOption({"version", "Shows the version and exits."});
    parser.addOption({"e", "Messages and results in English (the default)."});
    parser.addOption({"j", "In Japanese; the later of -e and -j wins."});
    parser.addOption({{"v", "verbose"}, "Also print what each energy row samples once the inputs are in."});
    parser.addOption({{"q", "quiet"}, "No progress lines on standard error."});
    parser.addOption({"check", "Check the job and its files, run nothing."});
    parser.addOption({"summary", "Write one row per sample to FILE.csv (a CSV table with a header line).", "FILE.csv"});
    parser.addOption({"sample", "Run only the sample of this name of each job.", "NAME"});
    parser.addOption({"list-samples", "Print the names of the job's samples, one a line, and exit."});
    parser.addOption({"follow", "Follow a live measurement (--source): run the job on each set of frames as it "
                                "completes, each set's result files named with _set<N>."});
    parser.addOption({"source",
                      "With --follow: a folder the frames are written into, or an HDF5 file written in "
                      "SWMR mode.",
                      "PATH"});
    parser.addOption({"pattern",
                      "With --follow and a folder: the frame files' names, {set} and {row} or {energy} "
                      "standing for the set, the row (from 1) or the energy (eV), * for any text.",
                      "RULE"});
    parser.addOption({"frames", "With --follow: frames in a set, one per row (default: the rows the job lists).", "N"});
    parser.addOption({"sets", "With --follow: stop after N sets.", "N"});
    parser.addOption({"end-file", "With --follow and a folder: stop when a file of this name appears in it.", "NAME"});
    parser.addOption({"idle", "With --follow: stop when no frame came for this many seconds.", "SECONDS"});
    parser.addOption(
        {"dataset", "With --follow and HDF5: the growing frame dataset (default /exchange/data).", "PATH"});
    parser.addOption(
        {"energy-dataset", "With --follow and HDF5: the growing energy dataset (default /exchange/energy).", "PATH"});
    parser.addOption({"end-dataset",
                      "With --follow and HDF5: stop once this 1-D dataset holds an element (default /live/end).",
                      "PATH"});
    parser.addPositionalArgument("JOB.json", "The job files, run one after the other.", "JOB.json [JOB.json ...]");
}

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

// What the jobs on the command line draw: nothing (a QCoreApplication runs them), the map
// picture, whose text needs fonts and so a QGuiApplication, or the result plots, drawn by
// the window's plot panels and so on a QApplication. Only the jobs' format is read here:
// the run reads and checks each job again, and reports what is wrong.
enum class Drawing { None, Picture, Plots };

// The jobs of the command line that can be read, for a first look; a job file that is no
// regular file (a FIFO would block) is left to the run, which refuses it.
QVector<BatchJob> readableJobs(const QStringList &paths)
{
    QVector<BatchJob> jobs;
    for (const QString &path : paths) {
        QFile file;
        QString error;
        if (!InputFile::open(file, path, QIODevice::ReadOnly, error))
            continue;
        BatchJob job;
        BatchJob::Failure failure;
        if (BatchJob::parse(file.readAll(), QFileInfo(path).absolutePath(), job, failure))
            jobs.append(job);
    }
    return jobs;
}

Drawing jobsDraw(int argc, char *argv[])
{
    Drawing drawing = Drawing::None;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(args) || parser.isSet("check"))
        return drawing;
    for (const BatchJob &job : readableJobs(parser.positionalArguments())) {
        if (!job.plotFolder.isEmpty())
            return Drawing::Plots;
        if (!job.mapPicturePath.isEmpty())
            drawing = Drawing::Picture;
    }
    return drawing;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    const Drawing drawing = jobsDraw(argc, argv);
    if (drawing == Drawing::None)
        return std::make_unique<QCoreApplication>(argc, argv);
    // No screen is needed to draw into an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (drawing == Drawing::Plots)
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QGuiApplication>(argc, argv);
}

QByteArray drawPicture(const MapPictureData &data, const MapPicture::Settings &settings, QString *error)
{
    const QImage image =
        MapPictureRender::picture(data, settings, MapPictureRender::kExportSize, QGuiApplication::font());
    const QByteArray bytes = MapPictureRender::pngBytes(image);
    if (bytes.isEmpty() && error)
        *error = "the map picture cannot be drawn";
    return bytes;
}

// --follow: one job run on each set of a live measurement as it completes, the summary
// rewritten after each set.
int follow(const QCommandLineParser &parser, const QStringList &positional, const QString &summary, bool overwrite,
           QTextStream &out, QTextStream &err, QCoreApplication *app)
{
    auto bad = [&err](const QString &why) {
        err << "zendrel-batch: " << why << '\n';
        return int(BatchJob::BadJob);
    };
    if (positional.size() != 1)
        return bad("--follow runs one job");
    LiveFollow::Settings settings;
    settings.source = parser.value("source");
    if (settings.source.isEmpty())
        return bad("--follow needs --source, a folder or an HDF5 file");
    settings.pattern = parser.value("pattern");
    if (QFileInfo(settings.source).isDir() && settings.pattern.isEmpty())
        return bad("--follow with a folder needs --pattern");
    settings.dataset = parser.value("dataset");
    settings.energyDataset = parser.value("energy-dataset");
    settings.endDataset = parser.value("end-dataset");
    settings.endFile = parser.value("end-file");
    settings.summary = summary;
    bool ok = true;
    auto whole = [&parser, &ok](const char *name, long long least) {
        if (!parser.isSet(name))
            return 0LL;
        bool valid = false;
        const long long value = parser.value(name).toLongLong(&valid);
        ok = ok && valid && value >= least;
        return value;
    };
    settings.framesPerSet = int(whole("frames", 1));
    settings.sets = whole("sets", 1);
    if (!ok)
        return bad("--frames and --sets need a whole number of at least 1");
    if (parser.isSet("idle")) {
        settings.idleSeconds = parser.value("idle").toDouble(&ok);
        if (!ok || !(settings.idleSeconds > 0))
            return bad("--idle needs a number of seconds above 0");
    }
    BatchJob job;
    BatchJob::Failure failure;
    if (!BatchJob::load(positional.first(), job, failure)) {
        err << "zendrel-batch: " << positional.first() << ": " << failure.text() << '\n';
        return failure.code;
    }
    if (parser.isSet("check")) {
        out << positional.first() << ": the job is valid\n";
        return BatchJob::Ok;
    }
    LiveFollow run(job, settings, out, err);
    run.verbose = parser.isSet("verbose");
    run.quiet = parser.isSet("quiet");
    run.summaryOverwrite = overwrite;
    if (qobject_cast<QGuiApplication *>(app))
        run.drawPicture = drawPicture;
    if (qobject_cast<QApplication *>(app))
        run.savePlots = ResultPlotFiles::save;
    return run.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(qtMessages);
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationVersion(zendrelVersion());
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    describeOptions(parser);
    const QStringList args = QCoreApplication::arguments();
    const bool parsed = parser.parse(args);
    const QString usage = commandLineHelp(parser, "zendrel-batch") + kHelpEnd;
    if (parser.isSet("help")) {
        out << usage;
        return BatchJob::Ok;
    }
    if (parser.isSet("version")) {
        out << "zendrel-batch " << zendrelVersion() << '\n';
        return BatchJob::Ok;
    }
    const QStringList positional = parser.positionalArguments();
    const bool listing = parser.isSet("list-samples");
    if (!parsed || (listing && positional.size() > 1)) {
        const QString why = !parsed ? commandLineError(parser, args) : "unexpected argument " + positional[1];
        err << "zendrel-batch: " << why << '\n' << usage;
        return BatchJob::BadJob;
    }
    if (positional.isEmpty()) {
        err << usage;
        return BatchJob::BadJob;
    }
    const bool japanese = LanguageChoice::japanese(parser.optionNames(), false);
    verboseQt = parser.isSet("verbose");

    // The model's messages share the window's catalogue.
    QTranslator translator;
    if (japanese) {
        translator.load(":zendrel_ja_JP", QCoreApplication::applicationDirPath());
        QCoreApplication::installTranslator(&translator);
    }

    BatchSeries series(out, err);
    if (listing)
        return series.listSamples(positional.first());
    series.verbose = parser.isSet("verbose");
    series.quiet = parser.isSet("quiet");
    series.checkOnly = parser.isSet("check");
    series.onlySample = parser.value("sample");
    if (qobject_cast<QGuiApplication *>(app.get()))
        series.drawPicture = drawPicture;
    if (qobject_cast<QApplication *>(app.get()))
        series.savePlots = ResultPlotFiles::save;
    // The summary follows the jobs' rule for result files: it replaces an earlier one only
    // when every job says "overwrite": true, and is refused before any job runs when it may
    // not; a run writing the same summary meanwhile is refused at once.
    const QString summary = series.checkOnly ? QString() : parser.value("summary");
    SummaryLock lock;
    bool overwrite = true;
    for (const BatchJob &job : readableJobs(positional))
        overwrite = overwrite && job.overwrite;
    QString error;
    if (!summary.isEmpty()) {
        if (lock.take(summary, error))
            error = ResultSet::refusal(summary, overwrite);
        if (!error.isEmpty()) {
            if (!overwrite && error.contains(" is already there"))
                error += " Set \"overwrite\": true in \"run\" of every job to replace it.";
            err << "zendrel-batch: the summary " << summary << " could not be written: " << error
                << " No job was run.\n";
            return BatchJob::NotPossible;
        }
    }
    if (parser.isSet("follow"))
        return follow(parser, positional, summary, overwrite, out, err, app.get());
    int code = series.exec(positional);
    if (!summary.isEmpty() && !SummaryTable::write(summary, series.rows, overwrite, error)) {
        err << "zendrel-batch: the summary " << summary << " could not be written: " << error << '\n';
        code = qMax(code, int(BatchJob::NotPossible));
    }
    return code;
}
