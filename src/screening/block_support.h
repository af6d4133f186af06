#pragma once
// What the condition blocks share: the single-precision arithmetic every
// test compares in, the rounding of typed counts, and reads that turn a
// missing bar or value into "not evaluable".
//
// Each difference, ratio and running sum is worked out in double and kept as
// a single before the next step or the comparison, so a result never depends
// on how the compiler would have fused or widened the expression. The block
// files are built with -ffp-contract=off for the same reason.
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

} // namespace screening::blocks
