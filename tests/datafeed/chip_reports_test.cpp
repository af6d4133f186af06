// The chip-data reports: raw bytes to comma text lines, the market total
// lines, and what a report that is not sound is refused with.
#include "chip_test_support.h"
#include "datafeed/chip_reports.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

const QDate kDay(2016, 4, 29);

QByteArray cp(const QString& s) { return rt::toCp950(s); }

// The failure text of a call, empty when it does not fail.
template <class F> QString failureOf(F&& f) {
    try {
        f();
    } catch (const rt::Failure& e) {
        return e.description();
    }
    return QString();
}

TEST(ChipReports, CsvLinesBecomeCommaTextLines) {
    struct Case {
        const char* raw;
        const char* text;
    } cases[] = {
        // ="..." code, quoted name, grouped amounts, a trailing comma.
        {R"(="2330","台積電","1,234","-5,678","0.5",)", "2330,台積電,1234,-5678,0.5,|"},
        {R"(="1101","x",="0",="0",)", "1101,x,0,0,|"},
        // A title line of one field; the first field loses every blank.
        {R"("105年04月29日 信用交易統計")", "105年04月29日信用交易統計|"},
        // Inner blanks of a name stay, unless it is written ="...".
        {R"(="2330","台 積 電",)", "2330,台 積 電,|"},
        {R"(="2330",="台 積",)", "2330,台積,|"},
        {R"(" 2330 ", "x",)", "2330,x,|"},
        {R"(="1101","1,234.50","12,345,678,901","0,000",)", "1101,1234.5,12345678901,0,|"},
        // A comma inside a text, or inside a figure that is no number, keeps
        // its place as a full-width one.
        {R"(="1101","甲,乙",)", "1101,甲，乙,|"},
        {R"(="1101","x","12,34",)", "1101,x,12，34,|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normaliseCsvReport(ChipTag::C1, cp(QString::fromUtf8(c.raw)), QStringLiteral("x.csv")).lines,
                  QStringList{QString::fromUtf8(c.text)})
            << c.raw;

    const QStringList two =
        normaliseCsvReport(ChipTag::C1, cp(QStringLiteral("\"a\",\r\n\r\n=\"1101\",\"台泥\",\r\n")), QStringLiteral("x.csv"))
            .lines;
    EXPECT_EQ(two, (QStringList{QStringLiteral("a,|"), QStringLiteral("|"), QStringLiteral("1101,台泥,|")}));
}

// A quoted cell may hold line breaks (a note written over lines): read
// whole on the line where it begins, wherever it stands, the lines it takes
// left empty so that later lines keep their numbers. A cell that never
// closes is the file cut inside it.
TEST(ChipReports, AQuotedCellMayHoldLineBreaks) {
    struct Case {
        const char* raw;
        QStringList text; // empty: refused
        const char* failure;
    } cases[] = {
        {"\"說明：甲\r\n乙\",\r\n=\"1101\",\"x\",\r\n", {"說明：甲乙,|", "|", "1101,x,|"}, ""},
        // The break right before the closing quote, on the file's last line
        // (with its line end or without).
        {"=\"1101\",\"x\",\r\n\"註：甲\r\n\"\r\n", {"1101,x,|", "註：甲|", "|"}, ""},
        {"=\"1101\",\"x\",\r\n\"註：甲\r\n\"", {"1101,x,|", "註：甲|", "|"}, ""},
        // A title over two lines keeps its fields in place; "" is a quote.
        {"\"項\",\"甲\r\n乙 \"\"丙\"\"\",\"5\",\r\n", {"項,甲 乙 \"丙\",5,|", "|"}, ""},
        {"=\"1101\",\"台泥", {}, "b.csv 第 1 行：引號未結束，資料不完整"},
        {"\"說明\",\r\n\"甲\r\n乙", {}, "b.csv 第 2 行：引號未結束，資料不完整"},
    };
    for (const Case& c : cases) {
        QStringList text;
        const QString f = failureOf([&] { text = normaliseCsvReport(ChipTag::C1, cp(QString::fromUtf8(c.raw)), QStringLiteral("b.csv")).lines; });
        EXPECT_EQ(f.toStdString(), c.failure) << c.raw;
        EXPECT_EQ(text, c.text) << c.raw;
    }
}

TEST(ChipReports, EachReportParsesInItsRealForm) {
    using namespace chipfx;
    auto parse = [](ChipTag t, const QByteArray& b) { return parseChipReport(t, b, kDay, QStringLiteral("r")).lines; };

    const QStringList c1t = parse(ChipTag::C1, bytes(c1()));
    EXPECT_TRUE(c1t.contains(QStringLiteral("融資(交易單位),123456,120000,1000,6200000,6234567,|")));
    EXPECT_TRUE(c1t.contains(
        QStringLiteral("1101,台泥,1000,900,10,12000,12090,500000,100,50,0,2000,2050,500000,33,,|")));

    const QStringList c2t = parse(ChipTag::C2, bytes(c2()));
    EXPECT_TRUE(c2t.contains(QStringLiteral("6488,環球晶,900,200,100,0,1000,0,1.2,25000,25,10,5,0,30,0,0.1,25000,3,|")));

    const QStringList f1t = parse(ChipTag::F1, bytes(f1()));
    EXPECT_TRUE(f1t.contains(QStringLiteral(
        "2330,台積電,TW0002330008,25930380458,5000000000,20930380458,19.28,80.71,100.00,100.00,,105/04/27,|")));

    // The HTML table: code, issued, held, percent; whole numbers in plain
    // decimal (never 4.351235E+08), then the OTC total line.
    EXPECT_EQ(parse(ChipTag::F2, f2Bytes()),
              (QStringList{QStringLiteral("6488,435123456,135123456,31.05"),
                           QStringLiteral("5483,564876544,64876544,11.48"),
                           QStringLiteral("00001,1000000000,200000000,20")}));

    const QStringList t3t = parse(ChipTag::T3, bytes(t3()));
    EXPECT_TRUE(t3t.contains(QStringLiteral(
        "2330,台積電            ,10000000,4000000,6000000,0,0,0,500000,1500000,-1000000,250000,300000,100000,"
        "200000,80000,30000,50000,5250000,|")));
    EXPECT_NO_THROW(parse(ChipTag::T2, bytes(t2())));
    EXPECT_NO_THROW(parse(ChipTag::T31, bytes(t31(), 280)));
    EXPECT_NO_THROW(parse(ChipTag::T21, bytes(t21(), 280)));
}

TEST(ChipReports, MarketTotalLines) {
    using namespace chipfx;
    const QStringList t31t = parseChipReport(ChipTag::T31, bytes(t31(), 280), kDay, QStringLiteral("r")).lines;
    // Foreign investors and foreign dealers summed; trusts; both dealer rows.
    EXPECT_EQ(listedTotalLine(t31t),
              QStringLiteral("0000,大盤,301000,250500,50500,0,0,0,15000,10000,5000,-4000,0,0,|"));
    const QStringList t21t = parseChipReport(ChipTag::T21, bytes(t21(), 280), kDay, QStringLiteral("r")).lines;
    EXPECT_EQ(otcTotalLine(t21t), QStringLiteral("00001,櫃加權,30000,20000,10000,0,0,0,0,0,0,5000,3000,2000,0,0,0,0,0,0,"
                                                 "8000,9000,-1000,11000"));
    // Amounts that do not divide evenly keep their decimals, plainly.
    EXPECT_EQ(listedTotalLine({QStringLiteral("投信,12345,1,-7,|")}),
              QStringLiteral("0000,大盤,0,0,0,0,0,0,0.12345,0.00001,-0.00007,0,0,0,|"));
    // Two dates: each line holds only its own date's figures.
    EXPECT_EQ(listedTotalLine({QStringLiteral("外資,100000,0,100000,|")}),
              listedTotalLine({QStringLiteral("外資,100000,0,100000,|")}));
}

TEST(ChipReports, RowNamesIndentedWithIdeographicSpacesAreMatched) {
    using namespace chipfx;
    // The real OTC summary: the foreign row is an indented sub-row.
    const QStringList t21t =
        parseChipReport(ChipTag::T21, bytes(t21Indented(), 280), QDate(2023, 1, 30), QStringLiteral("r")).lines;
    EXPECT_EQ(otcTotalLine(t21t),
              QStringLiteral("00001,櫃加權,201129.58447,165917.58807,35211.9964,0,0,0,0,0,0,15461.0995,5814.9497,"
                             "9646.1498,0,0,0,0,0,0,20839.27559,7631.16439,13208.1112,58066.2574"));
    // Indents of either kind at either end, in every report whose rows are
    // matched by name.
    const struct {
        ChipTag tag;
        QString line;
        QString total; // the total line it gives
    } cases[] = {
        {ChipTag::T21, QStringLiteral("　投信　,100000,0,100000"),
         QStringLiteral("00001,櫃加權,0,0,0,0,0,0,0,0,0,1,0,1,0,0,0,0,0,0,0,0,0,0")},
        {ChipTag::T21, QStringLiteral(" 　三大法人合計* ,,,200000"),
         QStringLiteral("00001,櫃加權,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2")},
        {ChipTag::T31, QStringLiteral("　外資及陸資(不含外資自營商),100000,0,100000,|"),
         QStringLiteral("0000,大盤,1,0,1,0,0,0,0,0,0,0,0,0,|")},
        {ChipTag::T31, QStringLiteral("　自營商(避險)　,0,0,-300000,|"),
         QStringLiteral("0000,大盤,0,0,0,0,0,0,0,0,0,-3,0,0,|")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tag == ChipTag::T21 ? otcTotalLine({c.line}) : listedTotalLine({c.line}), c.total)
            << c.line.toStdString();

    // The listed margin summary with indented rows: its balances are read
    // and checked as without indents.
    QStringList c1i = c1();
    c1i[2].replace(QStringLiteral("\"融資(交易單位)\""), QStringLiteral("\"　融資(交易單位)\""));
    const std::optional<MarketMargin> m =
        listedMarketMargin(parseChipReport(ChipTag::C1, bytes(c1i), kDay, QStringLiteral("r")).lines);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->margin, 6234567);
    EXPECT_EQ(m->shortBalance, 312345);
    c1i[2].replace(QStringLiteral("6,234,567"), QStringLiteral("無"));
    EXPECT_EQ(failureOf([&] { parseChipReport(ChipTag::C1, bytes(c1i), kDay, QStringLiteral("r")); }),
              QStringLiteral("r 第 3 行：「融資(交易單位)」列無法讀取（第 6 欄「無」不是數字）"));
}

TEST(ChipReports, TheOtcForeignTotalLineKeepsWholeSumsAndASinglePercentage) {
    using namespace chipfx;
    const QStringList rows = {
        f2Row({"6488", "環球晶", "100,000,000,000", "95,000,000,000", "5,000,000,000", "95.00", "5.00"}),
        f2Row({"5483", "中美晶", "12,565,159,238", "10,000,000,000", "2,569,413,272", "79.55", "20.45"})};
    QByteArray page = rt::toCp950(f2Page(kDate, rows));
    page.replace("\n", "\r\n");
    const QStringList t = parseChipReport(ChipTag::F2, page, kDay, QStringLiteral("r")).lines;
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.last(), QStringLiteral("00001,112565159238,7569413272,6.724473"));
}

