#ifndef TICKS_H
#define TICKS_H

#include <QString>
#include <QVector>

// Axis ticks at round values: the step is 1, 2 or 5 times a power of ten, chosen as the
// smallest such step that puts at most maxTicks ticks into [lo, hi]; the ticks are the
// multiples of the step inside the range (lo and hi in either order).
//
//   const AxisTicks t = AxisTicks::forRange(8300, 8450, 6); // step 50: 8300, 8350, 8400, 8450
//   for (double v : t.values) drawTick(v, t.label(v));
//
// A zero-width range gets the one tick at its value; a range with a NaN or infinite end, or
// one so wide or narrow that its step is not a finite positive number, gets none.
struct AxisTicks
{
    double step = 0;
    QVector<double> values;

    static AxisTicks forRange(double lo, double hi, int maxTicks);
    // The value with as many decimals as the step needs, and no "-0"; exponent form where
    // plain digits would grow long (steps below 1e-4 or values of 1e7 and more).
    QString label(double value) const;
};

#endif
