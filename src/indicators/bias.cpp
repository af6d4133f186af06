#include "indicators/bias.h"

namespace ind {

namespace {

template <typename OnZero>
Series bias(BarSpan bars, int n, OnZero onZero) {
    Series out(bars.count);
    if (n < 1)
        return out;
    for (int i = n; i <= bars.count; ++i) {
        float sum = 0;
        for (int k = i - n + 1; k <= i; ++k)
            sum += bars[k].Close;
        const float a = sum / float(n);
        if (a == 0)
            onZero(out, i);
        else
            out.set(i, bars[i].Close * 100 / a - 100);
    }
    return out;
}

} // namespace

Series biasPanel(BarSpan bars, int n) {
    return bias(bars, n, [](Series& s, int i) { s.set(i, 0); });
}

Series biasPicture(BarSpan bars, int n) {
    return bias(bars, n, [](Series& s, int i) { s.clear(i); });
}

Display biasDisplay(int n1, int n2) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}}, {0}, ScaleRule::SymmetricZero};
}

} // namespace ind
