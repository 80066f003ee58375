#include "batchrun.h"

#include "mapimagefiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <cmath>

#include "a2ddata.h"
#include "axafsdata.h"
#include "valence.h"

namespace {

// A number of the job as the user would type it: the shortest text that reads back as
// exactly that number, so the model computes with the job's own value.
QString typed(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void set(double &field, const BatchJob::Number &n)
{
    if (n.given)
        field = n.value;
}

void set(HistogramSettings &h, const BatchJob::Histogram &job)
{
    set(h.from, job.from);
    set(h.to, job.to);
    if (job.boxes.given)
        h.boxes = typed(job.boxes.value);
}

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
}

int BatchRun::exec()
{
    AnalysisInputs in;
    if (!fill(in))
        return BatchJob::InputFileProblem;
    const Analysis analysis(std::move(in));
    if (verbose) {
        QStringList rows;
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
            const RowInput &r = analysis.inputs().rows[i];
            QStringList muts;
            for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
                muts.append(r.hasMut[k] ? QString::number(r.mut[k], 'g', 6) : QString("-"));
            rows.append(QString("row %1: %2 eV, mut %3").arg(i + 1).arg(r.hasEnergy ? typed(r.energy) : QString("-"),
                                                                       muts.join(' ')));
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
    if ((job.runMap || !job.writePath.isEmpty() || images) && !map(analysis, result))
        return BatchJob::NotPossible;
    if (!job.writePath.isEmpty() && !write(result))
        return BatchJob::NotPossible;
    if (images && !writeImages(analysis, result))
        return BatchJob::NotPossible;
    out.flush();
    return BatchJob::Ok;
}

bool BatchRun::fill(AnalysisInputs &in)
{
    set(in.edgeEnergy, job.edgeEnergy);
    set(in.preEdgeEnd, job.preEdgeEnd);
    set(in.postEdgeStart, job.postEdgeStart);
    set(in.valence1, job.valence1);
    set(in.valence2, job.valence2);
    set(in.valenceHistogram, job.valenceHistogram);
    set(in.thicknessHistogram, job.thicknessHistogram);
    if (job.vicReferences.given)
        in.vicReferences = job.vicReferences.value;
    if (job.vicTarget.given)
        in.vicTarget = job.vicTarget.value;
    if (job.vicLine1.given)
        in.vicLine1 = job.vicLine1.value;
    if (job.tRatioTypeGiven)
        in.tRatioType = TRatioType(int(job.tRatioType));
    if (job.backgroundExact.given)
        in.backgroundExact = job.backgroundExact.value;
    if (job.rowsGiven) {
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
            const BatchJob::Row row = i < job.rows.size() ? job.rows[i] : BatchJob::Row();
            in.rows[i].use = row.use;
            in.rows[i].tRatio = row.tRatio;
            in.rows[i].vPoint = row.vPoint;
        }
    }

    // The spectra are read with the job's fit limits, as the window fits them.
    const QString paths[] = {job.reference1, job.reference2, job.target, job.blank};
    const char *const places[] = {"spectra.reference1", "spectra.reference2", "spectra.target", "spectra.blank"};
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        if (paths[k].isEmpty())
            continue;
        in.spectra[k] = in.readSpectrum(paths[k]);
        if (!in.spectra[k].valid()) {
            const QString why = in.spectra[k].readError;
            fail(BatchJob::InputFileProblem, job.jobPath + ": " + places[k] + ": could not be loaded: " + paths[k]
                                                 + (why.isEmpty() ? QString() : " (" + why + ")"));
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
            progress(QString("reading 2-D file %1 of %2, %3 (%4 MB)")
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
            progress(QString("read %1 x %2 pixels in %3 s").arg(data->nx).arg(data->ny).arg(timer.elapsed() / 1000.0));
        if (!data->readError.isEmpty()) {
            fail(BatchJob::InputFileProblem,
                 job.jobPath + QString(": rows[%1].image (row %2): %3").arg(i).arg(i + 1).arg(data->readError));
            return false;
        }
        if (!data->hasImage()) {
            fail(BatchJob::InputFileProblem,
                 job.jobPath + QString(": rows[%1].image (row %2): not 2-D data (it needs \"AXIS\" comments for axes 0 and 1 "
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

    // The energies last, since a 2-D file's ENERGY line moves its row.
    for (int i = 0; i < job.rows.size(); ++i) {
        if (!job.rows[i].energy.given)
            continue;
        in.rows[i].hasEnergy = true;
        in.rows[i].energy = job.rows[i].energy.value;
    }
    // The rows' fields as the window fills them once the spectra and energies are in.
    Analysis::sampleRows(in);
    return true;
}

bool BatchRun::pointMethod(const Analysis &analysis)
{
    const PointResult r = analysis.pointMethod();
    printStep("point method", r.messages);
    if (!r.ok()) {
        fail(BatchJob::NotPossible, "the point method is not possible" + lastOf(r.messages));
        return false;
    }
    out << "result: " << r.text << '\n';
    return true;
}

bool BatchRun::lcf(const Analysis &analysis)
{
    const LcfResult r = analysis.lcf();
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
    const bool large = pixels >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(QString("mapping %1 pixels").arg(pixels));
    result = analysis.map();
    if (large)
        progress(QString("mapped in %1 s").arg(timer.elapsed() / 1000.0));

    printStep("map", result.messages);
    if (!result.ok() || result.nx <= 0 || result.ny <= 0) {
        fail(BatchJob::NotPossible, "the map is not possible" + lastOf(result.messages));
        return false;
    }
    Range valence, thickness;
    for (const MapPoint &p : qAsConst(result.points)) {
        valence.add(valenceOf(p.a, result.valence1, result.valence2));
        thickness.add(p.t);
    }
    out << QString("result: %1 x %2 pixels; %3; %4").arg(result.nx).arg(result.ny)
               .arg(valence.text("valence"), thickness.text("t/ts"));
    if (valence.notFinite > 0)
        out << QString("; %1 pixels without a finite valence").arg(valence.notFinite);
    out << '\n';
    return true;
}

bool BatchRun::write(const MapResult &result)
{
    const bool large = qint64(result.nx) * result.ny >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress("writing " + job.writePath);
    const WriteResult w = Analysis::write(job.writePath, result, job.overwrite);
    if (large)
        progress(QString("written in %1 s").arg(timer.elapsed() / 1000.0));

    printStep("write", w.messages);
    if (!w.ok()) {
        // Nothing was replaced: the set is written whole or not at all.
        fail(BatchJob::NotPossible, "the results could not be written" + lastOf(w.messages));
        return false;
    }
    for (const QString &f : w.written)
        out << "result: " << f << '\n';
    return true;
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
        const MapPicture::Settings settings = MapImageFiles::defaultSettings(data, h.from, h.to);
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

void BatchRun::printStep(const QString &title, const QStringList &messages)
{
    out << '[' << title << "]\n";
    for (const QString &m : messages)
        out << "message: " << m.simplified() << '\n';
    out.flush();
}

int BatchRun::fail(BatchJob::ExitCode code, const QString &text)
{
    out.flush();
    err << "zendrel-batch: " << text << '\n';
    err.flush();
    return code;
}

void BatchRun::warn(const QString &text)
{
    err << "zendrel-batch: warning: " << text << '\n';
    err.flush();
}

void BatchRun::progress(const QString &text)
{
    if (quiet)
        return;
    err << "zendrel-batch: " << text << '\n';
    err.flush();
}
