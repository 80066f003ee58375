// The synthetic images in the imaging beamlines' formats: HDF5 (Data Exchange layout) and
// TIFF pairs, holding the values the text images hold.
#include "syntheticdata.h"

#include "a2ddata.h"
#include "hdf5handle.h"
#include "mapexport.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <new>
#include <vector>

using Hdf5Handle::Handle;

namespace {

// The pitch of the pixels in the files' unit.
const char kPitchUnit[] = "mm";

// A value as the text image holds it and the text reader reads it back: a number written
// with the given significant digits (0: the shortest form that reads back exactly), then
// read again. Both directions round correctly, as the text reader does.
double asWritten(double v, int digits)
{
    char text[40];
    const char *end = digits > 0 ? std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits).ptr
                                 : std::to_chars(text, text + sizeof text, v).ptr;
    double back = 0;
    // Reading back what was just written gives the double the text reader would get: with 10
    // digits, 0.123456789012 is written as "0.123456789" and reads back as 0.123456789.
    std::from_chars(text, end, back);
    return back;
}

// The sample and flat-field values of one row, as the text image of the same columns holds
// them (the flat field empty for absorbances).
void rowValues(const SyntheticData &data, int row, std::vector<double> &sample, std::vector<double> &flat)
{
    A2DData image;
    data.fillImage(row, image);
    const size_t n = size_t(image.pixels.size());
    sample.resize(n);
    const bool absorbance = data.columns == SyntheticData::Columns::Absorbance;
    // The flat field is left with no elements for absorbances, and writeTiffPairs tests exactly
    // that emptiness to write one absorbance file per row instead of a sample and flat pair.
    flat.assign(absorbance ? 0 : n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        const A2DPixel &p = image.pixels[int(k)];
        switch (data.columns) {
        // Intensities keep ten significant digits, while absorbances and transmittances keep the
        // shortest form that reads back exactly.
        case SyntheticData::Columns::Intensities:
            sample[k] = asWritten(p.i1, 10);
            flat[k] = asWritten(p.i0, 10);
            break;
        case SyntheticData::Columns::Absorbance: sample[k] = asWritten(p.i1, 0); break;
        case SyntheticData::Columns::Transmittance:
            sample[k] = asWritten(p.i1, 0);
            // Transmittances are written against a flat field of exactly 1 in every pixel.
            flat[k] = 1.0;
            break;
        }
    }
}

bool writeScalar(hid_t file, const char *path, double value, const char *units)
{
    Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    // Intermediate groups are made on the way, so a path such as
    // "/measurement/instrument/detector/x_pixel_size" needs no group created beforehand.
    H5Pset_create_intermediate_group(links.get(), 1);
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle dataset(H5Dcreate2(file, path, H5T_IEEE_F64LE, space.get(), links.get(), H5P_DEFAULT, H5P_DEFAULT),
                   H5Dclose);
    // The conditions short-circuit: nothing is written when the dataset could not be made, and the
    // units attribute is only added after a successful write.
    return dataset && H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value) >= 0 &&
           Hdf5Handle::writeStringAttribute(dataset.get(), "units", units);
}

// A 3-D dataset of rows x ny x nx, written image by image.
Handle createStack(hid_t file, const char *path, int rows, int ny, int nx, SyntheticData::StackType type,
                   bool compressed)
{
    Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links.get(), 1);
    const hsize_t dims[3] = {hsize_t(rows), hsize_t(ny), hsize_t(nx)};
    Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
    Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    // A compressed stack is chunked one image per chunk, so each frame writeFrame puts down fills
    // whole chunks, deflated at level 4.
    if (compressed) {
        const hsize_t chunk[3] = {1, hsize_t(ny), hsize_t(nx)};
        H5Pset_chunk(create.get(), 3, chunk);
        H5Pset_deflate(create.get(), 4);
    }
    // The file type is little-endian on every host; a double stack is stored as float64, any other
    // type as float32.
    const hid_t fileType = type == SyntheticData::StackType::Float32 ? H5T_IEEE_F32LE : H5T_IEEE_F64LE;
    return Handle(H5Dcreate2(file, path, fileType, space.get(), links.get(), create.get(), H5P_DEFAULT), H5Dclose);
}

