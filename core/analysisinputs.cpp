/*
 * Builds the inputs' spectrum data: a fresh window's rows, copies of a spectrum with Victoreen
 * lines refitted for a shift, and spectra read from files with the inputs' fit limits.
 */
#include "analysisinputs.h"

#include "a2ddata.h"
#include "axafsdata.h"

bool SpectrumInput::valid() const
{
    return data && data->valid;
}

AnalysisInputs::AnalysisInputs()
{
    // A selector with no file has an empty spectrum, never none.
    for (SpectrumInput &s : spectra)
        s.data = std::make_shared<const AXafsData>();
    // Only the first six rows get a default energy; rows 7 and 8 start empty and unused.
    for (int i = 0; i < int(std::size(kDefaultEnergies)); ++i) {
        rows[i].hasEnergy = true;
        rows[i].energy = kDefaultEnergies[i];
    }
    for (int i = 0; i < 4; ++i)
        rows[i].use = true;
    // The third row, index 2, is the default V point among the four used rows.
    rows[2].vPoint = true;
}

bool AnalysisInputs::shifted() const
{
    for (double s : shifts)
        if (s != 0)
            return true;
    return imageShift != 0;
}

std::shared_ptr<const AXafsData> AnalysisInputs::fitted(const AXafsData &spectrum, double shift) const
{
    auto copy = std::make_shared<AXafsData>(spectrum);
    // The limits are true energies, so on the spectrum's own scale they sit at energy minus shift:
    // edge 8350, limits -50 and 100, shift 2 give 8348, 8298 and 8448.
    copy->edgeE = edgeEnergy - shift;
    copy->preEEnd = edgeEnergy + preEdgeEnd - shift;
    copy->postEStart = edgeEnergy + postEdgeStart - shift;
    copy->fitVictoreens();
    return copy;
}

std::shared_ptr<const AXafsData> AnalysisInputs::onTrueScale(int k) const
{
    const SpectrumInput &s = spectra.at(k);
    // Unshifted or invalid spectra are returned as the shared data, with no copy and no refit.
    if (shifts.at(k) == 0 || !s.valid())
        return s.data;
    return fitted(*s.data, shifts[k]);
}

SpectrumInput AnalysisInputs::readSpectrum(const QString &path) const
{
    SpectrumInput s;
    s.path = path;
    auto data = std::make_shared<AXafsData>();
    data->edgeE = edgeEnergy;
    data->preEEnd = edgeEnergy + preEdgeEnd;
    data->postEStart = edgeEnergy + postEdgeStart;
    // On a failed read, data stays the empty default pointer and only readError is set.
    if (data->readFile(path))
        s.data = data;
    else
        s.readError = data->readError;
    return s;
}
