/*
 * Gathers a map's three result files into one ResultSet, each with a writer that runs when the set
 * is written. write makes its own set and writes it at once, while addTo lets a caller add further
 * files before writing.
 */
#include "mapresults.h"

#include <QIODevice>

#include "histgram.h"
#include "mapfile.h"
#include "resultset.h"

// addTo relies on this order: files[0] is the map, files[1] the valence histogram and files[2] the
// thickness histogram.
QStringList MapResults::paths(const QString &mapPath)
{
    return {mapPath, Histgram::fileName(mapPath, QStringLiteral("HGAlpha")),
            Histgram::fileName(mapPath, QStringLiteral("HGThick"))};
}

bool MapResults::write(const QString &mapPath, const QStringList &header, int nx, int ny,
                       const QVector<MapPoint> &points, double v1, double v2, const Histgram &valence,
                       const Histgram &thickness, bool overwrite, QString &error, QStringList &written,
                       const WorkProgress *work)
{
    ResultSet set;
    addTo(set, mapPath, header, nx, ny, points, v1, v2, valence, thickness);
    return set.write(overwrite, error, written, work);
}

void MapResults::addTo(ResultSet &set, const QString &mapPath, const QStringList &header, int nx, int ny,
                       const QVector<MapPoint> &points, double v1, double v2, const Histgram &valence,
                       const Histgram &thickness)
{
    const QStringList files = paths(mapPath);
    // The histogram bytes are taken now, so the writers hold these bytes and not the Histgram
    // objects. A later change to a histogram does not reach the file.
    const QByteArray valenceBytes = valence.bytes();
    const QByteArray thicknessBytes = thickness.bytes();
    // The set outlives this call: the producers keep their own (shared) copies.
    set.add(files[0], [=](QIODevice &device) { return MapFile::writeTo(device, header, nx, ny, points, v1, v2); });
    // A writer succeeds only when every byte went to the device.
    set.add(files[1], [=](QIODevice &device) { return device.write(valenceBytes) == valenceBytes.size(); });
    set.add(files[2], [=](QIODevice &device) { return device.write(thicknessBytes) == thicknessBytes.size(); });
}
