#include "indicators/moving_average.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ind {

namespace {

// One average's sliding sum: its period, its sum so far, and the bar up to
// which its windows are added up afresh.
struct Lane {
    int period;
    float s;
    float swallowing;
    int afreshThrough;
    float* sums; // the sum of each window, at the window's last bar
};

// Slides N sums over bars from..last together: each in the order of its own
// bars, their additions side by side in registers.
template <int N>
void slide(const float* v, Lane* lanes, int from, int last) {
    float s[N], swallowing[N];
    int period[N], afresh[N];
    float* sums[N];
    for (int k = 0; k < N; ++k) {
        s[k] = lanes[k].s;
        swallowing[k] = lanes[k].swallowing;
        period[k] = lanes[k].period;
        afresh[k] = lanes[k].afreshThrough;
        sums[k] = lanes[k].sums;
    }
    for (int i = from; i <= last; ++i) {
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            const float leaving = v[i - period[k]];
            float t = s[k] + v[i] - leaving;
            // A sum that stopped being a number (a bar past the float range,
            // or none at all, in its window) would stay so after that bar
            // has left. It is added up afresh from each window's own values
            // until the windows no longer hold any bar it was made of, so
            // that the bad bar costs only the averages whose window holds it.
            // A huge finite figure does harm of its own: while it is in the
            // window every addition rounds at its magnitude, and the other
            // bars' share is lost in that rounding; when it leaves, the sum
            // is left with the rounding alone. Its up to 2 x period roundings
            // of half a unit in the last place come to at most period x
            // |leaving| x 2^-23; once that could be more than 2^-17 of what
            // stays, the window is added up afresh. A sound close is never 64
            // times its window's mean, and whole lots add up exactly either
            // way (below 2^24), so on sound bars the averages are those of
            // the sliding sum. (Where 64 / period x |s| overflows, no finite
            // bar is above it.)
            if (!std::isfinite(t))
                afresh[k] = i + period[k];
            if (i <= afresh[k] || std::fabs(leaving) > swallowing[k] * std::fabs(t)) {
                t = 0;
                for (int j = i - period[k] + 1; j <= i; ++j)
                    t += v[j];
            }
            s[k] = t;
            sums[k][i] = t;
        }
    }
    for (int k = 0; k < N; ++k) {
        lanes[k].s = s[k];
        lanes[k].afreshThrough = afresh[k];
    }
}

} // namespace

void movingAverages(const Series& values, const int* periods, int n, Series* out) {
    const int count = values.count();
    const float* v = values.data();
    std::vector<Lane> lanes;
    lanes.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        out[k] = Series(count);
        const int period = periods[k];
        if (period < 1 || period > count)
            continue;
        float s = 0;
        for (int i = 1; i <= period; ++i)
            s += v[i];
        out[k].set(period, s);
        lanes.push_back({period, s, 64.0f / float(period), 0, out[k].data()});
    }
    // Up to four sums slide together once each has its first window; the
    // sums are divided by their periods afterwards, all bars in one pass
    // (the same single-precision division as bar by bar).
    for (size_t g = 0; g < lanes.size(); g += 4) {
        const int group = int(std::min<size_t>(4, lanes.size() - g));
        Lane* l = lanes.data() + g;
        int longest = 0;
        for (int k = 0; k < group; ++k)
            longest = std::max(longest, l[k].period);
        for (int k = 0; k < group; ++k)
            slide<1>(v, l + k, l[k].period + 1, longest);
        switch (group) {
        case 1: slide<1>(v, l, longest + 1, count); break;
        case 2: slide<2>(v, l, longest + 1, count); break;
        case 3: slide<3>(v, l, longest + 1, count); break;
        default: slide<4>(v, l, longest + 1, count); break;
        }
        for (int k = 0; k < group; ++k) {
            const float d = float(l[k].period);
            float* o = l[k].sums;
            for (int i = l[k].period; i <= count; ++i)
                o[i] = o[i] / d;
        }
    }
    // A value that is not sound has no part in an average: the windows that
    // hold it have none.
    const UnsoundBars unsound(values);
    if (unsound.any())
        for (int k = 0; k < n; ++k)
            if (periods[k] >= 1 && periods[k] <= count)
                unsound.clearReaders(out[k], -(periods[k] - 1), 0);
}

Series movingAverage(const Series& values, int period) {
    Series out;
    movingAverages(values, &period, 1, &out);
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
