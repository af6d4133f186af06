/*
 * Tests the condition-list and search-driver functions against a temporary program folder. The
 * plain-function tests cover loading the numbered condition list, fetching it from a local HTTPS
 * test server, picking and writing back a line's value, and building log names and tags. The
 * Driver tests write stock lists and bar files, then call planSearch and hand its plan to
 * runSearch only when the plan carries no refusal. Settings live in the global gMAPeriods table,
 * which the fixture fills before each test.
 */
#include "screening/condition_list.h"
#include "screening/search_driver.h"

#include "core/globals.h"
#include "core/stocklist.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"
#include "support/store.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace screening;

namespace {

// LUNVARA_FIXTURES is a build-time path; the first test requires this file to hold 247 numbered
// lines.
QByteArray fixtureList() { return rt::readAll(QStringLiteral(LUNVARA_FIXTURES "/Find60.ini")); }

// Builds a list of exactly `bytes` bytes: one numbered line, then 'x' padding. The header is 11
// bytes in UTF-8, because the full-width colon takes 3 bytes, so listOfSize(3400) adds 3389 'x'.
// Callers pass sizes well above 11.
QByteArray listOfSize(int bytes) {
    QByteArray b = "001.x：1\r\n";
    b += QByteArray(bytes - b.size(), 'x');
    return b;
}

} // namespace

// Each line's own leading number must equal its 1-based position.
TEST(ConditionList, FixtureHas247NumberedLines) {
    TempProgramFolder folder;
    folder.writeBytes("INI/Find60.ini", fixtureList());
    const QStringList lines = loadConditionList(conditionListPath());
    ASSERT_EQ(lines.size(), 247);
    for (int i = 0; i < 247; ++i)
        EXPECT_EQ(lineSlot(lines[i]), i + 1);
    // The four jump targets for a 247-line list are pinned as exact numbers.
    EXPECT_EQ(jumpLines(247), (std::array<int, 4>{1, 61, 123, 206}));
}

// The table pins two size limits. A stored list of 3400 bytes is kept without a fetch, while one
// of 3399 bytes is refetched. A 2999-byte answer is rejected, and a stored list that small is
// deleted when no good answer comes.
TEST(ConditionList, OpeningFetchesShortListsAndKeepsTheOldOneOnABadAnswer) {
    TempProgramFolder folder;
    QTemporaryDir served;
    QFile f(served.path() + "/good.ini");
    f.open(QIODevice::WriteOnly);
    f.write(fixtureList());
    f.close();
    QFile s(served.path() + "/short.ini");
    s.open(QIODevice::WriteOnly);
    s.write(listOfSize(2999));
    s.close();
    // The cases also request /status/500, /status/404 and /hang, which this server is expected to
    // answer with an error status or not at all.
    TestServer server(served.path());
    ASSERT_TRUE(server.started()) << server.errorText().toStdString();
    rt::HttpOptions opt;
    opt.caFile = server.caFile();
    // Bounds the /hang case, so the loop waits at most a few seconds there.
    opt.totalTimeoutSec = 3;
    const QString path = conditionListPath();

    struct Case {
        int existing; // bytes of the list before; 0 none
        const char* url;
        bool fetched;
        int after; // bytes afterwards, -1 none
    } cases[] = {
        {3400, "/good.ini", false, 3400},      // large enough: no fetch
        {3399, "/good.ini", true, int(fixtureList().size())},
        {0, "/good.ini", true, int(fixtureList().size())},
        {3399, "/short.ini", false, 3399},     // a short answer keeps the old list
        {3399, "/status/500", false, 3399},    // an error page too
        {2999, "/status/404", false, -1},      // too short to be a list: deleted
        {0, "/hang", false, -1},               // no answer
    };
    // Each case starts with no file; the stored list, if any, is written before the open.
    for (const Case& c : cases) {
        QFile::remove(path);
        if (c.existing)
            rt::writeAtomic(path, listOfSize(c.existing));
        const ListOpen o = openConditionList(path, server.httpsUrl(c.url), opt);
        // A problem is reported whenever a fetch was tried and failed. For example, 3399 bytes
        // plus /short.ini tries a fetch, rejects the answer, and keeps the 3399-byte file.
        EXPECT_EQ(o.fetchProblem.isEmpty(), c.fetched || c.existing >= 3400) << c.url << " " << c.existing;
        // after is -1 when the file must be gone, the length expected for a missing file.
        EXPECT_EQ(rt::fileLength(path), c.after) << c.url << " " << c.existing;
        EXPECT_EQ(o.found, c.after > 0);
    }
    // No server set: said so, nothing fetched.
    QFile::remove(path);
    // An empty URL means no data host is set; the problem text names the DATAHOST setting.
    const ListOpen none = openConditionList(path, QString(), opt);
    EXPECT_TRUE(none.fetchProblem.contains("DATAHOST"));
    EXPECT_FALSE(none.found);
}

