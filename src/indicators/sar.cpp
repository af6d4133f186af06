#include "indicators/sar.h"
#include "indicators/kd.h"
#include "runtime/format.h"

#include <algorithm>
#include <cmath>

namespace ind {

Sar parabolicSar(BarSpan bars, int start, int n, float afStart, float afMax) {
    Sar r;
    r.level = Series(bars.count);
    r.rising.assign(size_t(std::max(bars.count, 0)) + 1, 0);
    if (n < 1 || n >= bars.count)
        return r;
    r.log.reserve(bars.count + bars.count / 4);
    float af = afStart, sar = 0;
    bool rising = false;
    for (int j = std::max({start, n, 1}); j <= bars.count; ++j) {
        const Window w = highLowWindow(bars, j, n);
        const BarRecord& b = bars[j];
        if (j == std::max({start, n, 1})) {
            // The close nearer the high starts a rising trend; a tie falls.
            rising = std::fabs(b.Close - w.low) > std::fabs(w.high - b.Close);
            sar = rising ? w.low : w.high;
        } else if (rising) {
            if (b.High == w.high && af < afMax) {
                af += 0.02f;
                r.log << QStringLiteral("--up AF:") + rt::SingleText(af);
            }
            sar = sar + (bars[j - 1].High - sar) * af;
            if (sar > bars[j - 1].Low || sar > b.Low) {
                sar = w.high;
                af = 0.02f;
                rising = false;
            }
        } else {
            if (b.Low == w.low && af < afMax) {
                af += 0.02f;
                r.log << QStringLiteral("--dn AF:") + rt::SingleText(af);
            }
            sar = sar - (sar - bars[j - 1].Low) * af;
            if (sar < bars[j - 1].High || sar < b.High) {
                sar = w.low;
                af = 0.02f;
                rising = true;
            }
        }
        r.level.set(j, sar);
        r.rising[size_t(j)] = rising;
        // The bar number as Format(j, "00:") writes it, without parsing the
        // pattern for every bar of every repaint.
        r.log << QString::number(j).rightJustified(2, u'0') + u':' + rt::SingleText(sar) +
                     (rising ? QStringLiteral(" U") : QStringLiteral(" D"));
    }
    return r;
}

} // namespace ind
