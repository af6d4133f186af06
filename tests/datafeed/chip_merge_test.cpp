// The chip-data merge on a small store, the pending dates, typed dates and
// the capital update.
#include "chip_test_support.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_dates.h"
#include "datafeed/chip_merge.h"
#include "datafeed/chip_reports.h"
#include "datafeed/steps_under_way.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/child_process.h"
#include "support/disk_limit.h"
#include "support/files_as_nobody.h"
#include "support/store.h"
#include "support/system_call_stop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace chipfx;

const int kDay = 1050429; // a Friday

BarRecord barOf(const QString& code, int key) {
    BarFile f(barFilePath(code, 1));
    const int n = f.findByDate(key / 10000, key / 100 % 100, key % 100);
    EXPECT_NE(n, 0) << code.toStdString() << " has no bar of " << key;
    return n ? f.record(n) : BarRecord{};
}

struct Chip {
    float margin, shortBal, dayTrade, hold, pct, foreignNet, trustNet, dealerNet;
};
Chip chipOf(const BarRecord& b) {
    return {b.MarginBal, b.ShortBal, b.DayTradeVol, b.ForeignHold, b.ForeignPct, b.ForeignNet, b.TrustNet, b.DealerNet};
}
void expectChip(const QString& code, const Chip& want, int day = kDay) {
    const Chip got = chipOf(barOf(code, day));
    const float w[] = {want.margin, want.shortBal, want.dayTrade, want.hold, want.pct, want.foreignNet, want.trustNet,
                       want.dealerNet};
    const float g[] = {got.margin, got.shortBal, got.dayTrade, got.hold, got.pct, got.foreignNet, got.trustNet,
                       got.dealerNet};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(g[i], w[i]) << code.toStdString() << " field " << i;
}

class ChipMerge : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{QStringLiteral("0000"), QStringLiteral("大盤"), 0, 0},
                               {QStringLiteral("00001"), QStringLiteral("櫃指"), 0, 0},
                               {QStringLiteral("00632R"), QStringLiteral("台50反1"), 100, 1},
                               {QStringLiteral("030001"), QStringLiteral("某購01"), 1, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 369.22f, 1},
                               {QStringLiteral("2330"), QStringLiteral("台積電"), 2593.04f, 1},
                               {QStringLiteral("5483"), QStringLiteral("中美晶"), 56.49f, 2},
                               {QStringLiteral("6488"), QStringLiteral("環球晶"), 10, 2},
                               {QStringLiteral("7402"), QStringLiteral("新股"), 0, 0}});
        LoadStockList();
        for (const char* c : {"0000", "00001", "00632R", "030001", "1101", "2330", "5483", "6488"})
            folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, kDay));
    }
    void writeTexts(const QString& d = kDate) { writeChipTexts(d); }
    std::map<QString, QByteArray> barBytes() const {
        std::map<QString, QByteArray> m;
        for (const QString& f : QDir(folder.path() + QStringLiteral("KD")).entryList(QDir::Files))
            m[f] = folder.readBytes(QStringLiteral("KD/") + f);
        return m;
    }
    ChipMergeResult merge(const QString& d = kDate) { return mergeChipDate(*chipDate(d)); }

    TempProgramFolder folder;
};

TEST_F(ChipMerge, FieldsLandInTheBarsOfStocksAndIndexes) {
    writeTexts();
    QStringList stages;
    const ChipMergeResult r = mergeChipDate(*chipDate(kDate), {[&](const QString& s) { stages << s; }, {}});
    EXPECT_EQ(stages, (QStringList{"轉上市資券", "轉上櫃資券", "轉市總外資", "轉上市外資", "轉上櫃外資", "轉市法人",
                                   "轉櫃法人"}));
    EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
    EXPECT_EQ(r.texts.size(), 6); // no legacy "-F0.txt"
    EXPECT_EQ(r.barsWritten, 7);  // every stock and index but the warrant

    //                      margin  short  offset  hold          pct    f-net  t-net  d-net
    expectChip("1101", {12090, 2050, 33, 1192175.869f, 32.28f, -1.5f, 0, 3});
    expectChip("2330", {25500, 4200, 120, 20930380.458f, 80.71f, 6000, -1000, 250});
    expectChip("00632R", {0, 0, 0, 0, 0, 5, 0, 0});
    expectChip("6488", {1000, 30, 3, 135123.456f, 31.05f, 200, 30, -10});
    expectChip("5483", {2500, 70, 8, 64876.544f, 11.48f, -1, 0, 0});
    // The listed index: the summary block in thousands and hundreds of lots,
    // net buying of the market in 100 million NT dollars.
    expectChip("0000", {6234.567f, 3123.45f, 0, 0, 0, 50.5f, 5, -4});
    // The OTC index: the OTC stocks' balances summed (1000 + 2500 lots,
    // 30 + 70 lots), foreign holding of the page's total line.
    expectChip("00001", {3.5f, 1, 0, 200000, 20, 10, 2, -1});
    // A warrant of the listed report is not taken; its bars stay as they were.
    EXPECT_EQ(chipOf(barOf("030001", kDay)).foreignNet, 0);
}