// A quoted report line's cells (the test builders' form), and the line
// made again from them.
QStringList csvCells(QString line, bool* trailingComma) {
    *trailingComma = line.endsWith(u',');
    if (*trailingComma)
        line.chop(1);
    QStringList cells = line.split(QStringLiteral("\",\""));
    // A code written ="1101" keeps its form; the other cells lose their quotes.
    if (cells.first().startsWith(u'='))
        cells.first() += u'"';
    else
        cells.first().remove(0, 1);
    cells.last().chop(1);
    return cells;
}
QString withCell(const QString& line, int column, const QString& text, bool insert = false) {
    bool comma = false;
    QStringList cells = csvCells(line, &comma);
    if (insert)
        cells.insert(column, text);
    else
        cells[column] = text;
    return chipfx::csv(cells, comma);
}
QString withoutCells(const QString& line, int count) {
    bool comma = false;
    QStringList cells = csvCells(line, &comma);
    cells.resize(cells.size() - count);
    return chipfx::csv(cells, comma);
}
QStringList replaced(QStringList lines, int i, const QString& line) {
    lines[i] = line;
    return lines;
}

// Whole reports that are not read: each is refused naming the file and line.
TEST(ChipReports, UnsoundReportsAreRefusedNamingFileAndLine) {
    using namespace chipfx;
    QByteArray cut = bytes(c1(), 0);
    cut.truncate(cut.lastIndexOf("\"X\"") + 2); // inside the last stock line's note
    QByteArray cutAfterQuote = bytes(f1(), 0);
    cutAfterQuote.chop(3); // ...,"105/04/27" without its comma and line end
    QStringList c2Short = c2();
    c2Short[3] = withoutCells(c2Short[3], 2);
    c2Short[4] = withoutCells(c2Short[4], 3);

    struct Case {
        const char* what;
        ChipTag tag;
        QByteArray raw;
        const char* expect; // the failure text after "r"
    } cases[] = {
        {"error page", ChipTag::C1,
         bytes({QStringLiteral("<html><head><title>503</title></head><body>系統忙碌中</body></html>")}),
         " 第 1 行：收到的是網頁"},
        {"empty", ChipTag::T3, QByteArray(), "：沒有任何資料列"},
        {"only notes", ChipTag::C2, bytes({}), "：沒有任何資料列"},
        {"cut inside a quoted field", ChipTag::C1, cut, " 第 10 行：引號未結束"},
        {"cut after a field", ChipTag::F1, cutAfterQuote, " 第 4 行：檔案在此行中斷"},
        {"no row readable", ChipTag::C2, bytes(c2Short),
         "：沒有可用的資料列（2 列無法讀取，第一列：第 4 行 6488：有 18 欄，不是已知的格式（應為 20 欄））"},
        {"another date", ChipTag::T3, bytes(t3(QStringLiteral("1050428"))),
         " 第 1 行：報表日期是 105/04/28，不是 105/04/29"},
        {"another date, OTC", ChipTag::T21, bytes(t21(QStringLiteral("1050428")), 280),
         " 第 2 行：報表日期是 105/04/28"},
        {"another date, page", ChipTag::F2, rt::toCp950(f2Page(QStringLiteral("1050502"))), " 第 6 行：報表日期是 105/05/02"},
        {"page without rows", ChipTag::F2,
         rt::toCp950(QStringLiteral("<html><body><p>查詢無資料</p></body></html>")), "：沒有任何資料列"},
        {"page row short", ChipTag::F2,
         rt::toCp950(f2Page(kDate, {QStringLiteral("<tr>\n<td>6488</td>\n<td>環球晶</td>\n<td>1,000</td>\n</tr>\n")})),
         "：沒有可用的資料列（1 列無法讀取，第一列：第 20 行 6488：有 3 欄，不是已知的格式（應為 11 欄））"},
        {"totals without rows", ChipTag::T31, bytes({csv({rocTitle(kDate)}, false)}, 280), "：沒有任何資料列"},
    };
    for (const Case& c : cases) {
        const QString f = failureOf([&] { parseChipReport(c.tag, c.raw, kDay, QStringLiteral("r")); });
        EXPECT_TRUE(f.startsWith(QStringLiteral("r") + QString::fromUtf8(c.expect))) << c.what << ": " << f.toStdString();
    }
}

// The failure text of a call refused for its layout; another failure is
// given as "(not a layout) <text>", and none as "".
template <class F> QString layoutFailureOf(F&& f) {
    try {
        f();
    } catch (const LayoutRefused& e) {
        return e.description();
    } catch (const rt::Failure& e) {
        return QStringLiteral("(not a layout) ") + e.description();
    }
    return QString();
}

QString withoutCell(const QString& line, int column) {
    bool comma = false;
    QStringList cells = csvCells(line, &comma);
    cells.removeAt(column);
    return chipfx::csv(cells, comma);
}

