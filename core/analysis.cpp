/*
 * Turns the panel's inputs (rows with energies, Use, V.Point and T.Ratio. ticks, 2-D images, four
 * spectra and their shifts) into the results of the point methods, the LCF, the valence map, edge
 * alignment and the written map files. The constructor first puts every spectrum on its true
 * scale. sampleRow and sampleRows then fill each row's mut values at its energy, and rowValues
 * turns them into blank-corrected values. Each step checks its inputs in a fixed order, stops at
 * the first refusal, then computes, adds counting-noise sigmas when asked, appends the shift line
 * and the trust flags, and returns all of it as messages.
 */
#include "analysis.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "a2ddata.h"
#include "axafsdata.h"
#include "countingnoise.h"
#include "energyshift.h"
#include "fourpointmodel.h"
#include "lcfnormalizationnoise.h"
#include "mapfile.h"
#include "mapresults.h"
#include "parallelparts.h"
#include "pointsigma.h"
#include "rowenergies.h"
#include "sigmamap.h"
#include "spectrumalignment.h"
#include "threadpolicy.h"
#include "threepoint.h"
#include "uncertaintytexts.h"
#include "valence.h"
#include "workprogress.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The messages share the window's translation context "FourPs", so one catalogue serves both.
namespace {

// Each step's result type is passed here as its StepOutcome. The refusal also goes into the
// message list, so the list shows why the step stopped. Every caller returns right after refusing.
void refuse(StepOutcome &outcome, const QString &message)
{
    outcome.refusal = message;
    outcome.messages.append(message);
}

// Why a spectrum cannot be used and what to do, in the words of the panel's row (label).
QString spectrumRefusal(const SpectrumInput &spectrum, const QString &label)
{
    // The cases are tried in order: no file chosen, a file that failed to read, and otherwise a
    // file read without error that still is not a valid spectrum. Callers use it only after
    // valid() is false.
    if (spectrum.path.isEmpty())
        return QCoreApplication::translate("FourPs", "%1 has no spectrum: choose its file with \"Sel.\" in the %1 row.")
            .arg(label);
    // Only the file name is shown, not its folder.
    const QString name = QFileInfo(spectrum.path).fileName();
    if (!spectrum.readError.isEmpty())
        return QCoreApplication::translate("FourPs",
                                           "%1: %2 could not be read (%3); choose a readable spectrum with \"Sel.\" in "
                                           "the %1 row.")
            .arg(label, name, spectrum.readError);
    return QCoreApplication::translate("FourPs",
                                       "%1: %2 is not a spectrum (an \"Offset\" line followed by rows of energy and "
                                       "intensities); choose a spectrum file with \"Sel.\" in the %1 row.")
        .arg(label, name);
}

// The rows (counted from 1) that have Use and V.Point ticked, as "3, 5".
QString vPointRows(const AnalysisInputs &in)
{
    // Rows are numbered from 1 for the user. For example, rows at indices 2 and 4 with both ticks
    // give "3, 5". A row with V.Point but without Use is left out.
    QStringList rows;
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
        if (in.rows[i].use && in.rows[i].vPoint)
            rows << QString::number(i + 1);
    return rows.join(", ");
}

QString noVPoint()
{
    return QCoreApplication::translate("FourPs",
                                       "No row has both Use and V.Point ticked: tick them in the row whose energy "
                                       "shows the valence, then calculate again.");
}

QString manyVPoints(const AnalysisInputs &in)
{
    return QCoreApplication::translate("FourPs", "V.Point is ticked in rows %1: tick it in one row only.")
        .arg(vPointRows(in));
}

} // namespace

// After this loop every later read of spectra[k].data in this object sees the true-scale data, so
// the Victoreen fits and the LCF work on the shifted energies.
Analysis::Analysis(AnalysisInputs inputs) : in(std::move(inputs))
{
    // The Victoreen lines of a shifted spectrum are fitted where its own scale puts the limits.
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.spectra[k].data = in.onTrueScale(k);
}

// A negative spectrum index samples all four spectra; any other index samples only that one. A row
// without an energy, a missing spectrum or a failed read gets hasMut false and mut 0. A read that
// works is stored rounded by shown, so later steps use the value the panel displays.
void Analysis::sampleRow(AnalysisInputs &in, int row, int spectrum)
{
    RowInput &r = in.rows.at(row);
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        if (spectrum >= 0 && k != spectrum)
            continue;
        // The blank is sampled as read; the references and the target less their line
        // when asked.
        const bool useVic = k == AnalysisInputs::Target ? in.vicTarget : k != AnalysisInputs::Blank && in.vicReferences;
        double v = 0;
        // A zero shift reads the spectrum at the row's energy itself, to the bit.
        const std::shared_ptr<const AXafsData> data = in.onTrueScale(k);
        // The row's energy is checked first, so mutAt is never called for a row without one.
        r.hasMut[k] = r.hasEnergy && data && EnergyShift::mutAt(*data, r.energy, in.shifts[k], useVic, in.vicLine1, v);
        r.mut[k] = r.hasMut[k] ? shown(v) : 0;
    }
}