// The listed index's balances come from the market summary above the
// margin report's stock rows, found by the rows' names wherever lines above
// the report's title push them. A text whose summary lacks either row, or
// whose balance cannot be read (left so by an earlier download), refuses
// the date, naming what it lacks: nothing of it is merged, and no balance
// becomes 0.
TEST_F(ChipMerge, TheListedIndexTakesTheSummaryWhereverItStandsOrTheDateIsRefused) {
    const QString d = kC1Of20230130;
    const int day = d.toInt();
    for (const char* c : {"0000", "1101", "2330"})
        folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, day));
    const QString name = d + QStringLiteral("-C1.txt");
    const QString blank, noData = csv({"查無資料"}, false);
    const QStringList served = c1Of20230130();
    QStringList noMargin = served, noShort = served, shortUnread = served;
    noMargin.removeAt(2);
    noShort.removeAt(3);
    shortUnread[3].replace(QStringLiteral("\"543,932\""), QStringLiteral("\"無\""));
    const struct {
        const char* what;
        QStringList lines;
        QString failure; // empty: merged
    } cases[] = {
        {"as served", served, {}},
        {"a blank line above the title", QStringList{blank} + served, {}},
        {"a line 查無資料 above the title", QStringList{noData} + served, {}},
        {"both lines above the title", QStringList{blank, noData} + served, {}},
        {"no 融資 row", noMargin, name + QStringLiteral("：信用交易統計找不到「融資」列")},
        {"no 融券 row", noShort, name + QStringLiteral("：信用交易統計找不到「融券」列")},
        {"both lines above, no 融券 row", QStringList{blank, noData} + noShort,
         name + QStringLiteral("：信用交易統計找不到「融券」列")},
        {"a 融券 balance that is no number", QStringList{blank, noData} + shortUnread,
         name + QStringLiteral(" 第 6 行：「融券(交易單位)」列無法讀取（第 6 欄「無」不是數字）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeText(QStringLiteral("Down/") + name, normaliseCsvReport(ChipTag::C1, bytes(c.lines), name).lines);
        const auto before = barBytes();
        const ChipMergeResult r = merge(d);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(r.outcome, ChipMergeResult::Merged) << r.failure.toStdString();
            // Thousands and hundreds of lots; the stocks from their rows.
            expectChip("0000", {6281.62f, 5439.32f, 0, 0, 0, 0, 0, 0}, day);
            expectChip("1101", {21133, 1046, 12, 0, 0, 0, 0, 0}, day);
        } else {
            EXPECT_EQ(r.outcome, ChipMergeResult::Refused);
            EXPECT_EQ(r.failureTitle, QStringLiteral("轉市資券"));
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(barBytes(), before);
        }
        for (const char* c : {"0000", "1101", "2330"})
            folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, day));
    }
}

// Of two 融資 rows above the 融券 row, the later one gives the listed index
// its margin balance, in thousands.
TEST_F(ChipMerge, TheLaterOfTwoMarginRowsAboveTheShortRowGivesTheIndexItsBalance) {
    const QString d = kC1Of20230130;
    const int day = d.toInt();
    for (const char* c : {"0000", "1101", "2330"})
        folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, day));
    QStringList lines = c1Of20230130();
    lines.swapItemsAt(3, 4); // 融資(交易單位), 融資金額(仟元), then 融券(交易單位)
    const QString name = d + QStringLiteral("-C1.txt");
    folder.writeText(QStringLiteral("Down/") + name, normaliseCsvReport(ChipTag::C1, bytes(lines), name).lines);
    const ChipMergeResult r = merge(d);
    ASSERT_EQ(r.outcome, ChipMergeResult::Merged) << r.failure.toStdString();
    expectChip("0000", {110864.198f, 5439.32f, 0, 0, 0, 0, 0, 0}, day);
}

