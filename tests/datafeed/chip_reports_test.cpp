// The chip-data reports: raw bytes to comma text lines, the market total
// lines, and what a report that is not sound is refused with.
#include "chip_test_support.h"
#include "datafeed/chip_reports.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <gtest/gtest.h>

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
        // A comma inside a text keeps its place as a full-width one.
        {R"(="1101","甲,乙",)", "1101,甲，乙,|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normaliseCsvReport(cp(QString::fromUtf8(c.raw)), QStringLiteral("x.csv")),
                  QStringList{QString::fromUtf8(c.text)})
            << c.raw;

    const QStringList two =
        normaliseCsvReport(cp(QStringLiteral("\"a\",\r\n\r\n=\"1101\",\"台泥\",\r\n")), QStringLiteral("x.csv"));
    EXPECT_EQ(two, (QStringList{QStringLiteral("a,|"), QStringLiteral("|"), QStringLiteral("1101,台泥,|")}));
}

TEST(ChipReports, FiguresThatAreNoNumbersAreRefusedWithTheirLine) {
    const QString bad = failureOf([] {
        normaliseCsvReport(cp(QStringLiteral("\"t\",\r\n=\"1101\",\"x\",\"12,34\",\r\n")), QStringLiteral("a-C1.csv"));
    });
    EXPECT_TRUE(bad.startsWith(QStringLiteral("a-C1.csv 第 2 行"))) << bad.toStdString();
    EXPECT_TRUE(bad.contains(QStringLiteral("12,34"))) << bad.toStdString();

    const QString open =
        failureOf([] { normaliseCsvReport(cp(QStringLiteral("=\"1101\",\"台泥")), QStringLiteral("b.csv")); });
    EXPECT_TRUE(open.startsWith(QStringLiteral("b.csv 第 1 行"))) << open.toStdString();
}

TEST(ChipReports, EachReportParsesInItsRealForm) {
    using namespace chipfx;
    auto parse = [](ChipTag t, const QByteArray& b) { return parseChipReport(t, b, kDay, QStringLiteral("r")); };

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
    const QStringList t31t = parseChipReport(ChipTag::T31, bytes(t31(), 280), kDay, QStringLiteral("r"));
    // Foreign investors and foreign dealers summed; trusts; both dealer rows.
    EXPECT_EQ(listedTotalLine(t31t),
              QStringLiteral("0000,大盤,301000,250500,50500,0,0,0,15000,10000,5000,-4000,0,0,|"));
    const QStringList t21t = parseChipReport(ChipTag::T21, bytes(t21(), 280), kDay, QStringLiteral("r"));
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
        parseChipReport(ChipTag::T21, bytes(t21Indented(), 280), QDate(2023, 1, 30), QStringLiteral("r"));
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

    // The listed margin summary with indented rows: its balances are
    // checked (a balance that is no number is refused) as without indents.
    QStringList c1i = c1();
    c1i[2].replace(QStringLiteral("\"融資(交易單位)\""), QStringLiteral("\"　融資(交易單位)\""));
    c1i[2].replace(QStringLiteral("6,234,567"), QStringLiteral("無"));
    EXPECT_THROW(parseChipReport(ChipTag::C1, bytes(c1i), kDay, QStringLiteral("r")), rt::Failure);
}

TEST(ChipReports, TheOtcForeignTotalLineKeepsWholeSumsAndASinglePercentage) {
    using namespace chipfx;
    const QStringList rows = {
        f2Row({"6488", "環球晶", "100,000,000,000", "95,000,000,000", "5,000,000,000", "95.00", "5.00"}),
        f2Row({"5483", "中美晶", "12,565,159,238", "10,000,000,000", "2,569,413,272", "79.55", "20.45"})};
    QByteArray page = rt::toCp950(f2Page(kDate, rows));
    page.replace("\n", "\r\n");
    const QStringList t = parseChipReport(ChipTag::F2, page, kDay, QStringLiteral("r"));
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.last(), QStringLiteral("00001,112565159238,7569413272,6.724473"));
}

