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

const BarRecord* refBar(const BlockContext& c) { return c.bar(c.r); }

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

// The change over Back bars: a rise of more than P, or a fall of more than P
// (the change below -P).
template <int Back, bool Rise>
Outcome changeOver(const BlockContext& c) {
    const BarRecord *b = refBar(c), *base = c.bar(c.r - Back);
    if (!b || !base)
        return kNotEvaluable;
    const auto q = change(b->Close, base->Close);
    if (!q)
        return kNotEvaluable;
    return test(Rise ? *q > c.P : *q < neg(c.P));
}

// --- The close against the price lines, and the order of the lines ----------

// Line 0 stands for the close. Bounded blocks also need r to reach the
// period of the right-hand line, the bound under which it is computed; a line
// that is switched off or not computed leaves the test not evaluable.
template <int Left, int Right, bool Greater, bool Bounded>
Outcome lineOrder(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (Bounded && c.r < c.settings->priceLine(Right))
        return kFail;
    const Value left = Left == 0 ? Value(b->Close) : c.v->ma[Left];
    const Value right = c.v->ma[Right];
    if (!left || !right)
        return kNotEvaluable;
    return test(Greater ? *left > *right : *left < *right);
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

// Volume line 1 above or below volume line 2, once r reaches line 2's period.
template <bool Greater>
Outcome volumeLineOrder(const BlockContext& c) {
    if (c.r < c.settings->volumeLine(2))
        return kFail;
    const Value v1 = c.v->ma[7], v2 = c.v->ma[8];
    if (!v1 || !v2)
        return kNotEvaluable;
    return test(Greater ? *v1 > *v2 : *v1 < *v2);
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
    t[30] = volumeLineOrder<true>;
    t[31] = volumeLineOrder<false>;
}

} // namespace screening
