/*
 * Builds the map's export files entirely in memory and then hands the finished bytes to putFile,
 * which writes them as a ResultSet of one file. planes turns MapPoints into named float planes:
 * the four fixed ones, plus the sigma planes when the map has them. tiffBytes and tiffBytes64
 * check sizes and pass page pointers to the template tiffOf, which has libtiff write one directory
 * per page into a MemoryTiff buffer. hdf5Bytes fills one reused double buffer per dataset, then
 * writes the axes, the planes and the root attributes, and takes the file image only if every step
 * succeeded. Both paths read pixels past the end of the points vector as a default MapPoint, and
 * both report failure as an empty byte array or false, with a message.
 */
#include "mapexport.h"

#include "hdf5handle.h"
#include "mappicture.h"
#include "resultset.h"
#include "valence.h"

#include <tiffio.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

using Hdf5Handle::Handle;

namespace {

// A TIFF file held in memory while libtiff writes it (libtiff seeks back to link the
// pages, so it needs a file it can seek in and read).
struct MemoryTiff
{
    // The whole file written so far; it grows whenever a write reaches past its end.
    QByteArray bytes;
    // Offset of the shared read/write cursor; seek may move it past the end, and the next write
    // then resizes the array to cover it.
    qint64 position = 0;

    static tmsize_t read(thandle_t h, void *buffer, tmsize_t size)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        // Clamps the count to between 0 and size, so a read at or past the end copies nothing;
        // e.g. 100 bytes at position 90 with size 32 gives 10.
        const qint64 n = std::clamp<qint64>(m->bytes.size() - m->position, 0, size);
        std::memcpy(buffer, m->bytes.constData() + m->position, size_t(n));
        m->position += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t h, void *buffer, tmsize_t size)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        // Refuses a write that would take the array past what an int size can hold; returning -1
        // makes libtiff see the write as failed.
        if (m->position + size > 0x7fffffff)
            return -1;
        if (m->position + size > m->bytes.size())
            m->bytes.resize(int(m->position + size));
        std::memcpy(m->bytes.data() + m->position, buffer, size_t(size));
        m->position += size;
        return size;
    }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        const qint64 base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes.size() : 0;
        m->position = base + qint64(offset);
        return toff_t(m->position);
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return toff_t(static_cast<MemoryTiff *>(h)->bytes.size()); }
    // Returning 0 reports that no memory mapping exists, so libtiff falls back to the read
    // callback.
    static int map(thandle_t, void **, toff_t *) { return 0; }
    static void unmap(thandle_t, void *, toff_t) {}
};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

float valenceFloat(const MapPoint &p, double v1, double v2)
{
    return float(::valenceOf(p.a, v1, v2));
}

} // namespace

bool MapExport::putFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QString why;
    if (ResultSet::writeOne(path, bytes, true, why))
        return true;
    if (error)
        *error = why;
    return false;
}

QVector<MapExport::FloatPlane> MapExport::planes(int nx, int ny, const QVector<MapPoint> &points, double v1, double v2)
{
    // A non-positive dimension gives zero pixels and empty planes; the product is taken in size_t
    // so a large map cannot overflow int.
    const size_t count = nx > 0 && ny > 0 ? size_t(nx) * size_t(ny) : 0;
    // The order is fixed; the map overload appends its sigma planes after these four.
    QVector<FloatPlane> out{{"valence", {}}, {"a", {}}, {"t_over_ts", {}}, {"mask", {}}};
    for (FloatPlane &plane : out)
        plane.values.resize(count);
    const MapPoint none;
    for (size_t k = 0; k < count; ++k) {
        // When points is shorter than nx * ny, the remaining pixels take the values of a default
        // MapPoint.
        const MapPoint &p = k < size_t(points.size()) ? points[int(k)] : none;
        out[0].values[k] = valenceFloat(p, v1, v2);
        out[1].values[k] = float(p.a);
        out[2].values[k] = float(p.t);
        // The mask is 1 only when both a and t are finite.
        out[3].values[k] = std::isfinite(p.a) && std::isfinite(p.t) ? 1.0f : 0.0f;
    }
    return out;
}