// The label keeps the full-width colon and the value is trimmed. writeBackValue finds the target
// line by its leading number and writes label, one blank, then the trimmed value.
TEST(ConditionList, PickAndWriteBackByTheLinesOwnNumber) {
    QStringList lines = {"011.十日跌幅：15", "012.收盤價在MA1之上： 5 ", "014.無值條件", "170.外資：5,20"};
    const PickedLine p = pickLine(lines[1]);
    EXPECT_EQ(p.label, "012.收盤價在MA1之上：");
    EXPECT_EQ(p.value, "5");
    // " 10 " is trimmed and written after a single blank.
    EXPECT_TRUE(writeBackValue(lines, p.label, " 10 "));
    EXPECT_EQ(lines[1], "012.收盤價在MA1之上： 10");
    const PickedLine two = pickLine(lines[3]);
    EXPECT_EQ(two.value, "5,20");
    EXPECT_TRUE(writeBackValue(lines, two.label, two.value));
    // The original had no blank after the colon; writing back adds one.
    EXPECT_EQ(lines[3], "170.外資： 5,20");
    const PickedLine none = pickLine(lines[2]);
    // A line without the colon has no value.
    EXPECT_FALSE(none.hasValue);
    EXPECT_TRUE(writeBackValue(lines, none.label, QString()));
    EXPECT_EQ(lines[2], "014.無值條件 "); // one blank added, as Enter on a value-less line does
    const QStringList before = lines;
    // Slot 013 is absent, so the call returns false and no line changes; an empty label does the
    // same.
    EXPECT_FALSE(writeBackValue(lines, "013.不在清單中：", "3")); // a missing number changes nothing
    EXPECT_FALSE(writeBackValue(lines, "", "3"));
    EXPECT_EQ(lines, before);
}

// Arguments are tag, bars back, period letters, set name and condition. A positive bars back adds
// "(T-n)". An empty set name falls back to the condition text without its number prefix and
// trailing blanks.
TEST(SearchFiles, LogNamesAndTags) {
    EXPECT_EQ(logFileName("1041211", 5, "日週", "KD", "x"), "1041211(T-5)_日週_KD.log");
    // "047.RSI1大於：80  " loses "047." and the two trailing blanks.
    EXPECT_EQ(logFileName("1041211", 0, "日", "", "047.RSI1大於：80  "), QStringLiteral("1041211_日_RSI1大於：80.log"));
    EXPECT_EQ(logFileName("1041211", 0, "日", "", "沒有點號"), "1041211_日_沒有點號.log");
    // Typed or downloaded text never leaves the find folder.
    EXPECT_EQ(logFileName("1041211", 0, "月", "", "001.a/../../b:c*?"), "1041211_月_a....bc.log");
    // A 200-character set name is cut to 60: 7 for the tag, 3 for "_月_", 60 for the name, and 4
    // for ".log" make 74.
    EXPECT_EQ(logFileName("1041211", 0, "月", QString(200, 'k'), "x").size(), 7 + 3 + 60 + 4);
    // Names with path separators or a dotted path start are refused. setNameRefusal gives an empty
    // text for a good name; otherwise it quotes the name, or the 80-character limit for a long
    // one.
    EXPECT_TRUE(validSetName("KD低檔向上"));
    EXPECT_FALSE(validSetName("a/b"));
    EXPECT_FALSE(validSetName("..\\x"));
    EXPECT_EQ(setNameRefusal("KD低檔向上"), "");
    EXPECT_TRUE(setNameRefusal(". .x").contains(". .x"));
    EXPECT_TRUE(setNameRefusal(QString(81, u'k')).contains("最多 80 個字")) << "the limit, not the long name";

    // A tag comes only from a date followed by the bars-back mark. A six-digit date gets a leading
    // zero, so 991211 becomes 0991211. A plain dated name, or one with no date, gives an empty
    // tag.
    EXPECT_EQ(logTag("1041211(T-5)_日_KD.log"), "1041211");
    EXPECT_EQ(logTag("991211(T-5)_日_KD.log"), "0991211");
    EXPECT_EQ(logTag("1041211_日_KD.log"), "");
    EXPECT_EQ(logTag("(T-5)_日.log"), "");
}

