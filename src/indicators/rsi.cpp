#include "indicators/rsi.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <cmath>

namespace ind {

namespace {

// One period's Wilder averages of the rises and the falls. The loops below
// keep them in locals: stored in memory, each bar's step would also wait
// for the store of the one before.
struct RsiSeed {
    float up = 0, dn = 0;
};

bool rsiValid(BarSpan bars, int n) { return n >= 1 && bars.count() >= n + 2; }

RsiSeed rsiSeed(BarSpan bars, int n) {
    RsiSeed s;
    for (int j = 2; j <= n + 1; ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        if (d > 0)
            s.up += d;
        else
            s.dn += d;
    }
    s.up = s.up / float(n);
    s.dn = s.dn / float(n);
    return s;
}

// Bar j's step of period n, whose close changed by d; returns its RSI.
inline float rsiStep(float& up, float& dn, int n, float d) {
    up = (up * float(n - 1) + std::max(d, 0.0f)) / float(n);
    dn = (dn * float(n - 1) + std::min(d, 0.0f)) / float(n);
    float s = std::fabs(dn) + up;
    if (s == 0)
        s = 1;
    return up / s * 100;
}

} // namespace

Series rsi(BarSpan bars, int n) {
    if (const SoundBars sound(bars, soundClose); sound.passesOver())
        return sound.spread(rsi(sound.span(), n));
    Series out(bars.count());
    if (!rsiValid(bars, n))
        return out;
    auto [up, dn] = rsiSeed(bars, n);
    float* o = out.data();
    for (int j = n + 2; j <= bars.count(); ++j)
        o[j] = rsiStep(up, dn, n, bars[j].Close - bars[j - 1].Close);
    return out;
}

RsiPair rsiPair(BarSpan bars, int n1, int n2) {
    if (const SoundBars sound(bars, soundClose); sound.passesOver()) {
        const RsiPair kept = rsiPair(sound.span(), n1, n2);
        return {sound.spread(kept.first), sound.spread(kept.second)};
    }
    if (!rsiValid(bars, n1) || !rsiValid(bars, n2))
        return {rsi(bars, n1), rsi(bars, n2)};
    // Each bar's smoothing waits on the bar before, so the two periods run
    // in one loop where their steps overlap: the shorter alone until the
    // longer starts, then both.
    RsiPair r{Series(bars.count()), Series(bars.count())};
    const bool firstShorter = n1 <= n2;
    const int ns = firstShorter ? n1 : n2, nl = firstShorter ? n2 : n1;
    float* os = (firstShorter ? r.first : r.second).data();
    float* ol = (firstShorter ? r.second : r.first).data();
    auto [us, ds] = rsiSeed(bars, ns);
    auto [ul, dl] = rsiSeed(bars, nl);
    int j = ns + 2;
    for (; j < nl + 2; ++j)
        os[j] = rsiStep(us, ds, ns, bars[j].Close - bars[j - 1].Close);
    for (; j <= bars.count(); ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        os[j] = rsiStep(us, ds, ns, d);
        ol[j] = rsiStep(ul, dl, nl, d);
    }
    return r;
}

Display rsiDisplay(int n1, int n2) {
    return {{{QStringLiteral("RSI%1").arg(n1), 13}, {QStringLiteral("RSI%1").arg(n2), 14}},
            {20, 40, 60, 80},
            ScaleRule::Percent};
}

} // namespace ind
