/*
 * Runs one BatchJob without a window and turns its outcome into an exit code. exec() fills
 * AnalysisInputs from the job's spectra and 2-D files, or from given rows or a stack, checks the
 * row energies, and optionally aligns edges and registers the images before freezing the inputs
 * into an Analysis. It then runs the point method, the LCF, the map and the LCF map in that order.
 * Every result file is collected in one ResultSet and written only after all steps have succeeded.
 * Step headers, messages and results go to out, while failures, warnings and progress go to err
 * with the sample's prefix.
 */
#include "batchrun.h"

#include <QCoreApplication>
#include <QDir>
#include "mapimagefiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "a2ddata.h"
#include "axafsdata.h"
#include "imagestack.h"
#include "jobinputs.h"
#include "mapexport.h"
#include "mapresults.h"
#include "resultset.h"
#include "rowenergies.h"
#include "valence.h"
#include "zendrelversion.h"

namespace {

using JobInputs::typed;

// Gives the last message with a leading ": " to append to a failure line, or nothing when there
// are no messages; for example {"a", "b"} gives ": b".
QString lastOf(const QStringList &messages)
{
    return messages.isEmpty() ? QString() : ": " + messages.last();
}

// Minimum, maximum and mean of the finite values; the others are counted apart.
struct Range
{
    // Non-finite values only raise notFinite and never touch min, max or the mean. The first
    // finite value sets both min and max because count is still 0. Example: add(NaN), add(3),
    // add(1) leaves min 1, max 3, sum 4, count 2 and notFinite 1.
    void add(double v)
    {
        if (!std::isfinite(v)) {
            ++notFinite;
            return;
        }
        if (count == 0 || v < min)
            min = v;
        if (count == 0 || v > max)
            max = v;
        sum += v;
        ++count;
    }
    // With no finite value at all it says "<name> not a number"; otherwise, for values 1 and 3 it
    // gives "valence 1 to 3, mean 2".
    QString text(const QString &name) const
    {
        if (count == 0)
            return name + " not a number";
        return QString("%1 %2 to %3, mean %4").arg(name).arg(min).arg(max).arg(sum / count);
    }
    // min and max mean something only once count is above 0; the counts are 64-bit so a huge map
    // cannot overflow them.
    double min = 0, max = 0, sum = 0;
    long long count = 0;
    long long notFinite = 0;
};

} // namespace

// Progress reports from work are printed here as they come, and flushed line by line so they show
// during long reads. When quiet is set they are dropped.
BatchRun::BatchRun(const BatchJob &job, QTextStream &out, QTextStream &err) : job(job), out(out), err(err)
{
    // The same reports the window's status bar shows, printed as lines on standard error.
    QObject::connect(&work, &WorkProgress::progressed, [this](int, int, const QString &text) {
        if (quiet)
            return;
        this->err << "zendrel-batch: " << samplePrefix() << text << '\n';
        this->err.flush();
    });
}

