#include "hdf5stack.h"

#include "hdf5handle.h"
#include "inputfile.h"
#include "parallelparts.h"
#include "threadpolicy.h"

#include "valencemap.h"
#include "vectorstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include <zlib.h>

namespace {

using Hdf5Handle::Handle;
using Hdf5Handle::silenceLibrary;

// The Data Exchange layout's image stack.
const char *const kExchangeData = "/exchange/data";

// The failure so far, built as "file: dataset: what".
struct Failure
{
    QString file;
    QString *error;

    bool operator()(const QString &what) const
    {
        if (error)
            *error = QFileInfo(file).fileName() + ": " + what;
        return false;
    }
    bool operator()(const QString &dataset, const QString &what) const { return (*this)(dataset + ": " + what); }
};

// Only the file the user named is read, and the other files a job names for its stack
// (ImageStack::externalFiles): those, while this thread reads that stack.
thread_local const QStringList *permittedFiles = nullptr;

class PermitFiles
{
public:
    explicit PermitFiles(const QStringList &files) : before(permittedFiles) { permittedFiles = &files; }
    ~PermitFiles() { permittedFiles = before; }
    PermitFiles(const PermitFiles &) = delete;
    PermitFiles &operator=(const PermitFiles &) = delete;

private:
    const QStringList *before;
};

// True when name (absolute, or relative to folder, where HDF5 looks for it first) is a
// regular file that the job names for its stack.
bool permitted(const QString &name, const QString &folder)
{
    if (!permittedFiles || permittedFiles->isEmpty() || name.isEmpty())
        return false;
    // With either of these set, HDF5 looks for the file elsewhere first: the file it would
    // open is not the one checked here.
    if (qEnvironmentVariableIsSet("HDF5_EXT_PREFIX") || qEnvironmentVariableIsSet("HDF5_EXTFILE_PREFIX"))
        return false;
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!InputFile::refusal(path).isEmpty() || !QFileInfo(path).isFile())
        return false;
    // (A path without a canonical form, such as a deleted file's, matches nothing.)
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString &file : *permittedFiles)
        if (QFileInfo(file).canonicalFilePath() == canonical)
            return true;
    return false;
}

// HDF5 follows an external link into the file it names; access lists with this traversal
// callback refuse that unless the job names the file, and note it for the message.
thread_local bool externalLinkMet = false;

herr_t checkExternalLink(const char *parentFile, const char *, const char *childFile, const char *, unsigned *flags,
                         hid_t, void *)
{
    // A relative name is looked for beside the file that holds the link first.
    if (permitted(QFile::decodeName(childFile), QFileInfo(QFile::decodeName(parentFile)).absolutePath())) {
        *flags = H5F_ACC_RDONLY;
        return 0;
    }
    externalLinkMet = true;
    return -1;
}

// A link, dataset or group access list that refuses external links the job does not name;
// made once, kept open. (No external-storage prefix is set: HDF5 refuses to open a dataset
// again with another prefix than it is open with, and its object calls use the default.)
hid_t localAccess(hid_t cls)
{
    const hid_t list = H5Pcreate(cls);
    if (list >= 0)
        H5Pset_elink_cb(list, checkExternalLink, nullptr);
    return list;
}

hid_t localLinks()
{
    static const hid_t list = localAccess(H5P_LINK_ACCESS);
    return list;
}

hid_t localDatasets()
{
    static const hid_t list = localAccess(H5P_DATASET_ACCESS);
    return list;
}

hid_t localGroups()
{
    static const hid_t list = localAccess(H5P_GROUP_ACCESS);
    return list;
}

Handle openFile(const QString &path, const Failure &fail)
{
    silenceLibrary();
    const QByteArray name = QFile::encodeName(path);
    if (!QFileInfo(path).isFile()) {
        fail(QCoreApplication::translate("ImageStack", "cannot be opened"));
        return {};
    }
    if (H5Fis_hdf5(name.constData()) <= 0) {
        fail(QCoreApplication::translate("ImageStack", "is not an HDF5 file"));
        return {};
    }
    Handle file(H5Fopen(name.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file)
        fail(QCoreApplication::translate("ImageStack", "cannot be opened as an HDF5 file (truncated or damaged?)"));
    return file;
}

bool exists(hid_t file, const QString &path)
{
    // Each link on the way must exist before the next one can be asked about.
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    QByteArray sofar;
    for (const QString &part : parts) {
        sofar += '/' + part.toUtf8();
        H5L_info_t link = {};
        if (H5Lexists(file, sofar.constData(), localLinks()) <= 0 ||
            H5Lget_info(file, sofar.constData(), &link, localLinks()) < 0)
            return false;
        // An external link the job may allow is checked as it is followed (checkExternalLink).
        if (link.type == H5L_TYPE_EXTERNAL && (!permittedFiles || permittedFiles->isEmpty())) {
            externalLinkMet = true;
            return false;
        }
    }
    return !parts.isEmpty() && H5Oexists_by_name(file, sofar.constData(), localLinks()) > 0;
}

bool isDataset(hid_t file, const QString &path)
{
    if (!exists(file, path))
        return false;
    Handle object(H5Oopen(file, path.toUtf8().constData(), localLinks()), H5Oclose);
    return object && H5Iget_type(object.get()) == H5I_DATASET;
}

QString typeName(hid_t type)
{
    const size_t bytes = H5Tget_size(type);
    switch (H5Tget_class(type)) {
    case H5T_INTEGER: return QString(H5Tget_sign(type) == H5T_SGN_NONE ? "uint%1" : "int%1").arg(bytes * 8);
    case H5T_FLOAT: return QString("float%1").arg(bytes * 8);
    case H5T_STRING: return "string";
    case H5T_COMPOUND: return "compound";
    case H5T_ENUM: return "enum";
    case H5T_ARRAY: return "array";
    default: return "other";
    }
}

// A numeric dataset's shape; false (with the message) for another type.
bool numericShape(hid_t dataset, const QString &path, QVector<qint64> &shape, bool *isFloat32, const Failure &fail)
{
    Handle type(H5Dget_type(dataset), H5Tclose);
    Handle space(H5Dget_space(dataset), H5Sclose);
    if (!type || !space)
        return fail(path, QCoreApplication::translate("ImageStack", "cannot be read"));
    const H5T_class_t cls = H5Tget_class(type.get());
    if (cls != H5T_INTEGER && cls != H5T_FLOAT)
        return fail(
            path, QCoreApplication::translate("ImageStack", "holds %1 values, not numbers").arg(typeName(type.get())));
    const int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank < 0)
        return fail(path, QCoreApplication::translate("ImageStack", "cannot be read"));
    std::vector<hsize_t> dims(size_t(std::max(rank, 1)));
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    shape.clear();
    for (int i = 0; i < rank; ++i)
        shape.append(qint64(dims[size_t(i)]));
    if (isFloat32)
        *isFloat32 = cls == H5T_FLOAT && H5Tget_size(type.get()) == 4;
    return true;
}

