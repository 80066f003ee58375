#ifndef ENERGYSHIFT_H
#define ENERGYSHIFT_H

class AXafsData;

// Energy shifts between measurements. A spectrum (or the set of images) recorded on a
// monochromator scale that is off by s eV has the shift s: what it holds at its recorded
// energy E was measured at the true energy E + s. The rows' energies are true energies,
// so a spectrum with shift s is read at the row energy e where its own scale says e - s.
// The images' shift moves the energies at which the rows' images were taken; the
// references are then read at the images' true energies e + imageShift.
//
// Zero shifts give every number exactly as without them: e + 0 - 0 is e to the bit.
class EnergyShift
{
public:
    // The energy on a spectrum's own scale at which it is read for a row at rowEnergy:
    // (rowEnergy + imageShift) - spectrumShift, in that order.
    static double readingEnergy(double rowEnergy, double spectrumShift, double imageShift = 0)
    {
        return (rowEnergy + imageShift) - spectrumShift;
    }

    // A row's field value of a spectrum: mut interpolated along the scan at the reading
    // energy e - shift, walking up in energy from the origin (0, 0) (so below the lowest
    // point mut falls linearly to zero; a downward scan is walked from its end), less the
    // spectrum's pre-edge (vicIs1) or post-edge Victoreen line at the same reading energy
    // when useVic. False, with mut 0, above the highest point or without points.
    static bool mutAt(const AXafsData &spectrum, double e, double shift, bool useVic, bool vicIs1, double &mut);

    // The normalized mut at e on the true scale: AXafsData::normalizedAt(e - shift).
    static double normalizedAt(const AXafsData &spectrum, double e, double shift);
};

#endif