// Each step that fails stops the run with its exit code, so no result file is touched unless every
// requested step succeeded. A failure inside fill() is returned as InputFileProblem.
int BatchRun::exec()
{
    AnalysisInputs in;
    if (!fill(in))
        return BatchJob::InputFileProblem;
    // Energies that read the spectra where they hold nothing give plausible wrong numbers.
    const QString energyWarning = RowEnergies::warning(in);
    if (!energyWarning.isEmpty())
        warn(energyWarning);
    const QString energyRefusal = RowEnergies::refusal(in);
    if (!energyRefusal.isEmpty())
        return fail(BatchJob::NotPossible, job.jobPath + ": rows: " + energyRefusal);
    const QString mismatch = energyMismatch(in);
    if (!mismatch.isEmpty())
        return fail(BatchJob::NotPossible, job.jobPath + ": " + mismatch);
    // Alignment and registration both change in, so they must run before in is moved into the
    // Analysis.
    if (job.alignGiven && !align(in))
        return BatchJob::NotPossible;
    if (job.registration.given && !registerImages(in))
        return BatchJob::NotPossible;
    // in is moved from here on; later steps see the inputs only through analysis.inputs().
    const Analysis analysis(std::move(in));
    summary.setShifts(analysis.inputs());
    // The set-up listing gives each row's energy and its mut for every spectrum, with "-" where
    // the row has none.
    if (verbose) {
        QStringList rows;
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
            const RowInput &r = analysis.inputs().rows[i];
            QStringList muts;
            for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
                muts.append(r.hasMut[k] ? QString::number(r.mut[k], 'g', 6) : QString("-"));
            rows.append(QString("row %1: %2 eV, mut %3")
                            .arg(i + 1)
                            .arg(r.hasEnergy ? typed(r.energy) : QString("-"), muts.join(' ')));
        }
        printStep("set-up", rows);
    }

    if (job.runPointMethod && !pointMethod(analysis))
        return BatchJob::NotPossible;
    if (job.runLcf && !lcf(analysis))
        return BatchJob::NotPossible;
    // Write maps first, as the window's Write does; the map runs once for both.
    MapResult result;
    // The map runs when it is asked for, when any result file is to be written, or when a map
    // image is wanted. The same condition is worked out again below for the LCF map and the plots.
    const bool images = !job.mapTiffPath.isEmpty() || !job.mapPicturePath.isEmpty();
    if ((job.runMap || !job.resultFiles().isEmpty() || images) && !map(analysis, result))
        return BatchJob::NotPossible;
    if (job.runLcfMap) {
        const bool pointMapped = job.runMap || !job.resultFiles().isEmpty() || images;
        // The LCF map gets the point map only when that map ran; it returns its own exit code,
        // which is passed on unchanged.
        const int code = lcfMap(analysis, pointMapped ? &result : nullptr);
        if (code != BatchJob::Ok)
            return code;
    }
    // Files are only collected in memory here; writeAll puts the whole set on disk at the end.
    ResultSet files;
    QVector<FileStep> steps;
    if (!job.resultFiles().isEmpty() && !write(analysis, result, files, steps))
        return BatchJob::NotPossible;
    if (images && !writeImages(analysis, result, files, steps))
        return BatchJob::NotPossible;
    const bool mapped = job.runMap || !job.resultFiles().isEmpty() || images;
    if (!job.plotFolder.isEmpty() && !plots(analysis, mapped ? &result : nullptr, files, steps))
        return BatchJob::NotPossible;
    // The pixel count is formed in 64 bits, since nx * ny in int could overflow for very large
    // maps.
    if (!files.isEmpty() && !writeAll(files, steps, qint64(result.nx) * result.ny))
        return BatchJob::NotPossible;
    // The map is kept only when asked for and valid; result is moved, so it must not be used after
    // this line.
    if (keepMap && mapped && result.ok())
        keptMap = std::make_shared<const MapResult>(std::move(result));
    out.flush();
    return BatchJob::Ok;
}