namespace {

// Plane k of the map's sigma(valence) (sigmaA scaled) or sigma(t/ts), NaN beyond its values.
double sigmaAt(const QVector<double> &plane, double scale, size_t k)
{
    return k < size_t(plane.size()) ? scale * plane[int(k)] : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

QVector<MapExport::FloatPlane> MapExport::planes(const MapPictureData &map)
{
    QVector<FloatPlane> out = planes(map.nx, map.ny, map.points, map.v1, map.v2);
    const size_t count = size_t(map.pixelCount());
    // Valence is linear in a with slope v1 - v2, so sigma(valence) = |v1 - v2| * sigma(a); e.g. v1
    // = 3 and v2 = 2 give scale 1.
    const double scale = std::abs(map.v1 - map.v2);
    if (map.has(MapQuantity::SigmaValence)) {
        FloatPlane plane{"sigma_valence", std::vector<float>(count)};
        for (size_t k = 0; k < count; ++k)
            plane.values[k] = float(sigmaAt(map.sigmaA, scale, k));
        out.append(plane);
    }
    if (map.has(MapQuantity::SigmaThickness)) {
        FloatPlane plane{"sigma_t_over_ts", std::vector<float>(count)};
        for (size_t k = 0; k < count; ++k)
            plane.values[k] = float(sigmaAt(map.sigmaT, 1, k));
        out.append(plane);
    }
    return out;
}

namespace {

// The TIFF of one or more pages of T (float or double), as tiffBytes describes it.
template <typename T>
QByteArray tiffOf(int nx, int ny, const QStringList &names, const QVector<const T *> &pages, double pixelSize,
                  const QString &unit, QString *error)
{
    // Sets the message when asked and returns an empty array, which every caller treats as
    // failure.
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        return QByteArray();
    };
    if (nx < 1 || ny < 1 || pages.isEmpty())
        return fail("no image to write");
    // Must outlive tif: TIFFClose below may still write and seek through the callbacks before the
    // bytes are returned.
    MemoryTiff memory;
    TIFF *tif = TIFFClientOpen("map.tif", "w", &memory, MemoryTiff::read, MemoryTiff::write, MemoryTiff::seek,
                               MemoryTiff::close, MemoryTiff::size, MemoryTiff::map, MemoryTiff::unmap);
    if (!tif)
        return fail("the TIFF cannot be made");
    const int count = pages.size();
    // ImageJ reads the scale of a stack from the first page's description and resolution.
    const QByteArray description = "ImageJ=1.11a\nimages=" + QByteArray::number(count) +
                                   (count > 1 ? "\nslices=" + QByteArray::number(count) : QByteArray()) +
                                   "\nunit=" + unit.toUtf8() +
                                   "\nloop=false\norientation=" + MapExport::kRowOrientation + "\n";
    // Strips of about 64 KiB, at least one row and at most ny; e.g. nx = 1000 floats gives 65536 /
    // 4000 = 16 rows, and a row wider than 64 KiB gives 1.
    const uint32_t rowsPerStrip = uint32_t(std::clamp(65536 / (nx * int(sizeof(T))), 1, ny));
    bool ok = true;
    // Every tag is set again on each page, because each TIFFWriteDirectory starts a fresh
    // directory; the loop stops at the first failure.
    for (int i = 0; i < count && ok; ++i) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(nx));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(ny));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int(sizeof(T) * 8));
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        if (i < names.size())
            TIFFSetField(tif, TIFFTAG_PAGENAME, names[i].toUtf8().constData());
        // Only a multi-page file marks its pages and numbers them i of count.
        if (count > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(count));
        }
        if (i == 0 && !unit.isEmpty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.constData());
        if (pixelSize > 0 && std::isfinite(pixelSize)) {
            // Resolution is pixels per unit, so a pixel size of 0.5 gives 2.
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 1.0 / pixelSize);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 1.0 / pixelSize);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
        }
        const T *values = pages[i];
        // The last strip may be shorter; e.g. ny = 40 with 16 rows per strip writes strips of 16,
        // 16 and 8 rows.
        for (uint32_t row = 0; row < uint32_t(ny) && ok; row += rowsPerStrip) {
            const uint32_t rows = std::min<uint32_t>(rowsPerStrip, uint32_t(ny) - row);
            // libtiff takes a non-const buffer, hence the cast; the size is in bytes, rows * nx *
            // sizeof(T).
            ok = TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, row, 0),
                                       const_cast<T *>(values + size_t(row) * size_t(nx)),
                                       tmsize_t(rows) * nx * tmsize_t(sizeof(T))) >= 0;
        }
        // The directory is written only when all of its strips were written.
        ok = ok && TIFFWriteDirectory(tif);
    }
    // Closed even after a failure so that libtiff frees its state; the bytes are then discarded.
    TIFFClose(tif);
    if (!ok)
        return fail("the TIFF cannot be made");
    return memory.bytes;
}

} // namespace

