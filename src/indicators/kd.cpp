#include "indicators/kd.h"

#include <algorithm>
#include <cmath>

namespace ind {

Window highLowWindow(BarSpan bars, int i, int n) {
    Window w;
    const int from = i - n + 1;
    w.high = bars[from].High;
    w.low = bars[from].Low;
    for (int k = from + 1; k <= i; ++k) {
        if (bars[k].High > w.high)
            w.high = bars[k].High;
        if (bars[k].Low < w.low)
            w.low = bars[k].Low;
    }
    return w;
}

std::vector<Window> highLowWindows(BarSpan bars, int n) {
    const int count = bars.count;
    std::vector<Window> out(size_t(count < 0 ? 0 : count) + 1);
    if (n < 1 || n > count)
        return out;
    // The scan keeps the first of equal values and never replaces a NaN
    // start; only a NaN or a negative zero makes that differ from the plain
    // largest or smallest value, so such a span is scanned bar by bar.
    bool plain = true;
    for (int k = 1; k <= count && plain; ++k) {
        const float h = bars[k].High, l = bars[k].Low;
        plain = !std::isnan(h) && !std::isnan(l) && !(h == 0 && std::signbit(h)) && !(l == 0 && std::signbit(l));
    }
    if (!plain) {
        for (int i = n; i <= count; ++i)
            out[size_t(i)] = highLowWindow(bars, i, n);
        return out;
    }
    // Blocks of n bars from bar 1: the running extremes from each block's
    // start (ahead) and to each block's end (behind). A window of n bars
    // spans at most two blocks, so its extreme is that of the "behind"
    // value at its first bar and the "ahead" value at its last. Branch-free,
    // about three comparisons a bar whatever n is.
    const size_t m = size_t(count) + 1;
    std::vector<float> aheadHigh(m + 1), aheadLow(m + 1), behindHigh(m + 1), behindLow(m + 1);
    for (int k = 1, inBlock = 0; k <= count; ++k, inBlock = inBlock + 1 == n ? 0 : inBlock + 1) {
        const bool start = inBlock == 0;
        const float h = bars[k].High, l = bars[k].Low;
        aheadHigh[size_t(k)] = start || h > aheadHigh[size_t(k - 1)] ? h : aheadHigh[size_t(k - 1)];
        aheadLow[size_t(k)] = start || l < aheadLow[size_t(k - 1)] ? l : aheadLow[size_t(k - 1)];
    }
    for (int k = count, toEnd = count % n; k >= 1; --k, toEnd = toEnd == 0 ? n - 1 : toEnd - 1) {
        const bool end = toEnd == 0 || k == count;
        const float h = bars[k].High, l = bars[k].Low;
        behindHigh[size_t(k)] = end || h > behindHigh[size_t(k + 1)] ? h : behindHigh[size_t(k + 1)];
        behindLow[size_t(k)] = end || l < behindLow[size_t(k + 1)] ? l : behindLow[size_t(k + 1)];
    }
    for (int i = n; i <= count; ++i) {
        const size_t from = size_t(i - n + 1), to = size_t(i);
        out[to].high = std::max(behindHigh[from], aheadHigh[to]);
        out[to].low = std::min(behindLow[from], aheadLow[to]);
    }
    return out;
}

KD kdChart(BarSpan bars, int n) {
    KD r{Series(bars.count), Series(bars.count), Series(bars.count)};
    if (n < 1)
        return r;
    const std::vector<Window> windows = highLowWindows(bars, n);
    float kPrev = 50, dPrev = 50, rsv = 0;
    for (int i = n; i <= bars.count; ++i) {
        const Window& w = windows[size_t(i)];
        if (w.high != w.low)
            rsv = (bars[i].Close - w.low) * 100 / (w.high - w.low);
        const float k = (rsv + 2 * kPrev) / 3;
        const float d = (k + 2 * dPrev) / 3;
        r.k.set(i, k);
        r.d.set(i, d);
        r.j.set(i, 3 * k - 2 * d);
        kPrev = k;
        dPrev = d;
    }
    return r;
}

Display kdDisplay(int n) {
    return {{{QStringLiteral("K%1").arg(n), 10}, {QStringLiteral("D%1").arg(n), 14}, {QStringLiteral("J"), 13}},
            {50},
            ScaleRule::Percent};
}

} // namespace ind
