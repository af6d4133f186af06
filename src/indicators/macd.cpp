#include "indicators/macd.h"

#include <algorithm>

namespace ind {

Series exponentialAverage(const Series& x, int n) {
    const int count = x.count();
    Series e(count);
    if (n < 1 || n > count)
        return e;
    float sum = 0;
    for (int j = 1; j <= n; ++j)
        sum += x[j];
    float prev = sum / float(n);
    e.set(n, prev);
    for (int j = n + 1; j <= count; ++j) {
        prev = prev + (x[j] - prev) * 2 / float(n + 1);
        e.set(j, prev);
    }
    return e;
}

Macd macd(BarSpan bars, int fast, int slow, int signal) {
    const int count = bars.count;
    Macd m{Series(count), Series(count), Series(count)};
    const int start = std::max(fast, slow); // the first bar with both averages
    if (fast < 1 || slow < 1 || signal < 1 || count < start + signal - 1)
        return m;
    Series di(count);
    for (int j = 1; j <= count; ++j) {
        const BarRecord& b = bars[j];
        di.set(j, (b.Low + b.High + b.Close + b.Close) / 4);
    }
    const Series ef = exponentialAverage(di, fast);
    const Series es = exponentialAverage(di, slow);
    for (int j = start; j <= count; ++j)
        m.dif.set(j, ef[j] - es[j]);
    // The signal starts once `signal` DIF values exist, from those values
    // only: a seed taken earlier would average bars still to come.
    const int seedBar = start + signal - 1;
    float sum = 0;
    for (int j = start; j <= seedBar; ++j)
        sum += m.dif[j];
    float sig = sum / float(signal);
    m.signal.set(seedBar, sig);
    for (int j = seedBar + 1; j <= count; ++j) {
        sig = sig + (m.dif[j] - sig) * 2 / float(signal + 1);
        m.signal.set(j, sig);
    }
    for (int j = seedBar; j <= count; ++j)
        m.histogram.set(j, m.dif[j] - m.signal[j]);
    return m;
}

Display macdDisplay() {
    return {{{QStringLiteral("DIF"), 14}, {QStringLiteral("MACD"), 11}, {QStringLiteral("-"), 12}},
            {0},
            ScaleRule::SymmetricZero};
}

} // namespace ind
