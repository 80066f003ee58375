/*
 * Turns an analysis result into picture data, finds a pixel size only when both axes share a unit
 * and a step, and writes the point map's float planes as one TIFF, followed by the LCF map's
 * planes when there is one. If memory runs out while the pages are built, the caller gets false
 * and a message instead of an exception.
 */
#include "mapimagefiles.h"

#include <QFileInfo>

#include <cmath>
#include <new>

#include "analysis.h"
#include "lcfmap.h"
#include "mapexport.h"
#include "mapgeometry.h"

namespace MapImageFiles {

MapPictureData pictureData(const MapResult &map)
{
    MapPictureData data;
    // A result that is not ok gives empty data with zero pixels.
    if (!map.ok())
        return data;
    data.nx = map.nx;
    data.ny = map.ny;
    data.points = map.points;
    data.comments = map.header;
    data.v1 = map.valence1;
    data.v2 = map.valence2;
    data.sigmaA = map.sigmaA;
    data.sigmaT = map.sigmaT;
    return data;
}

void pixelSize(const MapPictureData &data, double &size, QString &unit)
{
    const MapGeometry geom = MapGeometry::of(data.comments, data.points, data.nx, data.ny);
    size = 0;
    unit.clear();
    if (geom.x.unit.isEmpty() || geom.x.unit != geom.y.unit)
        return;
    const double sx = std::fabs(geom.x.step), sy = std::fabs(geom.y.step);
    // Steps read from positions written with a few digits differ in their last bits.
    if (!(sx > 0) || !std::isfinite(sx) || std::fabs(sx - sy) > 1e-9 * sx)
        return;
    // This is reached only when the steps agree within a relative 1e-9: 0.5 and 0.5000000004 pass,
    // while 0.5 and 0.51 leave the size at 0.
    size = sx;
    unit = geom.x.unit;
}

bool writeTiff(const QString &path, const MapPictureData &data, QString *error)
{
    double size;
    QString unit;
    pixelSize(data, size, unit);
    try {
        QVector<MapExport::FloatPlane> pages = MapExport::planes(data);
        // With an LCF map its pages follow, as zendrel-batch's export holds them.
        if (data.hasLcf()) {
            // This is filled only when the difference quantity is there; otherwise it goes empty
            // to LcfMap::planes.
            std::vector<double> difference;
            if (data.has(MapQuantity::ValenceDifference))
                for (qint64 k = 0; k < data.pixelCount(); ++k)
                    difference.push_back(data.value(MapQuantity::ValenceDifference, k));
            for (const MapExport::DoublePlane &plane : LcfMap::planes(*data.lcf, difference))
                pages.append({plane.name, std::vector<float>(plane.values.begin(), plane.values.end())});
        }
        return MapExport::writeTiff(path, data.nx, data.ny, pages, size, unit, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QFileInfo(path).fileName() + ": not enough memory to make the TIFF";
        return false;
    }
}

} // namespace MapImageFiles
