#ifndef LCFVS4PSPOINT_H
#define LCFVS4PSPOINT_H

// One comparison of the point-method result with a linear combination fit.
struct LCFvs4PSPoint
{
    double pointA = 0;
    double pointValence = 0;
    double lcfA = 0;
    double lcfValence = 0;
};

#endif
