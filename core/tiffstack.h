#ifndef TIFFSTACK_H
#define TIFFSTACK_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

#include "imagestack.h"

// Image stacks in TIFF files, read with libtiff: grey images of 8, 16 or 32-bit integers
// (signed or not) or 32 or 64-bit floating-point numbers, in strips or tiles, compressed
// as libtiff can. The pixel size comes from the resolution tags: one pixel is 1 / XResolution
// (or YResolution) in the resolution unit; with no unit (ImageJ's way), in the unit
// named by a "unit=" line of the ImageDescription. libtiff's messages are kept from the
// terminal; the first error of a failed read goes into the message.
namespace TiffStack {

// Per energy a sample and a flat-field image, and a dark image per energy or none
// (darkFiles empty); energies in eV, one per sample. All images must be of one size.
bool openPairs(const QStringList &sampleFiles, const QStringList &flatFiles, const QStringList &darkFiles,
               const QVector<double> &energies, ImageStack &stack, QString *error = nullptr);

// One multi-page TIFF, one page per energy, holding the absorbance; energies in eV, one
// per page (ImageStacks::readEnergyList reads them from a side text file).
bool openPages(const QString &path, const QVector<double> &energies, ImageStack &stack, QString *error = nullptr);

// One page of a TIFF file as doubles (or, for 32-bit float pages, as floats into
// floats, doubles left empty), with its size and pixel axes. For the stacks and the tests.
bool readPage(const QString &path, int page, QVector<double> *doubles, QVector<float> *floats, int &nx, int &ny,
              ImageAxis *xAxis = nullptr, ImageAxis *yAxis = nullptr, QString *error = nullptr);

// The number of pages of a TIFF file; -1 (with error) when it cannot be read.
int pageCount(const QString &path, QString *error = nullptr);

// Reads frames of a stack this reader opened; ImageStacks::readFrames checks the frames
// and calls it.
bool readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows, QString *error);

// Reads image rows y0 .. y0 + rows - 1 of the given frames (each in 0 .. frames - 1) as
// absorbances, reading only the strips or tiles that hold them: frame i's pixel
// (x, y0 + r) lands at out[(i * rows + r) * nx + x].
bool readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, double *out,
              QString *error = nullptr);

} // namespace TiffStack

#endif
