/*
 * Scales two images of one size to values from 0 to 1 for overlaying, each against its own
 * absorbance percentiles, so frames of different contrast compare alike.
 */
#include "registrationcheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "a2ddata.h"
#include "mappicture.h"

QVector<float> RegistrationOverlay::scaled(const A2DData &image)
{
    MapPictureData data;
    data.nx = image.nx;
    data.ny = image.ny;
    data.absorbance = MapPictureData::absorbanceOf(image, image.nx, image.ny);
    const MapRange range = MapRange::percentiles(data, MapQuantity::Absorbance);
    QVector<float> out(data.absorbance.size(), std::numeric_limits<float>::quiet_NaN());
    if (!range.valid())
        return out;
    // With a range of 0.2 to 1.0, an absorbance of 0.6 becomes 0.5 and 1.4 is clipped to 1;
    // non-finite values stay NaN.
    for (int k = 0; k < out.size(); ++k) {
        const double v = data.absorbance.at(k);
        if (std::isfinite(v))
            out[k] = float(std::clamp((v - range.from) / (range.to - range.from), 0.0, 1.0));
    }
    return out;
}

RegistrationOverlay RegistrationOverlay::of(const A2DData &first, const A2DData &second)
{
    RegistrationOverlay o;
    // A size mismatch or an empty image returns the overlay with empty vectors, which isEmpty()
    // reports.
    if (first.nx != second.nx || first.ny != second.ny || first.nx <= 0 || first.ny <= 0)
        return o;
    o.nx = first.nx;
    o.ny = first.ny;
    o.first = scaled(first);
    o.second = scaled(second);
    return o;
}
