/*
 * Checks the screening condition table and its slot lookups. fill() reads each chosen line's slot
 * number and value into typed fields, and scaledForSearch() derives a separate SearchValues copy
 * for one search. refusedLines() and slotBlock() reject slots that cannot be used, and
 * readSampleDays() finds the two sample-day lines by their number. seriesNeeds() and
 * switchedOffReads() map the chosen slots to the series and period settings they read.
 */
#include "screening/condition_table.h"

#include <gtest/gtest.h>

using namespace screening;

namespace {

// Builds a condition line whose first three characters are the zero-padded slot number, so line(5,
// "X") gives "005X" and line(170, "X") gives "170X"; the table takes the slot from these digits.
QString line(int slot, const QString& rest) { return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')) + rest; }

} // namespace

TEST(ConditionTable, ReadsValuesAndScalesACopyPerSearch) {
    ConditionTable t;
    t.fill({line(12, "收盤價大於MA1：5"), line(170, "外資投信合計買超：10,20"), line(28, "週轉率大於： 3 "),
            line(30, "量MA1大於量MA2：3"), line(5, "漲幅大於(%)：3")});
    // The scaled values come back in their own SearchValues, so the typed values kept in t are not
    // changed by a search.
    const SearchValues s = scaledForSearch(t);
    EXPECT_TRUE(s.selected[12] && s.selected[170] && s.selected[28] && s.selected[30] && s.selected[5]);
    EXPECT_FALSE(s.selected[13]);
    // Slots 12 and 30 keep their typed value, while the padded " 3 " of slot 28 still reads as 3
    // and comes back as 300.
    EXPECT_FLOAT_EQ(s.p[12], 5);
    EXPECT_FLOAT_EQ(s.p[170], 10);
    EXPECT_FLOAT_EQ(s.q[170], 0.2f);
    EXPECT_FLOAT_EQ(s.p[28], 300);
    EXPECT_FLOAT_EQ(s.p[30], 3);
    // Slot 5 turns the typed 3 into 0.03, just as slot 170 turns its second value 20 into 0.2.
    EXPECT_FLOAT_EQ(s.p[5], 0.03f);
    // The table keeps what was typed.
    EXPECT_FLOAT_EQ(t.typed1[5], 3);
    EXPECT_FLOAT_EQ(t.typed2[170], 20);

    // A second search whose line of slot 5 carries no value keeps the typed 3,
    // scaled once: still 0.03, never 0.0003.
    t.fill({line(5, "漲幅大於(%)")});
    const SearchValues again = scaledForSearch(t);
    EXPECT_TRUE(again.selected[5]);
    // Refilling replaces the whole selection, so slot 12 from the first fill is no longer chosen.
    EXPECT_FALSE(again.selected[12]);
    EXPECT_FLOAT_EQ(again.p[5], 0.03f);
    // Each call scales from the typed value afresh, so repeated calls give the same 0.03 and never
    // compound.
    EXPECT_FLOAT_EQ(scaledForSearch(t).p[5], 0.03f);
}

TEST(ConditionTable, ValuePartEndsAtASecondColonAndSecondValuesOnlyWhereTaken) {
    // The value part runs from the first colon up to the next one and is trimmed; a line with no
    // colon yields no value at all.
    EXPECT_EQ(lineValuePart(line(12, "A： 5 ：x")), QStringLiteral("5"));
    EXPECT_FALSE(lineValuePart(line(12, "A")).has_value());
    ConditionTable t;
    t.fill({line(12, "A：5,7"), line(183, "B：1,2"), line(184, "C：3,4")});
    // Only some slots keep a second value: slot 183 keeps its 2, while slots 12 and 184 hold 0
    // although both lines carry one.
    EXPECT_FLOAT_EQ(t.typed2[12], 0);
    EXPECT_FLOAT_EQ(t.typed2[183], 2);
    EXPECT_FLOAT_EQ(t.typed2[184], 0);
    // Slot 183's second value stays 2 unscaled, where slot 170's second value 20 became 0.2.
    EXPECT_FLOAT_EQ(scaledForSearch(t).q[183], 2); // 178..183 are not percentages
}

TEST(ConditionTable, RefusesSlotsOutsideTheRangeOrWithoutABlock) {
    const QStringList chosen = {line(12, "A：5"), line(32, "W：5"), line(59, "M：20"), line(248, "X：1"), "abc：1"};
    // Slots 32 and 59 have no block, 248 lies beyond the range and "abc：1" has no slot number; the
    // refused lines come back in the order given.
    EXPECT_EQ(refusedLines(chosen), QStringList({chosen[1], chosen[2], chosen[3], chosen[4]}));
    // 1 and 247 are the ends of the accepted range, so nothing is refused.
    EXPECT_TRUE(refusedLines({line(1, "A：1"), line(247, "B：1")}).isEmpty());
}

TEST(ConditionTable, SampleDaysComeFromTheLinesNumbered32And59) {
    ConditionTable t;
    t.chipDays = 7;
    // Line 31 is missing, so the slot-32 line stands at position 31: it is
    // still found by its number.
    QStringList available;
    // Slots 1 to 60 without 31, so from slot 32 on, list position and slot number differ by one.
    for (int s = 1; s <= 60; ++s)
        if (s != 31)
            available << line(s, s == 32 ? "融資券取樣日數：5" : s == 59 ? "股價取樣日數：20日" : "條件：1");
    t.readSampleDays(available);
    // The value after the colon of slot 32 goes to chipDays and that of slot 59 to priceDays; the
    // trailing text in "20日" still reads as 20.
    EXPECT_FLOAT_EQ(t.chipDays, 5);
    EXPECT_FLOAT_EQ(t.priceDays, 20);
    // Without a colon the value stays.
    t.readSampleDays({line(32, "融資券取樣日數")});
    EXPECT_FLOAT_EQ(t.chipDays, 5);
    EXPECT_FLOAT_EQ(scaledForSearch(t).w, 5); // used as read, without scaling
}

TEST(SlotTable, SeriesFollowTheChosenSlotsAndTheLinesInUse) {
    SlotSet chosen{};
    chosen[94] = true;  // the lines in use
    chosen[166] = true; // second RSI only
    // With 4 lines in use, slot 94 asks for moving averages 1 to 4 only, and slot 166 asks for the
    // second RSI alone.
    SeriesNeeds n = seriesNeeds(chosen, 4);
    EXPECT_TRUE(n.ma[1] && n.ma[4]);
    EXPECT_FALSE(n.ma[5] || n.ma[7]);
    EXPECT_FALSE(n.rsi[1]);
    EXPECT_TRUE(n.rsi[2]);
    EXPECT_FALSE(n.kd || n.macd || n.dmi || n.bias[1]);

    SlotSet none{};
    // An empty selection needs no series at all, whatever the number of lines.
    EXPECT_FALSE(seriesNeeds(none, 6).any());
    EXPECT_EQ(slotBlock(32), nullptr);
    EXPECT_EQ(slotBlock(59), nullptr);
    EXPECT_NE(slotBlock(1), nullptr);
    EXPECT_EQ(slotBlock(0), nullptr);
    EXPECT_EQ(slotBlock(248), nullptr);
}

TEST(SlotTable, SwitchedOffSettingsNameTheSlotsThatReadThem) {
    PeriodSettings s;
    s.ma = {5, 10, 20, 65, 0, 0, 5, 10, 20, 0};
    s.osc = {6, 0, 9, 6, 12, 14};
    s.macd = {12, 26, 9};
    s.mom = {10, 10, 10, 10, 14, 26, 0};
    // s.ma lists 5, 10, 20 and 65 before its zeros, and maCountOf gives 4.
    EXPECT_EQ(maCountOf(s), 4);
    SlotSet chosen{};
    // 103 orders volume lines 2 and 3 and is not held back by line 4.
    for (int slot : {12, 94, 89, 166, 47, 103, 111, 225})
        chosen[size_t(slot)] = true;
    // Only chosen slots that read a zeroed setting are reported, in slot order, each with the
    // names of those settings: 89 reads MA5 and MA6, which are 0 in s.ma, and 166 reads RSI2,
    // which is 0 in s.osc.
    const auto off = switchedOffReads(chosen, s);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[0].slot, 89);
    EXPECT_EQ(off[0].settings, QStringList({"MA5", "MA6"}));
    EXPECT_EQ(off[1].slot, 166);
    EXPECT_EQ(off[1].settings, QStringList({"RSI2"}));
    EXPECT_EQ(off[2].slot, 225); // reads volume line 4
    EXPECT_EQ(off[2].settings, QStringList({"MAQ4"}));
}
