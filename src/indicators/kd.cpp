#include "indicators/kd.h"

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
    bool nan = false;
    for (int k = 1; k <= count && !nan; ++k)
        nan = std::isnan(bars[k].High) || std::isnan(bars[k].Low);
    if (nan) {
        for (int i = n; i <= count; ++i)
            out[size_t(i)] = highLowWindow(bars, i, n);
        return out;
    }
    // Monotonic queues of bar numbers: highs falling (never rising) from the
    // front, lows rising. A newer bar only evicts strictly worse ones, so
    // the front stays the earliest of equal extremes, as in the scan.
    std::vector<int> hq(static_cast<size_t>(count)), lq(static_cast<size_t>(count));
    size_t hHead = 0, hTail = 0, lHead = 0, lTail = 0;
    for (int k = 1; k <= count; ++k) {
        while (hTail > hHead && bars[hq[hTail - 1]].High < bars[k].High)
            --hTail;
        hq[hTail++] = k;
        while (lTail > lHead && bars[lq[lTail - 1]].Low > bars[k].Low)
            --lTail;
        lq[lTail++] = k;
        if (k < n)
            continue;
        const int from = k - n + 1;
        while (hq[hHead] < from)
            ++hHead;
        while (lq[lHead] < from)
            ++lHead;
        out[size_t(k)] = {bars[hq[hHead]].High, bars[lq[lHead]].Low};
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
