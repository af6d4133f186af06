#include "indicators/momentum.h"
#include "indicators/sound_bars.h"
#include "indicators/window_sums.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ind {

namespace {

// The line from bar n + 1 on and its average. `line(c, earlier)` is bar j's
// value from its close and that of bar j - n; `oscillator` leaves a bar
// whose earlier close is 0 without a value (its division comes out as an
// infinity or a NaN and is replaced), which the compiler could not
// vectorize as a branch.
template <typename F>
WithAverage withAverage(BarSpan bars, int n, int m, bool oscillator, F line) {
    WithAverage r{Series(bars.count()), Series(bars.count())};
    if (n < 1 || n >= bars.count())
        return r;
    UnsetVector<float> closes(size_t(bars.count()) + 1);
    float *c = closes.data(), *l = r.line.data();
    for (int j = 1; j <= bars.count(); ++j)
        c[j] = bars[j].Close;
    for (int j = n + 1; j <= bars.count(); ++j)
        l[j] = line(c[j], c[j - n]);
    if (oscillator)
        for (int j = n + 1; j <= bars.count(); ++j)
            l[j] = c[j - n] == 0 ? std::numeric_limits<float>::quiet_NaN() : l[j];
    // A close that is not sound leaves the two lines that read it without a
    // value, and so every average over them.
    const UnsoundBars unsound(bars, soundClose);
    unsound.clearReaders(r.line, 0, 0);
    unsound.clearReaders(r.line, -n, -n);
    if (m < 1)
        return r;
    // Bar j's average is the sum of the m line values up to bar j; a bar
    // without a line value (NaN) makes every sum it is part of NaN, and so
    // the average no value, as it does when the values themselves add up
    // to NaN.
    const int first = n + m + 1;
    if (first > bars.count())
        return r;
    float* average = r.average.data();
    orderedWindowSums(l, first, bars.count(), m, average);
    for (int j = first; j <= bars.count(); ++j)
        average[j] = average[j] / float(m);
    return r;
}

} // namespace

WithAverage momentum(BarSpan bars, int n, int m) {
    return withAverage(bars, n, m, false, [](float c, float earlier) { return c - earlier; });
}

WithAverage priceOscillator(BarSpan bars, int n, int m) {
    return withAverage(bars, n, m, true, [](float c, float earlier) { return c * 100 / earlier - 100; });
}

namespace {

// Which of VR's sums bar k's volume goes to: 0 rising, 1 flat, 2 falling
// close (a NaN change counts as falling, as in the sums below).
int volumeRatioClass(BarSpan bars, int k) {
    const float d = bars[k].Close - bars[k - 1].Close;
    return d > 0 ? 0 : d == 0 ? 1 : 2;
}

float volumeRatioValue(float up, float flat, float down) {
    const float below = down + flat / 2;
    return below != 0 ? (up + flat / 2) * 100 / below : 0;
}

// VR of the n bars up to bar j, added up bar by bar in float.
float volumeRatioAt(BarSpan bars, int j, int n) {
    float sums[3] = {0, 0, 0};
    for (int k = j - n + 1; k <= j; ++k)
        sums[volumeRatioClass(bars, k)] += bars[k].Volume;
    return volumeRatioValue(sums[0], sums[1], sums[2]);
}

} // namespace

Series volumeRatio(BarSpan bars, int n) {
    Series out(bars.count());
    if (n < 1 || n >= bars.count())
        return out;
    // Volumes are whole lots. While a window's volumes are whole and their
    // magnitudes add up to at most 2^24, every float partial sum of it is
    // exact, so exact sums in double give the very floats the bar-by-bar
    // addition does. Other windows are added up anew. The double sums are
    // differences of running totals from bar 2 (whole numbers far below
    // 2^53, so exact too), each bar classified once, without a branch.
    constexpr float kExactFloat = 16777216.0f;
    struct Totals {
        double up = 0, flat = 0, down = 0, magnitude = 0, inexact = 0;
    };
    std::vector<Totals> run(size_t(bars.count()) + 1);
    Totals t;
    for (int k = 2; k <= bars.count(); ++k) {
        const float v = bars[k].Volume;
        // Whole and within float's exact range; the conversion to int only
        // ever sees such a value (0 in place of any other).
        const bool small = std::fabs(v) <= kExactFloat;
        const float within = small ? v : 0.0f;
        const bool exact = small && float(int32_t(within)) == within;
        const double add = exact ? double(v) : 0.0;
        const int c = volumeRatioClass(bars, k);
        t.up += c == 0 ? add : 0.0;
        t.flat += c == 1 ? add : 0.0;
        t.down += c == 2 ? add : 0.0;
        t.magnitude += std::fabs(add);
        t.inexact += exact ? 0.0 : 1.0;
        run[size_t(k)] = t;
    }
    // A value reads the volumes of its n bars and the closes from the one
    // before them: none where one of those is not sound.
    const UnsoundBars unsoundVolume(bars, soundVolume), unsoundClose(bars, soundClose);
    const bool damaged = unsoundVolume.any() || unsoundClose.any();
    for (int j = n + 1; j <= bars.count(); ++j) {
        if (damaged && (unsoundVolume.within(j - n + 1, j) || unsoundClose.within(j - n, j)))
            continue;
        const Totals &to = run[size_t(j)], &before = run[size_t(j - n)];
        if (to.inexact == before.inexact && to.magnitude - before.magnitude <= kExactFloat)
            out.set(j, volumeRatioValue(float(to.up - before.up), float(to.flat - before.flat),
                                        float(to.down - before.down)));
        else
            out.set(j, volumeRatioAt(bars, j, n));
    }
    return out;
}

Series midPrice(BarSpan bars) {
    Series out(bars.count());
    for (int j = 1; j <= bars.count(); ++j)
        out.set(j, bars[j].Close - (bars[j].High + bars[j].Low) / 2);
    UnsoundBars(bars, soundHighLowClose).clearReaders(out, 0, 0);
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
