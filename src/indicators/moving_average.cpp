#include "indicators/moving_average.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ind {

namespace {

// One average's sliding sum: its period, its sum so far, and the bar up to
// which its windows are added up afresh.
struct Lane {
    const float* v; // the values
    int period;
    float s;
    float swallowing;
    int afreshThrough;
    float* sums; // the sum of each window, at the window's last bar
};

// Slides N sums of the same values over bars from..last together, each in
// the order of its own bars, every step checked as it is taken.
template <int N>
void slide(Lane* lanes, int from, int last) {
    const float* v = lanes[0].v;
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

// The plain sliding step, (s + v[i]) - v[i - period], of N sums at once
// (of the closes or the volumes alike), nothing checked: the chains of
// additions overlap, and a step costs a load, two additions and a store.
template <int N>
void slidePlain(Lane* lanes, int from, int last) {
    float s[N];
    const float* in[N];
    int period[N];
    float* sums[N];
    for (int k = 0; k < N; ++k) {
        s[k] = lanes[k].s;
        in[k] = lanes[k].v;
        period[k] = lanes[k].period;
        sums[k] = lanes[k].sums;
    }
    for (int i = from; i <= last; ++i) {
#pragma GCC unroll 10
        for (int k = 0; k < N; ++k) {
            s[k] = s[k] + in[k][i] - in[k][i - period[k]];
            sums[k][i] = s[k];
        }
    }
    for (int k = 0; k < N; ++k)
        lanes[k].s = s[k];
}

void slidePlain(Lane* lanes, int n, int from, int last) {
    switch (n) {
    case 1: slidePlain<1>(lanes, from, last); break;
    case 2: slidePlain<2>(lanes, from, last); break;
    case 3: slidePlain<3>(lanes, from, last); break;
    case 4: slidePlain<4>(lanes, from, last); break;
    case 5: slidePlain<5>(lanes, from, last); break;
    case 6: slidePlain<6>(lanes, from, last); break;
    case 7: slidePlain<7>(lanes, from, last); break;
    case 8: slidePlain<8>(lanes, from, last); break;
    case 9: slidePlain<9>(lanes, from, last); break;
    default: slidePlain<10>(lanes, from, last); break;
    }
}

// The first bar after the lane's first window whose plain step the checked
// step would not take as it is (its sum not finite, or its leaving bar
// swallowing: see slide); count + 1 when none. Up to that bar both steps
// are the same. Tested for all bars at once, without a branch a bar.
int firstCheckedBar(const Lane& l, int count) {
    // Bar i's leaving bar is bar i - period.
    const float* sums = l.sums + l.period;
    const float* leaving = l.v;
    const float largest = std::numeric_limits<float>::max();
    const float swallowing = l.swallowing;
    const int n = count - l.period;
    int any = 0;
    for (int j = 1; j <= n; ++j) {
        const float t = std::fabs(sums[j]);
        any |= int(!(t <= largest)) | int(std::fabs(leaving[j]) > swallowing * t);
    }
    if (!any)
        return count + 1;
    for (int j = 1; j <= n; ++j) {
        const float t = std::fabs(sums[j]);
        if (!(t <= largest) || std::fabs(leaving[j]) > l.swallowing * t)
            return l.period + j;
    }
    return count + 1;
}

} // namespace

void movingAverages(const AverageSet* sets, int setCount) {
    const int count = setCount > 0 ? sets[0].values->count() : 0;
    std::vector<Lane> lanes;
    for (int m = 0; m < setCount; ++m) {
        const AverageSet& set = sets[m];
        const float* v = set.values->data();
        for (int k = 0; k < set.n; ++k) {
            set.out[k] = Series(count);
            const int period = set.periods[k];
            if (period < 1 || period > count)
                continue;
            float s = 0;
            for (int i = 1; i <= period; ++i)
                s += v[i];
            set.out[k].set(period, s);
            lanes.push_back({v, period, s, 64.0f / float(period), 0, set.out[k].data()});
        }
    }
    // The sums slide in plain steps, side by side (up to ten at a time),
    // each lane joining once its first window is added up: from the shortest
    // period on, the lanes whose windows have begun.
    std::vector<Lane> plain = lanes;
    std::stable_sort(plain.begin(), plain.end(), [](const Lane& a, const Lane& b) { return a.period < b.period; });
    for (size_t g = 0; g < plain.size(); g += 10) {
        Lane* l = plain.data() + g;
        const int n = int(std::min<size_t>(10, plain.size() - g));
        for (int k = 0; k < n; ++k)
            slidePlain(l, k + 1, l[k].period + 1, k + 1 < n ? l[k + 1].period : count);
    }
    // A lane whose plain steps met a sum that is no longer finite or a
    // swallowing bar takes the checked steps from that bar on; up to it the
    // two agree. The sums are then divided by their periods, all bars in one
    // pass (the same single-precision division as bar by bar).
    for (Lane& l : lanes) {
        const int odd = firstCheckedBar(l, count);
        if (odd <= count) {
            l.s = l.sums[odd - 1];
            slide<1>(&l, odd, count);
        }
        const float d = float(l.period);
        float* o = l.sums;
        for (int i = l.period; i <= count; ++i)
            o[i] = o[i] / d;
    }
    // A value that is not sound has no part in an average: the windows that
    // hold it have none.
    for (int m = 0; m < setCount; ++m) {
        const AverageSet& set = sets[m];
        const UnsoundBars unsound(*set.values);
        if (unsound.any())
            for (int k = 0; k < set.n; ++k)
                if (set.periods[k] >= 1 && set.periods[k] <= count)
                    unsound.clearReaders(set.out[k], -(set.periods[k] - 1), 0);
    }
}

void movingAverages(const Series& values, const int* periods, int n, Series* out) {
    const AverageSet set{&values, periods, n, out};
    movingAverages(&set, 1);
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
