#include "screening/screening_engine.h"

#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <limits>

using namespace screening;

namespace {

// What the recording block saw of each stock it was asked about.
struct Seen {
    int r, n;
    BarRecord ref, last;
    int chipShift;
    int spanCount;
    unsigned mayBeUnsound;
};
std::vector<Seen> gSeen;

Outcome recordingBlock(const BlockContext& c) {
    gSeen.push_back({c.r, c.n, c.bars[c.r], c.bars[c.n], c.chipShift, c.span.count(), c.span.mayBeUnsound()});
    return Outcome::Pass;
}

std::array<ConditionBlock, kSlotCount + 1> recordingBlocks() {
    std::array<ConditionBlock, kSlotCount + 1> t{};
    t.fill(recordingBlock);
    return t;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen.clear();
        settings.ma = {5, 10, 20, 0, 0, 0, 5, 10, 0, 0};
        settings.osc = {6, 12, 9, 6, 12, 14};
        settings.macd = {12, 26, 9};
        settings.mom = {10, 10, 10, 10, 14, 26, 0};
        folder.writeBars("0050", 1, makeDailyBars(30, 1131204));
    }
    EngineResult run(const QStringList& codes, int period = 1, int barsBack = 0, int slot = 12) {
        EngineInput in;
        in.candidates = codes;
        in.period = period;
        in.barsBack = barsBack;
        in.settings = settings;
        in.values.selected[size_t(slot)] = true;
        in.blocks = &blocks;
        return FindStart(in);
    }
    TempProgramFolder folder;
    PeriodSettings settings;
    const std::array<ConditionBlock, kSlotCount + 1> blocks = recordingBlocks();
};

} // namespace

TEST_F(Engine, ReferenceBarMustLieBeyondPriceLineTwo) {
    folder.writeBars("1101", 1, makeDailyBars(10, 1131204));
    folder.writeBars("1102", 1, makeDailyBars(11, 1131204));
    EXPECT_EQ(run({"1101", "1102"}).passing, QStringList({"1102"}));
    ASSERT_EQ(gSeen.size(), 1u); // the 10-bar stock never reaches a block
    EXPECT_EQ(gSeen[0].r, 11);
    EXPECT_EQ(run({"1102"}, 1, 1).passing, QStringList());

    // Bars back 3: every stock at its own bar three places before its newest.
    folder.writeBars("1103", 1, makeDailyBars(20, 1131204));
    gSeen.clear();
    const EngineResult r = run({"1103"}, 1, 3);
    EXPECT_EQ(r.passing, QStringList({"1103"}));
    EXPECT_EQ(gSeen[0].r, 17);
    EXPECT_EQ(r.referenceDate, QStringLiteral("1131129")); // the calendar bar three before 1131204
}

TEST_F(Engine, NewestBarMustBeTheCalendarsWholeDate) {
    folder.writeBars("1101", 1, makeDailyBars(20, 1131203)); // a day early
    auto yearEarly = makeDailyBars(20, 1121204);
    folder.writeBars("1102", 1, yearEarly); // same month and day, a year early
    folder.writeBars("1103", 1, makeDailyBars(20, 1131204));
    EXPECT_EQ(run({"1101", "1102", "1103"}).passing, QStringList({"1103"}));
}

TEST_F(Engine, MissingOrDamagedFilesFailAndNothingIsCreated) {
    folder.writeBytes("KD/1102.KD", QByteArray(481 * 66, '\xff'));
    const EngineResult r = run({"1101", "1102", "A;B"});
    EXPECT_TRUE(r.passing.isEmpty());
    EXPECT_FALSE(folder.exists("KD/1101.KD"));
    EXPECT_FALSE(rt::fileExists(barFilePath("1101", 1)));
}