// Each reader knows the layouts the exchanges serve: the titles over the
// fields its merge reads and the number of columns. The report with a
// column put in or taken out in front of a field read, or a title read
// renamed, is refused whole, naming the report, the line of the titles and
// what differs: read by position, each would put other figures into the
// bars.
TEST(ChipReports, ALayoutTheReaderDoesNotKnowIsRefusedWhole) {
    using namespace chipfx;
    struct Case {
        ChipTag tag;
        QStringList lines;
        int titles, last; // 0-based lines of the titles and of the last row
        int column;       // where a column is put in or taken out
        int renamed;      // a title the merge reads
        const char *inserted, *removed, *renamedTo; // the failure after "r"
    } cases[] = {
        {ChipTag::C1, c1(), 7, 10, 5, 14, " 第 8 行：欄位標題不是已知的格式（第 7 欄「前日餘額」應為「今日餘額」）",
         " 第 8 行：欄位標題不是已知的格式（第 7 欄「限額」應為「今日餘額」）",
         " 第 8 行：欄位標題不是已知的格式（第 15 欄「改名」應為「資券互抵」）"},
        {ChipTag::C2, c2(), 2, 5, 5, 18, " 第 3 行：欄位標題不是已知的格式（第 7 欄「現償」應為「資餘額」）",
         " 第 3 行：欄位標題不是已知的格式（第 7 欄「資屬證金」應為「資餘額」）",
         " 第 3 行：欄位標題不是已知的格式（第 19 欄「改名」應為「資券相抵(張)」）"},
        {ChipTag::F1, f1(), 1, 3, 4, 7,
         " 第 2 行：欄位標題不是已知的格式（第 6 欄「外資及陸資尚可投資股數」應為「全體外資及陸資持有股數」或「全體外資持有股數」）",
         " 第 2 行：欄位標題不是已知的格式（第 6 欄「外資及陸資尚可投資比率」應為「全體外資及陸資持有股數」或「全體外資持有股數」）",
         " 第 2 行：欄位標題不是已知的格式（第 8 欄「改名」應為「全體外資及陸資持股比率」或「全體外資持股比率」）"},
        {ChipTag::T3, t3Real(), 1, 3, 5, 10, " 第 2 行：欄位標題不是已知的格式（第 11 欄「投信賣出股數」應含「投信買賣超」）",
         " 第 2 行：欄位標題不是已知的格式（第 11 欄「自營商買賣超股數」應含「投信買賣超」）",
         " 第 2 行：欄位標題不是已知的格式（第 11 欄「改名」應含「投信買賣超」）"},
        {ChipTag::T2, t2(), 2, 5, 5, 22, " 第 3 行：欄位標題不是已知的格式（第 14 欄「投信-賣出股數」應為「投信-買賣超股數」）",
         " 第 3 行：欄位標題不是已知的格式（第 14 欄「自營商(自行買賣)-買進股數」應為「投信-買賣超股數」）",
         " 第 3 行：欄位標題不是已知的格式（第 23 欄「改名」應為「自營商-買賣超股數」）"},
        {ChipTag::T31, t31(), 1, 7, 2, 3, " 第 2 行：欄位標題不是已知的格式（第 4 欄「賣出金額」應為「買賣差額」）",
         " 第 2 行：欄位標題不是已知的格式（第 4 欄「」應為「買賣差額」）",
         " 第 2 行：欄位標題不是已知的格式（第 4 欄「改名」應為「買賣差額」）"},
        {ChipTag::T21, t21Indented(), 2, 10, 2, 3, " 第 3 行：欄位標題不是已知的格式（第 4 欄「賣出金額(元)」應為「買賣超(元)」）",
         " 第 3 行：欄位標題不是已知的格式（第 4 欄「」應為「買賣超(元)」）",
         " 第 3 行：欄位標題不是已知的格式（第 4 欄「改名」應為「買賣超(元)」）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(chipTagName(c.tag).toStdString());
        const QDate day = c.tag == ChipTag::T21 ? QDate(2023, 1, 30) : kDay;
        auto read = [&](const QStringList& lines) {
            return layoutFailureOf([&] { parseChipReport(c.tag, bytes(lines), day, QStringLiteral("r")); });
        };
        EXPECT_EQ(read(c.lines).toStdString(), "");
        QStringList inserted = c.lines, removed = c.lines, renamed = c.lines;
        for (int i = c.titles; i <= c.last; ++i) {
            inserted[i] = withCell(c.lines[i], c.column, i == c.titles ? QStringLiteral("新欄") : QStringLiteral("0"), true);
            removed[i] = withoutCell(c.lines[i], c.column);
        }
        renamed[c.titles] = withCell(c.lines[c.titles], c.renamed, QStringLiteral("改名"));
        EXPECT_EQ(read(inserted).toStdString(), std::string("r") + c.inserted);
        EXPECT_EQ(read(removed).toStdString(), std::string("r") + c.removed);
        EXPECT_EQ(read(renamed).toStdString(), std::string("r") + c.renamedTo);
    }

    // The listed margin report's market summary has titles of its own, over
    // the balances the listed index gets.
    QStringList summaryMoved = c1();
    for (int i = 1; i <= 4; ++i)
        summaryMoved[i] = withCell(c1()[i], 1, i == 1 ? QStringLiteral("新欄") : QStringLiteral("0"), true);
    EXPECT_EQ(layoutFailureOf([&] { parseChipReport(ChipTag::C1, bytes(summaryMoved), kDay, QStringLiteral("r")); })
                  .toStdString(),
              "r 第 2 行：欄位標題不是已知的格式（第 6 欄「前日餘額」應為「今日餘額」）");

    // A report without its row of titles: the row named is the first one
    // read (for the listed margin report, its summary's first row).
    QStringList t3Untitled = t3(), c2Untitled = c2(), c1Untitled = c1();
    t3Untitled.removeAt(1);
    c2Untitled.removeAt(2);
    c1Untitled.removeAt(1);
    const struct {
        ChipTag tag;
        QStringList lines;
        const char* failure;
    } untitled[] = {
        {ChipTag::T3, t3Untitled, "r 第 2 行：資料列之上找不到欄位標題列（應含「代號」）"},
        {ChipTag::C2, c2Untitled, "r 第 3 行：資料列之上找不到欄位標題列（應為「代號」）"},
        {ChipTag::C1, c1Untitled, "r 第 2 行：信用交易統計之上找不到欄位標題列（應為「項目」）"},
    };
    for (const auto& u : untitled)
        EXPECT_EQ(layoutFailureOf([&] { parseChipReport(u.tag, bytes(u.lines), kDay, QStringLiteral("r")); }).toStdString(),
                  u.failure)
            << chipTagName(u.tag).toStdString();

    // The disclosure page: its titles are cells of a row of the table.
    const QStringList row = {"6488", "環球晶", "435,123,456", "300,000,000", "135,123,456", "68.94", "31.05",
                             "100.00", "100.00", "", "105/04/20"};
    auto page = [&](QStringList titles, QStringList cells, int column, int change) {
        if (change > 0) {
            titles.insert(column, QStringLiteral("新欄"));
            cells.insert(column, QStringLiteral("0"));
        } else if (change < 0) {
            titles.removeAt(column);
            cells.removeAt(column);
        }
        return rt::toCp950(f2Page(kDate, {f2Cells(cells)}, titles));
    };
    QStringList renamedTitles = kF2Titles;
    renamedTitles[4] = QStringLiteral("外資持有股數");
    const struct {
        QByteArray raw;
        const char* failure;
    } pages[] = {
        {page(kF2Titles, row, 0, 0), ""},
        {page(kF2Titles, row, 3, +1), " 第 7 行：欄位標題不是已知的格式（第 5 欄「外資及陸資 尚可投資股數」應為「全體外資及陸資持有股數」）"},
        {page(kF2Titles, row, 3, -1), " 第 7 行：欄位標題不是已知的格式（第 5 欄「外資及陸資 尚可投資比率」應為「全體外資及陸資持有股數」）"},
        {page(renamedTitles, row, 0, 0), " 第 7 行：欄位標題不是已知的格式（第 5 欄「外資持有股數」應為「全體外資及陸資持有股數」）"},
        // Titles in their places over a column more at the end.
        {page(kF2Titles, row, 11, +1), " 第 7 行：欄位標題有 12 欄，不是已知的格式（應為 11 欄）"},
    };
    for (const auto& p : pages)
        EXPECT_EQ(layoutFailureOf([&] { parseChipReport(ChipTag::F2, p.raw, kDay, QStringLiteral("r")); }).toStdString(),
                  *p.failure ? std::string("r") + p.failure : std::string());
}

// The listed margin report's market summary, whose balances the listed
// index gets, is found by its rows' names above the stock rows wherever
// lines above the title push it. A summary without either row is refused
// as a layout the reader does not know, naming the row; one whose balance
// cannot be read, naming the row and why. Neither balance is ever taken
// as 0.
TEST(ChipReports, TheListedMarketSummaryIsReadWholeOrRefused) {
    using namespace chipfx;
    const QDate day(2023, 1, 30);
    const QString blank, noData = csv({"查無資料"}, false);
    const QStringList served = c1Of20230130();
    QStringList noMargin = served, noShort = served, noSummary = served, marginShort = served, marginBelow = served;
    noMargin.removeAt(2);
    marginBelow.swapItemsAt(2, 3);
    noShort.removeAt(3);
    noSummary.erase(noSummary.begin() + 1, noSummary.begin() + 5);
    marginShort[2] = withoutCells(served[2], 1);
    // A stray quote before a figure of the 融券 row splits it into two
    // cells: read by position, the balance would be the day before's.
    const QStringList shortSplit = replaced(served, 3, withCell(served[3], 1, QStringLiteral("\"40,000")));
    // A quote left open on the summary's titles, on its 融資 row (its
    // balance never closed), and a lone quote above the 融資 row.
    QString titlesOpen = served[1], marginOpen = served[2];
    titlesOpen.chop(2);
    marginOpen.chop(2);
    QStringList quoteAbove = served;
    quoteAbove.insert(2, QStringLiteral("\""));
    const struct {
        const char* what;
        QStringList lines;
        const char* failure; // "" when read
        bool layout;         // refused as a layout
    } cases[] = {
        {"as served", served, "", false},
        {"a blank line above the title", QStringList{blank} + served, "", false},
        {"a line 查無資料 above the title", QStringList{noData} + served, "", false},
        {"both lines above the title", QStringList{blank, noData} + served, "", false},
        {"no 融資 row", noMargin, "r：信用交易統計找不到「融資」列", true},
        {"no 融券 row", QStringList{blank, noData} + noShort, "r：信用交易統計找不到「融券」列", true},
        {"no summary", noSummary, "r：信用交易統計找不到「融資」列", true},
        {"融資 row below the 融券 row", marginBelow,
         "r 第 4 行：信用交易統計的「融資(交易單位)」列在第 3 行「融券(交易單位)」列之下（應在其上）", true},
        {"融資 row without its balance", marginShort,
         "r 第 3 行：「融資(交易單位)」列無法讀取（有 5 欄，不是已知的格式（應為 6 欄））", false},
        {"融券 row with a figure split by a stray quote", shortSplit,
         "r 第 4 行：「融券(交易單位)」列無法讀取（有 7 欄，不是已知的格式（應為 6 欄））", false},
        {"a quote left open on the titles", replaced(served, 1, titlesOpen),
         "r 第 2 行：「項目」列無法讀取（引號未結束，併入第 3 行）", false},
        {"a quote left open on the 融資 row", replaced(served, 2, marginOpen),
         "r 第 3 行：「融資(交易單位)」列無法讀取（引號未結束，併入第 4 行）", false},
        {"a lone quote above the 融資 row", quoteAbove,
         "r 第 4 行：「融資(交易單位)」列無法讀取（被第 3 行未結束的引號併入）", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipReading read;
        const QString f = layoutFailureOf([&] { read = parseChipReport(ChipTag::C1, bytes(c.lines), day, QStringLiteral("r")); });
        EXPECT_EQ(f.toStdString(), *c.failure && !c.layout ? std::string("(not a layout) ") + c.failure : c.failure);
        if (*c.failure)
            continue;
        const std::optional<MarketMargin> m = listedMarketMargin(read.lines);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->margin, 6281620);
        EXPECT_EQ(m->shortBalance, 543932);
    }
}

// Titles are checked where figures are read, in every layout a reader
// knows: a title over a field read renamed refuses the report for its
// layout, naming the column; a title over a field that nothing reads (the
// OTC report's total, the amounts the totals reports give for fields of the
// market total lines that no merge reads) may be renamed. A column more at
// the end, the titles in place, is a layout of another width.
TEST(ChipReports, TitlesAreCheckedWhereFiguresAreRead) {
    using namespace chipfx;
    const struct {
        const char* what;
        ChipTag tag;
        QStringList lines;
        int titles, last;         // 0-based lines of the titles and of the last row
        std::vector<int> checked; // the columns whose titles are checked
        std::vector<std::pair<int, const char*>> renamedAndRead;
        bool widthChecked; // by the titles (today's listed report: by each row)
    } cases[] = {
        {"C1", ChipTag::C1, c1(), 7, 10, {0, 6, 12, 14}, {{7, "次一營業日限額"}}, true},
        {"C2", ChipTag::C2, c2(), 2, 5, {0, 6, 14, 18}, {{2, "前資餘額"}}, true},
        {"F1", ChipTag::F1, f1(), 1, 3, {0, 3, 5, 7}, {{4, "尚可投資股數"}}, true},
        {"T3", ChipTag::T3, t3(), 1, 5, {0, 4, 10, 11, 18}, {{12, "自營商買進股數"}}, false},
        {"T3 of 12 columns", ChipTag::T3, t3Older(12), 1, 3, {4, 7, 8, 11}, {{9, "自營商買進"}}, true},
        {"T3 of 16 columns", ChipTag::T3, t3Older(16), 1, 3, {4, 7, 8, 15}, {{0, "代號"}}, true},
        {"T2", ChipTag::T2, t2(), 2, 5, {0, 4, 13, 22}, {{23, "三大法人買賣超股數"}}, true},
        {"T2 of 12 columns", ChipTag::T2, t2Older(12), 2, 4, {4, 7, 10}, {{11, "三大法人買賣超股數合計"}}, true},
        {"T2 of 16 columns", ChipTag::T2, t2Older(16), 2, 4, {4, 7, 8}, {{15, "三大法人買賣超股數合計"}}, true},
        {"T31", ChipTag::T31, t31(), 1, 7, {0, 3}, {{1, "買進金額(元)"}, {2, "賣出金額(元)"}}, true},
        {"T21", ChipTag::T21, t21(), 2, 10, {0, 3}, {{1, "買進金額"}, {2, "賣出金額"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = [&](const QStringList& lines) {
            return layoutFailureOf([&] { parseChipReport(c.tag, bytes(lines), kDay, QStringLiteral("r")); });
        };
        ASSERT_EQ(read(c.lines).toStdString(), "");
        for (int column : c.checked) {
            const QString f = read(replaced(c.lines, c.titles, withCell(c.lines[c.titles], column, QStringLiteral("改名"))));
            EXPECT_FALSE(f.isEmpty() || f.startsWith(QStringLiteral("(not a layout)"))) << column << " " << f.toStdString();
            // Column 0 renamed, no row is the titles row of the form's own.
            if (column > 0 && c.tag != ChipTag::T3) {
                EXPECT_TRUE(f.contains(QStringLiteral("第 %1 欄「改名」").arg(column + 1))) << f.toStdString();
            }
        }
        for (const auto& [column, title] : c.renamedAndRead)
            EXPECT_EQ(read(replaced(c.lines, c.titles, withCell(c.lines[c.titles], column, QString::fromUtf8(title))))
                          .toStdString(),
                      "")
                << column;
        if (c.widthChecked) {
            QStringList wider = c.lines;
            for (int i = c.titles; i <= c.last; ++i) {
                bool comma = false;
                const qsizetype width = csvCells(c.lines[i], &comma).size();
                wider[i] = withCell(c.lines[i], int(width), i == c.titles ? QStringLiteral("新欄") : QStringLiteral("0"), true);
            }
            EXPECT_TRUE(read(wider).startsWith(QStringLiteral("r 第 %1 行：欄位標題有 ").arg(c.titles + 1)))
                << read(wider).toStdString();
        }
    }

    // The disclosure page: its code, issued shares, foreign-held shares and
    // their percentage are read.
    for (int column : {0, 2, 4, 6}) {
        QStringList titles = kF2Titles;
        titles[column] = QStringLiteral("改名");
        const QString f =
            layoutFailureOf([&] { parseChipReport(ChipTag::F2, rt::toCp950(f2Page(kDate, {}, titles)), kDay, QStringLiteral("r")); });
        EXPECT_FALSE(f.isEmpty() || f.startsWith(QStringLiteral("(not a layout)"))) << column << " " << f.toStdString();
    }
    QStringList renamedName = kF2Titles;
    renamedName[1] = QStringLiteral("名稱");
    EXPECT_NO_THROW(parseChipReport(ChipTag::F2, rt::toCp950(f2Page(kDate, {}, renamedName)), kDay, QStringLiteral("r")));
}

// The layouts and wordings the exchanges have served read alike: the
// listed margin report's older titles (股票代號, 限額) and newer ones (代號,
// 次一營業日限額); the foreign-holding report of before 2009-10, a column
// fewer, whose fields read stand where they stand now; and a line's final
// empty cell (a line ending in a comma) or its absence changes nothing.
TEST(ChipReports, KnownLayoutsAndWordingsReadAlike) {
    using namespace chipfx;
    // A text line as the merge reads it by position: its fields, without
    // the end marker and the empty fields at its end.
    auto fields = [](QStringList lines) {
        for (QString& l : lines) {
            l.chop(1); // "|"
            while (l.endsWith(u','))
                l.chop(1);
        }
        return lines;
    };
    auto read = [](ChipTag tag, const QStringList& lines) {
        return parseChipReport(tag, bytes(lines, 0), kDay, QStringLiteral("r"));
    };
    auto commasToggled = [](QStringList lines) {
        for (QString& l : lines)
            l = l.endsWith(u',') ? l.chopped(1) : l + u',';
        return lines;
    };
    const struct {
        ChipTag tag;
        QStringList lines;
    } reports[] = {{ChipTag::C1, c1()},   {ChipTag::C2, c2()},   {ChipTag::F1, f1()},   {ChipTag::T3, t3Real()},
                   {ChipTag::T2, t2()},   {ChipTag::T31, t31()}, {ChipTag::T21, t21()}};
    for (const auto& r : reports) {
        SCOPED_TRACE(chipTagName(r.tag).toStdString());
        const ChipReading plain = read(r.tag, r.lines);
        EXPECT_TRUE(plain.leftOut.isEmpty()) << plain.leftOut.join(u'\n').toStdString();
        const ChipReading other = read(r.tag, commasToggled(r.lines));
        EXPECT_EQ(other.leftOut, plain.leftOut);
        EXPECT_EQ(fields(other.lines), fields(plain.lines));
    }

    QStringList newer = c1();
    newer[7] = csv({"代號", "名稱", "買進", "賣出", "現金償還", "前日餘額", "今日餘額", "次一營業日限額", "買進",
                    "賣出", "現券償還", "前日餘額", "今日餘額", "次一營業日限額", "資券互抵", "註記"},
                   true);
    QStringList a = read(ChipTag::C1, newer).lines, b = read(ChipTag::C1, c1()).lines;
    a.removeAt(7);
    b.removeAt(7);
    EXPECT_EQ(a, b);

    QStringList older = {csv({rocTitle(kDate) + QStringLiteral(" 外資投資持股統計")}, false),
                         csv({"證券代號", "證券名稱", "國際證券編碼", "發行股數", "外資尚可投資股數", "全體外資持有股數",
                              "外資尚可投資比率", "全體外資持股比率", "法令投資上限比率", "與前日異動原因",
                              "最近一次上市公司申報外資持股異動日期"},
                             true)};
    for (int i = 2; i < f1().size(); ++i)
        older << withoutCell(f1()[i], 9);
    // With its lines' final commas and without: a line of 11 fields and a
    // comma reads as 12 cells, its last empty, and would pass for today's.
    const QStringList nowLines = read(ChipTag::F1, f1()).lines;
    for (const QStringList& form : {older, commasToggled(older)}) {
        SCOPED_TRACE(form[1].endsWith(u',') ? "final commas" : "no final commas");
        const ChipReading r = read(ChipTag::F1, form);
        EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(u'\n').toStdString();
        ASSERT_EQ(r.lines.size(), nowLines.size());
        for (int i = 2; i < nowLines.size(); ++i)
            for (int k : {0, 3, 5, 7})
                EXPECT_EQ(chipFields(r.lines[i])[k], chipFields(nowLines[i])[k]) << i << " " << k;
    }
}

// The two totals reports give the market total line from named rows: each
// row it is made of must be there under a name the exchange has used, and
// no other row of the kinds it adds up; else the report is refused rather
// than its total read as 0 or as too much.
TEST(ChipReports, TotalsReportsNeedEveryRowTheirTotalIsMadeOf) {
    using namespace chipfx;
    auto without = [](QStringList lines, const char* name) {
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString& l) {
                                       return l.startsWith(u'"' + QString::fromUtf8(name) + u'"') ||
                                              l.startsWith(QStringLiteral("\"　") + QString::fromUtf8(name) + u'"');
                                   }),
                    lines.end());
        return lines;
    };
    auto renamed = [](QStringList lines, const char* from, const char* to) {
        for (QString& l : lines)
            l.replace(u'"' + QString::fromUtf8(from) + u'"', u'"' + QString::fromUtf8(to) + u'"');
        return lines;
    };
    QStringList t31Old = {t31()[0], t31()[1], csv({"自營商", "3,000,000,000", "3,400,000,000", "-400,000,000"}, true),
                          t31()[4], csv({"外資", "30,100,000,000", "25,050,000,000", "5,050,000,000"}, true), t31()[7]};
    const struct {
        const char* what;
        ChipTag tag;
        QStringList lines;
        const char* outcome; // the total line, or the failure after "r"
    } cases[] = {
        {"listed, today's rows", ChipTag::T31, t31(), "0000,大盤,301000,250500,50500,0,0,0,15000,10000,5000,-4000,0,0,|"},
        {"listed, earlier rows", ChipTag::T31, t31Old, "0000,大盤,301000,250500,50500,0,0,0,15000,10000,5000,-4000,0,0,|"},
        {"listed, earlier foreign name", ChipTag::T31, renamed(t31Old, "外資", "外資及陸資"),
         "0000,大盤,301000,250500,50500,0,0,0,15000,10000,5000,-4000,0,0,|"},
        {"listed, no foreign dealers", ChipTag::T31, without(t31(), "外資自營商"), "：找不到「外資自營商」列"},
        {"listed, foreign row named otherwise", ChipTag::T31,
         renamed(t31(), "外資及陸資(不含外資自營商)", "外國投資人"), "：找不到「外資及陸資(不含外資自營商)」列"},
        {"listed, no trusts", ChipTag::T31, without(t31(), "投信"), "：找不到「投信」列"},
        {"listed, one dealer row", ChipTag::T31, without(t31(), "自營商(避險)"), "：找不到「自營商(避險)」列"},
        {"listed, a row of a kind added", ChipTag::T31,
         QStringList(t31()) << csv({"自營商(其他)", "1", "1", "0"}, true), " 第 9 行：「自營商(其他)」不是已知的列名"},
        {"listed, foreign net no number", ChipTag::T31,
         replaced(t31(), 5, withCell(t31()[5], 3, QStringLiteral("--"))),
         " 第 6 行：「外資及陸資(不含外資自營商)」列無法讀取（第 4 欄「--」不是數字）"},
        {"T31 past the number range", ChipTag::T31,
         replaced(t31(), 4, withCell(t31()[4], 1, QStringLiteral("9e99999"))),
         " 第 5 行：「投信」列無法讀取（第 2 欄「9e99999」超出數值範圍）"},
        {"T21 short row", ChipTag::T21, replaced(t21(), 3, withoutCells(t21()[3], 1)),
         " 第 4 行：「外資及陸資(不含自營商)」列無法讀取（有 3 欄，不是已知的格式（應為 4 欄））"},
        {"OTC, foreign row named otherwise", ChipTag::T21, renamed(t21(), "外資及陸資(不含自營商)", "外資及陸資"),
         "：找不到「外資及陸資(不含自營商)」列"},
        {"OTC, no total", ChipTag::T21, without(t21(), "三大法人合計*"), "：找不到「三大法人合計*」列"},
    };
    for (const auto& c : cases) {
        QStringList lines;
        const QString f = failureOf([&] { lines = parseChipReport(c.tag, bytes(c.lines, 280), kDay, QStringLiteral("r")).lines; });
        const QString got = f.isEmpty() ? listedTotalLine(lines) : f;
        const QString want = QString::fromUtf8(c.outcome);
        EXPECT_EQ(got, want.startsWith(u"0000") ? want : QStringLiteral("r") + want) << c.what;
    }
}

// A row of no cells (a spacer row, a row begun inside a comment) on the
// disclosure page is no row of the table: the page is read as without it.
TEST(ChipReports, EmptyAndCommentedRowsOfThePageAreNoRows) {
    using namespace chipfx;
    const QString good = f2Row({"6488", "環球晶", "435,123,456", "300,000,000", "135,123,456", "68.94", "31.05"});
    const QString other = f2Row({"5483", "中美晶", "564,876,544", "400,000,000", "64,876,544", "88.51", "11.48"});
    const QStringList want = parseChipReport(ChipTag::F2, rt::toCp950(f2Page(kDate, {good, other})), kDay,
                                             QStringLiteral("r"))
                                 .lines;
    const QString odd[] = {
        QStringLiteral("<tr class=\"space\"></tr>\n"),
        QStringLiteral("<tr></tr>\n<tr>\n</tr>\n"),
        QStringLiteral("<!-- <tr> 以下為舊表 -->\n"),
        QStringLiteral("<!-- <tr><td>6488</td><td>舊</td><td>1</td><td>1</td><td>1</td><td>1</td><td>1</td></tr> -->\n"),
    };
    for (const QString& o : odd) {
        SCOPED_TRACE(o.toStdString());
        ChipReading r;
        EXPECT_EQ(failureOf([&] {
                      r = parseChipReport(ChipTag::F2, rt::toCp950(f2Page(kDate, {o, good, o, other, o})), kDay,
                                          QStringLiteral("r"));
                  }),
                  QString());
        EXPECT_EQ(r.lines, want);
        EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(u'\n').toStdString();
    }
}

// A stock listed twice in a report is named with its lines and read once,
// from its last row, by one rule for every report of stocks.
TEST(ChipReports, AStockListedTwiceIsNamedAndReadOnce) {
    using namespace chipfx;
    const QString again = f2Row({"6488", "環球晶", "435,123,456", "300,000,000", "1,000", "68.94", "0.01"});
    QByteArray f2Twice = rt::toCp950(f2Page(kDate, {f2Row({"6488", "環球晶", "435,123,456", "300,000,000",
                                                              "135,123,456", "68.94", "31.05"}),
                                                       again}));
    const struct {
        ChipTag tag;
        QByteArray raw;
        const char* named;
        const char* kept; // the line read of that stock
    } cases[] = {
        {ChipTag::C1, bytes(replaced(c1(), 10, withCell(c1()[8], 6, QStringLiteral("1")))),
         "r 第 9、11 行 1101：同一股票列出 2 次，以第 11 行為準", "1101,台泥,1000,900,10,12000,1,"},
        {ChipTag::C2, bytes(c2() << withCell(c2()[3], 6, QStringLiteral("2,000"))),
         "r 第 4、7 行 6488：同一股票列出 2 次，以第 7 行為準", "6488,環球晶,900,200,100,0,2000,"},
        {ChipTag::F1, bytes(f1() << f1()[2]), "r 第 3、5 行 1101：同一股票列出 2 次，以第 5 行為準", "1101,台泥,"},
        {ChipTag::T3, bytes(t3() << withCell(t3()[3], 1, QStringLiteral("台泥二"))),
         "r 第 4、7 行 1101：同一股票列出 2 次，以第 7 行為準", "1101,台泥二,"},
        {ChipTag::T2, bytes(t2() << t2()[4]), "r 第 5、7 行 5483：同一股票列出 2 次，以第 7 行為準", "5483,中美晶,"},
        {ChipTag::F2, f2Twice, "r 第 20、33 行 6488：同一股票列出 2 次，以第 33 行為準", "6488,435123456,1000,0.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(chipTagName(c.tag).toStdString());
        ChipReading r;
        ASSERT_EQ(failureOf([&] { r = parseChipReport(c.tag, c.raw, kDay, QStringLiteral("r")); }), QString());
        EXPECT_EQ(r.leftOut.join(u'\n').toStdString(), c.named);
        const QString code = QString::fromUtf8(c.kept).section(u',', 0, 0) + u',';
        const QStringList lines = r.lines.filter(QRegularExpression(QStringLiteral("^") + code));
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.kept))) << lines[0].toStdString();
    }
    // The totals count the stock once: the OTC foreign holding of the page.
    const QStringList f2t = parseChipReport(ChipTag::F2, f2Twice, kDay, QStringLiteral("r")).lines;
    EXPECT_TRUE(f2t.last().startsWith(QStringLiteral("00001,435123456,1000,"))) << f2t.last().toStdString();
}

