#ifndef VALENCE_H
#define VALENCE_H

// The valence of a mixture holding the fraction a of reference 1 (valence v1) and 1 - a
// of reference 2 (valence v2). Every result text, map and file takes it from here.
inline double valenceOf(double a, double v1, double v2)
{
    return v1 * a + v2 * (1 - a);
}

#endif
