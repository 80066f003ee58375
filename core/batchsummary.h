#ifndef BATCHSUMMARY_H
#define BATCHSUMMARY_H

#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

struct AnalysisInputs;
struct LcfResult;
struct LcfMapResult;
struct MapResult;
struct PointResult;

// One row of zendrel-batch's results table (--summary): what one sample of a job gave.
// A step that did not run leaves its cells empty, as does a value that is not finite.
struct SummaryRow
{
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    QString job;           // the job file as given
    QString sample;        // the sample's name; empty for a job without samples
    QString status = "ok"; // "ok", or why the sample failed

    QString method; // the point method: three-point, exact four-point, least-squares four-point
    double a = kNone;
    double valence = kNone;
    double tts = kNone;
    double tRatio = kNone; // the T ratio the four-point methods used (point method, else map)

    double lcfWeight1 = kNone; // the share of reference 1, a
    double lcfWeight2 = kNone; // the share of reference 2, 1 - a
    double lcfValence = kNone;

    long long mapPixels = -1; // -1: no map
    // Over the map's unmasked pixels with a finite value (no mask is set: all of them):
    // how many, the mean and the sample standard deviation (n - 1).
    long long valenceCount = 0;
    double valenceMean = kNone;
    double valenceSd = kNone;
    long long ttsCount = 0;
    double ttsMean = kNone;
    double ttsSd = kNone;

    QStringList files; // the result files written

    // The columns after files, added later so that readers of the first ones keep working.
    // The point method's uncertainties from counting noise (sigma(t/ts): four-point methods).
    double sigmaA = kNone;
    double sigmaValence = kNone;
    double sigmaTts = kNone;
    // The LCF's statistics (LcfStatistics), each only where it is defined.
    long long lcfPoints = -1; // -1: no LCF
    double lcfChi2 = kNone;
    double lcfReducedChi2 = kNone;
    double lcfRFactor = kNone;
    double lcfSigmaC1 = kNone;
    double lcfSigmaC2 = kNone;
    double lcfSigmaC0 = kNone;
    double lcfSigmaA = kNone;
    double lcfSigmaValence = kNone;
    // The energy shifts used, eV: one per spectrum in the job (reference 1, reference 2,
    // target, blank) and one for the rows' images when there are any.
    double shiftReference1 = kNone;
    double shiftReference2 = kNone;
    double shiftTarget = kNone;
    double shiftBlank = kNone;
    double shiftImages = kNone;
    // The LCF with the target's shift fitted (LcfShiftFit), when asked and found.
    double lcfFittedShift = kNone;
    double lcfSigmaFittedShift = kNone;
    double lcfFittedShiftA = kNone;
    double lcfFittedShiftSigmaA = kNone;
    double lcfFittedShiftValence = kNone;
    double lcfFittedShiftSigmaValence = kNone;
    // The trust flags' names (TrustFlags), apart by ';': the point method's and the LCF's;
    // empty when nothing is flagged.
    QString flags;
    QString lcfFlags;
    // The registration of the images: the reference row (0: none) and the shifts,
    // "row:dx:dy" in pixels, apart by semicolons.
    int registrationReference = 0;
    QString registrationShifts;

    // The per-pixel LCF map over the stack's frames (run.lcfMap): the pixels fitted, the
    // images fitted, and over the fitted pixels with a finite value the means (and the
    // valence's sample standard deviation), and the mean of point - LCF valence.
    long long lcfMapPixels = -1; // -1: no LCF map
    long long lcfMapImages = -1;
    double lcfMapAMean = kNone;
    double lcfMapValenceMean = kNone;
    double lcfMapValenceSd = kNone;
    double lcfMapSigmaAMean = kNone;
    double lcfMapReducedChi2Mean = kNone;
    double valenceDifferenceMean = kNone;
    // A set of a live measurement: its last frame's time, seconds from the first frame. In
    // the table's last column only when it is asked for, so other tables stay as they were.
    double time = kNone;

    void setPoint(const PointResult &r);
    // difference: point - LCF valence per pixel; empty without a point map.
    void setLcfMap(const LcfMapResult &r, const std::vector<double> &difference);
    // v1, v2: the valences of reference 1 and 2, for the fitted shift's valence.
    void setLcf(const LcfResult &r, double v1, double v2);
    void setMap(const MapResult &r);
    void setShifts(const AnalysisInputs &in);
};

// The results table as CSV (RFC 4180): a header line, one line per row, fields with a
// comma, a quote or a line break quoted, quotes doubled, CRLF line ends, numbers in the
// shortest text that reads back as the same double. Spreadsheets, pandas.read_csv and R's
// read.csv read it without options. A text field that begins with =, +, -, @, a tab or a
// carriage return and is not a number gets a leading apostrophe, so that a spreadsheet
// shows it as text instead of running it as a formula.
namespace SummaryTable {

// timed: with the time column last (a live measurement's sets).
QString header(bool timed = false);
QString line(const SummaryRow &row, bool timed = false);
// Writes the header and rows to path as one whole file (a ResultSet of one file, so an
// existing file is replaced only with overwrite); false, with the reason, when it cannot.
bool write(const QString &path, const QList<SummaryRow> &rows, bool overwrite, QString &error, bool timed = false);

} // namespace SummaryTable

// Held by a run that writes a summary, from before its first job until the summary is
// written: a second run with the same summary is refused at once instead of writing a
// table that contradicts the result files on disk. The lock is a hidden file beside the
// summary (".NAME.lock", flock), removed when the lock is let go.
class SummaryLock
{
public:
    SummaryLock() = default;
    ~SummaryLock();
    SummaryLock(const SummaryLock &) = delete;
    SummaryLock &operator=(const SummaryLock &) = delete;

    // False with the reason when another run holds it or it cannot be made.
    bool take(const QString &summaryPath, QString &error);

private:
    QString lockPath;
    int fd = -1;
};

#endif
