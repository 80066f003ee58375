#ifndef MAPRESULTS_H
#define MAPRESULTS_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "mappoint.h"

class Histgram;
class ResultSet;
class WorkProgress;

// The result files of a valence map as one set: the map file at mapPath and its two
// histogram files beside it, <base>_HGAlpha.<suffix> (the valence histogram) and
// <base>_HGThick.<suffix> (the thickness histogram).
class MapResults
{
public:
    // The three paths, in the order they are written.
    static QStringList paths(const QString &mapPath);

    // Writes the three files through one ResultSet: all of them are replaced, or none is.
    // Without overwrite none of them may exist, and one that appears while they are
    // written is reported and kept. On failure error names the file (a translated text);
    // written receives the paths put in place. With work, Cancel as ResultSet::write takes it.
    static bool write(const QString &mapPath, const QStringList &header, int nx, int ny,
                      const QVector<MapPoint> &points, double v1, double v2, const Histgram &valence,
                      const Histgram &thickness, bool overwrite, QString &error, QStringList &written,
                      const WorkProgress *work = nullptr);

    // Adds the three files to a set that holds more result files (the exported HDF5 and
    // TIFF maps), so that all of them are written together or none is.
    static void addTo(ResultSet &set, const QString &mapPath, const QStringList &header, int nx, int ny,
                      const QVector<MapPoint> &points, double v1, double v2, const Histgram &valence,
                      const Histgram &thickness);
};

#endif
