#include "indicators/momentum.h"
#include "indicators/window_sums.h"

#include <cmath>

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
    // Bar j's average is the sum of the m line values up to bar j; a bar
    // without a line value (NaN) makes every sum it is part of NaN, and so
    // the average no value, as it does when the values themselves add up
    // to NaN.
    const int first = n + m + 1;
    if (first > bars.count)
        return r;
    float* average = r.average.data();
    orderedWindowSums(r.line.data(), first, bars.count, m, average);
    for (int j = first; j <= bars.count; ++j)
        average[j] = average[j] / float(m);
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
    Series out(bars.count);
    if (n < 1)
        return out;
    // Volumes are whole lots. While a window's volumes are whole and their
    // magnitudes add up to at most 2^24, every float partial sum of it is
    // exact, so sums kept sliding in double (exact as well) give the very
    // floats the bar-by-bar addition does. Other windows are added up anew.
    constexpr float kExactFloat = 16777216.0f;
    double sums[3] = {0, 0, 0}, magnitude = 0;
    int inexact = 0;
    auto slide = [&](int k, int sign) {
        const float v = bars[k].Volume;
        if (!(std::fabs(v) <= kExactFloat && v == std::trunc(v))) {
            inexact += sign;
            return;
        }
        sums[volumeRatioClass(bars, k)] += sign * double(v);
        magnitude += sign * std::fabs(double(v));
    };
    for (int k = 2; k <= n && k <= bars.count; ++k)
        slide(k, 1);
    for (int j = n + 1; j <= bars.count; ++j) {
        slide(j, 1);
        if (inexact == 0 && magnitude <= kExactFloat)
            out.set(j, volumeRatioValue(float(sums[0]), float(sums[1]), float(sums[2])));
        else
            out.set(j, volumeRatioAt(bars, j, n));
        slide(j - n + 1, -1);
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