// Reads the references and the blank at each row's energy plus imageShift. For example, a row at
// 7000 with imageShift 2 is read at 7002. The target is left as sampled. A spectrum that is not
// valid keeps its earlier values, and a zero imageShift changes nothing.
void Analysis::sampleRowsForImages(AnalysisInputs &in)
{
    if (in.imageShift == 0)
        return;
    for (RowInput &r : in.rows) {
        for (int k : {AnalysisInputs::Ref1, AnalysisInputs::Ref2, AnalysisInputs::Blank}) {
            if (!in.spectra[k].valid())
                continue;
            const bool useVic = k != AnalysisInputs::Blank && in.vicReferences;
            double v = 0;
            r.hasMut[k] = r.hasEnergy && EnergyShift::mutAt(*in.onTrueScale(k), r.energy + in.imageShift, in.shifts[k],
                                                            useVic, in.vicLine1, v);
            r.mut[k] = r.hasMut[k] ? shown(v) : 0;
        }
    }
}

// Callers append this text only when it is not empty.
QString Analysis::shiftLine() const
{
    return UncertaintyTexts::energyShifts(in.shifts[AnalysisInputs::Ref1], in.shifts[AnalysisInputs::Ref2],
                                          in.shifts[AnalysisInputs::Target], in.shifts[AnalysisInputs::Blank],
                                          in.imageShift);
}

void Analysis::sampleRows(AnalysisInputs &in)
{
    for (int row = 0; row < AnalysisInputs::kRowCount; ++row)
        sampleRow(in, row);
}

// Rounds to six significant digits through the 'g' text form. For example, 0.123456789 becomes
// "0.123457" and is read back as 0.123457, so the stored values equal the displayed ones.
double Analysis::shown(double v)
{
    return QString::number(v, 'g', 6).toDouble();
}

// Leaves mut untouched when the read fails, so a caller's previous value survives a false return.
bool Analysis::mutAt(const AXafsData &spectrum, double e, bool useVic, bool vicLine1, double &mut)
{
    // The one interpolation walk; with no shift it reads at e itself (e - 0 is e).
    double v = 0;
    if (!EnergyShift::mutAt(spectrum, e, 0, useVic, vicLine1, v))
        return false;
    mut = v;
    return true;
}

RowValues Analysis::rowValues(int row) const
{
    const RowInput &r = in.rows.at(row);
    const double blank = r.mut[AnalysisInputs::Blank];
    RowValues v;
    v.e = r.energy;
    v.r1 = r.mut[AnalysisInputs::Ref1] - blank;
    v.r2 = r.mut[AnalysisInputs::Ref2] - blank;
    v.t = in.vicTarget ? r.mut[AnalysisInputs::Target] : r.mut[AnalysisInputs::Target] - blank;
    return v;
}

// Only rows with Use count. vPointCount, pickedVRow and background ignore whether a row has an
// image. used and vRow count only imaged rows when withImage is true. When several V.Point rows
// exist, pickedVRow and vRow hold the last. For example, with Use on rows 2 (V.Point, image), 4
// (image) and 5 (no image) and withImage set, used is 2 and background holds rows 4 and 5.
RowSelection Analysis::selectRows(bool withImage) const
{
    RowSelection sel;
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const RowInput &r = in.rows[i];
        if (!r.use)
            continue;
        if (r.vPoint) {
            ++sel.vPointCount;
            sel.pickedVRow = i;
        } else {
            sel.background.append(i);
        }
        if (withImage && !r.image)
            continue;
        ++sel.used;
        if (r.vPoint)
            sel.vRow = i;
    }
    return sel;
}

