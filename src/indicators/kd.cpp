#include "indicators/kd.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

namespace {

// NaN or negative zero: values for which the largest or smallest value of a
// window is not what the scan keeps.
inline int awkward(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return int((bits & 0x7fffffffu) > 0x7f800000u) | int(bits == 0x80000000u);
}

// out[i] = the extreme (`Pick` of two values) of x[i - n + 1 .. i] for i
// from n to count, by doubling: extremes of 2, 4, 8 ... bars, then two
// overlapping windows of the largest power of two within n. Any order of
// comparisons gives the same value, as x holds neither NaN nor negative
// zero. `work` has room for count + 1 values.
template <typename Pick>
void windowExtremes(const float* x, int count, int n, float* out, float* work, Pick pick) {
    int doublings = 0;
    while ((2 << doublings) <= n)
        ++doublings;
    // The last doubling must land in `work`, so that the final pass never
    // reads what it has just written.
    const float* src = x;
    float* dst = doublings % 2 ? work : out;
    int span = 1;
    for (int d = 0; d < doublings; ++d) {
        for (int i = 2 * span; i <= count; ++i)
            dst[i] = pick(src[i], src[i - span]);
        span *= 2;
        src = dst;
        dst = dst == out ? work : out;
    }
    const int back = n - span;
    for (int i = n; i <= count; ++i)
        out[i] = pick(src[i], src[i - back]);
}

} // namespace

HighLowColumns::HighLowColumns(BarSpan bars, int n) {
    const int count = bars.count;
    if (n < 1 || n > count)
        return;
    stride_ = size_t(count) + 1;
    values_.resize(5 * stride_);
    float *high = values_.data(), *low = high + stride_, *h = low + stride_, *l = h + stride_, *work = l + stride_;
    for (int k = 1; k <= count; ++k) {
        h[k] = bars[k].High;
        l[k] = bars[k].Low;
    }
    int odd = 0;
    for (int k = 1; k <= count; ++k)
        odd |= awkward(h[k]) | awkward(l[k]);
    // The scan keeps the first of equal values and never replaces a NaN
    // start; only a NaN or a negative zero makes that differ from the plain
    // largest or smallest value, so such a span is scanned bar by bar.
    if (odd) {
        for (int i = n; i <= count; ++i) {
            const Window w = highLowWindow(bars, i, n);
            high[i] = w.high;
            low[i] = w.low;
        }
        return;
    }
    windowExtremes(h, count, n, high, work, [](float a, float b) { return std::max(a, b); });
    windowExtremes(l, count, n, low, work, [](float a, float b) { return std::min(a, b); });
}

std::vector<Window> highLowWindows(BarSpan bars, int n) {
    std::vector<Window> out(size_t(bars.count < 0 ? 0 : bars.count) + 1);
    const HighLowColumns c(bars, n);
    if (c.empty())
        return out;
    for (int i = n; i <= bars.count; ++i)
        out[size_t(i)] = Window{c.high()[i], c.low()[i]};
    return out;
}

KD kdChart(BarSpan bars, int n) {
    KD r{Series(bars.count), Series(bars.count), Series(bars.count)};
    if (n < 1)
        return r;
    const HighLowColumns w(bars, n);
    if (w.empty())
        return r;
    float kPrev = 50, dPrev = 50, rsv = 0;
    for (int i = n; i <= bars.count; ++i) {
        const float high = w.high()[i], low = w.low()[i];
        if (high != low)
            rsv = (bars[i].Close - low) * 100 / (high - low);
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