// Five stocks are set up. Day bars (file period 1) exist for all of them, with 2330 a day behind.
// Week bars (period 2) exist for 0050, 1101 and 1102, with 1102 a week behind. There are no month
// bars, so choosing the month period is refused.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{"00001", "櫃買指數"}, {"0050", "台灣50"}, {"1101", "台泥"}, {"1102", "亞泥"},
                               {"2330", "台積電"}});
        LoadStockList();
        SetDefaultSettingsForTest();
        // The last day bar is 1131204, which becomes the reference date; five bars back it is
        // 1131127.
        auto days = makeDailyBars(40, 1131204);
        for (const char* c : {"0050", "1101", "1102", "00001"})
            folder.writeBars(c, 1, days);
        folder.writeBars("2330", 1, makeDailyBars(40, 1131203)); // a day behind
        folder.writeBars("0050", 2, makeDailyBars(30, 1131129));
        folder.writeBars("1101", 2, makeDailyBars(30, 1131129));
        folder.writeBars("1102", 2, makeDailyBars(30, 1131122)); // a week behind
        setup.chosen = {"012.收盤價在MA1之上"};
        setup.setName = "KD";
    }
    // Fills the MA periods for periods 1 to 3. Entry 0 (5) serves condition 012. A 0 entry
    // switches its line off, which is why 089 is refused.
    static void SetDefaultSettingsForTest() {
        for (int p = 1; p <= 3; ++p) {
            const int16_t ma[10] = {5, 10, 20, 65, 0, 0, 5, 10, 20, 0};
            std::copy(ma, ma + 10, gMAPeriods[p]);
        }
    }
    TempProgramFolder folder;
    SearchSetup setup;
    ConditionTable table;
};

// Codes missing from the stock list (9999) and group files that do not exist are skipped, and
// 1101, found in two files, appears once. The third argument true drops 00001; with no groups, all
// listed codes except 00001 come back in sorted order.
TEST_F(Driver, CandidatesFromGroupsAndTheTable) {
    folder.writeText("Me/a.me", {"1101  台泥", "00001 櫃買指數", "9999  無此股"});
    folder.writeText("Find/b.log", {"1101  台泥", "1102  亞泥"});
    const QStringList groups = {folder.path() + "Me/a.me", folder.path() + "Find/b.log", folder.path() + "Me/none.me"};
    EXPECT_EQ(candidateCodes(true, groups, true), QStringList({"1101", "1102"}));
    EXPECT_EQ(candidateCodes(true, groups, false), QStringList({"00001", "1101", "1102"}));
    EXPECT_EQ(candidateCodes(false, {}, true), QStringList({"0050", "1101", "1102", "2330"}));
}

// Both day and week must pass. 2330 (day behind) and 1102 (week behind) drop out, leaving 0050 and
// 1101.
TEST_F(Driver, DayAndWeekIntersectAndTheLogIsWritten) {
    setup.periods[1] = true;
    const SearchPlan plan = planSearch(setup, table);
    ASSERT_FALSE(plan.refusal) << plan.refusal->text.toStdString();
    const SearchOutcome o = runSearch(setup, plan);
    EXPECT_EQ(o.resultLines, QStringList({"0050  台灣50", "1101  台泥"}));
    EXPECT_EQ(o.referenceDate, "1131204");
    EXPECT_EQ(QFileInfo(o.logPath).fileName(), "1131204_日週_KD.log");
    // The log holds exactly the result lines.
    EXPECT_EQ(rt::readTextLines(o.logPath), o.resultLines);
    EXPECT_TRUE(searchDoneNotice(o).text.startsWith("符合條件個股數： 2\n\n"));
    EXPECT_TRUE(searchDoneNotice(o).text.endsWith("選擇股票群組 -> 條件選股 -> 1131204_日週_KD"));

    // Bars back 5 names the log "(T-5)" and takes the reference date five bars back.
    setup.periods[1] = false;
    // The text "5" moves the reference date five bars back, and the log name gains "(T-5)".
    setup.barsBackText = "5";
    const SearchOutcome back = runSearch(setup, planSearch(setup, table));
    EXPECT_EQ(QFileInfo(back.logPath).fileName(), "1131127(T-5)_日_KD.log");

    // Nothing passes: no log.
    setup.fromGroups = true;
    // The only candidate is 2330, a day behind, so nothing passes and the log count stays the
    // same.
    folder.writeText("Me/late.me", {"2330  台積電"});
    setup.groupPaths = {folder.path() + "Me/late.me"};
    const int logs = logNames().size();
    const SearchOutcome none = runSearch(setup, planSearch(setup, table));
    EXPECT_TRUE(none.resultLines.isEmpty());
    EXPECT_TRUE(none.logPath.isEmpty());
    EXPECT_EQ(logNames().size(), logs);
}