// A date of each layout the exchanges served the institutional reports in,
// with its other six reports sound, merges whole: every figure into its
// field, the dealers' net from where each layout holds it (the dealers'
// buying stands beside it in every layout).
TEST_F(ChipMerge, ADateOfEachOlderInstitutionalLayoutMergesWhole) {
    const struct {
        const char* date;
        QStringList t3, t2;
    } eras[] = {
        {"1031128", t3Older(12, QStringLiteral("1031128")), t2Older(12, QStringLiteral("1031128"))},
        {"1041201", t3Older(16, QStringLiteral("1041201")), t2Older(16, QStringLiteral("1041201"))},
        {"1070105", t3(QStringLiteral("1070105")), t2Older(16, QStringLiteral("1070105"))},
    };
    for (const auto& e : eras) {
        SCOPED_TRACE(e.date);
        const int day = QString::fromLatin1(e.date).toInt();
        for (const char* c : {"0000", "00001", "1101", "2330", "5483", "6488"})
            folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, day));
        writeChipTexts(QString::fromLatin1(e.date), e.t3, e.t2);
        const ChipMergeResult r = merge(QString::fromLatin1(e.date));
        EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
        EXPECT_EQ(r.texts.size(), 6);
        EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(u'\n').toStdString();
        //                      margin  short  offset  hold          pct    f-net  t-net  d-net
        expectChip("1101", {12090, 2050, 33, 1192175.869f, 32.28f, -1.5f, 0, 3}, day);
        expectChip("2330", {25500, 4200, 120, 20930380.458f, 80.71f, 6000, -1000, 250}, day);
        expectChip("6488", {1000, 30, 3, 135123.456f, 31.05f, 200, 30, -10}, day);
        expectChip("5483", {2500, 70, 8, 64876.544f, 11.48f, -1, 0, 0}, day);
        expectChip("0000", {6234.567f, 3123.45f, 0, 0, 0, 50.5f, 5, -4}, day);
        expectChip("00001", {3.5f, 1, 0, 200000, 20, 10, 2, -1}, day);
    }
}

TEST_F(ChipMerge, MergingAgainGivesTheSameBytes) {
    writeTexts();
    merge();
    const auto once = barBytes();
    merge();
    EXPECT_EQ(barBytes(), once);
}

TEST_F(ChipMerge, ABarFileWithoutTheDateIsLeftAlone) {
    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(12, 1050428));
    std::vector<BarRecord> gap = makeDailyBars(12, 1050502);
    gap.erase(gap.end() - 2); // 1050429
    folder.writeBars(QStringLiteral("1101"), 1, gap);
    const auto before = barBytes();
    writeTexts();
    merge();
    const auto after = barBytes();
    EXPECT_EQ(after.at(QStringLiteral("2330.KD")), before.at(QStringLiteral("2330.KD")));
    EXPECT_EQ(after.at(QStringLiteral("1101.KD")), before.at(QStringLiteral("1101.KD")));
    EXPECT_NE(after.at(QStringLiteral("6488.KD")), before.at(QStringLiteral("6488.KD")));
}

TEST_F(ChipMerge, TheOldestBarGetsNoMarginData) {
    folder.writeBars(QStringLiteral("1101"), 1, {makeBar(kDay, 30)});
    folder.writeBars(QStringLiteral("2330"), 1, {makeBar(1050428, 30), makeBar(kDay, 30)});
    writeTexts();
    merge();
    expectChip("1101", {0, 0, 0, 1192175.869f, 32.28f, -1.5f, 0, 3});
    EXPECT_EQ(chipOf(barOf("2330", kDay)).margin, 25500);
}

TEST_F(ChipMerge, FindsTheDateInAWrappedRing) {
    // 482 bars: the ring has turned, the newest bar is record 2.
    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(482, kDay));
    ASSERT_EQ(BarFile(barFilePath(QStringLiteral("2330"), 1)).header().newest, 2);
    // Four bars back, over the turn; and fifteen back, beyond the newest
    // bars the merge looks at first, where the other stocks' twelve bars
    // do not reach.
    const struct {
        int key, record, written;
    } cases[] = {{1050425, 478, 3}, {1050408, 467, 1}};
    for (const auto& c : cases) {
        const QString d = QString::number(c.key);
        SCOPED_TRACE(d.toStdString());
        folder.writeText(QStringLiteral("Down/") + d + QStringLiteral("-T3.txt"),
                         parseChipReport(ChipTag::T3, bytes(t3(d)), chipDate(d)->date, QStringLiteral("r"))
                             .lines);
        EXPECT_EQ(merge(d).barsWritten, c.written);
        BarFile f(barFilePath(QStringLiteral("2330"), 1));
        EXPECT_EQ(f.findByDate(c.key / 10000, c.key / 100 % 100, c.key % 100), c.record);
        EXPECT_EQ(+f.record(c.record).ForeignNet, 6000);
        EXPECT_EQ(f.record(c.record).key(), c.key);
    }
}

TEST_F(ChipMerge, ARowThatCannotBeReadIsLeftOutAndTheRestMerged) {
    writeTexts();
    QStringList c2t = folder.readText(QStringLiteral("Down/1050429-C2.txt"));
    c2t[4] = QStringLiteral("5483,中美晶,2400,300");
    folder.writeText(QStringLiteral("Down/1050429-C2.txt"), c2t);
    const Chip before5483 = chipOf(barOf(QStringLiteral("5483"), kDay));
    const ChipMergeResult r = merge();
    EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
    EXPECT_EQ(r.leftOut, QStringList{QStringLiteral("1050429-C2.txt 第 5 行 5483：有 4 欄，不是已知的格式（應為 20 欄）")});
    // 5483 keeps its margin figures; its other reports and every other stock are merged.
    const Chip after5483 = chipOf(barOf(QStringLiteral("5483"), kDay));
    EXPECT_EQ(after5483.margin, before5483.margin);
    EXPECT_FLOAT_EQ(after5483.hold, 64876.544f);
    expectChip("6488", {1000, 30, 3, 135123.456f, 31.05f, 200, 30, -10});
}

