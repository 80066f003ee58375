#ifndef ANALYSISINPUTS_H
#define ANALYSISINPUTS_H

#include <QString>

#include <array>
#include <memory>

class A2DData;
class AXafsData;

// One spectrum as the user chose it: its path and, once read, its data. The data carry
// Victoreen lines fitted to the fit limits of the inputs they belong to (see
// AnalysisInputs::fitted). Null data: nothing read yet.
struct SpectrumInput
{
    QString path;
    std::shared_ptr<const AXafsData> data;
    QString readError; // why the last read of path gave no data (translated), when it says

    bool valid() const;
};

// The ways to take the thickness ratio M of reference 1 to reference 2, in the order of
// the panel's buttons.
enum class TRatioType { SumBySum, Mean, LeastSquares, LeastSquaresNB, Victoreen };

// One energy point row: the energy at which the spectra are sampled, how it takes part,
// the four absorbances there, and the 2-D data measured at that energy (null: none loaded).
struct RowInput
{
    bool hasEnergy = false; // an empty energy field: the row samples nothing
    double energy = 0;      // eV
    bool use = false;
    bool tRatio = false;
    bool vPoint = false;
    // mut of reference 1, reference 2, the target and the blank (SpectrumId order) as the
    // row's fields hold them: sampled from the spectra (Analysis::sampleRow) or typed by
    // the user, who may put any number there. An empty field (has false) counts as 0.
    std::array<bool, 4> hasMut{};
    std::array<double, 4> mut{};
    QString imagePath;
    std::shared_ptr<const A2DData> image;
};

// A histogram's three settings as typed: the centres of the first and last bins and
// the Boxes text (see Histgram::layout).
struct HistogramSettings
{
    double from = 0;
    double to = 0;
    QString boxes;
};

// Everything a user sets for an analysis, as plain values: a snapshot that a worker
// thread may read while the window goes on. The defaults are a fresh window's.
struct AnalysisInputs
{
    static constexpr int kRowCount = 8;
    enum SpectrumId { Ref1, Ref2, Target, Blank, SpectrumCount };

    AnalysisInputs();

    std::array<SpectrumInput, SpectrumCount> spectra;
    double valence1 = 2;
    double valence2 = 3;

    // The edge and the fit limits of the Victoreen lines; the limits are offsets from the
    // edge, as typed (eV).
    double edgeEnergy = 8350;
    double preEdgeEnd = -50;
    double postEdgeStart = 100;

    std::array<RowInput, kRowCount> rows;

    // Conditions: the Victoreen line taken off the references and off the target, which
    // line (true: Vic1, the pre-edge line), the T ratio and the background fit of four
    // points (true: exact on three background rows, false: least squares).
    bool vicReferences = true;
    bool vicTarget = false;
    bool vicLine1 = false;
    TRatioType tRatioType = TRatioType::Victoreen;
    bool backgroundExact = false;

    // Energy shifts, eV (see EnergyShift): one per spectrum, in SpectrumId order, and one
    // for the rows' 2-D images. Zero: every number as without shifts.
    std::array<double, SpectrumCount> shifts{};
    double imageShift = 0;

    // Counting noise: the spectra's and images' intensities are counts (gain * intensity is,
    // gain being the counts per unit); the point method and the map then give sigmas.
    bool counting = false;
    double gain = 1;

    // The point method and the map refuse rows whose energies cannot sample the spectra
    // (RowEnergies::stepRefusal). zendrel-batch checks them once before any step instead.
    bool checkRowEnergies = false;

    // The linear combination fit also fits the target's energy shift (LcfShiftFit).
    bool lcfFitShift = false;

    // "Align edges": the edge region, as offsets from the edge (eV), and the criterion
    // (false: the normalized spectra, true: their first derivatives).
    double alignFrom = -30;
    double alignTo = 70;
    bool alignDerivatives = false;

    // True when any shift is not zero.
    bool shifted() const;

    HistogramSettings valenceHistogram{1.5, 3.5, "41"};
    HistogramSettings thicknessHistogram{-0.2, 1.2, "41"};

    // The default energies of rows 1 to 6, eV: three below the edge, the V point and two above.
    static constexpr double kDefaultEnergies[] = {8313, 8381, 8390, 8404.5, 8460, 8475};

    // A copy of spectrum with its Victoreen lines fitted to these inputs' edge and limits,
    // which are true energies: a spectrum with a shift has them at (energy - shift) on its
    // own scale.
    std::shared_ptr<const AXafsData> fitted(const AXafsData &spectrum, double shift = 0) const;
    // Spectrum k with its lines fitted for its shift: its data as they are when the shift
    // is zero (or nothing valid is loaded).
    std::shared_ptr<const AXafsData> onTrueScale(int k) const;
    // Reads the spectrum at path with these inputs' fit limits; null data when it cannot
    // be read as a spectrum (the path is kept).
    SpectrumInput readSpectrum(const QString &path) const;
};

#endif
