/*
 * Gives per-pixel access to a map's quantities and turns them into colours. MapPictureData::value
 * reads any quantity of pixel k and gives NaN where the pixel or its plane is absent; has and
 * hasLcf tell which planes exist. MapRange::percentiles picks a colour range, MapColorScale maps a
 * value to a table entry or a flag colour, and MapMaskRule decides which pixels are hidden.
 * MapPicture::render first writes each pixel's value into a double buffer through values, with NaN
 * where the pixel is masked, and then colours that buffer through colour; both split the rows over
 * threads once the map is large.
 */
#include "mappicture.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <thread>

#include "a2ddata.h"
#include "lcfmap.h"
#include "parallelparts.h"
#include "threadpolicy.h"
#include "trustflags.h"
#include "valence.h"
#include "vectorstate.h"

unsigned MapPictureData::flags(qint64 k) const
{
    // A pixel outside the points has no flags and gives 0.
    if (k < 0 || k >= points.size())
        return 0;
    // Without a sigma(a) plane, NaN goes to TrustFlags::pixel.
    const double sA = k < sigmaA.size() ? sigmaA.at(int(k)) : std::numeric_limits<double>::quiet_NaN();
    return TrustFlags::pixel(points.at(int(k)).a, sA, v1, v2);
}

double MapPictureData::value(MapQuantity q, qint64 k) const
{
    // This switch answers the point map's quantities, each bounded by its own array; the LCF
    // quantities break out to the checks below.
    switch (q) {
    case MapQuantity::Flags:
        return k >= 0 && k < points.size() ? double(flags(k)) : std::numeric_limits<double>::quiet_NaN();
    case MapQuantity::Valence: return valence(k);
    case MapQuantity::A:
        return k >= 0 && k < points.size() ? points.at(int(k)).a : std::numeric_limits<double>::quiet_NaN();
    case MapQuantity::Thickness: return thickness(k);
    case MapQuantity::Absorbance:
        return k >= 0 && k < absorbance.size() ? absorbance.at(int(k)) : std::numeric_limits<double>::quiet_NaN();
    case MapQuantity::SigmaValence: return sigmaValence(k);
    case MapQuantity::SigmaThickness:
        return k >= 0 && k < sigmaT.size() ? sigmaT.at(int(k)) : std::numeric_limits<double>::quiet_NaN();
    case MapQuantity::LcfA:
    case MapQuantity::LcfValence:
    case MapQuantity::LcfEdgeJump:
    case MapQuantity::LcfSigmaA:
    case MapQuantity::LcfReducedChi2:
    case MapQuantity::LcfRFactor:
    case MapQuantity::ValenceDifference: break;
    }
    // has(q) requires hasLcf, so every LCF plane holds pixelCount values and the index is in
    // range.
    if (!has(q) || k < 0 || k >= pixelCount())
        return std::numeric_limits<double>::quiet_NaN();
    const size_t at = size_t(k);
    switch (q) {
    case MapQuantity::LcfA: return lcf->a[at];
    case MapQuantity::LcfValence: return lcf->valence[at];
    case MapQuantity::LcfEdgeJump: return lcf->edgeJump[at];
    case MapQuantity::LcfSigmaA: return lcf->sigmaA[at];
    case MapQuantity::LcfReducedChi2: return lcf->reducedChi2[at];
    case MapQuantity::LcfRFactor: return lcf->rFactor[at];
    case MapQuantity::ValenceDifference: {
        // As LcfMap::valenceDifference gives it.
        const double point = valence(k), fitted = lcf->valence[at];
        // A non-finite valence on either side gives NaN, so a pixel that is out of either map
        // stays out of the difference.
        return std::isfinite(point) && std::isfinite(fitted) ? point - fitted
                                                             : std::numeric_limits<double>::quiet_NaN();
    }
    default: break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool MapPictureData::hasLcf() const
{
    const qint64 n = pixelCount();
    // Each plane must match nx x ny exactly; a map of zero pixels never counts as having an LCF
    // map.
    return lcf && lcf->nx == nx && lcf->ny == ny && n > 0 && lcf->a.size() == size_t(n) &&
           lcf->valence.size() == size_t(n) && lcf->edgeJump.size() == size_t(n) && lcf->sigmaA.size() == size_t(n) &&
           lcf->reducedChi2.size() == size_t(n) && lcf->rFactor.size() == size_t(n);
}

bool MapPictureData::has(MapQuantity q) const
{
    switch (q) {
    case MapQuantity::Absorbance: return !absorbance.isEmpty();
    // sigma(valence) is derived from sigmaA, so it is present exactly when sigmaA is.
    case MapQuantity::SigmaValence: return !sigmaA.isEmpty();
    case MapQuantity::SigmaThickness: return !sigmaT.isEmpty();
    case MapQuantity::LcfA:
    case MapQuantity::LcfValence:
    case MapQuantity::LcfEdgeJump:
    case MapQuantity::LcfSigmaA:
    case MapQuantity::LcfReducedChi2:
    case MapQuantity::LcfRFactor: return hasLcf();
    // The difference subtracts from the point valence, so it also needs one point per pixel.
    case MapQuantity::ValenceDifference: return hasLcf() && points.size() == pixelCount();
    // The point quantities and Flags are always present; value still gives NaN beyond the points.
    default: return true;
    }
}

QVector<double> MapPictureData::absorbanceOf(const A2DData &vRow, int nx, int ny)
{
    VectorState::clearUpper();
    QVector<double> out;
    // A non-positive size gives an empty plane.
    if (nx <= 0 || ny <= 0)
        return out;
    out.reserve(nx * ny);
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            out.append(vRow.absorbanceAt(qint64(iy) * vRow.nx + ix));
    return out;
}

namespace {

// The value at fraction p of the sorted values, by linear interpolation between the two
// nearest; values is reordered.
double percentile(std::vector<double> &values, double p)
{
    // values must not be empty, because the caller returns first when there are none. For 5 values
    // and p 0.3, pos is 1.2 and below is 1; nth_element puts the second-smallest value at index 1
    // with larger ones after it, so hi is the third-smallest and the result is lo + 0.2 * (hi -
    // lo).
    const double pos = std::clamp(p, 0.0, 1.0) * double(values.size() - 1);
    const size_t below = size_t(pos);
    std::nth_element(values.begin(), values.begin() + below, values.end());
    const double lo = values[below];
    // At p 1, or with a single value, there is no next value to interpolate toward.
    if (below + 1 >= values.size())
        return lo;
    // The next value up is the least of those above the one just placed.
    const double hi = *std::min_element(values.begin() + below + 1, values.end());
    return lo + (pos - double(below)) * (hi - lo);
}

} // namespace

namespace {

// The texts keep their places in the catalogue: the quantity box's entries and the panel's title.
const char *const kQuantityNames[kMapQuantities] = {
    QT_TRANSLATE_NOOP("MapPanel", "Valence"),
    QT_TRANSLATE_NOOP("MapPanel", "a"),
    QT_TRANSLATE_NOOP("MapPanel", "t/ts"),
    QT_TRANSLATE_NOOP("MapPanel", "Absorbance (V row)"),
    QT_TRANSLATE_NOOP("MapPanel", "Flags"),
    QT_TRANSLATE_NOOP("MapPanel", "\u03c3(valence)"),
    QT_TRANSLATE_NOOP("MapPanel", "\u03c3(t/ts)"),
    QT_TRANSLATE_NOOP("MapPanel", "LCF a"),
    QT_TRANSLATE_NOOP("MapPanel", "LCF valence"),
    QT_TRANSLATE_NOOP("MapPanel", "LCF edge jump (absorbance)"),
    QT_TRANSLATE_NOOP("MapPanel", "\u03c3(a) of the LCF"),
    QT_TRANSLATE_NOOP("MapPanel", "LCF reduced \u03c7\u00b2 (absorbance\u00b2)"),
    QT_TRANSLATE_NOOP("MapPanel", "LCF R-factor (ratio)"),
    QT_TRANSLATE_NOOP("MapPanel", "Point \u2212 LCF valence")};
// The titles are in the same order as kQuantityNames, and both are indexed through quantityIndex.
const char *const kMapTitles[kMapQuantities] = {
    QT_TRANSLATE_NOOP("MapDisp", "Valence map"),
    QT_TRANSLATE_NOOP("MapDisp", "a map"),
    QT_TRANSLATE_NOOP("MapDisp", "t/ts map"),
    QT_TRANSLATE_NOOP("MapDisp", "Absorbance (V row) map"),
    QT_TRANSLATE_NOOP("MapDisp", "Flags map"),
    QT_TRANSLATE_NOOP("MapDisp", "\u03c3(valence) map"),
    QT_TRANSLATE_NOOP("MapDisp", "\u03c3(t/ts) map"),
    QT_TRANSLATE_NOOP("MapDisp", "LCF a map"),
    QT_TRANSLATE_NOOP("MapDisp", "LCF valence map"),
    QT_TRANSLATE_NOOP("MapDisp", "LCF edge jump (absorbance) map"),
    QT_TRANSLATE_NOOP("MapDisp", "\u03c3(a) of the LCF map"),
    QT_TRANSLATE_NOOP("MapDisp", "LCF reduced \u03c7\u00b2 (absorbance\u00b2) map"),
    QT_TRANSLATE_NOOP("MapDisp", "LCF R-factor (ratio) map"),
    QT_TRANSLATE_NOOP("MapDisp", "Point \u2212 LCF valence map")};

int quantityIndex(MapQuantity q)
{
    const int i = int(q);
    // An out-of-range quantity falls back to the first entry, Valence.
    return i >= 0 && i < kMapQuantities ? i : 0;
}

} // namespace

QString mapQuantityName(MapQuantity q)
{
    // The context matches the one in QT_TRANSLATE_NOOP so that the catalogue lookup finds the
    // text.
    return QCoreApplication::translate("MapPanel", kQuantityNames[quantityIndex(q)]);
}

QString mapTitle(MapQuantity q)
{
    return QCoreApplication::translate("MapDisp", kMapTitles[quantityIndex(q)]);
}

QString mapFileName(MapQuantity q, const QString &suffix)
{
    QString name = mapTitle(q);
    // Each run of whitespace or of characters barred from file names becomes one underscore, so
    // "t/ts map" with suffix "tif" gives "t_ts_map.tif"; the translated title is used.
    name.replace(QRegularExpression(QStringLiteral("[\\s/\\\\:*?\"<>|]+")), QStringLiteral("_"));
    return name + QLatin1Char('.') + suffix;
}

MapRange MapRange::percentiles(const MapPictureData &data, MapQuantity q, double low, double high)
{
    VectorState::clearUpper();
    std::vector<double> values;
    const qint64 n = data.pixelCount();
    values.reserve(size_t(n));
    for (qint64 k = 0; k < n; ++k) {
        const double v = data.value(q, k);
        if (std::isfinite(v))
            values.push_back(v);
    }
    MapRange r;
    // With no finite value, a default-constructed range is returned.
    if (values.empty())
        return r;
    r.from = percentile(values, low);
    r.to = percentile(values, high);
    // A flat spread, where both percentiles meet, gets a unit-wide range around the lower one: a
    // value of 2 gives 1.5..2.5, which also keeps the scale's division away from zero width.
    if (!(r.from < r.to)) {
        const double v = r.from;
        r.from = v - 0.5;
        r.to = v + 0.5;
    }
    return r;
}

QVector<quint8> MapMaskRule::plane(const MapPictureData &data) const
{
    VectorState::clearUpper();
    const qint64 n = data.pixelCount();
    // One byte per pixel, 1 where masked, in the form countFinite takes as leftOut.
    QVector<quint8> out(int(n), 0);
    quint8 *m = out.data();
    for (qint64 k = 0; k < n; ++k)
        m[k] = masked(data, k) ? 1 : 0;
    return out;
}

MapColorScale::MapColorScale(ColorMap::Kind kind, const MapRange &range, double centre)
    : colorMap(kind), valueRange(range)
{
    lowStart = range.from;
    if (kind == ColorMap::Diverging) {
        // The centre is used only when it lies strictly inside the range; otherwise the range's
        // middle is used, so range 0..10 with centre 12 gives middle 5.
        middle = std::isfinite(centre) && centre > range.from && centre < range.to
                     ? centre
                     : range.from + (range.to - range.from) / 2;
        // Each half of the diverging table gets kHalf entries with its own scale: range -1..4 with
        // middle 0 gives lowScale kHalf/1 and highScale kHalf/4.
        lowScale = kHalf / (middle - range.from);
        highScale = kHalf / (range.to - middle);
    } else {
        // Every finite value lies below an infinite middle: one scale over the whole table.
        middle = std::numeric_limits<double>::infinity();
        // Range 0..2 gives ColorMap::kSize / 2 table entries per unit of value.
        lowScale = ColorMap::kSize / (range.to - range.from);
    }
}

MapColorScale MapColorScale::of(MapQuantity q, ColorMap::Kind kind, const MapRange &range, double centre)
{
    if (q != MapQuantity::Flags)
        return MapColorScale(kind, range, centre);
    // The range holds the flags' values, each in the middle of its colour's share.
    MapColorScale s(kind, {-0.5, kFlagColours - 0.5});
    // This makes color and colour look up a fixed colour per flag value instead of using the
    // table.
    s.flagScale = true;
    return s;
}

quint32 MapColorScale::flagColor(unsigned bits)
{
    static const quint32 colours[kFlagColours] = {0xffffffff, 0xffe69f00, 0xffcc79a7, 0xffd55e00};
    // Flag values at or beyond the table's end take its last colour.
    return colours[bits < unsigned(kFlagColours) ? bits : kFlagColours - 1];
}

quint32 MapColorScale::color(double v) const
{
    // unsigned(v) truncates the value; colorAt passes only finite values here.
    if (flagScale)
        return flagColor(unsigned(v));
    return ColorMap::table(colorMap)[entry(v)];
}

quint32 MapPicture::colorAt(const MapPictureData &data, const Settings &settings, qint64 k)
{
    const double v = data.value(settings.quantity, k);
    // This checks one pixel through value and masked; values and colour below do the same over
    // whole rows.
    if (!std::isfinite(v) || settings.mask.masked(data, k))
        return ColorMap::maskColor(settings.scale.kind());
    return settings.scale.color(v);
}

namespace {

// Runs part(iy0, iy1) over bands of the ny rows on the cores, once the map is large enough
// to repay the threads.
template <typename Part> void overRows(qint64 pixels, int ny, const Part &part)
{
    // There is one part per 65536 pixels, at least one and at most the threads ThreadPolicy
    // allows: a 2048 x 2048 map asks for 64 parts before that cap.
    const int parts = int(std::clamp<qint64>(pixels / (1 << 16), 1, ThreadPolicy::threads(pixels, 0)));
    // Part i covers rows ny*i/parts up to ny*(i+1)/parts, so the bands tile every row without
    // gaps: ny 10 with 3 parts gives rows 0-3, 3-6 and 6-10.
    ParallelParts::run(parts, [&](int i) { part(int(qint64(ny) * i / parts), int(qint64(ny) * (i + 1) / parts)); });
}

} // namespace

void MapPicture::values(const MapPictureData &data, MapQuantity quantity, const MapMaskRule &rule, double *out,
                        quint8 *maskOut)
{
    VectorState::clearUpper();
    const int nx = data.nx;
    const MapPoint *points = data.points.constData();
    const qint64 pointCount = data.points.size();
    const double *absorbance = data.absorbance.constData();
    const qint64 absorbanceCount = data.absorbance.size();
    const double *sigmaA = data.sigmaA.constData();
    const qint64 sigmaACount = data.sigmaA.size();
    const double *sigmaT = data.sigmaT.constData();
    const qint64 sigmaTCount = data.sigmaT.size();
    // The valence is linear in a with slope v1 - v2, so sigma(valence) is |v1 - v2| times
    // sigma(a).
    const double sigmaScale = std::abs(data.v1 - data.v2);
    const double v1 = data.v1, v2 = data.v2;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The LCF map's plane of the quantity, when it is one of them and there.
    const double *lcfPlane = nullptr;
    // has(quantity) needs hasLcf for every LCF quantity, so a plane pointer is taken only when
    // that plane holds every pixel.
    if (data.has(quantity)) {
        switch (quantity) {
        case MapQuantity::LcfA: lcfPlane = data.lcf->a.data(); break;
        case MapQuantity::LcfValence:
        case MapQuantity::ValenceDifference: lcfPlane = data.lcf->valence.data(); break;
        case MapQuantity::LcfEdgeJump: lcfPlane = data.lcf->edgeJump.data(); break;
        case MapQuantity::LcfSigmaA: lcfPlane = data.lcf->sigmaA.data(); break;
        case MapQuantity::LcfReducedChi2: lcfPlane = data.lcf->reducedChi2.data(); break;
        case MapQuantity::LcfRFactor: lcfPlane = data.lcf->rFactor.data(); break;
        default: break;
        }
    }
    const bool difference = quantity == MapQuantity::ValenceDifference;
    // With no points but an LCF map, the LCF planes are shown unmasked; with points, any pixel
    // beyond them stays masked.
    const bool lcfAlone = data.points.isEmpty() && data.hasLcf();
    // MapMaskRule::masked and MapPictureData::value written out over raw arrays: this runs
    // over every pixel of a large map at each change of quantity or mask.
    overRows(data.pixelCount(), data.ny, [&](int iy0, int iy1) {
        for (qint64 k = qint64(iy0) * nx, end = qint64(iy1) * nx; k < end; ++k) {
            bool masked = !lcfAlone;
            double q = nan;
            double v = nan;
            if (k < pointCount) {
                const MapPoint &p = points[k];
                v = valenceOf(p.a, v1, v2);
                const double sv = k < sigmaACount ? sigmaScale * sigmaA[k] : nan;
                // A pixel is masked for a non-finite valence or thickness, a thickness below the
                // minimum, and, when those tests are enabled, a sigma not at or below the maximum
                // or a valence outside the range; a NaN sigma counts as above the maximum.
                masked = !std::isfinite(v) || !std::isfinite(p.t) || p.t < rule.minThickness ||
                         (rule.sigmaValenceAbove && !(sv <= rule.maxSigmaValence)) ||
                         (rule.outsideValenceRange && !(v >= rule.valenceRange.from && v <= rule.valenceRange.to));
                switch (quantity) {
                case MapQuantity::Valence: q = v; break;
                case MapQuantity::A: q = p.a; break;
                case MapQuantity::Thickness: q = p.t; break;
                case MapQuantity::Absorbance: q = k < absorbanceCount ? absorbance[k] : nan; break;
                case MapQuantity::Flags: q = TrustFlags::pixel(p.a, k < sigmaACount ? sigmaA[k] : nan, v1, v2); break;
                case MapQuantity::SigmaValence: q = sv; break;
                case MapQuantity::SigmaThickness: q = k < sigmaTCount ? sigmaT[k] : nan; break;
                default: break;
                }
            }
            // An LCF plane replaces any point quantity; for the difference, v is the point
            // valence, or NaN beyond the points.
            if (lcfPlane)
                q = !difference ? lcfPlane[k] : std::isfinite(v) && std::isfinite(lcfPlane[k]) ? v - lcfPlane[k] : nan;
            if (maskOut)
                maskOut[k] = masked ? 1 : 0;
            // Masked or non-finite pixels become NaN so that colour paints them in the mask
            // colour, while maskOut records only the rule's mask.
            out[k] = masked || !std::isfinite(q) ? nan : q;
        }
    });
}

void MapPicture::colour(const double *values, int nx, int ny, const MapColorScale &scale, quint32 *out,
                        qsizetype stride)
{
    VectorState::clearUpper();
    if (nx <= 0 || ny <= 0)
        return;
    // The table, mask colour and flag choice are fixed for the whole call, so they are read once
    // and not per pixel.
    const quint32 *table = ColorMap::table(scale.kind());
    const quint32 maskColor = ColorMap::maskColor(scale.kind());
    const bool flags = scale.flags();
    overRows(qint64(nx) * ny, ny, [&](int iy0, int iy1) {
        for (int iy = iy0; iy < iy1; ++iy) {
            const double *v = values + qint64(iy) * nx;
            // stride counts quint32s, so out may be an image whose rows are longer than nx.
            quint32 *line = out + qsizetype(iy) * stride;
            if (flags)
                for (int ix = 0; ix < nx; ++ix)
                    line[ix] = std::isnan(v[ix]) ? maskColor : MapColorScale::flagColor(unsigned(v[ix]));
            else
                for (int ix = 0; ix < nx; ++ix)
                    line[ix] = std::isnan(v[ix]) ? maskColor : table[scale.entry(v[ix])];
        }
    });
}

void MapPicture::render(const MapPictureData &data, const Settings &settings, quint32 *out, qsizetype stride,
                        quint8 *maskOut)
{
    VectorState::clearUpper();
    // An empty map leaves out untouched.
    if (data.pixelCount() == 0)
        return;
    // This holds one double per pixel and is freed on return; a 2048 x 2048 map needs about 33 MB
    // for it.
    std::vector<double> shown(size_t(data.pixelCount()));
    values(data, settings.quantity, settings.mask, shown.data(), maskOut);
    colour(shown.data(), data.nx, data.ny, settings.scale, out, stride);
}
