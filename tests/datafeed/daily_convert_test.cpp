// Converting a day's lines into the daily bar files, new codes, the
// new-listings group and name changes.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "daily_test_support.h"
#include "runtime/error.h"
#include "support/other_user.h"
#include "support/store.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class DailyConvert : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                               {QStringLiteral("2330"), QStringLiteral("台積電"), 2593, 1}});
        LoadStockList();
    }
    BarRecord newest(const QString& code) { return BarFile(barFilePath(code, 1)).newest(); }
    TempProgramFolder folder;
    const ItemDate day{103, 12, 1};
};

TEST_F(DailyConvert, WritesBarsAndCollectsNewCodes) {
    folder.writeBars(QStringLiteral("1101"), 1, makeDailyBars(3, 1031128));
    const QStringList lines = {
        QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
        QStringLiteral("1234,新秀,10,11,9,10.5,100"),       // new, four characters, no trades field
        QStringLiteral("12345,新秀五,20,21,19,20.5,200,3"), // new, five characters
        QStringLiteral("1234,新秀乙,10,11,9,10.8,150,4"),    // the same new code again: the last line counts
    };
    std::vector<int> progress;
    const DayConversion c = convertDayLines(lines, QStringLiteral("1031201.txt"), day,
                                            [&](int line, int count) { progress.push_back(line * 10 + count); });
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(c.written, 4);
    EXPECT_EQ(progress, (std::vector<int>{14, 24, 34, 44}));

    const BarRecord b = newest(QStringLiteral("1101"));
    EXPECT_EQ(b.key(), 1031201);
    EXPECT_FLOAT_EQ(b.Close, 30.5f);
    EXPECT_EQ(BarFile(barFilePath(QStringLiteral("1101"), 1)).header().count, 4);

    const BarFile fresh(barFilePath(QStringLiteral("1234"), 1));
    EXPECT_EQ(fresh.header().count, 1);
    EXPECT_FLOAT_EQ(fresh.newest().Close, 10.8f);
    EXPECT_EQ(+fresh.newest().Trades, 4);
    EXPECT_EQ(+newest(QStringLiteral("12345")).Trades, 3);

    // The repeated code is named with its lines, under the name that stays.
    ASSERT_EQ(c.repeated.size(), 1u);
    EXPECT_EQ(describeRepeatedStock(QStringLiteral("1031201.txt"), c.repeated[0]),
              QStringLiteral("1031201.txt 第 2、4 行：1234 新秀乙"));

    ASSERT_EQ(c.newCodes.size(), 2u);
    EXPECT_EQ(c.newCodes[0].code, QStringLiteral("12345"));
    EXPECT_EQ(c.newCodes[1].code, QStringLiteral("1234"));
    EXPECT_EQ(c.newCodes[1].name, QStringLiteral("新秀乙"));
    EXPECT_EQ(newCodeListEntry(c.newCodes[1]), QStringLiteral("1234   新秀乙   收: 10.8   量: 150"));

    addNewCodes(c.newCodes);
    ASSERT_EQ(gStockCount, 5);
    const int16_t i = FindCodeIndex(QStringLiteral("1234"));
    ASSERT_GT(i, 0);
    EXPECT_EQ(readStockInfo(i).Capital, 0);
    EXPECT_EQ(readStockInfo(i).MarginCeiling, 0);
    EXPECT_GT(FindCodeIndex(QStringLiteral("12345")), 0);
    // Only the four-character code joins the new-listings group.
    EXPECT_EQ(folder.readText(QStringLiteral("Me/新股.me")), QStringList{QStringLiteral("1234  新秀乙")});
}