// A text that lists a stock twice (as older downloads left them) counts it
// once, from its last line, and names it: the OTC index's margin total
// holds each OTC stock once.
TEST_F(ChipMerge, AStockListedTwiceCountsOnce) {
    writeTexts();
    QStringList c2t = folder.readText(QStringLiteral("Down/1050429-C2.txt"));
    ASSERT_TRUE(c2t[3].startsWith(QStringLiteral("6488,環球晶,900,200,100,0,1000,")));
    c2t.insert(3, QString(c2t[3]).replace(QStringLiteral(",1000,0,1.2,"), QStringLiteral(",1146,0,1.2,")));
    folder.writeText(QStringLiteral("Down/1050429-C2.txt"), c2t);
    const ChipMergeResult r = merge();
    EXPECT_EQ(r.leftOut, QStringList{QStringLiteral("1050429-C2.txt 第 4、5 行 6488：同一股票列出 2 次，以第 5 行為準")});
    // 1000 + 2500 lots, not 1146 + 1000 + 2500.
    expectChip("00001", {3.5f, 1, 0, 200000, 20, 10, 2, -1});
    expectChip("6488", {1000, 30, 3, 135123.456f, 31.05f, 200, 30, -10});
}

TEST_F(ChipMerge, ATextOfAnotherDateStopsTheWholeDate) {
    writeTexts();
    const auto before = barBytes();
    folder.writeText(QStringLiteral("Down/1050429-F1.txt"),
                     parseChipReport(ChipTag::F1, bytes(f1(QStringLiteral("1050428"))), QDate(2016, 4, 28),
                                     QStringLiteral("r"))
                         .lines);
    const ChipMergeResult r = merge();
    EXPECT_EQ(r.outcome, ChipMergeResult::Refused);
    EXPECT_EQ(r.failureTitle, QStringLiteral("轉市外資"));
    EXPECT_EQ(r.failure, QStringLiteral("1050429-F1.txt 第 1 行：報表日期是 105/04/28，不是 105/04/29"));
    EXPECT_EQ(r.barsWritten, 0);
    EXPECT_EQ(barBytes(), before); // the good C1 text before it was not merged either
}

// The listed report as served, a row of each width: both stocks get their
// net buying.
TEST_F(ChipMerge, ListedNetBuyingFromRowsOfEitherWidth) {
    folder.writeStockList({{QStringLiteral("2317"), QStringLiteral("鴻海"), 1386.3f, 1},
                           {QStringLiteral("2330"), QStringLiteral("台積電"), 2593.04f, 1}});
    LoadStockList();
    folder.writeBars(QStringLiteral("2317"), 1, makeDailyBars(12, kDay));
    folder.writeText(QStringLiteral("Down/1050429-T3.txt"),
                     parseChipReport(ChipTag::T3, bytes(t3Real()), chipDate(kDate)->date, QStringLiteral("r")).lines);
    const ChipMergeResult r = merge();
    EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
    EXPECT_TRUE(r.leftOut.isEmpty());
    EXPECT_EQ(r.barsWritten, 2);
    const struct {
        const char* code;
        float foreign, trust, dealer; // lots
    } want[] = {{"2330", 5880.45f, 420.851f, 91.348f}, {"2317", -10781.184f, -141.743f, 613.962f}};
    for (const auto& w : want) {
        const Chip got = chipOf(barOf(QString::fromLatin1(w.code), kDay));
        EXPECT_FLOAT_EQ(got.foreignNet, w.foreign) << w.code;
        EXPECT_FLOAT_EQ(got.trustNet, w.trust) << w.code;
        EXPECT_FLOAT_EQ(got.dealerNet, w.dealer) << w.code;
    }
}

