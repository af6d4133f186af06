// The condition blocks of slots 190 to 247: the change of the close over
// three bars, the MACD histogram over a window of bars, the two RSI lines,
// K, D, DIF and the signal line rising or falling, the price lines rising or
// falling, the volume lines against a level, neighbouring price lines
// crossing, inside and outside candles, and K or D crossing a level.
//
// As in every block file, a bar that is not there, a value the engine did
// not compute and a division by zero leave the test not evaluable, which
// drops the stock.
#include "indicators/macd.h"
#include "screening/block_support.h"
#include "screening/condition_blocks.h"

namespace screening {

namespace {

using namespace blocks;

// --- The MACD histogram over a window of bars --------------------------------------

// The histogram DIF - signal by bar up to r. The engine keeps its values at
// r, r - 1 and r - 2; only a block that looks further back runs the MACD
// again over the stock's bars up to r (the span the engine checked), once,
// when it first needs such a value. Most stocks are decided by the three
// kept values.
class Histogram {
public:
    explicit Histogram(const BlockContext& c) : c_(c) {}
    // Nothing before the first bar or where the signal line has not begun.
    Value at(int i) {
        const ScreenValues& v = *c_.v;
        if (i == c_.r)
            return v.hist;
        if (i == c_.r - 1)
            return v.histPrev;
        if (i == c_.r - 2)
            return v.histPrev2;
        if (!v.hist)
            return std::nullopt; // no MACD for this stock
        if (!macd_) {
            const PeriodSettings& s = *c_.settings;
            macd_ = ind::macd(c_.span, s.macdFast(), s.macdSlow(), s.macdSignal());
        }
        if (!macd_->histogram.has(i))
            return std::nullopt;
        return macd_->histogram[i];
    }

private:
    const BlockContext& c_;
    std::optional<ind::Macd> macd_;
};

// The histogram at r strictly above (or below) each of the nearest(P - 1)
// values before it. A window of no earlier bar compares nothing.
template <bool Highest>
Outcome histogramExtreme(const BlockContext& c) {
    const int n = nearest(diff(c.P, 1));
    if (n < 1)
        return kPass;
    const Value now = c.v->hist;
    if (!now)
        return kNotEvaluable;
    Histogram h(c);
    for (int i = 1; i <= n; ++i) {
        const Value x = h.at(c.r - i);
        if (!x)
            return kNotEvaluable;
        if (Highest ? *x >= *now : *x <= *now)
            return kFail;
    }
    return kPass;
}

// A turn P - 1 bars ago: the histogram rose (Up) on each of the last
// nearest(P - 2) + 1 steps up to r, and fell on the two steps into the low
// at r - P + 1 (the mirror for a turn down). The three indexes of the turn
// are each rounded from r - P as it is typed, so a fractional P can make two
// of them meet, and the stock then fails.
template <bool Up>
Outcome histogramTurnedAgo(const BlockContext& c) {
    if (!c.v->hist)
        return kNotEvaluable;
    Histogram h(c);
    auto rising = [](float older, float newer) { return Up ? older < newer : older > newer; };
    const int m = nearest(diff(c.P, 2));
    for (int i = 0; i <= m; ++i) {
        const Value older = h.at(c.r - i - 1), newer = h.at(c.r - i);
        if (!older || !newer)
            return kNotEvaluable;
        if (!rising(*older, *newer))
            return kFail;
    }
    const float rMinusP = diff(float(c.r), c.P);
    const Value turn = h.at(nearest(single(double(rMinusP) + 1))), before = h.at(nearest(rMinusP));
    if (!turn || !before)
        return kNotEvaluable;
    if (!rising(*turn, *before))
        return kFail;
    const Value earlier = h.at(nearest(single(double(rMinusP) - 1)));
    if (!earlier)
        return kNotEvaluable;
    return test(rising(*before, *earlier));
}

// --- RSI lines ---------------------------------------------------------------------------

// RSI 1 crosses RSI 2: equality allowed at r - 1, not at r.
template <bool Up>
Outcome rsiCross(const BlockContext& c) {
    const Value a = c.v->rsi[1], b = c.v->rsi[2], aPrev = c.v->rsiPrev[1], bPrev = c.v->rsiPrev[2];
    if (!a || !b || !aPrev || !bPrev)
        return kNotEvaluable;
    return test(Up ? *aPrev <= *bPrev && *a > *b : *aPrev >= *bPrev && *a < *b);
}

template <int I, bool Rising>
Outcome rsiTrend(const BlockContext& c) {
    const Value now = c.v->rsi[I], prev = c.v->rsiPrev[I];
    if (!now || !prev)
        return kNotEvaluable;
    // An unchanged close leaves the smoothed rises and falls in the same
    // ratio: the RSI stands still, whatever the rounding of the two values
    // makes of their last bit.
    const BarRecord *b = refBar(c), *before = c.bar(c.r - 1);
    if (b && before && b->Close == before->Close)
        return kFail;
    return test(Rising ? *now > *prev : *now < *prev);
}

// --- K, D, DIF and the signal line rising or falling ------------------------------------

// From a fixed 11 bars on, whatever the periods.
template <Value ScreenValues::*Now, Value ScreenValues::*Prev, bool Rising>
Outcome valueTrend(const BlockContext& c) {
    if (c.r < 11)
        return kFail;
    const Value now = c.v->*Now, prev = c.v->*Prev;
    if (!now || !prev)
        return kNotEvaluable;
    return test(Rising ? *now > *prev : *now < *prev);
}

// --- Price and volume lines ---------------------------------------------------------------

// Line K against its value one bar earlier, once r reaches its period. At r
// equal to the period there is no earlier value and the stock fails.
template <int K, bool Rising>
Outcome lineTrend(const BlockContext& c) {
    if (c.r < c.settings->priceLine(K))
        return kFail;
    const Value now = c.v->ma[K], prev = c.v->maPrev[K];
    if (!now || !prev)
        return kNotEvaluable;
    return test(Rising ? *now > *prev : *now < *prev);
}

// Volume line K above (or below) P units; a switched-off line fails.
template <int K, bool Above>
Outcome volumeLineLevel(const BlockContext& c) {
    const Value x = c.v->ma[6 + K];
    if (!x)
        return kNotEvaluable;
    return test(Above ? *x > c.P : *x < c.P);
}

// Line K crosses line K + 1, once r reaches line K + 1's period. Both bars
// allow equality, so lines equal at both bars cross both ways.
template <int K, bool Up>
Outcome linesCross(const BlockContext& c) {
    if (c.r < c.settings->priceLine(K + 1))
        return kFail;
    const Value a = c.v->ma[K], b = c.v->ma[K + 1], aPrev = c.v->maPrev[K], bPrev = c.v->maPrev[K + 1];
    if (!a || !b || !aPrev || !bPrev)
        return kNotEvaluable;
    return test(Up ? *a >= *b && *aPrev <= *bPrev : *a <= *b && *aPrev >= *bPrev);
}

// --- Candles ----------------------------------------------------------------------------------

// A rising (or falling) candle whose range lies strictly inside (or strictly
// around) the range of the bar before.
template <bool Rising, bool Inside>
Outcome candleRange(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const bool body = Rising ? b->Close > b->Open : b->Close < b->Open;
    const bool range = Inside ? b->High < prev->High && b->Low > prev->Low : b->High > prev->High && b->Low < prev->Low;
    return test(body && range);
}

// --- K or D crossing a level ---------------------------------------------------------------

// From at or below P to above it (Up), or from at or above P to below it.
template <Value ScreenValues::*Now, Value ScreenValues::*Prev, bool Up>
Outcome levelCross(const BlockContext& c) {
    const Value now = c.v->*Now, prev = c.v->*Prev;
    if (!now || !prev)
        return kNotEvaluable;
    return test(Up ? *prev <= c.P && *now > c.P : *prev >= c.P && *now < c.P);
}

} // namespace

void addBlocks190To247(BlockTable& t) {
    t[190] = changeOver<3, true>;
    t[191] = changeOver<3, false>;
    t[192] = histogramExtreme<true>;
    t[193] = histogramExtreme<false>;
    t[194] = histogramTurnedAgo<true>;
    t[195] = histogramTurnedAgo<false>;
    t[196] = rsiCross<true>;
    t[197] = rsiCross<false>;
    t[198] = rsiTrend<1, true>;
    t[199] = rsiTrend<1, false>;
    t[200] = rsiTrend<2, true>;
    t[201] = rsiTrend<2, false>;
    t[202] = valueTrend<&ScreenValues::k, &ScreenValues::kPrev, true>;
    t[203] = valueTrend<&ScreenValues::k, &ScreenValues::kPrev, false>;
    t[204] = valueTrend<&ScreenValues::d, &ScreenValues::dPrev, true>;
    t[205] = valueTrend<&ScreenValues::d, &ScreenValues::dPrev, false>;
    t[206] = valueTrend<&ScreenValues::dif, &ScreenValues::difPrev, true>;
    t[207] = valueTrend<&ScreenValues::dif, &ScreenValues::difPrev, false>;
    t[208] = valueTrend<&ScreenValues::sig, &ScreenValues::sigPrev, true>;
    t[209] = valueTrend<&ScreenValues::sig, &ScreenValues::sigPrev, false>;
    t[210] = lineTrend<1, true>;
    t[211] = lineTrend<2, true>;
    t[212] = lineTrend<3, true>;
    t[213] = lineTrend<4, true>;
    t[214] = lineTrend<5, true>;
    t[215] = lineTrend<6, true>;
    t[216] = lineTrend<1, false>;
    t[217] = lineTrend<2, false>;
    t[218] = lineTrend<3, false>;
    t[219] = lineTrend<4, false>;
    t[220] = lineTrend<5, false>;
    t[221] = lineTrend<6, false>;
    t[222] = volumeLineLevel<1, true>;
    t[223] = volumeLineLevel<2, true>;
    t[224] = volumeLineLevel<3, true>;
    t[225] = volumeLineLevel<4, true>;
    t[226] = volumeLineLevel<1, false>;
    t[227] = volumeLineLevel<2, false>;
    t[228] = volumeLineLevel<3, false>;
    t[229] = volumeLineLevel<4, false>;
    t[230] = linesCross<1, true>;
    t[231] = linesCross<2, true>;
    t[232] = linesCross<3, true>;
    t[233] = linesCross<4, true>;
    t[234] = linesCross<5, true>;
    t[235] = linesCross<1, false>;
    t[236] = linesCross<2, false>;
    t[237] = linesCross<3, false>;
    t[238] = linesCross<4, false>;
    t[239] = linesCross<5, false>;
    t[240] = candleRange<true, true>;
    t[241] = candleRange<false, true>;
    t[242] = candleRange<true, false>;
    t[243] = candleRange<false, false>;
    t[244] = levelCross<&ScreenValues::k, &ScreenValues::kPrev, true>;
    t[245] = levelCross<&ScreenValues::k, &ScreenValues::kPrev, false>;
    t[246] = levelCross<&ScreenValues::d, &ScreenValues::dPrev, true>;
    t[247] = levelCross<&ScreenValues::d, &ScreenValues::dPrev, false>;
}

} // namespace screening
