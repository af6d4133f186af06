/*
 * Tests the stock information table, a file of 48-byte records loaded into gStockCount,
 * gStockCodes and gStockNames with indexes counted from 1. Covered are sorted insertion by
 * AddStockInfo, lookup by code or name text through LookupStock and FindCodeIndex, names cut to
 * whole characters, and how an unreadable file is reported. readStockInfo goes to the file on each
 * call, so the last test checks it after three different writers.
 */
#include "core/globals.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>

namespace {

class StockListTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    void load(const std::vector<StockSpec>& s) {
        folder.writeStockList(s);
        LoadStockList();
    }
};

// Ten bytes are less than one record, so the loader counts only whole records.
TEST_F(StockListTest, LoadIgnoresTrailingPartialRecord) {
    load({{"1101", "台泥", 10}, {"1102", "亞泥", 20}});
    QFile f(gInfoFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(10, 'x'));
    f.close();
    LoadStockList();
    EXPECT_EQ(gStockCount, 2);
    EXPECT_EQ(gStockCodes[1], QStringLiteral("1101  "));
    EXPECT_EQ(gStockNames[2].trimmed(), QStringLiteral("亞泥"));
}

// Loading without a file creates it, so later writers have a file to add to.
TEST_F(StockListTest, MissingFileIsCreatedEmpty) {
    LoadStockList();
    EXPECT_EQ(gStockCount, 0);
    EXPECT_TRUE(QFile::exists(gInfoFile));
}

TEST_F(StockListTest, AddStockInfoInsertsAtSortedPlace) {
    load({{"1101", "台泥", 10}, {"1103", "嘉泥", 5}});
    AddStockInfo(QStringLiteral("1102"), QStringLiteral("亞泥"), 12.5f);
    ASSERT_EQ(gStockCount, 3);
    EXPECT_EQ(gStockCodes[2], QStringLiteral("1102  "));
    EXPECT_EQ(gStockCodes[3], QStringLiteral("1103  "));
    // A record added this way gets market 0.
    StockInfoRecord r = readStockInfo(2);
    EXPECT_EQ(r.MarginCeiling, 31250);
    EXPECT_EQ(r.Market, 0);
    AddStockInfo(QStringLiteral("9999"), QStringLiteral("末"), 1);
    EXPECT_EQ(gStockCodes[4], QStringLiteral("9999  "));
    // Blank sorts before digits: 1101 < 11011 < 1102.
    AddStockInfo(QStringLiteral("11011"), QStringLiteral("中"), 1);
    EXPECT_EQ(gStockCodes[2], QStringLiteral("11011 "));
    // Five records of 48 bytes each.
    EXPECT_EQ(rt::fileLength(gInfoFile), 5 * 48);
}

TEST_F(StockListTest, NamesAreCutAtCharacterBoundaries) {
    StockInfoRecord r;
    // The name field holds six bytes; a two-byte character that would be split is dropped and the
    // rest padded with blanks.
    r.setName(QStringLiteral("台積電子")); // 8 bytes
    EXPECT_EQ(r.name(), QStringLiteral("台積電"));
    r.setName(QStringLiteral("A台積電")); // 7 bytes: the last character does not fit whole
    EXPECT_EQ(r.name(), QStringLiteral("A台積 "));
    r.setName(QStringLiteral("碁€"));
    EXPECT_EQ(r.name(), QStringLiteral("碁€  "));
}

TEST_F(StockListTest, LookupByCode) {
    load({{"0000", "加權指"}, {"00001", "櫃買指"}, {"0050", "台灣50"}, {"2330", "台積電"}});
    struct Case { const char* text; int index; const char* cur; const char* trimmed; } cases[] = {
        {"  2330 ", 4, "2330", "2330"},
        {"0000", 1, "0000", "0000"},
        {"00001", 2, "00001", "00001"},
        {"0050", 3, "0050", "0050"},
        {"9999", 0, "", "9999"},
        {"2330  台積電", 4, "2330", "2330  台積電"},
    };
    // On a hit gCurCode becomes the code and the text is trimmed in place; on a miss gCurCode is
    // cleared. A code followed by blanks and a name still matches by its code, and that text keeps
    // its inner blanks.
    for (const Case& c : cases) {
        gCurCode = QStringLiteral("keep");
        QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(LookupStock(t), c.index) << c.text;
        EXPECT_EQ(gCurCode, QString::fromUtf8(c.cur)) << c.text;
        EXPECT_EQ(t, QString::fromUtf8(c.trimmed)) << c.text;
    }
    EXPECT_EQ(FindCodeIndex(QStringLiteral(" 2330 ")), 4);
    // A name joined to the code with no blank does not match any code.
    EXPECT_EQ(FindCodeIndex(QStringLiteral("2330台積電")), 0);
}