// Each used row sends its Ref 1, Ref 2 and blank mut, or only the T.Ratio. rows when any is
// ticked. The message lists all seven ratios, and tRatioType picks the one the methods use. It
// dereferences both references' data, so callers check the references first.
TRatioResult Analysis::tRatio() const
{
    // The rows with T. Ratio. checked, or the used ones when none is; never the V row.
    bool anyTRatio = false;
    for (const RowInput &r : in.rows)
        anyTRatio = anyTRatio || r.tRatio;
    QVector<TRatioRow> rows;
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const RowInput &r = in.rows[i];
        if (r.vPoint || !(anyTRatio ? r.tRatio : r.use))
            continue;
        rows.append(
            {r.mut[AnalysisInputs::Ref1], r.mut[AnalysisInputs::Ref2], r.mut[AnalysisInputs::Blank], in.vicReferences});
    }
    TRatioResult result;
    result.values = TRatio::compute(rows, in.spectra[AnalysisInputs::Ref1].data->edgeJump2(),
                                    in.spectra[AnalysisInputs::Ref2].data->edgeJump2());
    const TRatio &t = result.values;
    result.message = QCoreApplication::translate(
                         "FourPs", "sbys = %1, mean = %2, lsA = %3, lsB = %4, lsA(NB) = %5, lsB(NB) = %6, Vic2 = %7")
                         .arg(t.sbyS)
                         .arg(t.mean)
                         .arg(t.lsA)
                         .arg(t.lsB)
                         .arg(t.lsANB)
                         .arg(t.lsBNB)
                         .arg(t.vic2);
    switch (in.tRatioType) {
    case TRatioType::SumBySum: result.chosen = t.sbyS; break;
    case TRatioType::Mean: result.chosen = t.mean; break;
    case TRatioType::LeastSquares: result.chosen = t.lsA; break;
    case TRatioType::LeastSquaresNB: result.chosen = t.lsANB; break;
    case TRatioType::Victoreen: result.chosen = t.vic2; break;
    }
    return result;
}

bool Analysis::checkRowEnergies(StepOutcome &outcome) const
{
    // With the energy check switched off, why stays empty and the step always goes on.
    const QString why = in.checkRowEnergies ? RowEnergies::stepRefusal(in) : QString();
    if (!why.isEmpty())
        refuse(outcome, why);
    return why.isEmpty();
}

// Ref 1 is checked before Ref 2, so only the first missing reference is reported.
bool Analysis::checkReferences(StepOutcome &outcome) const
{
    if (!in.spectra[AnalysisInputs::Ref1].valid()) {
        refuse(outcome,
               spectrumRefusal(in.spectra[AnalysisInputs::Ref1], QCoreApplication::translate("FourPs", "Ref 1")));
        return false;
    }
    if (!in.spectra[AnalysisInputs::Ref2].valid()) {
        refuse(outcome,
               spectrumRefusal(in.spectra[AnalysisInputs::Ref2], QCoreApplication::translate("FourPs", "Ref 2")));
        return false;
    }
    return true;
}

// n counts the V row with the background. Three rows (V plus two background rows) give the
// three-point method. Four rows give Exact or least squares depending on backgroundExact. More
// than four give least squares, but only when Exact is off. Any other count is refused with the
// message naming 4. For example, five rows with Exact ticked are refused as "5 is not 4".
bool Analysis::chooseMethod(int n, PointMethod &method, StepOutcome &outcome) const
{
    if (n == 3)
        method = PointMethod::ThreePoint;
    else if (n == 4)
        method = in.backgroundExact ? PointMethod::Exact : PointMethod::LeastSquares;
    else if (n > 4 && !in.backgroundExact)
        method = PointMethod::LeastSquares;
    else {
        refuse(outcome,
               QCoreApplication::translate("FourPs", "Number of selected data sets %1 is not %2.").arg(n).arg(4));
        return false;
    }
    return true;
}

