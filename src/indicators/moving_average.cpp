#include "indicators/moving_average.h"
#include "indicators/sound_bars.h"

#include <cmath>

namespace ind {

Series movingAverage(const Series& values, int period) {
    const int count = values.count();
    Series out(count);
    if (period < 1 || period > count)
        return out;
    float s = 0;
    for (int i = 1; i <= period; ++i)
        s += values[i];
    out.set(period, s / float(period));
    // A sum that stopped being a number (a bar past the float range, or
    // none at all, in its window) would stay so after that bar has left. It
    // is added up afresh from each window's own values until the windows no
    // longer hold any bar it was made of, so that the bad bar costs only the
    // averages whose window holds it.
    // A huge finite figure does harm of its own: while it is in the window
    // every addition rounds at its magnitude, and the other bars' share is
    // lost in that rounding; when it leaves, the sum is left with the
    // rounding alone. Its up to 2 x period roundings of half a unit in the
    // last place come to at most period x |leaving| x 2^-23; once that could
    // be more than 2^-17 of what stays, the window is added up afresh. A
    // sound close is never 64 times its window's mean, and whole lots add up
    // exactly either way (below 2^24), so on sound bars the averages are
    // those of the sliding sum.
    // (Where 64 / period x |s| overflows, no finite bar is above it.)
    const float swallowing = 64.0f / float(period);
    int afreshThrough = 0;
    for (int i = period + 1; i <= count; ++i) {
        const float leaving = values[i - period];
        s = s + values[i] - leaving;
        if (!std::isfinite(s))
            afreshThrough = i + period;
        if (i <= afreshThrough || std::fabs(leaving) > swallowing * std::fabs(s)) {
            s = 0;
            for (int k = i - period + 1; k <= i; ++k)
                s += values[k];
        }
        out.set(i, s / float(period));
    }
    // A value that is not sound has no part in an average: the windows that
    // hold it have none.
    UnsoundBars(values).clearReaders(out, -(period - 1), 0);
    return out;
}

Bollinger bollingerBand(const Series& closes, int period, float multiple) {
    const int count = closes.count();
    Bollinger b{Series(count), Series(count), Series(count)};
    if (period < 1 || period > count)
        return b;
    // Each window is added up afresh in double, its deviation taken from its
    // own mean: running single sums of squares lose a quiet stock's spread to
    // rounding and keep an outlier's square long after it left the window.
    for (int i = period; i <= count; ++i) {
        double s = 0;
        for (int k = i - period + 1; k <= i; ++k)
            s += closes[k];
        const double mean = s / period;
        double q = 0;
        for (int k = i - period + 1; k <= i; ++k) {
            const double d = closes[k] - mean;
            q += d * d;
        }
        const float mid = float(mean);
        const float sd = float(std::sqrt(q / period));
        b.middle.set(i, mid);
        b.upper.set(i, mid + multiple * sd);
        b.lower.set(i, mid - multiple * sd);
    }
    const UnsoundBars unsound(closes);
    unsound.clearReaders(b.upper, -(period - 1), 0);
    unsound.clearReaders(b.middle, -(period - 1), 0);
    unsound.clearReaders(b.lower, -(period - 1), 0);
    return b;
}

} // namespace ind
