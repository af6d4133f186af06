/*
 * Each picture scale helper is given a table of inputs together with the top or step it must pick.
 * The inputs sit on both sides of each point where the choice changes. The label checks show the
 * text each helper writes: a leading space on values that are not negative, and a minus in that
 * place on negative ones. The net-buying top must fail with rt::Failure rather than wrap round
 * once it passes the range of an int32_t.
 */
#include "panels/picture_scales.h"
#include "runtime/error.h"

#include <gtest/gtest.h>

using namespace pic;

TEST(PictureScales, MarginAndRatioTops) {
    const struct {
        int32_t largest, top;
    } margin[] = {{0, 500}, {499, 500}, {500, 1000}, {1250, 1500}, {1251, 2000}, {1751, 2000}, {1752, 2500}};
    for (const auto& c : margin)
        EXPECT_EQ(marginTop(c.largest), c.top) << c.largest;
    // numericLabels(top, step, count) counts down from the top by the step and writes count
    // labels.
    EXPECT_EQ(numericLabels(500, 100, 5), QStringList({" 500", " 400", " 300", " 200", " 100"}));
    EXPECT_EQ(numericLabels(1000, 200, 5), QStringList({" 1000", " 800", " 600", " 400", " 200"}));

    const struct {
        float largest;
        int32_t top;
    } ratio[] = {{0, 5}, {9.4f, 10}, {9.6f, 15}, {10, 15}, {14.4f, 15}, {14.6f, 20}};
    for (const auto& c : ratio)
        EXPECT_EQ(ratioTop(c.largest), c.top) << c.largest;
}

TEST(PictureScales, ForeignHoldingFloors) {
    const struct {
        float high, low;
        // Each case gives the high and low on screen and the high, low and step that
        // foreignHoldScale must return.
        float wantHigh, wantLow, wantStep;
    } cases[] = {
        {0, 99999997952.0f, 50, 10, 10},  // no holding on screen: the floor scale
        {49, 20, 50, 10, 10},             // below the floor
        {1000, 1000, 1000, 200, 200},     // all equal
        {100, 98, 100, 96, 1},            // a span below 4 units
        {5000, 1000, 5000, 1000, 1000},
    };
    for (const auto& c : cases) {
        const HoldScale s = foreignHoldScale(c.high, c.low);
        EXPECT_FLOAT_EQ(s.high, c.wantHigh) << c.high << " " << c.low;
        EXPECT_FLOAT_EQ(s.low, c.wantLow) << c.high << " " << c.low;
        EXPECT_FLOAT_EQ(s.step, c.wantStep) << c.high << " " << c.low;
    }
}

TEST(PictureScales, DayTradeAndTurnoverTops) {
    const struct {
        float volume, top;
    } day[] = {{0, 50}, {75, 100}, {76, 150}, {1500, 1550}, {1501, 3000}, {2500, 3000}, {3500, 5000}};
    for (const auto& c : day)
        EXPECT_FLOAT_EQ(dayTradeTop(c.volume), c.top) << c.volume;
    EXPECT_EQ(numericLabels(100, 20, 5), QStringList({" 100", " 80", " 60", " 40", " 20"}));

    const struct {
        float rate, top, step;
    } turn[] = {{0, 2.5f, 0.5f}, {2.5f, 2.5f, 0.5f}, {3.2f, 5, 1}, {5.2f, 10, 2}};
    for (const auto& c : turn) {
        const TurnoverScale s = turnoverScale(c.rate);
        EXPECT_FLOAT_EQ(s.top, c.top) << c.rate;
        EXPECT_FLOAT_EQ(s.step, c.step) << c.rate;
    }
    // No zero before the point; a stock without capital reads 0 throughout.
    EXPECT_EQ(numericLabels(2.5f, 0.5f, 5), QStringList({" 2.5", " 2", " 1.5", " 1", " .5"}));
    // With a top and step of 0, all five labels read " 0".
    EXPECT_EQ(numericLabels(0, 0, 5), QStringList(5, QStringLiteral(" 0")));
}

