/*
 * Fills one SummaryRow from a sample's point method, LCF, energy shifts, map and LCF map, turns
 * rows into CSV lines and writes the whole table as one file, and guards that file with a lock
 * file beside it. Each setter returns early or leaves fields at kNone or -1 when its step gave
 * nothing. line then prints numbers through number, which leaves a non-finite value as an empty
 * cell, and text through field, which neutralises and quotes it. A SummaryLock taken by take holds
 * until its destructor, which removes the lock file and closes it.
 */
#include "batchsummary.h"

#include <QLocale>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis.h"
#include "resultset.h"
#include "lcfmap.h"
#include "valence.h"

namespace {

QString methodName(PointMethod method)
{
    switch (method) {
    case PointMethod::ThreePoint: return "three-point";
    case PointMethod::Exact: return "exact four-point";
    case PointMethod::LeastSquares: return "least-squares four-point";
    }
    // A value outside the three enumerators gives an empty method name.
    return {};
}

// Count, mean and sample standard deviation of the finite values, in two passes so the
// deviations are taken from the mean itself.
void describe(const QVector<double> &values, long long &count, double &mean, double &sd)
{
    double sum = 0;
    count = 0;
    for (double v : values)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    // With no finite value, count is 0 and mean and sd keep what the caller passed in (kNone in
    // every caller here).
    if (count == 0)
        return;
    mean = sum / count;
    // One finite value gives a mean but no sd, since n - 1 would be 0. Example: {1, 3, NaN} gives
    // count 2, mean 2, squares 2, sd sqrt(2 / 1) ≈ 1.414.
    if (count < 2)
        return;
    double squares = 0;
    for (double v : values)
        if (std::isfinite(v))
            squares += (v - mean) * (v - mean);
    sd = std::sqrt(squares / (count - 1));
}

QString number(double v)
{
    // A NaN or infinity becomes an empty cell; a finite value is printed in the shortest text that
    // reads back as the same double, so 0.1 prints as "0.1".
    return std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QString();
}

QString count(long long n, bool shown)
{
    // Hides counts whose step did not run, for example a mapPixels of -1.
    return shown ? QString::number(n) : QString();
}

// A text that a spreadsheet would take for a formula ("=cmd|' /C calc'!A0", "@A1", "+1+1")
// is kept as text with a leading apostrophe, as spreadsheets themselves mark a text cell;
// numbers such as "-2.5" stay as they are.
QString neutralised(const QString &text)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !starts.contains(text.at(0)))
        return text;
    bool number = false;
    // "-2.5" parses, so it stays as it is, while "=A1" does not and becomes "'=A1".
    text.toDouble(&number);
    return number ? text : '\'' + text;
}

QString field(const QString &raw)
{
    const QString text = neutralised(raw);
    // Neutralising comes first, so any apostrophe ends up inside the quotes. Example: a"b,c is
    // written as "a""b,c".
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

} // namespace

void SummaryRow::setPoint(const PointResult &r)
{
    // A failed result leaves every point cell empty.
    if (!r.ok())
        return;
    method = methodName(r.method);
    a = r.a;
    valence = r.valence;
    // The three-point method has no thickness or T ratio, so those cells stay empty.
    if (r.method != PointMethod::ThreePoint) {
        tts = r.tts;
        tRatio = r.tRatio.chosen;
    }
    flags = r.flags.names();
    // Sigmas are copied only when the result carries them, and sigma(t/ts) only for the four-point
    // methods.
    if (r.hasSigma) {
        sigmaA = r.sigmaA;
        sigmaValence = r.sigmaValence;
        if (r.method != PointMethod::ThreePoint)
            sigmaTts = r.sigmaTts;
    }
}

void SummaryRow::setLcf(const LcfResult &r, double v1, double v2)
{
    if (!r.ok())
        return;
    lcfWeight1 = r.fit.a();
    lcfWeight2 = r.fit.oneMinusA();
    lcfValence = r.valence;
    lcfFlags = r.flags.names();
    const LcfStatistics &s = r.statistics;
    lcfPoints = s.n;
    // Each statistic is copied only when it is defined; the sigmas of a and of the valence also
    // need the fraction to be defined.
    if (s.defined) {
        lcfChi2 = s.chi2;
        lcfReducedChi2 = s.reducedChi2;
        lcfRFactor = s.rFactor;
        lcfSigmaC1 = s.sigmaC1;
        lcfSigmaC2 = s.sigmaC2;
        lcfSigmaC0 = s.sigmaC0;
    }
    if (s.defined && s.fractionDefined) {
        lcfSigmaA = s.sigmaA;
        lcfSigmaValence = s.sigmaValence;
    }
    // The fitted-shift columns are filled only when a shift fit was run and succeeded.
    if (r.hasShiftFit && r.shiftFit.ok) {
        const LcfShiftFit &f = r.shiftFit;
        lcfFittedShift = f.shift;
        lcfSigmaFittedShift = f.sigmaShift;
        lcfFittedShiftA = f.result.a();
        lcfFittedShiftSigmaA = f.sigmaA;
        lcfFittedShiftValence = f.result.valence(v1, v2);
        // The valence is linear in a between v1 and v2, so its sigma scales by |v1 - v2|. Example:
        // v1 2, v2 3 and sigmaA 0.05 give 0.05.
        lcfFittedShiftSigmaValence = std::abs(v1 - v2) * f.sigmaA;
    }
}

