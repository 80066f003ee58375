#ifndef LCFMAPANALYSIS_H
#define LCFMAPANALYSIS_H

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <array>
#include <vector>

#include "lcfmap.h"

struct AnalysisInputs;
struct ImageStack;
struct MapResult;
class WorkProgress;

// The per-pixel LCF map of an analysis, as zendrel-batch and the window make it alike: the
// references, valences and shifts of the analysis's inputs, over a stack's frames.
namespace LcfMapAnalysis {

// The LCF map with what it was made of: the settings and the stack's energies (eV, as the
// stack gives them), and the point map's valence less the LCF map's where both exist.
struct Outcome
{
    LcfMapResult maps;
    std::vector<double> valenceDifference; // empty without a point map of the same size
    LcfMapSettings settings;
    QVector<double> energies;
    QVector<double> r1; // the references at the energies (LcfMapModel::referenceAt)
    QVector<double> r2;

    // The model the maps were fitted with.
    LcfMapModel model(QString &refusal) const { return LcfMapModel::make(energies, r1, r2, settings, refusal); }
};

// The settings of the inputs' valences and shifts over eMin..eMax (true energies, eV),
// with or without the slope.
LcfMapSettings settings(const AnalysisInputs &inputs, double eMin, double eMax, bool slope);

// Fits the LCF map of stack with the inputs' references (LcfMap::fromStack), and the
// difference from pointMap (may be null). False with the refusal's text ("it needs both
// reference spectra", or LcfMap's), or with an empty one when work was cancelled.
bool run(const AnalysisInputs &inputs, const ImageStack &stack, const LcfMapSettings &settings,
         const MapResult *pointMap, Outcome &out, QString &refusal, WorkProgress *work = nullptr);

// Every frame of a stack held in memory, for refits over another energy range without
// reading the stack again: taken only when the whole stack is at most kMostHeldBytes, so
// that with the band read (64 MB) or fitted (32 MB) beside it the memory beyond the maps
// stays within LcfMap's rule (600 MB).
struct HeldStack
{
    int nx = 0;
    int ny = 0;
    QVector<double> energies;
    std::vector<std::vector<double>> planes; // planes[f]: frame f's absorbance, nx * ny

    QVector<const double *> pointers() const;
};
constexpr qint64 kMostHeldBytes = qint64(448) << 20;

// Reads every frame of stack into held, band by band with progress and Cancel. False when
// the stack is larger than kMostHeldBytes (refusal empty: nothing held, nothing wrong), when
// it cannot be read (why in refusal) or when work was cancelled (refusal empty).
bool hold(const ImageStack &stack, HeldStack &held, QString &refusal, WorkProgress *work = nullptr);

// run over a held stack (LcfMap::fromPlanes): the same maps as from the stack it holds, to
// the last bit.
bool run(const AnalysisInputs &inputs, const HeldStack &stack, const LcfMapSettings &settings,
         const MapResult *pointMap, Outcome &out, QString &refusal);

// point's valence less the LCF map's per pixel (LcfMap::valenceDifference), or empty when
// the point map was refused or is not of the LCF map's size.
std::vector<double> valenceDifference(const MapResult &pointMap, const LcfMapResult &lcf);

// The mean absorbance of some pixels at every fitted frame, and its fit by the same model
// as every pixel's: coefficients c1, c2, c0 (and c3 with the slope) of the design's columns,
// the fit c1 r1 + c2 r2 + c0 (+ c3 (E - Ec) / Eh) per frame, and the scaled references
// c1 r1 and c2 r2. A pixel enters the mean when every fitted value of it is a finite number.
struct RegionSpectrum
{
    qint64 pixels = 0;                    // averaged
    QVector<double> energy;               // the fitted frames' true energies, eV
    QVector<double> mean;                 // absorbance
    QVector<double> fit;                  // absorbance
    QVector<double> scaled1;              // c1 r1
    QVector<double> scaled2;              // c2 r2
    std::array<double, 4> coefficients{}; // c1, c2, c0, c3 (0 without the slope)
    // The fit's own numbers of the mean spectrum, as LcfMapModel gives them for a pixel.
    LcfMapResult numbers;
};

// The mean over the pixels with a non-zero byte in region (nx * ny bytes, pixel (ix, iy) at
// iy * nx + ix) read band by band from stack, fitted with model (made from the stack's
// energies). False with why: no such pixel, or the stack not read.
bool regionSpectrum(const ImageStack &stack, const LcfMapModel &model, const QVector<quint8> &region,
                    RegionSpectrum &out, QString &refusal);
// The same over planes held in memory (planes[f]: stack frame f's nx * ny values).
bool regionSpectrum(const QVector<const double *> &planes, int nx, int ny, const QVector<double> &energies,
                    const LcfMapModel &model, const QVector<quint8> &region, RegionSpectrum &out, QString &refusal);

} // namespace LcfMapAnalysis

#endif