PointResult Analysis::pointMethod() const
{
    PointResult r;
    const RowSelection sel = selectRows(false);
    // Without the image filter, vRow is set for any used V.Point row, so this branch means no used
    // row has V.Point.
    if (sel.vRow < 0) {
        refuse(r, noVPoint());
        return r;
    }
    // The methods take the last V. Point row and leave earlier ones out of the background.
    if (sel.vPointCount > 1) {
        refuse(r, manyVPoints(in));
        return r;
    }
    // From here on all three spectra are valid. Together with the single V row, this lets the
    // background hold used - 1 rows, which is enough for the bg indexes below.
    if (!checkReferences(r))
        return r;
    if (!in.spectra[AnalysisInputs::Target].valid()) {
        refuse(r, spectrumRefusal(in.spectra[AnalysisInputs::Target], QCoreApplication::translate("FourPs", "Target")));
        return r;
    }
    if (!chooseMethod(sel.used, r.method, r) || !checkRowEnergies(r))
        return r;

    const RowValues v = rowValues(sel.vRow);
    QVector<RowValues> bg;
    for (int i : sel.background)
        bg.append(rowValues(i));
    switch (r.method) {
    // Each spectrum's step at the V row against the two background rows. a is then formed from the
    // three steps.
    case PointMethod::ThreePoint: {
        const double q2 = ThreePoint::step(v.r2, bg[0].r2, bg[1].r2);
        const double q1 = ThreePoint::step(v.r1, bg[0].r1, bg[1].r1);
        const double qT = ThreePoint::step(v.t, bg[0].t, bg[1].t);
        r.a = ThreePoint::a(q1, q2, qT);
        r.valence = valenceOf(r.a, in.valence1, in.valence2);
        r.text = QCoreApplication::translate("FourPs", "3ps: a = %1, Valence = %2").arg(r.a).arg(r.valence);
        r.messages.append(r.text);
        break;
    }
    // Exactly three background rows and the V row, since chooseMethod allows Exact only with four
    // used rows.
    case PointMethod::Exact:
        r.tRatio = tRatio();
        r.messages.append(r.tRatio.message);
        r.a = solveExact4ps(bg[0].t, bg[1].t, bg[2].t, v.t, bg[0].r1, bg[1].r1, bg[2].r1, v.r1, bg[0].r2, bg[1].r2,
                            bg[2].r2, v.r2, bg[0].e, bg[1].e, bg[2].e, v.e, r.tRatio.chosen, r.tts);
        r.valence = valenceOf(r.a, in.valence1, in.valence2);
        // The exact method shows its result without posting it.
        r.text =
            QCoreApplication::translate("FourPs", "a = %1, Valence = %2, t/ts = %3").arg(r.a).arg(r.valence).arg(r.tts);
        break;
    // Every background row goes into the fit, in row order.
    case PointMethod::LeastSquares: {
        r.tRatio = tRatio();
        r.messages.append(r.tRatio.message);
        QVector<double> t, r1, r2, e;
        for (const RowValues &b : qAsConst(bg)) {
            t.append(b.t);
            r1.append(b.r1);
            r2.append(b.r2);
            e.append(b.e);
        }
        r.a = solveLS4ps(v.t, v.r1, v.r2, v.e, t, r1, r2, e, r.tRatio.chosen, r.tts);
        r.valence = valenceOf(r.a, in.valence1, in.valence2);
        r.text = QCoreApplication::translate("FourPs", "4ps2: a = %1, Valence = %2, t/ts = %3")
                     .arg(r.a)
                     .arg(r.valence)
                     .arg(r.tts);
        r.messages.append(r.text);
        break;
    }
    }
    // Sigmas are added only when counting noise is on. Without them, the fraction check below gets
    // NaN for sigma(a).
    if (in.counting)
        addSigma(r, sel, v, bg);
    const QString shifts = shiftLine();
    if (!shifts.isEmpty())
        r.messages.append(shifts);
    r.flags.checkFraction(r.a, r.hasSigma ? r.sigmaA : NAN, r.valence, in.valence1, in.valence2);
    // The three-point method computes no T ratio, so it has none to check.
    if (r.method != PointMethod::ThreePoint)
        r.flags.checkTRatio(r.tRatio.values, r.tRatio.chosen);
    r.messages.append(r.flags.messageLines(QCoreApplication::translate("FourPs", "Flag")));
    return r;
}

// The target's variances are read from its file. When that read fails, every variance is kUnknown,
// yet hasSigma is still set and the propagated values carry that.
void Analysis::addSigma(PointResult &r, const RowSelection &sel, const RowValues &v, const QVector<RowValues> &bg) const
{
    // The variance of the target's value at each row, from the intensities of its file.
    const SpectrumInput &target = in.spectra[AnalysisInputs::Target];
    QVector<double> pointVariances;
    const bool read = CountingNoise::readSpectrumVariances(target.path, in.gain, pointVariances);
    // Each row's variance is looked up at its energy on the target's shifted scale.
    auto varianceAt = [&](int row) {
        return read ? CountingNoise::varianceAt(*target.data, pointVariances, in.rows[row].energy,
                                                in.shifts[AnalysisInputs::Target])
                    : CountingNoise::kUnknown;
    };
    const double varV = varianceAt(sel.vRow);
    PointSigma sigma;
    if (r.method == PointMethod::ThreePoint) {
        const ThreePointSigma three(bg[0].r1, bg[1].r1, v.r1, bg[0].r2, bg[1].r2, v.r2);
        sigma =
            three.propagate(bg[0].t, bg[1].t, v.t, varianceAt(sel.background[0]), varianceAt(sel.background[1]), varV);
    } else {
        // At most kMostBackground background rows fit the fixed arrays. Any further rows are left
        // out of the sigma, though the fit used them.
        const int n = qMin(int(bg.size()), FourPointSigma::kMostBackground);
        double r1[FourPointSigma::kMostBackground], r2[FourPointSigma::kMostBackground];
        double e[FourPointSigma::kMostBackground], t[FourPointSigma::kMostBackground];
        double var[FourPointSigma::kMostBackground];
        for (int j = 0; j < n; ++j) {
            r1[j] = bg[j].r1;
            r2[j] = bg[j].r2;
            e[j] = bg[j].e;
            t[j] = bg[j].t;
            var[j] = varianceAt(sel.background[j]);
        }
        const FourPointSigma four(v.r1, v.r2, v.e, r1, r2, e, n, r.tRatio.chosen);
        sigma = four.propagate(v.t, t, var, varV);
    }
    r.hasSigma = true;
    r.sigmaA = sigma.a;
    // For example, valences 2 and 3 with sigma(a) = 0.02 give sigma(valence) = 0.02.
    r.sigmaValence = std::abs(in.valence1 - in.valence2) * sigma.a;
    r.sigmaTts = sigma.tts;
    r.sigmaText = r.method == PointMethod::ThreePoint
                      ? UncertaintyTexts::pointResult(r.a, r.sigmaA, r.valence, r.sigmaValence)
                      : UncertaintyTexts::pointResult(r.a, r.sigmaA, r.valence, r.sigmaValence, r.tts, r.sigmaTts);
    r.messages.append(r.sigmaText);
    r.messages.append(UncertaintyTexts::countingNoise(in.gain));
}

