#ifndef SPECTRUMALIGNMENT_H
#define SPECTRUMALIGNMENT_H

#include <QCoreApplication>
#include <QString>

class AXafsData;

// "Align edges": the energy shift that brings a spectrum's edge onto a reference
// spectrum's, found by least squares over an edge region [eFrom, eTo] of true energies.
// Both spectra are read through the natural cubic splines of their normalized mut, on a
// grid over the region eight times finer than the reference's points there (its shift
// applied), so that the shift found leans towards neither scan's points. Outside its
// data a spectrum keeps its end values.
//
// The criteria, and what each assumes:
// - NormalizedSpectra: minimises sum (n_moving(E - s) - n_reference(E))^2 of the
//   normalized mut. Assumes both spectra have the same shape over the region (the same
//   compound, or an edge that differs only in position) and that both are normalized
//   alike by their Victoreen lines; an error in either's edge jump moves the shift.
// - FirstDerivatives: the same with the first derivatives d n / d E. Insensitive to an
//   offset of either normalized spectrum and weighs the steep part of the edge most;
//   assumes the same shape of the edge's rise, and is noisier on noisy data.
// The shift is searched within +-searchHalfWidth eV of zero: a scan in steps of 0.1 eV
// finds the best neighbourhood, a golden-section search refines it to 1e-6 eV.
class SpectrumAlignment
{
    Q_DECLARE_TR_FUNCTIONS(SpectrumAlignment)

public:
    enum class Criterion { NormalizedSpectra, FirstDerivatives };

    struct Result
    {
        bool ok = false;
        QString reason;   // why not, when !ok
        double shift = 0; // the moving spectrum's shift, eV
        double sumSquares = 0;
        int pointCount = 0;  // the reference's points in the region
        int sampleCount = 0; // the grid's points that sumSquares is summed over
    };

    static constexpr double kDefaultSearchHalfWidth = 10; // eV

    static Result align(const AXafsData &reference, double referenceShift, const AXafsData &moving, double eFrom,
                        double eTo, Criterion criterion, double searchHalfWidth = kDefaultSearchHalfWidth);
};

#endif
