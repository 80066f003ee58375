#include "batchrun.h"

#include <QCoreApplication>
#include <QDir>
#include "mapimagefiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <cmath>

#include "a2ddata.h"
#include "axafsdata.h"
#include "imagestack.h"
#include "jobinputs.h"
#include "mapexport.h"
#include "mapresults.h"
#include "resultset.h"
#include "valence.h"
#include "zendrelversion.h"

namespace {

using JobInputs::typed;

QString lastOf(const QStringList &messages)
{
    return messages.isEmpty() ? QString() : ": " + messages.last();
}

// Minimum, maximum and mean of the finite values; the others are counted apart.
struct Range
{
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
    QString text(const QString &name) const
    {
        if (count == 0)
            return name + " not a number";
        return QString("%1 %2 to %3, mean %4").arg(name).arg(min).arg(max).arg(sum / count);
    }
    double min = 0, max = 0, sum = 0;
    long long count = 0;
    long long notFinite = 0;
};

} // namespace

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

int BatchRun::exec()
{
    AnalysisInputs in;
    if (!fill(in))
        return BatchJob::InputFileProblem;
    if (job.alignGiven && !align(in))
        return BatchJob::NotPossible;
    const Analysis analysis(std::move(in));
    summary.setShifts(analysis.inputs());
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
    const bool images = !job.mapTiffPath.isEmpty() || !job.mapPicturePath.isEmpty();
    if ((job.runMap || !job.resultFiles().isEmpty() || images) && !map(analysis, result))
        return BatchJob::NotPossible;
    if (!job.resultFiles().isEmpty() && !write(analysis, result))
        return BatchJob::NotPossible;
    if (images && !writeImages(analysis, result))
        return BatchJob::NotPossible;
    const bool mapped = job.runMap || !job.resultFiles().isEmpty() || images;
    if (!job.plotFolder.isEmpty() && !plots(analysis, mapped ? &result : nullptr))
        return BatchJob::NotPossible;
    out.flush();
    return BatchJob::Ok;
}

bool BatchRun::fill(AnalysisInputs &in)
{
    JobInputs::applySettings(job, in);

    // The spectra are read with the job's fit limits, as the window fits them.
    const QString paths[] = {job.reference1, job.reference2, job.target, job.blank};
    const char *const places[] = {"spectra.reference1", "spectra.reference2", "spectra.target", "spectra.blank"};
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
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

    int images = 0;
    for (const BatchJob::Row &row : job.rows)
        images += row.image.isEmpty() ? 0 : 1;
    for (int i = 0, image = 0; i < job.rows.size(); ++i) {
        const QString &path = job.rows[i].image;
        if (path.isEmpty())
            continue;
        ++image;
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
        data->readFile(path, [&row](const QString &energy) {
            row.hasEnergy = !energy.trimmed().isEmpty();
            row.energy = energy.toDouble();
        });
        if (large)
            progress(image, images,
                     QString("read %1 x %2 pixels in %3 s").arg(data->nx).arg(data->ny).arg(timer.elapsed() / 1000.0));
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

    if (job.stack.given && !fillFromStack(in))
        return false;

    // The energies last, since a 2-D file's ENERGY line moves its row.
    JobInputs::applyEnergies(job, in);
    // The rows' fields as the window fills them once the spectra and energies are in.
    Analysis::sampleRows(in);
    return true;
}

bool BatchRun::fillFromStack(AnalysisInputs &in)
{
    ImageStack stack;
    QVector<int> frames;
    BatchJob::Failure failure;
    if (!job.openStack(stack, frames, failure)) {
        fail(failure.code, job.jobPath + ": " + failure.text());
        return false;
    }
    const QString name = stack.file.isEmpty() ? stack.sampleFiles.value(0) : stack.file;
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
        row.imagePath = stack.source == ImageStack::Source::TiffPairs ? stack.sampleFiles.value(rows[i].frame) : name;
    }
    return true;
}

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
    out << "result: " << r.text << '\n';
    if (r.hasSigma)
        out << "result: " << r.sigmaText << '\n';
    return true;
}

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
    out << "result: " << r.text << '\n';
    return true;
}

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
    if (result.nx > 0 && result.ny > 0)
        summary.setMap(result);
    if (!result.ok() || result.nx <= 0 || result.ny <= 0) {
        fail(BatchJob::NotPossible, "the map is not possible" + lastOf(result.messages));
        return false;
    }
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

bool BatchRun::write(const Analysis &analysis, const MapResult &result)
{
    const QString target = job.writePath.isEmpty() ? job.resultFiles().value(0) : job.writePath;
    const bool large = qint64(result.nx) * result.ny >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(0, 1, "writing " + target);
    const WriteResult w = job.exports.given() ? writeWithExports(analysis, result)
                                              : Analysis::write(job.writePath, result, job.overwrite);
    if (large)
        progress(1, 1, QString("written in %1 s").arg(timer.elapsed() / 1000.0));

    printStep("write", w.messages);
    if (!w.ok()) {
        // Nothing was replaced: the set is written whole or not at all.
        fail(BatchJob::NotPossible, "the results could not be written" + lastOf(w.messages));
        return false;
    }
    summary.files = w.written;
    for (const QString &f : w.written)
        out << "result: " << f << '\n';
    return true;
}