TEST_F(ChipMerge, ADamagedBarFileIsReportedOnceAndNeverCountedWritten) {
    // Each damage every other writer refuses; the merge refuses it too. A
    // file without a ring to follow is left as it is; a ring out of order
    // is made whole without the bars it cannot place.
    const QString path = barFilePath(QStringLiteral("6488"), 1);
    const QByteArray sound = folder.readBytes(QStringLiteral("KD/6488.KD"));
    const struct {
        const char* what;
        std::function<QByteArray()> damage;
        int dropped = 0; // made whole without so many bars
    } cases[] = {
        {"newest record beyond the ring",
         [&] {
             BarRecord broken;
             broken.Close = 9999;
             broken.Volume = 12;
             QByteArray b = sound;
             std::memcpy(b.data() + 480 * kBarRecordSize, &broken, kBarRecordSize);
             return b;
         }},
        {"one record short", [&] { return sound.left(sound.size() - kBarRecordSize); }},
        {"a byte too long", [&] { return sound + 'x'; }},
        {"ring out of date order",
         [&] {
             // The bar of the date and the one before it swapped.
             QByteArray b = sound;
             const QByteArray r11 = b.mid(10 * kBarRecordSize, kBarRecordSize);
             b.replace(10 * kBarRecordSize, kBarRecordSize, b.mid(11 * kBarRecordSize, kBarRecordSize));
             b.replace(11 * kBarRecordSize, kBarRecordSize, r11);
             return b;
         },
         2},
        {"ring out of order deep in its history",
         [&] {
             // The two oldest bars swapped, far from the date.
             QByteArray b = sound;
             const QByteArray r1 = b.mid(0, kBarRecordSize);
             b.replace(0, kBarRecordSize, b.mid(kBarRecordSize, kBarRecordSize));
             b.replace(kBarRecordSize, kBarRecordSize, r1);
             return b;
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeTexts();
        const QByteArray damaged = c.damage();
        folder.writeBytes(QStringLiteral("KD/6488.KD"), damaged);
        EXPECT_THROW(BarFile(path).readInOrder(), rt::Failure); // what every other reader says
        const ChipMergeResult r = merge();
        EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
        EXPECT_EQ(r.barsWritten, 6);
        if (c.dropped > 0) {
            // Both bars of the pair swapped are in doubt: both go.
            EXPECT_TRUE(r.damaged.isEmpty());
            ASSERT_EQ(r.madeWhole.size(), 1u);
            EXPECT_EQ(r.madeWhole[0].why, QStringLiteral("檔案損毀：") + path);
            EXPECT_EQ(int(r.madeWhole[0].dropped.size()), c.dropped);
            EXPECT_EQ(BarFile(path).readForWriter().size(), size_t(r.madeWhole[0].held - c.dropped));
            continue;
        }
        ASSERT_EQ(r.damaged.size(), 1);
        EXPECT_EQ(r.damaged[0], QStringLiteral("檔案損毀：") + path);
        EXPECT_TRUE(r.madeWhole.empty());
        EXPECT_EQ(folder.readBytes(QStringLiteral("KD/6488.KD")), damaged);
    }
}

// A bar folder that takes no writes: the date is not merged, and what
// stopped it is said once, naming the folder, not once per stock.
TEST_F(ChipMerge, AFolderThatTakesNoWritesStopsTheDateNamingTheFolder) {
    writeTexts();
    const QString kd = folder.path() + QStringLiteral("KD");
    const struct {
        const char* what;
        QString failure;
        std::function<ChipMergeResult()> run;
    } cases[] = {
        {"no permission", QStringLiteral("沒有使用權限：") + kd,
         [&] {
             FilesAsNobody::allow(folder.path(), true); // the record of the steps under way
             FilesAsNobody::allow(folder.path() + QStringLiteral("Down"), false);
             FilesAsNobody::readOnly(kd);
             FilesAsNobody nobody;
             return merge();
         }},
        // Every bar of the date lies past the limit.
        {"full disk", QStringLiteral("磁碟空間不足：") + kd,
         [&] {
             DiskLimit full(700);
             return merge();
         }},
    };
    const auto before = barBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChipMergeResult r = c.run();
        EXPECT_EQ(r.outcome, ChipMergeResult::Unwritable);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.barsWritten, 0);
        EXPECT_TRUE(r.damaged.isEmpty()) << r.damaged.join(u'\n').toStdString();
        EXPECT_EQ(barBytes(), before);
    }
}

// A sync of the bars the disk fails (an I/O error): the store's one sync
// of the date, or that of the few bars written after it that say the date
// is merged. The date ends as not written, with the cause named, and stays
// under way, to be merged again.
int (*systemFdatasync)(int) = nullptr;
TEST_F(ChipMerge, AFailedSyncEndsTheDateNotWrittenNamingTheCause) {
    const struct {
        const char* what;
        rt::FileCalls (*failing)(rt::FileCalls);
    } cases[] = {
        {"the store's sync",
         [](rt::FileCalls c) {
             c.syncfs = [](int) {
                 errno = EIO;
                 return -1;
             };
             return c;
         }},
        {"a bar file's sync",
         [](rt::FileCalls c) {
             systemFdatasync = c.fdatasync;
             c.fdatasync = [](int fd) {
                 if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)).endsWith(QStringLiteral(".KD"))) {
                     errno = EIO;
                     return -1;
                 }
                 return systemFdatasync(fd);
             };
             return c;
         }},
    };
    writeTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipMergeResult r;
        {
            const rt::FileCalls system = rt::setFileCalls({});
            rt::setFileCalls(c.failing(system));
            const auto restore = qScopeGuard([system] { rt::setFileCalls(system); });
            r = merge();
        }
        EXPECT_EQ(r.outcome, ChipMergeResult::Unwritable);
        EXPECT_TRUE(r.failure.startsWith(QStringLiteral("路徑/檔案存取錯誤：") + folder.path() + QStringLiteral("KD")))
            << r.failure.toStdString();
        EXPECT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), std::vector<int>{kDate.toInt()});
    }
    // Merged again once the disk takes it, still under way until its
    // capital update is on disk too.
    EXPECT_EQ(merge().outcome, ChipMergeResult::Merged);
    EXPECT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), std::vector<int>{kDate.toInt()});
    const ChipStepRun run = runChipSteps({*chipDate(kDate)});
    EXPECT_TRUE(run.capitalUpdated && run.capitalFailure.isEmpty()) << run.capitalFailure.toStdString();
    EXPECT_TRUE(readStepsUnderWay().empty());
}

