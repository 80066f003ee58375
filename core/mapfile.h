#ifndef MAPFILE_H
#define MAPFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "mappoint.h"

class QIODevice;

// The map result file: the header lines, an empty line, then one line per pixel
// " X Y    a valence t" (each number right-aligned in at least ten characters, six
// significant digits) with an empty line after each image row. Pixel (x, y) is
// points[y * nx + x]; pixels beyond points are written as zeros. The valence
// v1 * a + v2 * (1 - a) is computed here, from the valences current at writing time.
class MapFile
{
public:
    // The whole file as bytes; meant for small maps (a large map is streamed by write).
    static QByteArray format(const QStringList &header, int nx, int ny, const QVector<MapPoint> &points, double v1,
                             double v2);

    // Streams the file to an open device in pieces; false when a write fails.
    static bool writeTo(QIODevice &device, const QStringList &header, int nx, int ny, const QVector<MapPoint> &points,
                        double v1, double v2);

    // Writes the file at path alone, as a ResultSet of one file that may replace the
    // previous map: a failure never leaves a truncated map behind. False when the file
    // cannot be written or put in place. MapResults::write writes it with its histograms.
    static bool write(const QString &path, const QStringList &header, int nx, int ny, const QVector<MapPoint> &points,
                      double v1, double v2);

    // One pixel line, exactly as the file holds it (with its line end).
    static QByteArray line(const MapPoint &p, double v1, double v2);
};

#endif