QString externalLink()
{
    return QCoreApplication::translate("ImageStack", "is a link into another file; only the file named is read");
}

// The values of a dataset must be stored in this file, and all of them: external storage
// (raw files the dataset names) and virtual datasets (made of other files' datasets) are
// refused, as is a dataset whose storage cannot hold its shape (a small file that claims a
// large stack, chunks never written), before anything is read or allocated for it.
bool checkStorage(hid_t file, hid_t dataset, const QString &path, const Failure &fail)
{
    const Handle create(H5Dget_create_plist(dataset), H5Pclose);
    const Handle space(H5Dget_space(dataset), H5Sclose);
    const Handle type(H5Dget_type(dataset), H5Tclose);
    if (!create || !space || !type)
        return fail(path, QCoreApplication::translate("ImageStack", "cannot be read"));
    const H5D_layout_t layout = H5Pget_layout(create.get());
    if (layout == H5D_VIRTUAL)
        return fail(path, QCoreApplication::translate("ImageStack", "is a virtual dataset, made of datasets in other "
                                                                    "files; only the file named is read"));
    const int externals = H5Pget_external_count(create.get());
    const QString externalStorage = QCoreApplication::translate("ImageStack", "keeps its values in other files "
                                                                              "(external storage); only the file "
                                                                              "named is read");
    if (externals > 0 && (!permittedFiles || permittedFiles->isEmpty()))
        return fail(path, externalStorage);
    // Other types than numbers are refused by name where they are read.
    const H5T_class_t cls = H5Tget_class(type.get());
    const hssize_t points = H5Sget_simple_extent_npoints(space.get());
    // The file that holds the dataset: another one behind an external link.
    const Handle holder(H5Iget_file_id(dataset), H5Fclose);
    const hid_t own = holder ? holder.get() : file;
    if (externals > 0) {
        // Every file named must be one the job names, and together they must hold the values.
        // HDF5 takes a relative name from the current folder.
        char name[4096] = {};
        const QString folder = QDir::currentPath();
        double available = 0;
        for (int i = 0; i < externals; ++i) {
            off_t offset = 0;
            hsize_t size = 0;
            name[0] = 0;
            if (H5Pget_external(create.get(), unsigned(i), sizeof name - 1, name, &offset, &size) < 0)
                return fail(path, QCoreApplication::translate("ImageStack", "cannot be read"));
            name[sizeof name - 1] = 0;
            const QString external = QFile::decodeName(name);
            if (!permitted(external, folder))
                return fail(path, externalStorage + " (" + external + ")");
            const double bytes = double(QFileInfo(QDir(folder).absoluteFilePath(external)).size());
            double here = std::max(0.0, bytes - double(offset));
            if (size != H5F_UNLIMITED)
                here = std::min(here, double(size));
            available += here;
        }
        if (points > 0 && available < double(points) * double(H5Tget_size(type.get())))
            return fail(path, QCoreApplication::translate("ImageStack", "claims %1 values that its files do not hold")
                                  .arg(qint64(points)));
        return true;
    }
    if (points <= 0 || layout == H5D_COMPACT || (cls != H5T_INTEGER && cls != H5T_FLOAT))
        return true;
    hsize_t fileSize = 0;
    H5Fget_filesize(own, &fileSize);
    const hsize_t stored = H5Dget_storage_size(dataset);
    auto missing = [&] {
        return fail(path, QCoreApplication::translate("ImageStack", "claims %1 values that the file (%2 bytes) does "
                                                                    "not hold")
                              .arg(qint64(points))
                              .arg(qint64(fileSize)));
    };
    if (stored > fileSize)
        return missing();
    if (layout == H5D_CONTIGUOUS) {
        const haddr_t offset = H5Dget_offset(dataset);
        const double bytes = double(points) * double(H5Tget_size(type.get()));
        if (offset == HADDR_UNDEF || double(stored) < bytes || double(offset) + double(stored) > double(fileSize))
            return missing();
    } else if (layout == H5D_CHUNKED) {
        const int rank = H5Sget_simple_extent_ndims(space.get());
        if (rank < 1 || rank > 32)
            return missing();
        hsize_t dims[32], chunk[32];
        H5Sget_simple_extent_dims(space.get(), dims, nullptr);
        if (H5Pget_chunk(create.get(), rank, chunk) != rank)
            return missing();
        double chunks = 1;
        for (int i = 0; i < rank; ++i)
            chunks *= chunk[i] ? double((dims[i] + chunk[i] - 1) / chunk[i]) : 0;
        hsize_t count = 0;
        if (H5Dget_num_chunks(dataset, space.get(), &count) < 0 || double(count) < chunks)
            return fail(path, QCoreApplication::translate("ImageStack", "has %1 of its %2 chunks stored; the file "
                                                                        "does not hold its values")
                                  .arg(qint64(count))
                                  .arg(chunks, 0, 'f', 0));
    }
    return true;
}

Handle openDataset(hid_t file, const QString &path, const Failure &fail)
{
    externalLinkMet = false;
    if (!isDataset(file, path)) {
        fail(path, externalLinkMet ? externalLink() : QCoreApplication::translate("ImageStack", "no such dataset"));
        return {};
    }
    Handle dataset(H5Dopen2(file, path.toUtf8().constData(), localDatasets()), H5Dclose);
    if (!dataset)
        fail(path, QCoreApplication::translate("ImageStack", "cannot be opened"));
    else if (!checkStorage(file, dataset.get(), path, fail))
        return {};
    return dataset;
}

// A string attribute (fixed or variable length, one string or an array of them).
QStringList stringAttribute(hid_t object, const char *name)
{
    if (H5Aexists(object, name) <= 0)
        return {};
    Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    Handle type(attribute ? H5Aget_type(attribute.get()) : -1, H5Tclose);
    Handle space(attribute ? H5Aget_space(attribute.get()) : -1, H5Sclose);
    if (!type || !space || H5Tget_class(type.get()) != H5T_STRING)
        return {};
    const hssize_t count = H5Sget_simple_extent_npoints(space.get());
    if (count <= 0 || count > 1024)
        return {};
    QStringList out;
    if (H5Tis_variable_str(type.get()) > 0) {
        std::vector<char *> strings(size_t(count), nullptr);
        Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
        H5Tset_size(memory.get(), H5T_VARIABLE);
        H5Tset_cset(memory.get(), H5Tget_cset(type.get()));
        if (H5Aread(attribute.get(), memory.get(), strings.data()) < 0)
            return {};
        for (char *s : strings)
            out.append(QString::fromUtf8(s ? s : ""));
        H5Dvlen_reclaim(memory.get(), space.get(), H5P_DEFAULT, strings.data());
    } else {
        const size_t size = H5Tget_size(type.get());
        if (size == 0 || size > 4096)
            return {};
        std::vector<char> bytes(size * size_t(count) + 1, '\0');
        if (H5Aread(attribute.get(), type.get(), bytes.data()) < 0)
            return {};
        for (hssize_t i = 0; i < count; ++i) {
            const char *s = bytes.data() + size_t(i) * size;
            out.append(QString::fromUtf8(s, int(std::find(s, s + size, '\0') - s)));
        }
    }
    return out;
}