void SummaryRow::setShifts(const AnalysisInputs &in)
{
    // The pointers follow the index order of in.spectra (reference 1, reference 2, target, blank);
    // the loop writes kNone for a spectrum that is not valid.
    double *const spectra[] = {&shiftReference1, &shiftReference2, &shiftTarget, &shiftBlank};
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        *spectra[k] = in.spectra[k].valid() ? in.shifts[k] : kNone;
    bool images = false;
    for (const RowInput &row : in.rows)
        images = images || row.image;
    // The image shift is reported only when at least one row has an image.
    shiftImages = images ? in.imageShift : kNone;
}

void SummaryRow::setMap(const MapResult &r)
{
    if (!r.ok())
        return;
    // Call setPoint before setMap: a method and T ratio already set from the point result are
    // kept, and the map only fills cells that are still empty.
    if (method.isEmpty())
        method = methodName(r.method);
    if (r.method != PointMethod::ThreePoint && !std::isfinite(tRatio))
        tRatio = r.tRatio.chosen;
    // Casting before multiplying keeps a large map from overflowing int; for example, 50000 ×
    // 50000 exceeds the int range.
    mapPixels = qint64(r.nx) * r.ny;
    QVector<double> valences, thicknesses;
    valences.reserve(r.points.size());
    thicknesses.reserve(r.points.size());
    for (const MapPoint &p : r.points) {
        valences.append(valenceOf(p.a, r.valence1, r.valence2));
        thicknesses.append(p.t);
    }
    describe(valences, valenceCount, valenceMean, valenceSd);
    describe(thicknesses, ttsCount, ttsMean, ttsSd);
}

void SummaryRow::setLcfMap(const LcfMapResult &r, const std::vector<double> &difference)
{
    // Unlike the other setters, this one has no ok check: its counts and means are always taken
    // from r.
    lcfMapPixels = r.fittedPixels;
    lcfMapImages = r.frames.size();
    // n and unused only collect counts and deviations that the table does not report.
    long long n = 0;
    double unused = kNone;
    const auto plane = [](const std::vector<double> &values) { return QVector<double>(values.begin(), values.end()); };
    describe(plane(r.a), n, lcfMapAMean, unused);
    describe(plane(r.valence), n, lcfMapValenceMean, lcfMapValenceSd);
    describe(plane(r.sigmaA), n, lcfMapSigmaAMean, unused);
    describe(plane(r.reducedChi2), n, lcfMapReducedChi2Mean, unused);
    // An empty difference (no point map) gives count 0, so valenceDifferenceMean stays empty.
    describe(plane(difference), n, valenceDifferenceMean, unused);
}

QString SummaryTable::header(bool timed)
{
    // The column order here must match the field order in line, column for column, or readers will
    // put values under the wrong headers.
    return QString(
               "job,sample,status,method,a,valence,t_ts,t_ratio,lcf_weight1,lcf_weight2,lcf_valence,map_pixels,"
               "valence_count,valence_mean,valence_sd,t_ts_count,t_ts_mean,t_ts_sd,files,"
               "sigma_a,sigma_valence,sigma_t_ts,lcf_points,lcf_chi2,lcf_reduced_chi2,lcf_r_factor,lcf_sigma_c1,"
               "lcf_sigma_c2,lcf_sigma_c0,lcf_sigma_a,lcf_sigma_valence,shift_reference1,shift_reference2,shift_target,"
               "shift_blank,shift_images,lcf_fitted_shift,lcf_fitted_shift_sigma,lcf_fitted_shift_a,"
               "lcf_fitted_shift_sigma_a,lcf_fitted_shift_valence,lcf_fitted_shift_sigma_valence,flags,lcf_flags,"
               "registration_reference,registration_shifts,lcf_map_pixels,"
               "lcf_map_images,lcf_map_a_mean,lcf_map_valence_mean,lcf_map_valence_sd,lcf_map_sigma_a_mean,"
               "lcf_map_reduced_chi2_mean,valence_difference_mean") +
           (timed ? ",time\r\n" : "\r\n");
}

