#include "colormap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Table = std::array<quint32, ColorMap::kSize>;

quint32 rgb(int r, int g, int b)
{
    return 0xff000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

int channel(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

Table fromPublished(const float (&t)[ColorMap::kSize][3])
{
    Table out;
    for (int i = 0; i < ColorMap::kSize; ++i)
        out[i] = rgb(channel(t[i][0]), channel(t[i][1]), channel(t[i][2]));
    return out;
}

// sRGB (0 to 255) to CIELAB under D65 and back, for the diverging map.
struct Lab
{
    double l, a, b;
};

double toLinear(double c)
{
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;
constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

double labFInverse(double f)
{
    const double t = f * f * f;
    return t > kEpsilon ? t : (116 * f - 16) / kKappa;
}

Lab toLab(int r8, int g8, int b8)
{
    const double r = toLinear(r8), g = toLinear(g8), b = toLinear(b8);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

quint32 fromLab(const Lab &c)
{
    const double fy = (c.l + 16) / 116;
    const double x = kWhiteX * labFInverse(fy + c.a / 500);
    const double y = kWhiteY * labFInverse(fy);
    const double z = kWhiteZ * labFInverse(fy - c.b / 200);
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return rgb(channel(fromLinear(r)), channel(fromLinear(g)), channel(fromLinear(b)));
}

Table diverging()
{
    // The ends and the middle of the well-known cool-warm map.
    const Lab cool = toLab(59, 76, 192), middle = toLab(221, 221, 221), warm = toLab(180, 4, 38);
    Table out;
    const int half = ColorMap::kSize / 2;
    for (int i = 0; i < ColorMap::kSize; ++i) {
        const bool low = i < half;
        const Lab &from = low ? cool : middle;
        const Lab &to = low ? middle : warm;
        // Entries 0 .. 127 go from cool to just short of the middle, 128 .. 255 from the
        // middle to warm, so the middle colour sits at the centre of the range.
        const double s = low ? double(i) / half : double(i - half) / (half - 1);
        out[i] = fromLab({from.l + s * (to.l - from.l), from.a + s * (to.a - from.a), from.b + s * (to.b - from.b)});
    }
    return out;
}

Table grey()
{
    Table out;
    for (int i = 0; i < ColorMap::kSize; ++i)
        out[i] = rgb(i, i, i);
    return out;
}

const Table &tableOf(ColorMap::Kind kind)
{
    static const Table viridis = fromPublished(ColorMap::kViridisTable);
    static const Table cividis = fromPublished(ColorMap::kCividisTable);
    static const Table greys = grey();
    static const Table coolWarm = diverging();
    switch (kind) {
    case ColorMap::Cividis: return cividis;
    case ColorMap::Grey: return greys;
    case ColorMap::Diverging: return coolWarm;
    case ColorMap::Viridis: break;
    }
    return viridis;
}

const char *const kKeys[ColorMap::kKinds] = {"viridis", "cividis", "grey", "diverging"};

} // namespace

const quint32 *ColorMap::table(Kind kind)
{
    return tableOf(kind).data();
}

quint32 ColorMap::maskColor(Kind)
{
    // Cyan lies at least 150 (of 441) in RGB from every entry of every table: far from the
    // greys, which grey holds all of and cividis and the diverging map pass through, and from
    // the magenta that marks highlighted pixels.
    return rgb(0, 255, 255);
}

const char *ColorMap::key(Kind kind)
{
    return kind >= 0 && kind < kKinds ? kKeys[kind] : kKeys[Viridis];
}

ColorMap::Kind ColorMap::kindOf(const char *key, bool *ok)
{
    for (int i = 0; i < kKinds; ++i) {
        if (key && std::strcmp(key, kKeys[i]) == 0) {
            if (ok)
                *ok = true;
            return Kind(i);
        }
    }
    if (ok)
        *ok = false;
    return Viridis;
}
