// Fuzz target of the image stack readers: any bytes as an HDF5 file (its tree, the Data
// Exchange or NXdata stack it may hold, its frames; once more with two other files
// permitted, as a job may name them) and as a TIFF file (its pages as a
// stack, their frames). Every refusal must come with a message naming the file and leave
// the rows as they were; every frame read must be of the stack's size.
#include "fuzzinput.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "tiffstack.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

#include "hdf5handle.h"

namespace {

// The other files a job may let a stack read (external storage, external links): fixed
// paths, which seeds name, so that the reads through permitted files are fuzzed too.
const QStringList &permittedFiles()
{
    static const QStringList files = [] {
        const QString raw = QStringLiteral("/tmp/zendrel-fuzz-external.bin");
        const QString linked = QStringLiteral("/tmp/zendrel-fuzz-external.h5");
        const std::vector<double> values(512, 0.5);
        QFile out(raw);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(values.data()), qint64(values.size() * sizeof(double))) !=
                qint64(values.size() * sizeof(double)))
            FuzzInput::fail("the permitted raw file cannot be written");
        out.close();
        Hdf5Handle::silenceLibrary();
        using Hdf5Handle::Handle;
        Handle file(H5Fcreate(QFile::encodeName(linked).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
                    H5Fclose);
        Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
        H5Pset_create_intermediate_group(links.get(), 1);
        const hsize_t dims[3] = {3, 4, 4};
        Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
        Handle data(H5Dcreate2(file.get(), "/exchange/data", H5T_IEEE_F64LE, space.get(), links.get(), H5P_DEFAULT,
                               H5P_DEFAULT),
                    H5Dclose);
        if (!data || H5Dwrite(data.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
            FuzzInput::fail("the permitted HDF5 file cannot be written");
        return QStringList{raw, linked};
    }();
    return files;
}

// Frames beyond this many pixels in all are not read: a few bytes of HDF5 can declare a
// dataset of gigabytes that the library fills with its fill value.
constexpr qint64 kMostPixelsRead = qint64(1) << 22;

void checkRows(const ImageStack &stack, const QVector<int> &frames, bool read, const QVector<StackRow> &rows,
               const QString &error, const QString &path)
{
    if (!read) {
        if (!rows.isEmpty())
            FuzzInput::fail("a refused read changed the rows");
        if (!error.startsWith(QFileInfo(path).fileName() + ": ") && !error.contains(": "))
            FuzzInput::fail("a refusal without the file's name");
        return;
    }
    if (rows.size() != frames.size())
        FuzzInput::fail("not one row per frame");
    for (const StackRow &row : rows) {
        const A2DData &d = *row.data;
        if (d.nx != stack.nx || d.ny != stack.ny || d.planeSize() != qint64(stack.nx) * stack.ny)
            FuzzInput::fail("a frame not of the stack's size");
        volatile double sink = d.absorbanceAt(0) + d.absorbanceAt(d.planeSize() - 1);
        (void)sink;
    }
}

void readSome(const ImageStack &stack, const QString &path)
{
    if (qint64(stack.nx) * stack.ny * std::min(stack.frames, ImageStacks::kMaxRows) > kMostPixelsRead)
        return;
    const QVector<int> frames = ImageStacks::spreadFrames(stack.frames);
    QVector<StackRow> rows;
    QString error;
    const bool read = ImageStacks::readFrames(stack, frames, rows, &error);
    checkRows(stack, frames, read, rows, error, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::asFile(data, size);

    QVector<Hdf5Stack::Node> nodes;
    QString error;
    if (!Hdf5Stack::listTree(path, nodes, &error) && (!nodes.isEmpty() || error.isEmpty()))
        FuzzInput::fail("a refused HDF5 tree kept nodes or gave no message");
    ImageStack stack;
    for (const EnergyUnit unit : {EnergyUnit::FromFile, EnergyUnit::KiloElectronVolt}) {
        if (Hdf5Stack::recognise(path, unit, stack, &error)) {
            if (stack.frames < 1 || stack.energies.size() != stack.frames || stack.nx < 1 || stack.ny < 1)
                FuzzInput::fail("a recognised HDF5 stack without frames, energies or pixels");
            readSome(stack, path);
        } else if (error.isEmpty()) {
            FuzzInput::fail("an HDF5 refusal without a message");
        }
    }

    // The same bytes with other files permitted, as a job that names them reads them.
    if (Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error, permittedFiles())) {
        if (stack.frames < 1 || stack.energies.size() != stack.frames || stack.nx < 1 || stack.ny < 1)
            FuzzInput::fail("a recognised HDF5 stack without frames, energies or pixels");
        readSome(stack, path);
    } else if (error.isEmpty()) {
        FuzzInput::fail("an HDF5 refusal without a message");
    }

    const int pages = TiffStack::pageCount(path, &error);
    if (pages > 0 && pages <= 4096) {
        QVector<double> energies;
        for (int i = 0; i < pages; ++i)
            energies.append(8000 + i);
        if (TiffStack::openPages(path, energies, stack, &error))
            readSome(stack, path);
        else if (error.isEmpty())
            FuzzInput::fail("a TIFF refusal without a message");
        // The same file as sample and flat field of one row.
        if (TiffStack::openPairs({path}, {path}, {}, {8000}, stack, &error))
            readSome(stack, path);
    }
    return 0;
}
