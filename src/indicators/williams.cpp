#include "indicators/williams.h"
#include "indicators/kd.h"

namespace ind {

Series williams(BarSpan bars, int n) {
    Series out(bars.count);
    if (n < 1)
        return out;
    const std::vector<Window> windows = highLowWindows(bars, n);
    for (int j = n; j <= bars.count; ++j) {
        const Window& w = windows[size_t(j)];
        if (w.high != w.low)
            out.set(j, (w.high - bars[j].Close) * 100 / (w.high - w.low));
        else if (out.has(j - 1))
            out.set(j, out[j - 1]);
    }
    return out;
}

Display williamsDisplay(int n1, int n2, int n3) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}, {QString::number(n3), 11}},
            {},
            ScaleRule::InvertedPercent};
}

} // namespace ind
