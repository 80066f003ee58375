#ifndef SYNTHETICDATA_H
#define SYNTHETICDATA_H

#include <QString>
#include <QStringList>
#include <QVector>

class A2DData;
class QIODevice;

// The project's synthetic measurement with a known answer, in the program's own file
// formats: two references (valence 2 and 3), a target that mixes them with a known
// fraction, a blank, and one 2-D image per energy row with a known valence pattern, of any
// size. The examples, the tests and the benchmarks all use it.
//
// The model is the four-point model itself: per unit thickness both valence states absorb
// alike, sigma0(E), except in a window around the edge, where the edge position and the
// white line differ. The default background rows' energies (8313, 8381, 8404.5, 8460,
// 8475 eV, and 8300 and 8490 eV for rows 7 and 8) lie outside that window and the V point
// (8390 eV) inside it. A spectrum of thickness t holds t * sigma(E) plus the blank's
// absorbance; the target and every pixel add a background mu0 + k (E - 8350 eV). Below
// the pre-edge end and above the post-edge start of the default edge parameters
// everything but that background follows the Victoreen form c0 + c3 lambda^3, so the
// fitted lines are exact there. With k = 0 the three-point method is exact too.
class SyntheticData
{
public:
    // How an image stores a pixel: intensities "x y i1 i0" (i1 = i0 * exp(-mu)), the
    // absorbance itself "x y mu 0", or the transmittance in three columns "x y exp(-mu)".
    enum class Columns { Intensities, Absorbance, Transmittance };

    // Thicknesses of reference 1 and 2 and of the target, in the same unit.
    static constexpr double kThickness1 = 1.0;
    static constexpr double kThickness2 = 0.8;
    static constexpr double kTargetThickness = 0.72; // t/ts = 0.72 / 0.9 = 0.8
    // Fraction of the valence-2 state in the target: valence 2 * 0.4 + 3 * 0.6 = 2.6.
    static constexpr double kTargetA = 0.4;
    // The background mu0 + k (E - 8350 eV) under the element, k by default.
    static constexpr double kBackground0 = 0.3;
    static constexpr double kBackgroundSlope = 4e-4; // per eV

    // The map pattern: valence 2.25 (a = 0.75) in a disc, valence 2.75 (a = 0.25)
    // elsewhere; t/ts rises from 0.5 in the first image row to 1 in the last. On a 32 x 32
    // image the disc has a radius of 8 pixels around pixel (11.5, 15.5); on other sizes it
    // is scaled with the image.
    static constexpr double kDiscA = 0.75;
    static constexpr double kOutsideA = 0.25;
    // Pixel pitch written into the x and y columns, mm.
    static constexpr double kPixelPitch = 0.005;

    int nx = 32;
    int ny = 32;
    // Row energies in eV, the V point among them at vRow: the analysis panel's defaults.
    QVector<double> energies = defaultEnergies(6);
    int vRow = 2;
    Columns columns = Columns::Intensities;
    double slope = kBackgroundSlope; // k of the background
    // The target's fraction of the valence-2 state (a series of targets differs here).
    double targetA = kTargetA;

    // The energy-scale error of the written target spectrum, eV: the point written at
    // energy E holds the target's absorbance at the true energy E + targetShift, as from a
    // monochromator whose scale reads targetShift too low (the EnergyShift convention).
    double targetShift = 0;
    // The spectra's energy step, eV (2 by default). A finer scan shows a shift that is no
    // whole step as well as the references' linear interpolation allows.
    double scanStep = 2;
    // Counting noise. When noiseCounts > 0, the target spectrum and the images (not the
    // references and the blank, taken as known) hold Poisson draws instead of exact
    // intensities: I0 with mean noiseCounts, I with mean noiseCounts * exp(-absorbance),
    // so one unit is one count. The draws come from a generator seeded with noiseSeed and
    // the file (the target, or the row of an image), the same on every run.
    double noiseCounts = 0;
    quint64 noiseSeed = 1;

    // References as a beamline measures them rather than as the model has them, like an
    // oxide of each valence (MO and M2O3): each reference spectrum also holds an offset of
    // its own (the detectors' gains differ from one measurement to the next: ln(I0 / I)
    // moves by the log of their ratio), the absorption of its light elements (1 and 1.5
    // oxygen per metal atom, a smooth Victoreen term) and, above the edge, a fine
    // structure of its own (each valence state has other neighbours). The target, a mixture
    // of the two compounds, holds their light elements and fine structure in proportion
    // and no offset. The blank and the images stay as the model has them. The model's
    // four-point method then holds only with the Victoreen lines taken off the references
    // ("Use Vic"); normalized spectra (the LCF) still describe the target.
    bool measuredReferences = false;
    // The part of a spectrum beyond the model with measuredReferences: reference 1 or 2, or
    // 3 for the target, at e.
    double measuredExtra(int which, double e) const;

