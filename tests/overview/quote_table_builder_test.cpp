#include "overview/quote_table_builder.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "support/files_as_nobody.h"
#include "support/store.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Calendar of the store: the weekdays 1 to 12 December 2025 (ROC 114).
constexpr int kDay[] = {0, 1141201, 1141202, 1141203, 1141204, 1141205, 1141208, 1141209, 1141210, 1141211, 1141212};

BarRecord bar(int key, float open, float high, float low, float close, float volume = 1000) {
    return makeBar(key, close, volume, open, high, low);
}

BarRecord flat(int key, float close) { return bar(key, close, close, close, close); }

class QuoteBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.writeStockList({{"0000", "加權指", 0, 0},
                              {"00001", "櫃買指", 0, 0},
                              {"00011", "水泥類", 0, 0},
                              {"0050", "台灣50", 100, 1},
                              {"1101", "台泥", 300, 1},
                              {"1216", "統一", 500, 1},
                              {"2317", "鴻海", 1300, 1},
                              {"2330", "台積電", 100, 1},
                              {"6488", "環球晶", 40, 2}});
        LoadStockList();
        std::vector<BarRecord> cal;
        for (int i = 1; i <= 10; ++i)
            cal.push_back(flat(kDay[i], 100 + float(i)));
        store.writeBars("0050", 1, cal);
    }

    QStringList build(const QStringList& scope, int days, int start, int end) {
        return buildQuoteTable(scope, int16_t(days), start, end);
    }
    // The row of a code split into its 31 fields; empty when it has none.
    QStringList row(const QStringList& table, const QString& code) {
        for (const QString& line : table)
            if (line.startsWith(code + u','))
                return line.split(u',');
        return {};
    }

    TempProgramFolder store;
};

} // namespace

TEST_F(QuoteBuilderTest, FoldedSpanRowIsWrittenFieldByField) {
    BarRecord p = flat(kDay[3], 20);
    p.MarginBal = 1000;
    p.ShortBal = 100;
    BarRecord a = bar(kDay[4], 20.5f, 21, 19.5f, 20.8f, 1000);
    a.DealerNet = 10, a.TrustNet = 5, a.ForeignNet = -20;
    BarRecord b = bar(kDay[5], 21, 22.5f, 20.5f, 22, 2000);
    b.DealerNet = -5, b.ForeignNet = 30;
    BarRecord e = bar(kDay[6], 22, 22, 21, 21.5f, 3000);
    e.DealerNet = 1, e.TrustNet = 2, e.ForeignNet = 3;
    e.MarginBal = 1200, e.ShortBal = 60, e.ForeignHold = 5000, e.ForeignPct = 12.34f, e.DayTradeVol = 600;
    store.writeBars("2330", 1, {flat(kDay[1], 19), p, a, b, e, flat(kDay[7], 30)});

    const QStringList t = build({"2330"}, 3, kDay[4], kDay[6]);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], quoteTableHeader());
    EXPECT_EQ(t[0].split(u',').size(), 31);
    // Open of the earliest bar, range of the span, summed volume and nets,
    // balances and day-trade volume of the end day, P the bar before the start.
    EXPECT_EQ(t[1], QStringLiteral("2330,台積電,上市,20.00,21.50,1.50,7.50%,15.00%,6000,0.6%,20.50,22.50,19.50,"
                                   "26,6,7,13,200,-40,5.0%,5000,12.3%,1200,0.5%,60,0.0%,600,10.0%,100.0,23.00,20.00"));
}

