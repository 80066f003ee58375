#ifndef SAMPLEDATA_H
#define SAMPLEDATA_H

#include <QString>
#include <QStringList>

// A small synthetic data set with a known answer, in the program's own file formats: two
// references (valence 2 and 3), a target that mixes them with a known fraction, a blank,
// and 2-D images of a sample with a known valence pattern at the panel's default row
// energies. Used for the examples that a newcomer opens and for tests.
//
// The model behind it is the four-point model itself: per unit thickness both valence
// states absorb alike, sigma0(E), except in a window around the edge, where the edge
// position and the white line differ. The background rows' energies (8313, 8381, 8404.5,
// 8460, 8475 eV) lie outside that window and the V point (8390 eV) inside it. A spectrum
// of thickness t holds t * sigma(E) plus the blank's absorbance; the target adds a
// background mu0 + k (E - 8350). Below the pre-edge end and above the post-edge start of
// the default edge parameters everything but the target's background follows the
// Victoreen form c0 + c3 lambda^3 + c4 lambda^4, so the fitted lines are exact there.
class SampleData
{
public:
    // Thicknesses of reference 1 and 2 and of the target, in the same unit.
    static constexpr double kThickness1 = 1.0;
    static constexpr double kThickness2 = 0.8;
    static constexpr double kTargetThickness = 0.72; // t/ts = 0.72 / 0.9 = 0.8
    // Fraction of the valence-2 state in the target: valence 2 * 0.4 + 3 * 0.6 = 2.6.
    static constexpr double kTargetA = 0.4;
    // The target's background under the element: mu0 + k (E - 8350 eV).
    static constexpr double kBackground0 = 0.3;
    static constexpr double kBackgroundSlope = 4e-4; // per eV

    // The map pattern: valence 2.25 (a = 0.75) in a disc of radius kDiscRadius pixels
    // around (kDiscX, kDiscY), valence 2.75 (a = 0.25) elsewhere; t/ts rises from 0.5 in
    // the first image row to 1 in the last.
    static constexpr double kDiscA = 0.75;
    static constexpr double kOutsideA = 0.25;
    static constexpr double kDiscX = 11.5;
    static constexpr double kDiscY = 15.5;
    static constexpr double kDiscRadius = 8;
    // Pixel pitch written into the x and y columns, mm.
    static constexpr double kPixelPitch = 0.005;

    // Absorbance per unit thickness of the valence-2 and valence-3 states at e (eV).
    static double sigma1(double e);
    static double sigma2(double e);
    // Absorbance of the blank (sample holder windows and air) at e.
    static double blank(double e);
    // The fraction a and the thickness ratio t/ts of pixel (ix, iy) of an nx x ny image.
    static double pixelA(int ix, int iy, int nx, int ny);
    static double pixelThicknessRatio(int ix, int iy, int nx, int ny);

    // The energies of the images, eV: the panel's default row energies.
    static QList<double> imageEnergies();
    // The file names, in the order they are written: reference 1, reference 2, target,
    // blank, then one image per energy of imageEnergies().
    static QStringList fileNames();

    // Writes the whole set into dir (which must exist); nx x ny pixels per image. Returns
    // false, with the path that failed in error, when a file cannot be written.
    static bool write(const QString &dir, int nx = 32, int ny = 32, QString *error = nullptr);

    // The writers of single files.
    static bool writeSpectrum(const QString &path, const QString &title, double (*mut)(double));
    static bool writeImage(const QString &path, double energy, int nx, int ny);
};

#endif
