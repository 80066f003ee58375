/*
 * Runs separate sanity checks on a result, each appending a named flag with a translated reason to
 * flags when its threshold is exceeded. Callers invoke whichever check methods apply, in any
 * order, then read the list through names, messageLines, reasons or headed, which all keep
 * insertion order. Repeated checks are not merged into one flag. pixel and pixelNames repeat the
 * fraction and valence tests as bits for map pixels, without building texts.
 */
#include "trustflags.h"

#include <algorithm>
#include <cmath>

#include "lcfshiftfit.h"
#include "tratio.h"
#include "valence.h"

namespace {

// How far x lies outside [lo, hi]; 0 inside, infinity when x is not finite.
double beyond(double x, double lo, double hi)
{
    // A non-finite x counts as infinitely far out, so any finite limit flags it. For example,
    // beyond(1.08, 0, 1) is 0.08 and beyond(-0.02, 0, 1) is 0.02.
    if (!std::isfinite(x))
        return HUGE_VAL;
    return x < lo ? lo - x : x > hi ? x - hi : 0;
}

bool aOutside(double a, double sigmaA)
{
    // A usable sigma sets the tolerance to three of them, otherwise the fixed fraction applies.
    // For example, a = 1.08 with sigma 0.02 exceeds 0.06 and is flagged; with no sigma, 0.08
    // exceeds 0.05 and is flagged too.
    const double limit =
        std::isfinite(sigmaA) && sigmaA > 0 ? TrustFlags::kSigmas * sigmaA : TrustFlags::kFractionTolerance;
    return beyond(a, 0, 1) > limit;
}

bool valenceOutside(double valence, double v1, double v2)
{
    const double span = std::abs(v1 - v2);
    // Equal reference valences, or a NaN span, leave no interval to compare against, so no flag is
    // raised.
    if (!(span > 0))
        return false;
    // For example, with v1 = 2 and v2 = 3 the span is 1, so a valence above 3.1 or below 1.9 is
    // flagged.
    return beyond(valence, std::min(v1, v2), std::max(v1, v2)) > TrustFlags::kValenceTolerance * span;
}

} // namespace

void TrustFlags::add(const char *name, const QString &reason)
{
    flags.append({QString::fromLatin1(name), reason});
}

bool TrustFlags::has(const QString &name) const
{
    for (const Flag &f : flags)
        if (f.name == name)
            return true;
    return false;
}

void TrustFlags::checkFraction(double a, double sigmaA, double valence, double v1, double v2)
{
    if (aOutside(a, sigmaA)) {
        // The reason text follows whichever limit aOutside applied, so the numbers quoted match
        // the test that fired.
        if (!std::isfinite(a))
            add("a_outside", tr("a is not a number: the references do not describe the target."));
        else if (std::isfinite(sigmaA) && sigmaA > 0)
            add("a_outside", tr("a = %1 lies outside [0, 1] by more than %2 σ (σ = %3): no mixture of the "
                                "references gives it.")
                                 .arg(a)
                                 .arg(kSigmas)
                                 .arg(sigmaA));
        else
            add("a_outside", tr("a = %1 lies outside [0, 1] by more than %2: no mixture of the references gives it.")
                                 .arg(a)
                                 .arg(kFractionTolerance));
    }
    // A non-finite valence raises no valence flag here, because beyond would otherwise treat it as
    // infinitely far out.
    if (std::isfinite(valence) && valenceOutside(valence, v1, v2))
        add("valence_outside", tr("The valence %1 lies outside the references' valences %2 and %3 by more than %4 "
                                  "of their difference.")
                                   .arg(valence)
                                   .arg(v1)
                                   .arg(v2)
                                   .arg(kValenceTolerance));
}

