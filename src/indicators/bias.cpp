#include "indicators/bias.h"
#include "indicators/sound_bars.h"
#include "indicators/window_sums.h"

#include <vector>

namespace ind {

namespace {

// `zero` is what a bar whose average is 0 reads (NaN: no value).
Series bias(BarSpan bars, int n, float zero) {
    Series out(bars.count());
    if (n < 1 || n > bars.count())
        return out;
    UnsetVector<float> closes(size_t(bars.count()) + 1);
    float *c = closes.data(), *o = out.data();
    for (int i = 1; i <= bars.count(); ++i)
        c[i] = bars[i].Close;
    orderedWindowSums(c, n, bars.count(), n, o);
    // Every bar's ratio first, a zero average's (a division by 0) then
    // replaced: loops without a branch, which the compiler vectorizes. The
    // closes, once used, keep the averages.
    for (int i = n; i <= bars.count(); ++i) {
        const float a = o[i] / float(n);
        o[i] = c[i] * 100 / a - 100;
        c[i] = a;
    }
    for (int i = n; i <= bars.count(); ++i)
        o[i] = c[i] == 0 ? zero : o[i];
    UnsoundBars(bars, soundClose).clearReaders(out, -(n - 1), 0);
    return out;
}

} // namespace

Series biasPanel(BarSpan bars, int n) { return bias(bars, n, 0); }

Series biasPicture(BarSpan bars, int n) { return bias(bars, n, std::numeric_limits<float>::quiet_NaN()); }

Display biasDisplay(int n1, int n2) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}}, {0}, ScaleRule::SymmetricZero};
}

} // namespace ind
