#ifndef TRUSTFLAGS_H
#define TRUSTFLAGS_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class TRatio;
class LcfShiftFit;

// Signs that the two-state model cannot support a result. Counting noise cannot reveal a
// model failure (a small sigma makes a wrong answer look precise); these checks read the
// signs that are there. Each flag has a short, stable name (for tables and scripts) and
// a reason (translated, with the numbers). A result with no flag keeps its texts as they
// were.
//
// The thresholds and why:
// - a_outside: a lies outside [0, 1] by more than kSigmas * sigma(a), or, without a sigma,
//   by more than kFractionTolerance. A mixture of the two references has 0 <= a <= 1; 3
//   sigma leaves out 99.7 % of what counting noise alone gives. 0.05 is about what
//   normalization errors of a few percent on edge jumps move a by on sound data.
// - valence_outside: the valence lies outside the references' valences by more than
//   kValenceTolerance of their difference, whatever its sigma: no mixture of the two
//   references lies so far out, so the references or the method do not fit the sample.
// - t_ratio_invalid: the T ratio used is zero, negative or not finite (a thickness
//   ratio is positive), or another of the five ratios is.
// - t_ratio_disagree: the five T ratios (Sum/Sum, Mean, LS, LS(NB), Vic2), which estimate
//   the same thickness ratio, spread by more than kTRatioSpread of their median; where
//   the model holds they agree within a few percent.
// - poor_fit: the LCF's R-factor sum (y - fit)^2 / sum y^2 is above kPoorRFactor; fits
//   with the right references stay well below 1 %.
// - shift_at_edge: a fitted shift within kShiftEdgeMargin (one scan step) of the end of
//   its search: the least chi^2 may lie beyond it.
// - shift_not_converged: the fitted shift did not settle while the target's normalization
//   followed it (LcfShiftFit::converged).
// - align_residual: "Align edges" on the normalized spectra leaves a root-mean-square
//   difference above kAlignResidual (10 % of the edge jump): the two edges do not have the
//   same shape, and the shift found is the difference of two edges, not a scale error.
//   Counting noise adds to the difference (10^4 counts at I0 leave about 0.07 between two
//   draws of one spectrum), so the threshold sits above it; a target aligned onto a pure
//   reference is warned of in any case.
class TrustFlags
{
    Q_DECLARE_TR_FUNCTIONS(TrustFlags)

public:
    static constexpr double kSigmas = 3;
    static constexpr double kFractionTolerance = 0.05;
    static constexpr double kValenceTolerance = 0.1;
    static constexpr double kTRatioSpread = 0.2;
    static constexpr double kPoorRFactor = 0.02;
    static constexpr double kShiftEdgeMargin = 0.1; // eV
    static constexpr double kAlignResidual = 0.1;   // normalized mut, root-mean-square

    struct Flag
    {
        QString name;
        QString reason;
    };

    // a and the valence of a mixture of references with valences v1 and v2; sigmaA NaN (or
    // not positive) when none is known.
    void checkFraction(double a, double sigmaA, double valence, double v1, double v2);
    // The T ratios of the four-point methods and the one used.
    void checkTRatio(const TRatio &t, double chosen);
    void checkFit(double rFactor);
    // A fitted shift searched within +-halfWidth eV of centre.
    void checkShift(const LcfShiftFit &fit, double centre, double halfWidth);
    // The residual sum of squares of "Align edges" on the normalized spectra over its grid.
    void checkAlignment(double sumSquares, int pointCount);

    bool any() const { return !flags.isEmpty(); }
    bool has(const QString &name) const;
    // The names apart by ';', as the results table has them; empty with no flag.
    QString names() const;
    // One message line per flag, each headed by what it is about ("Flag", "LCF flag").
    QStringList messageLines(const QString &about) const;
    // The reasons, one a line, for a tooltip.
    QString reasons() const;
    // A result's text headed by the flags' names ("[flagged: a_outside] a = ..."), as the
    // window's result field and zendrel-batch's result line show it; text itself with no flag.
    QString headed(const QString &text) const;

    QVector<Flag> flags;

    // The flags of one pixel, as bits (the map's per-pixel check of checkFraction).
    enum PixelBits : unsigned { PixelAOutside = 1, PixelValenceOutside = 2 };
    static unsigned pixel(double a, double sigmaA, double v1, double v2);
    // The short names of a pixel's bits, apart by ';'.
    static QString pixelNames(unsigned bits);

private:
    void add(const char *name, const QString &reason);
};

#endif