QString unitsOf(hid_t file, const QString &path)
{
    Handle object(H5Oopen(file, path.toUtf8().constData(), localLinks()), H5Oclose);
    const QStringList units = object ? stringAttribute(object.get(), "units") : QStringList();
    return units.isEmpty() ? QString() : units.first().trimmed();
}

// A whole 1-D numeric dataset as doubles.
bool readVector(hid_t file, const QString &path, std::vector<double> &values, const Failure &fail)
{
    Handle dataset = openDataset(file, path, fail);
    if (!dataset)
        return false;
    QVector<qint64> shape;
    if (!numericShape(dataset.get(), path, shape, nullptr, fail))
        return false;
    if (shape.size() != 1 && !(shape.size() == 0))
        return fail(path, QCoreApplication::translate("ImageStack", "has %1 dimensions; a list of numbers has one")
                              .arg(shape.size()));
    const qint64 count = shape.isEmpty() ? 1 : shape.first();
    if (count > (qint64(1) << 24))
        return fail(path, QCoreApplication::translate("ImageStack", "is too long for a list of numbers"));
    values.assign(size_t(count), 0);
    if (count > 0 && H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        return fail(path, QCoreApplication::translate("ImageStack", "cannot be read (truncated or damaged?)"));
    return true;
}

bool readEnergies(hid_t file, const QString &path, EnergyUnit unit, int frames, QVector<double> &energies,
                  const Failure &fail)
{
    std::vector<double> values;
    if (!readVector(file, path, values, fail))
        return false;
    if (int(values.size()) != frames)
        return fail(path, QCoreApplication::translate("ImageStack", "holds %1 energies for %2 images")
                              .arg(values.size())
                              .arg(frames));
    double scale = 1;
    if (unit == EnergyUnit::KiloElectronVolt) {
        scale = 1000;
    } else if (unit == EnergyUnit::FromFile) {
        const QString units = unitsOf(file, path);
        if (units.compare("keV", Qt::CaseInsensitive) == 0)
            scale = 1000;
        else if (units.compare("eV", Qt::CaseInsensitive) != 0)
            return fail(
                path,
                units.isEmpty()
                    ? QCoreApplication::translate("ImageStack", "has no \"units\" attribute: choose eV or keV")
                    : QCoreApplication::translate("ImageStack", "has the unit \"%1\"; eV or keV is needed").arg(units));
    }
    energies.clear();
    for (double v : values) {
        if (!std::isfinite(v))
            return fail(path, QCoreApplication::translate("ImageStack", "holds an energy that is not a number"));
        energies.append(v * scale);
    }
    return true;
}

// A pixel axis from a 1-D dataset of positions: the first one and the step to the second.
bool readAxis(hid_t file, const QString &path, qint64 count, ImageAxis &axis, const Failure &fail)
{
    std::vector<double> values;
    if (!readVector(file, path, values, fail))
        return false;
    if (qint64(values.size()) != count)
        return fail(path, QCoreApplication::translate("ImageStack", "holds %1 positions for %2 pixels")
                              .arg(values.size())
                              .arg(count));
    for (double v : values)
        if (!std::isfinite(v))
            return fail(path, QCoreApplication::translate("ImageStack", "holds a position that is not a number"));
    axis.start = values.empty() ? 0 : values[0];
    axis.step = values.size() > 1 ? values[1] - values[0] : 1;
    axis.unit = unitsOf(file, path);
    return true;
}

// A pixel size from a scalar dataset (Data Exchange's detector pixel size).
void readPixelSize(hid_t file, const QString &path, ImageAxis &axis)
{
    if (!isDataset(file, path))
        return;
    std::vector<double> values;
    if (readVector(file, path, values, Failure{QString(), nullptr}) && values.size() == 1 && std::isfinite(values[0]) &&
        values[0] > 0) {
        axis.start = 0;
        axis.step = values[0];
        axis.unit = unitsOf(file, path);
    }
}

// Checks a flat-field or dark dataset against the stack: 2-D of the images' size, or 3-D
// of images of that size.
bool checkField(hid_t file, const QString &path, const ImageStack &stack, const Failure &fail)
{
    if (path.isEmpty())
        return true;
    Handle dataset = openDataset(file, path, fail);
    if (!dataset)
        return false;
    QVector<qint64> shape;
    if (!numericShape(dataset.get(), path, shape, nullptr, fail))
        return false;
    if (shape.size() != 2 && shape.size() != 3)
        return fail(path, QCoreApplication::translate(
                              "ImageStack", "has %1 dimensions; a flat-field or dark image has 2, or 3 for several")
                              .arg(shape.size()));
    if (shape.size() == 3 && shape[0] < 1)
        return fail(path, QCoreApplication::translate("ImageStack", "holds no image"));
    const qint64 ny = shape[shape.size() - 2], nx = shape[shape.size() - 1];
    if (nx != stack.nx || ny != stack.ny)
        return fail(path,
                    QCoreApplication::translate("ImageStack", "holds images of %1 x %2 pixels; the stack's are %3 x %4")
                        .arg(nx)
                        .arg(ny)
                        .arg(stack.nx)
                        .arg(stack.ny));
    return true;
}

bool setImageSize(ImageStack &stack, qint64 ny, qint64 nx, const QString &path, const Failure &fail)
{
    if (nx < 1 || ny < 1)
        return fail(path, QCoreApplication::translate("ImageStack", "holds no pixels"));
    if (!ValenceMap::fits(nx, ny))
        return fail(path,
                    QCoreApplication::translate("ImageStack", "images of %1 x %2 pixels are larger than a map can be")
                        .arg(nx)
                        .arg(ny));
    stack.nx = int(nx);
    stack.ny = int(ny);
    return true;
}

bool openChoice(hid_t file, const QString &path, const Hdf5Stack::Choice &choice, ImageStack &stack,
                const Failure &fail)
{
    ImageStack s;
    s.source = ImageStack::Source::Hdf5;
    s.file = path;
    s.flat = choice.flat;
    s.dark = choice.dark;
    s.externalFiles = choice.externalFiles;
    if (!choice.data.isEmpty()) {
        Handle dataset = openDataset(file, choice.data, fail);
        if (!dataset)
            return false;
        QVector<qint64> shape;
        if (!numericShape(dataset.get(), choice.data, shape, nullptr, fail))
            return false;
        if (shape.size() != 3)
            return fail(choice.data, QCoreApplication::translate(
                                         "ImageStack", "has %1 dimensions; an image stack has 3 (energy, y, x)")
                                         .arg(shape.size()));
        if (shape[0] < 1 || shape[0] > (1 << 20))
            return fail(choice.data, QCoreApplication::translate("ImageStack", "holds %1 images").arg(shape[0]));
        s.data = choice.data;
        s.frames = int(shape[0]);
        if (!setImageSize(s, shape[1], shape[2], choice.data, fail))
            return false;
    } else if (!choice.frameDatasets.isEmpty()) {
        for (const QString &frame : choice.frameDatasets) {
            Handle dataset = openDataset(file, frame, fail);
            if (!dataset)
                return false;
            QVector<qint64> shape;
            if (!numericShape(dataset.get(), frame, shape, nullptr, fail))
                return false;
            if (shape.size() != 2)
                return fail(frame, QCoreApplication::translate("ImageStack", "has %1 dimensions; an image has 2 (y, x)")
                                       .arg(shape.size()));
            if (s.frameDatasets.isEmpty()) {
                if (!setImageSize(s, shape[0], shape[1], frame, fail))
                    return false;
            } else if (shape[0] != s.ny || shape[1] != s.nx) {
                return fail(frame, QCoreApplication::translate("ImageStack", "holds %1 x %2 pixels; %3 holds %4 x %5")
                                       .arg(shape[1])
                                       .arg(shape[0])
                                       .arg(s.frameDatasets.first())
                                       .arg(s.nx)
                                       .arg(s.ny));
            }
            s.frameDatasets.append(frame);
        }
        s.frames = s.frameDatasets.size();
    } else {
        return fail(QCoreApplication::translate("ImageStack", "no image stack chosen"));
    }
    if (!checkField(file, s.flat, s, fail) || !checkField(file, s.dark, s, fail))
        return false;
    if (!s.dark.isEmpty() && s.flat.isEmpty())
        return fail(s.dark, QCoreApplication::translate("ImageStack", "a dark image needs a flat field beside it"));

    if (!choice.energyDataset.isEmpty()) {
        if (!readEnergies(file, choice.energyDataset, choice.unit, s.frames, s.energies, fail))
            return false;
    } else if (!choice.energyValues.isEmpty()) {
        if (choice.energyValues.size() != s.frames)
            return fail(QCoreApplication::translate("ImageStack", "%1 energies given for %2 images")
                            .arg(choice.energyValues.size())
                            .arg(s.frames));
        s.energies = choice.energyValues;
    } else {
        return fail(s.data.isEmpty() ? s.frameDatasets.first() : s.data,
                    QCoreApplication::translate("ImageStack", "no energies for the images"));
    }
    if (!choice.xDataset.isEmpty() && !readAxis(file, choice.xDataset, s.nx, s.xAxis, fail))
        return false;
    if (!choice.yDataset.isEmpty() && !readAxis(file, choice.yDataset, s.ny, s.yAxis, fail))
        return false;
    stack = s;
    return true;
}

// The NXdata groups of a file, found by their NX_class attribute.
herr_t collectNxData(hid_t group, const char *name, const H5L_info_t *, void *data)
{
    Handle object(H5Oopen(group, name, localLinks()), H5Oclose);
    if (object && H5Iget_type(object.get()) == H5I_GROUP) {
        const QStringList cls = stringAttribute(object.get(), "NX_class");
        if (!cls.isEmpty() && cls.first() == "NXdata")
            static_cast<QStringList *>(data)->append('/' + QString::fromUtf8(name));
    }
    return 0;
}

herr_t collectNode(hid_t group, const char *name, const H5L_info_t *, void *data)
{
    auto *nodes = static_cast<QVector<Hdf5Stack::Node> *>(data);
    Handle object(H5Oopen(group, name, localLinks()), H5Oclose);
    if (!object)
        return 0; // a dangling link: nothing to show
    Hdf5Stack::Node node;
    node.path = '/' + QString::fromUtf8(name);
    const H5I_type_t kind = H5Iget_type(object.get());
    if (kind == H5I_GROUP) {
        node.isGroup = true;
    } else if (kind == H5I_DATASET) {
        Handle type(H5Dget_type(object.get()), H5Tclose);
        Handle space(H5Dget_space(object.get()), H5Sclose);
        node.type = type ? typeName(type.get()) : QString("other");
        const int rank = space ? H5Sget_simple_extent_ndims(space.get()) : -1;
        if (rank > 0 && rank <= 32) {
            hsize_t dims[32];
            H5Sget_simple_extent_dims(space.get(), dims, nullptr);
            for (int i = 0; i < rank; ++i)
                node.shape.append(qint64(dims[i]));
        }
    } else {
        return 0;
    }
    if (nodes->size() > 100000)
        return 1; // enough for any browser
    nodes->append(node);
    return 0;
}

// A deflate pipeline the chunks can be checked on: deflate last, at most a shuffle before it.
bool deflatePipeline(hid_t create, bool &shuffled)
{
    const int filters = H5Pget_nfilters(create);
    shuffled = false;
    if (filters < 1)
        return false;
    for (int i = 0; i < filters; ++i) {
        unsigned flags = 0;
        size_t values = 0;
        const H5Z_filter_t id = H5Pget_filter2(create, unsigned(i), &flags, &values, nullptr, 0, nullptr, nullptr);
        if (id == H5Z_FILTER_SHUFFLE && i == 0 && filters == 2)
            shuffled = true;
        else if (id != H5Z_FILTER_DEFLATE || i != filters - 1)
            return false;
    }
    return true;
}

QString damagedChunk()
{
    return QCoreApplication::translate("ImageStack", "a compressed chunk does not inflate to the chunk's size "
                                                     "(damaged or made to mislead); it is not read");
}

// Inflates one stored chunk into out (chunkBytes long): Z_OK only when it fills out exactly,
// no byte short and none beyond.
int inflateExactly(const unsigned char *stored, size_t size, unsigned char *out, size_t chunkBytes)
{
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return Z_MEM_ERROR;
    z.next_in = const_cast<unsigned char *>(stored);
    z.avail_in = uInt(size);
    z.next_out = out;
    z.avail_out = uInt(chunkBytes);
    int status = inflate(&z, Z_FINISH);
    if (status == Z_STREAM_END && z.total_out == chunkBytes) {
        status = Z_OK;
    } else if (status == Z_OK || status == Z_BUF_ERROR || status == Z_STREAM_END) {
        // Output full but stream not ended (a chunk that inflates to more), or ended short.
        status = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    return status;
}

// The library inflates a chunk that ends short or runs long without a word (a short one
// leaves the rest as it was, a long one is cut); every deflated chunk an image's read
// touches is checked first. True when there is nothing to check or all are whole.
bool chunksWhole(hid_t dataset, qint64 index, qint64 nx, qint64 ny)
{
    const Handle create(H5Dget_create_plist(dataset), H5Pclose);
    const Handle space(H5Dget_space(dataset), H5Sclose);
    const Handle type(H5Dget_type(dataset), H5Tclose);
    bool shuffled = false;
    if (!create || !space || !type || H5Pget_layout(create.get()) != H5D_CHUNKED ||
        !deflatePipeline(create.get(), shuffled))
        return true;
    const int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank != 2 && rank != 3)
        return true;
    hsize_t chunk[3] = {1, 1, 1};
    if (H5Pget_chunk(create.get(), rank, rank == 3 ? chunk : chunk + 1) != rank)
        return false;
    const size_t chunkBytes = size_t(chunk[0] * chunk[1] * chunk[2]) * H5Tget_size(type.get());
    if (chunkBytes == 0 || chunkBytes > (size_t(1) << 31))
        return false;
    std::vector<unsigned char> stored, inflated(chunkBytes);
    const hsize_t mostStored = hsize_t(compressBound(uLong(chunkBytes)));
    const hsize_t z0 = rank == 3 ? hsize_t(std::max<qint64>(index, 0)) / chunk[0] * chunk[0] : 0;
    for (hsize_t y0 = 0; y0 < hsize_t(ny); y0 += chunk[1]) {
        for (hsize_t x0 = 0; x0 < hsize_t(nx); x0 += chunk[2]) {
            const hsize_t offset3[3] = {z0, y0, x0};
            const hsize_t *offset = rank == 3 ? offset3 : offset3 + 1;
            hsize_t size = 0;
            uint32_t skipped = 0;
            if (H5Dget_chunk_storage_size(dataset, offset, &size) < 0 || size == 0 || size > mostStored)
                return false;
            stored.resize(size_t(size));
            if (H5Dread_chunk(dataset, H5P_DEFAULT, offset, &skipped, stored.data()) < 0)
                return false;
            // A chunk whose deflate was skipped is stored as it is.
            const bool deflated = !(skipped & (1u << unsigned(H5Pget_nfilters(create.get()) - 1)));
            if (deflated ? inflateExactly(stored.data(), stored.size(), inflated.data(), chunkBytes) != Z_OK
                         : size != chunkBytes)
                return false;
        }
    }
    return true;
}

// Reads the rectangle of nx x ny values of image `index` (or the whole 2-D dataset when
// index is -1) into out, converted by the library to the memory type.
template <typename T>
bool readImage(hid_t file, const QString &path, qint64 index, qint64 nx, qint64 ny, T *out, const Failure &fail)
{
    Handle dataset = openDataset(file, path, fail);
    if (!dataset)
        return false;
    if (!chunksWhole(dataset.get(), index, nx, ny))
        return fail(path, damagedChunk());
    Handle space(H5Dget_space(dataset.get()), H5Sclose);
    const int rank = space ? H5Sget_simple_extent_ndims(space.get()) : -1;
    const hid_t memoryType = std::is_same<T, float>::value ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    herr_t status = -1;
    const hsize_t count[3] = {1, hsize_t(ny), hsize_t(nx)};
    Handle memory(H5Screate_simple(2, count + 1, nullptr), H5Sclose);
    if (rank == 3 && index >= 0) {
        const hsize_t start[3] = {hsize_t(index), 0, 0};
        if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0)
            status = H5Dread(dataset.get(), memoryType, memory.get(), space.get(), H5P_DEFAULT, out);
    } else if (rank == 2) {
        status = H5Dread(dataset.get(), memoryType, memory.get(), space.get(), H5P_DEFAULT, out);
    }
    if (status < 0)
        return fail(path,
                    index >= 0
                        ? QCoreApplication::translate("ImageStack", "image %1 cannot be read (truncated or damaged?)")
                              .arg(index)
                        : QCoreApplication::translate("ImageStack", "cannot be read (truncated or damaged?)"));
    return true;
}

