/*
 * Derives the panel's chip-data and activity series from bar fields. Each function fills a 1-based
 * Series bar by bar, with 0 where the divisor is 0. It then clears the bars whose figures it reads
 * that are not sound, through UnsoundBars::clearReaders with the sound checks of those fields.
 * marginUsage and turnover first copy a field into their output through column and divide it there
 * in place.
 */
#include "indicators/chip.h"
#include "indicators/sound_bars.h"

namespace ind {

namespace {

// Copies one field of bars 1..count into out[1..count]. The loops that then
// work on such columns alone are vectorized by the compiler, which the
// fields' 66-byte stride in the bar table prevents.
void column(BarSpan bars, float BarRecord::*field, float* out) {
    for (int i = 1; i <= bars.count(); ++i)
        out[i] = barField(bars[i], field);
}

} // namespace

MarginUsage marginUsage(BarSpan bars, float base) {
    MarginUsage r{Series(bars.count()), Series(bars.count())};
    float *s = r.shortUsage.data(), *m = r.marginUsage.data();
    // !(base > 0) also holds for a NaN base, so that case gives 0 on every bar too.
    if (!(base > 0)) {
        for (int i = 1; i <= bars.count(); ++i)
            s[i] = m[i] = 0.0f;
        return r;
    }
    column(bars, &BarRecord::ShortBal, s);
    column(bars, &BarRecord::MarginBal, m);
    for (int i = 1; i <= bars.count(); ++i) {
        s[i] = s[i] / base;
        m[i] = m[i] / base;
    }
    // Each usage is cleared only by its own balance, so an unsound short balance leaves margin
    // usage standing.
    UnsoundBars(bars, SoundCheck{kShortFigure}).clearReaders(r.shortUsage, 0, 0);
    UnsoundBars(bars, SoundCheck{kMarginFigure}).clearReaders(r.marginUsage, 0, 0);
    return r;
}

Series shortMarginRatio(BarSpan bars) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i)
        s.set(i, bars[i].MarginBal > 0 ? bars[i].ShortBal * 100 / bars[i].MarginBal : 0.0f);
    UnsoundBars(bars, SoundCheck{kShortFigure | kMarginFigure}).clearReaders(s, 0, 0);
    return s;
}

Series foreignHoldChange(BarSpan bars) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i)
        s.set(i, bars[i].ForeignHold - (i > 1 ? bars[i - 1].ForeignHold : 0.0f));
    // The range -1..0 covers both bars that each change reads: the bar itself and the one before
    // it.
    UnsoundBars(bars, SoundCheck{kForeignHoldFigure}).clearReaders(s, -1, 0);
    return s;
}

Series dayTradeShare(BarSpan bars) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i)
        s.set(i, bars[i].Volume != 0 ? bars[i].DayTradeVol * 100 / bars[i].Volume : 0.0f);
    UnsoundBars(bars, SoundCheck{kDayTradeFigure | kVolumeFigure}).clearReaders(s, 0, 0);
    return s;
}

Series turnover(BarSpan bars, float base) {
    Series s(bars.count());
    // Without a positive base, the series is returned as it was constructed.
    if (!(base > 0))
        return s;
    float* o = s.data();
    column(bars, &BarRecord::Volume, o);
    for (int i = 1; i <= bars.count(); ++i)
        o[i] = o[i] / base;
    UnsoundBars(bars, soundVolume).clearReaders(s, 0, 0);
    return s;
}

Series lotsPerTrade(BarSpan bars, bool marketIndex) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i) {
        float v = 0;
        if (bars[i].Trades > 0) {
            // Volume 500 over 100 trades gives 5. For the market index it gives 500.
            v = bars[i].Volume / bars[i].Trades;
            if (marketIndex)
                v *= 100;
        }
        s.set(i, v);
    }
    UnsoundBars(bars, SoundCheck{kVolumeFigure | kTradesFigure}).clearReaders(s, 0, 0);
    return s;
}

} // namespace ind
