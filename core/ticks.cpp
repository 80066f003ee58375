#include "ticks.h"

#include <algorithm>
#include <cmath>

namespace {
// A range is never cut into more pieces than this, whatever the caller asks.
constexpr int kTickLimit = 1000;
} // namespace

AxisTicks AxisTicks::forRange(double lo, double hi, int maxTicks)
{
    AxisTicks t;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return t;
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == hi) {
        t.values.append(lo);
        return t;
    }
    maxTicks = std::clamp(maxTicks, 2, kTickLimit);
    const double raw = (hi - lo) / maxTicks;
    if (!std::isfinite(raw) || raw <= 0)
        return t;
    // The smallest round step that leaves no more than maxTicks multiples in the range. A
    // multiple within a billionth of a step outside an end still counts as on it.
    constexpr double kSlack = 1e-9;
    double first = 0, last = -1;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        t.step = m * decade;
        first = std::ceil(lo / t.step - kSlack);
        last = std::floor(hi / t.step + kSlack);
        if (last - first + 1 <= maxTicks)
            break;
    }
    if (!std::isfinite(t.step) || t.step <= 0 || !(last - first < kTickLimit)) {
        t.step = 0;
        return t;
    }
    for (double k = first; k <= last; ++k) {
        const double v = k * t.step;
        t.values.append(v == 0 ? 0.0 : v); // no -0
    }
    return t;
}

QString AxisTicks::label(double value) const
{
    if (value == 0)
        return QStringLiteral("0");
    if (step == 0)
        return QString::number(value, 'g', 6);
    if (step > 0 && (step < 1e-4 || std::abs(value) >= 1e7)) {
        // Enough significant digits to tell neighbouring ticks apart.
        const int digits =
            std::max(1, int(std::floor(std::log10(std::abs(value)))) - int(std::floor(std::log10(step))) + 1);
        return QString::number(value, 'g', std::min(digits, 15));
    }
    const int decimals = step > 0 && step < 1 ? int(std::ceil(-std::log10(step) - 1e-9)) : 0;
    return QString::number(value, 'f', decimals);
}