// Order matters: settings first, then spectra, then 2-D files, then given rows or the stack, then
// the job's energies, which override the files' ENERGY lines, and finally sampleRows, which needs
// spectra and energies in place.
bool BatchRun::fill(AnalysisInputs &in)
{
    JobInputs::applySettings(job, in);

    // The spectra are read with the job's fit limits, as the window fits them.
    const QString paths[] = {job.reference1, job.reference2, job.target, job.blank};
    const char *const places[] = {"spectra.reference1", "spectra.reference2", "spectra.target", "spectra.blank"};
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        // Spectra the job leaves out are skipped. A spectrum that cannot be read fails the run as
        // InputFileProblem, with the reader's reason in parentheses when it gives one.
        if (paths[k].isEmpty())
            continue;
        in.spectra[k] = in.readSpectrum(paths[k]);
        if (!in.spectra[k].valid()) {
            const QString why = in.spectra[k].readError;
            fail(BatchJob::InputFileProblem, job.jobPath + ": " + places[k] + ": could not be loaded: " + paths[k] +
                                                 (why.isEmpty() ? QString() : " (" + why + ")"));
            return false;
        }
        // Intensities the rules read without complaint but that the user should know of.
        const QString warning = in.spectra[k].data->warning();
        if (!warning.isEmpty())
            warn(warning);
    }

    // Every row starts with no file energy (NaN), so energyMismatch skips rows whose file has no
    // usable ENERGY line.
    std::fill(std::begin(fileEnergies), std::end(fileEnergies), qQNaN());
    // The count of rows with a file lets the progress lines say "file 2 of 5".
    int images = 0;
    for (const BatchJob::Row &row : job.rows)
        images += row.image.isEmpty() ? 0 : 1;
    for (int i = 0, image = 0; i < job.rows.size(); ++i) {
        const QString &path = job.rows[i].image;
        if (path.isEmpty())
            continue;
        ++image;
        // Only files of at least kLargeFileBytes get progress lines and timing.
        const bool large = QFileInfo(path).size() >= kLargeFileBytes;
        QElapsedTimer timer;
        timer.start();
        if (large)
            progress(image, images,
                     QString("reading 2-D file %1 of %2, %3 (%4 MB)")
                         .arg(image)
                         .arg(images)
                         .arg(path)
                         .arg(QFileInfo(path).size() / (1024 * 1024)));
        RowInput &row = in.rows[i];
        auto data = std::make_shared<A2DData>();
        // An "ENERGY" comment moves the row to its energy, as it moves the window's row.
        data->readFile(path, [this, &row, i](const QString &energy) {
            row.hasEnergy = !energy.trimmed().isEmpty();
            row.energy = energy.toDouble();
            bool ok = false;
            const double value = energy.toDouble(&ok);
            fileEnergies[i] = ok && std::isfinite(value) ? value : qQNaN();
        });
        if (large)
            progress(image, images,
                     QString("read %1 x %2 pixels in %3 s").arg(data->nx).arg(data->ny).arg(timer.elapsed() / 1000.0));
        // A read error is checked before the image test, so a broken file reports its own error
        // rather than "not 2-D data".
        if (!data->readError.isEmpty()) {
            fail(BatchJob::InputFileProblem,
                 job.jobPath + QString(": rows[%1].image (row %2): %3").arg(i).arg(i + 1).arg(data->readError));
            return false;
        }
        if (!data->hasImage()) {
            fail(BatchJob::InputFileProblem,
                 job.jobPath +
                     QString(": rows[%1].image (row %2): not 2-D data (it needs \"AXIS\" comments for axes 0 and 1 "
                             "and data lines): %3")
                         .arg(i)
                         .arg(i + 1)
                         .arg(path));
            return false;
        }
        const QString counts = data->countWarning(i + 1);
        if (!counts.isEmpty())
            warn(counts);
        row.imagePath = path;
        row.image = std::move(data);
    }

    // Given rows take precedence over the stack. They replace the image of each row they cover,
    // including rows that were just filled from 2-D files.
    if (!givenRows.isEmpty())
        fillFromGivenRows(in);
    else if (job.stack.given && !fillFromStack(in))
        return false;

    // The energies last, since a 2-D file's ENERGY line moves its row.
    JobInputs::applyEnergies(job, in);
    // The rows' fields as the window fills them once the spectra and energies are in.
    Analysis::sampleRows(in);
    return true;
}

