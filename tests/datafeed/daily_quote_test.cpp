// The day file's line form, the file check before queueing, and the join of
// the emerging sheet into the day file and the issued-shares file.
#include "core/globals.h"
#include "datafeed/daily_quote.h"
#include "daily_test_support.h"
#include "runtime/error.h"
#include "runtime/text.h"
#include "support/bar_match.h"
#include "support/store.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* line;
    LineFault fault;
    const char* code;
    float close, trades;
};

TEST(DailyQuoteLine, FormOfALine) {
    const LineCase cases[] = {
        {"2330,台積電,500,510,495,505,30000,12000", LineFault::None, "2330", 505, 12000},
        {"2330,台積電,500,510,495,505,30000", LineFault::None, "2330", 505, 0},   // trades optional
        {"2330,台積電,500,510,495,505,30000,", LineFault::None, "2330", 505, 0},  // empty trades
        {" 2330 ,台積電,500,510,495,505,30000,1", LineFault::None, "2330", 505, 1}, // code trimmed
        {"00001,櫃買指,100,101,99,100.5,3000,1", LineFault::None, "00001", 100.5f, 1},
        {"91011C,Ａ股,1.25,1.25,1,1.25,3,1", LineFault::None, "91011C", 1.25f, 1},
        {"2330,台積電,500,510,495,505", LineFault::TooFewFields, "", 0, 0},
        {"<html><head><title>404 Not Found</title></head>", LineFault::TooFewFields, "", 0, 0},
        {"23 30,台積電,500,510,495,505,30000,1", LineFault::BadCode, "", 0, 0},
        {"2330a,台積電,500,510,495,505,30000,1", LineFault::BadCode, "", 0, 0},
        {"../x,台積電,500,510,495,505,30000,1", LineFault::BadCode, "", 0, 0},
        {"233,台積電,500,510,495,505,30000,1", LineFault::BadCode, "", 0, 0},
        {"1234567,台積電,500,510,495,505,30000,1", LineFault::BadCode, "", 0, 0},
        {"2330,台積電,--,510,495,505,30000,1", LineFault::NotNumber, "", 0, 0},
        {"2330,台積電,500,510,495,505元,30000,1", LineFault::NotNumber, "", 0, 0},
        {"2330,台積電,500,510,495,505,30000,x", LineFault::NotNumber, "", 0, 0},
        // A figure no bar holds: the stock's line cannot be read, though it
        // is a stock's.
        {"2330,台積電,500,510,495,1e50,30000,1", LineFault::OutOfRange, "", 0, 0},
        {"2330,台積電,500,510,495,505,1e400,1", LineFault::OutOfRange, "", 0, 0},
        {"2330,台積電,500,510,495,505,30000,1e400", LineFault::OutOfRange, "", 0, 0},
        {"2330,台積電,1e400,510,495,505,30000,x", LineFault::NotNumber, "", 0, 0},
        {"   ", LineFault::Blank, "", 0, 0},
        // Figures that no day's trading gives. A line of zeros (no trade), or
        // a close without a high and low and without trades, is a stock's
        // all the same.
        {"1101  ,台泥,337.37,350.65,334.00,1e10,65025,7812", LineFault::OutsideHighLow, "", 0, 0},
        {"2330,台積電,500,510,495,510.01,30000,1", LineFault::OutsideHighLow, "", 0, 0},
        {"2330,台積電,494.9,510,495,505,30000,1", LineFault::OutsideHighLow, "", 0, 0},
        {"2330,台積電,500,495,510,500,30000,1", LineFault::OutsideHighLow, "", 0, 0}, // high below low
        {"2330,台積電,0,510,495,505,30000,1", LineFault::OutsideHighLow, "", 0, 0},
        {"2330,台積電,500,510,495,-505,30000,1", LineFault::NegativePrice, "", 0, 0},
        {"2330,台積電,0,0,-1,0,0,0", LineFault::NegativePrice, "", 0, 0},
        {"2330,台積電,495,510,495,510,30000,1", LineFault::None, "2330", 510, 1}, // on the bounds
        {"2330,台積電,0,0,0,0,0,0", LineFault::None, "2330", 0, 0},
        {"2330,台積電,0,0,0,505,0", LineFault::None, "2330", 505, 0},
        {"2330,台積電,500,510,495,505,-30000,1", LineFault::NegativeCount, "", 0, 0},
        {"2330,台積電,500,510,495,505,30000,-1", LineFault::NegativeCount, "", 0, 0},
        {"2330,台積電,0,0,0,0,-0.001,0", LineFault::NegativeCount, "", 0, 0},
        // Past what the chart's single-precision sums over 480 bars carry.
        {"2330,台積電,0,0,0,1e30,0,1e30", LineFault::None, "2330", 1e30f, 1e30f},
        {"2330,台積電,0,0,0,1.001e30,0", LineFault::TooLarge, "", 0, 0},
        {"2330,台積電,500,510,495,505,3e38,1", LineFault::TooLarge, "", 0, 0},
        {"2330,台積電,1e37,1e37,1e37,1e37,30000,1", LineFault::TooLarge, "", 0, 0},
        {"2330,台積電,500,510,495,505,30000,2e30", LineFault::TooLarge, "", 0, 0},
        // Trades without a high or a low.
        {"1101,台泥,0,0,0,1e10,65025,7812", LineFault::TradedWithoutHighLow, "", 0, 0},
        {"2330,台積電,500,510,0,505,30000,1", LineFault::TradedWithoutHighLow, "", 0, 0},
        {"2330,台積電,500,0,495,505,0.001,0", LineFault::TradedWithoutHighLow, "", 0, 0},
        {"2330,台積電,500,510,0,505,0,1", LineFault::None, "2330", 505, 1}, // no volume: nothing to judge
    };
    for (const LineCase& c : cases) {
        QuoteLine q;
        EXPECT_EQ(parseQuoteLine(QString::fromUtf8(c.line), &q), c.fault) << c.line;
        if (c.fault == LineFault::None) {
            EXPECT_EQ(q.code, QString::fromLatin1(c.code)) << c.line;
            EXPECT_FLOAT_EQ(q.close, c.close) << c.line;
            EXPECT_FLOAT_EQ(q.trades, c.trades) << c.line;
        }
    }
}