// Reads image rows y0 .. y0 + rows - 1 of image `index` of a 3-D dataset (or of the 2-D
// dataset when index is -1) into out (rows x nx values), converted by the library.
template <typename T>
bool readRows(hid_t file, const QString &path, qint64 index, qint64 y0, qint64 rows, qint64 nx, T *out,
              const Failure &fail)
{
    Handle dataset = openDataset(file, path, fail);
    if (!dataset)
        return false;
    Handle space(H5Dget_space(dataset.get()), H5Sclose);
    const int rank = space ? H5Sget_simple_extent_ndims(space.get()) : -1;
    const hid_t memoryType = std::is_same<T, float>::value ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    herr_t status = -1;
    const hsize_t count[3] = {1, hsize_t(rows), hsize_t(nx)};
    Handle memory(H5Screate_simple(2, count + 1, nullptr), H5Sclose);
    if ((rank == 3 && index >= 0) || (rank == 2 && index < 0)) {
        const hsize_t start[3] = {hsize_t(std::max<qint64>(index, 0)), hsize_t(y0), 0};
        const int skip = rank == 3 ? 0 : 1;
        if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start + skip, nullptr, count + skip, nullptr) >= 0)
            status = H5Dread(dataset.get(), memoryType, memory.get(), space.get(), H5P_DEFAULT, out);
    }
    if (status < 0)
        return fail(path,
                    index >= 0
                        ? QCoreApplication::translate("ImageStack", "image %1 cannot be read (truncated or damaged?)")
                              .arg(index)
                        : QCoreApplication::translate("ImageStack", "cannot be read (truncated or damaged?)"));
    return true;
}