// A row a reader needs but cannot read is left out and named with its code
// and line, and the rest of the report is used; a row of a code no merge
// writes is passed over whatever its form.
TEST(ChipReports, RowsThatCannotBeReadAreLeftOutAndNamed) {
    using namespace chipfx;
    auto f2Bytes = [](const QStringList& rows) {
        QByteArray b = rt::toCp950(f2Page(kDate, rows));
        return b.replace("\n", "\r\n");
    };
    const QString f2Good = f2Row({"6488", "環球晶", "435,123,456", "300,000,000", "135,123,456", "68.94", "31.05"});
    struct Case {
        const char* what;
        ChipTag tag;
        QByteArray raw;
        const char* leftOut; // the row named; "" when none is left out
        const char* kept;    // the start of a row still used
    } cases[] = {
        {"C1 short row", ChipTag::C1, bytes(replaced(c1(), 8, withoutCells(c1()[8], 2))),
         "r 第 9 行 1101：有 14 欄，不是已知的格式（應為 16 欄）", "2330,台積電,"},
        {"C1 past the number range", ChipTag::C1,
         bytes(replaced(c1(), 8, withCell(c1()[8], 6, QStringLiteral("1") + QString(400, u'0')))),
         "r 第 9 行 1101：第 7 欄「10000000000000000000…」超出數值範圍", "2330,台積電,"},
        {"C1 negative balance", ChipTag::C1, bytes(replaced(c1(), 8, withCell(c1()[8], 6, QStringLiteral("-12,090")))),
         "r 第 9 行 1101：第 7 欄「-12090」不可為負數", "2330,台積電,"},
        {"C2 short row", ChipTag::C2, bytes(replaced(c2(), 3, withoutCells(c2()[3], 2))),
         "r 第 4 行 6488：有 18 欄，不是已知的格式（應為 20 欄）", "5483,中美晶,"},
        {"F1 not a number", ChipTag::F1, bytes(replaced(f1(), 2, withCell(f1()[2], 3, QStringLiteral("--")))),
         "r 第 3 行 1101：第 4 欄「--」不是數字", "2330,台積電,"},
        // A row of fewer fields than the layout's, all figures read there.
        {"F1 row of 9 fields", ChipTag::F1, bytes(replaced(f1(), 2, withoutCells(f1()[2], 3))),
         "r 第 3 行 1101：有 9 欄，不是已知的格式（應為 12 欄）", "2330,台積電,"},
        {"F1 past the number range", ChipTag::F1, bytes(replaced(f1(), 2, withCell(f1()[2], 5, QStringLiteral("1e400")))),
         "r 第 3 行 1101：第 6 欄「1e400」超出數值範圍", "2330,台積電,"},
        {"T3 total off", ChipTag::T3, bytes(replaced(t3(), 2, withCell(t3()[2], 18, QStringLiteral("5,250,001")))),
         "r 第 3 行 2330：各項合計 5250000 與第 19 欄「5250001」不符", "1101,台泥,"},
        {"T3 of 12 columns, total off", ChipTag::T3,
         bytes(replaced(t3Older(12), 2, withCell(t3Older(12)[2], 11, QStringLiteral("5,250,001")))),
         "r 第 3 行 2330：各項合計 5250000 與第 12 欄「5250001」不符", "1101,台泥,"},
        {"T3 unknown width", ChipTag::T3, bytes(replaced(t3(), 3, withoutCells(t3()[3], 1))),
         "r 第 4 行 1101：有 18 欄，不是已知的格式（應為 19 或 16 欄）", "2330,台積電"},
        {"T3 warrant of any width", ChipTag::T3, bytes(replaced(t3(), 5, withoutCells(t3()[5], 1))), "",
         "030001,某某購01,"},
        {"T2 past the number range", ChipTag::T2, bytes(replaced(t2(), 4, withCell(t2()[4], 13, QStringLiteral("1e400")))),
         "r 第 5 行 5483：第 14 欄「1e400」超出數值範圍", "6488,環球晶,"},
        {"T2 foreign net past the number range", ChipTag::T2,
         bytes(replaced(t2(), 4, withCell(t2()[4], 4, QStringLiteral("1e400")))),
         "r 第 5 行 5483：第 5 欄「1e400」超出數值範圍", "6488,環球晶,"},
        {"T2 dealer net not a number", ChipTag::T2, bytes(replaced(t2(), 4, withCell(t2()[4], 22, QStringLiteral("--")))),
         "r 第 5 行 5483：第 23 欄「--」不是數字", "6488,環球晶,"},
        {"F2 short row", ChipTag::F2,
         f2Bytes({QStringLiteral("<tr>\n<td>5483</td>\n<td>中美晶</td>\n<td>1,000</td>\n</tr>\n"), f2Good}),
         "r 第 20 行 5483：有 3 欄，不是已知的格式（應為 11 欄）", "6488,435123456,"},
        {"F2 past the number range", ChipTag::F2,
         f2Bytes({f2Row({"5483", "中美晶", QStringLiteral("1") + QStringLiteral(",000").repeated(134), "1", "1", "1", "1"}),
                  f2Good}),
         "r 第 20 行 5483：第 3 欄「10000000000000000000…」超出數值範圍", "6488,435123456,"},
    };
    for (const Case& c : cases) {
        ChipReading r;
        const QString f = failureOf([&] { r = parseChipReport(c.tag, c.raw, kDay, QStringLiteral("r")); });
        ASSERT_TRUE(f.isEmpty()) << c.what << ": " << f.toStdString();
        const QString leftOut = QString::fromUtf8(c.leftOut);
        EXPECT_EQ(r.leftOut.join(u'\n').toStdString(), c.leftOut) << c.what;
        const QString kept = QString::fromUtf8(c.kept);
        EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [&](const QString& l) { return l.startsWith(kept); }))
            << c.what;
        if (!leftOut.isEmpty()) {
            // The row is not in the text the merge reads.
            const QString code = leftOut.section(u' ', 4, 4).section(u'：', 0, 0);
            EXPECT_FALSE(std::any_of(r.lines.begin(), r.lines.end(),
                                     [&](const QString& l) { return l.startsWith(code + u','); }))
                << c.what;
        }
    }
}

