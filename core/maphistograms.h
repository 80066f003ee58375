#ifndef MAPHISTOGRAMS_H
#define MAPHISTOGRAMS_H

#include <QString>
#include <QVector>

#include "histgram.h"
#include "mappicture.h"

// The quantities the plot window's two histograms count for the quantity a map picture
// shows: the point map's valence and t/ts, or, for a quantity of the per-pixel LCF map, the
// LCF valence (the point valence less the LCF's when that difference is shown) and the LCF
// edge jump, the LCF's thickness measure.
struct MapHistogramQuantities
{
    MapQuantity first = MapQuantity::Valence;
    MapQuantity second = MapQuantity::Thickness;

    // Those of shown over data: the point map's unless shown is an LCF quantity data has.
    static MapHistogramQuantities of(const MapPictureData &data, MapQuantity shown);
    bool pointMap() const { return first == MapQuantity::Valence; }
    bool operator==(const MapHistogramQuantities &other) const
    {
        return first == other.first && second == other.second;
    }
};

namespace MapHistograms {

// The bins over the finite values of q in data (every pixel, so that the masked and the
// region's counts share them), binsText as the Boxes field gives it: the first and last
// bins centred on the least and greatest value, or, when centred, on -m and +m for the
// greatest |value| m (a difference, its zero in the middle). A single value v gets v -+ 0.5
// (-0.5..0.5 centred), and no finite value no bins at all.
void layoutToData(Histgram &hist, const MapPictureData &data, MapQuantity q, const QString &binsText,
                  bool centred = false);

// Sets hist's counts to 0, its layout kept, and adds the value of q (MapPictureData::value)
// of every pixel that leftOut (one byte per pixel, empty for none) leaves in and where the
// value is a finite number: the LCF map's own masked pixels (no sample, not fitted) are
// NaN and count nowhere.
void countFinite(Histgram &hist, const MapPictureData &data, MapQuantity q, const QVector<quint8> &leftOut);

} // namespace MapHistograms

#endif