TEST(DailyQuoteLine, BarOfALineHasNoChipFields) {
    QuoteLine q;
    ASSERT_EQ(parseQuoteLine(QStringLiteral("1101,台泥,30.1,31,29.5,30.5,1234.5,77"), &q), LineFault::None);
    BarRecord want = makeBar(1031201, 30.5f, 1234.5f, 30.1f, 31, 29.5f);
    want.Trades = 77;
    EXPECT_THAT(quoteBar(q, 103, 12, 1), BarIs(want)); // every chip field zero
    EXPECT_EQ(q.closeText, QStringLiteral("30.5"));
    EXPECT_EQ(q.volumeText, QStringLiteral("1234.5"));
}

TEST(DailyQuoteFile, SizeAndFormDecide) {
    const QStringList good = {QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                              QStringLiteral("2330,台積電,500,510,495,505,30000,1")};
    EXPECT_TRUE(checkDailyQuoteFile(dayFileBytes(good)).ok);

    // Exactly 50000 bytes is not a complete file; one byte more is.
    QByteArray exact;
    const QByteArray line = rt::toCp950(good[0]) + "\r\n";
    while (exact.size() + line.size() <= 50000)
        exact += line;
    while (exact.size() < 50000)
        exact += "\n";
    EXPECT_FALSE(checkDailyQuoteFile(exact).ok);
    EXPECT_TRUE(checkDailyQuoteFile(exact + "\n").ok);

    // An error page however large.
    QByteArray page = "<!DOCTYPE html>\r\n<html><body>\r\n";
    while (page.size() <= 60000)
        page += "<p>Service temporarily unavailable, please try again later.</p>\r\n";
    const QuoteFileCheck html = checkDailyQuoteFile(page);
    EXPECT_FALSE(html.ok);
    EXPECT_EQ(html.line, 1);
    EXPECT_EQ(html.fault, LineFault::TooFewFields);

    // A file cut inside its last line is refused whatever that line's head
    // reads as, and so is one cut inside its last record and then given a
    // line end: fewer than seven fields, or its last one empty. Seven sound
    // fields after a line of eight lack only the trades (read as 0): the
    // file is whole, its last line named for the user to confirm. A last
    // line end of either kind after a whole record makes it whole.
    struct CutCase {
        const char* tail;
        const char* cut;      // the line named as cut, nullptr when the file is whole
        bool withoutTrades;   // the last line lacks only its trades
    };
    const CutCase cuts[] = {
        {"2317,鴻海,100,101,99,100.5,84137,3", "2317,鴻海,100,101,99,100.5,84137,3", false}, // of "...,3715"
        {"2317,鴻海,100,101", "2317,鴻海,100,101", false},
        {"2317,鴻", "2317,鴻", false},
        {"2317,鴻海,100,101,99,100.5\r\n", "2317,鴻海,100,101,99,100.5", false},
        {"2317,鴻海,100,101,99,100.5,84137,\r\n", "2317,鴻海,100,101,99,100.5,84137,", false},
        {"2317,鴻海,100,101,99,100.5,\r\n", "2317,鴻海,100,101,99,100.5,", false}, // seven fields, the volume empty
        {"2317,鴻海,100,101\r\n\r\n", "2317,鴻海,100,101", false}, // blank lines after it change nothing
        {"2317,鴻海,100,101,99,100.5,84137\r\n", nullptr, true},
        // Prices that cannot be a day's trading leave out the stock, and say
        // nothing of a cut.
        {"2317,鴻海,100,101,99,200,84137\r\n", nullptr, true},
        {"2317,鴻海,100,101,99,100.5,84137", "2317,鴻海,100,101,99,100.5,84137", false}, // no line end
        {"2317,鴻海,100,101,99,100.5,84137,3715\r\n", nullptr, false},
        {"2317,鴻海,100,101,99,100.5,84137,3715\n", nullptr, false},
        {"2317,鴻海,100,101,99,100.5,84137,3715\r", nullptr, false},
        // A figure cut between its digits and given a line end reads as a
        // smaller figure: only the file's stock count can tell.
        {"2317,鴻海,100,101,99,100.5,84137,3\r\n", nullptr, false},
    };
    for (const CutCase& k : cuts) {
        SCOPED_TRACE(k.tail);
        const QByteArray whole = dayFileBytes(good);
        const QByteArray data = whole + rt::toCp950(QString::fromUtf8(k.tail));
        const int lastLine = int(whole.count('\n')) + 1;
        EXPECT_EQ(cutLastLine(data), k.cut ? QString::fromUtf8(k.cut) : QString());
        const QuoteFileCheck c = checkDailyQuoteFile(data);
        EXPECT_EQ(c.ok, !k.cut);
        EXPECT_EQ(c.withoutTrades.line, k.withoutTrades ? lastLine : 0);
        EXPECT_EQ(lastLineWithoutTrades(data).line, k.withoutTrades ? lastLine : 0);
        // Read once for all, the file says the same.
        const DayFileRead read = readDayFile(data);
        EXPECT_EQ(read.cut < 0 ? QString() : read.lines[read.cut], k.cut ? QString::fromUtf8(k.cut) : QString());
        EXPECT_EQ(read.withoutTrades + 1, k.withoutTrades ? lastLine : 0);
        if (!k.cut)
            continue;
        EXPECT_EQ(c.fault, LineFault::Cut);
        EXPECT_EQ(c.line, lastLine);
        EXPECT_EQ(c.text, QString::fromUtf8(k.cut));
    }
    // Only a last line is judged against the record before it: the trades
    // field stays optional inside the file.
    EXPECT_TRUE(checkDailyQuoteFile(dayFileBytes({QStringLiteral("1101,台泥,30,31,29,30.5,1000"), good[1]})).ok);
    EXPECT_TRUE(checkDailyQuoteFile(dayFileBytes({good[0], QStringLiteral("1101,台泥,30,31,29,30.5,1000"),
                                                  QStringLiteral("2317,鴻海,100,101,99,100.5,84137")}))
                    .ok);
    EXPECT_EQ(describeRejectedLine(QStringLiteral("1031201.txt"), 9, LineFault::Cut, QStringLiteral("2317,鴻海,1")),
              QStringLiteral("1031201.txt 第 9 行（最後一行不完整，檔案被截斷）：2317,鴻海,1"));

    // Blank lines carry nothing and do not spoil a file.
    QByteArray blanks = "\r\n" + dayFileBytes(good) + "\r\n\r\n";
    EXPECT_TRUE(checkDailyQuoteFile(blanks).ok);
}