TEST_F(Engine, PartialWeekFoldsOnlyTheDaysAfterTheNewestWeek) {
    // Weeks ending on Fridays up to 1131129; the calendar and the stock have
    // three more days (Mon 2 .. Wed 4 December).
    const int fridays[] = {1130830, 1130906, 1130913, 1130920, 1130927, 1131004, 1131011,
                           1131018, 1131025, 1131101, 1131108, 1131115, 1131122, 1131129};
    std::vector<BarRecord> weeks;
    for (int key : fridays)
        weeks.push_back(makeBar(key, 40 + float(weeks.size())));
    folder.writeBars("0050", 2, weeks);
    folder.writeBars("2330", 2, weeks);
    std::vector<BarRecord> days = {makeBar(1131128, 60), makeBar(1131129, 61),
                                   makeBar(1131202, 62, 10, 61.5f, 63, 61),
                                   makeBar(1131203, 64, 20, 62, 66, 60), makeBar(1131204, 63, 30, 64, 65, 62)};
    days[2].DealerNet = 1, days[3].DealerNet = 2, days[4].DealerNet = 4;
    days[4].MarginBal = 777;
    folder.writeBars("2330", 1, days);
    EXPECT_EQ(run({"2330"}, 2).passing, QStringList({"2330"}));
    ASSERT_EQ(gSeen.size(), 1u);
    const Seen& s = gSeen[0];
    EXPECT_EQ(s.n, 15);
    EXPECT_EQ(s.r, 15); // bars back 0: the partial bar is the reference bar
    EXPECT_EQ(s.ref.key(), 1131204);
    EXPECT_FLOAT_EQ(s.ref.Open, 61.5f);
    EXPECT_FLOAT_EQ(s.ref.High, 66);
    EXPECT_FLOAT_EQ(s.ref.Low, 60);
    EXPECT_FLOAT_EQ(s.ref.Close, 63);
    EXPECT_FLOAT_EQ(s.ref.Volume, 60);
    EXPECT_FLOAT_EQ(s.ref.DealerNet, 7);
    EXPECT_FLOAT_EQ(s.ref.MarginBal, 777);

    // The newest day on the newest week's date: nothing is added.
    folder.writeBars("2330", 1, {makeBar(1131128, 60), makeBar(1131129, 61)});
    gSeen.clear();
    run({"2330"}, 2);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].n, 14);
}

TEST_F(Engine, AFullBufferKeeps480BarsWithThePartialBar) {
    auto weeks = makeDailyBars(480, 1131129); // dates only have to rise
    folder.writeBars("0050", 2, weeks);
    folder.writeBars("2330", 2, weeks);
    folder.writeBars("2330", 1, {makeBar(1131129, 61), makeBar(1131202, 62)});
    run({"2330"}, 2);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].n, 480);
    EXPECT_EQ(gSeen[0].last.key(), 1131202);
}

TEST_F(Engine, ChipShiftFromTheNewestCalendarBars) {
    struct Case {
        float newest, before;
        int shift;
    } cases[] = {{500, 0, 0}, {0, 500, -1}, {0, 0, -9}, {1, 1, -9}};
    for (const Case& c : cases) {
        auto cal = makeDailyBars(30, 1131204);
        cal[29].MarginBal = c.newest;
        cal[28].MarginBal = c.before;
        folder.writeBars("0050", 1, cal);
        EXPECT_EQ(readCalendar(1, 5)->chipShift, c.shift) << c.newest << " " << c.before;
    }
    // The blocks learn the shift; at -9 the chip conditions themselves let
    // every stock pass.
    folder.writeBars("1101", 1, makeDailyBars(20, 1131204));
    EXPECT_EQ(run({"1101"}, 1, 0, 33).passing, QStringList({"1101"}));
    EXPECT_EQ(gSeen.back().chipShift, -9);
}

// The engine checks a stock's bars up to the reference bar once in the
// figures its series read and hands that span to the blocks (the MACD over a
// window of bars runs on it): on sound bars it names none of them, so that
// no series tests a bar; a damaged high before the reference bar is named,
// one after it is not.
TEST_F(Engine, BlocksGetTheBarsCheckedOnce) {
    const struct {
        int barsBack, damagedBar; // 0: none
        unsigned named;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 12, ind::kHighFigure}, {0, 30, ind::kHighFigure}, {3, 28, 0}};
    for (const auto& c : cases) {
        std::vector<BarRecord> bars = makeDailyBars(30, 1131204);
        if (c.damagedBar)
            bars[size_t(c.damagedBar - 1)].High = std::numeric_limits<float>::infinity();
        folder.writeBars("2330", 1, bars);
        gSeen.clear();
        run({"2330"}, 1, c.barsBack);
        ASSERT_EQ(gSeen.size(), 1u) << c.barsBack << " " << c.damagedBar;
        EXPECT_EQ(gSeen[0].spanCount, 30 - c.barsBack) << c.barsBack << " " << c.damagedBar;
        EXPECT_EQ(gSeen[0].mayBeUnsound & ind::kScreenSpanFigures, c.named) << c.barsBack << " " << c.damagedBar;
    }
}

TEST_F(Engine, CancelPassesNothingAndNoCalendarIsAFailure) {
    for (const char* c : {"1101", "1102", "1103"})
        folder.writeBars(c, 1, makeDailyBars(20, 1131204));
    EngineInput in;
    in.candidates = {"1101", "1102", "1103"};
    in.settings = settings;
    in.values.selected[12] = true;
    int calls = 0;
    const EngineResult r = FindStart(in, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 3);
        return done < 2;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.passing.isEmpty());
    EXPECT_EQ(calls, 2);
    in.period = 3; // no month file of the calendar stock
    EXPECT_THROW(FindStart(in), rt::Failure);
}
