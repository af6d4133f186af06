/*
 * Lets gtest print and compare BarRecord values. PrintTo writes the bar's key and only its nonzero
 * fields under short tags. BarIs uses that printout as its description and sameBar as its test.
 */
#pragma once
// Bars in test messages and comparisons: a bar prints as its date and the
// fields it holds, and BarIs(expected) compares every field in one line
// (prices and counts as EXPECT_FLOAT_EQ does, within 4 ULPs).
#include "core/records.h"

#include <gmock/gmock.h>
#include <ostream>
#include <utility>

inline void PrintTo(const BarRecord& b, std::ostream* os) {
    *os << "{" << b.key();
    // Spare stays outside this table because it is printed and compared as its own type, not as a
    // float.
    const std::pair<const char*, float> fields[] = {
        {"C", b.Close},         {"O", b.Open},          {"H", b.High},         {"L", b.Low},
        {"V", b.Volume},        {"T", b.Trades},        {"MB", b.MarginBal},   {"SB", b.ShortBal},
        {"FH", b.ForeignHold},  {"FP", b.ForeignPct},   {"DN", b.DealerNet},   {"TN", b.TrustNet},
        {"DT", b.DayTradeVol},  {"FN", b.ForeignNet},
    };
    for (const auto& [name, v] : fields)
        if (v != 0)
            *os << " " << name << "=" << v;
    if (b.Spare != 0)
        *os << " Spare=" << b.Spare;
    *os << "}";
}

namespace lvtest {

// Uses gtest's internal float check, which treats values within 4 ULPs as equal.
inline bool sameFloat(float a, float b) { return ::testing::internal::FloatingPoint<float>(a).AlmostEquals(::testing::internal::FloatingPoint<float>(b)); }

// The date parts and Spare must match exactly; every other field is compared by sameFloat.
inline bool sameBar(const BarRecord& a, const BarRecord& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && sameFloat(a.Close, b.Close) &&
           sameFloat(a.Open, b.Open) && sameFloat(a.High, b.High) && sameFloat(a.Low, b.Low) &&
           sameFloat(a.Volume, b.Volume) && sameFloat(a.Trades, b.Trades) && sameFloat(a.MarginBal, b.MarginBal) &&
           sameFloat(a.ShortBal, b.ShortBal) && sameFloat(a.ForeignHold, b.ForeignHold) &&
           sameFloat(a.ForeignPct, b.ForeignPct) && sameFloat(a.DealerNet, b.DealerNet) &&
           sameFloat(a.TrustNet, b.TrustNet) && sameFloat(a.DayTradeVol, b.DayTradeVol) &&
           sameFloat(a.ForeignNet, b.ForeignNet) && a.Spare == b.Spare;
}

} // namespace lvtest

MATCHER_P(BarIs, expected, ::testing::PrintToString(expected)) { return lvtest::sameBar(arg, expected); }
