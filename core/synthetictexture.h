#ifndef SYNTHETICTEXTURE_H
#define SYNTHETICTEXTURE_H

#include <QtGlobal>

#include <vector>

// The textured sample of the generator (SyntheticData::textured): round particles of two
// valences (a = SyntheticData::kDiscA or kOutsideA) on a matrix film, each particle of its
// own size and thickness, with a smooth border (a quintic step over two pixels, exactly
// zero beyond it), the matrix's thickness varying gently. Positions are in pixels of the
// undrifted sample and need not be whole: a drifted image samples the same sample
// elsewhere. The particles come from a generator of fixed seed: the same sample on every
// run and every size (their count grows with the area).
class SyntheticTexture
{
public:
    // At one point: the thicknesses (in units of the references' mean thickness ts) of
    // the element in its valence-2 and valence-3 states, and of the matrix.
    struct Point
    {
        double t1 = 0;
        double t2 = 0;
        double matrix = 0;
    };

    SyntheticTexture(int nx, int ny);

    Point at(double x, double y) const;
    // The nx x ny image whose content is moved by (dx, dy): pixel (ix, iy) holds
    // at(ix - dx, iy - dy), to the last bit.
    void render(double dx, double dy, std::vector<Point> &out) const;

private:
    struct Particle
    {
        double x, y, radius, thickness, a;
    };
    double matrixAt(double x, double y) const;
    static double profile(double r, double radius);
    int nx;
    int ny;
    std::vector<Particle> particles;
};

#endif
