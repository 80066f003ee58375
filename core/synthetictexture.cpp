#include "synthetictexture.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "syntheticdata.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The particles' border: the thickness falls from full to zero over this many pixels.
constexpr double kBorder = 4.0;
// One particle per this many pixels of the image, and at least a few.
constexpr double kPixelsPerParticle = 600;
constexpr int kLeastParticles = 4;
constexpr quint64 kSeed = 20261215;

} // namespace

SyntheticTexture::SyntheticTexture(int nx, int ny) : nx(nx), ny(ny)
{
    std::mt19937_64 generator(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int count = std::max(kLeastParticles, int(double(nx) * ny / kPixelsPerParticle));
    const double largest = std::clamp(std::min(nx, ny) / 6.0, 3.0, 12.0);
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.x = unit(generator) * nx;
        p.y = unit(generator) * ny;
        p.radius = 2.5 + unit(generator) * (largest - 2.5);
        p.thickness = 0.4 + 0.6 * unit(generator);
        p.a = unit(generator) < 0.5 ? SyntheticData::kDiscA : SyntheticData::kOutsideA;
        particles.push_back(p);
    }
}

double SyntheticTexture::profile(double r, double radius)
{
    const double u = (radius + kBorder / 2 - r) / kBorder;
    if (u <= 0)
        return 0;
    if (u >= 1)
        return 1;
    return u * u * u * (10 + u * (6 * u - 15));
}

double SyntheticTexture::matrixAt(double x, double y) const
{
    return 1.0 + 0.1 * std::sin(kTwoPi * x / 23.7 + 0.3) * std::sin(kTwoPi * y / 31.3 + 1.1);
}

SyntheticTexture::Point SyntheticTexture::at(double x, double y) const
{
    Point out;
    out.matrix = matrixAt(x, y);
    for (const Particle &p : particles) {
        const double t = p.thickness * profile(std::hypot(x - p.x, y - p.y), p.radius);
        out.t1 += p.a * t;
        out.t2 += (1 - p.a) * t;
    }
    return out;
}

void SyntheticTexture::render(double dx, double dy, std::vector<Point> &out) const
{
    out.assign(size_t(nx) * size_t(ny), Point());
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            out[size_t(iy) * nx + ix].matrix = matrixAt(ix - dx, iy - dy);
    // Each particle adds to the pixels it reaches, in the order at() adds them; beyond its
    // border it adds an exact zero, which changes no sum.
    for (const Particle &p : particles) {
        const double reach = p.radius + kBorder;
        const int x0 = std::max(0, int(std::floor(p.x + dx - reach))),
                  x1 = std::min(nx - 1, int(std::ceil(p.x + dx + reach)));
        const int y0 = std::max(0, int(std::floor(p.y + dy - reach))),
                  y1 = std::min(ny - 1, int(std::ceil(p.y + dy + reach)));
        for (int iy = y0; iy <= y1; ++iy)
            for (int ix = x0; ix <= x1; ++ix) {
                const double t = p.thickness * profile(std::hypot(ix - dx - p.x, iy - dy - p.y), p.radius);
                Point &o = out[size_t(iy) * nx + ix];
                o.t1 += p.a * t;
                o.t2 += (1 - p.a) * t;
            }
    }
}
