// The condition blocks run by the engine over bar files, and what each slot
// declares it reads.
#include "screening/screening_engine.h"
#include "support/store.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace screening;

namespace {

class BlocksInEngine : public ::testing::Test {
protected:
    void SetUp() override {
        settings.ma = {5, 10, 20, 0, 0, 0, 5, 10, 0, 0};
        settings.osc = {6, 12, 9, 6, 12, 9};
        settings.macd = {12, 26, 9};
        settings.mom = {10, 10, 10, 10, 14, 26, 0};
    }
    // A calendar of 20 days whose newest two bars carry margin data or not.
    void calendar(float newestMargin, float beforeMargin) {
        auto cal = makeDailyBars(20, 1131204);
        cal[19].MarginBal = newestMargin;
        cal[18].MarginBal = beforeMargin;
        folder.writeBars("0050", 1, cal);
    }
    QStringList run(const QStringList& codes, const ConditionTable& t, int period = 1) {
        EngineInput in;
        in.candidates = codes;
        in.period = period;
        in.settings = settings;
        in.values = scaledForSearch(t);
        return FindStart(in).passing;
    }
    static ConditionTable chosen(std::initializer_list<std::pair<int, float>> picks) {
        ConditionTable t;
        for (auto [slot, typed] : picks) {
            t.selected[size_t(slot)] = true;
            t.typed1[size_t(slot)] = typed;
        }
        return t;
    }
    TempProgramFolder folder;
    PeriodSettings settings;
};

} // namespace

TEST_F(BlocksInEngine, ChipShiftMinusOneReadsTheBarBeforeTheReference) {
    calendar(0, 500); // the newest day's chip data not yet merged
    // 1101: margin up 100 over five bars ending the day before (14 -> 19);
    // 1102: the same rise ending at the reference bar (15 -> 20).
    auto a = makeDailyBars(20, 1131204), b = a;
    a[13].MarginBal = 1000, a[18].MarginBal = 1100;
    b[14].MarginBal = 1000, b[19].MarginBal = 1100;
    folder.writeBars("1101", 1, a);
    folder.writeBars("1102", 1, b);
    ConditionTable t = chosen({{33, 50}});
    t.chipDays = 5;
    EXPECT_EQ(run({"1101", "1102"}, t), QStringList({"1101"}));
}

TEST_F(BlocksInEngine, WithoutChipDataTheChipConditionsAreNotRun) {
    calendar(0, 0);
    auto a = makeDailyBars(20, 1131204), b = a;
    a[19].DealerNet = 10; // no foreign net buying anywhere
    folder.writeBars("1101", 1, a);
    folder.writeBars("1102", 1, b);
    // Foreign net buying above 100 lets both through; dealers at 10 or more
    // still tests the reference bar.
    EXPECT_EQ(run({"1101", "1102"}, chosen({{62, 100}})), QStringList({"1101", "1102"}));
    EXPECT_EQ(run({"1101", "1102"}, chosen({{62, 100}, {72, 10}})), QStringList({"1101"}));
}

TEST_F(BlocksInEngine, AWeekSearchCountsThePartialWeek) {
    // Weeks up to Friday 1131129 without net buying; the stock's days of the
    // current week (2 to 4 December) bring 300 units of foreign buying on a
    // volume of 1000.
    std::vector<BarRecord> weeks;
    for (int key : {1130906, 1130913, 1130920, 1130927, 1131004, 1131011, 1131018, 1131025, 1131101, 1131108,
                    1131115, 1131122, 1131129})
        weeks.push_back(makeBar(key, 40, 5000));
    folder.writeBars("0050", 2, weeks);
    folder.writeBars("1101", 2, weeks);
    folder.writeBars("1102", 2, weeks);
    std::vector<BarRecord> days = {makeBar(1131129, 40), makeBar(1131202, 40, 300), makeBar(1131203, 40, 300),
                                   makeBar(1131204, 40, 400)};
    folder.writeBars("1102", 1, days);
    days[1].ForeignNet = 100, days[2].ForeignNet = 50, days[3].ForeignNet = 150;
    folder.writeBars("1101", 1, days);
    ConditionTable t;
    t.selected[168] = true;
    t.typed1[168] = 1; // the reference bar: the partial week
    t.typed2[168] = 10;
    EXPECT_EQ(run({"1101", "1102"}, t, 2), QStringList({"1101"}));
}

TEST_F(BlocksInEngine, ARiseWithKCrossingUpThroughD) {
    calendar(0, 0);
    // Twenty falling days (K and D near 0, K below D), then: 1101 jumps 8 %
    // on the last day, so K crosses D there; 1102 jumped the day before as
    // well, so K was above D already; 1103 crosses with a rise of 5 %.
    auto a = makeDailyBars(20, 1131204, 50, -0.5f), b = a, c = a;
    auto setClose = [](BarRecord& bar, float close) { bar.Close = bar.Open = bar.High = bar.Low = close; };
    setClose(a[19], a[18].Close * 1.08f);
    setClose(b[18], a[17].Close * 1.08f);
    setClose(b[19], b[18].Close * 1.08f);
    setClose(c[19], a[18].Close * 1.05f);
    folder.writeBars("1101", 1, a);
    folder.writeBars("1102", 1, b);
    folder.writeBars("1103", 1, c);
    EXPECT_EQ(run({"1101", "1102", "1103"}, chosen({{5, 7}, {107, 0}})), QStringList({"1101"}));
}

