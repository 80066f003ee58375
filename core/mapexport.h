#ifndef MAPEXPORT_H
#define MAPEXPORT_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

#include "mappoint.h"

struct MapPictureData;

// The map's results in the imaging beamlines' formats: 32-bit float TIFF (libtiff) and one
// HDF5 file (the HDF5 library). Both files are built in memory and put in place whole,
// as the text result files are: a failure never leaves a part of a file behind.
namespace MapExport {

// One image plane of nx x ny values, pixel (ix, iy) at iy * nx + ix, with its name.
struct FloatPlane
{
    QString name;
    std::vector<float> values;
};

// How the exports order the rows, said in their metadata: the TIFF description's
// "orientation=" line and the HDF5 root attribute "orientation". Image viewers put a file's
// first row at the top; the window draws y upwards, as a plot does.
inline constexpr char kRowOrientation[] =
    "row 0 is y index 0, the first image row; viewers show it at the top, zendrel's window at the bottom";

// Writes the planes as 32-bit float TIFF, one page each in order (a multi-page file when
// there are several), every page named by its plane (PageName tag). The pixel size goes
// into the resolution tags as pixels per unit (XResolution = YResolution = 1 / pixelSize,
// no resolution unit) and the unit into an ImageDescription as ImageJ writes it
// ("ImageJ=...\nimages=N\nunit=mm\n"), so that ImageJ and Fiji show the map's scale, with
// the line "orientation=" and kRowOrientation.
// pixelSize <= 0 writes no resolution. False (with a message naming the file) when a
// plane has not nx x ny values or the file cannot be written.
bool writeTiff(const QString &path, int nx, int ny, const QVector<FloatPlane> &planes, double pixelSize,
               const QString &unit, QString *error = nullptr);

// The same file as bytes.
QByteArray tiffBytes(int nx, int ny, const QVector<FloatPlane> &planes, double pixelSize, const QString &unit,
                     QString *error = nullptr);

// One image of doubles as a 64-bit float TIFF, for data that must keep every bit (the
// generator's images); the same tags as writeTiff.
QByteArray tiffBytes64(int nx, int ny, const std::vector<double> &values, double pixelSize, const QString &unit,
                       QString *error = nullptr);

// The planes of a map: "valence" (v1 * a + v2 * (1 - a), as in the map file), "a",
// "t_over_ts" and "mask" (1 where a and t are numbers, 0 elsewhere), as floats.
QVector<FloatPlane> planes(int nx, int ny, const QVector<MapPoint> &points, double v1, double v2);
// The same planes of a map, and after them, for a map made with counting noise,
// "sigma_valence" (|v1 - v2| * sigma(a)) and "sigma_t_over_ts" (NaN where a pixel's sigma
// is not known). A map without sigma gives exactly the four planes above.
QVector<FloatPlane> planes(const MapPictureData &map);

// A plane of doubles with its name, for planes added to an export (the LCF map's).
struct DoublePlane
{
    QString name;
    std::vector<double> values;
};

enum class Precision { Float32, Float64 };

// Writes the map as one HDF5 file: the datasets /valence, /a, /t_over_ts and /mask of
// ny x nx values (float32 or float64, chunked, gzip-compressed), the pixel axes /x (nx
// positions: the points' x along the first image row) and /y (ny positions) with their
// "units" attribute (xUnit, yUnit; none when empty), and on the root group the string
// attribute "job" (the whole job that made the map, as given) and "signal" = "valence",
// "axes" = ["y", "x"], so that NeXus-aware viewers show the valence map, and "orientation" =
// kRowOrientation.
bool writeHdf5(const QString &path, int nx, int ny, const QVector<MapPoint> &points, double v1, double v2,
               const QString &xUnit, const QString &yUnit, const QString &job, Precision precision,
               QString *error = nullptr);

// The same file as bytes, for a set of result files written together (ResultSet); a
// non-empty version also goes into the root attribute "zendrel_version". Empty (with a
// message naming the file) when the file cannot be made.
QByteArray hdf5Bytes(const QString &path, int nx, int ny, const QVector<MapPoint> &points, double v1, double v2,
                     const QString &xUnit, const QString &yUnit, const QString &job, const QString &version,
                     Precision precision, QString *error = nullptr);
// The same file of a map; one made with counting noise adds the datasets /sigma_valence
// (|v1 - v2| * sigma(a)) and /sigma_t_over_ts after /mask, NaN where a pixel's sigma is not
// known. Without sigma the bytes are those of the form above. planes: datasets of nx x ny
// values written after those, each under its name (the LCF map's "lcf_a", ...). more, when
// given, adds to the open file (an HDF5 file id) before it is closed, e.g. the registration's group.
QByteArray hdf5Bytes(const QString &path, const MapPictureData &map, const QString &xUnit, const QString &yUnit,
                     const QString &job, const QString &version, Precision precision, QString *error = nullptr,
                     const QVector<DoublePlane> &planes = {}, const std::function<bool(qint64 file)> &more = {});

// Writes bytes at path as a ResultSet of one file that may replace a regular file (a
// character device is written in place; links, FIFOs and folders are refused); false with a
// message naming the file when that fails. The writers of this file share it.
bool putFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace MapExport

#endif
