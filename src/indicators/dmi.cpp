#include "indicators/dmi.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <cmath>

namespace ind {

Dmi dmi(BarSpan bars, int n) {
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver()) {
        const Dmi kept = dmi(sound.span(), n);
        return {sound.spread(kept.plusDI), sound.spread(kept.minusDI), sound.spread(kept.adx)};
    }
    const int count = bars.count();
    Dmi r{Series(count), Series(count), Series(count)};
    if (n < 1 || count < n + 2)
        return r;
    // Bar j's raw +DM, -DM and true range.
    struct Raw {
        float up, dn, tr;
    };
    auto raw = [&](int j) {
        // The fields copied out of the packed bars: std::max and std::min
        // take references.
        const float high = bars[j].High, low = bars[j].Low;
        const float prevHigh = bars[j - 1].High, prevLow = bars[j - 1].Low, prevClose = bars[j - 1].Close;
        const float u = high - prevHigh, d = prevLow - low;
        return Raw{u > 0 && u > d ? u : 0, d > 0 && d > u ? d : 0,
                   std::max(high, prevClose) - std::min(low, prevClose)};
    };
    float su = 0, sd = 0, st = 0;
    for (int j = 2; j <= n + 1; ++j) {
        const Raw x = raw(j);
        su += x.up;
        sd += x.dn;
        st += x.tr;
    }
    float pu = su / float(n), pd = sd / float(n), pt = st / float(n);
    // The smoothed lines and ADX in one loop, so that their steps, each
    // waiting on the bar before, overlap: ADX sums the DX values of bars
    // n + 2 .. 2n + 1 for its seed and smooths from the bar after.
    const int adxSeed = 2 * n + 1;
    float s = 0, adx = 0;
    for (int j = n + 2; j <= count; ++j) {
        const Raw x = raw(j);
        pu = (float(n - 1) * pu + x.up) / float(n);
        pd = (float(n - 1) * pd + x.dn) / float(n);
        pt = (float(n - 1) * pt + x.tr) / float(n);
        const float di1 = pt != 0 ? pu * 100 / pt : 0;
        const float di2 = pt != 0 ? pd * 100 / pt : 0;
        r.plusDI.set(j, di1);
        r.minusDI.set(j, di2);
        const float dx = di1 + di2 != 0 ? std::fabs(di1 - di2) * 100 / (di1 + di2) : 0;
        if (j > adxSeed) {
            adx = (float(n - 1) * adx + dx) / float(n);
            r.adx.set(j, adx);
        } else {
            s += dx;
            if (j == adxSeed) {
                adx = s / float(n);
                r.adx.set(j, adx);
            }
        }
    }
    return r;
}

Display dmiDisplay() {
    return {{{QStringLiteral("+DI"), 12}, {QStringLiteral("-DI"), 10}, {QStringLiteral("ADX"), 14}},
            {},
            ScaleRule::ZeroToTop};
}

} // namespace ind