TEST_F(QuoteBuilderTest, RowsOfIndexesComeFirstAndUnknownOrMissingStocksGetNone) {
    BarRecord idx = bar(kDay[10], 100, 101, 99, 100.5f);
    idx.DealerNet = -123.45f, idx.TrustNet = 0, idx.ForeignNet = 0;
    idx.MarginBal = 2, idx.ShortBal = 3;
    BarRecord idxPrev = flat(kDay[9], 100);
    idxPrev.MarginBal = 1, idxPrev.ShortBal = 1;
    store.writeBars("0000", 1, {idxPrev, idx});
    store.writeBars("00001", 1, {flat(kDay[9], 50), flat(kDay[10], 51)});
    BarRecord sector = flat(kDay[10], 80);
    sector.MarginBal = 2, sector.DealerNet = 4;
    store.writeBars("00011", 1, {flat(kDay[9], 80), sector});
    store.writeBars("2330", 1, {flat(kDay[9], 500), flat(kDay[10], 510)});
    store.writeBars("1101", 1, {flat(kDay[9], 40), flat(kDay[10], 41)});

    const QStringList t = build({"2330", "0000", "9999", "00001", "1216", "1101", "00011"}, 1, kDay[10], kDay[10]);
    QStringList codes;
    for (int i = 1; i < t.size(); ++i)
        codes << t[i].section(u',', 0, 0);
    EXPECT_EQ(codes, QStringList({"0000", "00001", "00011", "2330", "1101"}));

    const QStringList i0 = row(t, "0000");
    EXPECT_EQ(i0[13], "-123.45");
    EXPECT_EQ(i0[14], "-123.45");
    EXPECT_EQ(i0[15], "0.00");
    EXPECT_EQ(i0[17], "1000"); // margin balances scaled by 1000
    EXPECT_EQ(i0[18], "200");  // short balances by 100
    const QStringList sec = row(t, "00011");
    EXPECT_EQ(sec[14], "4");
    EXPECT_EQ(sec[15], "");    // a zero net of the stock pattern is empty
    EXPECT_EQ(sec[22], "2");   // not scaled
}

TEST_F(QuoteBuilderTest, EdgeRowsOfTheSpan) {
    // Traded on the 10th but not the 11th: with a count of 1 the previous bar
    // is the one stored before the end bar, whatever its date.
    store.writeBars("1101", 1, {flat(kDay[8], 40), flat(kDay[10], 41)});
    // Suspended on the end day.
    store.writeBars("1216", 1, {flat(kDay[8], 60), flat(kDay[9], 61)});
    // A single bar with balances.
    BarRecord one = bar(kDay[10], 10, 11, 9, 10.5f);
    one.MarginBal = 500, one.ShortBal = 50;
    store.writeBars("2317", 1, {one});
    // Previous close of 0 and a day without volume.
    BarRecord zero = bar(kDay[10], 5, 6, 4, 5, 0);
    zero.DayTradeVol = 0;
    store.writeBars("2330", 1, {flat(kDay[9], 0), zero});

    const QStringList t = build({"1101", "1216", "2317", "2330"}, 1, kDay[10], kDay[10]);
    EXPECT_EQ(row(t, "1101")[3], "40.00");
    EXPECT_TRUE(row(t, "1216").isEmpty());

    const QStringList single = row(t, "2317");
    for (int c : {3, 5, 6, 7, 17, 18, 19, 22, 24})
        EXPECT_EQ(single[c], "") << c;
    EXPECT_EQ(single[29], "11.65"); // d = tick(10.125) - 9 = 1.15
    EXPECT_EQ(single[30], "9.35");

    const QStringList z = row(t, "2330");
    EXPECT_EQ(z[3], "0.00");
    EXPECT_EQ(z[5], "5.00");
    EXPECT_EQ(z[6], "");
    EXPECT_EQ(z[7], "");
    EXPECT_EQ(z[27], "");
}

