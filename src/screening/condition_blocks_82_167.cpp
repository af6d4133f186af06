// The condition blocks of slots 82 to 167: runs of rising or falling closes,
// candles and volumes, the reference bar against the bars before it, the
// order of the upper price lines and the lines near the close, the day-trade
// share, the close against lines 3 and 4, volume lines 2 and 3, D, the KD
// crosses and the change of K, the MACD, small moves of the close, the DMI,
// lines 1 and 3, candle shadows, the doji, the close crossing a line, the
// outside reversal and the second RSI.
//
// As in every block file, a bar that is not there, a value the engine did
// not compute and a division by zero leave the test not evaluable, which
// drops the stock.
#include "screening/block_support.h"
#include "screening/condition_blocks.h"

#include <cmath>

namespace screening {

namespace {

using namespace blocks;

using Field = float BarRecord::*;

// --- Runs ending at the reference bar, or at the bar before it -----------------

// Each of the P bars ending at r - d against the bar Back places before it
// (or its own open when Back is 0), newest first; the first pair that is not
// strictly rising (or falling) drops the stock. The run must leave a bar
// before it: d + P < r.
template <Field F, Field Against, int Back, bool Rising>
Outcome run(const BlockContext& c) {
    if (!(single(double(c.d) + c.P) < float(c.r)))
        return kFail;
    const float rMinusP = diff(float(c.r), c.P);
    const int last = nearest(single(double(single(double(rMinusP) + 1)) - c.d));
    for (int j = c.r - c.d; j >= last; --j) {
        const BarRecord *b = c.bar(j), *before = c.bar(j - Back);
        if (!b || !before)
            return kNotEvaluable;
        const float now = ind::barField(*b, F), then = ind::barField(*before, Against);
        if (!(Rising ? now > then : now < then))
            return kFail;
    }
    return kPass;
}

// --- The reference bar against the P - 1 bars before it ------------------------

// Strictly the highest (or lowest) close or volume of the P bars ending at r.
// A P of 1 compares nothing: every stock with a bar before r passes.
template <Field F, bool Highest>
Outcome referenceExtreme(const BlockContext& c) {
    if (!(float(c.r) > c.P))
        return kFail;
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    const int last = nearest(single(double(diff(float(c.r), c.P)) + 1));
    for (int j = c.r - 1; j >= last; --j) {
        const BarRecord* x = c.bar(j);
        if (!x)
            return kNotEvaluable;
        const float now = ind::barField(*b, F), other = ind::barField(*x, F);
        if (!(Highest ? now > other : now < other))
            return kFail;
    }
    return kPass;
}

// --- Price lines ----------------------------------------------------------------

// Lines 4, 5 and 6 in order: the right-hand line must be in use, r must reach
// its period, and both lines must be computed. Without it the stock fails.
template <int Left, int Right, bool Greater>
Outcome upperLineOrder(const BlockContext& c) {
    if (c.maCount < Right)
        return kFail;
    return lineOrder<Left, Right, Greater, true>(c);
}

// Every price line in use lies within P (a fraction) of the close. A line in
// use that could not be computed cannot be judged.
Outcome linesNearClose(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    const int lines = std::min(c.maCount, 6);
    for (int k = 1; k <= lines; ++k) {
        const Value ma = c.v->ma[size_t(k)];
        if (!ma)
            return kNotEvaluable;
        const auto distance = ratio(std::fabs(diff(*ma, b->Close)), b->Close);
        if (!distance)
            return kNotEvaluable;
        if (*distance > c.P)
            return kFail;
    }
    return kPass;
}

// The close above or below line K; a line at 0 drops the stock.
template <int K, bool Above>
Outcome closeAgainstLine(const BlockContext& c) {
    if (const Value ma = c.v->ma[K]; ma && *ma == 0)
        return kFail;
    return lineOrder<0, K, Above, false>(c);
}

// Line 1 above or below line 3 once r reaches line 3's period. With line 3
// switched off it is never computed and the stock fails.
template <bool Greater>
Outcome lines1And3(const BlockContext& c) {
    return lineOrder<1, 3, Greater, true>(c);
}

// The close crosses line K between r - 1 and r, strictly on both bars, once
// r reaches the line's period. At r equal to the period the line has no
// value at r - 1, so the stock fails.
template <int K, bool Up>
Outcome closeCrossesLine(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    if (c.r < c.settings->priceLine(K))
        return kFail;
    const Value ma = c.v->ma[K], maPrev = c.v->maPrev[K];
    if (!ma || !maPrev)
        return kNotEvaluable;
    return test(Up ? b->Close > *ma && prev->Close < *maPrev : b->Close < *ma && prev->Close > *maPrev);
}

// --- The reference bar's own figures -----------------------------------------------

// Day-trade volume over volume above (or below) P; a bar without day trades
// fails, one without volume cannot be judged.
template <bool Above>
Outcome dayTradeShare(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (b->DayTradeVol == 0)
        return kFail;
    const auto t = ratio(b->DayTradeVol, b->Volume);
    if (!t)
        return kNotEvaluable;
    return test(Above ? *t > c.P : *t < c.P);
}

// A small rise (or fall) from the bar before: strictly between 0 and P.
template <bool Rise>
Outcome smallMove(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const auto g = ratio(Rise ? diff(b->Close, prev->Close) : diff(prev->Close, b->Close), prev->Close);
    if (!g)
        return kNotEvaluable;
    return test(0 < *g && *g < c.P);
}

// The shadows measured against the close.
enum class Shadow { HighToClose, CloseToLow, Upper, Lower };

// A part of the candle over C(r), above or below P. The upper and lower
// shadows start at the body's top and bottom; a bar that does not close
// above its open counts its open as the top.
template <Shadow S, bool Above>
Outcome shadowShare(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    const bool rising = b->Close > b->Open;
    float part = 0;
    switch (S) {
    case Shadow::HighToClose: part = diff(b->High, b->Close); break;
    case Shadow::CloseToLow: part = diff(b->Close, b->Low); break;
    case Shadow::Upper: part = rising ? diff(b->High, b->Close) : diff(b->High, b->Open); break;
    case Shadow::Lower: part = rising ? diff(b->Open, b->Low) : diff(b->Close, b->Low); break;
    }
    const auto q = ratio(part, b->Close);
    if (!q)
        return kNotEvaluable;
    return test(Above ? *q > c.P : *q < c.P);
}

// Open and close exactly equal.
Outcome doji(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    return test(b->Open == b->Close);
}

// A new low and a close above the previous high (Up), or a new high and a
// close below the previous low.
template <bool Up>
Outcome outsideReversal(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    return test(Up ? b->Low < prev->Low && b->Close > prev->High : b->High > prev->High && b->Close < prev->Low);
}

// --- KD --------------------------------------------------------------------------
//
// A flat KD window sets K and D to 0; the clauses D > 0 drop such a stock.

// D above P, or below P and above 0, from a fixed 9 bars on.
template <bool Above>
Outcome dLevel(const BlockContext& c) {
    if (c.r < 9)
        return kFail;
    const Value d = c.v->d;
    if (!d)
        return kNotEvaluable;
    return test(Above ? *d > c.P : *d < c.P && *d > 0);
}

// K crosses D: equality allowed at r, not at r - 1.
template <bool Up>
Outcome kCrossesD(const BlockContext& c) {
    if (c.r < 9)
        return kFail;
    const Value k = c.v->k, d = c.v->d, kPrev = c.v->kPrev, dPrev = c.v->dPrev;
    if (!k || !d || !kPrev || !dPrev)
        return kNotEvaluable;
    return test(*d > 0 && (Up ? *k >= *d && *kPrev < *dPrev : *k <= *d && *kPrev > *dPrev));
}

// K rose (or fell) by more than P of its previous value; a previous K of 0
// cannot be a base.
template <bool Rise>
Outcome kChange(const BlockContext& c) {
    const Value k = c.v->k, kPrev = c.v->kPrev;
    if (!k || !kPrev)
        return kNotEvaluable;
    const auto q = ratio(Rise ? diff(*k, *kPrev) : diff(*kPrev, *k), *kPrev);
    if (!q)
        return kNotEvaluable;
    return test(*q > c.P);
}

// --- MACD --------------------------------------------------------------------------

// DIF crosses the signal line: equality allowed at r, not at r - 1; r must
// lie beyond the slow period.
template <bool Up>
Outcome difCrossesSignal(const BlockContext& c) {
    if (!(c.r > c.settings->macdSlow()))
        return kFail;
    const Value dif = c.v->dif, sig = c.v->sig, difPrev = c.v->difPrev, sigPrev = c.v->sigPrev;
    if (!dif || !sig || !difPrev || !sigPrev)
        return kNotEvaluable;
    return test(Up ? *dif >= *sig && *difPrev < *sigPrev : *dif <= *sig && *difPrev > *sigPrev);
}

// A value above (or below) 0.
template <Value ScreenValues::*X, bool Positive>
Outcome valueSign(const BlockContext& c) {
    const Value x = c.v->*X;
    if (!x)
        return kNotEvaluable;
    return test(Positive ? *x > 0 : *x < 0);
}

template <bool Greater>
Outcome difAgainstSignal(const BlockContext& c) {
    const Value dif = c.v->dif, sig = c.v->sig;
    if (!dif || !sig)
        return kNotEvaluable;
    return test(Greater ? *dif > *sig : *dif < *sig);
}

// The histogram peaked at r - 1 and fell at r below its level at r - 2 with
// DIF above the signal line (Peak), or the mirror: a trough, DIF below.
template <bool Peak>
Outcome histogramTurn(const BlockContext& c) {
    const Value h = c.v->hist, h1 = c.v->histPrev, h2 = c.v->histPrev2;
    const Value dif = c.v->dif, sig = c.v->sig;
    if (!h || !h1 || !h2 || !dif || !sig)
        return kNotEvaluable;
    if (Peak)
        return test(*h1 > *h && *h1 > *h2 && *h2 > *h && *dif > *sig);
    return test(*h1 < *h && *h1 < *h2 && *h2 < *h && *dif < *sig);
}

// --- DMI ------------------------------------------------------------------------------

enum class Dmi { Plus, Minus, Adx };

template <Dmi L>
Value dmi(const BlockContext& c, int i) {
    switch (L) {
    case Dmi::Plus: return c.v->plusDI.at(i);
    case Dmi::Minus: return c.v->minusDI.at(i);
    case Dmi::Adx: return c.v->adx.at(i);
    }
    return std::nullopt;
}

// Line A crosses line B between r - 1 and r: equality allowed at r - 1,
// not at r.
template <Dmi A, Dmi B, bool Up>
Outcome dmiCross(const BlockContext& c) {
    const Value a = dmi<A>(c, c.r), b = dmi<B>(c, c.r), aPrev = dmi<A>(c, c.r - 1), bPrev = dmi<B>(c, c.r - 1);
    if (!a || !b || !aPrev || !bPrev)
        return kNotEvaluable;
    return test(Up ? *aPrev <= *bPrev && *a > *b : *aPrev >= *bPrev && *a < *b);
}

template <bool Greater>
Outcome diOrder(const BlockContext& c) {
    const Value plus = dmi<Dmi::Plus>(c, c.r), minus = dmi<Dmi::Minus>(c, c.r);
    if (!plus || !minus)
        return kNotEvaluable;
    return test(Greater ? *plus > *minus : *plus < *minus);
}

// The distance between the two DI lines at least (or at most) P.
template <bool AtLeast>
Outcome diSpread(const BlockContext& c) {
    const Value plus = dmi<Dmi::Plus>(c, c.r), minus = dmi<Dmi::Minus>(c, c.r);
    if (!plus || !minus)
        return kNotEvaluable;
    const float spread = std::fabs(diff(*plus, *minus));
    return test(AtLeast ? spread >= c.P : spread <= c.P);
}

template <bool Rising>
Outcome adxTrend(const BlockContext& c) {
    const Value now = dmi<Dmi::Adx>(c, c.r), prev = dmi<Dmi::Adx>(c, c.r - 1);
    if (!now || !prev)
        return kNotEvaluable;
    return test(Rising ? *now > *prev : *now < *prev);
}

// The ADX turned up (or down) at r - 1.
template <bool Up>
Outcome adxTurn(const BlockContext& c) {
    const Value a0 = dmi<Dmi::Adx>(c, c.r), a1 = dmi<Dmi::Adx>(c, c.r - 1), a2 = dmi<Dmi::Adx>(c, c.r - 2);
    if (!a0 || !a1 || !a2)
        return kNotEvaluable;
    return test(Up ? *a2 > *a1 && *a1 < *a0 : *a2 < *a1 && *a1 > *a0);
}

// The ADX above both DI lines and not rising.
Outcome adxAboveDiNotRising(const BlockContext& c) {
    const Value adx = dmi<Dmi::Adx>(c, c.r), adxPrev = dmi<Dmi::Adx>(c, c.r - 1);
    const Value plus = dmi<Dmi::Plus>(c, c.r), minus = dmi<Dmi::Minus>(c, c.r);
    if (!adx || !adxPrev || !plus || !minus)
        return kNotEvaluable;
    return test(*adx > *plus && *adx > *minus && *adx <= *adxPrev);
}

Outcome adxBelowDi(const BlockContext& c) {
    const Value adx = dmi<Dmi::Adx>(c, c.r), plus = dmi<Dmi::Plus>(c, c.r), minus = dmi<Dmi::Minus>(c, c.r);
    if (!adx || !plus || !minus)
        return kNotEvaluable;
    return test(*adx < *plus && *adx < *minus);
}

template <bool Above>
Outcome adxLevel(const BlockContext& c) {
    const Value adx = dmi<Dmi::Adx>(c, c.r);
    if (!adx)
        return kNotEvaluable;
    return test(Above ? *adx > c.P : *adx < c.P);
}

} // namespace

void addBlocks82To167(BlockTable& t) {
    t[82] = run<&BarRecord::Close, &BarRecord::Close, 1, true>;
    t[83] = run<&BarRecord::Close, &BarRecord::Close, 1, false>;
    t[84] = referenceExtreme<&BarRecord::Close, true>;
    t[85] = referenceExtreme<&BarRecord::Close, false>;
    t[86] = referenceExtreme<&BarRecord::Volume, true>;
    t[87] = referenceExtreme<&BarRecord::Volume, false>;
    t[88] = upperLineOrder<4, 5, true>;
    t[89] = upperLineOrder<5, 6, true>;
    t[90] = upperLineOrder<4, 5, false>;
    t[91] = upperLineOrder<5, 6, false>; // also with four lines or fewer: it fails then
    t[92] = run<&BarRecord::Close, &BarRecord::Open, 0, true>;
    t[93] = run<&BarRecord::Close, &BarRecord::Open, 0, false>;
    t[94] = linesNearClose;
    t[95] = run<&BarRecord::Volume, &BarRecord::Volume, 1, true>;
    t[96] = run<&BarRecord::Volume, &BarRecord::Volume, 1, false>;
    t[97] = dayTradeShare<true>;
    t[98] = dayTradeShare<false>;
    t[99] = closeAgainstLine<3, true>;
    t[100] = closeAgainstLine<4, true>;
    t[101] = closeAgainstLine<3, false>;
    t[102] = closeAgainstLine<4, false>;
    t[103] = volumeLineOrder<2, 3, true>;
    t[104] = volumeLineOrder<2, 3, false>;
    t[105] = dLevel<true>;
    t[106] = dLevel<false>;
    t[107] = kCrossesD<true>;
    t[108] = kCrossesD<false>;
    t[109] = kChange<true>;
    t[110] = kChange<false>;
    t[111] = difCrossesSignal<true>;
    t[112] = difCrossesSignal<false>;
    t[113] = valueSign<&ScreenValues::dif, true>;
    t[114] = valueSign<&ScreenValues::dif, false>;
    t[115] = valueSign<&ScreenValues::sig, true>;
    t[116] = valueSign<&ScreenValues::sig, false>;
    t[117] = difAgainstSignal<true>;
    t[118] = difAgainstSignal<false>;
    t[119] = histogramTurn<true>;
    t[120] = histogramTurn<false>;
    t[121] = smallMove<true>;
    t[122] = smallMove<false>;

    t[123] = dmiCross<Dmi::Plus, Dmi::Minus, true>;
    t[124] = dmiCross<Dmi::Plus, Dmi::Minus, false>;
    t[125] = diOrder<true>;
    t[126] = diOrder<false>;
    t[127] = diSpread<true>;
    t[128] = diSpread<false>;
    t[129] = dmiCross<Dmi::Plus, Dmi::Adx, false>;
    t[130] = dmiCross<Dmi::Minus, Dmi::Adx, false>;
    t[131] = dmiCross<Dmi::Adx, Dmi::Minus, true>; // the same stocks as 130
    t[132] = dmiCross<Dmi::Adx, Dmi::Minus, false>;
    t[133] = adxTrend<true>;
    t[134] = adxTrend<false>;
    t[135] = adxTurn<true>;
    t[136] = adxTurn<false>;
    t[137] = adxAboveDiNotRising;
    t[138] = adxBelowDi;
    t[139] = adxLevel<true>;
    t[140] = adxLevel<false>;
    t[141] = lines1And3<true>;
    t[142] = lines1And3<false>;
    t[143] = shadowShare<Shadow::HighToClose, true>;
    t[144] = shadowShare<Shadow::HighToClose, false>;
    t[145] = shadowShare<Shadow::CloseToLow, true>;
    t[146] = shadowShare<Shadow::CloseToLow, false>;
    t[147] = shadowShare<Shadow::Upper, true>;
    t[148] = shadowShare<Shadow::Upper, false>;
    t[149] = shadowShare<Shadow::Lower, true>;
    t[150] = shadowShare<Shadow::Lower, false>;
    t[151] = doji;
    t[152] = closeCrossesLine<1, true>;
    t[153] = closeCrossesLine<2, true>;
    t[154] = closeCrossesLine<3, true>;
    t[155] = closeCrossesLine<4, true>;
    t[156] = closeCrossesLine<5, true>;
    t[157] = closeCrossesLine<6, true>;
    t[158] = closeCrossesLine<1, false>;
    t[159] = closeCrossesLine<2, false>;
    t[160] = closeCrossesLine<3, false>;
    t[161] = closeCrossesLine<4, false>;
    t[162] = closeCrossesLine<5, false>;
    t[163] = closeCrossesLine<6, false>;
    t[164] = outsideReversal<true>;
    t[165] = outsideReversal<false>;
    t[166] = rsiLevel<2, true>;
    t[167] = rsiLevel<2, false>;
}

} // namespace screening