    // A textured sample instead of the disc (SyntheticTexture): particles of valence 2.25
    // and 2.75 on a matrix film of kMatrixAbsorbance per unit thickness, which absorbs more
    // than the element below the edge and less above it, so that the particles' contrast
    // inverts across the edge. fraction() is NaN and thickness() 0 where no particle is.
    bool textured = false;
    static constexpr double kMatrixAbsorbance = 0.4;
    // The drift of the textured sample in each row's image, in pixels (row i at i; rows
    // beyond the lists do not move): the image of row i holds the sample moved by
    // (driftX[i], driftY[i]), the feature at (x, y) of the undrifted sample at
    // (x + driftX[i], y + driftY[i]).
    QVector<double> driftX;
    QVector<double> driftY;
    // The share of the textured sample's valence-3 state turned into the valence-2 state,
    // 0 to 1: a particle of fraction a holds a + reduced (1 - a). A series in time changes it
    // (zendrel-sample --live); 0 leaves every value as without it.
    double reduced = 0;
    // Makes the sample textured and drifts every row's image by up to +-most pixels along
    // each axis (uniform, sub-pixel parts included), from a generator seeded with seed.
    void drift(double most, quint64 seed);

    // The first count (3 to 8) of the row energies: the panel's six defaults, then 8300
    // and 8490 eV.
    static QVector<double> defaultEnergies(int count);

    // Absorbance per unit thickness of the valence-2 and valence-3 states at e (eV).
    static double sigma1(double e);
    static double sigma2(double e);
    // Absorbance of the blank (sample holder windows and air) at e.
    static double blank(double e);
    // Absorbance of reference 1 or 2 alone, without the blank, at e.
    static double reference(int which, double e);

    // The known answer of pixel (ix, iy): the fraction a and the thickness ratio t/ts.
    double fraction(int ix, int iy) const;
    double thickness(int ix, int iy) const;
    // Absorbance of pixel (ix, iy) in the image of row (no blank: the map subtracts none).
    double absorbance(int row, int ix, int iy) const;
    // Absorbance of the target spectrum at e, blank included.
    double target(double e) const;

    // The file names, in the order they are written: reference 1, reference 2, target,
    // blank, then one image per row.
    QStringList fileNames() const;
    // Writes the whole set into dir (which must exist); returns the paths in the order of
    // fileNames(), or an empty list, with the path that failed in error, when a file
    // cannot be written.
    QStringList write(const QString &dir, QString *error = nullptr) const;

    // A transmission scan in the spectrum file format, 8200 to 8600 eV in steps of scanStep:
    // which is 1 or 2 for the references, 3 for the target, 4 for the blank.
    bool writeSpectrum(const QString &path, int which) const;
    // The image of row in the two-dimensional data format, with its axis and energy
    // comments. Written in large blocks: a 2048 x 2048 image takes well under a second.
    bool writeImage(const QString &path, int row) const;
    // The image of row as the reader would hold it, straight in memory (the values are
    // exact, not rounded to the file's digits).
    void fillImage(int row, A2DData &data) const;

    // The images as an imaging beamline writes them (syntheticstacks.cpp). The stored
    // values are those the text images hold, as the text reader reads them: the sample
    // intensity (i1), the flat field (i0) and no dark image for intensities and
    // transmittances (a flat field of 1), the absorbance alone (no flat field) for
    // absorbances. Stored as float64 these are the very doubles of the text files, so the
    // maps agree to the last bit; as float32 they are rounded once to float.
    enum class StackType { Float32, Float64 };
    // One HDF5 file in the Data Exchange layout: /exchange/data (rows x ny x nx),
    // /exchange/data_white (the same shape) when there is a flat field, /exchange/energy
    // (eV, with its "units" attribute) and the pixel pitch in
    // /measurement/instrument/detector/x_pixel_size and y_pixel_size (mm). compressed
    // stores the images in chunks of one image, gzip-compressed.
    bool writeHdf5Stack(const QString &path, StackType type = StackType::Float64, bool compressed = false) const;
    // Per row a sample and a flat-field TIFF ("row<i>_sample.tif", "row<i>_flat.tif"; the
    // absorbance alone "row<i>_absorbance.tif" for absorbances) in dir, with the pixel pitch
    // in the resolution tags; returns the paths (sample, flat, sample, flat, ...) or an
    // empty list, with the path that failed in error.
    QStringList writeTiffPairs(const QString &dir, StackType type = StackType::Float64, QString *error = nullptr) const;

    // A full spectral stack: count energies (at least 2) spread evenly over 8300 to
    // 8500 eV, across the edge and inside both Victoreen regions of the references.
    static QVector<double> fullStackEnergies(int count);
    // The set's images at fullStackEnergies(count) as one HDF5 stack (writeHdf5Stack's
    // layout), with the known answer beside it: /truth/a and /truth/t_over_ts (ny x nx).
    bool writeFullStack(const QString &path, int count, StackType type = StackType::Float32,
                        bool compressed = false) const;

private:
    class Image;
    bool imageInto(QIODevice &file, int row) const;
    bool addTruth(const QString &path) const;
};

#endif
