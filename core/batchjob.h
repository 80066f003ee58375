#ifndef BATCHJOB_H
#define BATCHJOB_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct AnalysisInputs;
#include "imagestack.h"
#include "picturechoice.h"
#include "plotchoice.h"
#include "registration.h"

// A job of zendrel-batch: everything a user sets in the analysis panel before pressing
// its buttons, read from a small JSON file (docs/batch.md describes the format). Every
// key is optional; what a job leaves out keeps the value a fresh panel has. Relative
// paths are taken from the job file's folder. load() checks the whole job, including
// that every named file can be read, before anything runs.
class BatchJob
{
public:
    // The exit codes of zendrel-batch.
    enum ExitCode {
        Ok = 0,
        BadJob = 1,           // the job file is not a valid job (or the command line is wrong)
        InputFileProblem = 2, // a file the job names is missing, unreadable or not of its kind
        NotPossible = 3       // a calculation is not possible, or the results cannot be written
    };

    // What went wrong and where: where is the place in the job ("rows[3].energy (row 4)").
    struct Failure
    {
        ExitCode code = Ok;
        QString where;
        QString what;
        QString text() const { return where.isEmpty() ? what : where + ": " + what; }
    };

    // The T ratio types, in the order of the panel's buttons.
    enum class TRatioType { SumBySum, Mean, LeastSquares, LeastSquaresNB, Victoreen };

    // A number the job sets, or none.
    struct Number
    {
        bool given = false;
        double value = 0;
    };
    // A switch the job sets, or none.
    struct Switch
    {
        bool given = false;
        bool value = false;
    };

    // One energy point row as the job lists it. A listed row's boxes are unchecked unless
    // the job checks them; an energy left out keeps the row's energy (the panel's default,
    // or the one the row's 2-D file names).
    struct Row
    {
        Number energy;
        bool use = false;
        bool tRatio = false;
        bool vPoint = false;
        QString image; // absolute path, empty for none
    };

    struct Histogram
    {
        Number from;
        Number to;
        Number boxes; // a whole number of at least 2
    };

    static constexpr int kRowCount = 8;

    // The version of the job format this program reads and writes ("format"). A job of a
    // later format is read only when every key in it is one this version knows.
    static constexpr int kFormatVersion = 1;

    // One sample of a series: a job lists samples that share everything else. Each
    // replaces the target spectrum, the rows' 2-D files (listed, or a pattern matched
    // with name filters inside the job's folder, sorted by name, row 1 first) and the
    // file written, where it gives them.
    struct Sample
    {
        QString name;
        QString target;     // absolute; empty: the job's
        QStringList images; // absolute, row 1 first; empty: the job's (or the pattern's)
        QString pattern;    // as written, e.g. "s1_row*.dat"
        QString writePath;  // absolute; empty: the job's
        QString comment;
    };

    // An image stack whose frames fill the rows, frame by frame from row 1, as a 2-D file
    // fills its row: the image and the energy (docs/batch.md, "stack"). An HDF5 file with
    // no datasets named is read in its recognised layout (Data Exchange, NeXus NXdata).
    struct Stack
    {
        bool given = false;
        QString file;              // an HDF5 file or a multi-page TIFF, absolute
        QString data;              // HDF5: the 3-D stack, or
        QStringList frameDatasets; // one 2-D dataset per energy
        QString flat;
        QString dark;
        QString energyDataset;
        QString xDataset; // the pixels' positions; empty: pixel numbers
        QString yDataset;
        QStringList samples; // TIFF pairs, absolute
        QStringList flats;
        QStringList darks;
        QVector<double> energies; // in unit (eV when it is FromFile)
        QString energyFile;       // absolute
        EnergyUnit unit = EnergyUnit::FromFile;
        QVector<int> frames;       // the frame of each row from row 1; or
        QVector<double> nearest;   // the energy (eV) each row wants, the nearest frame taken
        QStringList externalFiles; // HDF5: other files it may read (ImageStack::externalFiles), absolute
    };
    // The farthest a frame taken by "nearest" may lie from the energy asked, eV.
    static constexpr double kNearestTolerance = 10;

    // Result files in the imaging beamlines' formats, written with the map files as one set.
    struct Export
    {
        QString hdf5; // absolute; empty for none
        QString tiff;
        bool float64 = false; // the HDF5 datasets' precision
        bool given() const { return !hdf5.isEmpty() || !tiff.isEmpty(); }
    };

    // Opens the job's stack (its description only) and picks the frames of the rows; false
    // with an InputFileProblem naming the file and the dataset. The text of the job file is
    // not needed: load() has made the paths absolute.
    bool openStack(ImageStack &image, QVector<int> &frames, Failure &failure) const;