TEST_F(DailyConvert, ReconvertingADayKeepsItsChipData) {
    std::vector<BarRecord> bars = makeDailyBars(3, 1031201);
    bars.back().MarginBal = 1234;
    bars.back().ForeignNet = -56;
    folder.writeBars(QStringLiteral("2330"), 1, bars);
    convertDayLines({QStringLiteral("2330,台積電,500,510,495,505,30000,12000")}, QStringLiteral("1031201.txt"), day);
    const BarFile f(barFilePath(QStringLiteral("2330"), 1));
    EXPECT_EQ(f.header().count, 3);
    const BarRecord b = f.newest();
    EXPECT_FLOAT_EQ(b.Close, 505);
    EXPECT_FLOAT_EQ(b.Volume, 30000);
    EXPECT_FLOAT_EQ(b.MarginBal, 1234);
    EXPECT_FLOAT_EQ(b.ForeignNet, -56);
}

TEST_F(DailyConvert, LinesThatAreNotStocksMakeNoFiles) {
    const QStringList lines = {
        QStringLiteral("<html>,<body>,a,b,c,d,e"), QStringLiteral(" 23 30,台積電,500,510,495,505,30000,1"),
        QStringLiteral("../../x,壞,1,1,1,1,1,1"),   QStringLiteral("2317,鴻海,--,101,99,100,5000,1"),
        QString(),                                 QStringLiteral(" 1101 ,台泥,30,31,29,30.5,1000,10"),
    };
    const DayConversion c = convertDayLines(lines, QStringLiteral("1031201.txt"), day);
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(c.written, 1);
    ASSERT_EQ(c.rejected.size(), 4u);
    EXPECT_EQ(c.rejected[0].line, 1);
    EXPECT_EQ(c.rejected[1].fault, LineFault::BadCode);
    EXPECT_EQ(c.rejected[3].line, 4);
    EXPECT_EQ(c.rejected[3].fault, LineFault::NotNumber);
    EXPECT_TRUE(c.newCodes.empty());
    // The trimmed code found its file; nothing else came into being.
    EXPECT_EQ(newest(QStringLiteral("1101")).key(), 1031201);
    EXPECT_EQ(QDir(gKdPath).entryList(QDir::Files), QStringList{QStringLiteral("1101.KD")});
    EXPECT_EQ(gStockCount, 3);
}

// A line whose figures no day's trading gives is left out with its reason
// and converted nowhere: the stock's file stays as it was, a new code gets
// no file. A day without trades (a line of zeros, a close alone) converts.
TEST_F(DailyConvert, ImpossibleLinesAreNamedAndMakeNoBar) {
    folder.writeBars(QStringLiteral("1101"), 1, makeDailyBars(3, 1031128));
    const QByteArray kd1101 = folder.readBytes(QStringLiteral("KD/1101.KD"));
    const struct {
        const char* line;
        LineFault fault;
    } impossible[] = {
        {"1101,台泥,0,0,0,1e10,65025,7812", LineFault::TradedWithoutHighLow},
        {"2001,股一,30,31,29,30.5,-1000,10", LineFault::NegativeCount},
        {"2002,股二,30,31,29,30.5,1000,-10", LineFault::NegativeCount},
        {"2003,股三,30,31,29,30.5,3e38,10", LineFault::TooLarge},
        {"2004,股四,1e37,1e37,1e37,1e37,1000,10", LineFault::TooLarge},
    };
    QStringList lines;
    for (const auto& i : impossible)
        lines << QString::fromUtf8(i.line);
    lines << QStringLiteral("2330,台積電,0,0,0,0,0,0") << QStringLiteral("0050,台灣50,0,0,0,61,0");
    DayConversion c = convertDayLines(lines, QStringLiteral("1031201.txt"), day);
    completeDay(c, day);
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(c.written, 2);
    ASSERT_EQ(c.rejected.size(), std::size(impossible));
    for (size_t i = 0; i < std::size(impossible); ++i) {
        EXPECT_EQ(c.rejected[i].line, int(i + 1));
        EXPECT_EQ(c.rejected[i].fault, impossible[i].fault) << impossible[i].line;
    }
    EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), kd1101);
    EXPECT_EQ(QDir(gKdPath).entryList(QDir::Files),
              (QStringList{QStringLiteral("0050.KD"), QStringLiteral("1101.KD"), QStringLiteral("2330.KD")}));
    EXPECT_FLOAT_EQ(newest(QStringLiteral("0050")).Close, 61);
    EXPECT_TRUE(c.newCodes.empty());
}