// The energy range comes from the T.Ratio. rows, whether or not they have Use. The references and
// the target are checked only after the range is found.
LcfResult Analysis::lcf() const
{
    LcfResult r;
    QVector<double> energies;
    for (const RowInput &row : in.rows)
        if (row.tRatio)
            energies.append(row.energy);
    double eMin = 0, eMax = 0;
    if (!LcfFit::range(energies, eMin, eMax)) {
        refuse(r, QCoreApplication::translate("FourPs",
                                              "The LCF has no energy range: tick T.Ratio. in two or more rows; the fit "
                                              "runs from the lowest to the highest of their energies."));
        return r;
    }
    if (!checkReferences(r))
        return r;
    if (!in.spectra[AnalysisInputs::Target].valid()) {
        refuse(r, spectrumRefusal(in.spectra[AnalysisInputs::Target], QCoreApplication::translate("FourPs", "Target")));
        return r;
    }
    // Zero shifts give the plain fit to the last bit.
    const LcfShifts shifts{in.shifts[AnalysisInputs::Ref1], in.shifts[AnalysisInputs::Ref2],
                           in.shifts[AnalysisInputs::Target]};
    const AXafsData &ref1 = *in.spectra[AnalysisInputs::Ref1].data;
    const AXafsData &ref2 = *in.spectra[AnalysisInputs::Ref2].data;
    const AXafsData &target = *in.spectra[AnalysisInputs::Target].data;
    r.fit = LcfFit::fitShifted(ref1, ref2, target, eMin, eMax, shifts);
    r.messages.append(
        QCoreApplication::translate("FourPs", "Result of LCF : %1 %2 %3").arg(r.fit.c1).arg(r.fit.c2).arg(r.fit.c0));
    r.a = r.fit.a();
    r.valence = r.fit.valence(in.valence1, in.valence2);
    r.text = QCoreApplication::translate("FourPs", "a : (1-a) = %1 : %2,  Valence = %3")
                 .arg(r.a)
                 .arg(r.fit.oneMinusA())
                 .arg(r.valence);
    r.statistics = LcfStatistics::of(r.fit, in.valence1, in.valence2);
    // With counts, sigma(a) takes in the noise of the target's Victoreen lines, which the
    // residuals cannot show.
    double sigmaNormalization = NAN;
    if (in.counting && r.statistics.defined && r.statistics.fractionDefined) {
        QVector<double> variances;
        if (CountingNoise::readSpectrumVariances(in.spectra[AnalysisInputs::Target].path, in.gain, variances))
            sigmaNormalization = LcfNormalizationNoise::sigmaA(r.fit, target, variances, eMin, eMax, shifts.target);
        // The two sigmas add in quadrature. For example, 0.03 from the residuals and 0.04 from the
        // normalization give 0.05. sigma(valence) is then recomputed from the combined value.
        if (std::isfinite(sigmaNormalization)) {
            LcfStatistics &s = r.statistics;
            s.sigmaA = std::sqrt(s.sigmaA * s.sigmaA + sigmaNormalization * sigmaNormalization);
            s.sigmaValence = std::abs(in.valence1 - in.valence2) * s.sigmaA;
        }
    }
    r.messages.append(r.statistics.messageLines());
    if (std::isfinite(sigmaNormalization))
        r.messages.append(QCoreApplication::translate("FourPs",
                                                      "LCF: σ(a) includes the counting noise of the target's Victoreen "
                                                      "lines, %1 of it (gain %2 counts per unit).")
                              .arg(sigmaNormalization)
                              .arg(in.gain));
    // The shift fit is a second fit beside the plain one. Its sigma(a) takes the normalization
    // noise through the target's lines refitted at the shift it found.
    if (in.lcfFitShift) {
        r.hasShiftFit = true;
        r.shiftFit = LcfShiftFit::fit(ref1, ref2, target, eMin, eMax, shifts);
        if (in.counting && r.shiftFit.ok) {
            // The target as the fit normalized it last: its lines fitted for the shift found.
            const SpectrumInput &t = in.spectra[AnalysisInputs::Target];
            const std::shared_ptr<const AXafsData> lines = in.fitted(*t.data, r.shiftFit.shift);
            QVector<double> variances;
            const double sigma =
                CountingNoise::readSpectrumVariances(t.path, in.gain, variances)
                    ? LcfNormalizationNoise::sigmaA(r.shiftFit.result, *lines, variances, eMin, eMax, shifts.target)
                    : NAN;
            if (std::isfinite(sigma))
                r.shiftFit.sigmaA = std::sqrt(r.shiftFit.sigmaA * r.shiftFit.sigmaA + sigma * sigma);
        }
        r.messages.append(r.shiftFit.messageLines(in.valence1, in.valence2));
    }
    const QString shiftText = shiftLine();
    if (!shiftText.isEmpty())
        r.messages.append(shiftText);
    const LcfStatistics &s = r.statistics;
    // The fit flag needs defined statistics. The shift flag is judged against the target's set
    // shift and the default search half-width.
    r.flags.checkFraction(r.a, s.defined && s.fractionDefined ? s.sigmaA : NAN, r.valence, in.valence1, in.valence2);
    if (s.defined)
        r.flags.checkFit(s.rFactor);
    if (r.hasShiftFit)
        r.flags.checkShift(r.shiftFit, shifts.target, LcfShiftFit::kDefaultSearchHalfWidth);
    r.messages.append(r.flags.messageLines(QCoreApplication::translate("FourPs", "LCF flag")));
    return r;
}

