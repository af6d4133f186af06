/*
 * Tests the stock-list group files: lines of a code padded to six columns plus a name, stored in
 * CP950 with CR LF endings. The fixture writes a stock table and loads it into globals such as
 * gStockCodes, which SectorMembers and RefreshMarketGroups read. Market group files and the sector
 * list are rebuilt or refetched by the age of the file against a given time, so tests set
 * modification times with setAge. SectorFetchTest serves files from a temporary root through a
 * local HTTPS TestServer and seeds an old sector list aged 20 days.
 */
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "runtime/text.h"
#include "support/store.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stored codes are padded with blanks, so they are trimmed before comparing with plain codes.
QStringList codesOf(const std::vector<int>& idx) {
    QStringList out;
    for (int i : idx)
        out << rt::rtrim(gStockCodes[size_t(i)]);
    return out;
}

class StockListFileTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    void SetUp() override {
        // The fourth value of a spec is the market, as the market-line cases of SectorMembers
        // show: 1 for the first market line, 2 for the second, 3 for the third.
        folder.writeStockList({{"0000", "加權"},    {"00011", "水泥類"}, {"0050", "台灣50", 0, 1},
                               {"00631L", "正二", 0, 1}, {"1101", "台泥", 0, 1}, {"11011", "台泥特", 0, 2}, {"1201", "味全", 0, 1},
                               {"2330", "台積電", 0, 1}, {"6488", "環球晶", 0, 2},
                               {"7777", "興甲", 0, 3}, {"9958", "世紀", 0, 0}});
        LoadStockList();
    }
    // The file must already exist, because it is opened without being created first.
    void setAge(const QString& path, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

// A code fills six columns: a four-character code gets two blanks, a five-character code one and a
// six-character code none. Trailing blanks of the name are dropped.
TEST_F(StockListFileTest, LinesRoundTripForEveryCodeLength) {
    const QString path = gMePath + QStringLiteral("t.me");
    const QStringList lines = {stockListLine(QStringLiteral("1101"), QStringLiteral("台泥  ")),
                               stockListLine(QStringLiteral("11011"), QStringLiteral("台泥特")),
                               stockListLine(QStringLiteral("00631L"), QStringLiteral("正二"))};
    EXPECT_EQ(lines[0], QStringLiteral("1101  台泥"));
    EXPECT_EQ(lines[1], QStringLiteral("11011 台泥特"));
    EXPECT_EQ(lines[2], QStringLiteral("00631L正二"));
    writeStockListFile(path, lines);
    // Every line ends in CR LF, the last one too.
    EXPECT_EQ(rt::readAll(path), rt::toCp950(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    const StockListRead r = readStockListEntries(path);
    ASSERT_EQ(r.entries.size(), 3);
    EXPECT_EQ(stockListCode(r.entries[0]), QStringLiteral("1101"));
    EXPECT_EQ(stockListCode(r.entries[1]), QStringLiteral("11011"));
    EXPECT_EQ(stockListCode(r.entries[2]), QStringLiteral("00631L"));
}

// An empty group is a lone CR LF, and reading it back gives no entries.
TEST_F(StockListFileTest, EmptyGroupIsCrLfAndWritingDropsRepeats) {
    const QString path = gMePath + QStringLiteral("e.me");
    writeStockListFile(path, {});
    EXPECT_EQ(rt::readAll(path), QByteArray("\r\n"));
    EXPECT_TRUE(readStockListEntries(path).entries.isEmpty());
    // The first two lines differ only in trailing blanks, so after trimming they are one entry;
    // the first copy and the order are kept.
    writeStockListFile(path, {QStringLiteral("1101  台泥  "), QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")});
    EXPECT_EQ(rt::readTextLines(path), (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")}));
}

// Line numbers count from 1. The blank second line is skipped without a report; the third and
// fourth lines hold a code with no name and are reported.
TEST_F(StockListFileTest, ShortLinesAreReportedByNumber) {
    folder.writeText(QStringLiteral("Me/s.me"), {QStringLiteral("1101  台泥"), QString(), QStringLiteral("2330"),
                                                  QStringLiteral("123456")});
    const StockListRead r = readStockListEntries(gMePath + QStringLiteral("s.me"));
    EXPECT_EQ(r.entries, QStringList{QStringLiteral("1101  台泥")});
    EXPECT_EQ(r.shortLines, (std::vector<int>{3, 4}));
}

// A sector line's two leading digits start a range of codes that ends at the next line's digits.
// Market lines choose by market instead. A position past the list gives no members.
TEST_F(StockListFileTest, SectorMembers) {
    const QStringList lines = {QStringLiteral("00ETF"),      QStringLiteral("11水泥"),   QStringLiteral("12食品"),
                               QStringLiteral("23電子"),     QStringLiteral("市場-上市"), QStringLiteral("市場-上櫃"),
                               QStringLiteral("市場-興櫃"),  QStringLiteral("市場-其他"), QStringLiteral("65半導體")};
    struct Case { int pos; QStringList codes; };
    const Case cases[] = {
        {0, {"0050", "00631L"}},          // neither 0000 nor the sector index 00011
        {1, {"1101", "11011"}},           // up to 12, nothing of 12
        {2, {"1201"}},
        {3, {"2330", "6488", "7777", "9958"}}, // the next line is a market line: everything above 23
        {4, {"0050", "00631L", "1101", "1201", "2330"}},
        {5, {"11011", "6488"}},
        {6, {"7777"}},
        {7, {"7777"}},                    // any other ending is market 3
        {8, {"7777", "9958"}},            // the last line reaches 99999
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesOf(SectorMembers(lines, c.pos)), c.codes) << c.pos;
    EXPECT_TRUE(SectorMembers(lines, 99).empty());
}

TEST_F(StockListFileTest, MarketGroupsRebuiltByAge) {
    // A fixed time keeps every age in this test independent of the clock.
    const QDateTime now(QDate(2024, 12, 5), QTime(9, 0));
    // No market files exist yet, so every one is built.
    RefreshMarketGroups(gMePath, now);
    const QString listed = gMePath + QStringLiteral("市場-上市.me");
    EXPECT_EQ(rt::readTextLines(listed).first(), QStringLiteral("0050  台灣50"));
    EXPECT_EQ(rt::readTextLines(gMePath + QStringLiteral("市場-興櫃.me")), QStringList{QStringLiteral("7777  興甲")});

    // Yesterday 23:59 is one day old and kept; the day before yesterday is rebuilt.
    folder.writeText(QStringLiteral("Me/市場-上市.me"), {QStringLiteral("edited")});
    setAge(listed, QDateTime(QDate(2024, 12, 4), QTime(23, 59)));
    RefreshMarketGroups(gMePath, now);
    EXPECT_EQ(rt::readTextLines(listed), QStringList{QStringLiteral("edited")});
    setAge(listed, QDateTime(QDate(2024, 12, 3), QTime(0, 1)));
    RefreshMarketGroups(gMePath, now);
    EXPECT_EQ(rt::readTextLines(listed).first(), QStringLiteral("0050  台灣50"));

    // A market without stocks is an empty file.
    folder.writeStockList({{"1101", "台泥", 0, 1}});
    LoadStockList();
    QFile::remove(gMePath + QStringLiteral("市場-上櫃.me"));
    RefreshMarketGroups(gMePath, now);
    EXPECT_EQ(rt::fileLength(gMePath + QStringLiteral("市場-上櫃.me")), 0);
}

// A missing list is stale. A file dated midnight fifteen days before now's date is kept, while one
// a minute older is stale.
TEST_F(StockListFileTest, SectorListAge) {
    const QDateTime now(QDate(2024, 12, 20), QTime(8, 0));
    const QString path = gIniPath + QStringLiteral("group.ini");
    EXPECT_TRUE(sectorListStale(path, now));
    folder.writeText(QStringLiteral("INI/group.ini"), {QStringLiteral("11水泥")});
    setAge(path, QDateTime(QDate(2024, 12, 5), QTime(0, 0)));
    EXPECT_FALSE(sectorListStale(path, now));
    setAge(path, QDateTime(QDate(2024, 12, 4), QTime(23, 59)));
    EXPECT_TRUE(sectorListStale(path, now));
}

class SectorFetchTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QTemporaryDir root;
    std::unique_ptr<TestServer> server;
    QString path;
    // The long last line makes the old file longer than the replacement, so a write that left old
    // bytes behind would show.
    QByteArray old = rt::toCp950(QStringLiteral("11水泥\r\n12食品\r\n23電子\r\n舊的很長的一行\r\n"));
    void SetUp() override {
        QDir(root.path()).mkpath(QStringLiteral("dl"));
        server = std::make_unique<TestServer>(root.path());
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        // Lets the client trust the test server's self-made certificate.
        rt::defaultHttpOptions().caFile = server->caFile();
        path = gIniPath + QStringLiteral("group.ini");
        rt::writeAtomic(path, old);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Twenty days old is past the staleness limit, so each test starts with a list due for
        // refetching.
        f.setFileTime(QDateTime::currentDateTime().addDays(-20), QFileDevice::FileModificationTime);
    }
    // Sets the body the server returns for /dl/group.ini.
    void serve(const QByteArray& body) {
        QFile f(root.path() + QStringLiteral("/dl/group.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
};

TEST_F(SectorFetchTest, GoodListReplacesTheOldOneByteForByte) {
    const QByteArray body = rt::toCp950(QStringLiteral("11水泥\r\n市場-上市\r\n雜項\r\n"));
    serve(body);
    const SectorListRefresh r = RefreshSectorList(path, server->httpsUrl(QStringLiteral("/dl/group.ini")));
    EXPECT_TRUE(r.fetched) << r.problem.toStdString();
    EXPECT_EQ(rt::readAll(path), body); // shorter than the old file: nothing of it left
    // The third line is neither a sector line nor a market line, so it is reported by its number,
    // counted from 1; the list is still accepted.
    EXPECT_EQ(r.oddLines, std::vector<int>{3});
}

// A missing page, an HTML page, text with no sector line and a port with no answer must each
// report a problem and keep the old bytes.
TEST_F(SectorFetchTest, FailedAnswersLeaveTheOldFile) {
    serve(rt::toCp950(QStringLiteral("just some text\r\nno sectors\r\n")));
    const QString cases[] = {
        server->httpsUrl(QStringLiteral("/status/404")),
        server->httpsUrl(QStringLiteral("/dl/page.html")),
        server->httpsUrl(QStringLiteral("/dl/group.ini")), // junk: no sector line
        QStringLiteral("https://127.0.0.1:1/dl/group.ini"), // no answer
    };
    QFile html(root.path() + QStringLiteral("/dl/page.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<!DOCTYPE html>\n<html><body>11 maintenance</body></html>\n");
    html.close();
    for (const QString& url : cases) {
        const SectorListRefresh r = RefreshSectorList(path, url);
        EXPECT_FALSE(r.fetched) << url.toStdString();
        EXPECT_FALSE(r.problem.isEmpty()) << url.toStdString();
        EXPECT_EQ(rt::readAll(path), old) << url.toStdString();
    }
}

// With no server set, a stale list is kept without a word; a missing one is
// told at every opening.
TEST_F(SectorFetchTest, NoServerKeepsTheListAtHandAndTellsOnlyAMissingOne) {
    // An empty URL with a stale list present: nothing is fetched and nothing is reported.
    SectorListRefresh r = RefreshSectorList(path, QString());
    EXPECT_FALSE(r.fetched);
    EXPECT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    EXPECT_EQ(rt::readAll(path), old);
    QFile::remove(path);
    r = RefreshSectorList(path, QString());
    // With the file missing, the problem text names DATAHOST, and no file is created.
    EXPECT_TRUE(r.problem.contains(QStringLiteral("DATAHOST")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SectorFetchTest, FreshListIsNotFetched) {
    // Rewriting sets the modification time to now, so the list is fresh; the URL, which would
    // answer 404, is not asked, since no problem comes back.
    rt::writeAtomic(path, old);
    const SectorListRefresh r = RefreshSectorList(path, server->httpsUrl(QStringLiteral("/status/404")));
    EXPECT_FALSE(r.fetched);
    EXPECT_TRUE(r.problem.isEmpty());
}

} // namespace