// Returns an empty string when the energies agree. Example: a job energy of 7100 eV against an
// ENERGY line of 7125 eV is 25 eV apart, more than kNearestTolerance of 10, so the run is refused.
// The test is written as !(diff <= tolerance) so a NaN row energy is refused as well.
QString BatchRun::energyMismatch(const AnalysisInputs &in) const
{
    // The job's energy wins over a 2-D file's ENERGY line, but not when the two are so far
    // apart that the image cannot have been measured at the row's energy (rows swapped or
    // reversed against their files): the rows would sample the spectra at the wrong energies.
    for (int i = 0; i < job.rows.size() && i < AnalysisInputs::kRowCount; ++i) {
        // Only rows where the job sets an energy and the file gave a finite one can disagree.
        if (!job.rows[i].energy.given || !std::isfinite(fileEnergies[i]))
            continue;
        if (!(std::abs(in.rows[i].energy - fileEnergies[i]) <= BatchJob::kNearestTolerance))
            return QString("rows[%1].energy (row %2): %3 eV, but its image's ENERGY line says %4 eV, more than %5 eV "
                           "away (rows in another order than their files?)")
                .arg(i)
                .arg(i + 1)
                .arg(in.rows[i].energy)
                .arg(fileEnergies[i])
                .arg(BatchJob::kNearestTolerance);
    }
    return QString();
}

// openStack reads only the stack's description and picks one frame per row; readFrames then reads
// those frames. Frame i fills row i with its image and, like an ENERGY line, its energy.
bool BatchRun::fillFromStack(AnalysisInputs &in)
{
    ImageStack stack;
    QVector<int> frames;
    BatchJob::Failure failure;
    if (!job.openStack(stack, frames, failure)) {
        fail(failure.code, job.jobPath + ": " + failure.text());
        return false;
    }
    // The name is the HDF5 or multi-page file, or, for TIFF pairs, the first sample file.
    const QString name = stack.file.isEmpty() ? stack.sampleFiles.value(0) : stack.file;
    // "Large" is judged on one frame's pixels, in 64 bits.
    const bool large = qint64(stack.nx) * stack.ny >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(0, 1,
                 QString("reading %1 frames of %2 x %3 pixels from %4")
                     .arg(frames.size())
                     .arg(stack.nx)
                     .arg(stack.ny)
                     .arg(name));
    QVector<StackRow> rows;
    QString error;
    if (!ImageStacks::readFrames(stack, frames, rows, &error)) {
        fail(BatchJob::InputFileProblem, job.jobPath + ": stack: " + error);
        return false;
    }
    if (large)
        progress(1, 1, QString("read in %1 s").arg(timer.elapsed() / 1000.0));
    // Each frame fills its row as a 2-D file does: the image and, as its ENERGY line, the energy.
    for (int i = 0; i < rows.size(); ++i) {
        RowInput &row = in.rows[i];
        row.hasEnergy = true;
        row.energy = rows[i].energy;
        row.image = rows[i].data;
        // For TIFF pairs each row points at the sample file of its own frame; otherwise every row
        // names the one stack file.
        row.imagePath = stack.source == ImageStack::Source::TiffPairs ? stack.sampleFiles.value(rows[i].frame) : name;
    }
    return true;
}

// A non-finite given energy leaves the row's energy as it was. The image is always replaced, and
// at most kRowCount rows are filled.
void BatchRun::fillFromGivenRows(AnalysisInputs &in) const
{
    for (int i = 0; i < givenRows.size() && i < AnalysisInputs::kRowCount; ++i) {
        RowInput &row = in.rows[i];
        if (std::isfinite(givenRows[i].energy)) {
            row.hasEnergy = true;
            row.energy = givenRows[i].energy;
        }
        row.image = givenRows[i].data;
        row.imagePath = givenOrigins.value(i);
    }
}

// The edges are aligned on a temporary Analysis of the current inputs. The shift is stored for the
// spectrum the result names, and the rows are then resampled so they read the moved spectrum.
bool BatchRun::align(AnalysisInputs &in)
{
    const AlignResult r = Analysis(in).alignEdges(job.alignSpectrum, job.alignReference);
    printStep("align edges", r.messages);
    if (!r.ok()) {
        fail(BatchJob::NotPossible, "the edges cannot be aligned" + lastOf(r.messages));
        return false;
    }
    out << "result: shift = " << typed(r.shift) << " eV\n";
    // The rows read the aligned spectrum anew, as the window refills them.
    in.shifts[r.spectrum] = r.shift;
    Analysis::sampleRows(in);
    return true;
}