    // Reads and checks the job file at path: the format (BadJob; a key given twice in one
    // object is refused, naming it), the files it names (InputFileProblem: each is a
    // regular file that can be read; spectra are read to see that they are spectra, 2-D
    // files have their header checked as a run reads it, without the records) and the
    // result files (NotPossible: the folder is there and writable, no result file is a
    // symbolic link, and none is there unless overwrite is set). The run checks the result
    // files again as it puts them in place (MapResults::write).
    static bool load(const QString &path, BatchJob &job, Failure &failure);
    // The format check alone, on the text of a job whose relative paths start in baseDir.
    static bool parse(const QByteArray &text, const QString &baseDir, BatchJob &job, Failure &failure);
    // The file checks of load().
    bool checkFiles(Failure &failure) const;

    // The result files of a write: the map file and its two histogram files, then the
    // exported HDF5 and TIFF files.
    QStringList resultFiles() const;

    // The job of sample i: this job with the sample's files in place and no samples. A
    // pattern that matches no file, or more files than there are rows, is an
    // InputFileProblem placed at "samples[i] (name)".
    bool forSample(int i, BatchJob &job, Failure &failure) const;
    // The place of sample i in messages: samples[i] (name).
    QString samplePlace(int i) const;

    // The job as a job file whose relative paths start in baseDir: what the job gives,
    // each section written where it is read (see parse), with the format version and,
    // for information, the program's version. Paths are written relative to baseDir.
    QByteArray toJson(const QString &baseDir) const;
    // The job that sets every input as in (the window's panel as it stands): the files,
    // numbers and boxes, every row that has an energy, a box or a file. Nothing to run.
    static BatchJob fromInputs(const AnalysisInputs &in);

    // Writes toJson to path as one whole file (a failed write leaves no half file).
    bool save(const QString &path, QString &error) const;

    QString jobPath; // as given on the command line, for messages
    QString baseDir; // the folder relative paths start in (the job file's)
    QString comment; // the job's top-level "comment", kept when the job is saved again

    QString reference1;
    QString reference2;
    QString target;
    QString blank;
    QStringList displayOnly;

    Number valence1;
    Number valence2;

    Number edgeEnergy;
    Number preEdgeEnd;    // relative to the edge, eV, as in the panel
    Number postEdgeStart; // likewise

    bool rowsGiven = false;
    QVector<Row> rows; // the listed rows, row 1 first; at most kRowCount

    bool tRatioTypeGiven = false;
    TRatioType tRatioType = TRatioType::Victoreen;
    Switch vicReferences;
    Switch vicTarget;
    Switch vicLine1; // true: the pre-edge line (Vic1), false: the post-edge line (Vic2)
    Switch backgroundExact;

    Histogram valenceHistogram;
    Histogram thicknessHistogram;

    // Energy shifts (eV) of the spectra (reference 1, reference 2, target, blank) and of
    // the images; counting noise; the LCF with a fitted target shift; "Align edges" run
    // before the steps, its shift replacing the moving spectrum's.
    Number shifts[4];
    Number imageShift;
    Switch counting;
    Number gain; // counts per unit, above zero
    Switch lcfFitShift;
    bool alignGiven = false;
    int alignSpectrum = 2;  // 0 to 3: reference 1, reference 2, target, blank
    int alignReference = 0; // likewise
    Switch alignDerivatives;
    Number alignFrom; // relative to the edge, eV
    Number alignTo;

    bool runPointMethod = false;
    bool runLcf = false;
    bool runMap = false;
    // "run.lcfMap": the per-pixel LCF over every frame of the stack (LcfMap), within
    // lcfMapFrom .. lcfMapTo (eV, true energies) when given, with the slope term unless
    // lcfMapSlope is false.
    bool runLcfMap = false;
    Number lcfMapFrom;
    Number lcfMapTo;
    Switch lcfMapSlope;
    QString writePath; // absolute; empty when nothing is written
    bool overwrite = false;

    QVector<Sample> samples; // a series; empty: the job is one sample
    Stack stack;
    // "registration": the rows' images registered before any step (Registration::run).
    RegistrationChoice registration;
    Export exports;
    QByteArray text; // the job file as read, for the HDF5 result's "job" attribute
    // The map's image files (absolute; empty for none): the maps as float TIFF and the
    // picture as PNG, as the map panel exports them. Either runs the map.
    QString mapTiffPath;
    QString mapPicturePath;
    // The map picture's settings ("picture": the window's map panel, and run.mapPicture) and
    // how the window saves its plots ("plots"); a job without them keeps a fresh panel's.
    PictureChoice picture;
    PlotChoice plots;
    // "plots.folder" (absolute; empty for none): zendrel-batch saves the result plots there as
    // plots asks, each sample of a series in a folder of its own named after the sample.
    QString plotFolder;
    // Every result file the job writes: resultFiles() and the map's image files.
    QStringList allResultFiles() const;
};

#endif
