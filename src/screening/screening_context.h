#pragma once
// What a condition block sees of one stock. The engine reads the stock's bars
// and computes the series its chosen conditions read; each chosen slot's
// block then answers pass, fail or not evaluable from these values alone.
// A block does no I/O and allocates nothing.
#include "core/records.h"
#include "indicators/screening_series.h"

#include <array>
#include <cstdint>
#include <optional>

namespace screening {

// Slots are numbered 1..247; 32 and 59 carry the two sample-day counts.
inline constexpr int kSlotCount = 247;
inline constexpr int kChipDaysSlot = 32;
inline constexpr int kPriceDaysSlot = 59;
// The bar buffer holds at most this many bars (the bar files' ring).
inline constexpr int kBufferBars = 480;

// A block's answer. Not evaluable (a division by zero, a bar before the
// first, a value the engine could not compute) drops the stock like Fail.
enum class Outcome : uint8_t { Pass, Fail, NotEvaluable };

// A value of the stock at the reference bar, or nothing when the engine
// could not compute it (too few bars, a zero denominator, a switched-off
// line).
using Value = std::optional<float>;

// One row of the settings tables (day, week or month), as it stood when the
// search started.
struct PeriodSettings {
    std::array<int16_t, 10> ma{};  // price lines 1..6 in 0..5, volume lines 1..4 in 6..9
    std::array<int16_t, 6> osc{};  // RSI 1, RSI 2, KD, BIAS 1, BIAS 2, (second KD)
    std::array<int16_t, 6> macd{}; // fast, slow, signal
    std::array<int16_t, 7> mom{};  // the DMI period in 4

    int priceLine(int k) const { return ma[size_t(k - 1)]; }  // k = 1..6
    int volumeLine(int k) const { return ma[size_t(k + 5)]; } // k = 1..4
    int rsiPeriod(int i) const { return osc[size_t(i - 1)]; } // i = 1, 2
    int kdPeriod() const { return osc[2]; }
    int biasPeriod(int i) const { return osc[size_t(i + 2)]; } // i = 1, 2
    int macdFast() const { return macd[0]; }
    int macdSlow() const { return macd[1]; }
    int macdSignal() const { return macd[2]; }
    int dmiPeriod() const { return mom[4]; }

    // The row of period 1 (day), 2 (week) or 3 (month) of the program's
    // settings tables.
    static PeriodSettings fromSettings(int period);
};

// A whole series over the bar buffer (bars 1..480): what the DMI keeps.
using BarTable = ind::BarValues;

// The series values of one stock at the reference bar r. Everything starts
// as "not computed" for each stock; only the groups that a chosen slot reads
// are computed.
struct ScreenValues {
    std::array<Value, 11> ma;     // 1..6 price lines, 7..10 volume lines 1..4 (0 unused)
    std::array<Value, 7> maPrev;  // 1..6 the price lines one bar earlier
    std::array<Value, 3> rsi;     // 1, 2: RSI of the first and second period
    std::array<Value, 3> rsiPrev; // the same one bar earlier
    Value rsiDiff;                // rsi[1] - rsi[2]
    Value k, d, kPrev, dPrev, kMinusD, j;
    std::array<Value, 3> biasMa; // 1, 2: the averages under the two BIAS
    Value dif, difPrev, sig, sigPrev, hist, histPrev, histPrev2;
    BarTable plusDI, minusDI, adx; // by bar, 1..r

    // Back to "nothing computed" (the DMI tables only when asked: they are
    // large and only a DMI search fills them).
    void reset(bool dmiTables);
};

// Everything a block may read. P and Q are the block's own slot values as
// the search scaled them; W and M the two sample-day counts.
struct BlockContext {
    int r = 0;                        // reference bar, 1..n
    const BarRecord* bars = nullptr;  // bars[1..n] oldest first; bars[0] is no bar
    int n = 0;
    ind::BarSpan span;                // bars 1..r as the engine checked them for its series
    const StockInfoRecord* info = nullptr;
    const ScreenValues* v = nullptr;
    const PeriodSettings* settings = nullptr;
    float P = 0, Q = 0;
    float W = 0, M = 0;
    int d = 0;          // 1: runs of consecutive bars count up to the bar before
    int chipShift = 0;  // 0, -1 or -9: chip fields are read at r + chipShift
    int maCount = 0;    // 1 + the highest price line in use, 0 when none

    // Bar i of the stock, or nothing for an index outside 1..n.
    const BarRecord* bar(int i) const { return i >= 1 && i <= n ? &bars[i] : nullptr; }
};

using ConditionBlock = Outcome (*)(const BlockContext&);

} // namespace screening
