#include "indicators/macd.h"
#include "indicators/sound_bars.h"

#include <algorithm>

namespace ind {

namespace {

// An exponential average fed one value a bar from bar 1 on: the plain mean
// of the first n values at bar n, then smoothed with 2 / (n + 1). Loops keep
// it in a local: stored in memory, each bar's step would also wait for the
// store of the one before.
struct EmaChain {
    explicit EmaChain(int n) : n(n) {}
    // Takes bar j's value; true once the average exists (from bar n on).
    bool step(int j, float x) {
        if (j > n) {
            value = value + (x - value) * 2 / float(n + 1);
            return true;
        }
        sum += x;
        if (j < n)
            return false;
        value = sum / float(n);
        return true;
    }

    int n;
    float sum = 0, value = 0;
};

} // namespace

Series exponentialAverage(const Series& x, int n) {
    if (const SoundBars sound(x); sound.passesOver())
        return sound.spread(exponentialAverage(sound.values(), n));
    const int count = x.count();
    Series e(count);
    if (n < 1 || n > count)
        return e;
    EmaChain c(n);
    for (int j = 1; j <= count; ++j)
        if (c.step(j, x[j]))
            e.set(j, c.value);
    return e;
}

Macd macd(BarSpan bars, int fast, int slow, int signal) {
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver()) {
        const Macd kept = macd(sound.span(), fast, slow, signal);
        return {sound.spread(kept.dif), sound.spread(kept.signal), sound.spread(kept.histogram)};
    }
    const int count = bars.count();
    Macd m{Series(count), Series(count), Series(count)};
    const int start = std::max(fast, slow); // the first bar with both averages
    if (fast < 1 || slow < 1 || signal < 1 || count < start + signal - 1)
        return m;
    // The three averages in one loop, so that each bar's smoothing steps,
    // which wait on the bar before, overlap. The signal starts once
    // `signal` DIF values exist, from those values only: a seed taken
    // earlier would average bars still to come.
    EmaChain ef(fast), es(slow), sig(signal);
    float *dif = m.dif.data(), *sg = m.signal.data(), *hist = m.histogram.data();
    for (int j = 1; j <= count; ++j) {
        const BarRecord& b = bars[j];
        const float di = (b.Low + b.High + b.Close + b.Close) / 4;
        ef.step(j, di);
        es.step(j, di);
        if (j < start)
            continue;
        const float d = ef.value - es.value;
        dif[j] = d;
        if (sig.step(j - start + 1, d)) {
            sg[j] = sig.value;
            hist[j] = d - sig.value;
        }
    }
    return m;
}

Display macdDisplay() {
    return {{{QStringLiteral("DIF"), 14}, {QStringLiteral("MACD"), 11}, {QStringLiteral("-"), 12}},
            {0},
            ScaleRule::SymmetricZero};
}

} // namespace ind