// The result stays in the member registration, which write() uses to record the registration in
// the HDF5 export.
bool BatchRun::registerImages(AnalysisInputs &in)
{
    QElapsedTimer timer;
    timer.start();
    progress(0, 1, "registering the rows' images");
    registration = Registration::run(in, job.registration);
    progress(1, 1, QString("registered in %1 s").arg(timer.elapsed() / 1000.0));
    printStep("registration", registration.messages);
    if (!registration.ok()) {
        fail(BatchJob::NotPossible, "the images cannot be registered" + lastOf(registration.messages));
        return false;
    }
    // The replaces tidy up empty units: "(2 , 3 )" becomes "(2, 3)".
    for (const RegistrationChoice::RowShift &s : qAsConst(registration.shifts))
        out << QString("result: row %1: dx = %2, dy = %3 pixels (%4 %5, %6 %7)")
                   .arg(s.row)
                   .arg(typed(s.shift.dx), typed(s.shift.dy), typed(s.shift.dx * registration.xStep),
                        registration.xUnit, typed(s.shift.dy * registration.yStep), registration.yUnit)
                   .replace(" ,", ",")
                   .replace(" )", ")")
            << '\n';
    summary.registrationReference = registration.referenceRow;
    summary.registrationShifts = registration.shiftsText();
    return true;
}

// The result is kept for the plots. The summary is set before the ok check, so a refused point
// method still reaches it.
bool BatchRun::pointMethod(const Analysis &analysis)
{
    pointResult = analysis.pointMethod();
    const PointResult &r = pointResult;
    summary.setPoint(r);
    printStep("point method", r.messages);
    if (!r.ok()) {
        fail(BatchJob::NotPossible, "the point method is not possible" + lastOf(r.messages));
        return false;
    }
    out << "result: " << r.flags.headed(r.text) << '\n';
    if (r.hasSigma)
        out << "result: " << r.sigmaText << '\n';
    return true;
}

// Kept for the plots like the point result; the valences go with it so the summary can turn the
// fit into a valence.
bool BatchRun::lcf(const Analysis &analysis)
{
    lcfResult = analysis.lcf();
    const LcfResult &r = lcfResult;
    summary.setLcf(r, analysis.inputs().valence1, analysis.inputs().valence2);
    printStep("LCF", r.messages);
    if (!r.ok()) {
        fail(BatchJob::NotPossible, "the LCF is not possible" + lastOf(r.messages));
        return false;
    }
    out << "result: " << r.flags.headed(r.text) << '\n';
    return true;
}

