// A bar file holding a bar of no date (a damaged byte: its day 127 or 255,
// its month 13, day 0, 30 February), a date out of order, or a newest bar
// dated after the bar that comes to it, is damaged for every writer. The
// day conversion, a day converted again and the chip merge make a stock's
// daily file whole (every bar whose place is certain kept) and write their
// bar into it; the week and month builds, whose files are made from the
// daily bars, make a period file whole, keeping every bar it held soundly;
// a build meeting a damaged daily file leaves it as it is. Each names the
// file once, and no writer counts such a stock written.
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
#include <string>

namespace {

using namespace chipfx;

constexpr int kT = 1050429;      // a Friday that ends a week and a month
constexpr int kMonday = 1050502; // the newest day of every daily file
const QString kStock = QStringLiteral("2330");

// A bar of the file (fromNewest: 0 the newest) changed in place, as one
// damaged byte would change it.
struct Damage {
    const char* name;
    int fromNewest;
    std::function<void(BarRecord&)> apply;
};
const Damage kDamages[] = {
    {"day 127 at the newest bar", 0, [](BarRecord& b) { b.Day = 127; }},
    {"day 127 mid-ring", 30, [](BarRecord& b) { b.Day = 127; }},
    {"day 255 at the newest bar", 0, [](BarRecord& b) { b.Day = 255; }},
    {"day 255 mid-ring", 30, [](BarRecord& b) { b.Day = 255; }},
    {"month 13", 0, [](BarRecord& b) { b.Month = 13; }},
    {"day 0", 30, [](BarRecord& b) { b.Day = 0; }},
    {"30 February", 30,
     [](BarRecord& b) {
         b.Month = 2;
         b.Day = 30;
     }},
    {"a date lowered into another", 30, [](BarRecord& b) { b.Year = int16_t(b.Year - 1); }},
    {"a date raised into another", 30, [](BarRecord& b) { b.Year = int16_t(b.Year + 1); }},
    // A valid date after any the writers bring.
    {"a later date", 0, [](BarRecord& b) { b.Year = int16_t(b.Year + 1); }},
};
bool isLater(const Damage& d) { return std::string(d.name) == "a later date"; }

// The file's image with one bar damaged; the bar as it was, and as it is.
QByteArray withDamage(QByteArray image, const Damage& d, BarRecord* was = nullptr, BarRecord* now = nullptr) {
    auto* recs = reinterpret_cast<BarRecord*>(image.data());
    const BarRecord& h = recs[gHeaderRec - 1];
    const int newest = int(+h.Close);
    BarRecord& bar = recs[(newest - 1 - d.fromNewest + gMaxBars) % gMaxBars];
    if (was)
        *was = bar;
    d.apply(bar);
    if (now)
        *now = bar;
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
    bool named = false; // the file is named as damaged (left as it is, or made whole)
    int written = 0;    // the stocks counted written
    // Made whole: the bars it said went.
    std::vector<DroppedBar> dropped;
    bool listedLeftOut = false; // among what is left out, to be proposed again
};

// The made-whole file named once, as the stock's, with the bars that went.
void madeWholeInto(Outcome& o, const std::vector<WholeDailyFile>& files) {
    o.named = files.size() == 1 && files[0].code == kStock && files[0].why == damagedFile(1);
    if (o.named)
        o.dropped = files[0].dropped;
}

// A day of 1101 and the stock converted.
Outcome convertingDay(const ItemDate& day) {
    const DayConversion c = convertDayLines({dayLine(QStringLiteral("1101"), 60), dayLine(kStock, 70)},
                                            QString::number(day.key()) + QStringLiteral(".txt"), day);
    Outcome o;
    madeWholeInto(o, c.madeWhole);
    o.written = c.written;
    o.listedLeftOut = !dayLeftOut(c).isEmpty();
    return o;
}

// The build of the period ending on T, the stock's period file damaged.
Outcome building(int period) {
    const PeriodBuild b = buildPeriodBars(period, datedBar(kT));
    return Outcome{b.remade.size() == 1 && b.remade[0].code == kStock && b.remade[0].why == damagedFile(period + 1) &&
                       b.remade[0].kept,
                   b.written + b.created, {}, !b.skipped.empty()};
}

// What a writer does with a damaged file.
enum Does { DailyMadeWhole, LeftAsItIs, PeriodMadeWhole };

TEST(DamagedBarWriters, ABarOfNoDateOrOutOfPlaceIsNamedOnceAndNeverCountedWritten) {
    const struct {
        const char* writer;
        int barPeriod; // the file damaged
        Does does;
        // Whether a bar comes after the newest (the chip merge writes over an
        // older day; a build reads the days up to T only).
        bool comesAfter;
        int day; // the day whose bar the writer writes, if any
        std::function<Outcome()> write;
    } writers[] = {
        {"the day conversion", 1, DailyMadeWhole, true, 1050503, [] { return convertingDay(ItemDate{105, 5, 3}); }},
        {"a day converted again", 1, DailyMadeWhole, true, kMonday, [] { return convertingDay(ItemDate{105, 5, 2}); }},
        {"the chip merge", 1, DailyMadeWhole, false, 0,
         [] {
             writeChipTexts(QString::number(kT));
             const ChipMergeResult r = mergeChipDate(*chipDate(QString::number(kT)));
             Outcome o;
             madeWholeInto(o, r.madeWhole);
             o.written = r.barsWritten;
             o.listedLeftOut = !r.damaged.isEmpty() || !r.noDailyBar.isEmpty();
             return o;
         }},
        {"the week build, its daily file", 1, LeftAsItIs, false, 0,
         [] {
             const PeriodBuild b = buildPeriodBars(1, datedBar(kT));
             Outcome o;
             for (const SkippedStock& s : b.skipped)
                 o.named = o.named || (s.code == kStock && s.why == damagedFile(1));
             o.written = b.written;
             return o;
         }},
        {"the week build", 2, PeriodMadeWhole, true, 0, [] { return building(1); }},
        {"the month build", 3, PeriodMadeWhole, true, 0, [] { return building(2); }},
    };
    const auto relOf = [](int barPeriod) {
        return QStringLiteral("%1/%2.%3")
            .arg(barPeriod == 1 ? "KD" : barPeriod == 2 ? "kw" : "km", kStock,
                 barPeriod == 1 ? "KD" : barPeriod == 2 ? "KW" : "KM");
    };
    for (const auto& w : writers) {
        // What the writer does with a sound store: the files and the count
        // the damaged one must match, but for the stock counted and its
        // damaged bar.
        Outcome sound;
        std::vector<BarRecord> soundBars;
        {
            Store store;
            sound = w.write();
            soundBars = BarFile(barFilePath(kStock, w.barPeriod)).readInOrder();
        }
        for (const Damage& d : kDamages) {
            if ((isLater(d) && !w.comesAfter) || (d.fromNewest > 0 && w.does == PeriodMadeWhole))
                continue;
            SCOPED_TRACE(std::string(w.writer) + ", " + d.name);
            Store store;
            const QString rel = relOf(w.barPeriod);
            BarRecord was, now;
            const QByteArray damaged = withDamage(store.folder.readBytes(rel), d, &was, &now);
            store.folder.writeBytes(rel, damaged);
            const Outcome o = w.write();
            EXPECT_TRUE(o.named);
            EXPECT_EQ(o.written, sound.written - 1) << "counted written";
            EXPECT_FALSE(o.listedLeftOut) << "left out, to be proposed again";
            if (w.does == LeftAsItIs) {
                EXPECT_EQ(store.folder.readBytes(rel), damaged) << "the file changed";
                continue;
            }
            if (w.does == DailyMadeWhole) {
                // The damaged bar named as it stood, and gone; every other bar
                // as the writer leaves a sound file, the day's own included.
                ASSERT_EQ(o.dropped.size(), 1u);
                EXPECT_EQ(o.dropped[0].place, int(store.days.size()) - d.fromNewest);
                EXPECT_EQ(std::memcmp(&o.dropped[0].bar, &now, sizeof now), 0);
                std::vector<BarRecord> want;
                for (const BarRecord& b : soundBars)
                    if (b.key() != was.key() || b.key() == w.day)
                        want.push_back(b);
                const std::vector<BarRecord> got = BarFile(barFilePath(kStock, 1)).readForWriter();
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(BarRecord)), 0) << "bar " << i;
                // Named once: the same writer again finds the file sound.
                EXPECT_FALSE(w.write().named) << "named again";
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
}

// A file made whole keeps only bars on the calendar stock's trading days:
// a Friday's bar moved onto the Saturday, its dates still rising, goes with
// the bar of no date that had the file made whole.
TEST(DamagedBarWriters, AFileMadeWholeKeepsOnlyTheCalendarStocksTradingDays) {
    Store store;
    QByteArray image = store.folder.readBytes(QStringLiteral("KD/2330.KD"));
    auto* recs = reinterpret_cast<BarRecord*>(image.data());
    const int newest = int(+recs[gHeaderRec - 1].Close);
    recs[newest - 1].Day = 127;
    int friday = newest - 1;
    while (rt::fromRocKey(recs[friday - 1].key()).dayOfWeek() != 5)
        --friday;
    const BarRecord was = recs[friday - 1];
    recs[friday - 1].Day = int16_t(recs[friday - 1].Day + 1);
    store.folder.writeBytes(QStringLiteral("KD/2330.KD"), image);
    const DayConversion c = convertDayLines({dayLine(kStock, 70)}, QStringLiteral("1050503.txt"), ItemDate{105, 5, 3});
    ASSERT_EQ(c.madeWhole.size(), 1u);
    ASSERT_EQ(c.madeWhole[0].dropped.size(), 2u);
    EXPECT_EQ(c.madeWhole[0].dropped[0].bar.key(), was.key() + 1);
    EXPECT_EQ(c.madeWhole[0].dropped[1].bar.Day, 127);
    const std::vector<BarRecord> got = BarFile(barFilePath(kStock, 1)).readForWriter();
    EXPECT_EQ(got.size(), store.days.size() - 1);
    EXPECT_EQ(got.back().key(), 1050503);
}

// A stock on two lines of the day whose file is made whole: named once, and
// its last line's bar stands, as in a sound file.
TEST(DamagedBarWriters, AStockOnTwoLinesOfADayIsMadeWholeOnceWithItsLastLine) {
    Store store;
    store.folder.writeBytes(QStringLiteral("KD/2330.KD"),
                            withDamage(store.folder.readBytes(QStringLiteral("KD/2330.KD")), kDamages[0]));
    const DayConversion c = convertDayLines({dayLine(kStock, 70), dayLine(kStock, 71)}, QStringLiteral("1050503.txt"),
                                            ItemDate{105, 5, 3});
    EXPECT_EQ(c.madeWhole.size(), 1u);
    EXPECT_EQ(c.written, 0);
    const std::vector<BarRecord> got = BarFile(barFilePath(kStock, 1)).readForWriter();
    ASSERT_EQ(got.size(), store.days.size());
    EXPECT_EQ(got.back().key(), 1050503);
    EXPECT_FLOAT_EQ(+got.back().Close, 71);
}

// An older day converted again finds a later day in every file: nothing
// is written, and no stock counts as written.
TEST(DamagedBarWriters, AnOlderDayConvertedAgainIsNotCountedWritten) {
    Store store;
    const QByteArray before = store.folder.readBytes(QStringLiteral("KD/2330.KD"));
    const Outcome o = convertingDay(ItemDate{105, 4, 29});
    EXPECT_EQ(o.written, 0);
    EXPECT_FALSE(o.listedLeftOut);
    EXPECT_EQ(store.folder.readBytes(QStringLiteral("KD/2330.KD")), before);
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