// Broken variants of the reports: each is refused with the file and line.
TEST(ChipReports, UnsoundReportsAreRefusedNamingFileAndLine) {
    using namespace chipfx;
    auto withLine = [](QStringList l, int i, const QString& line) {
        l[i] = line;
        return l;
    };
    QByteArray cut = bytes(c1(), 0);
    cut.truncate(cut.lastIndexOf("\"X\"") + 2); // inside the last stock line's note
    QByteArray cutAfterQuote = bytes(f1(), 0);
    cutAfterQuote.chop(3); // ...,"105/04/27" without its comma and line end
    const QStringList c1Extra = withLine(c1(), 8, c1()[8] + QStringLiteral("\"9\","));
    QStringList c1Short = c1();
    c1Short[8].chop(3); // the note column and its comma gone
    QString c2Neg = c2()[3];
    c2Neg.replace(QStringLiteral("\"1,000\""), QStringLiteral("\"-1,000\""));
    QString t3Text = t3()[2];
    t3Text.replace(QStringLiteral("\"6,000,000\""), QStringLiteral("\"--\""));

    struct Case {
        const char* what;
        ChipTag tag;
        QByteArray raw;
        const char* expect; // in the failure text after "r"
    } cases[] = {
        {"error page", ChipTag::C1,
         bytes({QStringLiteral("<html><head><title>503</title></head><body>系統忙碌中</body></html>")}),
         " 第 1 行：收到的是網頁"},
        {"empty", ChipTag::T3, QByteArray(), "：沒有任何資料列"},
        {"only notes", ChipTag::C2, bytes({}), "：沒有任何資料列"},
        {"cut inside a quoted field", ChipTag::C1, cut, " 第 10 行：引號未結束"},
        {"cut after a field", ChipTag::F1, cutAfterQuote, " 第 4 行：檔案在此行中斷"},
        {"extra column", ChipTag::C1, bytes(c1Extra), " 第 9 行：欄位過多（18 欄，應為 17 欄）"},
        {"missing column", ChipTag::C1, bytes(c1Short), " 第 9 行：欄位不足（16 欄，應為 17 欄）"},
        {"negative balance", ChipTag::C2, bytes(withLine(c2(), 3, c2Neg)), " 第 4 行：第 7 欄「-1000」不可為負數"},
        {"not a number", ChipTag::T3, bytes(withLine(t3(), 2, t3Text)), " 第 3 行：第 5 欄「--」不是數字"},
        {"another date", ChipTag::T3, bytes(t3(QStringLiteral("1050428"))),
         " 第 1 行：報表日期是 105/04/28，不是 105/04/29"},
        {"another date, OTC", ChipTag::T21, bytes(t21(QStringLiteral("1050428")), 280),
         " 第 2 行：報表日期是 105/04/28"},
        {"another date, page", ChipTag::F2, rt::toCp950(f2Page(QStringLiteral("1050502"))), " 第 5 行：報表日期是 105/05/02"},
        {"page without rows", ChipTag::F2,
         rt::toCp950(QStringLiteral("<html><body><p>查詢無資料</p></body></html>")), "：找不到各股的持股資料"},
        {"page row short", ChipTag::F2,
         rt::toCp950(f2Page(kDate, {QStringLiteral("<tr>\n<td>6488</td>\n<td>環球晶</td>\n<td>1,000</td>\n</tr>\n")})),
         " 第 17 行：欄位不足（3 欄，應至少 7 欄）"},
        {"totals without rows", ChipTag::T31, bytes({csv({rocTitle(kDate)}, false)}, 280), "：沒有任何資料列"},
    };
    for (const Case& c : cases) {
        const QString f = failureOf([&] { parseChipReport(c.tag, c.raw, kDay, QStringLiteral("r")); });
        EXPECT_TRUE(f.startsWith(QStringLiteral("r") + QString::fromUtf8(c.expect))) << c.what << ": " << f.toStdString();
    }
}

TEST(ChipReports, ANoteLineMayLackItsLineEnd) {
    using namespace chipfx;
    QByteArray b = bytes(c1());
    b.chop(2);
    EXPECT_NO_THROW(parseChipReport(ChipTag::C1, b, kDay, QStringLiteral("r")));
}

} // namespace