TEST_F(QuoteBuilderTest, ListingInsideTheSpanAndGapDaysFoldWhatTheStockHas) {
    // Listed on the 10th inside a five-day span of the 8th to the 12th.
    store.writeBars("6488", 1, {bar(kDay[8], 30, 33, 29, 32, 10), bar(kDay[9], 32, 35, 31, 34, 20),
                                bar(kDay[10], 34, 34, 30, 31, 30)});
    // Missing the 9th inside the span; the bar before the span is the 3rd.
    store.writeBars("1101", 1, {flat(kDay[3], 40), bar(kDay[6], 41, 44, 40, 42, 5),
                                bar(kDay[8], 42, 43, 38, 39, 7)});

    const QStringList t = build({"6488", "1101"}, 5, kDay[6], kDay[10]);
    const QStringList l = row(t, "6488");
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[10], "30.00");
    EXPECT_EQ(l[11], "35.00");
    EXPECT_EQ(l[12], "29.00");
    EXPECT_EQ(l[8], "60");
    // 1101 has no bar on the 12th: no row.
    EXPECT_TRUE(row(t, "1101").isEmpty());

    const QStringList g = row(build({"1101"}, 3, kDay[6], kDay[8]), "1101");
    ASSERT_FALSE(g.isEmpty());
    EXPECT_EQ(g[3], "40.00");
    EXPECT_EQ(g[8], "12");
    EXPECT_EQ(g[12], "38.00");
}

TEST_F(QuoteBuilderTest, SpanLongerThanTheCountStillFoldsEveryBarFromTheStart) {
    // The count says 2 but the stock holds four bars from the start on.
    std::vector<BarRecord> bars;
    for (int i = 5; i <= 10; ++i)
        bars.push_back(bar(kDay[i], float(i), float(i) + 1, float(i) - 1, float(i), 1));
    store.writeBars("1216", 1, bars);
    const QStringList r = row(build({"1216"}, 2, kDay[7], kDay[10]), "1216");
    EXPECT_EQ(r[3], "6.00");
    EXPECT_EQ(r[8], "4");
    EXPECT_EQ(r[10], "7.00");
}

TEST_F(QuoteBuilderTest, DamagedFilesGetNoRowAndStayByteIdentical) {
    store.writeBars("1101", 1, {flat(kDay[9], 40), flat(kDay[10], 41)});
    QByteArray shortFile = store.readBytes("KD/1101.KD");
    shortFile.chop(66);
    store.writeBytes("KD/1101.KD", shortFile);
    // A header whose newest record lies outside the ring.
    store.writeBars("1216", 1, {flat(kDay[9], 40), flat(kDay[10], 41)});
    QByteArray badHeader = store.readBytes("KD/1216.KD");
    const float outside = 900;
    std::memcpy(badHeader.data() + 480 * 66 + 6, &outside, 4);
    store.writeBytes("KD/1216.KD", badHeader);

    const QStringList t = build({"1101", "1216"}, 1, kDay[10], kDay[10]);
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(store.readBytes("KD/1101.KD"), shortFile);
    EXPECT_EQ(store.readBytes("KD/1216.KD"), badHeader);
    EXPECT_FALSE(store.exists("KD/2330.KD"));
}

TEST_F(QuoteBuilderTest, WrappedRingIsWalkedAcrossRecordOne) {
    // 490 bars: the newest ten wrapped into records 1..10.
    std::vector<BarRecord> bars = makeDailyBars(490, kDay[10], 10, 0.01f);
    store.writeBars("2330", 1, bars);
    const QStringList r = row(build({"2330"}, 15, bars[475].key(), kDay[10]), "2330");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r[3], rt::Format(double(bars[474].Close), u"#0.00"));
    EXPECT_EQ(r[10], rt::Format(double(bars[475].Open), u"#0.00"));
    EXPECT_EQ(r[8], "1500");
}

TEST_F(QuoteBuilderTest, CountOfOneTakesThePreviousBarAcrossTheWrap) {
    // 481 bars put the newest in record 1 and the one before it in record
    // 480; 482 bars the newest two in records 1 and 2.
    for (int n : {481, 482, 960}) {
        std::vector<BarRecord> bars = makeDailyBars(n, kDay[10], 10, 0.01f);
        store.writeBars("2330", 1, bars);
        const QStringList r = row(build({"2330"}, 1, kDay[10], kDay[10]), "2330");
        ASSERT_FALSE(r.isEmpty()) << n;
        EXPECT_EQ(r[3], rt::Format(double(bars[size_t(n - 2)].Close), u"#0.00")) << n;
        EXPECT_EQ(r[4], rt::Format(double(bars[size_t(n - 1)].Close), u"#0.00")) << n;
        EXPECT_EQ(r[5], "0.01") << n;
    }
}