WriteResult BatchRun::writeWithExports(const Analysis &analysis, const MapResult &result)
{
    WriteResult w;
    auto refuse = [&w](const QString &why) {
        w.refusal = why;
        w.messages.append(why);
        return w;
    };
    if (!result.ok() || result.nx <= 0 || result.ny <= 0)
        return refuse(
            QCoreApplication::translate("FourPs", "Nothing was written: there is no map of the current settings."));

    // The pixel axes of the map's images give the units and the TIFF's scale.
    ImageAxis xAxis, yAxis;
    for (const RowInput &row : analysis.inputs().rows) {
        if (row.use && row.image) {
            xAxis = row.image->xAxis;
            yAxis = row.image->yAxis;
            break;
        }
    }
    ResultSet set;
    if (!job.writePath.isEmpty())
        MapResults::addTo(set, job.writePath, result.header, result.nx, result.ny, result.points, result.valence1,
                          result.valence2, result.histA, result.histT);
    // The maps with their sigma planes when the map has them.
    const MapPictureData maps = MapImageFiles::pictureData(result);
    QString error;
    if (!job.exports.hdf5.isEmpty()) {
        const QByteArray bytes = MapExport::hdf5Bytes(
            job.exports.hdf5, maps, xAxis.unit, yAxis.unit, QString::fromUtf8(job.text), zendrelVersion(),
            job.exports.float64 ? MapExport::Precision::Float64 : MapExport::Precision::Float32, &error);
        if (bytes.isEmpty())
            return refuse(error);
        set.add(job.exports.hdf5, [bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); });
    }
    if (!job.exports.tiff.isEmpty()) {
        const QByteArray bytes = MapExport::tiffBytes(result.nx, result.ny, MapExport::planes(maps),
                                                      std::abs(xAxis.step), xAxis.unit, &error);
        if (bytes.isEmpty())
            return refuse(error);
        set.add(job.exports.tiff, [bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); });
    }
    if (!set.write(job.overwrite, error, w.written))
        return refuse(error);
    w.messages.append(QCoreApplication::translate("FourPs", "Written: %1.").arg(w.written.join(", ")));
    return w;
}

bool BatchRun::writeImages(const Analysis &analysis, const MapResult &result)
{
    const MapPictureData data = MapImageFiles::pictureData(result);
    QStringList messages, written;
    bool ok = true;
    QString error;
    if (!job.mapTiffPath.isEmpty()) {
        if (MapImageFiles::writeTiff(job.mapTiffPath, data, &error))
            written.append(job.mapTiffPath);
        else
            messages.append(error);
        ok = error.isEmpty();
    }
    if (ok && !job.mapPicturePath.isEmpty()) {
        const HistogramSettings &h = analysis.inputs().valenceHistogram;
        const MapPicture::Settings settings =
            job.picture.settings(data, {std::min(h.from, h.to), std::max(h.from, h.to)});
        if (!writePicture)
            messages.append("this program cannot draw the map picture");
        else if (writePicture(job.mapPicturePath, data, settings, &error))
            written.append(job.mapPicturePath);
        else
            messages.append(error);
        ok = messages.isEmpty();
    }
    printStep("map images", messages);
    if (!ok) {
        fail(BatchJob::NotPossible, "the map images could not be written" + lastOf(messages));
        return false;
    }
    for (const QString &f : written)
        out << "result: " << f << '\n';
    return true;
}

bool BatchRun::plots(const Analysis &analysis, const MapResult *map)
{
    QStringList messages, written;
    QString error;
    if (!savePlots) {
        messages.append("this program cannot draw the plots");
    } else if (!QDir().mkpath(job.plotFolder)) {
        messages.append(QString("cannot make the folder %1").arg(job.plotFolder));
    } else {
        PlotInput input;
        input.job = &job;
        input.analysis = &analysis;
        // A step that ran was done: a refused one ends the run before the plots.
        input.point = job.runPointMethod ? &pointResult : nullptr;
        input.lcf = job.runLcf ? &lcfResult : nullptr;
        input.map = map && map->ok() ? map : nullptr;
        if (!savePlots(input, written, error))
            messages.append(error);
    }
    printStep("plots", messages);
    if (!messages.isEmpty()) {
        fail(BatchJob::NotPossible, "the plots could not be saved" + lastOf(messages));
        return false;
    }
    for (const QString &f : written)
        out << "result: " << f << '\n';
    return true;
}

void BatchRun::printStep(const QString &title, const QStringList &messages)
{
    out << '[' << title << "]\n";
    for (const QString &m : messages)
        out << "message: " << m.simplified() << '\n';
    out.flush();
}

int BatchRun::fail(BatchJob::ExitCode code, const QString &text)
{
    failure = text;
    out.flush();
    err << "zendrel-batch: " << samplePrefix() << text << '\n';
    err.flush();
    return code;
}

void BatchRun::warn(const QString &text)
{
    err << "zendrel-batch: " << samplePrefix() << "warning: " << text << '\n';
    err.flush();
}

void BatchRun::progress(int step, int steps, const QString &text)
{
    work.report(step, steps, text);
}

QString BatchRun::samplePrefix() const
{
    return sampleName.isEmpty() ? QString() : "sample " + sampleName + ": ";
}
