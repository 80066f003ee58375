/*
 * Reads chosen frames of an image stack and prepares them for the rows, with the per-pixel
 * absorbance and variance planes, frame picking, an energy list file and a memory budget.
 * readFrames checks the frame list first, hands the read to the HDF5 or TIFF reader by source,
 * then swaps each row's image for a copy that carries the header a map file repeats. toAbsorbance
 * and countVariances split each plane into contiguous slices, one per part ParallelParts runs,
 * each part writing only its own slice. memoryBudget takes the smaller of physical memory and the
 * address-space limit, and overBudget turns it into a refusal message.
 */
#include "imagestack.h"

#include <QLocale>

#include "countingnoise.h"
#include "hdf5stack.h"
#include "parallelparts.h"
#include "tiffstack.h"
#include "threadpolicy.h"
#include "vectorstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>
#include <cmath>
#include <thread>

void ImageStacks::toAbsorbance(QVector<double> &plane, const QVector<double> &flat, const QVector<double> &dark)
{
    const size_t n = size_t(plane.size());
    double *const values = plane.data();
    const double *const flats = flat.constData();
    // Without a dark image every pixel's dark value is 0.
    const double *const darks = dark.isEmpty() ? nullptr : dark.constData();
    const int parts = ThreadPolicy::threads(qint64(n), qint64(1) << 16);
    ParallelParts::run(parts, [&](int i) {
        // The parts cover 0 .. n - 1 without gaps or overlap, the last ending at n exactly: n =
        // 10, parts = 3 gives 0..3, 3..6 and 6..10.
        const size_t begin = n * size_t(i) / size_t(parts), end = n * size_t(i + 1) / size_t(parts);
        for (size_t k = begin; k < end; ++k)
            values[k] = absorbance(values[k], flats[k], darks ? darks[k] : 0.0);
    });
}

void ImageStacks::countVariances(const QVector<double> &sample, const QVector<double> &flat,
                                 const QVector<double> &dark, double flatImages, double darkImages,
                                 QVector<double> &variances)
{
    const size_t n = size_t(sample.size());
    MemoryAdvice::resize(variances, qint64(n));
    double *const out = variances.data();
    const double *const samples = sample.constData();
    const double *const flats = flat.constData();
    const double *const darks = dark.isEmpty() ? nullptr : dark.constData();
    const int parts = ThreadPolicy::threads(qint64(n), qint64(1) << 16);
    ParallelParts::run(parts, [&](int i) {
        const size_t begin = n * size_t(i) / size_t(parts), end = n * size_t(i + 1) / size_t(parts);
        // Without a dark image the dark value 0 and a dark image count of 1 go to
        // flatFieldVariance, whatever darkImages holds.
        for (size_t k = begin; k < end; ++k)
            out[k] = CountingNoise::flatFieldVariance(samples[k], flats[k], darks ? darks[k] : 0.0, flatImages,
                                                      darks ? darkImages : 1.0);
    });
}

QVector<int> ImageStacks::nearestFrames(const QVector<double> &energies, const QVector<double> &wanted)
{
    QVector<int> frames;
    if (energies.isEmpty())
        return frames;
    for (double e : wanted) {
        int best = 0;
        // Strict less-than keeps the first of equal distances: energies 700, 710, 720 and wanted
        // 705 give distances 5 and 5, so frame 0 is kept.
        for (int i = 1; i < energies.size(); ++i) {
            if (std::abs(energies[i] - e) < std::abs(energies[best] - e))
                best = i;
        }
        frames.append(best);
    }
    return frames;
}

QVector<int> ImageStacks::spreadFrames(int frames, int count)
{
    // A frame count of 0 or less, or a count of 0 or less, gives no frames; count never exceeds
    // frames or kMaxRows.
    count = std::clamp(std::min(count, frames), 0, kMaxRows);
    QVector<int> picked;
    for (int i = 0; i < count; ++i)
        picked.append(count == 1 ? 0 : int((qint64(i) * (frames - 1) + (count - 1) / 2) / (count - 1)));
    return picked;
}

