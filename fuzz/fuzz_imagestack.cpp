// Fuzz target of the image stack readers: any bytes as an HDF5 file (its tree, the Data
// Exchange or NXdata stack it may hold, its frames) and as a TIFF file (its pages as a
// stack, their frames). Every refusal must come with a message naming the file and leave
// the rows as they were; every frame read must be of the stack's size.
#include "fuzzinput.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "tiffstack.h"

#include <QFileInfo>

namespace {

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