// pixels is the largest image among the rows in use.
bool BatchRun::map(const Analysis &analysis, MapResult &result)
{
    long long pixels = 0;
    for (const RowInput &row : analysis.inputs().rows)
        if (row.image && row.use)
            pixels = qMax(pixels, qint64(row.image->nx) * row.image->ny);
    // A size beyond any map is refused at once: no progress to tell of.
    const bool large = pixels >= kLargeMapPixels && pixels <= ValenceMap::kMaxPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(0, 1, QString("mapping %1 pixels").arg(pixels));
    result = analysis.map();
    if (large)
        progress(1, 1,
                 result.ok() ? QString("mapped in %1 s").arg(timer.elapsed() / 1000.0)
                             : QString("the map was refused"));

    printStep("map", result.messages);
    // The summary takes the map only when it has a size; a map that is not ok, or is empty, fails
    // the step.
    if (result.nx > 0 && result.ny > 0)
        summary.setMap(result);
    if (!result.ok() || result.nx <= 0 || result.ny <= 0) {
        fail(BatchJob::NotPossible, "the map is not possible" + lastOf(result.messages));
        return false;
    }
    // The valence of each pixel is derived from its a and the two valences; non-finite pixels are
    // counted and reported, not averaged.
    Range valence, thickness;
    for (const MapPoint &p : qAsConst(result.points)) {
        valence.add(valenceOf(p.a, result.valence1, result.valence2));
        thickness.add(p.t);
    }
    out << QString("result: %1 x %2 pixels; %3; %4")
               .arg(result.nx)
               .arg(result.ny)
               .arg(valence.text("valence"), thickness.text("t/ts"));
    if (valence.notFinite > 0)
        out << QString("; %1 pixels without a finite valence").arg(valence.notFinite);
    out << '\n';
    if (!result.sigmaA.isEmpty()) {
        Range sigmaValence, sigmaT;
        // sigma(valence) is sigmaA scaled by the valence gap; with valences 2 and 3 and sigmaA
        // 0.05 it is 0.05.
        const double scale = std::abs(result.valence1 - result.valence2);
        for (int i = 0; i < result.sigmaA.size(); ++i) {
            sigmaValence.add(scale * result.sigmaA[i]);
            sigmaT.add(result.sigmaT[i]);
        }
        out << QString("result: %1; %2").arg(sigmaValence.text("sigma(valence)"), sigmaT.text("sigma(t/ts)"));
        if (sigmaValence.notFinite > 0)
            out << QString("; %1 pixels without a known sigma").arg(sigmaValence.notFinite);
        out << '\n';
    }
    return true;
}

// Adds the map file and any exports to set without touching the disk. refuse prints the step, sets
// the failure and returns false.
bool BatchRun::write(const Analysis &analysis, const MapResult &result, ResultSet &set, QVector<FileStep> &steps)
{
    FileStep step{"write", {}, {}};
    auto refuse = [&](const QString &why) {
        printStep(step.title, {why});
        fail(BatchJob::NotPossible, "the results could not be written: " + why);
        return false;
    };
    if (!result.ok() || result.nx <= 0 || result.ny <= 0)
        return refuse(
            QCoreApplication::translate("FourPs", "Nothing was written: there is no map of the current settings."));
    // Only the paths this step adds, counted from here, are listed as its files.
    const int before = set.paths().size();
    if (!job.writePath.isEmpty())
        MapResults::addTo(set, job.writePath, result.header, result.nx, result.ny, result.points, result.valence1,
                          result.valence2, result.histA, result.histT);
    if (job.exports.given()) {
        // The pixel axes of the map's images give the units and the TIFF's scale.
        ImageAxis xAxis, yAxis;
        // The axes come from the first row in use that has an image; without one they keep their
        // defaults.
        for (const RowInput &row : analysis.inputs().rows) {
            if (row.use && row.image) {
                xAxis = row.image->xAxis;
                yAxis = row.image->yAxis;
                break;
            }
        }
        QString error;
        try {
            // The maps with their sigma planes when the map has them.
            const MapPictureData maps = MapImageFiles::pictureData(result);
            if (!job.exports.hdf5.isEmpty()) {
                // The registration is written into the HDF5 file only when the job asked for one.
                const auto registered = [this](qint64 file) {
                    return !job.registration.given || Registration::writeHdf5(file, job.registration, registration);
                };
                const QByteArray bytes = MapExport::hdf5Bytes(
                    job.exports.hdf5, maps, xAxis.unit, yAxis.unit, QString::fromUtf8(job.text), zendrelVersion(),
                    job.exports.float64 ? MapExport::Precision::Float64 : MapExport::Precision::Float32, &error,
                    lcfMapPlanes(), registered);
                if (bytes.isEmpty())
                    return refuse(error);
                set.add(job.exports.hdf5, bytes);
            }
            if (!job.exports.tiff.isEmpty()) {
                QVector<MapExport::FloatPlane> pages = MapExport::planes(maps);
                // The LCF map planes follow the map planes as extra float pages.
                for (const MapExport::DoublePlane &plane : lcfMapPlanes())
                    pages.append({plane.name, std::vector<float>(plane.values.begin(), plane.values.end())});
                const QByteArray bytes =
                    MapExport::tiffBytes(result.nx, result.ny, pages, std::abs(xAxis.step), xAxis.unit, &error);
                if (bytes.isEmpty())
                    return refuse(error);
                set.add(job.exports.tiff, bytes);
            }
        } catch (const std::bad_alloc &) {
            return refuse("not enough memory to make the exported maps");
        }
    }
    step.files = set.paths().mid(before);
    // With exports every added file is named; otherwise the message names the map file and its two
    // histogram files as Analysis::resultFiles gives them.
    if (job.exports.given()) {
        step.messages.append(QCoreApplication::translate("FourPs", "Written: %1.").arg(step.files.join(", ")));
    } else {
        const QStringList names = Analysis::resultFiles(job.writePath);
        step.messages.append(
            QCoreApplication::translate("FourPs", "Written: %1, %2 and %3.").arg(names[0], names[1], names[2]));
    }
    steps.append(step);
    return true;
}

