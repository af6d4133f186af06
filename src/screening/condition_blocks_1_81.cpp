// The condition blocks of slots 1 to 81: capital, the close and its change,
// the price and volume lines, volume and turnover, margin and short over the
// chip window, RSI, KD and BIAS, the position in the high-low range, foreign
// and institutional net buying, and the gaps.
//
// Every block answers from the context alone. A bar that is not there (an
// index below 1), a value the engine did not compute and a division by zero
// make the test not evaluable, which drops the stock like a failed test; so
// a block that clears the match when its test is not met and one that sets
// it only when the test is met give the same answer.
#include "screening/block_support.h"
#include "screening/condition_blocks.h"

namespace screening {

namespace {

using namespace blocks;

// --- Capital and the level of the close ------------------------------------

Outcome capitalAtMost(const BlockContext& c) {
    if (!c.info)
        return kNotEvaluable;
    const float cap = c.info->Capital;
    return test(cap <= c.P && cap != 0);
}

Outcome capitalAbove(const BlockContext& c) {
    if (!c.info)
        return kNotEvaluable;
    const float cap = c.info->Capital;
    return test(cap > c.P && cap != 0);
}

template <bool Above>
Outcome closeLevel(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    return test(Above ? b->Close > c.P : b->Close < c.P);
}

// --- Change of the close ----------------------------------------------------

// (C(r) - C(r - 1)) / C(r - 1) > P: a rise of more than P from the bar before.
Outcome riseFromBarBefore(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const auto q = change(b->Close, prev->Close);
    return q ? test(*q > c.P) : kNotEvaluable;
}

// (C(r - 1) - C(r)) / C(r - 1) > P: a fall of more than P.
Outcome fallFromBarBefore(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const auto q = ratio(diff(prev->Close, b->Close), prev->Close);
    return q ? test(*q > c.P) : kNotEvaluable;
}

// (H(r) - L(r)) / C(r - 1) > P: the bar's range against the close before it.
Outcome rangeAgainstCloseBefore(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const auto q = ratio(diff(b->High, b->Low), prev->Close);
    return q ? test(*q > c.P) : kNotEvaluable;
}

// --- Volume --------------------------------------------------------------------

template <bool Above>
Outcome volumeLevel(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    return test(Above ? b->Volume > c.P : b->Volume < c.P);
}

// (V(r) - V(r - 1)) / V(r - 1) above P, or below -P.
template <bool Rise>
Outcome volumeFromBarBefore(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const auto q = change(b->Volume, prev->Volume);
    if (!q)
        return kNotEvaluable;
    return test(Rise ? *q > c.P : *q < neg(c.P));
}

// (V(r) - V1) / V1 above P, or below -P, once r reaches volume line 1's period.
template <bool Rise>
Outcome volumeAgainstLine1(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (c.r < c.settings->volumeLine(1))
        return kFail;
    const Value v1 = c.v->ma[7];
    if (!v1)
        return kNotEvaluable;
    const auto q = change(b->Volume, *v1);
    if (!q)
        return kNotEvaluable;
    return test(Rise ? *q > c.P : *q < neg(c.P));
}

// Turnover T = V(r) / Cap, in per cent times 100 (the scale P is stored in).
// Without a capital the turnover counts as 0.
Outcome turnoverAbove(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b || !c.info)
        return kNotEvaluable;
    const float cap = c.info->Capital;
    const float t = cap > 0 ? *ratio(b->Volume, cap) : 0.0f;
    return test(t > c.P);
}

// Without a capital a low turnover cannot be told: the stock fails.
Outcome turnoverBelow(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b || !c.info)
        return kNotEvaluable;
    const float cap = c.info->Capital;
    if (!(cap > 0))
        return kFail;
    return test(*ratio(b->Volume, cap) < c.P);
}

// --- Margin and short over the chip window ------------------------------------
//
// The chip fields are read at the chip bar c = r + chipShift. When the
// calendar stock's newest two bars carry no chip data (chipShift -9) these
// blocks are not run at all: every stock passes them.

using Field = float BarRecord::*;

bool noChipData(const BlockContext& c) { return c.chipShift <= -9; }
int chipIndex(const BlockContext& c) { return c.r + c.chipShift; }

// W + k compared with r as singles, W being a typed real.
bool chipWindowFits(const BlockContext& c, int k, bool strict) {
    const float w = single(double(c.W) + k), r = float(c.r);
    return strict ? w < r : w <= r;
}

