#pragma once
// Screening's own series: the values the condition screening compares at a
// reference bar r of one stock. They follow the chart's formulas run only up
// to r, with these differences: a value that cannot be computed (too few
// bars, a period below 1, a zero denominator, a smoothing that has not begun)
// is "no value", never a 0 that a comparison could pass; the KD sets K and D
// to 0 on a flat window and needs 11 bars. Every value is kept
// as a single-precision real: each formula is worked out in double and
// rounded when it is stored, running sums included. A figure that is not
// sound (core/sound_figures.h) is treated as the chart's series treat it
// (sound_bars.h): the KD and DMI pass over its bar, an average whose window
// holds it has no value. Nothing here allocates but for a stock holding such
// a bar.
#include "core/records.h"
#include "indicators/series.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ind {

using Opt = std::optional<float>;

// The bars a series reads: bars[1] is the oldest; r the reference bar. The
// RSI, KD, MACD and DMI take bars 1..r as a span (r its count), which the
// screening checks once a stock for all of them (checkedSpan) in the
// figures they read.
inline constexpr int kScreenBars = 480;
inline constexpr unsigned kScreenSpanFigures = kCloseFigure | kHighFigure | kLowFigure;

// A value per bar 1..480, "no value" where none was computed.
class BarValues {
public:
    BarValues() { clear(); }
    void clear() { v_.fill(std::numeric_limits<float>::quiet_NaN()); }
    void set(int i, float x) { v_[size_t(i)] = x; }
    void unset(int i) { v_[size_t(i)] = std::numeric_limits<float>::quiet_NaN(); }
    Opt at(int i) const {
        if (i < 1 || i > kScreenBars || std::isnan(v_[size_t(i)]))
            return std::nullopt;
        return v_[size_t(i)];
    }

private:
    std::array<float, kScreenBars + 1> v_;
};

// Simple average of a field over bars r-n+1..r, summed from r downwards, and
// the same window one bar earlier (bars r-n..r-1), which needs r > n.
struct ScreenAverage {
    Opt now, prev;
};
ScreenAverage screenAverage(const BarRecord* bars, int r, int n, float BarRecord::*field);

// The chart's RSI of period n (rsi.h) at r and at r - 1, over the bars up to
// r: nothing for r < n + 2, no value at r - 1 when r = n + 2.
struct ScreenRsi {
    Opt now, prev;
};
ScreenRsi screenRsi(BarSpan bars, int n);

// Screening's KD of period n at r: steps i = n..r over windows whose highest
// high and lowest low start from the window's first bar. A flat window sets K
// and D (and K - D, J) to 0 and leaves the previous values; any other step
// keeps K and D as the previous values, then K = (2K + RSV) / 3, D = (2D + K)
// / 3. Nothing for r below 11 or below n; the previous values exist once a
// step has run before the last one that was not flat.
struct ScreenKd {
    Opt k, d, kPrev, dPrev, kMinusD, j;
};
ScreenKd screenKd(BarSpan bars, int n);

// The chart's MACD (macd.h) run only up to r: its values at r and r - 1 (the
// histogram also at r - 2), read only when r exceeds the larger EMA period
// plus the signal period, so that all of them exist.
struct ScreenMacd {
    Opt dif, difPrev, sig, sigPrev, hist, histPrev, histPrev2;
};
ScreenMacd screenMacd(BarSpan bars, int fast, int slow, int signal);

// DMI of period n up to r: raw +DM, -DM and true range from bar 2, seeds at
// bar n + 1, Wilder smoothing from n + 2 giving +DI, -DI and DX; ADX seeded at
// 2n + 1 by the mean of DX(n+2..2n+1). A DI over a zero true range and a DX
// over a zero DI sum have no value (the ADX counts such a DX as 0). Nothing
// unless r exceeds 2n.
struct ScreenDmi {
    BarValues plusDI, minusDI, dx, adx;
};
// False (and every table cleared) when nothing could be computed.
bool screenDmi(BarSpan bars, int n, ScreenDmi& out);

} // namespace ind