// The same map with no reused storage and no progress or cancel.
MapResult Analysis::map() const
{
    QVector<MapPoint> storage;
    return map(storage, nullptr);
}

// This object is const and its rows stay as sampled. The image-shifted sampling therefore goes
// into a copy, and the map runs in a fresh Analysis of that copy.
MapResult Analysis::map(QVector<MapPoint> &storage, const WorkProgress *work) const
{
    // Images on a shifted scale take the references at their own true energies.
    if (in.imageShift != 0) {
        AnalysisInputs atImages = in;
        sampleRowsForImages(atImages);
        return Analysis(std::move(atImages)).mapRows(storage, work);
    }
    return mapRows(storage, work);
}

MapResult Analysis::mapRows(QVector<MapPoint> &storage, const WorkProgress *work) const
{
    MapResult r;
    // The used rows with an image are counted; the method then picks its rows by Use
    // alone, so a used row without an image takes part with absorbance -1.
    const RowSelection sel = selectRows(true);
    // Checks run in order: no V.Point row, several V.Point rows, then a V row without an image.
    // The last is the only way vRow stays unset while exactly one V row exists, so pickedVRow
    // names the row.
    if (sel.vPointCount == 0) {
        refuse(r, noVPoint());
        return r;
    }
    if (sel.vPointCount > 1) {
        refuse(r, manyVPoints(in));
        return r;
    }
    if (sel.vRow < 0) {
        refuse(r, QCoreApplication::translate("FourPs", "Load a 2-D image in the row with V.Point ticked (row %1) "
                                                        "before calculating the map.")
                      .arg(sel.pickedVRow + 1));
        return r;
    }
    // sel.used counts only imaged rows, so the method is chosen from the rows that actually have
    // images.
    if (!checkReferences(r) || !chooseMethod(sel.used, r.method, r) || !checkRowEnergies(r))
        return r;

    const int vRow = sel.pickedVRow;
    const A2DData &v = *in.rows[vRow].image;
    const QString tooLarge =
        QCoreApplication::translate("FourPs", "The 2D data of %1 x %2 pixels are too large to map.")
            .arg(v.nx)
            .arg(v.ny);
    if (!ValenceMap::fits(v.nx, v.ny)) {
        refuse(r, tooLarge);
        return r;
    }
    // Every image read at the pixels of the V row's must be laid out as it is.
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const RowInput &row = in.rows[i];
        // Only used rows with an image are compared; a used row without one is not refused here.
        if (!row.use || !row.image || (row.image->nx == v.nx && row.image->ny == v.ny))
            continue;
        refuse(r,
               QCoreApplication::translate(
                   "FourPs", "The 2D data of row %1 are %2 x %3 pixels, but those of the V Point row %4 are %5 x %6.")
                   .arg(i + 1)
                   .arg(row.image->nx)
                   .arg(row.image->ny)
                   .arg(vRow + 1)
                   .arg(v.nx)
                   .arg(v.ny));
        return r;
    }

    if (r.method != PointMethod::ThreePoint) {
        r.tRatio = tRatio();
        r.messages.append(r.tRatio.message);
    }
    QVector<ValenceMapRow> rows;
    for (int i : sel.background) {
        const RowValues b = rowValues(i);
        // image.get() is null for a used background row without an image.
        rows.append({b.e, b.r1, b.r2, in.rows[i].image.get()});
    }
    const RowValues rv = rowValues(vRow);
    const ValenceMapRow vMapRow{rv.e, rv.r1, rv.r2, &v};
    r.histA.layout(in.valenceHistogram.from, in.valenceHistogram.to, in.valenceHistogram.boxes);
    r.histT.layout(in.thicknessHistogram.from, in.thicknessHistogram.to, in.thicknessHistogram.boxes);
    // The caller's storage buffer becomes the points vector, so its memory is reused across maps.
    r.points.swap(storage);
    if (!ValenceMap::run(r.method, rows, vMapRow, r.tRatio.chosen, in.valence1, in.valence2, r.points, &r.histA,
                         &r.histT, work)) {
        r.points = {}; // maybe still shared with storage's other holders: not to be copied
        refuse(r, tooLarge);
        return r;
    }
    // A cancelled map returns before the sigmas, flags, header and size are set.
    if (work && work->cancelled())
        return r;
    if (in.counting) {
        // A failed sigma map discards the points as well, so no map is left without its sigmas.
        if (!SigmaMap::run(r.method, rows, vMapRow, r.tRatio.chosen, in.gain, r.sigmaA, r.sigmaT)) {
            r.points.clear();
            refuse(r, tooLarge);
            return r;
        }
        r.messages.append(UncertaintyTexts::countingNoise(in.gain));
    }
    const QString shifts = shiftLine();
    if (!shifts.isEmpty())
        r.messages.append(shifts);
    // Flags are counted before the header and size are copied. The rest is plain copying from the
    // V row's image and the inputs.
    flagMap(r);
    r.header = v.comments;
    r.nx = v.nx;
    r.ny = v.ny;
    r.valence1 = in.valence1;
    r.valence2 = in.valence2;
    return r;
}

