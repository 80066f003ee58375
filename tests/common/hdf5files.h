#ifndef HDF5FILES_H
#define HDF5FILES_H

// Small HDF5 files made by the tests themselves, with the library's C API.
//
//     const QString path = Hdf5Files::make(dir.filePath("groups.h5"), [](hid_t file) {
//         Hdf5Files::addDataset(file, "/e8313/image", {2, 3}, H5T_STD_I32LE, 110);
//         Hdf5Files::addDataset(file, "/energy", {1}, H5T_IEEE_F64LE, 8313, "eV");
//     });

#include <QFile>
#include <QString>
#include <QVector>

#include <vector>

#include "hdf5handle.h"

namespace Hdf5Files {

// Creates (or empties) the file at path and lets fill(file) write into it.
template <typename Fill> QString make(const QString &path, const Fill &fill)
{
    Hdf5Handle::silenceLibrary();
    Hdf5Handle::Handle file(H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
                            H5Fclose);
    fill(file.get());
    return path;
}

// A dataset of the given shape and stored type, its groups made on the way, every value
// set to value (string datasets stay empty), with a "units" attribute when units is given.
// values, when not empty, gives the values one by one instead.
// create: the dataset's creation properties (chunks, filters).
inline void addDataset(hid_t file, const char *path, QVector<hsize_t> dims, hid_t type = H5T_IEEE_F64LE,
                       double value = 1, const char *units = nullptr, std::vector<double> values = {},
                       hid_t create = H5P_DEFAULT)
{
    using Hdf5Handle::Handle;
    Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links.get(), 1);
    Handle space(H5Screate_simple(dims.size(), dims.constData(), nullptr), H5Sclose);
    Handle dataset(H5Dcreate2(file, path, type, space.get(), links.get(), create, H5P_DEFAULT), H5Dclose);
    size_t count = 1;
    for (hsize_t d : dims)
        count *= size_t(d);
    if (H5Tget_class(type) != H5T_STRING) {
        if (values.empty())
            values.assign(count, value);
        H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    }
    if (units)
        Hdf5Handle::writeStringAttribute(dataset.get(), "units", units);
}

// Every value of the dataset name as doubles, in storage order; empty when the file or the
// dataset cannot be read.
inline std::vector<double> readDoubles(const QString &path, const char *name)
{
    using Hdf5Handle::Handle;
    std::vector<double> values;
    Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (file.get() < 0)
        return values;
    Handle dataset(H5Dopen2(file.get(), name, H5P_DEFAULT), H5Dclose);
    if (dataset.get() < 0)
        return values;
    Handle space(H5Dget_space(dataset.get()), H5Sclose);
    values.resize(size_t(H5Sget_simple_extent_npoints(space.get())));
    if (H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        values.clear();
    return values;
}

} // namespace Hdf5Files

#endif