// A stock line with a figure past the number range, or with figures that
// cannot be a day's trading, is named with its line and why, and the rest
// of the file used: here in a file of a real day's size.
TEST(DailyQuoteFile, StockLinesThatCannotBeADaysTradingAreNamedAndLeftOut) {
    QStringList lines;
    for (int code = 2001; code <= 3900; ++code)
        lines << QStringLiteral("%1,股%1,10.5,11,10,10.8,1234,56").arg(code);
    const QString huge = QStringLiteral("2317,鴻海,100,101,99,1") + QString(400, u'0') + QStringLiteral(",84137,3715");
    const QString tooHigh = QStringLiteral("1101  ,台泥,337.37,350.65,334.00,1e10,65025,7812");
    const QString negative = QStringLiteral("1102,亞泥,40,41,39,-40.5,2000,3");
    const QString noHighLow = QStringLiteral("1103,嘉泥,0,0,0,1e10,65025,7812");
    const QString tooLarge = QStringLiteral("1104,環泥,40,41,39,40.5,3e38,3");
    const QString negativeVolume = QStringLiteral("1108,幸福,40,41,39,40.5,-2000,3");
    const struct {
        int line;
        LineFault fault;
        const QString& text;
    } want[] = {{101, LineFault::OutOfRange, huge},          {1001, LineFault::OutsideHighLow, tooHigh},
                {1501, LineFault::NegativePrice, negative},  {1601, LineFault::TradedWithoutHighLow, noHighLow},
                {1701, LineFault::TooLarge, tooLarge},       {1801, LineFault::NegativeCount, negativeVolume}};
    for (const auto& w : want)
        lines.insert(w.line - 1, w.text);
    QByteArray data;
    for (const QString& l : lines)
        data += rt::toCp950(l) + "\r\n";
    ASSERT_GT(data.size(), kDayFileMinBytes);
    const QuoteFileCheck c = checkDailyQuoteFile(data);
    EXPECT_TRUE(c.ok);
    ASSERT_EQ(c.leftOut.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(c.leftOut[i].line, want[i].line);
        EXPECT_EQ(c.leftOut[i].fault, want[i].fault);
        EXPECT_EQ(c.leftOut[i].text, want[i].text);
    }
    EXPECT_EQ(describeRejectedLine(QStringLiteral("1031201.txt"), 1001, LineFault::OutsideHighLow, tooHigh),
              QStringLiteral("1031201.txt 第 1001 行（開盤或收盤價不在最低價與最高價之間）：") + tooHigh);
    const struct {
        LineFault fault;
        const char* reason;
    } reasons[] = {{LineFault::NegativeCount, "成交量或筆數為負數"},
                   {LineFault::TooLarge, "數值過大（超過 1E+30）"},
                   {LineFault::TradedWithoutHighLow, "有成交量卻沒有最高價或最低價"}};
    for (const auto& r : reasons)
        EXPECT_EQ(lineFaultText(r.fault), QString::fromUtf8(r.reason));
    // The stock count leaves them out too.
    EXPECT_EQ(countDayFile(lines, nullptr).all, 1900);
}