// Per-pixel flags are counted only after both maps are done, so every core is free for this.
void Analysis::flagMap(MapResult &r) const
{
    if (r.method != PointMethod::ThreePoint)
        r.flags.checkTRatio(r.tRatio.values, r.tRatio.chosen);
    // Counted in parts on every core (the map's own threads are done): a million pixels
    // took a click's few milliseconds on one.
    const qint64 n = r.points.size();
    const MapPoint *const points = r.points.constData();
    // Per-pixel sigmas are used only when there is one for every point. Otherwise each pixel gets
    // NaN.
    const double *const sigmaA = r.sigmaA.size() == r.points.size() ? r.sigmaA.constData() : nullptr;
    const int parts = ThreadPolicy::threads(n, qint64(1) << 16);
    struct Counts
    {
        long long aOutside = 0, valenceOutside = 0, flagged = 0;
    };
    // Each part writes only its own slot, so no counter is shared between threads. The slot count
    // is at least 1.
    std::vector<Counts> counts(size_t(std::max(parts, 1)));
    const double v1 = in.valence1, v2 = in.valence2;
    ParallelParts::run(parts, [&](int part) {
        Counts c;
        // Part p covers [n*p/parts, n*(p+1)/parts) in 64-bit arithmetic. For example, n = 10 with
        // 3 parts gives [0,3), [3,6) and [6,10).
        for (qint64 i = n * part / parts, end = n * (part + 1) / parts; i < end; ++i) {
            const unsigned bits = TrustFlags::pixel(points[i].a, sigmaA ? sigmaA[i] : NAN, v1, v2);
            c.aOutside += (bits & TrustFlags::PixelAOutside) != 0;
            c.valenceOutside += (bits & TrustFlags::PixelValenceOutside) != 0;
            c.flagged += bits != 0;
        }
        counts[size_t(part)] = c;
    });
    for (const Counts &c : counts) {
        r.aOutsidePixels += c.aOutside;
        r.valenceOutsidePixels += c.valenceOutside;
        r.flaggedPixels += c.flagged;
    }
    // The pixel summary appears only when at least one pixel is flagged; the map-wide flags are
    // always appended.
    if (r.flaggedPixels > 0)
        r.messages.append(QCoreApplication::translate("FourPs", "Map flags: %1 of %2 pixels flagged (a_outside %3, "
                                                                "valence_outside %4).")
                              .arg(r.flaggedPixels)
                              .arg(r.points.size())
                              .arg(r.aOutsidePixels)
                              .arg(r.valenceOutsidePixels));
    r.messages.append(r.flags.messageLines(QCoreApplication::translate("FourPs", "Map flag")));
}

