/*
 * Picks the two quantities the histograms count for the shown map quantity, lays bins over the
 * finite values of a quantity, and counts them while skipping the pixels a mask byte leaves out.
 * countFinite clears the counts but keeps whatever layout it finds, so layoutToData runs first
 * whenever the data or the bins change.
 */
#include "maphistograms.h"

#include <algorithm>
#include <cmath>
#include <limits>

MapHistogramQuantities MapHistogramQuantities::of(const MapPictureData &data, MapQuantity shown)
{
    // This relies on enum order: quantities before LcfA, and LCF quantities that data lacks, get
    // the default pair, valence and t/ts.
    if (int(shown) < int(MapQuantity::LcfA) || !data.has(shown))
        return {};
    const MapQuantity first =
        shown == MapQuantity::ValenceDifference ? MapQuantity::ValenceDifference : MapQuantity::LcfValence;
    return {first, MapQuantity::LcfEdgeJump};
}

void MapHistograms::layoutToData(Histgram &hist, const MapPictureData &data, MapQuantity q, const QString &binsText,
                                 bool centred)
{
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const qint64 n = data.pixelCount();
    for (qint64 k = 0; k < n; ++k) {
        const double v = data.value(q, k);
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // This fails only when no finite value was seen, which leaves low at +inf and high at -inf.
    if (!(low <= high)) {
        hist.layout(0, 1, QString()); // no bins: nothing to count
        return;
    }
    if (centred) {
        // Values from -0.2 to 0.5 give bins over -0.5..0.5, with zero in the middle.
        high = std::max(std::abs(low), std::abs(high));
        low = -high;
    }
    if (low == high) {
        low -= 0.5;
        high += 0.5;
    }
    hist.layout(low, high, binsText);
}

void MapHistograms::countFinite(Histgram &hist, const MapPictureData &data, MapQuantity q,
                                const QVector<quint8> &leftOut)
{
    hist.clearCounts();
    const qint64 n = data.pixelCount();
    for (qint64 k = 0; k < n; ++k) {
        // A leftOut shorter than the map leaves every pixel past its end in.
        if (k < leftOut.size() && leftOut.at(int(k)))
            continue;
        const double v = data.value(q, k);
        if (std::isfinite(v))
            hist.add(v);
    }
}