// A day is short against the day converted before it when it holds under
// nine tenths of its stocks, in the maker's file or in the emerging sheet
// (told apart by the issued-shares file); repeated lines count once.
TEST(DailyQuoteFile, ADayWithMarkedlyFewerStocksIsShort) {
    const auto lines = [](int from, int count) {
        QStringList l;
        for (int c = from; c < from + count; ++c)
            l << QStringLiteral("%1,股%1,10,11,9,10.5,100,1").arg(c);
        return l;
    };
    const auto issued = [](int from, int count) {
        QStringList l;
        for (int c = from; c < from + count; ++c)
            l << QStringLiteral("%1,80000000").arg(c);
        return l;
    };
    // 1000 maker stocks and 100 emerging ones, 90 of them traded.
    const QStringList dayBefore = lines(1000, 1000) + lines(7000, 90);
    const QStringList issuedBefore = issued(7000, 100);
    const DayFileCounts before = countDayFile(dayBefore, &issuedBefore);
    EXPECT_EQ(before.all, 1090);
    EXPECT_EQ(before.maker, 1000);
    EXPECT_EQ(before.emerging, 100);
    const DayFileCounts wholeBefore = countDayFile(dayBefore, nullptr);
    EXPECT_EQ(wholeBefore.maker, -1);

    const QString name = QStringLiteral("1031201.txt");
    struct Case {
        const char* what;
        QStringList day, issued;
        bool withIssued;
        const char* reason;
    };
    const Case cases[] = {
        {"the same", dayBefore, issuedBefore, true, ""},
        {"nine tenths of the maker's", lines(1000, 900) + lines(7000, 90), issuedBefore, true, ""},
        {"one stock under", lines(1000, 899) + lines(7000, 90), issuedBefore, true,
         "上市櫃股票 899 檔，前一轉檔日 1031201.txt 有 1000 檔"},
        {"cut in half, listed twice", lines(1000, 500) + lines(1000, 500), issuedBefore, true,
         "上市櫃股票 500 檔，前一轉檔日 1031201.txt 有 1000 檔"},
        {"a short emerging sheet", lines(1000, 1000) + lines(7000, 40), issued(7000, 50), true,
         "興櫃股票 50 檔，前一轉檔日 1031201.txt 有 100 檔"},
        {"both", lines(1000, 10) + lines(7000, 5), issued(7000, 5), true,
         "上市櫃股票 10 檔，前一轉檔日 1031201.txt 有 1000 檔；興櫃股票 5 檔，前一轉檔日 1031201.txt 有 100 檔"},
        {"without issued shares: the file as a whole", lines(1000, 980), {}, false,
         "股票 980 檔，前一轉檔日 1031201.txt 有 1090 檔"},
        {"more stocks", lines(1000, 1200) + lines(7000, 90), issued(7000, 120), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DayFileCounts day = countDayFile(c.day, c.withIssued ? &c.issued : nullptr);
        EXPECT_EQ(shortDayReason(day, c.withIssued ? before : wholeBefore, name), QString::fromUtf8(c.reason));
    }
    // A day before without stocks compares with nothing.
    EXPECT_EQ(shortDayReason(before, DayFileCounts{}, name), QString());
}

// The day compared with is the newest whole day file in Down dated before
// the day and not after the newest converted day.
TEST(DailyQuoteFile, TheDayComparedWithIsTheLastConvertedOne) {
    TempProgramFolder folder;
    const QByteArray whole = dayFileBytes({QStringLiteral("1101,台泥,30,31,29,30.5,1000,10")});
    folder.writeBytes(QStringLiteral("Down/1031201.txt"), whole);
    folder.writeBytes(QStringLiteral("Down/1031202.txt"), whole + "1101,x"); // cut: never compared with
    folder.writeBytes(QStringLiteral("Down/1031202-F3.txt"), "6508,1\r\n");
    folder.writeBytes(QStringLiteral("Down/1031203.txt"), whole);            // not converted yet
    folder.writeBytes(QStringLiteral("Down/1031204.txt"), whole);
    const struct {
        int day, newest;
        const char* want;
    } cases[] = {
        {1031204, 1031203, "1031203.txt"}, {1031204, 1031202, "1031201.txt"}, {1031203, 1031210, "1031201.txt"},
        {1031201, 1031210, ""},            {1031205, 1031130, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastConvertedDayFile(gDownPath, c.day, c.newest), QString::fromLatin1(c.want)) << c.day << " " << c.newest;
    const DayFileCounts counts = countDayFilePath(gDownPath + QStringLiteral("1031201.txt"));
    EXPECT_EQ(counts.all, 1);
    EXPECT_EQ(counts.emerging, -1);
    EXPECT_EQ(countDayFilePath(gDownPath + QStringLiteral("1031202.txt")).emerging, 1);
}

// Within a run a day file read again is given as it was read, and one whose
// bytes changed is read anew.
TEST(DailyQuoteFile, ARunReadsADayFileAgainOnlyWhenItsBytesChanged) {
    const QByteArray day = dayFileBytes({QStringLiteral("1101,台泥,30,31,29,30.5,1000,10")});
    QByteArray renamed = day;
    renamed.replace(rt::toCp950(QStringLiteral("台泥")), rt::toCp950(QStringLiteral("亞泥")));
    const DayFilesOfRun run;
    for (const auto& [bytes, name] : {std::pair{day, "台泥"}, std::pair{renamed, "亞泥"}, std::pair{day, "台泥"}}) {
        const DayFileRead read = readDayFile(bytes);
        ASSERT_EQ(read.faults.back(), LineFault::None);
        EXPECT_EQ(read.quotes.back().name, QString::fromUtf8(name));
    }
}

TEST(DailyQuoteFile, LongListsAreCutInMessages) {
    QStringList items;
    for (int i = 1; i <= 25; ++i)
        items << QString::number(i);
    const QString text = messageList(items);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1\n2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("20\n（另有 5 行）")));
    EXPECT_EQ(messageList(items.mid(0, 2)), QStringLiteral("1\n2"));
}