void TrustFlags::checkTRatio(const TRatio &t, double chosen)
{
    // These are the five estimates compared; the intercepts lsB and lsBNB are not ratios and stay
    // out.
    const double ratios[] = {t.sbyS, t.mean, t.lsA, t.lsANB, t.vic2};
    // Written as !(finite && > 0) so that NaN, which fails every comparison, also counts as
    // invalid.
    bool invalid = !(std::isfinite(chosen) && chosen > 0);
    for (double m : ratios)
        invalid = invalid || !(std::isfinite(m) && m > 0);
    if (invalid) {
        add("t_ratio_invalid",
            tr("A T ratio is zero, negative or not finite (the one used: %1): a thickness ratio is positive.")
                .arg(chosen));
        // An invalid ratio would make the spread meaningless, so the disagreement check is
        // skipped.
        return;
    }
    double sorted[5];
    std::copy(std::begin(ratios), std::end(ratios), sorted);
    std::sort(std::begin(sorted), std::end(sorted));
    // With five sorted values the median is the third. For example, 0.9, 0.95, 1.0, 1.05, 1.3 give
    // median 1.0 and spread 0.4, above 0.2 × 1.0, so the ratios are flagged.
    const double median = sorted[2];
    const double spread = sorted[4] - sorted[0];
    if (spread > kTRatioSpread * median)
        add("t_ratio_disagree", tr("The T ratios disagree: %1 to %2, more than %3 of their median %4 apart.")
                                    .arg(sorted[0])
                                    .arg(sorted[4])
                                    .arg(kTRatioSpread)
                                    .arg(median));
}

void TrustFlags::checkFit(double rFactor)
{
    // The negated comparison also flags a NaN R-factor as a poor fit.
    if (!(rFactor <= kPoorRFactor))
        add("poor_fit", tr("The fit is poor: R = %1 is above %2; the references do not describe the target.")
                            .arg(rFactor)
                            .arg(kPoorRFactor));
}

void TrustFlags::checkShift(const LcfShiftFit &fit, double centre, double halfWidth)
{
    // A failed fit carries no shift to judge, so neither shift flag is raised.
    if (!fit.ok)
        return;
    // For example, with centre 0 and halfWidth 5, shifts beyond ±4.9 eV count as lying at the
    // edge.
    if (std::abs(fit.shift - centre) > halfWidth - kShiftEdgeMargin)
        add("shift_at_edge", tr("The fitted shift %1 eV lies at the end of its search (%2 ± %3 eV).")
                                 .arg(fit.shift)
                                 .arg(centre)
                                 .arg(halfWidth));
    if (!fit.converged)
        add("shift_not_converged",
            tr("The fitted shift did not settle while the target's normalization followed it (last step %1 eV).")
                .arg(fit.lastStep));
}

void TrustFlags::checkAlignment(double sumSquares, int pointCount)
{
    // No points gives an infinite rms, which the negated test below flags.
    const double rms = pointCount > 0 ? std::sqrt(sumSquares / pointCount) : HUGE_VAL;
    if (!(rms <= kAlignResidual))
        add("align_residual", tr("The aligned edges still differ by %1 (root-mean-square of the normalized "
                                 "spectra, above %2): they do not have the same shape, and the shift is not a "
                                 "scale error.")
                                  .arg(rms)
                                  .arg(kAlignResidual));
}

QString TrustFlags::names() const
{
    QStringList list;
    for (const Flag &f : flags)
        list.append(f.name);
    // Names come in the order the flags were added, the same order messageLines and reasons use.
    return list.join(';');
}

QStringList TrustFlags::messageLines(const QString &about) const
{
    QStringList lines;
    for (const Flag &f : flags)
        lines.append(tr("%1 %2: %3").arg(about, f.name, f.reason));
    return lines;
}

QString TrustFlags::reasons() const
{
    QStringList list;
    for (const Flag &f : flags)
        list.append(f.name + ": " + f.reason);
    return list.join('\n');
}

QString TrustFlags::headed(const QString &text) const
{
    return any() ? tr("[flagged: %1] %2").arg(names(), text) : text;
}

unsigned TrustFlags::pixel(double a, double sigmaA, double v1, double v2)
{
    unsigned bits = 0;
    if (aOutside(a, sigmaA))
        bits |= PixelAOutside;
    // Here the valence is derived from a with valenceOf rather than passed in. A non-finite a sets
    // only the a bit.
    if (std::isfinite(a) && valenceOutside(valenceOf(a, v1, v2), v1, v2))
        bits |= PixelValenceOutside;
    return bits;
}

QString TrustFlags::pixelNames(unsigned bits)
{
    QStringList list;
    // The bit names match the flag names checkFraction uses.
    if (bits & PixelAOutside)
        list.append(QStringLiteral("a_outside"));
    if (bits & PixelValenceOutside)
        list.append(QStringLiteral("valence_outside"));
    return list.join(';');
}