TEST(SlotDeclarations, EverySlotButTheSampleDaysHasABlock) {
    for (int slot = 1; slot <= kSlotCount; ++slot)
        EXPECT_EQ(slotBlock(slot) != nullptr, slot != kChipDaysSlot && slot != kPriceDaysSlot) << slot;
}

TEST(SlotDeclarations, SeriesReadBySlotsFollowTheFlagTable) {
    using Ranges = std::initializer_list<std::pair<int, int>>;
    struct Flag {
        uint32_t reads;
        Ranges members;
    };
    // Which slots need each series; lines 1..6 are also read by 94 (the lines
    // in use).
    const uint32_t rsi = Rsi1 | Rsi2, bias = Bias1 | Bias2;
    const Flag flags[] = {
        {priceLine(1), {{12, 13}, {16, 16}, {19, 19}, {94, 94}, {141, 142}, {152, 152}, {158, 158}, {210, 210},
                        {216, 216}, {230, 230}, {235, 235}}},
        {priceLine(2), {{14, 17}, {19, 20}, {94, 94}, {153, 153}, {159, 159}, {211, 211}, {217, 217}, {230, 231},
                        {235, 236}}},
        {priceLine(3), {{17, 18}, {20, 21}, {94, 94}, {99, 99}, {101, 101}, {141, 142}, {154, 154}, {160, 160},
                        {212, 212}, {218, 218}, {231, 232}, {236, 237}}},
        {priceLine(4), {{18, 18}, {21, 21}, {88, 88}, {90, 90}, {94, 94}, {100, 100}, {102, 102}, {155, 155},
                        {161, 161}, {213, 213}, {219, 219}, {232, 233}, {237, 238}}},
        {priceLine(5), {{88, 91}, {94, 94}, {156, 156}, {162, 162}, {214, 214}, {220, 220}, {233, 234}, {238, 239}}},
        {priceLine(6), {{89, 89}, {91, 91}, {94, 94}, {157, 157}, {163, 163}, {215, 215}, {221, 221}, {234, 234},
                        {239, 239}}},
        {volumeLine(1), {{26, 27}, {30, 31}, {222, 222}, {226, 226}}},
        {volumeLine(2), {{30, 31}, {103, 104}, {223, 223}, {227, 227}}},
        {volumeLine(3), {{103, 104}, {224, 224}, {228, 228}}},
        // 103 and 104 order volume lines 2 and 3 only, and 97 and 98 read the
        // day trades and no line at all: a switched-off line must not keep
        // them from a search.
        {volumeLine(4), {{225, 225}, {229, 229}}},
        {rsi, {{47, 50}, {70, 71}, {166, 167}, {196, 201}}},
        {Kd, {{51, 54}, {66, 69}, {105, 110}, {202, 205}, {244, 247}}},
        {bias, {{55, 58}}},
        {Macd, {{111, 120}, {192, 195}, {206, 209}}},
        {Dmi, {{123, 140}}},
    };
    for (const Flag& f : flags) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            bool listed = false;
            for (auto [lo, hi] : f.members)
                listed |= slot >= lo && slot <= hi;
            uint32_t reads = slotReads(slot);
            if ((reads & PriceLinesInUse) && f.reads <= priceLine(6))
                reads |= f.reads;
            EXPECT_EQ(bool(reads & f.reads), listed) << "slot " << slot << " flag " << f.reads;
        }
    }
    // Within the RSI and BIAS groups, by period: the level slots read the
    // first only, the order and difference slots both.
    for (int slot : {47, 48, 55, 56})
        EXPECT_EQ(slotReads(slot) & (rsi | bias), slot < 50 ? Rsi1 : Bias1) << slot;
    for (int slot : {49, 50, 70, 71})
        EXPECT_EQ(slotReads(slot) & rsi, rsi) << slot;
    for (int slot : {57, 58})
        EXPECT_EQ(slotReads(slot) & bias, bias) << slot;
    // The chip conditions, and the counts they and the range slots use.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const bool chip = (slot >= 33 && slot <= 46) || (slot >= 62 && slot <= 65);
        EXPECT_EQ(bool(slotReads(slot) & ChipFields), chip) << slot;
        EXPECT_EQ(bool(slotReads(slot) & ChipDays), slot >= 33 && slot <= 46) << slot;
        EXPECT_EQ(bool(slotReads(slot) & PriceDays), slot == 60 || slot == 61) << slot;
        // A typed count of bars below 1 would compare nothing: the search
        // refuses it for these slots.
        const bool count = (slot >= 82 && slot <= 87) || slot == 92 || slot == 93 || slot == 95 || slot == 96 ||
                           (slot >= 168 && slot <= 189) || (slot >= 192 && slot <= 195);
        EXPECT_EQ(bool(slotReads(slot) & BarCountP), count) << slot;
    }
}
