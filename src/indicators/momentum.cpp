#include "indicators/momentum.h"

namespace ind {

namespace {

template <typename F>
WithAverage withAverage(BarSpan bars, int n, int m, F value) {
    WithAverage r{Series(bars.count), Series(bars.count)};
    if (n < 1)
        return r;
    for (int j = n + 1; j <= bars.count; ++j) {
        float v;
        if (value(bars[j].Close, bars[j - n].Close, v))
            r.line.set(j, v);
    }
    if (m < 1)
        return r;
    for (int j = n + m + 1; j <= bars.count; ++j) {
        float sum = 0;
        bool whole = true;
        for (int k = j - m + 1; k <= j && whole; ++k) {
            whole = r.line.has(k);
            if (whole)
                sum += r.line[k];
        }
        if (whole)
            r.average.set(j, sum / float(m));
    }
    return r;
}

} // namespace

WithAverage momentum(BarSpan bars, int n, int m) {
    return withAverage(bars, n, m, [](float c, float earlier, float& v) {
        v = c - earlier;
        return true;
    });
}

WithAverage priceOscillator(BarSpan bars, int n, int m) {
    return withAverage(bars, n, m, [](float c, float earlier, float& v) {
        if (earlier == 0)
            return false;
        v = c * 100 / earlier - 100;
        return true;
    });
}

Series volumeRatio(BarSpan bars, int n) {
    Series out(bars.count);
    if (n < 1)
        return out;
    for (int j = n + 1; j <= bars.count; ++j) {
        float up = 0, flat = 0, down = 0;
        for (int k = j - n + 1; k <= j; ++k) {
            const float d = bars[k].Close - bars[k - 1].Close;
            (d > 0 ? up : d == 0 ? flat : down) += bars[k].Volume;
        }
        const float below = down + flat / 2;
        out.set(j, below != 0 ? (up + flat / 2) * 100 / below : 0);
    }
    return out;
}

Series midPrice(BarSpan bars) {
    Series out(bars.count);
    for (int j = 1; j <= bars.count; ++j)
        out.set(j, bars[j].Close - (bars[j].High + bars[j].Low) / 2);
    return out;
}

Display momentumDisplay(int line, int average) {
    return {{{QString::number(line), 10}, {QString::number(average), 14}}, {0}, ScaleRule::SymmetricZero};
}

Display volumeRatioDisplay(int n1, int n2) {
    return {{{QString::number(n1), 13}, {QString::number(n2), 14}}, {}, ScaleRule::Range};
}

Display midPriceDisplay() { return {{{QStringLiteral("中價"), 12}}, {0}, ScaleRule::SymmetricZero}; }

} // namespace ind