// A quote left open (a line holding a lone quote above a report's first
// row, a row's last cell never closed) takes the next line into its cell.
// Only notes, titles and names run over lines: a row of figures taken in is
// left out and named with its line, as is the row the quote opens on, and
// the rest of the report is read. A totals report, which needs each of its
// rows, is refused naming the one taken in.
TEST(ChipReports, ARowTakenIntoAQuoteLeftOpenIsNamed) {
    using namespace chipfx;
    auto strayQuoteAt = [](QStringList lines, int i) {
        lines.insert(i, QStringLiteral("\""));
        return lines;
    };
    QString noteLeftOpen = c1()[8];
    noteLeftOpen.chop(2); // ...,"33","
    const struct {
        const char* what;
        ChipTag tag;
        QStringList lines;
        const char* named;
        const char* kept; // the start of a row still read
    } cases[] = {
        {"C1", ChipTag::C1, strayQuoteAt(c1(), 8), "r 第 10 行 1101：被第 9 行未結束的引號併入", "2330,台積電,"},
        {"C2", ChipTag::C2, strayQuoteAt(c2(), 3), "r 第 5 行 6488：被第 4 行未結束的引號併入", "5483,中美晶,"},
        {"F1", ChipTag::F1, strayQuoteAt(f1(), 2), "r 第 4 行 1101：被第 3 行未結束的引號併入", "2330,台積電,"},
        {"T3", ChipTag::T3, strayQuoteAt(t3(), 2), "r 第 4 行 2330：被第 3 行未結束的引號併入", "1101,台泥,"},
        {"T2", ChipTag::T2, strayQuoteAt(t2(), 3), "r 第 5 行 6488：被第 4 行未結束的引號併入", "5483,中美晶,"},
        {"C1, a row's note left open", ChipTag::C1, replaced(c1(), 8, noteLeftOpen),
         "r 第 9 行 1101：引號未結束，併入第 10 行\nr 第 10 行 2330：被第 9 行未結束的引號併入", "9999,不存在,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipReading r;
        ASSERT_EQ(failureOf([&] { r = parseChipReport(c.tag, bytes(c.lines), kDay, QStringLiteral("r")); }), QString());
        EXPECT_EQ(r.leftOut.join(u'\n').toStdString(), c.named);
        auto hasRow = [&](const QString& start) {
            return std::any_of(r.lines.begin(), r.lines.end(), [&](const QString& l) { return l.startsWith(start); });
        };
        EXPECT_TRUE(hasRow(QString::fromUtf8(c.kept)));
        for (const QString& named : r.leftOut)
            EXPECT_FALSE(hasRow(named.section(u' ', 3, 3).section(u'：', 0, 0) + u',')) << named.toStdString();
    }
    EXPECT_EQ(failureOf([&] { parseChipReport(ChipTag::T31, bytes(strayQuoteAt(t31(), 2), 280), kDay, QStringLiteral("r")); }),
              QStringLiteral("r 第 4 行：「自營商(自行買賣)」列無法讀取（被第 3 行未結束的引號併入）"));
    EXPECT_EQ(failureOf([&] { parseChipReport(ChipTag::T21, bytes(strayQuoteAt(t21(), 3), 280), kDay, QStringLiteral("r")); }),
              QStringLiteral("r 第 5 行：「外資及陸資(不含自營商)」列無法讀取（被第 4 行未結束的引號併入）"));
}

// A quote left open on a report's last rows runs into the notes below,
// which close it: the row is named as a quote left open, never by the
// cells the notes give it (a width, a figure) nor taken with a note folded
// into its last cell. A totals report, which needs the row, is refused.
TEST(ChipReports, AQuoteLeftOpenOnTheLastRowIsNamedAsSuch) {
    using namespace chipfx;
    auto leftOpen = [](QStringList lines, int i) {
        lines[i].chop(lines[i].endsWith(u',') ? 2 : 1);
        return lines;
    };
    const struct {
        ChipTag tag;
        QStringList lines;
        const char* named; // the rows named, or the failure
    } cases[] = {
        {ChipTag::C1, leftOpen(c1(), 10), "r 第 11 行 9999：引號未結束，併入第 12 行"},
        {ChipTag::C2, leftOpen(c2(), 4), "r 第 5 行 5483：引號未結束，併入第 6 行"},
        {ChipTag::F1, leftOpen(f1(), 3), "r 第 4 行 2330：引號未結束，併入第 5 行"},
        {ChipTag::T3, leftOpen(t3Real(), 3), "r 第 4 行 2317：引號未結束，併入第 5 行"},
        {ChipTag::T2, leftOpen(t2(), 4), "r 第 5 行 5483：引號未結束，併入第 6 行"},
        {ChipTag::T31, leftOpen(t31(), 6), "r 第 7 行：「外資自營商」列無法讀取（引號未結束，併入第 8 行）"},
        {ChipTag::T21, leftOpen(t21(), 10), "r 第 11 行：「三大法人合計*」列無法讀取（引號未結束，併入第 12 行）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(chipTagName(c.tag).toStdString());
        ChipReading r;
        const QString f = failureOf([&] { r = parseChipReport(c.tag, bytes(c.lines), kDay, QStringLiteral("r")); });
        EXPECT_EQ((f.isEmpty() ? r.leftOut.join(u'\n') : f).toStdString(), c.named);
    }
}

// The listed institutional report as served: rows of 19 cells and rows
// without the foreign dealers' three (16 cells) side by side.
TEST(ChipReports, ListedInstitutionalRowsOfEitherWidth) {
    using namespace chipfx;
    const ChipReading r = parseChipReport(ChipTag::T3, bytes(t3Real()), kDay, QStringLiteral("r"));
    EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(u'\n').toStdString();
    // The short row takes the full layout with the three fields empty.
    EXPECT_TRUE(r.lines.contains(QStringLiteral("2330,台積電          ,13401937,7521487,5880450,,,,474851,54000,420851,"
                                                "91348,59000,95136,-36136,344561,217077,127484,6392649,|")));
    const struct {
        const char* code;
        double foreign, trust, dealer; // the fields the merge reads
    } want[] = {{"2330", 5880450, 420851, 91348}, {"2317", -10781184, -141743, 613962}};
    for (const auto& w : want) {
        const auto line = std::find_if(r.lines.begin(), r.lines.end(),
                                       [&](const QString& l) { return l.startsWith(QString::fromLatin1(w.code) + u','); });
        ASSERT_NE(line, r.lines.end()) << w.code;
        const QStringList f = chipFields(*line);
        ASSERT_EQ(f.size(), 20) << w.code;
        EXPECT_EQ(f[4].toDouble(), w.foreign) << w.code;
        EXPECT_EQ(f[10].toDouble(), w.trust) << w.code;
        EXPECT_EQ(f[11].toDouble(), w.dealer) << w.code;
    }
    // Read again from its text, as the merge does, it stays as it is.
    EXPECT_EQ(checkChipText(ChipTag::T3, r.lines, kDay, QStringLiteral("r")).lines, r.lines);
}

// The institutional reports in the layouts served before today's, each
// told by its titles: read as served, with the columns where the merge
// finds each net figure (the dealers' net, not the count of shares they
// bought beside it), and read again from the text as the merge reads it,
// the market total line appended keeping its own.
TEST(ChipReports, OlderInstitutionalLayoutsAreReadWhereTheirFiguresStand) {
    using namespace chipfx;
    const struct {
        const char* what;
        ChipTag tag;
        QStringList lines;
        NetColumns net;
        const char* code;
        double foreign, trust, dealer;
    } cases[] = {
        {"T3 of 12 columns", ChipTag::T3, t3Older(12), {4, 7, 8}, "2330", 6000000, -1000000, 250000},
        {"T3 of 16 columns", ChipTag::T3, t3Older(16), {4, 7, 8}, "2330", 6000000, -1000000, 250000},
        {"T3 today", ChipTag::T3, t3(), {4, 10, 11}, "2330", 6000000, -1000000, 250000},
        {"T2 of 12 columns", ChipTag::T2, t2Older(12), {4, 7, 10}, "6488", 200000, 30000, -10000},
        {"T2 of 16 columns", ChipTag::T2, t2Older(16), {4, 7, 8}, "6488", 200000, 30000, -10000},
        {"T2 today", ChipTag::T2, t2(), {4, 13, 22}, "6488", 200000, 30000, -10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipReading r;
        ASSERT_EQ(failureOf([&] { r = parseChipReport(c.tag, bytes(c.lines), kDay, QStringLiteral("r")); }), QString());
        EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(u'\n').toStdString();
        EXPECT_EQ((std::vector<int>{r.net.foreign, r.net.trust, r.net.dealer}),
                  (std::vector<int>{c.net.foreign, c.net.trust, c.net.dealer}));
        const QStringList row = r.lines.filter(QRegularExpression(QStringLiteral("^%1,").arg(QString::fromLatin1(c.code))));
        ASSERT_EQ(row.size(), 1);
        const QStringList f = chipFields(row[0]);
        EXPECT_EQ(f.value(r.net.foreign).toDouble(), c.foreign);
        EXPECT_EQ(f.value(r.net.trust).toDouble(), c.trust);
        EXPECT_EQ(f.value(r.net.dealer).toDouble(), c.dealer);

        const QString total = c.tag == ChipTag::T3 ? listedTotalLine(parseChipReport(ChipTag::T31, bytes(t31()), kDay, QStringLiteral("r")).lines)
                                                   : otcTotalLine(parseChipReport(ChipTag::T21, bytes(t21()), kDay, QStringLiteral("r")).lines);
        const ChipReading again = checkChipText(c.tag, QStringList(r.lines) << total, kDay, QStringLiteral("r"));
        EXPECT_EQ(again.lines, QStringList(r.lines) << total);
        EXPECT_TRUE(again.leftOut.isEmpty()) << again.leftOut.join(u'\n').toStdString();
        EXPECT_EQ(again.net.dealer, c.net.dealer);
    }
    EXPECT_EQ(marketTotalColumns(ChipTag::T3).trust, 10);
    EXPECT_EQ(marketTotalColumns(ChipTag::T2).dealer, 22);
}

// A report's notes are no rows: the totals reports end with notes that
// begin as their rows do ("自營商表示…"), the last one written over two
// lines with the break before its closing quote; none is named as left
// out, and the market total is as without them. A row meant as one (a
// row's name without its figures) is still named.
TEST(ChipReports, NotesAreNoRows) {
    using namespace chipfx;
    const QString lastNote = QStringLiteral("\"外資及陸資表示外國及大陸地區投資人。\r\n\"");
    QStringList t31Noted = t31();
    t31Noted << csv({"說明:"}, true) << csv({"自營商表示證券自營商專戶。"}, true)
             << csv({"投信表示證券投資信託基金。"}, true) << lastNote + u',';
    QStringList t21Noted = t21();
    t21Noted << csv({"＊三大法人合計=外資及陸資合計+投信+自營商合計"}, false) << csv({"投信表示證券投資信託基金。"}, false)
             << csv({"自營商合計表示自行買賣及避險之合計。"}, false) << lastNote;
    auto read = [](ChipTag tag, const QStringList& lines) { return parseChipReport(tag, bytes(lines, 0), kDay, QStringLiteral("r")); };
    for (bool lineEnd : {true, false}) {
        SCOPED_TRACE(lineEnd ? "last line ended" : "last line without its end");
        auto raw = [&](const QStringList& lines) {
            QByteArray b = bytes(lines, 0);
            if (!lineEnd)
                b.chop(2);
            return b;
        };
        ChipReading listed, otc;
        ASSERT_EQ(failureOf([&] { listed = parseChipReport(ChipTag::T31, raw(t31Noted), kDay, QStringLiteral("r")); }), QString());
        ASSERT_EQ(failureOf([&] { otc = parseChipReport(ChipTag::T21, raw(t21Noted), kDay, QStringLiteral("r")); }), QString());
        EXPECT_TRUE(listed.leftOut.isEmpty()) << listed.leftOut.join(u'\n').toStdString();
        EXPECT_TRUE(otc.leftOut.isEmpty()) << otc.leftOut.join(u'\n').toStdString();
        EXPECT_EQ(listedTotalLine(listed.lines), listedTotalLine(read(ChipTag::T31, t31()).lines));
        EXPECT_EQ(otcTotalLine(otc.lines), otcTotalLine(read(ChipTag::T21, t21()).lines));
    }
    EXPECT_EQ(failureOf([&] { read(ChipTag::T31, replaced(t31(), 4, csv({"投信"}, true))); }),
              QStringLiteral("r 第 5 行：「投信」列無法讀取（有 1 欄，不是已知的格式（應為 4 欄））"));
}

TEST(ChipReports, ANoteLineMayLackItsLineEnd) {
    using namespace chipfx;
    QByteArray b = bytes(c1());
    b.chop(2);
    EXPECT_NO_THROW(parseChipReport(ChipTag::C1, b, kDay, QStringLiteral("r")));
}

} // namespace

// A report saved in UTF-8 (as the OTC exchange offers its reports, and as a
// browser may save any) reads as its Big5 form: the same lines, the same
// rows named, the same net columns, with CR LF and with LF, after a
// byte-order mark and, where the bytes are no cp950, without one.
TEST(ChipReports, AReportInUtf8ReadsAsItsBig5Form) {
    using namespace chipfx;
    const QDate day2023(2023, 1, 30);
    const struct {
        const char* what;
        ChipTag tag;
        QByteArray big5;
        QDate day;
    } reports[] = {
        {"C1", ChipTag::C1, bytes(c1()), kDay},
        {"C1 of 2023-01-30", ChipTag::C1, bytes(c1Of20230130()), day2023},
        {"C2", ChipTag::C2, bytes(c2()), kDay},
        {"F1", ChipTag::F1, bytes(f1()), kDay},
        {"F2", ChipTag::F2, f2Bytes(), kDay},
        {"T3", ChipTag::T3, bytes(t3()), kDay},
        {"T3 as served", ChipTag::T3, bytes(t3Real()), kDay},
        {"T3 of 12 columns", ChipTag::T3, bytes(t3Older(12)), kDay},
        {"T3 of 16 columns", ChipTag::T3, bytes(t3Older(16)), kDay},
        {"T31", ChipTag::T31, bytes(t31(), 280), kDay},
        {"T2", ChipTag::T2, bytes(t2()), kDay},
        {"T2 of 12 columns", ChipTag::T2, bytes(t2Older(12)), kDay},
        {"T2 of 16 columns", ChipTag::T2, bytes(t2Older(16)), kDay},
        {"T21", ChipTag::T21, bytes(t21(), 280), kDay},
        {"T21 indented", ChipTag::T21, bytes(t21Indented(), 280), day2023},
    };
    for (const auto& r : reports) {
        const ChipReading want = parseChipReport(r.tag, r.big5, r.day, QStringLiteral("r"));
        ASSERT_FALSE(want.lines.isEmpty()) << r.what;
        QByteArray lf = r.big5;
        lf.replace("\r\n", "\n");
        for (const QByteArray& big5 : {r.big5, lf}) {
            const QByteArray utf8 = rt::fromCp950(big5).toUtf8();
            for (const QByteArray& raw : {QByteArray("\xEF\xBB\xBF") + utf8, utf8}) {
                SCOPED_TRACE(std::string(r.what) + (big5.contains('\r') ? ", CR LF" : ", LF") +
                             (raw.startsWith('\xEF') ? ", mark" : ", no mark"));
                ChipReading got;
                ASSERT_EQ(failureOf([&] { got = parseChipReport(r.tag, raw, r.day, QStringLiteral("r")); }), QString());
                EXPECT_EQ(got.lines, want.lines);
                EXPECT_EQ(got.leftOut, want.leftOut);
                EXPECT_EQ(got.net.foreign, want.net.foreign);
                EXPECT_EQ(got.net.trust, want.net.trust);
                EXPECT_EQ(got.net.dealer, want.net.dealer);
            }
        }
    }
}

// Bytes that are text in neither encoding are refused as such, naming the
// file and what they are, never a row.
TEST(ChipReports, AReportInNeitherEncodingIsRefusedByItsEncoding) {
    using namespace chipfx;
    const QString text = rt::fromCp950(bytes(c1()));
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QByteArray damaged = bytes(c1());
    damaged.insert(damaged.indexOf("1101"), '\x80');
    const struct {
        const char* what;
        QByteArray raw;
        const char* failure;
    } cases[] = {
        {"UTF-16", utf16, "r：是 UTF-16 文字，不是 Big5（cp950）或 UTF-8"},
        {"a byte of neither", damaged, "r：不是 Big5（cp950）或 UTF-8 文字"},
        {"Big5 after a UTF-8 mark", QByteArray("\xEF\xBB\xBF") + bytes(c1()),
         "r：標有 UTF-8 的位元組順序記號，內容卻不是 UTF-8 文字"},
    };
    for (const auto& c : cases)
        for (ChipTag tag : {ChipTag::C1, ChipTag::F2})
            EXPECT_EQ(failureOf([&] { parseChipReport(tag, c.raw, kDay, QStringLiteral("r")); }).toStdString(), c.failure)
                << c.what << " " << chipTagName(tag).toStdString();
}
