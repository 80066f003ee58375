#ifndef BATCHJOB_H
#define BATCHJOB_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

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

    // The three result files of a write: the map file and its two histogram files.
    QStringList resultFiles() const;

    QString jobPath; // as given on the command line, for messages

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

    bool runPointMethod = false;
    bool runLcf = false;
    bool runMap = false;
    QString writePath; // absolute; empty when nothing is written
    bool overwrite = false;

    // The map's image files (absolute; empty for none): the maps as float TIFF and the
    // picture as PNG, as the map panel exports them. Either runs the map.
    QString mapTiffPath;
    QString mapPicturePath;
    // Every result file the job writes: resultFiles() and the map's image files.
    QStringList allResultFiles() const;
};

#endif
