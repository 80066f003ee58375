// Fuzz target of the spectrum file reader: any bytes as a spectrum file, then every
// operation the program runs on a loaded spectrum.
#include "axafsdata.h"
#include "fuzzinput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::asFile(data, size);

    AXafsData xafs;
    // The fit limits the panel gives a fresh spectrum (edge 8350 eV, -50 and +100 eV).
    xafs.preEEnd = 8300;
    xafs.edgeE = 8350;
    xafs.postEStart = 8450;
    if (!xafs.readFile(path)) {
        if (xafs.valid || !xafs.points.isEmpty())
            FuzzInput::fail("a failed read left points or a valid flag");
        return 0;
    }
    if (!xafs.valid || xafs.points.isEmpty())
        FuzzInput::fail("a successful read left no points");

    // Whatever the numbers (infinite energies, NaN absorbances, singular fits), the
    // operations of the analysis and the plots must run to their end.
    const double first = xafs.points.first().energy;
    const double last = xafs.points.last().energy;
    double sink = xafs.edgeJump1() + xafs.edgeJump2() + xafs.vic1(first) + xafs.vic2(last);
    sink += xafs.normalizedAt(first) + xafs.normalizedAt(last) + xafs.normalizedAt((first + last) / 2);
    sink += xafs.normalizedAt(xafs.minE) + xafs.normalizedAt(xafs.maxE);
    double min = 1e300, max = -1e300;
    xafs.normalizedRange(xafs.minE, xafs.maxE, min, max);
    xafs.normalizedRange(-HUGE_VAL, HUGE_VAL, min, max);
    xafs.edgeE = first;
    xafs.preEEnd = first;
    xafs.postEStart = last;
    xafs.fitVictoreens();
    sink += xafs.edgeJump2() + min + max;
    volatile double keep = sink; // the results must not be optimised away
    (void)keep;
    return 0;
}