// Aligns the moving spectrum onto the reference, which keeps its own set shift. The search runs
// over the window from edgeEnergy + alignFrom to edgeEnergy + alignTo, matched on normalized
// spectra or on first derivatives.
AlignResult Analysis::alignEdges(int spectrum, int reference) const
{
    AlignResult r;
    r.spectrum = spectrum;
    r.reference = reference;
    const SpectrumInput &moving = in.spectra.at(spectrum);
    const SpectrumInput &ref = in.spectra.at(reference);
    if (!ref.valid() || !moving.valid()) {
        refuse(r, QCoreApplication::translate("FourPs", "Align edges needs both spectra loaded."));
        return r;
    }
    const auto criterion = in.alignDerivatives ? SpectrumAlignment::Criterion::FirstDerivatives
                                               : SpectrumAlignment::Criterion::NormalizedSpectra;
    const SpectrumAlignment::Result a =
        SpectrumAlignment::align(*ref.data, in.shifts[reference], *moving.data, in.edgeEnergy + in.alignFrom,
                                 in.edgeEnergy + in.alignTo, criterion);
    if (!a.ok) {
        refuse(r, UncertaintyTexts::alignment(a, criterion));
        return r;
    }
    // As the shift field shows it, so that the window and the batch program go on alike.
    r.shift = shown(a.shift);
    r.messages.append(UncertaintyTexts::alignment(a, criterion));
    // The residual is the root-mean-square misfit. For example, a sumSquares of 0.08 over 8
    // samples gives sqrt(0.01) = 0.1. It is NaN when no samples were compared.
    r.residual = a.sampleCount > 0 ? std::sqrt(a.sumSquares / a.sampleCount) : NAN;
    // Only a target aligned onto Ref 1 or Ref 2 counts as unlike; any other pair gets no warning.
    r.unlike =
        spectrum == AnalysisInputs::Target && (reference == AnalysisInputs::Ref1 || reference == AnalysisInputs::Ref2);
    if (r.unlike)
        r.messages.append(QCoreApplication::translate(
                              "FourPs", "Warning: the target was aligned onto a pure reference. A mixture has "
                                        "another edge shape, so the shift may be the difference of two edges, not a "
                                        "scale error (residual %1). Align like onto like, or let the LCF fit the "
                                        "target's shift.")
                              .arg(r.residual));
    // The threshold is one of normalized mut; first derivatives have other units.
    if (criterion == SpectrumAlignment::Criterion::NormalizedSpectra)
        r.flags.checkAlignment(a.sumSquares, a.sampleCount);
    r.messages.append(r.flags.messageLines(QCoreApplication::translate("FourPs", "Align flag")));
    return r;
}

QStringList Analysis::resultFiles(const QString &path)
{
    // The file names the map is written to, derived from path.
    return MapResults::paths(path);
}

WriteResult Analysis::write(const QString &path, const MapResult &map, bool overwrite, const WorkProgress *work)
{
    WriteResult r;
    // A refused, cancelled or empty map writes nothing.
    if (!map.ok() || map.nx <= 0 || map.ny <= 0) {
        refuse(r,
               QCoreApplication::translate("FourPs", "Nothing was written: there is no map of the current settings."));
        return r;
    }
    // An empty path would put the histogram files, named "_HGAlpha." and so on, into
    // whatever the working folder is.
    if (path.isEmpty()) {
        refuse(r, QCoreApplication::translate("FourPs", "Can't open the file [%1]").arg(path));
        return r;
    }
    // The names are taken before writing so the success message can list them. Only the first
    // three are named.
    const QStringList files = resultFiles(path);
    QString error;
    if (!MapResults::write(path, map.header, map.nx, map.ny, map.points, map.valence1, map.valence2, map.histA,
                           map.histT, overwrite, error, r.written, work))
        refuse(r, error.isEmpty() ? QCoreApplication::translate("FourPs", "Cancelled: nothing was written.") : error);
    if (r.ok())
        r.messages.append(QCoreApplication::translate("FourPs", "Written: %1, %2 and %3.")
                              .arg(QFileInfo(files[0]).absoluteFilePath(), QFileInfo(files[1]).absoluteFilePath(),
                                   QFileInfo(files[2]).absoluteFilePath()));
    return r;
}
