#include "indicators/moving_average.h"

#include <algorithm>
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
    for (int i = period + 1; i <= count; ++i) {
        s = s + values[i] - values[i - period];
        out.set(i, s / float(period));
    }
    return out;
}

Bollinger bollingerBand(const Series& closes, int period, float multiple) {
    const int count = closes.count();
    Bollinger b{Series(count), Series(count), Series(count)};
    if (period < 1 || period > count)
        return b;
    float s = 0, q = 0;
    for (int i = 1; i <= period; ++i) {
        s += closes[i];
        q += closes[i] * closes[i];
    }
    auto at = [&](int i) {
        const float mid = s / float(period);
        // Running single sums can leave the variance of an all-equal window
        // a hair below zero.
        const double var = double(q) / period - double(mid) * double(mid);
        const float sd = float(std::sqrt(std::max(0.0, var)));
        b.middle.set(i, mid);
        b.upper.set(i, mid + multiple * sd);
        b.lower.set(i, mid - multiple * sd);
    };
    at(period);
    for (int i = period + 1; i <= count; ++i) {
        const float in = closes[i], outgoing = closes[i - period];
        s = s + in - outgoing;
        q = q + in * in - outgoing * outgoing;
        at(i);
    }
    return b;
}

} // namespace ind
