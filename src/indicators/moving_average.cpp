#include "indicators/moving_average.h"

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
    // longer hold any bar it was made of (a huge finite figure left in a
    // fresh sum would take the others with it when it leaves), so that the
    // bad bar costs only the averages whose window holds it. On sound bars
    // the sum only ever slides.
    int afreshThrough = 0;
    for (int i = period + 1; i <= count; ++i) {
        s = s + values[i] - values[i - period];
        if (!std::isfinite(s))
            afreshThrough = i + period;
        if (i <= afreshThrough) {
            s = 0;
            for (int k = i - period + 1; k <= i; ++k)
                s += values[k];
        }
        out.set(i, s / float(period));
    }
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
    return b;
}

} // namespace ind