TEST(DailyEmergingSheet, FieldsAreBetweenQuotes) {
    const QStringList e = splitAtQuotes(QStringLiteral("\"a\",\"b,c\",\"\""));
    ASSERT_EQ(e.size(), 7);
    EXPECT_EQ(e[1], QStringLiteral("a"));
    EXPECT_EQ(e[3], QStringLiteral("b,c"));
    EXPECT_EQ(e[5], QString());
}

// The sheet as the OTC exchange serves it, in its own column titles, with
// and without the newer site's prefixes before each line's fields: a
// traded row gives its day line and issued shares, an untraded row only
// its issued shares, the total row and the title line (whose first field
// begins with digits) nothing.
TEST(DailyEmergingSheet, TheServedSheetGivesItsLines) {
    const QStringList titles = {"證券代號", "證券名稱", "最後最佳報買價", "最後最佳報賣價", "日均價", "前日均價",
                                "漲跌",     "漲跌幅",   "最高",           "最低",           "最後",   "成交量",
                                "成交金額", "筆數",     "發行股數",       "上市櫃進度日期", "上市櫃進度"};
    const QStringList traded = {"1260",  "富味鄉", "29.75", "31.20", "30.51",  "30.74",     "-0.23",      "-0.75", "31.20",
                                "30.30", "31.20",  "50,050", "1,527,208", "33", "102,098,182", "0", ""};
    const QStringList untraded = {"6499", "益安", "0.00", "0.00", "-", "25.10", "-", "-", "-",
                                  "-",    "-",    "-",    "-",    "0", "51,234,000", "0", ""};
    const QStringList total = {"合計", "", "", "", "", "", "", "", "", "", "", "50,050", "1,527,208", "33", "", "", ""};
    auto quoted = [](const QStringList& f) {
        QStringList q;
        for (const QString& c : f)
            q << u'"' + c + u'"';
        return q.join(u',');
    };
    const struct {
        const char* what;
        const char *title, *date, *header, *body;
    } forms[] = {{"plain", "", nullptr, "", ""}, {"prefixed", "TITLE,", "DATADATE,", "HEADER,", "BODY,"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        QStringList lines = {QString::fromUtf8(f.title) + QStringLiteral("\"115年10月02日 興櫃股票行情\"")};
        if (f.date)
            lines << QString::fromUtf8(f.date) + QStringLiteral("\"115/10/02\"");
        lines << QString::fromUtf8(f.header) + quoted(titles);
        for (const QStringList& row : {traded, untraded, total})
            lines << QString::fromUtf8(f.body) + quoted(row);
        const DayJoin j = joinEmergingSheet(QByteArray(), rt::toCp950(lines.join(QStringLiteral("\r\n"))));
        EXPECT_EQ(rt::fromCp950(j.dayFile), QStringLiteral("1260,富味鄉,30.51,31.20,30.30,31.20,50.05,33\r\n"));
        EXPECT_EQ(rt::fromCp950(j.issuedFile), QStringLiteral("1260,102098182\r\n6499,51234000\r\n"));
        EXPECT_TRUE(j.leftOut.isEmpty()) << j.leftOut.join(u'\n').toStdString();
    }
}

TEST(DailyEmergingSheet, JoinAppendsUsedRows) {
    const QByteArray maker = rt::toCp950(QStringLiteral("1101,台泥,30,31,29,30.5,1000,10\r\n2330,台積電,500,510,495,505,30000,1"));
    const DayJoin j = joinEmergingSheet(maker, emergingSheetBytes());
    // The maker's last line gets its line end before the appended rows.
    EXPECT_EQ(rt::fromCp950(j.dayFile),
              QStringLiteral("1101,台泥,30,31,29,30.5,1000,10\r\n2330,台積電,500,510,495,505,30000,1\r\n"
                             "6508,惠光,25.20,25.90,25.00,25.50,12.345,8\r\n"
                             "6609,瀧澤科,1010.00,1020.00,1000.00,1015.00,2,6\r\n"));
    // 7402 traded nothing but has issued shares; 6609 has none; the row with
    // an odd code gives neither.
    EXPECT_EQ(rt::fromCp950(j.issuedFile), QStringLiteral("6508,80000000\r\n7402,15000000\r\n"));
    EXPECT_EQ(j.quoteLines, 2);
    EXPECT_EQ(j.issuedLines, 2);
    // The exchange's rows are a day's trading: the day file's check passes
    // every line they give.
    const QuoteFileCheck check = checkDailyQuoteFile(dayFileBytes(rt::splitTextLines(rt::fromCp950(j.dayFile))));
    EXPECT_TRUE(check.ok);
    EXPECT_TRUE(check.leftOut.empty());
}

// The sheet read as every report is: rows that cannot be read are named,
// the rest used; a stock listed twice is named and its last row used; a
// sheet without the exchange's column titles is refused.
TEST(DailyEmergingSheet, RowsAreReadByTheirTitlesAndOddOnesNamed) {
    const EmergingSheet fixture = readEmergingSheet(emergingSheetBytes(), QStringLiteral("s"));
    QStringList codes;
    for (const EmergingRow& r : fixture.rows)
        codes << r.code;
    EXPECT_EQ(codes, (QStringList{"6508", "7402", "6609"}));
    EXPECT_EQ(fixture.leftOut, (QStringList{"s 第 6 行 8-YY：代號「8-YY」不正確",
                                            "s 第 7 行 6510：第 12 欄「1e400」超出數值範圍",
                                            "s 第 8 行 6999：有 5 欄，不是已知的格式（應至少 17 欄）"}));

    const QString head = QStringLiteral("\"103年12月01日 興櫃股票行情\"\r\n\"證券代號\",\"證券名稱\",\"最後最佳報買價\","
                                        "\"最後最佳報賣價\",\"日均價\",\"前日均價\",\"漲跌\",\"漲跌幅\",\"最高\",\"最低\","
                                        "\"最後\",\"成交量\",\"成交金額\",\"筆數\",\"發行股數\",\"上市櫃進度日期\","
                                        "\"上市櫃進度\"\r\n");
    auto row = [](const QString& code, const QString& name, const QString& close) {
        return QStringLiteral("%1,\"%2\",\"25\",\"25\",\"25\",\"25\",\"1\",\"25\",\"26\",\"24\",\"%3\",\"5,000\",\"0\","
                              "\"3\",\"1,000\",\"25\",\"\"\n")
            .arg(code, name, close);
    };
    const struct {
        const char* what;
        QString sheet;
        const char* name;    // of the one row used, "" when the sheet is refused
        const char* outcome; // the row left out, or the refusal
    } cases[] = {
        {"padded name, LF ends", head + row("\"6508\"", "　惠光  ", "25.5"), "惠光", ""},
        {"code as a formula", head + row("=\"6508\"", "惠光", "25.5"), "惠光", ""},
        {"comma in the name", head + row("\"6508\"", "惠,光", "25.5"), "惠，光", ""},
        {"close not a number", head + row("\"6508\"", "惠光", "--") + row("\"7402\"", "邑錡", "10"), "邑錡",
         "s 第 3 行 6508：第 11 欄「--」不是數字"},
        {"close past the number range", head + row("\"6508\"", "惠光", QStringLiteral("1") + QString(400, u'0')) +
                                            row("\"7402\"", "邑錡", "10"),
         "邑錡", "s 第 3 行 6508：第 11 欄「10000000000000000000…」超出數值範圍"},
        {"listed twice", head + row("\"6508\"", "惠光", "25") + row("\"6508\"", "惠光二", "26"), "惠光二",
         "s 第 3、4 行 6508：同一股票列出 2 次，以第 4 行為準"},
        {"titles moved", QString(head).replace(QStringLiteral("\"最後\","), QString()) + row("\"6508\"", "惠光", "1"), "",
         "s 第 2 行：欄位標題不是已知的格式（第 11 欄「成交量」應含「最後」）"},
        {"titles of a made-up layout",
         QString(head).replace(QStringLiteral("\"日均價\""), QStringLiteral("\"開盤\"")) + row("\"6508\"", "惠光", "1"), "",
         "s 第 2 行：欄位標題不是已知的格式（第 5 欄「開盤」應含「日均價」）"},
        {"a column put in", QString(head).replace(QStringLiteral("\"漲跌\","), QStringLiteral("\"漲跌\",\"新欄\",")) +
                                row("\"6508\"", "惠光", "1"),
         "", "s 第 2 行：欄位標題不是已知的格式（第 9 欄「漲跌幅」應含「最高」）"},
        // A column taken out, under a title read or at the end: the sheet's
        // rows are one field short of its columns.
        {"a column taken out", QString(head).replace(QStringLiteral("\"漲跌\","), QString()) +
                                   row("\"6508\"", "惠光", "1").replace(QStringLiteral("\"25\",\"1\",\"25\",\"26\""),
                                                                         QStringLiteral("\"25\",\"25\",\"26\"")),
         "", "s 第 2 行：欄位標題不是已知的格式（第 9 欄「最低」應含「最高」）"},
        {"the last column taken out", QString(head).replace(QStringLiteral(",\"上市櫃進度\""), QString()) +
                                          row("\"6508\"", "惠光", "1").replace(QStringLiteral(",\"\"\n"), QStringLiteral("\n")),
         "", "s 第 2 行：欄位標題有 16 欄，不是已知的格式（應至少 17 欄）"},
        {"volume renamed", QString(head).replace(QStringLiteral("\"成交量\""), QStringLiteral("\"成交股數\"")) +
                               row("\"6508\"", "惠光", "1"),
         "", "s 第 2 行：欄位標題不是已知的格式（第 12 欄「成交股數」應含「成交量」）"},
        {"issued shares renamed", QString(head).replace(QStringLiteral("\"發行股數\""), QStringLiteral("\"股數\"")) +
                                      row("\"6508\"", "惠光", "1"),
         "", "s 第 2 行：欄位標題不是已知的格式（第 15 欄「股數」應含「發行股數」）"},
        {"no rows", head, "", "s：沒有任何資料列（可能是錯誤訊息或空白報表）"},
    };
    for (const auto& c : cases) {
        try {
            const EmergingSheet sheet = readEmergingSheet(rt::toCp950(c.sheet), QStringLiteral("s"));
            ASSERT_EQ(sheet.rows.size(), 1u) << c.what;
            EXPECT_EQ(sheet.rows[0].name, QString::fromUtf8(c.name)) << c.what;
            const QString out = QString::fromUtf8(c.outcome);
            EXPECT_EQ(sheet.leftOut, out.isEmpty() ? QStringList() : QStringList{out}) << c.what;
        } catch (const rt::Failure& e) {
            EXPECT_EQ(QString::fromUtf8(c.name), QString()) << c.what << ": " << e.description().toStdString();
            EXPECT_EQ(e.description(), QString::fromUtf8(c.outcome)) << c.what;
        }
    }
}

TEST(DailyEmergingSheet, RowThatWouldSpoilTheDayFileIsLeftOut) {
    EmergingRow r;
    r.code = QStringLiteral("6508");
    r.name = QStringLiteral("惠,光");
    r.open = r.high = r.low = r.close = QStringLiteral("25");
    r.volumeShares = 5000;
    EXPECT_EQ(emergingQuoteLine(r), QString());
    r.name = QStringLiteral("惠光");
    r.close = QStringLiteral("---");
    EXPECT_EQ(emergingQuoteLine(r), QString());
    // Prices that cannot be a day's trading go in: the day file's check
    // names the line, as it does one of the maker's.
    r.close = QStringLiteral("99");
    EXPECT_EQ(emergingQuoteLine(r), QStringLiteral("6508,惠光,25,25,25,99,5,0"));
    EXPECT_EQ(parseQuoteLine(emergingQuoteLine(r)), LineFault::OutsideHighLow);
}

} // namespace

