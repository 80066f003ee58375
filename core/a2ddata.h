#ifndef A2DDATA_H
#define A2DDATA_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <functional>
#include <vector>

#include "a2dpixel.h"

// One axis of an image: pixel i lies at start + i * step, in unit ("mm", "um", or empty
// when the file says nothing).
struct ImageAxis
{
    double start = 0;
    double step = 1;
    QString unit;

    double at(qint64 i) const { return start + double(i) * step; }
};

// One two-dimensional absorption data set: its comment lines, its records and its
// size. Pixel (ix, iy) is record iy * nx + ix: the data lines run through axis 0 fastest.
//
// An image read from an image stack (HDF5, TIFF) holds no records but the plane form: the
// absorbance of every pixel, pixel (ix, iy) at iy * nx + ix, and the two axes that place
// the pixels. The plane is held as float when the file stores the absorbance itself as
// float32 (widening a float to double is exact, so nothing is lost and half the memory is
// saved), as double otherwise. A map of a plane is the map of records whose absorbances are
// the plane's values, with x and y from the axes.
class A2DData
{
public:
    // Reads a two-dimensional data file. The data are cleared first, at every attempt,
    // so a failed or cleared read never leaves old pixels behind. onEnergy receives the
    // token of each "ENERGY" comment as the read reaches it. Returns false when the
    // file cannot be opened, or when its records do not fit in memory (nothing is kept then).
    //
    // The file is read as bytes in large blocks, with exactly the outcome of reading it
    // line by line through QTextStream in text mode (see readFileByTextStream); where that
    // outcome cannot be vouched for from the bytes alone (a byte-order mark, bytes that
    // are not valid UTF-8, a locale codec other than UTF-8 or Latin-1), the file is read
    // again through QTextStream, energies already reported not being reported again.
    //
    // Only regular files are read (InputFile). Every failure but the empty path leaves a
    // translated message in readError: refused, cannot be opened, more records than memory
    // holds (tooLarge), a line longer than kLongestLine (lineTooLong).
    bool readFile(const QString &path, const std::function<void(const QString &)> &onEnergy = {});
    // The same read, line by line through QTextStream: the straightforward reader, several
    // times slower; the reference the fast one is checked and measured against.
    bool readFileByTextStream(const QString &path, const std::function<void(const QString &)> &onEnergy = {});
    void clear();

    // The checks a run's read makes before the records, without reading them: a regular
    // file whose comment lines before the first data line give both axis counts. False
    // with a translated message naming the file otherwise. For zendrel-batch --check.
    static bool checkHeader(const QString &path, QString &error);

    // The records the axis counts announce (nx * ny; 0 without both counts).
    qint64 announcedRecords() const;
    // When the file's records are more or fewer than announced: the translated warning
    // "row 2: 1,024 records, 33,554,432 announced; ..." for the given row number (from 1);
    // empty when they agree or nothing is announced.
    QString countWarning(int row) const;

    static QString tooLarge(const QString &path);
    static QString lineTooLong(const QString &path);

    // The longest line read, in characters (bytes for the byte reader): a data line needs
    // a few dozen, a comment line a few hundred.
    static constexpr int kLongestLine = 1 << 24;
    // Why the last read failed; empty after a read that succeeded or the empty path.
    QString readError;

    // True when both axis counts and at least one record (or a plane) were read.
    bool hasImage() const { return nx > 0 && ny > 0 && (!pixels.isEmpty() || hasPlane()); }
    bool hasPlane() const { return !plane.empty() || !plane32.empty(); }
    // Pixels the plane holds (0 without one).
    qint64 planeSize() const { return !plane.empty() ? qint64(plane.size()) : qint64(plane32.size()); }

    // Absorbance of record k: -1 outside the records; i1 itself when i0 is 0; 1 when
    // i1 is 0; otherwise ln(i0 / i1). With a plane: its value k, -1 outside it.
    double absorbanceAt(qint64 k) const
    {
        if (hasPlane())
            return k < 0 || k >= planeSize() ? -1 : !plane.empty() ? plane.at(int(k)) : double(plane32.at(int(k)));
        return k < 0 || k >= pixels.size() ? -1 : absorbanceOf(pixels.at(int(k)));
    }
    static double absorbanceOf(const A2DPixel &r)
    {
        if (r.i0 == 0)
            return r.i1;
        if (r.i1 == 0)
            return 1;
        return std::log(r.i0 / r.i1);
    }
    double absorbance(int ix, int iy) const { return absorbanceAt(qint64(iy) * nx + ix); }

    QStringList comments;
    QVector<A2DPixel> pixels;
    int nx = 0;
    int ny = 0;

    // The plane form (see above); empty for data read from a text file.
    // Shared, not copied, by the copies of the data (a click's inputs copy every row).
    QVector<double> plane;
    QVector<float> plane32;
    ImageAxis xAxis;
    ImageAxis yAxis;

    // The variance of an absorbance at one count per unit of intensity, record or pixel k
    // at k (CountingNoise divides it by the gain), NaN where unknown: for records that hold
    // their absorbance itself (i0 == 0) because registration interpolated it from
    // intensities, and for a plane read from counts with a flat field
    // (CountingNoise::flatFieldVariance). Empty for text images as read and for planes that
    // hold the absorbance itself.
    QVector<double> unitVariances;

private:
    bool readByTextStream(const QString &path, const std::function<void(const QString &)> &onEnergy,
                          const QStringList &alreadyReported);
};

#endif