bool ImageStacks::readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows,
                             QString *error)
{
    VectorState::clearUpper();
    // Messages name the first sample file for TIFF pairs and the stack file otherwise.
    const QString name = QFileInfo(stack.source == ImageStack::Source::TiffPairs && !stack.sampleFiles.isEmpty()
                                       ? stack.sampleFiles.first()
                                       : stack.file)
                             .fileName();
    auto fail = [&](const QString &what) {
        if (error)
            *error = name + ": " + what;
        return false;
    };
    // All checks come before any read, so a refused request leaves rows untouched.
    if (frames.size() > kMaxRows)
        return fail(QCoreApplication::translate("ImageStack", "%1 images chosen; a panel holds at most %2 rows")
                        .arg(frames.size())
                        .arg(kMaxRows));
    if (stack.energies.size() != stack.frames)
        return fail(QCoreApplication::translate("ImageStack", "no energies for the images"));
    for (int frame : frames) {
        if (frame < 0 || frame >= stack.frames)
            return fail(QCoreApplication::translate("ImageStack", "there is no image %1 among the %2")
                            .arg(frame)
                            .arg(stack.frames));
    }
    // TIFF pairs and multi-page TIFF both go to TiffStack.
    const bool read = stack.source == ImageStack::Source::Hdf5 ? Hdf5Stack::readFrames(stack, frames, rows, error)
                                                               : TiffStack::readFrames(stack, frames, rows, error);
    if (!read)
        return false;
    // The header a 2-D file of the frame would have, which the map file repeats: where the
    // image came from, the two axes and the energy. The copy shares the plane.
    for (StackRow &row : rows) {
        // Rows the reader left without an image keep no header.
        if (!row.data)
            continue;
        // The source is the sample file's name for TIFF pairs; otherwise the stack file's name
        // with the frame number or, when frames are separate datasets, that dataset's name in
        // brackets, such as "scan.h5 [3]".
        const QString source =
            stack.source == ImageStack::Source::TiffPairs ? QFileInfo(stack.sampleFiles.value(row.frame)).fileName()
            : stack.frameDatasets.isEmpty()
                ? QString("%1 [%2]").arg(QFileInfo(stack.file).fileName()).arg(row.frame)
                : QString("%1 [%2]").arg(QFileInfo(stack.file).fileName(), stack.frameDatasets.value(row.frame));
        // The row holds a pointer to const data, so the header goes on a new copy that then
        // replaces the pointer.
        auto withHeader = std::make_shared<A2DData>(*row.data);
        withHeader->comments = headerOf(source, *row.data, row.energy);
        row.data = std::move(withHeader);
    }
    return true;
}

QStringList ImageStacks::headerOf(const QString &source, const A2DData &image, double energy)
{
    const auto axis = [&](int which, const char *name, const ImageAxis &a, int count) {
        // Gives lines such as "# AXIS 0 : X [um] n= 512"; an empty unit leaves "[]".
        return QString("# AXIS %1 : %2 [%3] n= %4").arg(which).arg(QLatin1String(name), a.unit).arg(count);
    };
    return {"# image stack " + source, axis(0, "X", image.xAxis, image.nx), axis(1, "Y", image.yAxis, image.ny),
            "# ENERGY = " + QString::number(energy, 'g', QLocale::FloatingPointShortest)};
}

bool ImageStacks::readEnergyList(const QString &path, EnergyUnit unit, QVector<double> &energies, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = name + ": " + QCoreApplication::translate("ImageStack", "cannot be opened");
        return false;
    }
    QVector<double> values;
    int lineNumber = 0;
    // A list of energies is short; a file of megabytes is not one.
    constexpr qint64 kMostBytes = 1 << 20;
    // The size is checked before any line is read.
    if (file.size() > kMostBytes) {
        if (error)
            *error = name + ": " + QCoreApplication::translate("ImageStack", "is too large for a list of energies");
        return false;
    }
    // Values are stored in eV: "7.112" read in keV becomes 7112.
    const double scale = unit == EnergyUnit::KiloElectronVolt ? 1000 : 1;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        bool ok = false;
        const double e = line.toDouble(&ok);
        // Lines that are not numbers, and infinite or not-a-number values, stop the read at that
        // line with at most 40 of its characters quoted.
        if (!ok || !std::isfinite(e)) {
            if (error)
                *error = name + ": " +
                         QCoreApplication::translate("ImageStack", "line %1: expected an energy, found \"%2\"")
                             .arg(lineNumber)
                             .arg(line.left(40));
            return false;
        }
        values.append(e * scale);
    }
    if (values.isEmpty()) {
        if (error)
            *error = name + ": " + QCoreApplication::translate("ImageStack", "holds no energies");
        return false;
    }
    // energies is changed only when the whole file has been read without error.
    energies = values;
    return true;
}

qint64 ImageStacks::memoryBudget()
{
    double bytes = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
    struct rlimit limit = {};
    // With a limit set, the smaller of the two counts; when the physical figure is not positive,
    // the limit alone.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = bytes > 0 ? std::min(bytes, double(limit.rlim_cur)) : double(limit.rlim_cur);
    // With neither figure positive there is no budget, and every read fits.
    if (!(bytes > 0))
        return std::numeric_limits<qint64>::max();
    // 16 GiB of memory gives a budget of 12 GiB.
    return qint64(bytes * 0.75);
}

QString ImageStacks::overBudget(double bytes)
{
    const qint64 budget = memoryBudget();
    if (bytes <= double(budget))
        return {};
    // Both figures are in units of 1024 * 1024 bytes, truncated.
    return QCoreApplication::translate("ImageStack", "the images need %1 MB, more than the %2 MB they may take here")
        .arg(qint64(bytes / (1024 * 1024)))
        .arg(budget / (1024 * 1024));
}
