#ifndef BATCHRUN_H
#define BATCHRUN_H

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "analysis.h"
#include "batchjob.h"
#include "batchsummary.h"
#include "lcfmap.h"
#include "workprogress.h"
#include "mappicture.h"
#include "registration.h"

class ResultSet;

class QTextStream;

// Runs a checked job on the analysis model, as the window runs it: the job fills the
// inputs (the spectra and 2-D files read with the job's fit limits), and each step the
// job asks for is the model's step the window's button runs, so every number and message
// is the one the window shows. Standard output gets each step's messages and results;
// standard error gets the reason of a failure and, for large data, progress lines.
class BatchRun
{
public:
    BatchRun(const BatchJob &job, QTextStream &out, QTextStream &err);

    // Runs the job; returns its exit code (BatchJob::ExitCode).
    int exec();

    // Draws the map picture as the bytes of a PNG file, for run.mapPicture: the drawing needs
    // QtGui, which the core does not link, so the program hands it in. Empty with a message.
    using PictureDrawer =
        std::function<QByteArray(const MapPictureData &data, const MapPicture::Settings &settings, QString *error)>;
    PictureDrawer drawPicture;
    // What a run hands to the drawing of its plots: the job, the analysis and the results of
    // the steps that ran (null for those that did not or were refused).
    struct PlotInput
    {
        const BatchJob *job = nullptr;
        const Analysis *analysis = nullptr;
        const PointResult *point = nullptr;
        const LcfResult *lcf = nullptr;
        const MapResult *map = nullptr;
    };
    // Draws the result plots and adds them, as files of job.plotFolder, to the job's result
    // set, for "plots.folder"; false with a message. Like the picture, the drawing is handed
    // in by the program.
    using PlotSaver = std::function<bool(const PlotInput &input, ResultSet &set, QString &error)>;
    PlotSaver savePlots;

    // Also print what the rows sample once the inputs are in (the rows' Mut fields).
    bool verbose = false;
    // No progress lines.
    bool quiet = false;
    // The sample of a series this job is, named in its failures and warnings.
    QString sampleName;
    // Frames handed in by the caller (a set of a live measurement), row 1 first: they fill
    // the rows as a stack's frames do (an energy that is not a number leaves the row's),
    // and the job's stack is not read. origin names each in the rows' paths.
    QVector<StackRow> givenRows;
    QStringList givenOrigins;
    // Keep the map of a run that succeeded in keptMap, for a caller that shows it.
    bool keepMap = false;
    std::shared_ptr<const MapResult> keptMap;

    // A map of at least this many pixels, or a 2-D file of at least this size, is large:
    // its steps say on standard error when they start and how long they took.
    static constexpr long long kLargeMapPixels = 250000;
    static constexpr long long kLargeFileBytes = 8 * 1024 * 1024;

    // The inputs of a job: a fresh window's, changed where the job says. False, with the
    // reason on standard error, when a named file cannot be read as what it should be.
    bool fill(AnalysisInputs &in);

    // What the steps gave, for the results table; job, sample and status are the caller's.
    SummaryRow summary;
    // Why the run failed, as printed; empty when it did not.
    QString failure;

private:
    // "Align edges" on the filled inputs: the shift found replaces the spectrum's.
    bool align(AnalysisInputs &in);
    bool pointMethod(const Analysis &analysis);
    bool lcf(const Analysis &analysis);
    bool map(const Analysis &analysis, MapResult &result);

    // The steps that make result files add them to one set, written once every step has made
    // its files: a job that fails writes none of its results. What each step prints is held
    // until the set is written.
    struct FileStep
    {
        QString title;
        QStringList messages;
        QStringList files;
    };
    bool write(const Analysis &analysis, const MapResult &result, ResultSet &set, QVector<FileStep> &steps);
    // The map's image files: run.mapTiff and run.mapPicture.
    bool writeImages(const Analysis &analysis, const MapResult &result, ResultSet &set, QVector<FileStep> &steps);
    // The result plots: plots.folder.
    bool plots(const Analysis &analysis, const MapResult *map, ResultSet &set, QVector<FileStep> &steps);
    bool writeAll(const ResultSet &set, const QVector<FileStep> &steps, long long pixels);
    bool fillFromStack(AnalysisInputs &in);
    void fillFromGivenRows(AnalysisInputs &in) const;
    // Empty, or why a row's energy from the job cannot be its 2-D file's (fill keeps each
    // file's ENERGY line in fileEnergies).
    QString energyMismatch(const AnalysisInputs &in) const;
    // "registration": the rows' images moved onto the reference row's grid.
    bool registerImages(AnalysisInputs &in);
    // run.lcfMap: the per-pixel LCF over the frames of the job's stack (batchrunlcfmap.cpp),
    // beside the point map when there is one; its maps are kept for the exports. Returns
    // the exit code.
    int lcfMap(const Analysis &analysis, const MapResult *pointMap);
    QVector<MapExport::DoublePlane> lcfMapPlanes() const;

    void printStep(const QString &title, const QStringList &messages);
    int fail(BatchJob::ExitCode code, const QString &text);
    // Each row's energy as its 2-D file's ENERGY line gives it (NaN: none), set by fill.
    double fileEnergies[AnalysisInputs::kRowCount] = {};
    // A warning about an input that was read as the rules say but looks wrong, on standard error.
    void warn(const QString &text);
    // A progress line: step of steps of the work in hand, reported through work, whose
    // watcher prints it unless quiet.
    void progress(int step, int steps, const QString &text);
    QString samplePrefix() const;

    const BatchJob &job;
    QTextStream &out;
    QTextStream &err;
    WorkProgress work;
    // The results of the steps that ran, for the plots.
    PointResult pointResult;
    LcfResult lcfResult;
    RegistrationResult registration;
    LcfMapResult lcfMaps;
    std::vector<double> valenceDifference;
    bool lcfMapped = false;
};

#endif