TEST_F(StockListTest, LookupByNameHandsSingleMatchOver) {
    load({{"1101", "台泥"}, {"1102", "亞泥"}, {"2330", "台積電"}});
    QStringList handed;
    // A single name match is handed to the receiver registered under the popup's tag.
    setStockBoxReceiver(QStringLiteral("T"), [&](const QString& code, bool) { handed << code; });
    namePopup().setTag(QStringLiteral("T"));

    QString t = QStringLiteral("積");
    EXPECT_EQ(LookupStock(t), 3);
    EXPECT_EQ(gCurCode, QStringLiteral("2330"));
    EXPECT_EQ(handed, QStringList{QStringLiteral("2330")});

    gCurCode = QStringLiteral("keep");
    t = QStringLiteral("泥");
    // Several matches give -9999 and leave gCurCode as it was; no match gives 0.
    EXPECT_EQ(LookupStock(t), -9999);
    t = QStringLiteral("鋼");
    EXPECT_EQ(LookupStock(t), 0);
    t = QString();
    EXPECT_EQ(LookupStock(t), -9999); // an empty text lists every stock
    EXPECT_EQ(gCurCode, QStringLiteral("keep"));
    // Cleared because the receiver captures the local list by reference.
    setStockBoxReceiver(QStringLiteral("T"), nullptr);
}

// A six-character code ending in a letter is kept whole; a shorter code ends at its blank.
TEST_F(StockListTest, ItemCodeKeepsSixCharacterCodes) {
    EXPECT_EQ(itemCode(QStringLiteral("00632R元大反")), QStringLiteral("00632R"));
    EXPECT_EQ(itemCode(QStringLiteral("00632L元大正")), QStringLiteral("00632L"));
    EXPECT_EQ(itemCode(QStringLiteral("2330  台積電")), QStringLiteral("2330"));
    EXPECT_EQ(itemCode(QStringLiteral("00001 櫃買指")), QStringLiteral("00001"));
}

TEST_F(StockListTest, UnreadableListIsReportedUnderItsTitle) {
    // Records message boxes instead of showing them, so the test can check that none was shown.
    rt::ScriptedDialogs dialogs;
    load({{"1101", "台泥"}});
    // A folder in place of the list cannot be read, whatever the user's rights.
    QFile::remove(gInfoFile);
    // A folder in place of the file makes the read fail on any system.
    QDir().mkpath(gInfoFile);
    // The problem is returned as a notice, and the loaded table is left as it was.
    const std::optional<rt::Notice> problem = LoadStockList();
    EXPECT_EQ(gStockCount, 1); // the table as it was
    ASSERT_TRUE(problem.has_value());
    EXPECT_FALSE(problem->text.isEmpty());
    EXPECT_EQ(problem->title, QStringLiteral("ErrCheckInf"));
    EXPECT_EQ(problem->style, rt::vbExclamation);
    EXPECT_TRUE(dialogs.boxes.empty()); // the window shows it
    // A writer's reload fails like the rest of its change.
    EXPECT_THROW(reloadStockTable(), rt::Failure);
    EXPECT_EQ(gStockCount, 1);
}

// A stock's record is read as the file holds it now, however the file
// changed since the record was last read: rewritten in place or whole by the
// program's writers, or replaced by another program.
TEST_F(StockListTest, RecordsAreReadAsTheFileHoldsThemNow) {
    const std::vector<StockSpec> before = {{"1101", "台泥", 10}, {"1102", "亞泥", 20}};
    const struct {
        const char* how;
        std::function<void(StockInfoRecord)> write;
    } cases[] = {
        {"in place", [](StockInfoRecord r) { writeStockInfo(2, r); }},
        {"whole", [](StockInfoRecord r) { writeStockRecords(gInfoFile, {readStockInfo(1), r}); }},
        {"by another program",
         [](StockInfoRecord r) {
             // Writes the records' memory as the file's bytes, relying on StockInfoRecord having
             // the file's record layout.
             std::vector<StockInfoRecord> recs = {readStockInfo(1), r};
             rt::writeAtomic(gInfoFile, QByteArray(reinterpret_cast<const char*>(recs.data()),
                                                   qsizetype(recs.size() * sizeof(StockInfoRecord))));
         }},
    };
    for (const auto& c : cases) {
        load(before);
        StockInfoRecord r = readStockInfo(2);
        ASSERT_FLOAT_EQ(r.Capital, 20) << c.how;
        r.setCapital(35);
        r.setName(QStringLiteral("新名"));
        c.write(r);
        EXPECT_FLOAT_EQ(readStockInfo(2).Capital, 35) << c.how;
        EXPECT_EQ(readStockInfo(2).name().trimmed(), QStringLiteral("新名")) << c.how;
        EXPECT_EQ(readStockInfo(1).code(), QStringLiteral("1101  ")) << c.how;
        // Only two records exist, so index 3 fails.
        EXPECT_THROW(readStockInfo(3), rt::Failure) << c.how;
    }
    // A list gone is told as before, not answered from what was read.
    QFile::remove(gInfoFile);
    EXPECT_THROW(readStockInfo(1), rt::Failure);
}

} // namespace