// The base bar of the chip window: nearest(c - W).
const BarRecord* chipBase(const BlockContext& c) {
    return c.bar(nearest(single(double(chipIndex(c)) - double(c.W))));
}

// The change of a balance over the window, in units: above P or below -P.
// The base bar must lie at bar 2 or later (W + 3 <= r).
template <Field F, bool Rise>
Outcome balanceChange(const BlockContext& c) {
    if (noChipData(c))
        return kPass;
    if (!chipWindowFits(c, 3, false))
        return kFail;
    const BarRecord *now = c.bar(chipIndex(c)), *base = chipBase(c);
    if (!now || !base)
        return kNotEvaluable;
    const float d = diff(ind::barField(*now, F), ind::barField(*base, F));
    return test(Rise ? d > c.P : d < neg(c.P));
}

// The relative change of a balance over the window, from a base above 0.
template <Field F, bool Rise>
Outcome balanceRelativeChange(const BlockContext& c) {
    if (noChipData(c))
        return kPass;
    if (!chipWindowFits(c, 2, true))
        return kFail;
    const BarRecord *now = c.bar(chipIndex(c)), *base = chipBase(c);
    if (!now || !base)
        return kNotEvaluable;
    const float b = ind::barField(*base, F);
    if (!(b > 0))
        return kFail;
    const float q = *ratio(diff(ind::barField(*now, F), b), b);
    return test(Rise ? q > c.P : q < neg(c.P));
}

// Usage of the margin ceiling in per cent: above P, or between 0 and P. A
// stock without a ceiling has no usage (0). The window bound applies although
// only the chip bar is read.
template <Field F, bool Above>
Outcome ceilingUsage(const BlockContext& c) {
    if (noChipData(c))
        return kPass;
    if (!chipWindowFits(c, 2, true))
        return kFail;
    const BarRecord* now = c.bar(chipIndex(c));
    if (!now || !c.info)
        return kNotEvaluable;
    const int32_t ceiling = c.info->MarginCeiling;
    const float u = ceiling < 1 ? 0.0f : single(double(ind::barField(*now, F)) * 100 / ceiling);
    return test(Above ? u > c.P : 0 < u && u < c.P);
}

// Short balance over margin balance, above or below P.
template <bool Above>
Outcome shortToMargin(const BlockContext& c) {
    if (noChipData(c))
        return kPass;
    if (!chipWindowFits(c, 2, true))
        return kFail;
    const BarRecord* now = c.bar(chipIndex(c));
    if (!now)
        return kNotEvaluable;
    if (!(now->MarginBal > 0))
        return kFail;
    const float q = *ratio(now->ShortBal, now->MarginBal);
    return test(Above ? q > c.P : q < c.P);
}

// --- RSI, KD and BIAS ------------------------------------------------------------

// The two RSIs in order, from a fixed 14 bars on.
template <bool Greater>
Outcome rsiOrder(const BlockContext& c) {
    if (c.r < 14)
        return kFail;
    const Value a = c.v->rsi[1], b = c.v->rsi[2];
    if (!a || !b)
        return kNotEvaluable;
    return test(Greater ? *a > *b : *a < *b);
}

// K against P from a fixed 9 bars on; below P also needs D above 0, which
// drops a stock whose KD window is flat (K and D are 0 there).
template <bool Above>
Outcome kLevel(const BlockContext& c) {
    if (c.r < 9)
        return kFail;
    const Value k = c.v->k, d = c.v->d;
    if (!k || (!Above && !d))
        return kNotEvaluable;
    return test(Above ? *k > c.P : *k < c.P && *d > 0);
}

template <bool Greater>
Outcome kdOrder(const BlockContext& c) {
    if (c.r < 9)
        return kFail;
    const Value k = c.v->k, d = c.v->d;
    if (!k || !d)
        return kNotEvaluable;
    return test(*d > 0 && (Greater ? *k > *d : *k < *d));
}

// C(r) over the average of a BIAS period; nothing when that average is
// missing or 0.
std::optional<float> biasRatio(const BlockContext& c, const BarRecord& b, int i) {
    const Value avg = c.v->biasMa[size_t(i)];
    if (!avg)
        return std::nullopt;
    return ratio(b.Close, *avg);
}

