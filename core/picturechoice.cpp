/*
 * Turns the panel's stored choice into what the picture and its mask use. wantedRange picks the
 * range each mode asks for before a map is seen. valenceRange and settings replace an invalid
 * range with the map's percentile range, and maskRule builds the mask from the thresholds and that
 * valence range. isDefault and operator== look at every field, with NaN meaning an unset number.
 */
#include "picturechoice.h"

#include <cmath>

const QStringList &PictureChoice::quantityKeys()
{
    // Kept in MapQuantity's order, so a position in this list matches the quantity with that enum
    // value.
    static const QStringList keys{
        "valence", "a",          "thickness",   "absorbance", "flags",          "sigmaValence", "sigmaThickness",
        "lcfA",    "lcfValence", "lcfEdgeJump", "lcfSigmaA",  "lcfReducedChi2", "lcfRFactor",   "valenceDifference"};
    return keys;
}

bool PictureChoice::isDefault() const
{
    // Any mode other than Default makes the choice non-default, even an Auto or Typed mode whose
    // range equals the default.
    for (RangeMode m : modes)
        if (m != RangeMode::Default)
            return false;
    // An unset centre or threshold is NaN, so each must still be NaN here; typed ranges left under
    // a Default mode are not looked at.
    return quantity == MapQuantity::Valence && colours == ColorMap::Viridis && std::isnan(centre) &&
           std::isnan(thicknessBelow) && !valenceOutsideRange && std::isnan(sigmaValenceAbove) && !maskPlots;
}

bool PictureChoice::operator==(const PictureChoice &other) const
{
    // Ranges are compared even where the mode is not Typed, so a leftover typed range makes two
    // choices unequal.
    for (int q = 0; q < kMapQuantities; ++q)
        if (modes[q] != other.modes[q] || !(ranges[q] == other.ranges[q]))
            return false;
    return quantity == other.quantity && colours == other.colours && sameSetting(centre, other.centre) &&
           sameSetting(thicknessBelow, other.thicknessBelow) && valenceOutsideRange == other.valenceOutsideRange &&
           sameSetting(sigmaValenceAbove, other.sigmaValenceAbove) && maskPlots == other.maskPlots;
}

MapRange PictureChoice::wantedRange(MapQuantity q, const MapRange &histogramRange) const
{
    switch (modes[int(q)]) {
    case RangeMode::Typed: return ranges[int(q)];
    case RangeMode::Auto: return {};
    case RangeMode::Default: break;
    }
    // Under Default, only the valence follows the histogram's range; every other quantity gets an
    // invalid MapRange, which callers treat as Auto.
    return q == MapQuantity::Valence ? histogramRange : MapRange();
}

MapRange PictureChoice::valenceRange(const MapPictureData &data, const MapRange &histogramRange) const
{
    const MapRange r = wantedRange(MapQuantity::Valence, histogramRange);
    // Percentiles fill in only under Auto; a Default valence with an invalid histogram range stays
    // invalid, and maskRule then drops the outside-range test.
    return r.valid() || modes[int(MapQuantity::Valence)] != RangeMode::Auto
               ? r
               : MapRange::percentiles(data, MapQuantity::Valence);
}

MapMaskRule PictureChoice::maskRule(const MapPictureData &data, const MapRange &histogramRange) const
{
    MapMaskRule rule;
    if (std::isfinite(thicknessBelow))
        rule.minThickness = thicknessBelow;
    rule.valenceRange = valenceRange(data, histogramRange);
    rule.outsideValenceRange = valenceOutsideRange && rule.valenceRange.valid();
    // Without sigma planes every pixel's sigma is unknown: the threshold would hide them all.
    if (std::isfinite(sigmaValenceAbove) && data.has(MapQuantity::SigmaValence)) {
        rule.sigmaValenceAbove = true;
        rule.maxSigmaValence = sigmaValenceAbove;
    }
    return rule;
}

MapPicture::Settings PictureChoice::settings(const MapPictureData &data, const MapRange &histogramRange) const
{
    MapPicture::Settings s;
    // A map without sigma shows the valence in place of a sigma quantity.
    const bool sigma = quantity == MapQuantity::SigmaValence || quantity == MapQuantity::SigmaThickness;
    // Example: SigmaThickness on a map without that plane shows Valence, and the range and scale
    // below are then looked up for Valence.
    s.quantity = sigma && !data.has(quantity) ? MapQuantity::Valence : quantity;
    MapRange range = wantedRange(s.quantity, histogramRange);
    // The flags' colours take no range: no pass over the map for one.
    if (!range.valid() && s.quantity != MapQuantity::Flags)
        range = MapRange::percentiles(data, s.quantity);
    s.scale = MapColorScale::of(s.quantity, colours, range, centre);
    s.mask = maskRule(data, histogramRange);
    return s;
}