// The OTC index holds the sum of the OTC stocks' balances as their bars
// hold them: a stock whose bar was not written is not in it.
TEST_F(ChipMerge, AStockWhoseBarIsNotWrittenIsNotInTheOtcTotals) {
    const QString path5483 = barFilePath(QStringLiteral("5483"), 1);
    {
        // Only 5483's file is closed to the user: the rest is merged, and
        // the index counts 6488 alone (1000 lots, 30 lots).
        writeTexts();
        const QByteArray before5483 = folder.readBytes(QStringLiteral("KD/5483.KD"));
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        for (const QString& f : QDir(folder.path() + QStringLiteral("KD")).entryList(QDir::Files)) {
            const bool closed = f == QStringLiteral("5483.KD");
            ASSERT_TRUE(QFile::setPermissions(folder.path() + QStringLiteral("KD/") + f, closed ? readable : readable | writable));
        }
        FilesAsNobody::allow(folder.path(), true); // the record of the steps under way
        FilesAsNobody::allow(folder.path() + QStringLiteral("Down"), false);
        FilesAsNobody::allow(folder.path() + QStringLiteral("KD"), false);
        ChipMergeResult r;
        {
            FilesAsNobody nobody;
            r = merge();
        }
        EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
        EXPECT_EQ(r.damaged, QStringList{QStringLiteral("沒有使用權限：") + path5483});
        EXPECT_EQ(r.barsWritten, 6);
        EXPECT_EQ(folder.readBytes(QStringLiteral("KD/5483.KD")), before5483);
        expectChip("00001", {1, 0.3f, 0, 200000, 20, 10, 2, -1});
    }
    {
        // The disk fills at 5483, whose bar of the date lies further into
        // its file than the others': the merge stops there, and the index,
        // written last, is left as it was.
        folder.writeBars(QStringLiteral("5483"), 1, makeDailyBars(40, kDay));
        for (const char* c : {"00001", "6488"})
            folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, kDay));
        const QByteArray beforeIndex = folder.readBytes(QStringLiteral("KD/00001.KD"));
        ChipMergeResult r;
        {
            DiskLimit full(2000);
            r = merge();
        }
        EXPECT_EQ(r.outcome, ChipMergeResult::Unwritable);
        EXPECT_EQ(r.failure, QStringLiteral("磁碟空間不足：") + folder.path() + QStringLiteral("KD"));
        EXPECT_EQ(folder.readBytes(QStringLiteral("KD/00001.KD")), beforeIndex);
        EXPECT_EQ(chipOf(barOf(QStringLiteral("6488"), kDay)).margin, 1000); // written before the stop
    }
    {
        // No OTC stock's bar holds the date: the index's balances are no
        // sum of anything, and it keeps what it holds (not 0); its foreign
        // holding and net buying come from their own lines.
        for (const char* c : {"5483", "6488"})
            folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(12, 1050428));
        std::vector<BarRecord> index = makeDailyBars(12, kDay);
        index.back().MarginBal = 7;
        index.back().ShortBal = 2;
        index.back().DayTradeVol = 1;
        folder.writeBars(QStringLiteral("00001"), 1, index);
        EXPECT_EQ(merge().outcome, ChipMergeResult::Merged);
        expectChip("00001", {7, 2, 1, 200000, 20, 10, 2, -1});
    }
}

TEST_F(ChipMerge, ADateWithoutTextsHasNoData) {
    const auto before = barBytes();
    const ChipMergeResult r = merge();
    EXPECT_EQ(r.outcome, ChipMergeResult::NoData);
    EXPECT_EQ(r.barsWritten, 0);
    EXPECT_EQ(barBytes(), before);
}