// A stock whose bars give a figure no row can show (one infinite or not a
// number, or a span's sum past the single range) is left out and its file
// named; every other stock of the scope gets its row.
TEST_F(QuoteBuilderTest, AStockWithFiguresNoRowCanShowIsNamedAndTheOthersListed) {
    const float inf = std::numeric_limits<float>::infinity();
    store.writeBars("1101", 1, {flat(kDay[8], 39), flat(kDay[9], 40), flat(kDay[10], 41)});
    store.writeBars("2317", 1, {flat(kDay[9], 100), flat(kDay[10], 101)});
    const struct {
        const char* what;
        int days;
        std::function<void(BarRecord& older, BarRecord& end)> damage;
    } cases[] = {
        {"inf volume", 1, [&](BarRecord&, BarRecord& e) { e.Volume = inf; }},
        {"nan close", 1, [](BarRecord&, BarRecord& e) { e.Close = std::numeric_limits<float>::quiet_NaN(); }},
        {"previous close inf", 1, [&](BarRecord& p, BarRecord&) { p.Close = -inf; }},
        {"span volume past the range", 2, [](BarRecord& p, BarRecord& e) { p.Volume = e.Volume = 3e38f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BarRecord p = flat(kDay[9], 500), e = flat(kDay[10], 501);
        c.damage(p, e);
        store.writeBars("2330", 1, {flat(kDay[8], 499), p, e});
        std::vector<QuoteDamagedFile> damaged;
        const QStringList t = buildQuoteTable({"1101", "2330", "2317"}, int16_t(c.days), kDay[11 - c.days], kDay[10],
                                              &damaged);
        ASSERT_EQ(t.size(), 3);
        EXPECT_EQ(row(t, "1101").value(4), "41.00");
        EXPECT_EQ(row(t, "2317").value(4), "101.00");
        EXPECT_TRUE(row(t, "2330").isEmpty());
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_EQ(damaged[0].code, "2330");
        EXPECT_EQ(damaged[0].path, barFilePath("2330", 1));
    }
}

TEST_F(QuoteBuilderTest, FailedBuildKeepsTheOlderFileAndNamesTheCode) {
    store.writeBars("1101", 1, {flat(kDay[9], 40), flat(kDay[10], 41)});
    store.writeBars("2330", 1, {flat(kDay[9], 500), flat(kDay[10], 501)});
    const QString fs = quoteTablePath("1", QString::number(kDay[10]), QString::number(kDay[10]));
    const QuoteTableBuild first = UpdateOver({"1101"}, 1, kDay[10], kDay[10], fs);
    EXPECT_EQ(first.rows, 1);
    EXPECT_TRUE(first.damaged.empty());
    const QByteArray older = rt::readAll(fs);
    EXPECT_TRUE(older.endsWith("\r\n"));

    // A bar file that cannot be read at all stops the build.
    FilesAsNobody::allow(store.path(), false);
    QFile::setPermissions(barFilePath("2330", 1), QFileDevice::Permissions());
    try {
        FilesAsNobody nobody;
        UpdateOver({"1101", "2330"}, 1, kDay[10], kDay[10], fs);
        FAIL() << "the build went on";
    } catch (const QuoteBuildFailure& f) {
        EXPECT_EQ(f.code(), "2330");
        EXPECT_TRUE(f.description().contains(barFilePath("2330", 1))) << f.description().toStdString();
    }
    EXPECT_EQ(rt::readAll(fs), older);
}

TEST_F(QuoteBuilderTest, WithoutCalendarTheTableIsTheHeaderAlone) {
    QFile::remove(barFilePath("0050", 1));
    store.writeBars("1101", 1, {flat(kDay[9], 40), flat(kDay[10], 41)});
    EXPECT_EQ(build({"1101"}, 1, kDay[10], kDay[10]), QStringList{quoteTableHeader()});
}

TEST_F(QuoteBuilderTest, SetDayKeepsTheBoxesOnTradingDays) {
    struct Case {
        int iday;
        RangeBoxes in, out;
    } cases[] = {
        {0, {"3", "", ""}, {"3", "1141210", "1141212"}},
        {0, {"25", "", ""}, {"10", "1141201", "1141212"}},         // more than the calendar holds
        {2, {"1", "1141208", "1141214"}, {"5", "1141208", "1141212"}}, // Sunday end: the Friday
        {1, {"7", "1141209", "1141209"}, {"1", "1141209", "1141209"}}, // equal: not snapped
        {1, {"1", "1141207", "1141210"}, {"4", "1141207", "1141210"}}, // non-trading start counts the Friday
        {1, {"1", "1141101", "1141203"}, {"3", "1141101", "1141203"}}, // start before the oldest bar
        {1, {"2", "1141211", "1141203"}, {"2", "1141211", "1141203"}}, // start after end: nothing changes
        {5, {"2", "1141201", "1141203"}, {"2", "1141201", "1141203"}},
    };
    for (const Case& c : cases) {
        RangeBoxes b = c.in;
        EXPECT_TRUE(SetDay(c.iday, b));
        EXPECT_EQ(b.days, c.out.days) << c.iday << ' ' << c.in.start.toStdString();
        EXPECT_EQ(b.start, c.out.start) << c.iday << ' ' << c.in.start.toStdString();
        EXPECT_EQ(b.end, c.out.end) << c.iday << ' ' << c.in.start.toStdString();
    }
    QFile::remove(barFilePath("0050", 1));
    RangeBoxes b{"1", "1", "2"};
    EXPECT_FALSE(SetDay(0, b));
    EXPECT_EQ(b.start, "1");
}

TEST_F(QuoteBuilderTest, DayCountAndRangeChecks) {
    EXPECT_FALSE(dayCountValue("0"));
    EXPECT_FALSE(dayCountValue("101"));
    EXPECT_FALSE(dayCountValue("abc"));
    EXPECT_FALSE(dayCountValue("1e400")); // past any range: outside 1..100, not a failure
    EXPECT_EQ(dayCountValue("100"), 100);
    EXPECT_EQ(dayCountValue("2.5"), 2);

    const QString count = QString::fromUtf8(kDayCountMessage);
    struct Case {
        RangeBoxes boxes;
        QString message; // empty: the boxes may be used
    } cases[] = {
        {{"5", "1141201", "1141212"}, ""},
        {{"1", "991231", "1000104"}, ""},
        {{"100", "1140101", "1141212"}, ""},
        {{"5", "../../x", "1141212"}, rangeDateMessage(1)},
        {{"5", "1141201", "114/212"}, rangeDateMessage(2)},
        {{"5", "11412012", "1141212"}, rangeDateMessage(1)},
        {{"5", "1150231", "1150302"}, rangeDateMessage(1)}, // no 31 February
        {{"5", "1141201", "1141232"}, rangeDateMessage(2)},
        {{"0", "1141201", "1141212"}, count},
        {{"", "1141201", "1141212"}, count},
        {{"1a", "1141201", "1141212"}, count},
        {{"101", "1141201", "1141212"}, count},
        {{"206", "1140101", "1141212"}, count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.boxes.days + ' ' + c.boxes.start + ' ' + c.boxes.end).toStdString());
        bool reset = true;
        EXPECT_EQ(checkRangeBoxes(c.boxes, &reset), c.message);
        EXPECT_FALSE(reset);
    }
    EXPECT_EQ(rangeDateMessage(1), "區間開始日須為實際存在的民國日期，6 或 7 位數字 (例：1031201)！  ");
    bool reset = false;
    EXPECT_EQ(checkRangeBoxes({"5", "1141212", "1141201"}, &reset), "起迄日期錯誤！ 開始日 須≦ 結束日！   ");
    EXPECT_TRUE(reset);
    EXPECT_EQ(quoteTablePath("5", "1141201", "1141212"), gDownPath + "1141212~1141201_5.csv");
}