TEST(PictureScales, NetBuyingTopsAndLabels) {
    const struct {
        // The six labels are the odd fifths of the top, both above and below zero: a top of 15
        // gives ±15, ±9 and ±3.
        int32_t largest, small, top;
        QStringList labels;
    } cases[] = {
        {14, 15, 15, {" 15", " 9", " 3", "-3", "-9", "-15"}},
        {15, 15, 30, {" 30", " 18", " 6", "-6", "-18", "-30"}},
        {16, 15, 50, {" 50", " 30", " 10", "-10", "-30", "-50"}},
        {24, 25, 25, {" 25", " 15", " 5", "-5", "-15", "-25"}},
        {25, 25, 50, {" 50", " 30", " 10", "-10", "-30", "-50"}},
        {1234, 15, 1250, {" 1250", " 750", " 250", "-250", "-750", "-1250"}},
    };
    for (const auto& c : cases) {
        // A largest equal to the small value moves the top past it: 14 against 15 gives 15, but 15
        // against 15 gives 30.
        EXPECT_EQ(netBuyTop(c.largest, c.small), c.top) << c.largest;
        EXPECT_EQ(netBuyLabels(c.top), c.labels) << c.top;
    }
    // The largest top a whole number holds; past it the scale fails rather
    // than wrap round to a negative top.
    EXPECT_EQ(netBuyTop(2147483599, 15), 2147483600);
    EXPECT_THROW(netBuyTop(2147483600, 15), rt::Failure);
}

TEST(PictureScales, DmiAndMidPriceTops) {
    const struct {
        float largest, top;
    } dmi[] = {{0, 50}, {50, 50}, {50.04f, 60}, {54.5f, 60}, {59.6f, 70}, {73, 80}};
    for (const auto& c : dmi)
        EXPECT_FLOAT_EQ(dmiTop(c.largest), c.top) << c.largest;
    EXPECT_EQ(dmiLabels(50), QStringList({" 50", " 40", " 30", " 20", " 10", " 0"}));
    // dmiLabels runs from the top down to 0 in fifths: 70 gives steps of 14.
    EXPECT_EQ(dmiLabels(70), QStringList({" 70", " 56", " 42", " 28", " 14", " 0"}));

    const struct {
        float largest, top;
    } mid[] = {{3.2f, 3.2f}, {5, 5}, {5.5f, 10}, {12.3f, 20}, {25, 30}};
    for (const auto& c : mid)
        EXPECT_FLOAT_EQ(midTop(c.largest), c.top) << c.largest;
    // midLabels shows the odd fifths, both above and below zero, to one decimal: 3.2 × 3/5 is
    // 1.92, written 1.9.
    EXPECT_EQ(midLabels(3.2f), QStringList({" 3.2", " 1.9", " 0.6", "-0.6", "-1.9", "-3.2"}));
}

TEST(PictureScales, SignedAndRangeLabels) {
    EXPECT_EQ(signedLabels(12.5f), QStringList({" 12.5", " 7.5", " 2.5", "-2.5", "-7.5", "-12.5"}));
    // At 0 the upper three labels keep the leading space and the lower three have none, even
    // though all six read 0.0.
    EXPECT_EQ(signedLabels(0), QStringList({" 0.0", " 0.0", " 0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(numericLabels(125, 30, 6), QStringList({" 125", " 95", " 65", " 35", " 5", "-25"}));
    // A negative step counts upward, so 0 by -20 runs from 0 to 100.
    EXPECT_EQ(numericLabels(0, -20, 6), QStringList({" 0", " 20", " 40", " 60", " 80", " 100"}));
    EXPECT_EQ(rangeLabels(300, 40), QStringList({" 300.0", " 260.0", " 220.0", " 180.0", " 140.0", " 100.0"}));
    // Both volume-ratio periods off: from 0 upward in fifths of 999999.
    const QStringList off = rangeLabels(0, (0 - 999999.0f) / 5);
    // The step is -199999.8, so the labels rise from 0.0 to 0 + 5 × 199999.8 = 999999.0.
    EXPECT_EQ(off.first(), QStringLiteral(" 0.0"));
    EXPECT_EQ(off.last(), QStringLiteral(" 999999.0"));
}
