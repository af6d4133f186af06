#include "indicators/chip.h"

namespace ind {

MarginUsage marginUsage(BarSpan bars, float base) {
    MarginUsage r{Series(bars.count), Series(bars.count)};
    for (int i = 1; i <= bars.count; ++i) {
        r.shortUsage.set(i, base > 0 ? bars[i].ShortBal / base : 0.0f);
        r.marginUsage.set(i, base > 0 ? bars[i].MarginBal / base : 0.0f);
    }
    return r;
}

Series shortMarginRatio(BarSpan bars) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].MarginBal > 0 ? bars[i].ShortBal * 100 / bars[i].MarginBal : 0.0f);
    return s;
}

Series foreignHoldChange(BarSpan bars) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].ForeignHold - (i > 1 ? bars[i - 1].ForeignHold : 0.0f));
    return s;
}

Series dayTradeShare(BarSpan bars) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].Volume != 0 ? bars[i].DayTradeVol * 100 / bars[i].Volume : 0.0f);
    return s;
}

Series turnover(BarSpan bars, float base) {
    Series s(bars.count);
    if (!(base > 0))
        return s;
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].Volume / base);
    return s;
}

Series lotsPerTrade(BarSpan bars, bool marketIndex) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i) {
        float v = 0;
        if (bars[i].Trades > 0) {
            v = bars[i].Volume / bars[i].Trades;
            if (marketIndex)
                v *= 100;
        }
        s.set(i, v);
    }
    return s;
}

} // namespace ind