// Each case changes a copy of the setup and uses a fresh table; planning must refuse with the
// expected title. A bars back equal to the 40-bar count is refused, while 39 is accepted below.
TEST_F(Driver, BadInputIsRefusedBeforeAnySearch) {
    struct Case {
        const char* what;
        std::function<void(SearchSetup&)> change;
        const char* title;
    } cases[] = {
        {"no period", [](SearchSetup& s) { s.periods[0] = false; }, "Error"},
        {"no condition", [](SearchSetup& s) { s.chosen.clear(); }, "未選條件"},
        {"slot 32", [](SearchSetup& s) { s.chosen << "032.取樣：5"; }, "錯誤"},
        {"slot 300", [](SearchSetup& s) { s.chosen << "300.沒有：5"; }, "錯誤"},
        {"set name", [](SearchSetup& s) { s.setName = "a/b"; }, "錯誤"},
        {"bars back below 0", [](SearchSetup& s) { s.barsBackText = "-1"; }, "基準日"},
        {"bars back at the count", [](SearchSetup& s) { s.barsBackText = "40"; }, "基準日"},
        {"bars back no number", [](SearchSetup& s) { s.barsBackText = "abc"; }, "基準日"},
        {"bars back beyond double", [](SearchSetup& s) { s.barsBackText = "1e400"; }, "基準日"},
        {"second value of a one-value slot", [](SearchSetup& s) { s.chosen << "005.漲幅大於(%)：1,2"; }, "條件值錯誤"},
        {"third value", [](SearchSetup& s) { s.chosen << "170.外資加投信：5,10,3"; }, "條件值錯誤"},
        {"W of two values", [](SearchSetup& s) {
             s.chosen << "033.融資：5";
             s.available << "032.取樣：5,6";
         }, "條件值錯誤"},
        {"no month file", [](SearchSetup& s) { s.periods[2] = true; }, "無資料"},
        {"count below 1", [](SearchSetup& s) { s.chosen << "082.連續上漲：0"; }, "條件值錯誤"},
        {"W below 1", [](SearchSetup& s) {
             s.chosen << "033.融資：5";
             s.available << "032.取樣：0";
         }, "條件值錯誤"},
        {"switched-off line", [](SearchSetup& s) { s.chosen << "089.MA5大於MA6"; }, "指標未啟用"},
        {"empty group", [](SearchSetup& s) { s.fromGroups = true; }, "Error"},
    };
    for (const Case& c : cases) {
        SearchSetup s = setup;
        c.change(s);
        ConditionTable t;
        const SearchPlan plan = planSearch(s, t);
        ASSERT_TRUE(plan.refusal) << c.what;
        EXPECT_EQ(plan.refusal->title, QString::fromUtf8(c.title)) << c.what;
    }
    // Read by their leading number, as the box is: an empty box is 0.
    for (const char* back : {"39", "", " 5日", "2.5"}) {
        setup.barsBackText = QString::fromUtf8(back);
        EXPECT_FALSE(planSearch(setup, table).refusal) << back;
    }
    setup.barsBackText = "2.5";
    EXPECT_EQ(planSearch(setup, table).barsBack, 2);
}

