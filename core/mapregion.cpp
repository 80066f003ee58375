/*
 * Builds pixel selections as one byte per pixel, in the same iy * nx + ix layout as the map, from
 * a rectangle, a scan-filled polygon or a value range. It also counts a selection and turns it
 * into grey bytes. The statistics and the histogram filling take the pixels a region holds and the
 * mask does not. A mask shorter than the map leaves its remaining pixels unmasked.
 */
#include "mapregion.h"

#include <algorithm>
#include <cmath>

#include "histgram.h"

QVector<quint8> MapRegion::rectangle(int nx, int ny, int ix0, int iy0, int ix1, int iy1)
{
    // A map without pixels gives an empty region rather than a plane of zero bytes.
    if (nx <= 0 || ny <= 0)
        return {};
    QVector<quint8> out(nx * ny, 0);
    // Both corners are sorted and then clipped, so a drag in any direction works. For example, ix0
    // = 5, ix1 = -2 and nx = 4 give columns 0 to 3.
    const int x0 = std::max(std::min(ix0, ix1), 0), x1 = std::min(std::max(ix0, ix1), nx - 1);
    const int y0 = std::max(std::min(iy0, iy1), 0), y1 = std::min(std::max(iy0, iy1), ny - 1);
    for (int iy = y0; iy <= y1; ++iy)
        std::fill(out.begin() + iy * nx + x0, out.begin() + iy * nx + x1 + 1, quint8(1));
    return out;
}

QVector<quint8> MapRegion::polygon(int nx, int ny, const QVector<QPointF> &vertices)
{
    if (nx <= 0 || ny <= 0)
        return {};
    QVector<quint8> out(nx * ny, 0);
    const int n = vertices.size();
    if (n < 3)
        return out;
    // Scan each pixel row at its centre: the edges it crosses, sorted, bound runs of pixels
    // inside, first crossing to second, third to fourth and so on.
    QVector<double> crossings;
    for (int iy = 0; iy < ny; ++iy) {
        crossings.clear();
        for (int i = 0; i < n; ++i) {
            const QPointF &a = vertices.at(i), &b = vertices.at((i + 1) % n);
            // Half-open in y, so a vertex on the scan line counts once.
            if ((a.y() <= iy) != (b.y() <= iy))
                crossings.append(a.x() + (iy - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
        }
        std::sort(crossings.begin(), crossings.end());
        for (int i = 0; i + 1 < crossings.size(); i += 2) {
            // A run covers the pixel centres ix with first <= ix < second. For example, crossings
            // 1.2 and 4.5 fill columns 2 to 4, and 1.2 and 4.0 fill only 2 and 3. Each run is then
            // clipped to the map.
            const int x0 = std::max(0, int(std::ceil(crossings.at(i))));
            const int x1 = std::min(nx - 1, int(std::ceil(crossings.at(i + 1))) - 1);
            for (int ix = x0; ix <= x1; ++ix)
                out[iy * nx + ix] = 1;
        }
    }
    return out;
}

QVector<quint8> MapRegion::valueRange(const MapPictureData &data, MapQuantity q, double from, double to)
{
    const qint64 n = data.pixelCount();
    QVector<quint8> out(int(n), 0);
    for (qint64 k = 0; k < n; ++k) {
        const double v = data.value(q, k);
        // A NaN value fails both comparisons, so pixels without the quantity are never selected.
        out[int(k)] = v >= from && v <= to ? 1 : 0;
    }
    return out;
}

qint64 MapRegion::count(const QVector<quint8> &region)
{
    return std::count_if(region.begin(), region.end(), [](quint8 b) { return b != 0; });
}

QByteArray MapRegion::greyImage(const QVector<quint8> &region)
{
    QByteArray out(region.size(), '\0');
    for (int k = 0; k < region.size(); ++k)
        out[k] = region.at(k) ? char(255) : char(0);
    return out;
}

RegionStats RegionStats::of(const MapPictureData &data, const QVector<quint8> &region, const QVector<quint8> &mask)
{
    RegionStats s;
    // Only pixels that both the region and the map have are looked at.
    const int n = int(std::min<qint64>(region.size(), data.pixelCount()));
    // A pixel past the end of the mask counts as unmasked, so an empty mask hides nothing.
    const auto inside = [&](int k) { return region.at(k) && (k >= mask.size() || !mask.at(k)); };
    // Two passes, the mean first: the deviations stay exact where the values lie close
    // together far from zero, as valences do.
    double sumV = 0, sumT = 0;
    for (int k = 0; k < n; ++k) {
        if (inside(k)) {
            ++s.count;
            sumV += data.valence(k);
            sumT += data.thickness(k);
        }
    }
    if (s.count == 0)
        return s;
    s.meanValence = sumV / double(s.count);
    s.meanThickness = sumT / double(s.count);
    // With a single pixel there is no n - 1 to divide by, so the deviations stay NaN.
    if (s.count < 2)
        return s;
    double sqV = 0, sqT = 0;
    for (int k = 0; k < n; ++k) {
        if (inside(k)) {
            const double dv = data.valence(k) - s.meanValence, dt = data.thickness(k) - s.meanThickness;
            sqV += dv * dv;
            sqT += dt * dt;
        }
    }
    // Sample deviation: the sum of squares is divided by count - 1.
    s.sdValence = std::sqrt(sqV / double(s.count - 1));
    s.sdThickness = std::sqrt(sqT / double(s.count - 1));
    return s;
}

QuantityStats QuantityStats::of(const MapPictureData &data, MapQuantity q, const QVector<quint8> &region,
                                const QVector<quint8> &mask)
{
    QuantityStats s;
    const int n = int(std::min<qint64>(region.size(), data.pixelCount()));
    const auto inside = [&](int k) {
        // Unlike RegionStats, a pixel whose value is NaN or infinite is left out of the count, the
        // mean and the deviation.
        return region.at(k) && (k >= mask.size() || !mask.at(k)) && std::isfinite(data.value(q, k));
    };
    // Two passes, the mean first, as RegionStats.
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        if (inside(k)) {
            ++s.count;
            sum += data.value(q, k);
        }
    }
    if (s.count == 0)
        return s;
    s.mean = sum / double(s.count);
    if (s.count < 2)
        return s;
    double sq = 0;
    for (int k = 0; k < n; ++k) {
        if (inside(k)) {
            const double d = data.value(q, k) - s.mean;
            sq += d * d;
        }
    }
    s.sd = std::sqrt(sq / double(s.count - 1));
    return s;
}

void countUnmasked(const MapPictureData &data, const QVector<quint8> &mask, Histgram *histA, Histgram *histT)
{
    if (histA)
        histA->clearCounts();
    if (histT)
        histT->clearCounts();
    const qint64 n = data.pixelCount();
    for (qint64 k = 0; k < n; ++k) {
        // As in RegionStats, pixels beyond the mask's length are added.
        if (k < mask.size() && mask.at(int(k)))
            continue;
        if (histA)
            histA->add(data.valence(k));
        if (histT)
            histT->add(data.thickness(k));
    }
}