QByteArray MapExport::tiffBytes(int nx, int ny, const QVector<FloatPlane> &planes, double pixelSize,
                                const QString &unit, QString *error)
{
    QStringList names;
    QVector<const float *> pages;
    for (const FloatPlane &plane : planes) {
        // Each plane must hold exactly nx * ny values, with negative dimensions counted as 0; an
        // empty list of planes fails later in tiffOf as "no image to write".
        if (plane.values.size() != size_t(std::max(nx, 0)) * size_t(std::max(ny, 0))) {
            if (error)
                *error = "the plane " + plane.name + " has not " + QString::number(qint64(nx) * ny) + " values";
            return {};
        }
        names.append(plane.name);
        // The pages point into the planes' own storage, which the const reference keeps alive
        // through tiffOf.
        pages.append(plane.values.data());
    }
    // A map too large for the memory left is refused like any other TIFF that cannot be made.
    try {
        // A bad_alloc from the growing buffer or from building the strings becomes an ordinary
        // failure.
        return tiffOf(nx, ny, names, pages, pixelSize, unit, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = "not enough memory to make the TIFF";
        return {};
    }
}

QByteArray MapExport::tiffBytes64(int nx, int ny, const std::vector<double> &values, double pixelSize,
                                  const QString &unit, QString *error)
{
    if (values.size() != size_t(std::max(nx, 0)) * size_t(std::max(ny, 0))) {
        if (error)
            *error = "the image has not " + QString::number(qint64(nx) * ny) + " values";
        return {};
    }
    try {
        // A single page of doubles with no page name.
        return tiffOf<double>(nx, ny, {}, {values.data()}, pixelSize, unit, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = "not enough memory to make the TIFF";
        return {};
    }
}

bool MapExport::writeTiff(const QString &path, int nx, int ny, const QVector<FloatPlane> &planes, double pixelSize,
                          const QString &unit, QString *error)
{
    QString why;
    // tiffBytes reports without the file name, so it is added here; empty bytes mean failure.
    const QByteArray bytes = tiffBytes(nx, ny, planes, pixelSize, unit, &why);
    if (bytes.isEmpty()) {
        if (error)
            *error = fileName(path) + ": " + why;
        return false;
    }
    return putFile(path, bytes, error);
}

namespace {

// One ny x nx dataset of the result, chunked and gzip-compressed.
bool writePlane(hid_t file, const char *name, int nx, int ny, const std::vector<double> &values,
                MapExport::Precision precision)
{
    // Row-major ny x nx, so element (iy, ix) is values[iy * nx + ix], the layout of the points.
    const hsize_t dims[2] = {hsize_t(ny), hsize_t(nx)};
    // Chunks are at most 256 x 256, and smaller for small maps.
    const hsize_t chunk[2] = {hsize_t(std::min(ny, 256)), hsize_t(std::min(nx, 256))};
    Handle space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    // Shuffle, then deflate at level 4; any property call that fails makes the whole plane fail.
    if (!space || !create || H5Pset_chunk(create.get(), 2, chunk) < 0 || H5Pset_shuffle(create.get()) < 0 ||
        H5Pset_deflate(create.get(), 4) < 0)
        return false;
    // Only the file type follows the precision; the memory type is always native double, so HDF5
    // converts when Float32 is asked for.
    const hid_t type = precision == MapExport::Precision::Float32 ? H5T_IEEE_F32LE : H5T_IEEE_F64LE;
    Handle dataset(H5Dcreate2(file, name, type, space.get(), H5P_DEFAULT, create.get(), H5P_DEFAULT), H5Dclose);
    return dataset && H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

bool writeAxis(hid_t file, const char *name, const std::vector<double> &values, const QString &unit)
{
    const hsize_t dims[1] = {hsize_t(values.size())};
    Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    Handle dataset(H5Dcreate2(file, name, H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                   H5Dclose);
    // The "units" attribute is written only for a non-empty unit.
    return dataset && H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0 &&
           (unit.isEmpty() || Hdf5Handle::writeStringAttribute(dataset.get(), "units", unit));
}

bool writeAxesAttribute(hid_t object)
{
    // A variable-length UTF-8 string type, so the array of two C strings below can be written
    // directly.
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    const hsize_t two[1] = {2};
    Handle space(H5Screate_simple(1, two, nullptr), H5Sclose);
    Handle attribute(H5Acreate2(object, "axes", type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    // Listed in the order of the datasets' dimensions, rows first.
    const char *names[2] = {"y", "x"};
    return attribute && H5Awrite(attribute.get(), type.get(), names) >= 0;
}

} // namespace

bool MapExport::writeHdf5(const QString &path, int nx, int ny, const QVector<MapPoint> &points, double v1, double v2,
                          const QString &xUnit, const QString &yUnit, const QString &job, Precision precision,
                          QString *error)
{
    // An empty version, so no "zendrel_version" attribute is written.
    const QByteArray bytes = hdf5Bytes(path, nx, ny, points, v1, v2, xUnit, yUnit, job, QString(), precision, error);
    return !bytes.isEmpty() && putFile(path, bytes, error);
}

QByteArray MapExport::hdf5Bytes(const QString &path, int nx, int ny, const QVector<MapPoint> &points, double v1,
                                double v2, const QString &xUnit, const QString &yUnit, const QString &job,
                                const QString &version, Precision precision, QString *error)
{
    // Wraps the arguments in a MapPictureData so that the map overload does all the work.
    MapPictureData map;
    map.nx = nx;
    map.ny = ny;
    map.points = points;
    map.v1 = v1;
    map.v2 = v2;
    return hdf5Bytes(path, map, xUnit, yUnit, job, version, precision, error);
}

QByteArray MapExport::hdf5Bytes(const QString &path, const MapPictureData &map, const QString &xUnit,
                                const QString &yUnit, const QString &job, const QString &version, Precision precision,
                                QString *error, const QVector<DoublePlane> &planes,
                                const std::function<bool(qint64 file)> &more)
{
    const int nx = map.nx, ny = map.ny;
    const QVector<MapPoint> &points = map.points;
    const double v1 = map.v1, v2 = map.v2;
    auto fail = [&](const QString &what) {
        if (error)
            *error = fileName(path) + ": " + what;
        return QByteArray();
    };
    // Rejected before any HDF5 file is created.
    if (nx < 1 || ny < 1)
        return fail("no map to write");
    QByteArray bytes;
    try {
        const size_t count = size_t(nx) * size_t(ny);
        const MapPoint none;
        // Same rule as planes: indices past points read as a default MapPoint.
        auto at = [&](size_t k) -> const MapPoint & { return k < size_t(points.size()) ? points[int(k)] : none; };
        Handle file = Hdf5Handle::createInMemory();
        if (!file)
            return fail("the HDF5 file cannot be made");
        // One buffer is reused for every plane, so at most one nx * ny array of doubles is held at
        // a time.
        std::vector<double> values(count);
        // x comes from the first image row (point ix), y from the first column (point iy * nx).
        std::vector<double> x(static_cast<size_t>(nx)), y(static_cast<size_t>(ny));
        for (int ix = 0; ix < nx; ++ix)
            x[size_t(ix)] = at(size_t(ix)).x;
        for (int iy = 0; iy < ny; ++iy)
            y[size_t(iy)] = at(size_t(iy) * size_t(nx)).y;
        // && stops any further writing after the first failure, though the fill loops still run.
        bool ok = writeAxis(file.get(), "x", x, xUnit) && writeAxis(file.get(), "y", y, yUnit);
        for (size_t k = 0; k < count; ++k)
            values[k] = valenceOf(at(k).a, v1, v2);
        ok = ok && writePlane(file.get(), "valence", nx, ny, values, precision);
        for (size_t k = 0; k < count; ++k)
            values[k] = at(k).a;
        ok = ok && writePlane(file.get(), "a", nx, ny, values, precision);
        for (size_t k = 0; k < count; ++k)
            values[k] = at(k).t;
        ok = ok && writePlane(file.get(), "t_over_ts", nx, ny, values, precision);
        for (size_t k = 0; k < count; ++k)
            values[k] = std::isfinite(at(k).a) && std::isfinite(at(k).t) ? 1 : 0;
        ok = ok && writePlane(file.get(), "mask", nx, ny, values, precision);
        if (map.has(MapQuantity::SigmaValence)) {
            const double scale = std::abs(v1 - v2);
            for (size_t k = 0; k < count; ++k)
                values[k] = sigmaAt(map.sigmaA, scale, k);
            ok = ok && writePlane(file.get(), "sigma_valence", nx, ny, values, precision);
        }
        if (map.has(MapQuantity::SigmaThickness)) {
            for (size_t k = 0; k < count; ++k)
                values[k] = sigmaAt(map.sigmaT, 1, k);
            ok = ok && writePlane(file.get(), "sigma_t_over_ts", nx, ny, values, precision);
        }
        // An added plane of the wrong size sets ok to false and fails the whole file.
        for (const DoublePlane &plane : planes)
            ok = ok && plane.values.size() == count &&
                 writePlane(file.get(), plane.name.toUtf8().constData(), nx, ny, plane.values, precision);
        // The root attributes come after all datasets; more runs last, while the file is still
        // open.
        ok = ok && Hdf5Handle::writeStringAttribute(file.get(), "job", job) &&
             Hdf5Handle::writeStringAttribute(file.get(), "signal", "valence") && writeAxesAttribute(file.get()) &&
             Hdf5Handle::writeStringAttribute(file.get(), "orientation", kRowOrientation) &&
             (version.isEmpty() || Hdf5Handle::writeStringAttribute(file.get(), "zendrel_version", version)) &&
             (!more || more(file.get()));
        // The image is taken only on success; otherwise bytes stay empty and are reported below.
        if (ok)
            bytes = Hdf5Handle::fileImage(file.get());
    } catch (const std::bad_alloc &) {
        // Also catches a failed allocation of the value or axis buffers.
        return fail("the map does not fit in memory");
    }
    if (bytes.isEmpty())
        return fail("the HDF5 file cannot be made");
    return bytes;
}