// Texts of a date the store holds no daily bar of: nothing is written, and
// the result says why by the calendar stock's bars. A date the store holds
// says nothing of the kind.
TEST_F(ChipMerge, ADateWithoutDailyBarsSaysWhy) {
    const QString older = QStringLiteral("日線檔沒有 1031128 的資料（最早一筆為 1050414，日線只保留最近 480 筆）");
    const struct {
        const char* date;
        QString why; // with the calendar's bars; without them every date has none
        int written;
    } cases[] = {
        {"1031128", older, 0},
        {"1050502", QStringLiteral("日線檔沒有 1050502 的資料（最後一筆為 1050429，請先轉入該日日線）"), 0},
        {"1050423", QStringLiteral("日線檔沒有 1050423 的資料（該日不是交易日，或該日日線未轉入）"), 0},
        {"1050429", QString(), 7},
    };
    QFile::remove(barFilePath(QStringLiteral("0050"), 1));
    writeChipTexts(QStringLiteral("1031128"));
    ChipMergeResult r = merge(QStringLiteral("1031128"));
    EXPECT_EQ(r.barsWritten, 0);
    EXPECT_EQ(r.noDailyBar, QStringLiteral("日線檔沒有 1031128 的資料（尚無日線，請先轉入日線）"));

    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(12, kDay));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const QString d = QString::fromLatin1(c.date);
        writeChipTexts(d);
        const auto before = barBytes();
        r = merge(d);
        EXPECT_EQ(r.outcome, ChipMergeResult::Merged);
        EXPECT_EQ(r.barsWritten, c.written);
        EXPECT_EQ(r.noDailyBar, c.why);
        if (c.written == 0) {
            EXPECT_EQ(barBytes(), before);
        }
    }
}

TEST_F(ChipMerge, CapitalMarginCeilingAndMarketFromTheIssuedShares) {
    folder.writeText(QStringLiteral("Down/1050429-F1.txt"),
                     {QStringLiteral("105年04月29日外資及陸資投資持股統計|"), QStringLiteral("證券代號,證券名稱,|"),
                      QStringLiteral("0000,x,,25930380458,|"),
                      QStringLiteral("2330,台積電,TW0002330008,25930380458,0,0,0,0,0,0,,,|"),
                      QStringLiteral("1101,台泥,TW0001101004,3692175869,0,0,0,0,0,0,,,|"),
                      QStringLiteral("9999,無此股,TW,100000000,0,0,0,0,0,0,,,|")});
    // The OTC total line in the form older versions wrote it.
    folder.writeText(QStringLiteral("Down/1050429-F2.txt"),
                     {QStringLiteral("6488,125000000,1,1"), QStringLiteral("00001,7.5E+10,1,1")});
    folder.writeText(QStringLiteral("Down/1050429-F3.txt"),
                     {QStringLiteral("7402,80000000"), QStringLiteral("1101,3692175869")});
    const QStringList changes = UpdateCap(kDate);
    EXPECT_EQ(changes, (QStringList{
                           // code, name in 13 bytes, capital, (change), percent, market
                           QStringLiteral("00001 櫃指          7500.00  ( 7500.00)  100.0%  上櫃"),
                           QStringLiteral("6488  環球晶          12.50  (    2.50)   25.0%  上櫃"),
                           QStringLiteral("7402  新股             8.00  (    8.00)  100.0%  興櫃"),
                       }));
    struct Want {
        const char* code;
        float capital;
        int ceiling;
        int market;
    } wants[] = {
        {"2330", 2593.04f, 6482600, 1}, // within 0.004: market only
        {"6488", 12.5f, 31250, 2},
        {"7402", 8, 20000, 3},
        {"1101", 369.22f, 923050, 3}, // the last list naming it decides the market
        {"00001", 7500, 18750000, 2},
        {"0000", 0, 0, 0},
    };
    for (const Want& w : wants) {
        const StockInfoRecord r = readStockInfo(FindCodeIndex(QString::fromLatin1(w.code)));
        EXPECT_FLOAT_EQ(r.Capital, w.capital) << w.code;
        EXPECT_EQ(r.MarginCeiling, w.ceiling) << w.code;
        EXPECT_EQ(r.Market, w.market) << w.code;
        EXPECT_EQ(gStockMarkets[size_t(FindCodeIndex(QString::fromLatin1(w.code)))], w.market) << w.code;
    }
}

// The new stock list took the old one's place but the folder cannot be
// synced: the old list is put back, so that the failure said is the whole
// truth, and the next update finds and lists the same change.
TEST_F(ChipMerge, ACapitalUpdateWhoseListCannotReachTheDiskLeavesTheListAsItWas) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter is written for x86-64";
#else
    folder.writeText(QStringLiteral("Down/1050429-F3.txt"), {QStringLiteral("7402,80000000")});
    const QByteArray before = folder.readBytes(QStringLiteral("info.orv"));
    const lvtest::ChildRun run = lvtest::runInChild([] {
        if (!lvtest::stopSystemCalls({SYS_fsync}, ENOSPC))
            _exit(3);
        try {
            UpdateCap(kDate);
        } catch (const rt::Failure& e) {
            return e.description().toUtf8();
        }
        return QByteArray("updated");
    });
    EXPECT_EQ(QString::fromUtf8(run.answer), rt::Failure::describe(rt::ErrDiskFull, QFileInfo(gInfoFile).absolutePath()));
    EXPECT_EQ(folder.readBytes(QStringLiteral("info.orv")), before);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.lvtmp")}, QDir::Files), QStringList());
    EXPECT_EQ(UpdateCap(kDate), QStringList{QStringLiteral("7402  新股             8.00  (    8.00)  100.0%  興櫃")});
