// A bar file whose newest bar holds no date (a damaged byte: its day 127 or
// 255, its month 13), or a date after the bar that comes to it, is damaged
// for every writer: the day conversion, a day converted again and the chip
// merge name it and leave it as it was; the week and month builds, whose
// files are made from the daily bars, make it whole, keeping every bar it
// held soundly, and name it. No writer counts such a stock written.
#include "chip_test_support.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_dates.h"
#include "datafeed/chip_merge.h"
#include "datafeed/chip_reports.h"
#include "datafeed/daily_convert.h"
#include "datafeed/weekmonth.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QDate>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>

namespace {

using namespace chipfx;

constexpr int kT = 1050429;      // a Friday that ends a week and a month
constexpr int kMonday = 1050502; // the newest day of every daily file
const QString kStock = QStringLiteral("2330");

enum class Damage { Day127, Day255, Month13, Later };
const char* name(Damage d) {
    switch (d) {
    case Damage::Day127: return "day 127";
    case Damage::Day255: return "day 255";
    case Damage::Month13: return "month 13";
    case Damage::Later: return "a later date";
    }
    return "";
}

// The file with its newest bar damaged in place, as one byte of it would
// be (Later: a valid date, after any the writers bring).
QByteArray withNewestDamaged(QByteArray image, Damage d) {
    auto* recs = reinterpret_cast<BarRecord*>(image.data());
    BarRecord& newest = recs[int(recs[gHeaderRec - 1].Close) - 1];
    switch (d) {
    case Damage::Day127: newest.Day = 127; break;
    case Damage::Day255: newest.Day = 255; break;
    case Damage::Month13: newest.Month = 13; break;
    case Damage::Later: newest.Year = int16_t(newest.Year + 1); break;
    }
    return image;
}

// Older weeks and months than the daily bars reach: a file made whole keeps them.
std::vector<BarRecord> olderPeriods(int period, const std::vector<BarRecord>& days) {
    std::vector<BarRecord> out;
    for (int k = 6; k >= 1; --k) {
        const QDate d = rt::fromRocKey(days.front().key()).addDays(-k * (period == 1 ? 7 : 31));
        out.push_back(makeBar(rt::rocKey(d.addDays(5 - d.dayOfWeek())), float(k)));
    }
    return out;
}

struct Store {
    TempProgramFolder folder;
    std::vector<BarRecord> days;
    Store() {
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("元大台灣50"), 100, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 369.22f, 1},
                               {kStock, QStringLiteral("台積電"), 2593.04f, 1}});
        LoadStockList();
        days = makeDailyBars(60, kMonday, 50, 0.5f);
        for (const char* c : {"0050", "1101", "2330"}) {
            const QString code = QString::fromLatin1(c);
            folder.writeBars(code, 1, days);
            // Up to the period before T's, which a build appends.
            for (const int period : {1, 2}) {
                std::vector<BarRecord> bars = olderPeriods(period, days);
                for (const BarRecord& b : allPeriodBars(days, kT, period))
                    if (periodOf(b, period) < periodOf(datedBar(kT), period))
                        bars.push_back(b);
                folder.writeBars(code, period + 1, bars);
            }
        }
    }
    // The file every build gives a sound file of the stock.
    std::vector<BarRecord> built(int period) const {
        std::vector<BarRecord> bars = olderPeriods(period, days);
        for (const BarRecord& b : allPeriodBars(days, kT, period))
            bars.push_back(b);
        return bars;
    }
};

QString damagedFile(int barPeriod) { return QStringLiteral("檔案損毀：") + barFilePath(kStock, barPeriod); }

QString dayLine(const QString& code, int close) {
    return QStringLiteral("%1,股,%2,%3,%4,%2,1000,10").arg(code).arg(close).arg(close + 1).arg(close - 1);
}

// What a writer did with the stock whose file is damaged.
struct Outcome {
    bool named = false;   // the file is named as damaged
    bool written = false; // the stock is counted written
};

// A day of 1101 and the stock converted.
Outcome convertingDay(const ItemDate& day) {
    const DayConversion c = convertDayLines({dayLine(QStringLiteral("1101"), 60), dayLine(kStock, 70)},
                                            QString::number(day.key()) + QStringLiteral(".txt"), day);
    Outcome o;
    for (const SkippedStock& s : c.skipped)
        o.named = o.named || (s.code == kStock && s.why == damagedFile(1));
    o.written = c.written != 1;
    return o;
}

