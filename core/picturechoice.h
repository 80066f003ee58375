#ifndef PICTURECHOICE_H
#define PICTURECHOICE_H

#include <QString>
#include <QStringList>

#include <limits>

#include "colormap.h"
#include "mappicture.h"

// What the map picture shows and how, as the map panel sets it and a job file keeps it: the
// quantity, the colour map, each quantity's range, the diverging map's centre and the mask.
// The same choice gives the window's picture and zendrel-batch's PNG (settings()).
//
//   "picture": {"show": "valence", "colours": "diverging", "centre": 2.5,
//               "ranges": {"valence": [2, 3], "thickness": "auto"},
//               "mask": {"thicknessBelow": 0.1, "valenceOutsideRange": true, "plots": true}}
struct PictureChoice
{
    // How the range of a quantity is set: its default (the valence histogram's From..To for
    // the valence, Auto for the rest), Auto (the 1st to 99th percentile of each new map) or
    // typed.
    enum class RangeMode { Default, Auto, Typed };

    MapQuantity quantity = MapQuantity::Valence;
    ColorMap::Kind colours = ColorMap::Viridis;
    RangeMode modes[kMapQuantities] = {};
    MapRange ranges[kMapQuantities];                          // the typed ones
    double centre = std::numeric_limits<double>::quiet_NaN(); // NaN: the middle of the range
    // The mask: t/ts below thicknessBelow (NaN: no threshold), a valence outside the valence
    // range, sigma(valence) above sigmaValenceAbove (NaN: no such mask); plots: the
    // histograms and the t/a plot leave the masked pixels out too.
    double thicknessBelow = std::numeric_limits<double>::quiet_NaN();
    bool valenceOutsideRange = false;
    double sigmaValenceAbove = std::numeric_limits<double>::quiet_NaN();
    bool maskPlots = false;

    // The names in job files, in the order of MapQuantity ("valence", "a", "thickness",
    // "absorbance", "flags", "sigmaValence", "sigmaThickness", "lcfA", "lcfValence",
    // "lcfEdgeJump", "lcfSigmaA", "lcfReducedChi2", "lcfRFactor", "valenceDifference").
    static const QStringList &quantityKeys();

    // A choice that changes nothing of a fresh panel's picture.
    bool isDefault() const;
    // The same choice: every field equal, a NaN equal to a NaN.
    bool operator==(const PictureChoice &other) const;
    bool operator!=(const PictureChoice &other) const { return !(*this == other); }

    // The range the scale of q takes before a map is seen: the typed one, the valence
    // histogram's for a valence left at its default, invalid (Auto: from the map) otherwise.
    MapRange wantedRange(MapQuantity q, const MapRange &histogramRange) const;
    // The valence range of the mask: wantedRange, or the map's Auto range.
    MapRange valenceRange(const MapPictureData &data, const MapRange &histogramRange) const;
    MapMaskRule maskRule(const MapPictureData &data, const MapRange &histogramRange) const;
    // The picture settings for data: a range that is not valid becomes the Auto range.
    MapPicture::Settings settings(const MapPictureData &data, const MapRange &histogramRange) const;
};

#endif