// The first BIAS (the ratio less 1) above or below P; the first period must
// lie below r, although its average exists at r itself.
template <bool Above>
Outcome biasLevel(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (!(c.settings->biasPeriod(1) < c.r))
        return kFail;
    const auto b1 = biasRatio(c, *b, 1);
    if (!b1)
        return kNotEvaluable;
    const float x = diff(*b1, 1);
    return test(Above ? x > c.P : x < c.P);
}

// The two BIAS ratios in order; only the second period bounds r.
template <bool Greater>
Outcome biasOrder(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (!(c.settings->biasPeriod(2) < c.r))
        return kFail;
    const auto b1 = biasRatio(c, *b, 1), b2 = biasRatio(c, *b, 2);
    if (!b1 || !b2)
        return kNotEvaluable;
    return test(Greater ? *b1 > *b2 : *b1 < *b2);
}

// --- Position of the close in the high-low range of the last M bars ------------

// pos = (Hi - C(r)) * 100 / (Hi - Lo): 0 at the window's highest high, 100 at
// its lowest low. The extremes start from the window's first bar. A P of 0 or
// less switches the test off; a window without range cannot place the close.
template <bool Above>
Outcome rangePosition(const BlockContext& c) {
    if (!(c.P > 0))
        return kPass;
    if (!(float(c.r) >= c.M))
        return kFail;
    const int first = nearest(single(double(single(double(c.r) - double(c.M))) + 1));
    const BarRecord *b = refBar(c), *fb = c.bar(first);
    if (!b || !fb || first > c.r)
        return kNotEvaluable;
    float hi = fb->High, lo = fb->Low;
    for (int j = first + 1; j <= c.r; ++j) {
        const BarRecord& x = c.bars[j];
        if (x.High > hi)
            hi = x.High;
        if (x.Low < lo)
            lo = x.Low;
    }
    const auto pos = ratio(single(double(diff(hi, b->Close)) * 100), diff(hi, lo));
    if (!pos)
        return kNotEvaluable;
    return test(Above ? *pos > c.P : *pos < c.P);
}

// --- Foreign fields of the chip bar --------------------------------------------

template <Field F, bool Above, bool Negated>
Outcome chipLevel(const BlockContext& c) {
    if (noChipData(c))
        return kPass;
    const BarRecord* now = c.bar(chipIndex(c));
    if (!now)
        return kNotEvaluable;
    const float bound = Negated ? neg(c.P) : c.P;
    return test(Above ? ind::barField(*now, F) > bound : ind::barField(*now, F) < bound);
}

// --- KD difference, J and the RSI difference (the lower bounds inclusive) ------

template <Value ScreenValues::*X, bool AtLeast>
Outcome valueAgainstP(const BlockContext& c) {
    const Value x = c.v->*X;
    if (!x)
        return kNotEvaluable;
    return test(AtLeast ? *x >= c.P : *x < c.P);
}

// Bounded by the second RSI's period only.
template <bool AtLeast>
Outcome rsiDifference(const BlockContext& c) {
    if (c.r < c.settings->rsiPeriod(2))
        return kFail;
    return valueAgainstP<&ScreenValues::rsiDiff, AtLeast>(c);
}

// --- Net buying of the reference bar (bounds inclusive) ------------------------

template <Field F, bool Buying>
Outcome netOfReference(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    return test(Buying ? ind::barField(*b, F) >= c.P : ind::barField(*b, F) <= neg(c.P));
}

// Dealers, trusts and the change of the foreign holding from the bar before
// (not the foreign net-buying figure).
template <bool Buying>
Outcome institutionalNet(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const float i = single(double(single(double(b->DealerNet) + b->TrustNet)) + diff(b->ForeignHold, prev->ForeignHold));
    return test(Buying ? i >= c.P : i <= neg(c.P));
}

// --- Gaps against the bar before (strict) ---------------------------------------

template <Field Mine, Field Before, bool Above>
Outcome gap(const BlockContext& c) {
    const BarRecord *b = refBar(c), *prev = c.bar(c.r - 1);
    if (!b || !prev)
        return kNotEvaluable;
    const float mine = ind::barField(*b, Mine), before = ind::barField(*prev, Before);
    return test(Above ? mine > before : mine < before);
}

} // namespace

