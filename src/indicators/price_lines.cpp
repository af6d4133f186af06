/*
 * Derives per-bar price lines from a bar table. pressureSupport and rangeThirds each fill a pair
 * of series and only read the bars. rewriteStyleBars changes the bars in place and reads each
 * bar's predecessor after that one has been rewritten, so it must walk from oldest to newest.
 */
#include "indicators/price_lines.h"
#include "core/sound_figures.h"
#include "indicators/sound_bars.h"
#include "core/tick.h"

#include <algorithm>

namespace ind {

PressureSupport pressureSupport(BarSpan bars, bool altMode) {
    PressureSupport r{Series(bars.count()), Series(bars.count())};
    const SoundCheck sound{kHighFigure | kLowFigure | kCloseFigure | (altMode ? 0u : kOpenFigure)};
    // When the span finds every figure the mode reads sound, no bar is tested one by one.
    const bool tested = !sound.passesAll(bars);
    for (int i = 1; i <= bars.count(); ++i) {
        const BarRecord& b = bars[i];
        if (tested && !sound(b))
            continue;
        if (!altMode) {
            const float d = RoundToTick((b.Open + b.Close + b.High + b.Low) / 4) - b.Low;
            r.pressure.set(i, b.Close + d);
            r.support.set(i, b.Close - d);
        } else {
            // E.g. High 12, Low 8, Close 11: pressure 10, support 9.
            r.pressure.set(i, (b.High - b.Low) / 2 + b.Low);
            r.support.set(i, (b.Close - b.Low) / 3 + b.Low);
        }
    }
    return r;
}

PressureSupport rangeThirds(BarSpan bars) {
    const int count = std::max(bars.count(), 0);
    PressureSupport r{Series(count + 1), Series(count + 1)};
    for (int a = 12; a <= count + 1; ++a) {
        float hh = bars[a - 11].High, ll = bars[a - 11].Low;
        for (int k = a - 10; k <= a - 1; ++k) {
            hh = std::max(hh, float(bars[k].High));
            ll = std::min(ll, float(bars[k].Low));
        }
        // E.g. HH 20 and LL 11 give a range of 9, pressure 17 and support 14.
        r.pressure.set(a, hh - (hh - ll) / 3);
        r.support.set(a, hh - (hh - ll) * 2 / 3);
    }
    // Every window is worked out first, unsound or not; the levels whose bars at offsets -11..-1
    // hold an unsound high or low are cleared afterwards.
    const UnsoundBars unsound(bars, soundHighLow);
    unsound.clearReaders(r.pressure, -11, -1);
    unsound.clearReaders(r.support, -11, -1);
    return r;
}

void rewriteStyleBars(BarRecord* bars, int count, int chartType) {
    if (chartType != 3 && chartType != 4)
        return;
    for (int i = 2; i <= count; ++i) {
        BarRecord& b = bars[i];
        const BarRecord& prev = bars[i - 1];
        // A damaged bar stays as it is, drawn as missing; the bar after it
        // starts afresh from its own figures as the first bar does, so that
        // the damage goes no further.
        if (!soundPrices(b) || !soundPrices(prev))
            continue;
        // c and the new High and Low come from the bar's own figures before any of them is
        // overwritten. prev already holds its rewritten open and close: e.g. prev 10/12 gives o
        // 11, and with High 13, Low 11.5 and Close 12.5 in style 4 the bar becomes 11/13/11/12.5.
        const float c = chartType == 3 ? (b.High + b.Open + b.Low + b.Close) / 4 : b.Close;
        const float o = (prev.Close + prev.Open) / 2;
        const float high = std::max({b.High, o, c});
        const float low = std::min({b.Low, o, c});
        b.Open = o;
        b.High = high;
        b.Low = low;
        b.Close = c;
    }
}

} // namespace ind