// The day file and the emerging sheet saved in UTF-8 read as their Big5
// forms, with CR LF and with LF, after a byte-order mark and without one;
// bytes that are text in neither encoding are refused as such, by the file.
TEST(DailyQuoteFile, AFileInUtf8ReadsAsItsBig5Form) {
    const QStringList lines = {QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                               QStringLiteral("2330,台積電,500,510,495,505,30000,1"),
                               QStringLiteral("2317,鴻海,-1,100,99,100,5,1"),
                               QStringLiteral("6488,環球晶,400,410,395,405,20")};
    const QByteArray big5 = dayFileBytes(lines);
    const QuoteFileCheck want = checkDailyQuoteFile(big5);
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(want.leftOut.size(), 1u);
    const DayJoin wantJoin = joinEmergingSheet(big5, emergingSheetBytes());
    const EmergingSheet wantSheet = readEmergingSheet(emergingSheetBytes(), QStringLiteral("s"));
    auto asUtf8 = [](QByteArray b, bool lf, bool mark) {
        if (lf)
            b.replace("\r\n", "\n");
        return (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + rt::fromCp950(b).toUtf8();
    };
    for (bool lf : {false, true})
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(lf ? "LF" : "CR LF") + (mark ? ", mark" : ", no mark"));
            QByteArray want5 = big5;
            if (lf)
                want5.replace("\r\n", "\n");
            const QByteArray utf8 = asUtf8(big5, lf, mark);
            EXPECT_EQ(dayFileLines(utf8), dayFileLines(want5));
            const QuoteFileCheck got = checkDailyQuoteFile(utf8);
            EXPECT_TRUE(got.ok);
            ASSERT_EQ(got.leftOut.size(), 1u);
            EXPECT_EQ(got.leftOut[0].line, want.leftOut[0].line);
            EXPECT_EQ(got.leftOut[0].text, want.leftOut[0].text);
            EXPECT_EQ(got.withoutTrades.text, want.withoutTrades.text);
            EXPECT_EQ(lastLineWithoutTrades(utf8).line, lastLineWithoutTrades(big5).line);
            // The emerging lines join the maker's file in its encoding.
            const DayJoin join = joinEmergingSheet(utf8, emergingSheetBytes());
            EXPECT_EQ(dayFileLines(join.dayFile), dayFileLines(asUtf8(wantJoin.dayFile, lf, false)));
            EXPECT_TRUE(checkDailyQuoteFile(join.dayFile).ok);
            // The sheet itself in UTF-8.
            const EmergingSheet sheet = readEmergingSheet(asUtf8(emergingSheetBytes(), lf, mark), QStringLiteral("s"));
            ASSERT_EQ(sheet.rows.size(), wantSheet.rows.size());
            for (size_t i = 0; i < sheet.rows.size(); ++i)
                EXPECT_EQ(emergingQuoteLine(sheet.rows[i]), emergingQuoteLine(wantSheet.rows[i]));
            EXPECT_EQ(sheet.leftOut, wantSheet.leftOut);
        }

    QByteArray neither = big5;
    neither.insert(neither.indexOf("2330"), '\x80');
    const QuoteFileCheck refused = checkDailyQuoteFile(neither);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.fault, LineFault::NotText);
    EXPECT_EQ(describeRejectedLine(QStringLiteral("1031201.txt"), refused.line, refused.fault, refused.text),
              QStringLiteral("1031201.txt：不是 Big5（cp950）或 UTF-8 文字"));
    QByteArray sheet = emergingSheetBytes();
    sheet.insert(sheet.indexOf("\r\n") + 2, '\x80');
    try {
        readEmergingSheet(sheet, QStringLiteral("s"));
        ADD_FAILURE() << "read";
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.description(), QStringLiteral("s：不是 Big5（cp950）或 UTF-8 文字"));
    }
}
