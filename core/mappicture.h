#ifndef MAPPICTURE_H
#define MAPPICTURE_H

#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "colormap.h"
#include "mappoint.h"
#include "valence.h"

class A2DData;
struct LcfMapResult;

// What a map picture can show of a pixel: the point map's quantities; the uncertainties of
// the valence and of t/ts only for a map made with counting noise; then the per-pixel LCF
// map's (LcfMapResult), only with one, the last of them the point map's valence less the
// LCF's where both exist. Flags are the pixel's trust flags (TrustFlags::pixel) as their
// bits, 0 to 3. The sigma and LCF quantities come and go in the map panel's list.
enum class MapQuantity {
    Valence,
    A,
    Thickness,
    Absorbance,
    Flags,
    SigmaValence,
    SigmaThickness,
    LcfA,
    LcfValence,
    LcfEdgeJump,
    LcfSigmaA,
    LcfReducedChi2,
    LcfRFactor,
    ValenceDifference
};
constexpr int kMapQuantities = 14;

// What a picture of quantity q shows, translated: its name beside the colour bar ("t/ts";
// every quantity of a map is a ratio or an absorbance, so none has a unit), the picture's title ("t/ts map")
// and the title made a file name with suffix ("t_ts_map.png"): characters that a file name
// cannot hold or a shell splits at become "_".
QString mapQuantityName(MapQuantity q);
QString mapTitle(MapQuantity q);
QString mapFileName(MapQuantity q, const QString &suffix);

// The plain result of a map, as the analysis hands it over: pixel (ix, iy) is
// points[iy * nx + ix] (row iy outer, as the map file runs), the header comments of the V
// row's image (with its "AXIS" lines) and the valences of reference 1 and 2. The V row's
// absorbance is optional: fill it with absorbanceOf when the image is at hand.
struct MapPictureData
{
    int nx = 0;
    int ny = 0;
    QVector<MapPoint> points;
    QStringList comments;
    double v1 = 2;
    double v2 = 3;
    QVector<double> absorbance;
    // With counting noise, sigma(a) and sigma(t/ts) per pixel in the order of points
    // (MapResult::sigmaA, sigmaT); empty without. sigma(valence) is |v1 - v2| * sigma(a).
    QVector<double> sigmaA;
    QVector<double> sigmaT;
    // The per-pixel LCF map of the same pixels, or none (null, or of another size). Without
    // a point map (points empty) nx and ny are the LCF map's.
    std::shared_ptr<const LcfMapResult> lcf;

    qint64 pixelCount() const { return nx > 0 && ny > 0 ? qint64(nx) * ny : 0; }
    // The valence of pixel k, as the map file writes it.
    double valence(qint64 k) const
    {
        if (k < 0 || k >= points.size())
            return std::numeric_limits<double>::quiet_NaN();
        return valenceOf(points.at(int(k)).a, v1, v2);
    }
    double thickness(qint64 k) const
    {
        return k >= 0 && k < points.size() ? points.at(int(k)).t : std::numeric_limits<double>::quiet_NaN();
    }
    double sigmaValence(qint64 k) const
    {
        return k >= 0 && k < sigmaA.size() ? std::abs(v1 - v2) * sigmaA.at(int(k))
                                           : std::numeric_limits<double>::quiet_NaN();
    }
    // The trust flags of pixel k (TrustFlags::PixelBits), with sigma(a) when the map has it.
    unsigned flags(qint64 k) const;
    // The quantity at pixel k; NaN for a pixel beyond points, or without absorbance or sigma.
    double value(MapQuantity q, qint64 k) const;
    bool has(MapQuantity q) const;
    // Whether the LCF map is there for these pixels.
    bool hasLcf() const;

    // The absorbance of the V row's image over nx x ny pixels, as the map reads it
    // (A2DData::absorbance, -1 beyond the image's records).
    static QVector<double> absorbanceOf(const A2DData &vRow, int nx, int ny);
};

