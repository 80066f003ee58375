// Fuzz target of the two-dimensional data reader: any bytes as a 2-D file, read by the fast
// reader and by the plain QTextStream one, which must agree bit for bit; then the
// absorbance look-ups the map makes at the corners of the image and beyond.
#include "a2ddata.h"
#include "fuzzinput.h"
#include "textline.h"

#include <QStringList>

#include <climits>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::asFile(data, size);

    A2DData image;
    QStringList energies;
    const bool read = image.readFile(path, [&energies](const QString &energy) {
        energies.append(energy);
        TextLine::number(energy);
    });
    // The plain reader: QTextStream lines, split and converted with Qt.
    A2DData plain;
    QStringList plainEnergies;
    const bool plainRead =
        plain.readFileByTextStream(path, [&plainEnergies](const QString &energy) { plainEnergies.append(energy); });
    if (read != plainRead || image.comments != plain.comments || image.nx != plain.nx || image.ny != plain.ny ||
        energies != plainEnergies || image.pixels.size() != plain.pixels.size() ||
        (!image.pixels.isEmpty() && std::memcmp(image.pixels.constData(), plain.pixels.constData(),
                                                size_t(image.pixels.size()) * sizeof(A2DPixel)) != 0))
        FuzzInput::fail("the fast reader and the plain one disagree");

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
