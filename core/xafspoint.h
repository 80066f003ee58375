#ifndef XAFSPOINT_H
#define XAFSPOINT_H

// One point of a spectrum.
struct XafsPoint
{
    double angle = 0;  // monochromator angle, degrees, as read
    double energy = 0; // eV, from the angle
    double mut = 0;    // absorbance ln(I0 / I), or 0
};

#endif