// The mean of rows y0 .. y0 + rows - 1 over the `images` images of a 3-D dataset, added
// into out (rows x nx values, zero on entry): a flat-field or dark field measured another
// number of times than the stack's frames.
bool meanRows(hid_t file, const QString &path, qint64 images, qint64 y0, qint64 rows, qint64 nx, double *out,
              const Failure &fail)
{
    const size_t n = size_t(rows) * size_t(nx);
    std::vector<double> image(n);
    for (qint64 i = 0; i < images; ++i) {
        if (!readRows(file, path, i, y0, rows, nx, image.data(), fail))
            return false;
        for (size_t k = 0; k < n; ++k)
            out[k] += image[k];
    }
    if (images > 1) {
        const double count = double(images);
        for (size_t k = 0; k < n; ++k)
            out[k] /= count;
    }
    return true;
}

// The rows of a flat-field or dark field that frame `frame` needs (see sharedField): its
// own image (perFrame set), the one 2-D image, or the mean of the images of another count.
bool fieldRows(hid_t file, const QString &path, const ImageStack &stack, int frame, qint64 y0, qint64 rows,
               std::vector<double> &field, bool &perFrame, const Failure &fail)
{
    Handle dataset = openDataset(file, path, fail);
    QVector<qint64> shape;
    if (!dataset || !numericShape(dataset.get(), path, shape, nullptr, fail))
        return false;
    const size_t n = size_t(rows) * size_t(stack.nx);
    field.assign(n, 0.0);
    perFrame = shape.size() == 3 && shape[0] == stack.frames && stack.frames > 1;
    if (shape.size() == 2)
        return readRows(file, path, -1, y0, rows, stack.nx, field.data(), fail);
    if (perFrame)
        return readRows(file, path, frame, y0, rows, stack.nx, field.data(), fail);
    return meanRows(file, path, shape[0], y0, rows, stack.nx, field.data(), fail);
}