// Errors are gathered in step.messages instead of returning at once, so the bad_alloc handler and
// the failure report share one path.
bool BatchRun::writeImages(const Analysis &analysis, const MapResult &result, ResultSet &set, QVector<FileStep> &steps)
{
    FileStep step{"map images", {}, {}};
    QString error;
    try {
        const MapPictureData data = MapImageFiles::pictureData(result);
        if (!job.mapTiffPath.isEmpty()) {
            double size = 0;
            QString unit;
            // pixelSize gives the TIFF's pixel scale and unit.
            MapImageFiles::pixelSize(data, size, unit);
            const QByteArray bytes =
                MapExport::tiffBytes(data.nx, data.ny, MapExport::planes(data), size, unit, &error);
            if (bytes.isEmpty())
                step.messages.append(QFileInfo(job.mapTiffPath).fileName() + ": " + error);
            else
                set.add(job.mapTiffPath, bytes);
        }
        // A failed TIFF leaves a message, so the picture is not drawn after it.
        if (step.messages.isEmpty() && !job.mapPicturePath.isEmpty()) {
            MapPictureData shown = data;
            // A picture of an LCF quantity shows the LCF map made in this run.
            if (lcfMapped && int(job.picture.quantity) >= int(MapQuantity::LcfA))
                shown.lcf = std::make_shared<const LcfMapResult>(lcfMaps);
            const HistogramSettings &h = analysis.inputs().valenceHistogram;
            const MapPicture::Settings settings =
                job.picture.settings(shown, {std::min(h.from, h.to), std::max(h.from, h.to)});
            // drawPicture may be unset; that becomes a failure message rather than a call.
            const QByteArray bytes = drawPicture ? drawPicture(shown, settings, &error) : QByteArray();
            if (!drawPicture)
                step.messages.append("this program cannot draw the map picture");
            else if (bytes.isEmpty())
                step.messages.append(error);
            else
                set.add(job.mapPicturePath, bytes);
        }
    } catch (const std::bad_alloc &) {
        step.messages.append("not enough memory to make the map images");
    }
    if (!step.messages.isEmpty()) {
        printStep(step.title, step.messages);
        fail(BatchJob::NotPossible, "the map images could not be written" + lastOf(step.messages));
        return false;
    }
    // Files are listed only once both images have been made.
    for (const QString &path : {job.mapTiffPath, job.mapPicturePath})
        if (!path.isEmpty())
            step.files.append(path);
    steps.append(step);
    return true;
}