// The day-trade share reads the bar's day trades and no price line: with
// line 1 switched off it is still searched, a line-1 condition is not.
TEST_F(Driver, DayTradeShareRunsWithPriceLineOneOff) {
    for (int p = 1; p <= 3; ++p)
        gMAPeriods[p][0] = 0;
    for (const char* line : {"097.當日沖銷比率大於(%)：30", "098.當日沖銷比率小於(%)：10"}) {
        setup.chosen = {QString::fromUtf8(line)};
        const SearchPlan plan = planSearch(setup, table);
        EXPECT_FALSE(plan.refusal) << line << ": " << plan.refusal->text.toStdString();
    }
    setup.chosen = {QStringLiteral("012.收盤價在MA1之上")};
    const SearchPlan plan = planSearch(setup, table);
    ASSERT_TRUE(plan.refusal);
    EXPECT_EQ(plan.refusal->title, QStringLiteral("指標未啟用"));
}

// One warning covers both chip lines.
TEST_F(Driver, ChipConditionsWithoutChipDataWarnOnce) {
    setup.chosen = {"033.融資：5", "062.外資：100"};
    setup.available = {"032.取樣：5"};
    const SearchPlan plan = planSearch(setup, table);
    ASSERT_FALSE(plan.refusal);
    ASSERT_EQ(plan.warnings.size(), 1u);
    // The chip conditions are not run: every stock on the calendar's date
    // passes (all but 2330, a day behind).
    EXPECT_EQ(runSearch(setup, plan).resultLines.size(), 4);
}

// writeFindCsv turns each "code  name" log line into "code,,name" and drops lines not in that
// form, such as "ab". ageDays gives 365 for 12 months and 15 for half a month.
TEST_F(Driver, SetsCsvAndOldLogs) {
    writeSet("KD", {"012.收盤價在MA1之上"});
    EXPECT_EQ(setNames(), QStringList({"KD"}));
    EXPECT_EQ(readListLines(setPath("KD")), QStringList({"012.收盤價在MA1之上"}));
    folder.writeText("Find/x.log", {"1101  台泥", "1102  亞泥", "ab"});
    const QString csv = writeFindCsv(logPath("x"));
    EXPECT_EQ(rt::readTextLines(csv), QStringList({"1101,,台泥", "1102,,亞泥"}));

    EXPECT_EQ(ageDays("12個月"), 365);
    EXPECT_EQ(ageDays("0.5個月"), 15);
    const QDateTime now = QDateTime::currentDateTime();
    folder.writeText("Find/old.log", {"1101  台泥"});
    folder.writeText("Find/keep.log", {"1101  台泥"});
    auto age = [&](const char* name, int days) {
        QFile f(folder.path() + "Find/" + name);
        // The file is opened for writing so that setFileTime can change its modification time.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime);
    };
    age("old.log", 16);
    age("keep.log", 15);
    age("x.log", 0);
    // Only files strictly older than the limit go: 16 days is removed, 15 days is kept.
    EXPECT_EQ(deleteLogsOlderThan(ageDays("0.5個月"), now).removed, 1);
    EXPECT_EQ(logNames(), QStringList({"keep.log", "x.log"}));
}

// Names that differ only in letter case are one set, one log: a new set of
// such a name is refused naming the old one (the very name replaces it),
// and a search whose log name differs only in case rewrites that log.
TEST_F(Driver, SetsAndLogsAreOneWhateverTheirCase) {
    // Set names are compared without case, so "kd" is taken by "KD" while "KD" itself is not. Both
    // spellings share one path.
    writeSet("KD", {"012.收盤價在MA1之上"});
    EXPECT_TRUE(setNameTaken("kd").contains("「KD」")) << setNameTaken("kd").toStdString();
    EXPECT_EQ(setNameTaken("KD"), "");
    EXPECT_EQ(setNameTaken("MACD"), "");
    EXPECT_EQ(setPath("kd"), setPath("KD"));

    setup.periods[1] = true;
    const SearchOutcome first = runSearch(setup, planSearch(setup, table));
    setup.setName = "kd";
    const SearchOutcome again = runSearch(setup, planSearch(setup, table));
    // The rewritten log keeps the first name's case, and only one log exists.
    EXPECT_EQ(QFileInfo(again.logPath).fileName(), "1131204_日週_KD.log");
    EXPECT_EQ(logNames(), QStringList{QFileInfo(first.logPath).fileName()});
}