template <typename T>
bool readBandAs(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, T *out, QString *error)
{
    const PermitFiles permit(stack.externalFiles);
    const Failure fail{stack.file, error};
    if (y0 < 0 || rows < 1 || y0 + rows > stack.ny)
        return fail(QCoreApplication::translate("ImageStack", "image rows %1 to %2 are not in the images")
                        .arg(y0)
                        .arg(y0 + rows - 1));
    Handle file = openFile(stack.file, fail);
    if (!file)
        return false;
    const hid_t f = file.get();
    const size_t n = size_t(rows) * size_t(stack.nx);
    try {
        std::vector<double> flat, dark;
        // A field shared by all frames is read once.
        bool flatPerFrame = true, darkPerFrame = true;
        for (int i = 0; i < frames.size(); ++i) {
            const int frame = frames[i];
            if (frame < 0 || frame >= stack.frames)
                return fail(QCoreApplication::translate("ImageStack", "there is no image %1 among the %2")
                                .arg(frame)
                                .arg(stack.frames));
            T *values = out + size_t(i) * n;
            const QString path = stack.data.isEmpty() ? stack.frameDatasets.at(frame) : stack.data;
            if (!readRows(f, path, stack.data.isEmpty() ? -1 : frame, y0, rows, stack.nx, values, fail))
                return false;
            if (!stack.hasFlat())
                continue;
            if (flatPerFrame && !fieldRows(f, stack.flat, stack, frame, y0, rows, flat, flatPerFrame, fail))
                return false;
            if (!stack.dark.isEmpty() && darkPerFrame &&
                !fieldRows(f, stack.dark, stack, frame, y0, rows, dark, darkPerFrame, fail))
                return false;
            for (size_t k = 0; k < n; ++k)
                values[k] = T(ImageStacks::absorbance(double(values[k]), flat[k], dark.empty() ? 0.0 : dark[k]));
        }
    } catch (const std::bad_alloc &) {
        return fail(QCoreApplication::translate("ImageStack", "the images do not fit in memory"));
    }
    return true;
}

// The frames of a gzip-compressed 3-D stack, read with the library's own chunk reads and
// inflated with zlib on all cores: the library decompresses a read on the calling thread
// alone (and, built thread-safe, lets one thread into it at a time). Taken only where it is
// plainly the same: chunked storage with deflate (and at most a shuffle before it), the
// stored type equal to the memory type, every chunk stored and filtered. Anything else, or
// any chunk that does not inflate to its full size, answers false and the caller reads
// through the library instead, so this path can only be faster, never different.
enum class FastRead { NotTaken, Read, Damaged };

