#include "indicators/screening_series.h"

#include "indicators/macd.h"
#include "indicators/rsi.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ind {

namespace {

// The single a formula's result is kept in.
inline float single(double x) { return float(x); }

} // namespace

ScreenAverage screenAverage(const BarRecord* bars, int r, int n, float BarRecord::*field) {
    ScreenAverage a;
    if (n < 1 || r < n)
        return a;
    // A window holding a figure that is not sound has no average.
    float sum = 0;
    bool soundBefore = true; // bars r-n+1 .. r-1
    for (int i = r; i > r - n; --i) {
        const float x = barField(bars[i], field);
        sum = single(double(sum) + x);
        soundBefore = soundBefore && (i == r || soundFigure(x));
    }
    const float newest = barField(bars[r], field);
    if (soundBefore && soundFigure(newest))
        a.now = single(double(sum) / n);
    if (r > n && soundBefore && soundFigure(barField(bars[r - n], field))) {
        a.prev = single((double(sum) - newest + barField(bars[r - n], field)) / n);
        // A newest bar far above the others swallowed them in the single sum;
        // taking it out again does not bring them back, so the window before
        // it is added up on its own; so is it when the newest is no sound
        // figure at all. (Sound closes are never 64 times their window's
        // mean, and whole lots add up exactly either way.)
        if (!soundFigure(newest) || std::fabs(newest) > 64.0f * std::fabs(*a.prev)) {
            float before = 0;
            for (int i = r - 1; i >= r - n; --i)
                before = single(double(before) + barField(bars[i], field));
            a.prev = single(double(before) / n);
        }
    }
    return a;
}

ScreenRsi screenRsi(BarSpan bars, int n) {
    // The chart's RSI, run only up to r.
    const int r = bars.count();
    ScreenRsi out;
    const Series x = rsi(bars, n);
    if (x.has(r))
        out.now = x[r];
    if (r - 1 >= n + 2 && x.has(r - 1))
        out.prev = x[r - 1];
    return out;
}

ScreenKd screenKd(BarSpan bars, int n) {
    const int r = bars.count();
    // Bars whose high, low or close is not sound are passed over: the walk
    // runs over the others alone, and a damaged reference bar has no value.
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver())
        return soundHighLowClose(bars[r]) ? screenKd(sound.span(), n) : ScreenKd{};
    ScreenKd out;
    if (n < 1 || r <= 10 || r < n)
        return out;
    float k = 50, d = 50, kMinusD = 0, j = 0;
    bool stepped = false; // K and D hold a computed value, not the start of 50
    for (int i = n; i <= r; ++i) {
        float hh = bars[i - n + 1].High, ll = bars[i - n + 1].Low;
        for (int x = i - n + 2; x <= i; ++x) {
            hh = std::max(hh, float(bars[x].High));
            ll = std::min(ll, float(bars[x].Low));
        }
        if (hh == ll) {
            k = d = kMinusD = j = 0;
        } else {
            if (stepped) {
                out.kPrev = k;
                out.dPrev = d;
            }
            const float rsv = single((double(bars[i].Close) - ll) * 100 / (double(hh) - ll));
            k = single((2.0 * k + rsv) / 3);
            d = single((2.0 * d + k) / 3);
            kMinusD = single(double(k) - d);
            j = single(3.0 * k - 2.0 * d);
        }
        stepped = true;
    }
    out.k = k;
    out.d = d;
    out.kMinusD = kMinusD;
    out.j = j;
    return out;
}

ScreenMacd screenMacd(BarSpan bars, int fast, int slow, int signal) {
    // The chart's MACD run only up to r, read when every value of the last
    // three bars exists.
    const int r = bars.count();
    ScreenMacd out;
    if (fast < 1 || slow < 1 || signal < 1 || r <= std::max(fast, slow) + signal)
        return out;
    const Macd m = macd(bars, fast, slow, signal);
    auto value = [](const Series& s, int i) { return s.has(i) ? Opt(s[i]) : std::nullopt; };
    out.dif = value(m.dif, r);
    out.difPrev = value(m.dif, r - 1);
    out.sig = value(m.signal, r);
    out.sigPrev = value(m.signal, r - 1);
    out.hist = value(m.histogram, r);
    out.histPrev = value(m.histogram, r - 1);
    out.histPrev2 = value(m.histogram, r - 2);
    return out;
}

bool screenDmi(BarSpan bars, int n, ScreenDmi& out) {
    const int r = bars.count();
    out.plusDI.clear();
    out.minusDI.clear();
    out.dx.clear();
    out.adx.clear();
    // Bars whose high, low or close is not sound are passed over: the
    // smoothing runs over the others alone, whose values go back to their
    // bars.
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver()) {
        ScreenDmi kept;
        if (!screenDmi(sound.span(), n, kept))
            return false;
        for (int k = 1; k <= sound.span().count(); ++k) {
            const int i = sound.from(k);
            for (auto [from, to] : {std::pair{&kept.plusDI, &out.plusDI}, std::pair{&kept.minusDI, &out.minusDI},
                                    std::pair{&kept.dx, &out.dx}, std::pair{&kept.adx, &out.adx}})
                if (const Opt v = from->at(k))
                    to->set(i, *v);
        }
        return true;
    }
    if (n < 1 || 2 * n >= r)
        return false;
    auto raw = [&](int i, float& up, float& dn, float& tr) {
        // The fields copied out of the packed bars: std::max and std::min
        // take references.
        const float high = bars[i].High, low = bars[i].Low;
        const float prevHigh = bars[i - 1].High, prevLow = bars[i - 1].Low, prevClose = bars[i - 1].Close;
        const float u = single(double(high) - prevHigh);
        const float d = single(double(prevLow) - low);
        up = u > 0 && u > d ? u : 0.0f;
        dn = d > 0 && d > u ? d : 0.0f;
        tr = single(double(std::max(high, prevClose)) - std::min(low, prevClose));
    };
    float sp = 0, sm = 0, st = 0;
    for (int i = 2; i <= n + 1; ++i) {
        float up, dn, tr;
        raw(i, up, dn, tr);
        sp = single(double(sp) + up);
        sm = single(double(sm) + dn);
        st = single(double(st) + tr);
    }
    float dmP = single(double(sp) / n), dmM = single(double(sm) / n), trS = single(double(st) / n);
    float adxSum = 0, adx = 0;
    for (int i = n + 2; i <= r; ++i) {
        float up, dn, tr;
        raw(i, up, dn, tr);
        dmP = single((double(n - 1) * dmP + up) / n);
        dmM = single((double(n - 1) * dmM + dn) / n);
        trS = single((double(n - 1) * trS + tr) / n);
        float dx = 0;
        if (trS != 0) {
            const float p = single(double(dmP) * 100 / trS);
            const float m = single(double(dmM) * 100 / trS);
            out.plusDI.set(i, p);
            out.minusDI.set(i, m);
            const float sum = single(double(p) + m);
            if (sum != 0) {
                dx = single(std::fabs(double(p) - m) * 100 / sum);
                out.dx.set(i, dx);
            }
        }
        if (i <= 2 * n + 1) {
            adxSum = single(double(adxSum) + dx);
            if (i == 2 * n + 1) {
                adx = single(double(adxSum) / n);
                out.adx.set(i, adx);
            }
        } else {
            adx = single((double(n - 1) * adx + dx) / n);
            out.adx.set(i, adx);
        }
    }
    return true;
}

} // namespace ind
