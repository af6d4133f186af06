#include "indicators/williams.h"
#include "indicators/kd.h"
#include "indicators/sound_bars.h"

#include <limits>

namespace ind {

Series williams(BarSpan bars, int n) {
    Series out(bars.count());
    const HighLowColumns w(bars, n);
    if (w.empty())
        return out;
    float* o = out.data();
    const float *high = w.high(), *low = w.low();
    for (int j = n; j <= bars.count(); ++j)
        o[j] = bars[j].Close;
    // Every bar's ratio at once; a flat window's (a division by 0) is then
    // replaced by the value before it, or no value (NaN) without one. A
    // window that holds a high or low that is not sound, or whose close is
    // not, has no value, and a flat one after it takes the value before it.
    int flat = 0;
    for (int j = n; j <= bars.count(); ++j) {
        o[j] = (high[j] - o[j]) * 100 / (high[j] - low[j]);
        flat |= int(high[j] == low[j]);
    }
    const UnsoundBars unsoundRange(bars, soundHighLow), unsoundClose(bars, soundClose);
    if (flat || unsoundRange.any() || unsoundClose.any()) {
        float before = std::numeric_limits<float>::quiet_NaN();
        for (int j = n; j <= bars.count(); ++j) {
            if (unsoundRange.within(j - n + 1, j) || unsoundClose.within(j, j)) {
                out.clear(j);
                continue;
            }
            if (high[j] == low[j])
                o[j] = before;
            before = o[j];
        }
    }
    return out;
}

Display williamsDisplay(int n1, int n2, int n3) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}, {QString::number(n3), 11}},
            {},
            ScaleRule::InvertedPercent};
}

} // namespace ind