template <typename T>
FastRead readDeflatedFrames(hid_t file, const QString &path, const QVector<int> &frames, qint64 nx, qint64 ny,
                            const std::vector<T *> &outs)
{
    hbool_t threadSafe = false;
    if (H5is_library_threadsafe(&threadSafe) < 0 || !threadSafe || frames.isEmpty())
        return FastRead::NotTaken;
    const Handle dataset(H5Dopen2(file, path.toUtf8().constData(), localDatasets()), H5Dclose);
    const Handle create(dataset ? H5Dget_create_plist(dataset.get()) : -1, H5Pclose);
    const Handle type(dataset ? H5Dget_type(dataset.get()) : -1, H5Tclose);
    const hid_t memoryType = std::is_same<T, float>::value ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    hsize_t chunk[3] = {0, 0, 0};
    bool shuffled = false;
    if (!create || !type || H5Tequal(type.get(), memoryType) <= 0 || H5Pget_layout(create.get()) != H5D_CHUNKED ||
        H5Pget_chunk(create.get(), 3, chunk) != 3 || chunk[0] == 0 || chunk[1] == 0 || chunk[2] == 0 ||
        !deflatePipeline(create.get(), shuffled))
        return FastRead::NotTaken;

    struct Piece
    {
        int row; // index into frames and outs
        hsize_t y0, x0;
    };
    std::vector<Piece> pieces;
    for (int i = 0; i < frames.size(); ++i)
        for (hsize_t y0 = 0; y0 < hsize_t(ny); y0 += chunk[1])
            for (hsize_t x0 = 0; x0 < hsize_t(nx); x0 += chunk[2])
                pieces.push_back({i, y0, x0});
    const size_t elements = size_t(chunk[0] * chunk[1] * chunk[2]);
    const size_t chunkBytes = elements * sizeof(T);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> damaged{false};
    const int parts = ThreadPolicy::threads(qint64(pieces.size()), 2);
    const auto inflateChunks = [&](hsize_t mostStored) {
        std::vector<unsigned char> stored, inflated(chunkBytes), unshuffled(shuffled ? chunkBytes : 0);
        for (size_t k; !failed && (k = next++) < pieces.size();) {
            const Piece &piece = pieces[k];
            const hsize_t z0 = hsize_t(frames[piece.row]) / chunk[0] * chunk[0];
            const hsize_t offset[3] = {z0, piece.y0, piece.x0};
            hsize_t size = 0;
            uint32_t skipped = 0;
            if (H5Dget_chunk_storage_size(dataset.get(), offset, &size) < 0 || size == 0) {
                failed = true;
                break;
            }
            if (size > mostStored) {
                damaged = failed = true;
                break;
            }
            stored.resize(size_t(size));
            if (H5Dread_chunk(dataset.get(), H5P_DEFAULT, offset, &skipped, stored.data()) < 0 || skipped != 0) {
                failed = true;
                break;
            }
            // A chunk that inflates to more or less than its size is damaged, or made to mislead.
            if (inflateExactly(stored.data(), size_t(size), inflated.data(), chunkBytes) != Z_OK) {
                damaged = failed = true;
                break;
            }
            const unsigned char *bytes = inflated.data();
            if (shuffled) {
                // The shuffle stores byte b of every element together: element e's byte b is at
                // b * elements + e.
                for (size_t b = 0; b < sizeof(T); ++b)
                    for (size_t e = 0; e < elements; ++e)
                        unshuffled[e * sizeof(T) + b] = inflated[b * elements + e];
                bytes = unshuffled.data();
            }
            const hsize_t z = hsize_t(frames[piece.row]) - z0;
            const hsize_t rows = std::min(chunk[1], hsize_t(ny) - piece.y0);
            const hsize_t columns = std::min(chunk[2], hsize_t(nx) - piece.x0);
            for (hsize_t r = 0; r < rows; ++r)
                std::memcpy(outs[size_t(piece.row)] + (piece.y0 + r) * hsize_t(nx) + piece.x0,
                            bytes + ((z * chunk[1] + r) * chunk[2]) * sizeof(T), size_t(columns) * sizeof(T));
        }
    };
    // A chunk that stores more than deflate can make of it is damaged.
    const hsize_t mostStored = hsize_t(compressBound(uLong(chunkBytes)));
    ParallelParts::run(parts, [&](int) {
        // A thread may not throw: a chunk too large for memory sends the read back to the library.
        try {
            inflateChunks(mostStored);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    });
    return damaged ? FastRead::Damaged : failed ? FastRead::NotTaken : FastRead::Read;
}

// A flat-field or dark field as the frames need it: the one image of a 2-D dataset or of
// a 3-D one with another count than the stack's (averaged), or empty when the dataset has
// one image per frame and each frame reads its own. images: how many images the field is
// the mean of (1 for one per frame).
bool sharedField(hid_t file, const QString &path, const ImageStack &stack, QVector<double> &field, bool &perFrame,
                 double &images, const Failure &fail)
{
    field.clear();
    perFrame = false;
    images = 1;
    if (path.isEmpty())
        return true;
    Handle dataset = openDataset(file, path, fail);
    QVector<qint64> shape;
    if (!dataset || !numericShape(dataset.get(), path, shape, nullptr, fail))
        return false;
    const size_t pixels = size_t(stack.nx) * size_t(stack.ny);
    if (shape.size() == 3 && shape[0] == stack.frames && stack.frames > 1) {
        perFrame = true;
        return true;
    }
    if (shape.size() == 3 && shape[0] > (1 << 20))
        return fail(path, QCoreApplication::translate("ImageStack", "holds %1 images").arg(shape[0]));
    const QString over = ImageStacks::overBudget(2.0 * double(pixels) * sizeof(double));
    if (!over.isEmpty())
        return fail(path, over);
    MemoryAdvice::resize(field, qint64(pixels));
    field.fill(0.0);
    if (shape.size() == 2)
        return readImage(file, path, -1, stack.nx, stack.ny, field.data(), fail);
    images = double(std::max<qint64>(shape[0], 1));
    return meanRows(file, path, shape[0], 0, stack.ny, stack.nx, field.data(), fail);
}

// The datasets of the file's recognised layout (see Hdf5Stack::recognise).
bool findLayout(hid_t f, const QString &path, Hdf5Stack::Choice &out, const Failure &fail)
{
    Hdf5Stack::Choice choice;
    // A dataset of the layout behind a link into another file is taken, so that its open
    // refuses it by name, rather than passed over.
    auto present = [f](const char *dataset) {
        externalLinkMet = false;
        return exists(f, dataset) || externalLinkMet;
    };
    if (present(kExchangeData)) {
        choice.data = kExchangeData;
        if (present("/exchange/data_white"))
            choice.flat = "/exchange/data_white";
        if (present("/exchange/data_dark"))
            choice.dark = "/exchange/data_dark";
        for (const char *candidate : {"/exchange/energy", "/measurement/instrument/monochromator/energy"}) {
            if (present(candidate)) {
                choice.energyDataset = candidate;
                break;
            }
        }
        if (choice.energyDataset.isEmpty())
            return fail(kExchangeData,
                        QCoreApplication::translate("ImageStack", "no energies beside it (/exchange/energy)"));
        out = choice;
        return true;
    }

    QStringList groups;
    if (H5Lvisit(f, H5_INDEX_NAME, H5_ITER_INC, collectNxData, &groups) < 0)
        return fail(QCoreApplication::translate(
            "ImageStack", "the list of groups and datasets cannot be read (truncated or damaged?)"));
    for (const QString &group : groups) {
        Handle g(H5Gopen2(f, group.toUtf8().constData(), localGroups()), H5Gclose);
        const QStringList signal = g ? stringAttribute(g.get(), "signal") : QStringList();
        if (signal.isEmpty())
            continue;
        const QString data = group + '/' + signal.first();
        Handle dataset(isDataset(f, data) ? H5Dopen2(f, data.toUtf8().constData(), localDatasets()) : -1, H5Dclose);
        QVector<qint64> shape;
        if (!dataset || !numericShape(dataset.get(), data, shape, nullptr, Failure{path, nullptr}) || shape.size() != 3)
            continue;
        choice.data = data;
        // "axes" is an array of names, or in older files one string of names joined by ':'.
        QStringList axes = stringAttribute(g.get(), "axes");
        if (axes.size() == 1)
            axes = axes.first().split(QRegularExpression("[:,]"), Qt::SkipEmptyParts);
        auto axisPath = [&](int i) {
            return i < axes.size() && axes[i].trimmed() != "." ? group + '/' + axes[i].trimmed() : QString();
        };
        choice.energyDataset = axisPath(0);
        if (choice.energyDataset.isEmpty())
            return fail(
                data,
                QCoreApplication::translate("ImageStack", "no energy axis in the \"axes\" attribute of %1").arg(group));
        choice.yDataset = axisPath(1);
        choice.xDataset = axisPath(2);
        out = choice;
        return true;
    }
    return fail(
        QCoreApplication::translate("ImageStack", "neither /exchange/data nor an NXdata group with an image stack"));
}

} // namespace

bool Hdf5Stack::isHdf5(const QString &path)
{
    silenceLibrary();
    return QFileInfo(path).isFile() && H5Fis_hdf5(QFile::encodeName(path).constData()) > 0;
}

bool Hdf5Stack::listTree(const QString &path, QVector<Node> &nodes, QString *error)
{
    nodes.clear();
    const Failure fail{path, error};
    Handle file = openFile(path, fail);
    if (!file)
        return false;
    Node root;
    root.path = "/";
    root.isGroup = true;
    QVector<Node> found{root};
    if (H5Lvisit(file.get(), H5_INDEX_NAME, H5_ITER_INC, collectNode, &found) < 0)
        return fail(QCoreApplication::translate(
            "ImageStack", "the list of groups and datasets cannot be read (truncated or damaged?)"));
    nodes = found;
    return true;
}

bool Hdf5Stack::open(const QString &path, const Choice &choice, ImageStack &stack, QString *error)
{
    const PermitFiles permit(choice.externalFiles);
    const Failure fail{path, error};
    Handle file = openFile(path, fail);
    return file && openChoice(file.get(), path, choice, stack, fail);
}

bool Hdf5Stack::recognisedChoice(const QString &path, Choice &choice, QString *error)
{
    const Failure fail{path, error};
    Handle file = openFile(path, fail);
    return file && findLayout(file.get(), path, choice, fail);
}