TEST_F(DailyConvert, ShortLineStopsTheFile) {
    const QStringList lines = {QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                               QStringLiteral("2330,台積電,500,510,495,505"),
                               QStringLiteral("0050,台灣50,60,61,59,60.5,9000,5")};
    const DayConversion c = convertDayLines(lines, QStringLiteral("1031201.txt"), day);
    EXPECT_TRUE(c.failed);
    EXPECT_EQ(c.failureTitle, QStringLiteral("DataTranGo:2330"));
    EXPECT_TRUE(c.failureText.contains(QStringLiteral("1031201.txt 第 2 行")));
    EXPECT_EQ(c.written, 1);
    EXPECT_TRUE(rt::fileExists(barFilePath(QStringLiteral("1101"), 1)));
    EXPECT_FALSE(rt::fileExists(barFilePath(QStringLiteral("0050"), 1)));
}

// A daily-bar folder the user may read but not write: the file stops once,
// naming the folder, instead of listing every stock as left out; nothing
// is written.
TEST_F(DailyConvert, AReadOnlyBarFolderStopsTheFileOnceNamingIt) {
    for (const char* c : {"0050", "1101", "2330"})
        folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(3, 1031128));
    lvtest::letOthersRead(folder.path());
    const QByteArray before = folder.readBytes(QStringLiteral("KD/1101.KD"));
    const std::optional<QByteArray> got = lvtest::runAsNobody([this] {
        const DayConversion c = convertDayLines({QStringLiteral("0050,台灣50,60,61,59,60.5,9000,5"),
                                                 QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                                                 QStringLiteral("2330,台積電,500,510,495,505,30000,1")},
                                                QStringLiteral("1031201.txt"), day);
        return QStringList{c.failed ? QStringLiteral("failed") : QStringLiteral("went on"), c.failureTitle,
                           c.failureText, QString::number(c.skipped.size()), QString::number(c.written)}
            .join(u'|')
            .toUtf8();
    });
    if (!got)
        GTEST_SKIP() << "no user to drop to";
    // The calendar stock's bar comes last: 1101 is the first to fail.
    EXPECT_EQ(QString::fromUtf8(*got), QStringLiteral("failed|DataTranGo:1101|沒有使用權限：") + folder.path() +
                                           QStringLiteral("KD|0|0"));
    EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), before);
    EXPECT_EQ(newest(QStringLiteral("0050")).key(), 1031128);
}

TEST_F(DailyConvert, NewListingsGroupKeepsOneLinePerCode) {
    const QStringList group = {QStringLiteral("5678  乙公司"), QStringLiteral("1234  甲公司"), QStringLiteral("x"),
                               QString()};
    const QStringList merged = mergeNewListings(group, {QStringLiteral("1234  丙公司"), QStringLiteral("4321  丁公司")});
    // 丙 sorts before 甲 in cp950: the line that sorts first stays.
    ASSERT_TRUE(cp950Less(QStringLiteral("1234  丙公司"), QStringLiteral("1234  甲公司")));
    EXPECT_EQ(merged, (QStringList{QStringLiteral("1234  丙公司"), QStringLiteral("4321  丁公司"),
                                   QStringLiteral("5678  乙公司")}));
    // A five-character code is one code, not a longer form of a four-character one.
    EXPECT_EQ(mergeNewListings({QStringLiteral("12345 長代號")}, {QStringLiteral("1234  短代號")}).size(), 2);
}