QString SummaryTable::line(const SummaryRow &r, bool timed)
{
    // Map counts are shown only when a map exists, so a row without one gets empty cells rather
    // than 0.
    const bool map = r.mapPixels >= 0;
    const QStringList fields = {
        field(r.job), field(r.sample), field(r.status), field(r.method), number(r.a), number(r.valence), number(r.tts),
        number(r.tRatio), number(r.lcfWeight1), number(r.lcfWeight2), number(r.lcfValence), count(r.mapPixels, map),
        count(r.valenceCount, map), number(r.valenceMean), number(r.valenceSd), count(r.ttsCount, map),
        number(r.ttsMean), number(r.ttsSd),
        // Several files in one field, apart by a semicolon.
        field(r.files.join(';')), number(r.sigmaA), number(r.sigmaValence), number(r.sigmaTts),
        count(r.lcfPoints, r.lcfPoints >= 0), number(r.lcfChi2), number(r.lcfReducedChi2), number(r.lcfRFactor),
        number(r.lcfSigmaC1), number(r.lcfSigmaC2), number(r.lcfSigmaC0), number(r.lcfSigmaA),
        number(r.lcfSigmaValence), number(r.shiftReference1), number(r.shiftReference2), number(r.shiftTarget),
        number(r.shiftBlank), number(r.shiftImages), number(r.lcfFittedShift), number(r.lcfSigmaFittedShift),
        number(r.lcfFittedShiftA), number(r.lcfFittedShiftSigmaA), number(r.lcfFittedShiftValence),
        number(r.lcfFittedShiftSigmaValence), field(r.flags), field(r.lcfFlags),
        count(r.registrationReference, r.registrationReference > 0), field(r.registrationShifts),
        count(r.lcfMapPixels, r.lcfMapPixels >= 0), count(r.lcfMapImages, r.lcfMapImages >= 0), number(r.lcfMapAMean),
        number(r.lcfMapValenceMean), number(r.lcfMapValenceSd), number(r.lcfMapSigmaAMean),
        number(r.lcfMapReducedChi2Mean), number(r.valenceDifferenceMean)};
    // When timed, time is added as the last column, matching the header.
    return fields.join(',') + (timed ? "," + number(r.time) + "\r\n" : QString("\r\n"));
}

bool SummaryTable::write(const QString &path, const QList<SummaryRow> &rows, bool overwrite, QString &error, bool timed)
{
    // The whole table is built in memory and handed to writeOne as UTF-8 in a single call.
    QString text = header(timed);
    for (const SummaryRow &row : rows)
        text += line(row, timed);
    return ResultSet::writeOne(path, text.toUtf8(), overwrite, error);
}

SummaryLock::~SummaryLock()
{
    // A negative fd means take never succeeded, so there is no file of this lock to remove.
    if (fd < 0)
        return;
    // Removed while still held: a run that opened it meanwhile finds it gone and takes a new one.
    unlink(QFile::encodeName(lockPath).constData());
    close(fd);
}

bool SummaryLock::take(const QString &summaryPath, QString &error)
{
    const QFileInfo info(summaryPath);
    // Example: "/data/out.csv" locks "/data/.out.csv.lock".
    lockPath = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lockPath);
    // Another attempt is made only when the locked file is no longer the one at the name, for
    // example when a holder unlinked it between this open and flock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link at the name, O_NONBLOCK keeps open from waiting on a
        // special file, and the fstat check below rejects anything that is not a regular file with
        // EINVAL.
        const int f = open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat opened = {};
        if (f < 0 || fstat(f, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int why = f < 0 ? errno : EINVAL;
            if (f >= 0)
                close(f);
            error =
                QString("the lock %1 cannot be taken: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(why)));
            return false;
        }
        // LOCK_NB makes a second run fail at once instead of waiting.
        if (flock(f, LOCK_EX | LOCK_NB) != 0) {
            close(f);
            error = QString("another run is writing the summary %1 (it holds %2)").arg(summaryPath, lockPath);
            return false;
        }
        // The lock counts only if the file locked is still the one at the name.
        struct stat named = {};
        // Comparing device and inode confirms that the name still points at the file this run
        // locked.
        if (lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            fd = f;
            return true;
        }
        close(f);
    }
    // This is reached only after 100 attempts in which the locked file never matched the name.
    error = QString("the lock %1 cannot be taken").arg(lockPath);
    return false;
}