bool Hdf5Stack::recognise(const QString &path, EnergyUnit unit, ImageStack &stack, QString *error,
                          const QStringList &externalFiles)
{
    const PermitFiles permit(externalFiles);
    const Failure fail{path, error};
    Handle file = openFile(path, fail);
    Choice choice;
    if (!file || !findLayout(file.get(), path, choice, fail))
        return false;
    choice.unit = unit;
    choice.externalFiles = externalFiles;
    if (!openChoice(file.get(), path, choice, stack, fail))
        return false;
    if (choice.data == kExchangeData) {
        readPixelSize(file.get(), "/measurement/instrument/detector/x_pixel_size", stack.xAxis);
        readPixelSize(file.get(), "/measurement/instrument/detector/y_pixel_size", stack.yAxis);
    }
    return true;
}

bool Hdf5Stack::readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows, QString *error)
{
    VectorState::clearUpper();
    const PermitFiles permit(stack.externalFiles);
    const Failure fail{stack.file, error};
    Handle file = openFile(stack.file, fail);
    if (!file)
        return false;
    const hid_t f = file.get();
    const size_t pixels = size_t(stack.nx) * size_t(stack.ny);
    QVector<StackRow> out;
    try {
        QVector<double> flat, dark;
        bool flatPerFrame = false, darkPerFrame = false;
        double flatImages = 1, darkImages = 1;
        if (!sharedField(f, stack.flat, stack, flat, flatPerFrame, flatImages, fail) ||
            !sharedField(f, stack.dark, stack, dark, darkPerFrame, darkImages, fail))
            return false;
        // A stack of float32 absorbances is kept as stored; everything else as doubles.
        bool float32 = false;
        if (!stack.hasFlat()) {
            const QString first = stack.data.isEmpty() ? stack.frameDatasets.first() : stack.data;
            Handle dataset = openDataset(f, first, fail);
            QVector<qint64> shape;
            if (!dataset || !numericShape(dataset.get(), first, shape, &float32, fail))
                return false;
        }
        // With a flat field the values are counts, and each frame keeps its pixels' variances too.
        const double planeBytes =
            double(pixels) * (float32 ? sizeof(float) : sizeof(double)) * (stack.hasFlat() ? 2 : 1);
        const QString over = ImageStacks::overBudget(planeBytes * (frames.size() + 2) +
                                                     double(flat.size() + dark.size()) * sizeof(double));
        if (!over.isEmpty())
            return fail(stack.data.isEmpty() ? stack.frameDatasets.first() : stack.data, over);
        // Every frame's plane first, so that a compressed stack can be inflated on all cores.
        std::vector<std::shared_ptr<A2DData>> planes;
        std::vector<float *> floats;
        std::vector<double *> doubles;
        for (int i = 0; i < frames.size(); ++i) {
            auto data = std::make_shared<A2DData>();
            data->nx = stack.nx;
            data->ny = stack.ny;
            data->xAxis = stack.xAxis;
            data->yAxis = stack.yAxis;
            if (float32) {
                MemoryAdvice::resize(data->plane32, qint64(pixels));
                floats.push_back(data->plane32.data());
            } else {
                MemoryAdvice::resize(data->plane, qint64(pixels));
                doubles.push_back(data->plane.data());
            }
            planes.push_back(std::move(data));
        }
        const FastRead fast = stack.data.isEmpty() ? FastRead::NotTaken
                              : float32 ? readDeflatedFrames(f, stack.data, frames, stack.nx, stack.ny, floats)
                                        : readDeflatedFrames(f, stack.data, frames, stack.nx, stack.ny, doubles);
        if (fast == FastRead::Damaged)
            return fail(stack.data, damagedChunk());
        const bool inflated = fast == FastRead::Read;
        for (int i = 0; i < frames.size(); ++i) {
            const int frame = frames[i];
            std::shared_ptr<A2DData> data = std::move(planes[size_t(i)]);
            const QString path = stack.data.isEmpty() ? stack.frameDatasets.at(frame) : stack.data;
            const qint64 index = stack.data.isEmpty() ? -1 : frame;
            const bool read =
                inflated || (float32 ? readImage(f, path, index, stack.nx, stack.ny, data->plane32.data(), fail)
                                     : readImage(f, path, index, stack.nx, stack.ny, data->plane.data(), fail));
            if (!read)
                return false;
            if (stack.hasFlat()) {
                if (flatPerFrame) {
                    MemoryAdvice::resize(flat, qint64(pixels));
                    if (!readImage(f, stack.flat, frame, stack.nx, stack.ny, flat.data(), fail))
                        return false;
                }
                if (darkPerFrame) {
                    MemoryAdvice::resize(dark, qint64(pixels));
                    if (!readImage(f, stack.dark, frame, stack.nx, stack.ny, dark.data(), fail))
                        return false;
                }
                ImageStacks::countVariances(data->plane, flat, dark, flatImages, darkImages, data->unitVariances);
                ImageStacks::toAbsorbance(data->plane, flat, dark);
            }
            out.append(StackRow{frame, stack.energies.at(frame), std::move(data)});
        }
    } catch (const std::bad_alloc &) {
        return fail(stack.data.isEmpty() ? stack.frameDatasets.first() : stack.data,
                    QCoreApplication::translate("ImageStack", "the images do not fit in memory"));
    }
    rows = out;
    return true;
}

bool Hdf5Stack::holdsFloat32Absorbance(const ImageStack &stack)
{
    if (stack.hasFlat())
        return false;
    const Failure fail{stack.file, nullptr};
    Handle file = openFile(stack.file, fail);
    const QString first = stack.data.isEmpty() ? stack.frameDatasets.value(0) : stack.data;
    Handle dataset = file ? openDataset(file.get(), first, fail) : Handle();
    QVector<qint64> shape;
    bool float32 = false;
    return dataset && numericShape(dataset.get(), first, shape, &float32, fail) && float32;
}

int Hdf5Stack::chunkRows(const ImageStack &stack)
{
    if (stack.data.isEmpty())
        return 0;
    const Failure fail{stack.file, nullptr};
    Handle file = openFile(stack.file, fail);
    Handle dataset = file ? openDataset(file.get(), stack.data, fail) : Handle();
    const Handle create(dataset ? H5Dget_create_plist(dataset.get()) : -1, H5Pclose);
    hsize_t chunk[3] = {0, 0, 0};
    if (!create || H5Pget_layout(create.get()) != H5D_CHUNKED || H5Pget_chunk(create.get(), 3, chunk) != 3)
        return 0;
    return int(chunk[1]);
}

bool Hdf5Stack::readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, double *out,
                         QString *error)
{
    return readBandAs(stack, frames, y0, rows, out, error);
}

bool Hdf5Stack::readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, float *out,
                         QString *error)
{
    return readBandAs(stack, frames, y0, rows, out, error);
}
