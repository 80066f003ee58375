#ifndef THREEPOINT_H
#define THREEPOINT_H

// The three-point method. Each spectrum is normalised linearly between two background
// points L0 and L1 (0 at L0, 1 at L1); the normalised target at the V point is taken as
// a * (reference 1) + (1 - a) * (reference 2). Shared by the spectra and the map so that
// both evaluate the very same expressions.
class ThreePoint
{
public:
    // The value v normalised between its values at L0 and L1.
    static double step(double v, double atL0, double atL1) { return (v - atL0) / (atL1 - atL0); }

    // The fraction a from the normalised references q1, q2 and target qT.
    static double a(double q1, double q2, double qT) { return (qT - q2) / (q1 - q2); }

    // The target's step between L0 and L1 over the mean step of the two references.
    static double meanReferenceStep(double r1L0, double r1L1, double r2L0, double r2L1)
    {
        return ((r1L1 - r1L0) + (r2L1 - r2L0)) * 0.5;
    }
    static double t(double tL0, double tL1, double meanStep) { return (tL1 - tL0) / meanStep; }
};

#endif
