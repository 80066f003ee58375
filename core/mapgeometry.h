#ifndef MAPGEOMETRY_H
#define MAPGEOMETRY_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "mappoint.h"

// One axis of a map in the file's units: pixel i is centred at start + i * step and covers
// step around it. name and unit come from the axis comment ("# AXIS 0 : X [mm] n= 32":
// name "X", unit "mm"); start and step from the x (or y) column of the pixels along the
// axis, as the file gives them. Without usable positions (one pixel, positions all alike
// or not finite) the axis counts pixels: start 0, step 1 and no unit.
struct MapAxis
{
    QString name;
    QString unit;
    double start = 0;
    double step = 1;
    int count = 0;

    double position(double index) const { return start + index * step; }
    double index(double position) const { return (position - start) / step; }
    // The axis title: "X [mm]", "X" without unit, or the fallback when there is no name.
    QString title(const QString &fallback) const;
};

// Where the pixels of a map lie: axis 0 (x, along image rows) and axis 1 (y).
struct MapGeometry
{
    MapAxis x;
    MapAxis y;

    // The geometry of an nx x ny map with the V row's comments and the map's points
    // (pixel (ix, iy) at points[iy * nx + ix]).
    static MapGeometry of(const QStringList &comments, const QVector<MapPoint> &points, int nx, int ny);
};

#endif
