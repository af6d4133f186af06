// The chart's series are computed many bars at a time (window sums side by
// side, recurrences run together, ratios in loops of their own); these
// tests hold each to a plain bar-by-bar computation, bit for bit, on random
// bars full of ties, zeros of both signs, infinities and NaN. The plain
// computations take a figure that is not sound as the series do: one with a
// carried state runs over the other bars alone, a value read from a window
// has none where the window holds one.
#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/dmi.h"
#include "indicators/institutional.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"
#include "identical.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ind;

namespace {

// The plain computations, one bar (and one window) at a time.

bool sound(float x) { return std::isfinite(x) && std::fabs(x) <= 1e30f; }
// A bar counts for the price indicators only if its high, low and close are all finite and at most
// 1e30 in size.
bool soundHlc(const BarRecord& b) { return sound(b.High) && sound(b.Low) && sound(b.Close); }
bool soundC(const BarRecord& b) { return sound(b.Close); }

// The bars that pass a check, as a table of their own, and where each was.
struct Kept {
    // Index 0 of both vectors is a placeholder, so kept bar k sits at rows[k] and came from
    // original bar at[k].
    std::vector<BarRecord> rows{1};
    std::vector<int> at{0};
    BarSpan span() const { return checkedSpan(rows.data(), int(rows.size()) - 1); }
    // Spreads a series computed on the kept bars back to the original positions. Bars that were
    // dropped get no value.
    Series back(const Series& s, int count) const {
        Series out(count);
        for (int k = 1; k <= s.count(); ++k)
            if (s.has(k))
                out.set(at[size_t(k)], s[k]);
        return out;
    }
};
// Keeps the bars that pass check in their original order. Because every kept bar passes, a second
// keep on the result drops nothing, which ends the recursion in the plain RSI, MACD, DMI and KD
// computations.
Kept keep(BarSpan bars, bool (*check)(const BarRecord&)) {
    Kept k;
    for (int i = 1; i <= bars.count(); ++i)
        if (check(bars[i])) {
            k.rows.push_back(bars[i]);
            k.at.push_back(i);
        }
    return k;
}

// Whether bars from..to hold a figure that is not sound.
bool holdsUnsound(BarSpan bars, int from, int to, float BarRecord::*field) {
    for (int k = std::max(from, 1); k <= to; ++k)
        if (!sound(bars[k].*field))
            return true;
    return false;
}

// The line is computed one bar at a time: close minus the close n bars back for momentum, or the
// percent change for the oscillator. The average is a plain m-bar mean of that line.
WithAverage refWithAverage(BarSpan bars, int n, int m, bool oscillator) {
    WithAverage r{Series(bars.count()), Series(bars.count())};
    if (n < 1)
        return r;
    for (int j = n + 1; j <= bars.count(); ++j) {
        const float c = bars[j].Close, earlier = bars[j - n].Close;
        // A bar gets no line value if either close is unsound. The oscillator also skips an
        // earlier close of zero, for example closes 4 then 5 give 5*100/4-100 = 25.
        if (!sound(c) || !sound(earlier))
            continue;
        if (!oscillator)
            r.line.set(j, c - earlier);
        else if (earlier != 0)
            r.line.set(j, c * 100 / earlier - 100);
    }
    if (m < 1)
        return r;
    // The first average bar is n + m + 1. Any window with a missing line value gets no average
    // rather than a partial one.
    for (int j = n + m + 1; j <= bars.count(); ++j) {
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

// BIAS is the close's percent distance from the n-bar mean of closes. For example, closes 4 and 6
// with n = 2 give 6*100/5-100 = 20. The window is skipped whole if any close in it is unsound.
Series refBias(BarSpan bars, int n, bool panel) {
    Series out(bars.count());
    if (n < 1)
        return out;
    for (int i = n; i <= bars.count(); ++i) {
        if (holdsUnsound(bars, i - n + 1, i, &BarRecord::Close))
            continue;
        float sum = 0;
        for (int k = i - n + 1; k <= i; ++k)
            sum += bars[k].Close;
        const float a = sum / float(n);
        // With a zero mean the panel shows 0, while the picture shows nothing.
        if (a != 0)
            out.set(i, bars[i].Close * 100 / a - 100);
        else if (panel)
            out.set(i, 0);
    }
    return out;
}

Series refRsi(BarSpan bars, int n) {
    // If any close is unsound, RSI is computed over the sound bars alone and mapped back, so the
    // smoothing carries across the gaps.
    if (const Kept k = keep(bars, soundC); k.span().count() < bars.count())
        return k.back(refRsi(k.span(), n), bars.count());
    Series out(bars.count());
    // One change seeds n bars and another starts the output, so at least n + 2 bars are needed and
    // the first value is at bar n + 2.
    if (n < 1 || bars.count() < n + 2)
        return out;
    float up = 0, dn = 0;
    // Rises and falls over bars 2..n+1 seed the two averages; dn is kept as a negative sum. For
    // example, n = 2 with closes 1,2,1,3 seeds up = 0.5 and dn = -0.5. Bar 4 then gives up 1.25,
    // dn -0.25 and RSI 1.25/1.5*100 = 83.33.
    for (int j = 2; j <= n + 1; ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        if (d > 0)
            up += d;
        else
            dn += d;
    }
    up = up / float(n);
    dn = dn / float(n);
    for (int j = n + 2; j <= bars.count(); ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        up = (up * float(n - 1) + std::max(d, 0.0f)) / float(n);
        dn = (dn * float(n - 1) + std::min(d, 0.0f)) / float(n);
        // When neither side has moved, the divisor becomes 1 so the bar reads 0 instead of
        // dividing by zero.
        float s = std::fabs(dn) + up;
        if (s == 0)
            s = 1;
        out.set(j, up / s * 100);
    }
    return out;
}

// The EMA runs over the sound values alone, compacted in order, and is written back at their
// original bars. It is seeded with the plain mean of the first n of them and then weighted by
// 2/(n+1).
Series refEma(const Series& all, int n) {
    std::vector<int> at{0};
    for (int j = 1; j <= all.count(); ++j)
        if (sound(all[j]))
            at.push_back(j);
    Series x(int(at.size()) - 1);
    for (int k = 1; k <= x.count(); ++k)
        x.set(k, all[at[size_t(k)]]);
    const int count = x.count();
    Series e(count);
    // A period longer than the number of sound values gives an all-empty series of the input's
    // length.
    if (n < 1 || n > count)
        return Series(all.count());
    float sum = 0;
    for (int j = 1; j <= n; ++j)
        sum += x[j];
    float prev = sum / float(n);
    e.set(n, prev);
    for (int j = n + 1; j <= count; ++j) {
        prev = prev + (x[j] - prev) * 2 / float(n + 1);
        e.set(j, prev);
    }
    Series out(all.count());
    for (int k = 1; k <= count; ++k)
        if (e.has(k))
            out.set(at[size_t(k)], e[k]);
    return out;
}

Macd refMacd(BarSpan bars, int fast, int slow, int signal) {
    // Bars with any unsound high, low or close are dropped and the whole MACD is computed on the
    // rest, then mapped back.
    if (const Kept k = keep(bars, soundHlc); k.span().count() < bars.count()) {
        const Macd m = refMacd(k.span(), fast, slow, signal);
        return {k.back(m.dif, bars.count()), k.back(m.signal, bars.count()), k.back(m.histogram, bars.count())};
    }
    const int count = bars.count();
    Macd m{Series(count), Series(count), Series(count)};
    const int start = std::max(fast, slow);
    // The signal needs signal values of DIF, which starts at the slower period. With 5, 3 and 2,
    // for example, DIF starts at bar 5 and the first signal and histogram are at bar 6.
    if (fast < 1 || slow < 1 || signal < 1 || count < start + signal - 1)
        return m;
    Series di(count);
    for (int j = 1; j <= count; ++j)
        di.set(j, (bars[j].Low + bars[j].High + bars[j].Close + bars[j].Close) / 4);
    const Series ef = refEma(di, fast), es = refEma(di, slow);
    for (int j = start; j <= count; ++j)
        m.dif.set(j, ef[j] - es[j]);
    // The signal is seeded with the plain mean of the first signal DIF values, ending at seedBar,
    // and then smoothed with 2/(signal+1).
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

Dmi refDmi(BarSpan bars, int n) {
    // Like MACD, DMI drops bars with an unsound high, low or close and runs over the rest.
    if (const Kept k = keep(bars, soundHlc); k.span().count() < bars.count()) {
        const Dmi m = refDmi(k.span(), n);
        return {k.back(m.plusDI, bars.count()), k.back(m.minusDI, bars.count()), k.back(m.adx, bars.count())};
    }
    const int count = bars.count();
    Dmi r{Series(count), Series(count), Series(count)};
    if (n < 1 || count < n + 2)
        return r;
    std::vector<float> up(size_t(count) + 1), dn(size_t(count) + 1), tr(size_t(count) + 1), dx(size_t(count) + 1);
    for (int j = 2; j <= count; ++j) {
        const BarRecord &b = bars[j], &p = bars[j - 1];
        const float u = b.High - p.High, d = p.Low - b.Low;
        // Only the larger of the two directional moves counts, and only when positive; a tie gives
        // 0 to both.
        up[size_t(j)] = u > 0 && u > d ? u : 0;
        dn[size_t(j)] = d > 0 && d > u ? d : 0;
        // The true range spans the bar's high and low extended to the previous close.
        tr[size_t(j)] = std::max(float(b.High), float(p.Close)) - std::min(float(b.Low), float(p.Close));
    }
    float su = 0, sd = 0, st = 0;
    for (int j = 2; j <= n + 1; ++j) {
        su += up[size_t(j)];
        sd += dn[size_t(j)];
        st += tr[size_t(j)];
    }
    // The seeds cover bars 2..n+1 and are not output. The first smoothing step and the first DI
    // are at bar n+2.
    float pu = su / float(n), pd = sd / float(n), pt = st / float(n);
    for (int j = n + 2; j <= count; ++j) {
        pu = (float(n - 1) * pu + up[size_t(j)]) / float(n);
        pd = (float(n - 1) * pd + dn[size_t(j)]) / float(n);
        pt = (float(n - 1) * pt + tr[size_t(j)]) / float(n);
        const float di1 = pt != 0 ? pu * 100 / pt : 0;
        const float di2 = pt != 0 ? pd * 100 / pt : 0;
        r.plusDI.set(j, di1);
        r.minusDI.set(j, di2);
        // A bar where both DIs are 0 gives DX 0.
        dx[size_t(j)] = di1 + di2 != 0 ? std::fabs(di1 - di2) * 100 / (di1 + di2) : 0;
    }
    // ADX averages n DX values starting at n+2, so it needs 2n+1 bars. Its seed sits at bar 2n+1
    // and later bars are smoothed the same way as the DIs.
    if (count < 2 * n + 1)
        return r;
    float s = 0;
    for (int j = n + 2; j <= 2 * n + 1; ++j)
        s += dx[size_t(j)];
    float adx = s / float(n);
    r.adx.set(2 * n + 1, adx);
    for (int j = 2 * n + 2; j <= count; ++j) {
        adx = (float(n - 1) * adx + dx[size_t(j)]) / float(n);
        r.adx.set(j, adx);
    }
    return r;
}

KD refKd(BarSpan bars, int n) {
    // KD also drops bars with an unsound high, low or close and runs over the rest.
    if (const Kept k = keep(bars, soundHlc); k.span().count() < bars.count()) {
        const KD m = refKd(k.span(), n);
        return {k.back(m.k, bars.count()), k.back(m.d, bars.count()), k.back(m.j, bars.count())};
    }
    KD r{Series(bars.count()), Series(bars.count()), Series(bars.count())};
    if (n < 1)
        return r;
    // K and D start from 50. On a flat window rsv keeps its last value, which is 0 before any
    // range is seen. For example, an rsv of 80 on the first bar gives K = (80+100)/3 = 60, D =
    // 53.33 and J = 73.33.
    float kPrev = 50, dPrev = 50, rsv = 0;
    for (int i = n; i <= bars.count(); ++i) {
        const Window w = highLowWindow(bars, i, n);
        if (w.high != w.low)
            rsv = (bars[i].Close - w.low) * 100 / (w.high - w.low);
        const float k = (rsv + 2 * kPrev) / 3;
        const float d = (k + 2 * dPrev) / 3;
        r.k.set(i, k);
        r.d.set(i, d);
        r.j.set(i, 3 * k - 2 * d);
        kPrev = k;
        dPrev = d;
    }
    return r;
}

MarginUsage refMarginUsage(BarSpan bars, float base) {
    MarginUsage r{Series(bars.count()), Series(bars.count())};
    for (int i = 1; i <= bars.count(); ++i) {
        // When base is not positive, NaN included, every bar gets 0. Otherwise only bars with a
        // sound balance get the balance divided by base.
        if (!(base > 0) || sound(bars[i].ShortBal))
            r.shortUsage.set(i, base > 0 ? bars[i].ShortBal / base : 0.0f);
        if (!(base > 0) || sound(bars[i].MarginBal))
            r.marginUsage.set(i, base > 0 ? bars[i].MarginBal / base : 0.0f);
    }
    return r;
}

Series refTurnover(BarSpan bars, float base) {
    Series s(bars.count());
    // A base that is not positive, NaN included, leaves turnover empty.
    if (base > 0)
        for (int i = 1; i <= bars.count(); ++i)
            if (sound(bars[i].Volume))
                s.set(i, bars[i].Volume / base);
    return s;
}

Series refWilliams(BarSpan bars, int n) {
    Series out(bars.count());
    if (n < 1)
        return out;
    // A flat window takes the last value before it.
    int last = 0;
    // last is the previous bar that was evaluated, whether or not it got a value. A flat run at
    // the start therefore stays empty, and skipped bars never move last.
    for (int j = n; j <= bars.count(); ++j) {
        // A bar is skipped if any high or low in its window, or its own close, is unsound.
        if (holdsUnsound(bars, j - n + 1, j, &BarRecord::High) || holdsUnsound(bars, j - n + 1, j, &BarRecord::Low) ||
            !sound(bars[j].Close))
            continue;
        const Window w = highLowWindow(bars, j, n);
        if (w.high != w.low)
            out.set(j, (w.high - bars[j].Close) * 100 / (w.high - w.low));
        else if (last && out.has(last))
            out.set(j, out[last]);
        last = j;
    }
    return out;
}

// Running sums start at firstBar and are held in double. Rows 1 to 3 take the three net figures in
// the order they are read, and row 4 takes their sum. Bars before firstBar keep 0.
InstTotals refInstitutional(BarSpan bars, int firstBar) {
    InstTotals t;
    // Clamps a negative bar count so the rows still have their index 0.
    const int count = std::max(bars.count(), 0);
    for (int c = 1; c <= 4; ++c)
        t.total[c].assign(size_t(count) + 1, 0.0);
    double f = 0, tr = 0, dl = 0;
    const double none = std::nan("");
    for (int j = std::max(firstBar, 1); j <= count; ++j) {
        const bool fs = sound(bars[j].ForeignNet), ts = sound(bars[j].TrustNet), ds = sound(bars[j].DealerNet);
        if (fs)
            f += double(bars[j].ForeignNet);
        if (ts)
            tr += double(bars[j].TrustNet);
        if (ds)
            dl += double(bars[j].DealerNet);
        // An unsound figure is left out of its sum and makes that row NaN at the bar. The sum row
        // is NaN if any of the three is unsound. NaN bars are left out of the extremes.
        const double v[5] = {0, fs ? f : none, ts ? tr : none, ds ? dl : none, fs && ts && ds ? f + tr + dl : none};
        for (int c = 1; c <= 4; ++c) {
            t.total[c][size_t(j)] = v[c];
            if (std::isnan(v[c]))
                continue;
            t.low[c] = std::min(t.low[c], v[c]);
            t.high[c] = std::max(t.high[c], v[c]);
        }
    }
    return t;
}

// Compares bit patterns, so +0 and -0 differ, while NaNs with the same bits count as equal.
void expectSameBits(double got, double want, const std::string& what) {
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << what << ": " << got << " vs " << want;
}

// A price on a coarse grid (many ties and zero ranges), now and then a zero
// of either sign, an infinity, a NaN or a huge value.
float randomPrice(std::mt19937& rng, bool special) {
    // Plain prices are 0 to 6 in steps of 0.5. When special is set, about 6 in 100 calls instead
    // give one of six odd values.
    const int grid = int(rng() % 13);
    if (!special || rng() % 100 >= 6)
        return float(grid) / 2;
    switch (rng() % 6) {
    case 0:
        return 0.0f;
    case 1:
        return -0.0f;
    case 2:
        return std::numeric_limits<float>::infinity();
    case 3:
        return -std::numeric_limits<float>::infinity();
    case 4:
        return std::nanf("");
    default:
        return 3e38f;
    }
}

// Each bar is built from values taken from the shared generator. The order of draws therefore
// fixes every later bar and period.
std::vector<BarRecord> randomBars(std::mt19937& rng, int count, bool special, bool flat) {
    std::vector<BarRecord> rows(size_t(count) + 1);
    for (int i = 1; i <= count; ++i) {
        BarRecord& b = rows[size_t(i)];
        if (flat) { // every price the same: zero ranges and no changes
            b.High = b.Low = b.Close = 5;
        } else {
            const float a = randomPrice(rng, special), c = randomPrice(rng, special);
            // High and low widen the two prices by 0, 0.25 or 0.5, so ranges of zero still occur.
            b.High = std::max(a, c) + float(rng() % 3) / 4;
            b.Low = std::min(a, c) - float(rng() % 3) / 4;
            b.Close = randomPrice(rng, special);
        }
        // About one foreign figure in seven is multiplied by 1e30, which puts most such values
        // past the sound limit.
        b.ForeignNet = float(int(rng() % 2001) - 1000) * (rng() % 7 == 0 ? 1e30f : 1.25f);
        b.TrustNet = rng() % 9 == 0 ? -0.0f : float(int(rng() % 201) - 100);
        b.Volume = randomPrice(rng, special) * 1000;
        b.ShortBal = randomPrice(rng, special);
        b.MarginBal = randomPrice(rng, special);
        // Dealer figures are thirds. When special is set, about one in 40 is a random price, which
        // may be an odd value.
        b.DealerNet = special && rng() % 40 == 0 ? randomPrice(rng, true) : float(int(rng() % 201) - 100) / 3;
    }
    return rows;
}

TEST(ReferenceSeries, MatchThePlainComputationsBitForBit) {
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 500; ++round) {
        // Rounds 0 to 3 use exactly 0 to 3 bars, and later rounds draw up to 159.
        const int count = round < 4 ? round : int(rng() % 160);
        // Two rounds in three include odd values, and rounds 7, 32, 57 and so on are flat.
        const bool special = round % 3 != 0, flat = round % 25 == 7;
        const std::vector<BarRecord> rows = randomBars(rng, count, special, flat);
        const BarSpan bars = checkedSpan(rows.data(), count);
        // The periods cover negative, zero and one, values around the bar count and four random
        // ones. m and third are drawn from the same list.
        std::vector<int> periods = {-3, 0, 1, 2, count - 1, count, count + 1, count + 7};
        for (int k = 0; k < 4; ++k)
            periods.push_back(1 + int(rng() % unsigned(std::max(count, 1))));
        for (int n : periods) {
            const int m = periods[rng() % periods.size()], third = periods[rng() % periods.size()];
            const std::string what = "round " + std::to_string(round) + ", " + std::to_string(count) + " bars, n " +
                                     std::to_string(n) + ", m " + std::to_string(m) + ", third " +
                                     std::to_string(third);
            const WithAverage mom = momentum(bars, n, m), momRef = refWithAverage(bars, n, m, false);
            expectIdentical(mom.line, momRef.line, "MTM " + what);
            expectIdentical(mom.average, momRef.average, "MTM average " + what);
            const WithAverage osc = priceOscillator(bars, n, m), oscRef = refWithAverage(bars, n, m, true);
            expectIdentical(osc.line, oscRef.line, "OSC " + what);
            expectIdentical(osc.average, oscRef.average, "OSC average " + what);
            expectIdentical(biasPanel(bars, n), refBias(bars, n, true), "BIAS panel " + what);
            expectIdentical(biasPicture(bars, n), refBias(bars, n, false), "BIAS picture " + what);
            expectIdentical(rsi(bars, n), refRsi(bars, n), "RSI " + what);
            const RsiPair pair = rsiPair(bars, n, m);
            expectIdentical(pair.first, refRsi(bars, n), "RSI pair first " + what);
            expectIdentical(pair.second, refRsi(bars, m), "RSI pair second " + what);
            const Series wp = closes(bars);
            expectIdentical(exponentialAverage(wp, n), refEma(wp, n), "EMA " + what);
            const Macd macdGot = macd(bars, n, m, third), macdRef = refMacd(bars, n, m, third);
            expectIdentical(macdGot.dif, macdRef.dif, "DIF " + what);
            expectIdentical(macdGot.signal, macdRef.signal, "MACD signal " + what);
            expectIdentical(macdGot.histogram, macdRef.histogram, "MACD histogram " + what);
            const Dmi dmiGot = dmi(bars, n), dmiRef = refDmi(bars, n);
            expectIdentical(dmiGot.plusDI, dmiRef.plusDI, "+DI " + what);
            expectIdentical(dmiGot.minusDI, dmiRef.minusDI, "-DI " + what);
            expectIdentical(dmiGot.adx, dmiRef.adx, "ADX " + what);
            const KD kd = kdChart(bars, n), kdRef = refKd(bars, n);
            expectIdentical(kd.k, kdRef.k, "K " + what);
            expectIdentical(kd.d, kdRef.d, "D " + what);
            expectIdentical(kd.j, kdRef.j, "J " + what);
            expectIdentical(williams(bars, n), refWilliams(bars, n), "%R " + what);
            // Subtracting 1 lets base be negative, zero, NaN or infinite as well as positive.
            const float base = randomPrice(rng, special) - 1;
            const MarginUsage usage = marginUsage(bars, base), usageRef = refMarginUsage(bars, base);
            expectIdentical(usage.shortUsage, usageRef.shortUsage, "short usage " + what);
            expectIdentical(usage.marginUsage, usageRef.marginUsage, "margin usage " + what);
            expectIdentical(turnover(bars, base), refTurnover(bars, base), "turnover " + what);
            // n doubles as the first bar on screen for the institutional totals.
            const InstTotals inst = institutionalTotals(bars, n), instRef = refInstitutional(bars, n);
            for (int c = 1; c <= 4; ++c) {
                const std::string row = "institutional row " + std::to_string(c) + ", " + what;
                ASSERT_EQ(inst.total[c].size(), instRef.total[c].size()) << row;
                for (size_t j = 0; j < instRef.total[c].size(); ++j)
                    expectSameBits(inst.total[c][j], instRef.total[c][j], row + " bar " + std::to_string(j));
                expectSameBits(inst.low[c], instRef.low[c], "low, " + row);
                expectSameBits(inst.high[c], instRef.high[c], "high, " + row);
            }
        }
    }
}

} // namespace
