#ifndef MAPPOINT_H
#define MAPPOINT_H

// One pixel of a valence map: the position columns of the V row's record, the fraction a
// of the reference-1 state and the thickness ratio t. The valence is not kept: readers
// compute it from a with the valences current at the time.
struct MapPoint
{
    double x = 0;
    double y = 0;
    double a = 0;
    double t = 0;
};

#endif
