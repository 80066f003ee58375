#ifndef TRATIO_H
#define TRATIO_H

#include <QVector>

// One row taking part in the thickness ratio: the reference absorbances and blank as
// read from its fields, and whether the Victoreen line is subtracted from the
// references (then the blank is not).
struct TRatioRow
{
    double mut1 = 0;
    double mut2 = 0;
    double mutBlank = 0;
    bool useVic = false;
};

// The thickness ratio M of reference 1 to reference 2, in every way the panel offers.
// With I = Mut2 and J = Mut1 (each minus the blank unless useVic), and the plain P = Mut2
// and Q = Mut1, summed with weight 1 over the rows in order.
class TRatio
{
public:
    static TRatio compute(const QVector<TRatioRow> &rows, double edgeJump2Ref1, double edgeJump2Ref2);

    double sbyS = 0;  // sum J / sum I
    double mean = 0;  // mean of J / I
    double lsA = 0;   // slope of J against I
    double lsB = 0;   // intercept of J against I
    double lsANB = 0; // slope of Q against P
    double lsBNB = 0; // intercept of Q against P
    double vic2 = 0;  // ratio of the references' edge jumps
};

#endif