// The build of the period ending on T, the stock's period file damaged.
Outcome building(int period) {
    const PeriodBuild b = buildPeriodBars(period, datedBar(kT));
    return Outcome{b.remade.size() == 1 && b.remade[0].code == kStock && b.remade[0].why == damagedFile(period + 1) &&
                       b.remade[0].kept,
                   b.written != 2 || b.created != 0};
}

TEST(DamagedBarWriters, ABarOfNoDateOrOfALaterDateIsNamedOrMadeWholeAndNeverCountedWritten) {
    const struct {
        const char* writer;
        int barPeriod; // the file damaged
        bool madeWhole;
        // Whether a bar comes after the newest (the chip merge writes over an
        // older day; a build reads the days up to T only).
        bool comesAfter;
        std::function<Outcome()> write;
    } writers[] = {
        {"the day conversion", 1, false, true, [] { return convertingDay(ItemDate{105, 5, 3}); }},
        {"a day converted again", 1, false, true, [] { return convertingDay(ItemDate{105, 5, 2}); }},
        {"the chip merge", 1, false, false,
         [] {
             writeChipTexts(QString::number(kT));
             const ChipMergeResult r = mergeChipDate(*chipDate(QString::number(kT)));
             return Outcome{r.damaged.contains(damagedFile(1)), false};
         }},
        {"the week build, its daily file", 1, false, false,
         [] {
             const PeriodBuild b = buildPeriodBars(1, datedBar(kT));
             Outcome o;
             for (const SkippedStock& s : b.skipped)
                 o.named = o.named || (s.code == kStock && s.why == damagedFile(1));
             o.written = b.written != 2;
             return o;
         }},
        {"the week build", 2, true, true, [] { return building(1); }},
        {"the month build", 3, true, true, [] { return building(2); }},
    };
    for (const auto& w : writers)
        for (const Damage d : {Damage::Day127, Damage::Day255, Damage::Month13, Damage::Later}) {
            if (d == Damage::Later && !w.comesAfter)
                continue;
            SCOPED_TRACE(std::string(w.writer) + ", " + name(d));
            Store store;
            const QString rel = QStringLiteral("%1/%2.%3")
                                    .arg(w.barPeriod == 1 ? "KD" : w.barPeriod == 2 ? "kw" : "km", kStock,
                                         w.barPeriod == 1 ? "KD" : w.barPeriod == 2 ? "KW" : "KM");
            const QByteArray damaged = withNewestDamaged(store.folder.readBytes(rel), d);
            store.folder.writeBytes(rel, damaged);
            const Outcome o = w.write();
            EXPECT_TRUE(o.named);
            EXPECT_FALSE(o.written);
            if (!w.madeWhole) {
                EXPECT_EQ(store.folder.readBytes(rel), damaged) << "the file changed";
                continue;
            }
            // No bar lost: the older periods it held, then every period the
            // daily bars give up to T's.
            const std::vector<BarRecord> want = store.built(w.barPeriod - 1);
            const std::vector<BarRecord> got = BarFile(barFilePath(kStock, w.barPeriod)).readForWriter();
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(BarRecord)), 0) << "bar " << i;
            // The others as the build gives them.
            EXPECT_EQ(BarFile(barFilePath(QStringLiteral("1101"), w.barPeriod)).readInOrder().size(), want.size());
        }
}

// A file whose header cannot be followed keeps nothing: it is made from the
// daily bars alone, and says so.
TEST(DamagedBarWriters, APeriodFileWithoutARingToFollowIsMadeFromTheDailyBarsAlone) {
    Store store;
    store.folder.writeBytes(QStringLiteral("kw/2330.KW"), store.folder.readBytes(QStringLiteral("kw/2330.KW")).left(600));
    const PeriodBuild b = buildPeriodBars(1, datedBar(kT));
    ASSERT_EQ(b.remade.size(), 1u);
    EXPECT_FALSE(b.remade[0].kept);
    const std::vector<BarRecord> daily = allPeriodBars(store.days, kT, 1);
    EXPECT_EQ(b.remade[0].bars, int(daily.size()));
    EXPECT_EQ(BarFile(barFilePath(kStock, 2)).readInOrder().size(), daily.size());
}

} // namespace