// Plots are drawn by savePlots into set. Inputs for steps that did not run are left null, and the
// map is passed only when it is valid.
bool BatchRun::plots(const Analysis &analysis, const MapResult *map, ResultSet &set, QVector<FileStep> &steps)
{
    FileStep step{"plots", {}, {}};
    QString error;
    const int before = set.paths().size();
    if (!savePlots) {
        step.messages.append("this program cannot draw the plots");
    } else {
        PlotInput input;
        input.job = &job;
        input.analysis = &analysis;
        // A step that ran was done: a refused one ends the run before the plots.
        input.point = job.runPointMethod ? &pointResult : nullptr;
        input.lcf = job.runLcf ? &lcfResult : nullptr;
        input.map = map && map->ok() ? map : nullptr;
        try {
            if (!savePlots(input, set, error))
                step.messages.append(error);
        } catch (const std::bad_alloc &) {
            step.messages.append("not enough memory to draw the plots");
        }
    }
    if (!step.messages.isEmpty()) {
        printStep(step.title, step.messages);
        fail(BatchJob::NotPossible, "the plots could not be saved" + lastOf(step.messages));
        return false;
    }
    step.files = set.paths().mid(before);
    steps.append(step);
    return true;
}

// Writes every collected file in one go, honouring overwrite, then prints each step's messages and
// files in step order. The summary's file list comes from the "write" step.
bool BatchRun::writeAll(const ResultSet &set, const QVector<FileStep> &steps, long long pixels)
{
    // The plot folder is made when the files go into it; it stays should the set then fail.
    if (!job.plotFolder.isEmpty() && !QDir().mkpath(job.plotFolder)) {
        const QString why = QString("cannot make the folder %1").arg(job.plotFolder);
        printStep("plots", {why});
        fail(BatchJob::NotPossible, "the plots could not be saved: " + why);
        return false;
    }
    const QStringList paths = set.paths();
    // pixels is nx * ny of the map, which is 0 when no map ran, so no progress is shown then.
    const bool large = pixels >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(0, 1, "writing " + paths.value(0));
    QString error;
    QStringList written;
    const bool ok = set.write(job.overwrite, error, written);
    if (large)
        progress(1, 1, QString("written in %1 s").arg(timer.elapsed() / 1000.0));
    if (!ok) {
        // Nothing was replaced: the set is written whole or not at all.
        printStep("write", {error});
        fail(BatchJob::NotPossible, "the results could not be written: " + error.simplified());
        return false;
    }
    for (const FileStep &step : steps) {
        printStep(step.title, step.messages);
        for (const QString &f : step.files)
            out << "result: " << f << '\n';
        if (step.title == "write")
            summary.files = step.files;
    }
    return true;
}

// Prints "[title]" and then one "message:" line per message, with simplified() folding line breaks
// into spaces.
void BatchRun::printStep(const QString &title, const QStringList &messages)
{
    out << '[' << title << "]\n";
    for (const QString &m : messages)
        out << "message: " << m.simplified() << '\n';
    out.flush();
}

// Keeps the text in failure and flushes out first so the step output comes before the error line.
// The code is returned so callers can return fail(...) directly.
int BatchRun::fail(BatchJob::ExitCode code, const QString &text)
{
    failure = text;
    out.flush();
    err << "zendrel-batch: " << samplePrefix() << text << '\n';
    err.flush();
    return code;
}

// Warnings go to err only and do not change the exit code.
void BatchRun::warn(const QString &text)
{
    err << "zendrel-batch: " << samplePrefix() << "warning: " << text << '\n';
    err.flush();
}

// Goes through work so that the connection made in the constructor prints it, or drops it when
// quiet.
void BatchRun::progress(int step, int steps, const QString &text)
{
    work.report(step, steps, text);
}

// In a series each err line starts with "sample <name>: "; a single job has no prefix.
QString BatchRun::samplePrefix() const
{
    return sampleName.isEmpty() ? QString() : "sample " + sampleName + ": ";
}
