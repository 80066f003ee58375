#include "mappicture.h"

#include <algorithm>
#include <thread>

#include "a2ddata.h"
#include "parallelparts.h"

double MapPictureData::value(MapQuantity q, qint64 k) const
{
    switch (q) {
    case MapQuantity::Valence: return valence(k);
    case MapQuantity::A:
        return k >= 0 && k < points.size() ? points.at(int(k)).a : std::numeric_limits<double>::quiet_NaN();
    case MapQuantity::Thickness: return thickness(k);
    case MapQuantity::Absorbance:
        return k >= 0 && k < absorbance.size() ? absorbance.at(int(k)) : std::numeric_limits<double>::quiet_NaN();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

QVector<double> MapPictureData::absorbanceOf(const A2DData &vRow, int nx, int ny)
{
    QVector<double> out;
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
    const double pos = std::clamp(p, 0.0, 1.0) * double(values.size() - 1);
    const size_t below = size_t(pos);
    std::nth_element(values.begin(), values.begin() + below, values.end());
    const double lo = values[below];
    if (below + 1 >= values.size())
        return lo;
    // The next value up is the least of those above the one just placed.
    const double hi = *std::min_element(values.begin() + below + 1, values.end());
    return lo + (pos - double(below)) * (hi - lo);
}

} // namespace

MapRange MapRange::percentiles(const MapPictureData &data, MapQuantity q, double low, double high)
{
    std::vector<double> values;
    const qint64 n = data.pixelCount();
    values.reserve(size_t(n));
    for (qint64 k = 0; k < n; ++k) {
        const double v = data.value(q, k);
        if (std::isfinite(v))
            values.push_back(v);
    }
    MapRange r;
    if (values.empty())
        return r;
    r.from = percentile(values, low);
    r.to = percentile(values, high);
    if (!(r.from < r.to)) {
        const double v = r.from;
        r.from = v - 0.5;
        r.to = v + 0.5;
    }
    return r;
}

QVector<quint8> MapMaskRule::plane(const MapPictureData &data) const
{
    const qint64 n = data.pixelCount();
    QVector<quint8> out(int(n), 0);
    for (qint64 k = 0; k < n; ++k)
        out[int(k)] = masked(data, k) ? 1 : 0;
    return out;
}

MapColorScale::MapColorScale(ColorMap::Kind kind, const MapRange &range, double centre)
    : colorMap(kind), valueRange(range)
{
    lowStart = range.from;
    if (kind == ColorMap::Diverging) {
        middle = std::isfinite(centre) && centre > range.from && centre < range.to ? centre
                                                                                  : range.from + (range.to - range.from) / 2;
        lowScale = kHalf / (middle - range.from);
        highScale = kHalf / (range.to - middle);
    } else {
        // Every finite value lies below an infinite middle: one scale over the whole table.
        middle = std::numeric_limits<double>::infinity();
        lowScale = ColorMap::kSize / (range.to - range.from);
    }
}

quint32 MapColorScale::color(double v) const
{
    return ColorMap::table(colorMap)[entry(v)];
}

quint32 MapPicture::colorAt(const MapPictureData &data, const Settings &settings, qint64 k)
{
    const double v = data.value(settings.quantity, k);
    if (!std::isfinite(v) || settings.mask.masked(data, k))
        return ColorMap::maskColor(settings.scale.kind());
    return settings.scale.color(v);
}

void MapPicture::render(const MapPictureData &data, const Settings &settings, quint32 *out, qsizetype stride)
{
    if (data.pixelCount() == 0)
        return;
    const quint32 *table = ColorMap::table(settings.scale.kind());
    const quint32 maskColor = ColorMap::maskColor(settings.scale.kind());
    const MapColorScale &scale = settings.scale;
    const MapMaskRule &mask = settings.mask;
    const int nx = data.nx, ny = data.ny;
    // A few rows per part keep the threads' start-up small beside the work of a large map.
    const int parts = int(std::clamp<qint64>(data.pixelCount() / (1 << 18), 1,
                                             std::max(1u, std::thread::hardware_concurrency())));
    ParallelParts::run(parts, [&](int part) {
        const int y0 = int(qint64(ny) * part / parts), y1 = int(qint64(ny) * (part + 1) / parts);
        for (int iy = y0; iy < y1; ++iy) {
            quint32 *line = out + qsizetype(iy) * stride;
            const qint64 k0 = qint64(iy) * nx;
            for (int ix = 0; ix < nx; ++ix) {
                const qint64 k = k0 + ix;
                const double v = data.value(settings.quantity, k);
                line[ix] = !std::isfinite(v) || mask.masked(data, k) ? maskColor : table[scale.entry(v)];
            }
        }
    });
}
