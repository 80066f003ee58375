#ifndef LCFSHIFTFIT_H
#define LCFSHIFTFIT_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "lcffit.h"

// The linear combination fit with the target's energy shift as a fourth parameter:
// y_i ~ c1 * r1(E_i + s) + c2 * r2(E_i + s) + c0, E_i being the target points' recorded
// energies and the references read on their own scales (their shifts applied) by the
// plain fit's linear interpolation. The points are the ones the plain fit takes at the
// entered target shift; s is searched within +-searchHalfWidth eV of it (a scan in
// 0.1 eV steps, then a golden-section search to 1e-6 eV) for the least chi^2.
// The target's Victoreen lines are fitted where its fit limits (true energies) fall on
// its own scale for the shift: normalized at the entered shift first, then again at each
// shift found, until the shift moves by no more than 1e-5 eV (at most 20 passes). Lines
// held at the entered shift would bias the shift and a by about ten times their sigma
// for shifts of an eV or two.
//
// At the converged shift the weights are the plain fit's at that shift, and the covariance of
// (c1, c2, c0, s) is (J^T J)^-1 * chi^2 / (N - 4), J having the columns r1, r2, 1 and
// c1 * r1' + c2 * r2' (the slopes of the interpolated references): sigma(s) is its last
// diagonal element's root, sigma(a) propagates a = c1 / (c1 + c2) with the whole
// covariance. Like LcfStatistics it assumes independent points of equal variance.
class LcfShiftFit
{
    Q_DECLARE_TR_FUNCTIONS(LcfShiftFit)

public:
    static constexpr double kDefaultSearchHalfWidth = 5; // eV

    static LcfShiftFit fit(const AXafsData &ref1, const AXafsData &ref2, const AXafsData &target, double eMin,
                           double eMax, const LcfShifts &shifts, double searchHalfWidth = kDefaultSearchHalfWidth);

    // The lines for the message area and the batch output (after the plain LCF's), with
    // the valences v1 and v2; or the one line saying why there is no result.
    QStringList messageLines(double v1, double v2) const;

    bool ok = false;
    QString reason;
    LcfFit result;    // the fit at the fitted shift: weights, curve and data
    double shift = 0; // the target's fitted shift, eV
    double sigmaShift = 0;
    bool converged = false; // the shift settled while the normalization followed it
    double lastStep = 0;    // the last pass's change of the shift, eV
    double sigmaC1 = 0, sigmaC2 = 0, sigmaC0 = 0;
    double sigmaA = 0;
    double chi2 = 0;
    double reducedChi2 = 0;
    int n = 0;
};

#endif
