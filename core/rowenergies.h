#ifndef ROWENERGIES_H
#define ROWENERGIES_H

#include <QString>

struct AnalysisInputs;

// Checks of the rows' energies before the rows sample the spectra. A row counts when it
// takes part in a method (use, T ratio or V point) and has an energy.
//
// Refused: two such rows at the same energy (the four-point system then has two equal
// equations and gives a degenerate map), and a row whose energy lies outside the energy
// range of a spectrum it reads (below the first point the reading is an extrapolation from
// zero, above the last there is none); the message names the row, its energy and the range.
// Warned: all such rows below 100 while the spectra are above 1000 (keV typed where eV is
// read), or the reverse.
namespace RowEnergies {

// Empty when the rows may be sampled; otherwise why not (translated, "RowEnergies").
QString refusal(const AnalysisInputs &in);
// Empty, or a warning that the energies look like another unit than the spectra's.
QString warning(const AnalysisInputs &in);

// The refusal of a step that samples the rows: the warning (when there is one) and the
// refusal in one text, so that a window shows them once for all its steps. Empty when
// the rows may be sampled. (A warning never comes without a refusal: rows far below or
// above every spectrum are outside its range.)
QString stepRefusal(const AnalysisInputs &in);

} // namespace RowEnergies

#endif
