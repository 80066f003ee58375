// Fuzz target of the two-dimensional data reader: any bytes as a 2-D file, then the
// absorbance look-ups the map makes at the corners of the image and beyond.
#include "a2ddata.h"
#include "fuzzinput.h"
#include "textline.h"

#include <QStringList>

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::asFile(data, size);

    A2DData image;
    QStringList energies;
    const bool read = image.readFile(path, [&energies](const QString &energy) {
        energies.append(energy);
        TextLine::number(energy);
    });
    if (!read) {
        if (!image.pixels.isEmpty() || !image.comments.isEmpty() || image.nx != 0 || image.ny != 0)
            FuzzInput::fail("a failed read kept data");
        return 0;
    }
    // A record needs at least three bytes and a line end between records.
    if (qint64(image.pixels.size()) > qint64(size) / 4 + 1)
        FuzzInput::fail("more records than the file can hold");
    if (energies.size() > image.comments.size())
        FuzzInput::fail("an energy reported without its comment");

    const qint64 records = image.pixels.size();
    if (image.absorbanceAt(-1) != -1 || image.absorbanceAt(records) != -1)
        FuzzInput::fail("a look-up outside the records found one");
    double sink = 0;
    const qint64 nx = image.nx, ny = image.ny;
    // Axis counts may be anything the file claims, negative or near 2^31.
    for (qint64 iy : {qint64(0), qint64(1), ny - 1, ny, ny + 1}) {
        for (qint64 ix : {qint64(0), qint64(1), nx - 1, nx, nx + 1}) {
            sink += image.absorbanceAt(iy * nx + ix);
            if (ix >= INT_MIN && ix <= INT_MAX && iy >= INT_MIN && iy <= INT_MAX)
                sink += image.absorbance(int(ix), int(iy));
        }
    }
    for (qint64 k = 0; k < records && k < 64; ++k)
        sink += image.absorbanceAt(k);
    if (image.hasImage() != (nx > 0 && ny > 0 && records > 0))
        FuzzInput::fail("hasImage disagrees with the counts");
    volatile double keep = sink;
    (void)keep;
    return 0;
}
