#pragma once
// What the condition blocks share: the single-precision arithmetic every
// test compares in, the rounding of typed counts, reads that turn a missing
// bar or value into "not evaluable", and the few tests that slots of several
// families share (the change of the close, the order of two lines, an RSI
// level).
//
// Each difference, ratio and running sum is worked out in double and kept as
// a single before the next step or the comparison, so a result never depends
// on how the compiler would have fused or widened the expression. The block
// files are built with -ffp-contract=off for the same reason.
#include "indicators/series.h"
#include "runtime/number.h"
#include "screening/screening_context.h"

#include <algorithm>
#include <optional>

namespace screening::blocks {

inline constexpr Outcome kPass = Outcome::Pass;
inline constexpr Outcome kFail = Outcome::Fail;
inline constexpr Outcome kNotEvaluable = Outcome::NotEvaluable;

inline Outcome test(bool met) { return met ? kPass : kFail; }

// The single a result is kept in.
inline float single(double x) { return float(x); }
inline float diff(float a, float b) { return single(double(a) - double(b)); }
inline float neg(float a) { return single(-double(a)); }

// a / b as a single; nothing when b is 0.
inline std::optional<float> ratio(float a, float b) {
    if (b == 0)
        return std::nullopt;
    return single(double(a) / double(b));
}

// (now - base) / base, the difference kept as a single first.
inline std::optional<float> change(float now, float base) { return ratio(diff(now, base), base); }

// A typed count as a whole number, halves to the even neighbour. Counts far
// beyond any bar buffer are held at a bound that still lies outside it.
inline int nearest(double x) { return int(std::clamp(rt::roundHalfEven(x), -1.0e6, 1.0e6)); }

// The reference bar, or nothing when r lies outside the stock's bars.
inline const BarRecord* refBar(const BlockContext& c) { return c.bar(c.r); }

// The change of the close over Back bars: a rise of more than P, or a fall of
// more than P (the change below -P).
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

// Two price lines in order; line 0 stands for the close. Bounded blocks also
// need r to reach the period of the right-hand line, the bound under which it
// is computed; a line that is switched off or not computed leaves the test
// not evaluable.
template <int Left, int Right, bool Greater, bool Bounded>
Outcome lineOrder(const BlockContext& c) {
    const BarRecord* b = refBar(c);
    if (!b)
        return kNotEvaluable;
    if (Bounded && c.r < c.settings->priceLine(Right))
        return kFail;
    const Value left = Left == 0 ? Value(float(b->Close)) : c.v->ma[Left];
    const Value right = c.v->ma[Right];
    if (!left || !right)
        return kNotEvaluable;
    return test(Greater ? *left > *right : *left < *right);
}

// Two volume lines in order, once r reaches the right-hand line's period.
template <int Left, int Right, bool Greater>
Outcome volumeLineOrder(const BlockContext& c) {
    if (c.r < c.settings->volumeLine(Right))
        return kFail;
    const Value a = c.v->ma[6 + Left], b = c.v->ma[6 + Right];
    if (!a || !b)
        return kNotEvaluable;
    return test(Greater ? *a > *b : *a < *b);
}

// RSI I (1 or 2) above or below P.
template <int I, bool Above>
Outcome rsiLevel(const BlockContext& c) {
    const Value x = c.v->rsi[I];
    if (!x)
        return kNotEvaluable;
    return test(Above ? *x > c.P : *x < c.P);
}

} // namespace screening::blocks