// The same number, a NaN being the same as a NaN: for settings, where NaN means "none".
inline bool sameSetting(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A range of values from..to; valid when both are finite and from < to.
struct MapRange
{
    double from = std::numeric_limits<double>::quiet_NaN();
    double to = std::numeric_limits<double>::quiet_NaN();

    bool valid() const { return std::isfinite(from) && std::isfinite(to) && from < to; }
    bool contains(double v) const { return v >= from && v <= to; }
    // The same ends (sameSetting).
    bool operator==(const MapRange &other) const { return sameSetting(from, other.from) && sameSetting(to, other.to); }
    // a and b as a range, the smaller first.
    static MapRange between(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

    // The "Auto" range: the low and high fractions (0.01 and 0.99: the 1st to the 99th
    // percentile) of the finite values of q, each by linear interpolation between the two
    // nearest of the sorted values (value index p * (n - 1)). A map whose percentiles
    // coincide gets a range of that value +- 0.5, so that it still shows; a map without a
    // finite value gets an invalid range.
    static MapRange percentiles(const MapPictureData &data, MapQuantity q, double low = 0.01, double high = 0.99);
};

// Which pixels the picture leaves out: not finite (valence or t/ts not a number, or beyond
// the map's points), t/ts below minThickness (no sample, holes), and, when asked, a valence
// outside valenceRange, and, when asked, sigma(valence) above maxSigmaValence (a pixel whose
// sigma is not known, NaN, counts as above: it cannot be trusted). The map file keeps every
// pixel; the mask only hides.
struct MapMaskRule
{
    double minThickness = -std::numeric_limits<double>::infinity();
    bool outsideValenceRange = false;
    MapRange valenceRange;
    bool sigmaValenceAbove = false;
    double maxSigmaValence = std::numeric_limits<double>::infinity();

    bool masked(const MapPictureData &data, qint64 k) const
    {
        // An LCF map shown without a point map: only its own values can leave a pixel out.
        if (data.points.isEmpty() && data.hasLcf())
            return false;
        const double v = data.valence(k);
        const double t = data.thickness(k);
        if (!std::isfinite(v) || !std::isfinite(t) || t < minThickness)
            return true;
        if (sigmaValenceAbove && !(data.sigmaValence(k) <= maxSigmaValence))
            return true;
        return outsideValenceRange && !(v >= valenceRange.from && v <= valenceRange.to);
    }
    // One byte per pixel, 1 where masked.
    QVector<quint8> plane(const MapPictureData &data) const;
};

// From value to colour-table entry. The range's from maps to entry 0 and its to to entry
// ColorMap::kSize - 1, each entry taking an equal share of the range; values beyond the
// range take the end colours. The diverging map puts its middle at centre (the middle of
// the range when centre is not finite or not inside the range), each half of the range
// stretched over its half of the table.
class MapColorScale
{
public:
    MapColorScale() = default;
    MapColorScale(ColorMap::Kind kind, const MapRange &range, double centre = std::numeric_limits<double>::quiet_NaN());
    // The scale of quantity q: for the flags one colour per combination of flags, whatever
    // the range and centre (kind gives only the mask colour), the scale above otherwise.
    static MapColorScale of(MapQuantity q, ColorMap::Kind kind, const MapRange &range,
                            double centre = std::numeric_limits<double>::quiet_NaN());

    // The flags' colours: no flag white (apart from the plot's grey background), then a
    // outside, the valence outside, and both, apart from one another and from the mask
    // colour (from the palette that stays apart for colour-blind readers).
    static constexpr int kFlagColours = 4;
    static quint32 flagColor(unsigned bits);
    // Whether this scale colours the flags (flagColor) instead of a range.
    bool flags() const { return flagScale; }

    ColorMap::Kind kind() const { return colorMap; }
    const MapRange &range() const { return valueRange; }
    double centre() const { return middle; }
    // The table entry of a finite value.
    int entry(double v) const
    {
        const double s = v < middle ? (v - lowStart) * lowScale : (v - middle) * highScale + kHalf;
        if (!(s > 0))
            return 0;
        return s >= ColorMap::kSize ? ColorMap::kSize - 1 : int(s);
    }
    quint32 color(double v) const;

private:
    static constexpr double kHalf = ColorMap::kSize / 2;
    ColorMap::Kind colorMap = ColorMap::Viridis;
    MapRange valueRange;
    double middle = 0;
    double lowStart = 0;
    double lowScale = 0;
    double highScale = 0;
    bool flagScale = false;
};

// The picture of a map: one colour per pixel, built once per change of data or settings.
class MapPicture
{
public:
    struct Settings
    {
        MapQuantity quantity = MapQuantity::Valence;
        MapColorScale scale;
        MapMaskRule mask;
    };

    // The colour of pixel k: the mask colour when the mask hides it or its value is not
    // finite, its scale colour otherwise.
    static quint32 colorAt(const MapPictureData &data, const Settings &settings, qint64 k);
    // Writes every pixel's colour: pixel (ix, iy) goes to out[iy * stride + ix], so line iy
    // of the output is image row iy (the widgets turn it to the axes' directions). out must
    // hold ny lines of stride >= nx entries. With maskOut (nx * ny bytes) the same pass writes
    // the mask plane, as MapMaskRule::plane would. The rows are shared among the cores.
    static void render(const MapPictureData &data, const Settings &settings, quint32 *out, qsizetype stride,
                       quint8 *maskOut = nullptr);

    // render in its two steps, for a view that keeps the values between them: a change of
    // range or colour map then only colours again.
    // The value of quantity at every pixel (nx * ny doubles, pixel k at out[k]), NaN where the
    // mask hides the pixel or the value is not finite; with maskOut also the mask plane.
    static void values(const MapPictureData &data, MapQuantity quantity, const MapMaskRule &rule, double *out,
                       quint8 *maskOut = nullptr);
    // The colour of every value: the mask colour for NaN, the scale's colour otherwise.
    static void colour(const double *values, int nx, int ny, const MapColorScale &scale, quint32 *out,
                       qsizetype stride);
};

#endif
