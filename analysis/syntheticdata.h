#ifndef SYNTHETICDATA_H
#define SYNTHETICDATA_H

#include <QString>
#include <QStringList>
#include <QVector>

class A2DData;

// A synthetic measurement with a known answer, written in the program's own file formats:
// two reference spectra, a target spectrum, a blank, and one two-dimensional image per
// energy row, of any size. For benchmarks, tests and demonstrations.
//
// The model. Both references share one pre-edge background and one edge jump of 1; their
// edges, of finite width, sit on either side of the valence-sensitive energy, so away from
// [kEdge1 - kEdgeHalfWidth, kEdge2 + kEdgeHalfWidth] the two are the very same numbers and
// their thickness ratio is 1. Every pixel (and the target spectrum) follows the four-point
// model with M = 1:
//   T(E) = tau * (2a * R1(E) + 2(1 - a) * R2(E)) + mu0 + k * E,   t/ts = 2 * tau,
// with a = fraction(ix, iy) and t/ts = thickness(ix, iy). So every map method recovers a
// and t/ts at every pixel up to rounding, given background energies outside the edge
// window, the references sampled at the row energies, M = 1 and, for the three-point
// method, k = 0.
class SyntheticData
{
public:
    // How an image stores a pixel: intensities "x y i1 i0" (i1 = i0 * exp(-T)), the
    // absorbance itself "x y T 0", or the transmittance in three columns "x y exp(-T)".
    enum class Columns { Intensities, Absorbance, Transmittance };

    // Edge centres of reference 1 and 2 and the half width of both edges, eV.
    static constexpr double kEdge1 = 8388;
    static constexpr double kEdge2 = 8392;
    static constexpr double kEdgeHalfWidth = 3;

    int nx = 64;
    int ny = 64;
    // Row energies in eV, the V point among them at vRow (the analysis panel's defaults).
    QVector<double> energies = {8313, 8381, 8390, 8404.5, 8460, 8475};
    int vRow = 2;
    Columns columns = Columns::Intensities;
    double mu0 = 0.2;      // constant background of the target
    double slope = 0;      // background slope k of the target per eV
    double targetA = 0.4;  // fraction a of the target spectrum
    double targetT = 0.8;  // t/ts of the target spectrum
    double pixelStep = 0.5; // distance between pixel positions (the x and y columns)

    // Absorbance of reference 1 or 2 at e (eV), and of the blank.
    static double reference(int which, double e);
    static double blank(double e);
    // The known answer of pixel (ix, iy).
    double fraction(int ix, int iy) const;
    double thickness(int ix, int iy) const;
    // Absorbance of pixel (ix, iy) in the image of row.
    double absorbance(int row, int ix, int iy) const;
    // Absorbance of the target spectrum at e.
    double target(double e) const;

    // A transmission scan in the spectrum file format: which is 1 or 2 for the references,
    // 3 for the target, 4 for the blank. From 8100 to 8700 eV in steps of 0.5 eV.
    bool writeSpectrum(const QString &path, int which) const;
    // The image of row in the two-dimensional data format, with its axis and energy
    // comments. Written in large blocks: a 2048 x 2048 image takes well under a second.
    bool writeImage(const QString &path, int row) const;
    // Writes ref1.dat, ref2.dat, target.dat, blank.dat and one image per row, named
    // <stem>_<row>.dat, into dir; returns the image paths in row order, or an empty list
    // when a file cannot be written.
    QStringList writeAll(const QString &dir, const QString &stem = QStringLiteral("image")) const;
    // The image of row as the reader would hold it, straight in memory (the values are
    // exact, not rounded to the file's digits).
    void fillImage(int row, A2DData &data) const;
};

#endif
