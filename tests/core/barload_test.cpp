// The chart's loader over a daily file some of whose bars hold no date (a
// damaged day or month byte): those bars keep their slots without a figure,
// the others come back as stored.
#include "core/barfile.h"
#include "core/barload.h"
#include "core/paths.h"
#include "core/sound_figures.h"
#include "runtime/error.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

struct DateDamage {
    const char* what;
    int16_t month, day; // 0: the stored one
};

const DateDamage kDateDamages[] = {
    {"day 127", 0, 127}, {"day 255", 0, 255}, {"month 13", 13, 0}, {"day 0", 0, -1}, {"30 February", 2, 30},
};

void damageDate(BarRecord& b, const DateDamage& d) {
    if (d.month)
        b.Month = d.month;
    if (d.day)
        b.Day = int16_t(d.day < 0 ? 0 : d.day);
}

bool sameBytes(const BarRecord& a, const BarRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Sixty weekday bars up to 5 March 2026, written as a sound file and then
// given damaged records: a file no writer makes, as a bad byte leaves it.
class BarLoadUndatedTest : public ::testing::Test {
protected:
    void writeWith(const std::vector<BarRecord>& bars) {
        store.writeBars("1101", 1, makeDailyBars(int(bars.size()), 1150305));
        QByteArray data = store.readBytes("KD/1101.KD");
        std::memcpy(data.data(), bars.data(), bars.size() * sizeof(BarRecord));
        store.writeBytes("KD/1101.KD", data);
    }
    TempProgramFolder store;
    const QString path = barFilePath(QStringLiteral("1101"), 1);
    BarRing ring;
};

} // namespace

TEST_F(BarLoadUndatedTest, ABarOfNoDateKeepsItsSlotWithoutFigures) {
    const std::vector<BarRecord> sound = makeDailyBars(60, 1150305);
    for (const DateDamage& damage : kDateDamages)
        for (const int at : {30, 60}) { // deep in the ring, the newest bar
            SCOPED_TRACE(std::string(damage.what) + " at bar " + std::to_string(at));
            std::vector<BarRecord> bars = sound;
            damageDate(bars[size_t(at - 1)], damage);
            ASSERT_FALSE(bars[size_t(at - 1)].holdsDate());
            writeWith(bars);
            readBarRing(path, ring);
            ASSERT_EQ(ring.count, 60);
            EXPECT_EQ(ring.undated, 1);
            for (int i = 1; i <= 60; ++i) {
                if (i != at)
                    EXPECT_TRUE(sameBytes(ring.bars[size_t(i)], bars[size_t(i - 1)])) << i;
            }
            const BarRecord& b = ring.bars[size_t(at)];
            EXPECT_EQ(b.key(), bars[size_t(at - 1)].key()); // the date as stored, shown nowhere
            EXPECT_FALSE(soundPrices(b));
            EXPECT_FALSE(soundFigure(b.Volume));
            EXPECT_EQ(firstUnsoundBar(ring.bars.data(), ring.count), at);
        }
}

TEST_F(BarLoadUndatedTest, DatedBarsOutOfOrderStayDamaged) {
    // Bar 31 dated before bar 29, with bar 30 of no date between them or
    // elsewhere: only bars of no date are passed over.
    for (const int undated : {30, 10, 60}) {
        SCOPED_TRACE(undated);
        std::vector<BarRecord> bars = makeDailyBars(60, 1150305);
        std::swap(bars[28], bars[30]);
        damageDate(bars[size_t(undated - 1)], kDateDamages[0]);
        writeWith(bars);
        try {
            readBarRing(path, ring);
            FAIL() << "read";
        } catch (const rt::Failure& e) {
            EXPECT_EQ(e.description(), "檔案損毀：" + path);
        }
    }
}

TEST_F(BarLoadUndatedTest, IndexBarsAndTheUnfinishedWeekPassOverBarsOfNoDate) {
    // The index's bar of the same date for each dated bar, whatever bar of
    // no date either file holds: a day 0 reads as a key below the days
    // before it and must not end the walk.
    std::vector<BarRecord> bars = makeDailyBars(20, 1150305);
    damageDate(bars[14], kDateDamages[3]);
    writeWith(bars);
    readBarRing(path, ring);
    BarRing index;
    index.count = 20;
    const std::vector<BarRecord> indexBars = makeDailyBars(20, 1150305, 22000, 10);
    std::copy(indexBars.begin(), indexBars.end(), index.bars.begin() + 1);
    damageDate(index.bars[8], kDateDamages[3]);
    makeMissingBar(index.bars[8]);
    std::vector<BarRecord> matched(21);
    matchIndexBars(ring.bars.data(), ring.count, index, matched.data());
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        if (i == 15 || i == 8)
            EXPECT_TRUE(sameBytes(matched[size_t(i)], BarRecord{}));
        else
            EXPECT_TRUE(sameBytes(matched[size_t(i)], indexBars[size_t(i - 1)]));
    }

    // The days after the week ending 27 February (2 to 5 March), the 3rd
    // and the newest of no date: the unfinished week is the sound days'.
    const BarRecord week = makeBar(1150227, 50);
    BarRing days;
    days.count = 4;
    for (int i = 1; i <= 4; ++i)
        days.bars[size_t(i)] = makeBar(1150301 + i, float(60 + i), 100 * float(i));
    for (const int i : {2, 4}) {
        damageDate(days.bars[size_t(i)], kDateDamages[i == 2 ? 0 : 2]);
        makeMissingBar(days.bars[size_t(i)]);
    }
    BarRecord live;
    ASSERT_TRUE(buildLiveBar(days, week, live));
    EXPECT_EQ(live.key(), 1150304);
    EXPECT_EQ(+live.Open, 61);
    EXPECT_EQ(+live.Close, 63);
    EXPECT_EQ(+live.Volume, 400);
    // A stored week of no date (a day 0 reads as a key before every day):
    // which days it took in cannot be told.
    BarRecord undatedWeek = week;
    damageDate(undatedWeek, kDateDamages[3]);
    EXPECT_FALSE(buildLiveBar(days, undatedWeek, live));
}