TEST_F(DailyConvert, NewListingsAreInTheGroupBeforeTheStockList) {
    // No Me folder yet, and the stock list cannot be replaced: the code is
    // in the group already, so the next conversion (which finds it new
    // again) cannot lose it.
    QDir(folder.path() + QStringLiteral("Me")).removeRecursively();
    QDir().mkpath(gInfoFile + QStringLiteral(".lvtmp/x")); // blocks the replacement of info.orv
    EXPECT_THROW(addNewCodes({{QStringLiteral("1234"), QStringLiteral("新秀"), {}, {}}}), rt::Failure);
    EXPECT_EQ(folder.readText(QStringLiteral("Me/新股.me")), QStringList{QStringLiteral("1234  新秀")});
    EXPECT_EQ(FindCodeIndex(QStringLiteral("1234")), 0);
    QDir().rmpath(gInfoFile + QStringLiteral(".lvtmp/x"));
    QDir(gInfoFile + QStringLiteral(".lvtmp")).removeRecursively();
    addNewCodes({{QStringLiteral("1234"), QStringLiteral("新秀"), {}, {}}});
    EXPECT_EQ(folder.readText(QStringLiteral("Me/新股.me")), QStringList{QStringLiteral("1234  新秀")});
    EXPECT_GT(FindCodeIndex(QStringLiteral("1234")), 0);
}

// Every stock a day leaves out is named as the stock table names it,
// however many there are, and a code the table lacks by its line's name.
TEST_F(DailyConvert, StocksLeftOutAreNamedByTheTable) {
    std::vector<StockSpec> stocks;
    QStringList lines, want;
    for (int code = 2001; code <= 2020; ++code) {
        stocks.push_back({QString::number(code), QStringLiteral("表%1").arg(code - 2000), 100, 1});
        lines << QStringLiteral("%1,行%1,10,11,9,-1,100,1").arg(code);
        want << QStringLiteral("%1 表%2: 第 %3 行價格為負數").arg(code).arg(code - 2000).arg(code - 2000);
    }
    lines << QStringLiteral("9999,無此股,10,11,9,-1,100,1");
    want << QStringLiteral("9999 無此股: 第 21 行價格為負數");
    folder.writeStockList(stocks);
    LoadStockList();
    EXPECT_EQ(dayLeftOut(convertDayLines(lines, QStringLiteral("1031201.txt"), day)), want);
}

TEST_F(DailyConvert, NameChanges) {
    const struct {
        const char* stored;
        const char* line;
        bool changed;
    } cases[] = {
        {"台積電", "台積電", false},
        {"台積電", "台積", false},           // the leading characters agree
        {"台灣積", "台灣積體電路", false},   // longer than the field: compared as stored
        {"ABCDEF", "ABCDEFGH", false},
        {"台泥  ", "台泥新", true},
        {"ABC   ", "ABD", true},
        {"ABC   ", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameChanged(QString::fromUtf8(c.stored), QString::fromUtf8(c.line)), c.changed) << c.line;

    const QStringList entries = applyNameChanges({QStringLiteral("1101,亞泥,30,31,29,30.5,1000,10"),
                                                  QStringLiteral("2330,台積電股份有限,500,510,495,505,30000,1"),
                                                  QStringLiteral("9999,無此股,1,1,1,1,1,1"), QStringLiteral("junk")});
    EXPECT_EQ(entries, QStringList{QStringLiteral("1101   台泥  \t→   亞泥")});
    const int16_t i = FindCodeIndex(QStringLiteral("1101"));
    EXPECT_EQ(readStockInfo(i).name(), QStringLiteral("亞泥  "));
    EXPECT_EQ(gStockNames[size_t(i)], QStringLiteral("亞泥  "));
    // Taken over once, it is not a change the next time.
    EXPECT_TRUE(applyNameChanges({QStringLiteral("1101,亞泥,30,31,29,30.5,1000,10")}).isEmpty());
    // A code on two lines: the second is compared with the name the first
    // one wrote.
    EXPECT_EQ(applyNameChanges({QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                                QStringLiteral("1101,亞泥,30,31,29,30.5,1000,10")}),
              (QStringList{QStringLiteral("1101   亞泥  \t→   台泥"), QStringLiteral("1101   台泥  \t→   亞泥")}));
    EXPECT_EQ(readStockInfo(i).name(), QStringLiteral("亞泥  "));
}

} // namespace