#endif
}

TEST_F(ChipMerge, NoListsNoChanges) {
    const QByteArray before = folder.readBytes(QStringLiteral("info.orv"));
    EXPECT_TRUE(UpdateCap(kDate).isEmpty());
    EXPECT_EQ(folder.readBytes(QStringLiteral("info.orv")), before);
}

// --- Pending dates. ---

class PendingDatesTest : public ::testing::Test {
protected:
    // Bars of the OTC index and the reference stock with every chip field.
    static std::vector<BarRecord> full(int count, int endKey) {
        std::vector<BarRecord> bars = makeDailyBars(count, endKey);
        for (BarRecord& b : bars) {
            b.MarginBal = 1;
            b.ForeignHold = 1;
            b.ForeignNet = 1;
            b.TrustNet = 1;
            b.DealerNet = 1;
        }
        return bars;
    }
    TempProgramFolder folder;
};

TEST_F(PendingDatesTest, ListsTheRecentDatesLackingChipData) {
    EXPECT_TRUE(CheckBS().noIndexFile);

    // Five bars or fewer: nothing is proposed, whatever they hold.
    folder.writeBars(QStringLiteral("00001"), 1, makeDailyBars(5, kDay));
    EXPECT_EQ(CheckBS().dates, QStringList());

    std::vector<BarRecord> index = full(20, kDay), ref = full(20, kDay);
    index[19].MarginBal = 0; // the newest: judged on its margin balance too
    index[17].MarginBal = 0; // an older one: not
    ref[16].ForeignNet = ref[16].TrustNet = 0; // dealers alone count as institutional data
    ref[15].ForeignHold = 0;
    folder.writeBars(QStringLiteral("00001"), 1, index);
    folder.writeBars(QStringLiteral("1101"), 1, ref);
    EXPECT_EQ(CheckBS().dates, (QStringList{QStringLiteral("1050425"), QStringLiteral("1050429")}));

    // No reference stock: all five examined dates.
    QFile::remove(barFilePath(QStringLiteral("1101"), 1));
    EXPECT_EQ(CheckBS().dates, (QStringList{"1050425", "1050426", "1050427", "1050428", "1050429"}));
}

TEST_F(PendingDatesTest, WalksBackOverTheRingsTurn) {
    std::vector<BarRecord> index = full(482, kDay);
    for (size_t i = index.size() - 5; i < index.size(); ++i)
        index[i].ForeignNet = 0;
    folder.writeBars(QStringLiteral("00001"), 1, index);
    folder.writeBars(QStringLiteral("1101"), 1, full(482, kDay));
    ASSERT_EQ(BarFile(barFilePath(QStringLiteral("00001"), 1)).header().newest, 2);
    EXPECT_EQ(CheckBS().dates, (QStringList{"1050425", "1050426", "1050427", "1050428", "1050429"}));
}

TEST(ChipDates, TypedDatesAndTheirForms) {
    struct Case {
        const char* typed;
        int floor;
        const char* accepted; // nullptr: refused
    } cases[] = {
        {"1000101", 1000101, nullptr}, {"1000102", 1000101, "1000102"}, {"960701", 960701, nullptr},
        {"960702", 960701, "960702"},   {" 1050429 ", 960701, "1050429"}, {"1050230", 960701, nullptr},
        {"105042", 960701, nullptr},    {"abc", 960701, nullptr},         {"1050429x", 960701, nullptr},
        {"10504290", 960701, nullptr},  {"../1050429", 960701, nullptr},  {"991231", 960701, "991231"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> a = acceptTypedDate(QString::fromLatin1(c.typed), c.floor);
        if (c.accepted)
            EXPECT_EQ(a.value_or(QStringLiteral("-")), QString::fromLatin1(c.accepted)) << c.typed;
        else
            EXPECT_FALSE(a) << c.typed;
    }
    const ChipDate d = *chipDate(QStringLiteral("1050429"));
    EXPECT_EQ((QStringList{d.ad(), d.roc(), d.adYear(), d.adMonth(), d.adDay()}),
              (QStringList{"20160429", "105/04/29", "2016", "04", "29"}));
    // A six-digit date is of a two-digit ROC year in every form.
    const ChipDate s = *chipDate(QStringLiteral("991231"));
    EXPECT_EQ((QStringList{s.ad(), s.roc(), s.adYear(), s.adMonth(), s.adDay()}),
              (QStringList{"20101231", "99/12/31", "2010", "12", "31"}));
}

} // namespace