void addBlocks1To81(BlockTable& t) {
    t[1] = capitalAtMost;
    t[2] = capitalAbove;
    t[3] = closeLevel<false>;
    t[4] = closeLevel<true>;
    t[5] = riseFromBarBefore;
    t[6] = fallFromBarBefore;
    t[7] = rangeAgainstCloseBefore;
    t[8] = changeOver<5, true>;
    t[9] = changeOver<5, false>;
    t[10] = changeOver<10, true>;
    t[11] = changeOver<10, false>;
    t[12] = lineOrder<0, 1, true, false>;
    t[13] = lineOrder<0, 1, false, false>;
    t[14] = lineOrder<0, 2, true, true>;
    t[15] = lineOrder<0, 2, false, true>;
    t[16] = lineOrder<1, 2, true, true>;
    t[17] = lineOrder<2, 3, true, true>;
    t[18] = lineOrder<3, 4, true, true>; // also when line 4 is off: it fails then
    t[19] = lineOrder<1, 2, false, true>;
    t[20] = lineOrder<2, 3, false, true>;
    t[21] = lineOrder<3, 4, false, true>;
    t[22] = volumeLevel<true>;
    t[23] = volumeLevel<false>;
    t[24] = volumeFromBarBefore<true>;
    t[25] = volumeFromBarBefore<false>;
    t[26] = volumeAgainstLine1<true>;
    t[27] = volumeAgainstLine1<false>;
    t[28] = turnoverAbove;
    t[29] = turnoverBelow;
    t[30] = volumeLineOrder<1, 2, true>;
    t[31] = volumeLineOrder<1, 2, false>;

    t[33] = balanceChange<&BarRecord::MarginBal, true>;
    t[34] = balanceChange<&BarRecord::MarginBal, false>;
    t[35] = balanceChange<&BarRecord::ShortBal, true>;
    t[36] = balanceChange<&BarRecord::ShortBal, false>;
    t[37] = balanceRelativeChange<&BarRecord::MarginBal, true>;
    t[38] = balanceRelativeChange<&BarRecord::MarginBal, false>;
    t[39] = balanceRelativeChange<&BarRecord::ShortBal, true>;
    t[40] = balanceRelativeChange<&BarRecord::ShortBal, false>;
    t[41] = ceilingUsage<&BarRecord::MarginBal, true>;
    t[42] = ceilingUsage<&BarRecord::MarginBal, false>;
    t[43] = ceilingUsage<&BarRecord::ShortBal, true>;
    t[44] = ceilingUsage<&BarRecord::ShortBal, false>;
    t[45] = shortToMargin<true>;
    t[46] = shortToMargin<false>;
    t[47] = rsiLevel<1, true>;
    t[48] = rsiLevel<1, false>;
    t[49] = rsiOrder<true>;
    t[50] = rsiOrder<false>;
    t[51] = kLevel<true>;
    t[52] = kLevel<false>;
    t[53] = kdOrder<true>;
    t[54] = kdOrder<false>;
    t[55] = biasLevel<true>;
    t[56] = biasLevel<false>;
    t[57] = biasOrder<true>;
    t[58] = biasOrder<false>;
    t[60] = rangePosition<true>;
    t[61] = rangePosition<false>;
    t[62] = chipLevel<&BarRecord::ForeignNet, true, false>;
    t[63] = chipLevel<&BarRecord::ForeignNet, false, true>;
    t[64] = chipLevel<&BarRecord::ForeignPct, true, false>;
    t[65] = chipLevel<&BarRecord::ForeignPct, false, false>;
    t[66] = valueAgainstP<&ScreenValues::kMinusD, true>;
    t[67] = valueAgainstP<&ScreenValues::kMinusD, false>;
    t[68] = valueAgainstP<&ScreenValues::j, true>;
    t[69] = valueAgainstP<&ScreenValues::j, false>;
    t[70] = rsiDifference<true>;
    t[71] = rsiDifference<false>;
    t[72] = netOfReference<&BarRecord::DealerNet, true>;
    t[73] = netOfReference<&BarRecord::TrustNet, true>;
    t[74] = institutionalNet<true>;
    t[75] = netOfReference<&BarRecord::DealerNet, false>;
    t[76] = netOfReference<&BarRecord::TrustNet, false>;
    t[77] = institutionalNet<false>;
    t[78] = gap<&BarRecord::Open, &BarRecord::High, true>;
    t[79] = gap<&BarRecord::Low, &BarRecord::High, true>;
    t[80] = gap<&BarRecord::Open, &BarRecord::Low, false>;
    t[81] = gap<&BarRecord::High, &BarRecord::Low, false>;
}

} // namespace screening