bool writeFrame(hid_t dataset, int row, int ny, int nx, const std::vector<double> &values)
{
    Handle space(H5Dget_space(dataset), H5Sclose);
    const hsize_t start[3] = {hsize_t(row), 0, 0};
    const hsize_t count[3] = {1, hsize_t(ny), hsize_t(nx)};
    // The memory side is the 2-D ny x nx image (count + 1 skips the leading 1), so values must
    // hold ny * nx doubles, row after row.
    Handle memory(H5Screate_simple(2, count + 1, nullptr), H5Sclose);
    // The library converts the doubles to the dataset's type (float32: rounded to nearest).
    return H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0 &&
           H5Dwrite(dataset, H5T_NATIVE_DOUBLE, memory.get(), space.get(), H5P_DEFAULT, values.data()) >= 0;
}

} // namespace

bool SyntheticData::writeHdf5Stack(const QString &path, StackType type, bool compressed) const
{
    // Empty images or a missing energy list are refused before any file is created.
    if (nx <= 0 || ny <= 0 || energies.isEmpty())
        return false;
    Hdf5Handle::silenceLibrary();
    // Written straight to a file of its own name (a stack can be gigabytes, more than a
    // file image in memory should take), under a temporary name first.
    const QString part = path + ".part";
    const QByteArray partName = QFile::encodeName(part);
    bool ok = false;
    try {
        // H5F_ACC_TRUNC overwrites a ".part" file a previous attempt may have left behind.
        Handle file(H5Fcreate(partName.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);
        if (!file)
            return false;
        const int rows = energies.size();
        // Absorbances have no flat field, so no data_white dataset is made for them.
        const bool withFlat = columns != Columns::Absorbance;
        Handle data = createStack(file.get(), "/exchange/data", rows, ny, nx, type, compressed);
        Handle white =
            withFlat ? createStack(file.get(), "/exchange/data_white", rows, ny, nx, type, compressed) : Handle();
        // When either dataset could not be made, ok is false and the frame loop does not run.
        ok = data && (!withFlat || white);
        std::vector<double> sample, flat;
        // The loop stops at the first failed frame; sample and flat are reused from row to row.
        for (int row = 0; row < rows && ok; ++row) {
            rowValues(*this, row, sample, flat);
            ok = writeFrame(data.get(), row, ny, nx, sample) &&
                 (!withFlat || writeFrame(white.get(), row, ny, nx, flat));
        }
        if (ok) {
            const hsize_t count[1] = {hsize_t(rows)};
            Handle space(H5Screate_simple(1, count, nullptr), H5Sclose);
            // One energy per frame, in the same order as the frames along the first axis of the
            // stacks.
            Handle energy(H5Dcreate2(file.get(), "/exchange/energy", H5T_IEEE_F64LE, space.get(), H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT),
                          H5Dclose);
            ok = energy &&
                 H5Dwrite(energy.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, energies.constData()) >= 0 &&
                 Hdf5Handle::writeStringAttribute(energy.get(), "units", "eV") &&
                 writeScalar(file.get(), "/measurement/instrument/detector/x_pixel_size", kPixelPitch, kPitchUnit) &&
                 writeScalar(file.get(), "/measurement/instrument/detector/y_pixel_size", kPixelPitch, kPitchUnit) &&
                 H5Fflush(file.get(), H5F_SCOPE_GLOBAL) >= 0;
        }
    } catch (const std::bad_alloc &) {
        // Stack unwinding has already closed every handle of the try block.
        ok = false;
    }
    // The file handle closed with the try block, so only a finished, flushed file is renamed; on
    // any failure the ".part" file is removed and nothing is renamed onto path.
    if (!ok || std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

QVector<double> SyntheticData::fullStackEnergies(int count)
{
    constexpr double kFirst = 8300, kLast = 8500;
    QVector<double> energies;
    for (int i = 0; i < count; ++i)
        energies.append(count > 1 ? kFirst + (kLast - kFirst) * i / (count - 1) : kFirst);
    return energies;
}

bool SyntheticData::writeFullStack(const QString &path, int count, StackType type, bool compressed) const
{
    // At least two energies are required, so the spacing formula always has a nonzero divisor.
    if (count < 2)
        return false;
    // The stack is written from a copy, so this object's own energies stay unchanged.
    SyntheticData full = *this;
    full.energies = fullStackEnergies(count);
    // The stack and its answer are put in place together, under a temporary name first.
    const QString staged = path + ".staged";
    // writeHdf5Stack itself goes through staged + ".part" before renaming to the staged name.
    if (!full.writeHdf5Stack(staged, type, compressed))
        return false;
    // The truth planes go into the staged file, and path only receives the file once both steps
    // have succeeded.
    const bool ok = addTruth(staged);
    if (!ok || std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

bool SyntheticData::addTruth(const QString &path) const
{
    // Both planes are row-major ny x nx, pixel (ix, iy) at iy * nx + ix: with nx = 4, pixel (1, 2)
    // is element 9.
    std::vector<double> a(size_t(nx) * size_t(ny)), t(a.size());
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            a[size_t(iy) * size_t(nx) + size_t(ix)] = fraction(ix, iy);
            t[size_t(iy) * size_t(nx) + size_t(ix)] = thickness(ix, iy);
        }
    }
    // The file is opened for writing, so it must already exist, as writeHdf5Stack leaves it.
    const Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    if (!file)
        return false;
    Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links.get(), 1);
    const hsize_t dims[2] = {hsize_t(ny), hsize_t(nx)};
    Handle space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    // Both planes share the one 2-D dataspace; if a plane's link already exists in the file,
    // creating it fails and false is returned.
    for (const auto &plane : {std::make_pair("/truth/a", &a), std::make_pair("/truth/t_over_ts", &t)}) {
        Handle dataset(
            H5Dcreate2(file.get(), plane.first, H5T_IEEE_F64LE, space.get(), links.get(), H5P_DEFAULT, H5P_DEFAULT),
            H5Dclose);
        if (!dataset ||
            H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, plane.second->data()) < 0)
            return false;
    }
    return H5Fflush(file.get(), H5F_SCOPE_GLOBAL) >= 0;
}

QStringList SyntheticData::writeTiffPairs(const QString &dir, StackType type, QString *error) const
{
    const QDir d(dir);
    QStringList paths;
    std::vector<double> sample, flat;
    auto put = [&](const QString &name, const std::vector<double> &values) {
        const QString path = d.filePath(name);
        QByteArray bytes;
        // Double images go to MapExport::tiffBytes64 as they are; any other type is narrowed to
        // float and written as one named plane.
        if (type == StackType::Float64) {
            bytes = MapExport::tiffBytes64(nx, ny, values, kPixelPitch, kPitchUnit);
        } else {
            MapExport::FloatPlane plane{name, std::vector<float>(values.begin(), values.end())};
            bytes = MapExport::tiffBytes(nx, ny, {plane}, kPixelPitch, kPitchUnit);
        }
        if (bytes.isEmpty() || !MapExport::putFile(path, bytes)) {
            // The caller learns which file failed; the files written before it stay on disk.
            if (error)
                *error = path;
            return false;
        }
        paths.append(path);
        return true;
    };
    try {
        for (int row = 0; row < energies.size(); ++row) {
            rowValues(*this, row, sample, flat);
            // Files are numbered from 1: row 0 gives "row1_sample.tif" and "row1_flat.tif", or
            // "row1_absorbance.tif".
            const QString stem = QString("row%1_").arg(row + 1);
            // When the sample file fails, the flat file of that row is not attempted, and the
            // whole call returns an empty list.
            if (flat.empty() ? !put(stem + "absorbance.tif", sample)
                             : !put(stem + "sample.tif", sample) || !put(stem + "flat.tif", flat))
                return {};
        }
    } catch (const std::bad_alloc &) {
        // An allocation failure also ends with an empty list, whatever was already written.
        return {};
    }
    return paths;
}
