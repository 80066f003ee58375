#ifndef LCFMAP_H
#define LCFMAP_H

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <limits>
#include <vector>

#include "lcffit.h"
#include "mapexport.h"

class AXafsData;
class WorkProgress;
struct ImageStack;

// The linear combination fit at every pixel of a full image stack. Pixel p's absorbance
// y_k at the chosen frames k (energies E_k, true energies) is fitted by unweighted least
// squares as
//     y_k ~ c1 * r1(E_k) + c2 * r2(E_k) + c0 + c3 * (E_k - Ec) / Eh      (c3: slope on)
// r1 and r2 being the references' normalized mut as the spectra's LCF reads them
// (EnergyShift::normalizedAt: 0 on the pre-edge Victoreen line, 1 on the post-edge one;
// the pre-edge line, fitted to the reference as measured, takes the blank and the
// reference's own background with it). Ec and Eh are the centre and half-width of the
// fitted energies, only for the conditioning; c3 is not reported. Then
//     a = c1 / (c1 + c2),  valence = valenceOf(a, v1, v2),  edge jump = c1 + c2
// and, as LcfStatistics gives them for one spectrum (K coefficients, N frames):
//     chi^2 = sum (y - fit)^2,  reduced chi^2 = chi^2 / (N - K),  R = chi^2 / sum y^2
//     cov = (X^T X)^-1 * reduced chi^2
//     sigma(a)^2 = g1^2 cov11 + 2 g1 g2 cov12 + g2^2 cov22,  g1 = c2 / s^2, g2 = -c1 / s^2
// The pixel's own pre-edge (thickness times the element's and the matrix's falling
// background) is taken as a straight line c0 + c3 E: its curvature over the fitted range
// is left in the residuals and biases a slightly (see the README).
//
// Every pixel shares the design X (N x K), so the coefficients are one matrix product:
// c = P y with P = (X^T X)^-1 X^T computed once. Each pixel's numbers depend on its own
// values only, in a fixed order of operations, so the maps do not depend on how the
// pixels are cut into bands or shared among threads, to the last bit.
//
// A pixel is masked (every output NaN) when the caller's mask says so or when any of its
// fitted values is not a finite number. A fitted pixel whose edge jump is not above
// minEdgeJump holds no sample: its a, valence and sigma(a) are NaN, its edge jump, chi^2
// and R kept.
struct LcfMapSettings
{
    double eMin = -std::numeric_limits<double>::infinity(); // true energies (eV), inclusive
    double eMax = std::numeric_limits<double>::infinity();
    bool slope = true;
    double v1 = 2;
    double v2 = 3;
    // Absorbance: an edge below a thousandth of an absorbance unit is no sample.
    double minEdgeJump = 1e-3;
    // Shifts (eV): LcfShifts::target is the images' shift (their true energy is E + it).
    LcfShifts shifts;
    // The most bytes the bands of the stack may take in memory (two: one read while the
    // other is fitted; at most 512 MB whatever is set), and (when above 0) the image rows
    // of a band, for tests.
    qint64 bandBytes = qint64(256) << 20;
    int bandRows = 0;
};

// The maps, each nx * ny values, pixel (ix, iy) at iy * nx + ix.
struct LcfMapResult
{
    int nx = 0;
    int ny = 0;
    QVector<int> frames;     // the frames fitted, in stack order
    int coefficients = 0;    // K: 3, or 4 with the slope
    qint64 fittedPixels = 0; // not masked
    std::vector<double> a;
    std::vector<double> valence;
    std::vector<double> edgeJump;
    std::vector<double> sigmaA;
    std::vector<double> reducedChi2;
    std::vector<double> rFactor;
};

// The design shared by all pixels, computed once; fit() then maps any pixels.
class LcfMapModel
{
    Q_DECLARE_TR_FUNCTIONS(LcfMapModel)

public:
    // The frames with eMin <= E + shifts.target <= eMax, their reference values r1 and
    // r2 (one per frame of energies) and the pseudo-inverse. An empty refusal on success;
    // else why not: too few frames in the range, or references that are not independent
    // over it.
    static LcfMapModel make(const QVector<double> &energies, const QVector<double> &r1, const QVector<double> &r2,
                            const LcfMapSettings &settings, QString &refusal);
    // Why the fitted frames cannot be fitted with these references: a frame's true energy
    // outside a reference's scan (where it reads 0); empty when they can.
    QString outsideReferences(const QVector<double> &energies, const AXafsData &ref1, const AXafsData &ref2) const;
    // The references read at the frames' true energies as LcfFit reads them.
    static QVector<double> referenceAt(const AXafsData &reference, const QVector<double> &energies,
                                       double referenceShift, double imageShift);

    // Fits count pixels whose values are laid out frame by frame: the value of pixel j at
    // the i-th fitted frame at values[i * stride + j]. mask (may be null): pixels with a
    // non-zero byte are masked. Results go to out's maps at offset first .. first + count - 1
    // (they must be sized). Returns the number of pixels fitted.
    template <typename T>
    qint64 fit(const T *values, qint64 stride, qint64 count, const unsigned char *mask, LcfMapResult &out,
               qint64 first) const;

    QVector<int> frames;
    int k = 0;                  // coefficients
    int n = 0;                  // frames fitted
    std::vector<double> design; // n x k, row-major
    std::vector<double> pinv;   // k x n, row-major
    double inverse[4][4] = {};  // (X^T X)^-1
    LcfMapSettings settings;
};

namespace LcfMap {

// Maps pixels held in memory: planes[i] is the whole image of stack frame i (nx * ny
// values); bandPixels (> 0) cuts the pixels into bands of that many for the fit.
bool fromPlanes(const QVector<const double *> &planes, int nx, int ny, const QVector<double> &energies,
                const QVector<double> &r1, const QVector<double> &r2, const LcfMapSettings &settings,
                const unsigned char *mask, LcfMapResult &out, QString &refusal, qint64 bandPixels = 0);

// Maps a stack read band by band (image rows of every fitted frame, never the whole stack):
// at most settings.bandBytes for the bands, so the memory beyond the maps stays bounded
// whatever the stack's size. Progress and Cancel through work (a cancelled run returns
// false with an empty refusal). The references are read at the frames' true energies.
bool fromStack(const ImageStack &stack, const AXafsData &ref1, const AXafsData &ref2, const LcfMapSettings &settings,
               const unsigned char *mask, LcfMapResult &out, QString &refusal, WorkProgress *work = nullptr);

// point - lcf where both are numbers, NaN elsewhere (the point map's valence less the
// LCF map's).
std::vector<double> valenceDifference(const std::vector<double> &point, const std::vector<double> &lcf);

// The maps as the exports name them: lcf_a, lcf_valence, lcf_edge_jump, lcf_sigma_a,
// lcf_reduced_chi2, lcf_r_factor, and valence_difference when difference is not empty.
QVector<MapExport::DoublePlane> planes(const LcfMapResult &map, const std::vector<double> &difference);

} // namespace LcfMap

#endif
