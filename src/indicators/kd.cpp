#include "indicators/kd.h"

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

KD kdChart(BarSpan bars, int n) {
    KD r{Series(bars.count), Series(bars.count), Series(bars.count)};
    if (n < 1)
        return r;
    float kPrev = 50, dPrev = 50, rsv = 0;
    for (int i = n; i <= bars.count; ++i) {
        const Window w = highLowWindow(bars, i, n);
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
