#ifndef MAPREGION_H
#define MAPREGION_H

#include <QByteArray>
#include <QPointF>
#include <QVector>
#include <QtGlobal>

#include <limits>

#include "mappicture.h"

class Histgram;

// A set of map pixels: one byte per pixel of an nx x ny map (pixel (ix, iy) at
// iy * nx + ix), nonzero where the pixel belongs. Built from a rectangle or a lasso drawn
// on the picture, or from a value range chosen on a histogram.
class MapRegion
{
public:
    // Pixels ix0..ix1 by iy0..iy1, both ends included, in either order; clipped to the map.
    static QVector<quint8> rectangle(int nx, int ny, int ix0, int iy0, int ix1, int iy1);
    // Pixels whose centre (ix, iy) lies inside the closed polygon through vertices (given in
    // pixel indices, fractions allowed), by the even-odd rule: a lasso that crosses itself
    // leaves out the parts it encloses twice. Fewer than three vertices select nothing.
    static QVector<quint8> polygon(int nx, int ny, const QVector<QPointF> &vertices);
    // Pixels whose value of q lies in from..to (both included), for the link from a range
    // chosen on a histogram.
    static QVector<quint8> valueRange(const MapPictureData &data, MapQuantity q, double from, double to);
    static qint64 count(const QVector<quint8> &region);

    // The region as an 8-bit grey image, 255 inside and 0 outside, line iy holding image row
    // iy: what a mask image file holds.
    static QByteArray greyImage(const QVector<quint8> &region);
};

// Pixel count, mean and sample standard deviation (divided by n - 1) of valence and t/ts
// over the pixels of a region that the mask leaves. Means and deviations are NaN for an
// empty set, the deviations also for a single pixel.
struct RegionStats
{
    qint64 count = 0;
    double meanValence = std::numeric_limits<double>::quiet_NaN();
    double sdValence = std::numeric_limits<double>::quiet_NaN();
    double meanThickness = std::numeric_limits<double>::quiet_NaN();
    double sdThickness = std::numeric_limits<double>::quiet_NaN();

    // mask may be empty (nothing masked); a region shorter than the map leaves out the rest.
    static RegionStats of(const MapPictureData &data, const QVector<quint8> &region, const QVector<quint8> &mask);
};

// The same of one quantity (MapPictureData::value) over the pixels of a region that the
// mask leaves and where the quantity is a finite number (an LCF map's own quantities are
// NaN at its masked pixels).
struct QuantityStats
{
    qint64 count = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    double sd = std::numeric_limits<double>::quiet_NaN();

    static QuantityStats of(const MapPictureData &data, MapQuantity q, const QVector<quint8> &region,
                            const QVector<quint8> &mask);
};

// The histograms of a map over the pixels its mask leaves, for when the user asks the mask
// to apply to them: the counts of histA (valence) and histT (t/ts) are set to 0, their
// layout kept, and every unmasked pixel is added as the map adds it. Either may be null.
void countUnmasked(const MapPictureData &data, const QVector<quint8> &mask, Histgram *histA, Histgram *histT);

#endif
