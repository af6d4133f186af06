#include "indicators/kd.h"
#include "indicators/sound_bars.h"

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
    const int count = bars.count();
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
    std::vector<Window> out(size_t(bars.count() < 0 ? 0 : bars.count()) + 1);
    const HighLowColumns c(bars, n);
    if (c.empty())
        return out;
    for (int i = n; i <= bars.count(); ++i)
        out[size_t(i)] = Window{c.high()[i], c.low()[i]};
    return out;
}

namespace {

// Calls f(i, high, low) for i from n to the bar count in order, with
// highLowWindow(bars, i, n)'s values bit for bit (1 <= n <= count). Blocks
// of n bars from bar 1: the running extremes to each block's end ("behind")
// come from a backward pass, those from each block's start ("ahead") are
// kept in the forward loop that calls f; a window of n bars spans at most
// two blocks, so its extreme is that of the "behind" value at its first
// bar and the "ahead" value at its last. Meant for a recurrence in f, whose
// wait on the bar before leaves room for this work, where a separate pass
// over columns would come on top.
template <typename F>
void forEachWindow(BarSpan bars, int n, F f) {
    const int count = bars.count();
    UnsetVector<float> behind(2 * (size_t(count) + 1));
    float *bh = behind.data(), *bl = bh + count + 1;
    float h0 = 0, l0 = 0;
    int odd = 0;
    for (int k = count, toEnd = count % n; k >= 1; --k, toEnd = toEnd == 0 ? n - 1 : toEnd - 1) {
        const bool end = toEnd == 0 || k == count;
        const float h = bars[k].High, l = bars[k].Low;
        odd |= awkward(h) | awkward(l);
        h0 = end || h > h0 ? h : h0;
        l0 = end || l < l0 ? l : l0;
        bh[k] = h0;
        bl[k] = l0;
    }
    // A NaN or a negative zero: scanned window by window (see
    // HighLowColumns).
    if (odd) {
        for (int i = n; i <= count; ++i) {
            const Window w = highLowWindow(bars, i, n);
            f(i, w.high, w.low);
        }
        return;
    }
    float ah = 0, al = 0;
    for (int k = 1, inBlock = 0; k <= count; ++k, inBlock = inBlock + 1 == n ? 0 : inBlock + 1) {
        const bool start = inBlock == 0;
        const float h = bars[k].High, l = bars[k].Low;
        ah = start || h > ah ? h : ah;
        al = start || l < al ? l : al;
        if (k >= n)
            f(k, std::max(bh[k - n + 1], ah), std::min(bl[k - n + 1], al));
    }
}

} // namespace

KD kdChart(BarSpan bars, int n) {
    // A window reaches over the bars passed over to the n sound bars up to
    // its own.
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver()) {
        const KD kept = kdChart(sound.span(), n);
        return {sound.spread(kept.k), sound.spread(kept.d), sound.spread(kept.j)};
    }
    KD r{Series(bars.count()), Series(bars.count()), Series(bars.count())};
    if (n < 1 || n > bars.count())
        return r;
    float *ko = r.k.data(), *dout = r.d.data(), *jo = r.j.data();
    float kPrev = 50, dPrev = 50, rsv = 0;
    forEachWindow(bars, n, [&](int i, float high, float low) {
        if (high != low)
            rsv = (bars[i].Close - low) * 100 / (high - low);
        const float k = (rsv + 2 * kPrev) / 3;
        const float d = (k + 2 * dPrev) / 3;
        ko[i] = k;
        dout[i] = d;
        jo[i] = 3 * k - 2 * d;
        kPrev = k;
        dPrev = d;
    });
    return r;
}

Display kdDisplay(int n) {
    return {{{QStringLiteral("K%1").arg(n), 10}, {QStringLiteral("D%1").arg(n), 14}, {QStringLiteral("J"), 13}},
            {50},
            ScaleRule::Percent};
}

} // namespace ind
