#include "indicators/williams.h"
#include "indicators/kd.h"

namespace ind {

Series williams(BarSpan bars, int n) {
    Series out(bars.count);
    const HighLowColumns w(bars, n);
    if (w.empty())
        return out;
    float* o = out.data();
    const float *high = w.high(), *low = w.low();
    for (int j = n; j <= bars.count; ++j)
        o[j] = bars[j].Close;
    // Every bar's ratio at once; a flat window's (a division by 0) is then
    // replaced by the bar before's value, or no value (NaN) without one.
    int flat = 0;
    for (int j = n; j <= bars.count; ++j) {
        o[j] = (high[j] - o[j]) * 100 / (high[j] - low[j]);
        flat |= int(high[j] == low[j]);
    }
    if (flat)
        for (int j = n; j <= bars.count; ++j)
            if (high[j] == low[j])
                o[j] = o[j - 1];
    return out;
}

Display williamsDisplay(int n1, int n2, int n3) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}, {QString::number(n3), 11}},
            {},
            ScaleRule::InvertedPercent};
}

} // namespace ind
