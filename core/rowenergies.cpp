/*
 * Checks the rows' energies against each other and against the spectra before the rows sample
 * them. refusal walks the rows in order and returns the first problem it meets: a non-finite
 * energy, an energy equal to an earlier counted row's, or one outside a loaded spectrum's shifted
 * range. warning compares the span of the counted rows with the joint span of the spectra to spot
 * a unit mix-up, and stepRefusal puts that warning before a refusal.
 */
#include "rowenergies.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "analysisinputs.h"
#include "axafsdata.h"

namespace {

// Below this an energy in eV is no X-ray absorption edge zendrel works with; above the
// other bound a value in keV is no such edge either.
constexpr double kLowestEdgeEv = 100;
constexpr double kHighestEdgeKev = 1000;

// A row without an energy is skipped even when selected; a row with one is skipped unless use,
// tRatio or vPoint is set.
bool counts(const RowInput &r)
{
    return r.hasEnergy && (r.use || r.tRatio || r.vPoint);
}

// Shortest text that reads back as the same double, so 8333.5 prints as 8333.5.
QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Indexed by the spectrum index k; translated only when a message is built.
const char *const kSpectrumNames[] = {
    QT_TRANSLATE_NOOP("RowEnergies", "reference 1"), QT_TRANSLATE_NOOP("RowEnergies", "reference 2"),
    QT_TRANSLATE_NOOP("RowEnergies", "target"), QT_TRANSLATE_NOOP("RowEnergies", "blank")};

// The energy range of a spectrum's points, as the rows read it (its shift applied).
bool rangeOf(const AnalysisInputs &in, int k, double &low, double &high)
{
    if (!in.spectra[k].valid() || in.spectra[k].data->points.isEmpty())
        return false;
    low = high = in.spectra[k].data->points.first().energy;
    for (const XafsPoint &p : in.spectra[k].data->points) {
        low = std::min(low, p.energy);
        high = std::max(high, p.energy);
    }
    // The shift moves both ends alike: points from 8300 to 8400 eV with a shift of 2 give 8302 to
    // 8402.
    low += in.shifts[k];
    high += in.shifts[k];
    return true;
}

} // namespace

QString RowEnergies::refusal(const AnalysisInputs &in)
{
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
        const RowInput &r = in.rows[i];
        if (!counts(r))
            continue;
        if (!std::isfinite(r.energy))
            return QCoreApplication::translate("RowEnergies", "Row %1: the energy is not a number.").arg(i + 1);
        // Only earlier rows are compared, so a clashing pair is reported once, lower row first;
        // energies must be exactly equal to clash.
        for (int j = 0; j < i; ++j) {
            if (counts(in.rows[j]) && in.rows[j].energy == r.energy)
                return QCoreApplication::translate("RowEnergies",
                                                   "Rows %1 and %2 have the same energy, %3 eV; each row needs an "
                                                   "energy of its own.")
                    .arg(j + 1)
                    .arg(i + 1)
                    .arg(number(r.energy));
        }
        // A spectrum that is not valid or has no points is skipped by rangeOf and sets no limit.
        for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
            double low = 0, high = 0;
            if (rangeOf(in, k, low, high) && (r.energy < low || r.energy > high))
                return QCoreApplication::translate("RowEnergies",
                                                   "Row %1: %2 eV is outside the energies of the %3 spectrum (%4 to "
                                                   "%5 eV).")
                    .arg(i + 1)
                    .arg(number(r.energy), QCoreApplication::translate("RowEnergies", kSpectrumNames[k]), number(low),
                         number(high));
        }
    }
    return {};
}

QString RowEnergies::warning(const AnalysisInputs &in)
{
    // Infinite starting values stay non-finite when no row or no spectrum contributes, which the
    // test below catches.
    double rowsHigh = -INFINITY, rowsLow = INFINITY, spectraLow = INFINITY, spectraHigh = -INFINITY;
    for (const RowInput &r : in.rows) {
        if (counts(r) && std::isfinite(r.energy)) {
            rowsHigh = std::max(rowsHigh, r.energy);
            rowsLow = std::min(rowsLow, r.energy);
        }
    }
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        double low = 0, high = 0;
        if (rangeOf(in, k, low, high)) {
            spectraLow = std::min(spectraLow, low);
            spectraHigh = std::max(spectraHigh, high);
        }
    }
    if (!std::isfinite(rowsHigh) || !std::isfinite(spectraLow))
        return {};
    // Rows at 8.3 and 8.4 with spectra from 8200 to 8500 eV give the keV warning.
    if (rowsHigh < kLowestEdgeEv && spectraLow > kHighestEdgeKev)
        return QCoreApplication::translate("RowEnergies", "The rows' energies are all below %1 eV while the spectra "
                                                          "lie at %2 to %3 eV: are they in keV? Energies are in eV.")
            .arg(number(kLowestEdgeEv), number(spectraLow), number(spectraHigh));
    if (rowsLow > kHighestEdgeKev && spectraHigh < kLowestEdgeEv)
        return QCoreApplication::translate("RowEnergies", "The rows' energies are all above %1 eV while the spectra "
                                                          "lie at %2 to %3 eV: are the spectra in keV?")
            .arg(number(kHighestEdgeKev), number(spectraLow), number(spectraHigh));
    return {};
}

QString RowEnergies::stepRefusal(const AnalysisInputs &in)
{
    // The warning is computed only when there is a refusal, and leads the text, separated by a
    // space.
    const QString why = refusal(in);
    if (why.isEmpty())
        return {};
    const QString unit = warning(in);
    return unit.isEmpty() ? why : unit + ' ' + why;
}
