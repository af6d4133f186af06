// The record of the steps under way: read back as written, read as damaged
// when torn or edited, and rebuilt from the store when it says nothing.
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_range.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/disk_recorder.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <optional>

namespace {

using S = StepUnderWay;

TEST(StepsUnderWay, ReadBackInDateOrderOrRefusedWhenNotWhole) {
    const std::vector<S> steps = {{S::Month, 1041030}, {S::Day, 1041102}, {S::Week, 1041030, true},
                                  {S::Day, 1041030}, {S::Chip, 1041030}};
    const std::vector<S> ordered = {{S::Day, 1041030}, {S::Chip, 1041030}, {S::Week, 1041030, true},
                                    {S::Month, 1041030}, {S::Day, 1041102}};
    const QByteArray text = stepsText(steps);
    QByteArray edited = text;
    edited.replace("1041102", "1041103");
    QByteArray crlf = "\xEF\xBB\xBF" + text;
    crlf.replace("\n", "\r\n");
    const QByteArray utf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
        QString::fromLatin1(text));
    const struct {
        const char* what;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"as written", text, true},
        {"none under way", stepsText({}), true},
        {"saved by an editor with CR LF and a mark", crlf, true},
        {"saved as UTF-16", utf16, true},
        {"emptied", QByteArray(), false},
        {"torn in its last line", text.left(text.size() - 3), false},
        {"torn before its check", text.left(text.indexOf("end")), false},
        {"a date edited", edited, false},
        {"a step removed, the count kept", QByteArray(text).replace("day 1041102\n", ""), false},
        {"another file", "[週線] 未轉入：\n", false},
        {"garbage", QByteArray(300, '\xA4'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::vector<S>> read = parseSteps(c.bytes);
        ASSERT_EQ(read.has_value(), c.whole);
        if (read && c.bytes != stepsText({})) {
            EXPECT_EQ(*read, ordered);
        }
    }
}

// The calendar stock's files as a cut may have left them: the steps the
// store shows under way when the record is gone or damaged.
TEST(StepsUnderWay, AMissingOrDamagedRecordIsRebuiltFromTheStore) {
    const auto week = [](int endKey, int t) { return allPeriodBars(makeDailyBars(60, endKey), t, 1); };
    const auto month = [](int endKey, int t) { return allPeriodBars(makeDailyBars(60, endKey), t, 2); };
    const struct {
        const char* what;
        int newestDay;
        std::vector<BarRecord> weeks, months; // of the calendar stock; none: no file
        std::vector<S> steps;
    } cases[] = {
        {"a Thursday, its week and month before built", 1041029, week(1041029, 1041023), month(1041029, 1040930), {}},
        {"the Monday after, no build made", 1041102, week(1041029, 1041023), month(1041029, 1040930),
         {{S::Week, 1041030}, {S::Month, 1041030}}},
        {"the Monday after, the week built", 1041102, week(1041030, 1041030), month(1041029, 1040930),
         {{S::Month, 1041030}}},
        {"the Monday after, both built", 1041102, week(1041030, 1041030), month(1041030, 1041030), {}},
        // Owed as the window decided it at the Monday after T: built, not asked.
        {"a Wednesday, the week before never built", 1041028, week(1041029, 1041016), month(1041029, 1040930),
         {{S::Week, 1041023}}},
        {"no period files yet", 1041102, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1}});
        LoadStockList();
        folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(60, c.newestDay));
        if (!c.weeks.empty())
            folder.writeBars(QStringLiteral("0050"), 2, c.weeks);
        if (!c.months.empty())
            folder.writeBars(QStringLiteral("0050"), 3, c.months);
        EXPECT_EQ(stepsFromStore(), c.steps);
        EXPECT_EQ(readStepsUnderWay(), c.steps); // no record
        folder.writeBytes(QStringLiteral("steps.lv"), QByteArray("Lunvara steps under way 1\nend 0 0\n"));
        EXPECT_EQ(readStepsUnderWay(), c.steps); // a damaged one
        // Entering a step writes the record whole, with what the store owes.
        enterStep({S::Day, 1041103});
        std::vector<S> withDay = c.steps;
        withDay.push_back({S::Day, 1041103});
        EXPECT_EQ(parseSteps(folder.readBytes(QStringLiteral("steps.lv"))), withDay);
        leaveStep(S::Day, 1041103);
        EXPECT_EQ(readStepsUnderWay(), c.steps);
    }
}

// A record with a right check line may still name steps the program never
// makes (a user's tool, a copy from another machine): built, they would cut
// a finished period short; kept, they would refuse every later day or be
// proposed for good. Such a record reads as damaged and the store's steps
// stand, and the opening's keeping writes them in its place; every step the
// program does make reads, and stays, as written.
TEST(StepsUnderWay, ARecordOfStepsTheProgramNeverMakesIsRebuiltFromTheStore) {
    TempProgramFolder folder;
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1}});
    LoadStockList();
    // Daily bars up to Friday 1041030, weeks up to the week before, months
    // up to August: the store owes September.
    const std::vector<BarRecord> days = makeDailyBars(60, 1041030);
    folder.writeBars(QStringLiteral("0050"), 1, days);
    folder.writeBars(QStringLiteral("0050"), 2, allPeriodBars(days, 1041023, 1));
    folder.writeBars(QStringLiteral("0050"), 3, allPeriodBars(days, 1040831, 2));
    setDailyClock([] { return QDate(2015, 11, 3); });
    const auto realClock = qScopeGuard([] { setDailyClock({}); });
    const std::vector<S> fromStore = {{S::Month, 1040930}};
    ASSERT_EQ(stepsFromStore(), fromStore);
    const struct {
        const char* what;
        std::vector<S> steps;
        bool made; // by the program: read as written
    } cases[] = {
        {"a week ending on its Tuesday", {{S::Week, 1041027}}, false},
        {"a month ending on its 15th", {{S::Month, 1041015}}, false},
        {"a month before its last day is known", {{S::Month, 1041030}}, false},
        {"a year past 16 bits", {{S::Week, 327691030}}, false},
        {"a day held, older than the newest", {{S::Day, 1041016}}, false},
        {"a day to come", {{S::Day, 1041104}}, false},
        {"a Sunday", {{S::Day, 1041101}}, false},
        {"a Saturday whose day file is not in Down", {{S::Day, 1041031}}, false},
        {"a chip date of month 13", {{S::Chip, 1051332}}, false},
        {"a chip date in the western year", {{S::Chip, 20160429}}, false},
        {"a chip date the store has no bar of", {{S::Chip, 1041031}}, false},
        {"a month to confirm", {{S::Month, 1040930, true}}, false},
        {"a day under way beside a cut month", {{S::Month, 1041015}, {S::Day, 1041102}}, false},
        {"the newest day converted again", {{S::Day, 1041030}}, true},
        {"the Monday under way, its builds marked", {{S::Week, 1041030}, {S::Month, 1041030}, {S::Day, 1041102}}, true},
        {"a finished week", {{S::Week, 1041023}}, true},
        {"a week to confirm whose next day the window would not ask at", {{S::Week, 1041027, true}}, false},
        {"a week to confirm inside the week the file holds", {{S::Week, 1041021, true}}, false},
        {"a week to confirm after a holiday Monday, its next day under way",
         {{S::Week, 1041030, true}, {S::Day, 1041103}}, true},
        {"a chip date", {{S::Chip, 1041030}}, true},
        {"the month the store owes", {{S::Month, 1040930}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeBytes(QStringLiteral("steps.lv"), stepsText(c.steps));
        EXPECT_EQ(readStepsUnderWay(), c.made ? c.steps : fromStore);
        EXPECT_EQ(keepStepsUnderWay(), c.made ? c.steps : fromStore);
        EXPECT_EQ(folder.readBytes(QStringLiteral("steps.lv")), stepsText(c.made ? c.steps : fromStore));
    }
    // A Saturday the exchanges served a day file for (a make-up trading day)
    // is converted, and stays under way as written.
    folder.writeBytes(QStringLiteral("Down/1041031.txt"), "0050,台灣50,1,1,1,1,9000,5\r\n");
    const std::vector<S> saturday = {{S::Day, 1041031}};
    folder.writeBytes(QStringLiteral("steps.lv"), stepsText(saturday));
    EXPECT_EQ(keepStepsUnderWay(), saturday);
}

// A week to confirm stands while the week file is as the window saw it when
// it asked, and still once the build confirmed has written it (a cut after
// the calendar stock's file, before the step left the record); never where
// the file holds a week the window would not have asked at.
TEST(StepsUnderWay, AWeekToConfirmStandsBeforeAndAfterItsBuildButNowhereElse) {
    TempProgramFolder folder;
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1}});
    LoadStockList();
    // Up to Tuesday 1041103 after a holiday Monday.
    std::vector<BarRecord> days = makeDailyBars(61, 1041103);
    days.erase(days.end() - 2);
    folder.writeBars(QStringLiteral("0050"), 1, days);
    folder.writeBars(QStringLiteral("0050"), 3, allPeriodBars(days, 1041030, 2));
    setDailyClock([] { return QDate(2015, 11, 3); });
    const auto realClock = qScopeGuard([] { setDailyClock({}); });
    const struct {
        const char* what;
        int weeksUpTo; // the week file's newest week
        int t;
        bool stands;
    } cases[] = {
        {"before its build", 1041023, 1041030, true},
        {"built, not yet left", 1041030, 1041030, true},
        {"a Wednesday inside the week the file holds", 1041030, 1041028, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeBars(QStringLiteral("0050"), 2, allPeriodBars(days, c.weeksUpTo, 1));
        const std::vector<S> steps{{S::Chip, 1041030}, {S::Week, c.t, true}};
        folder.writeBytes(QStringLiteral("steps.lv"), stepsText(steps));
        if (c.stands) {
            EXPECT_EQ(readStepsUnderWay(), steps);
        } else {
            EXPECT_EQ(readStepsUnderWay(), stepsFromStore());
        }
    }
}

// The calendar stock alone, its days up to Monday 1041102, its weeks up to
// the one ending on weeksUpTo, its months up to October.
void writeCalendarStore(TempProgramFolder& folder, int weeksUpTo) {
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1}});
    LoadStockList();
    const std::vector<BarRecord> days = makeDailyBars(60, 1041102);
    folder.writeBars(QStringLiteral("0050"), 1, days);
    folder.writeBars(QStringLiteral("0050"), 2, allPeriodBars(days, weeksUpTo, 1));
    folder.writeBars(QStringLiteral("0050"), 3, allPeriodBars(days, 1041030, 2));
}

// The opening keeps what it finds where nothing is owed: no record written
// in place of a missing one (a store still mended is asked again), a sound
// one left byte for byte, however an editor saved it; a damaged one goes,
// lest a step it names be obeyed once the clock or the store allows it.
TEST(StepsUnderWay, KeepingTheRecordWritesNothingWhileNothingIsOwed) {
    TempProgramFolder folder;
    writeCalendarStore(folder, 1041030);
    setDailyClock([] { return QDate(2015, 11, 3); });
    const auto realClock = qScopeGuard([] { setDailyClock({}); });
    ASSERT_EQ(stepsFromStore(), std::vector<S>{});
    const QByteArray sound = stepsText({{S::Day, 1041102}});
    QByteArray edited = "\xEF\xBB\xBF" + sound;
    edited.replace("\n", "\r\n");
    const struct {
        const char* what;
        std::optional<QByteArray> record;
        std::optional<QByteArray> after; // none: no file
    } cases[] = {
        {"no record", std::nullopt, std::nullopt},
        {"a sound record", sound, sound},
        {"a sound record saved by an editor", edited, edited},
        {"none under way", stepsText({}), stepsText({})},
        {"a date edited, its check line not", QByteArray(sound).replace("1041102", "1041101"), std::nullopt},
        {"a day to come", stepsText({{S::Day, 1041104}}), std::nullopt},
        {"a week to confirm inside the week the file holds", stepsText({{S::Week, 1041028, true}}), std::nullopt},
    };
    const QString path = stepsUnderWayFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.record)
            rt::writeAtomic(path, *c.record);
        lvtest::DiskRecorder recorder(QFileInfo(folder.path()).canonicalFilePath());
        keepStepsUnderWay();
        recorder.stop();
        EXPECT_EQ(rt::fileExists(path) ? std::optional<QByteArray>(rt::readAll(path)) : std::nullopt, c.after);
        // As left, whatever a power loss does now: a record removed stays gone.
        lvtest::DiskReplay replay(recorder, 512);
        while (replay.next()) {
        }
        EXPECT_EQ(replay.statesOf(QFileInfo(folder.path()).canonicalFilePath() + QStringLiteral("/steps.lv")),
                  std::vector<std::optional<QByteArray>>{c.after});
    }
}

// While the calendar stock's files cannot tell which steps the program
// makes (its daily file damaged or gone, its week file damaged for a week to
// confirm), the record stands as written, however it would read by a sound
// store: the daily window names the damaged file.
TEST(StepsUnderWay, TheRecordIsTakenAsWrittenWhileTheCalendarFilesCannotTell) {
    const struct {
        const char* what;
        const char* file; // of 0050, damaged
        bool removed;     // instead
        std::vector<S> steps;
    } cases[] = {
        {"the daily file damaged", "KD/0050.KD", false, {{S::Day, 1041016}, {S::Week, 1041028, true}}},
        {"the daily file gone", "KD/0050.KD", true, {{S::Day, 1041016}, {S::Week, 1041028, true}}},
        {"the week file damaged, a week to confirm", "kw/0050.KW", false, {{S::Week, 1041028, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        writeCalendarStore(folder, 1041030);
        const QString file = QString::fromLatin1(c.file);
        if (c.removed)
            ASSERT_TRUE(QFile::remove(folder.path() + file));
        else
            folder.writeBytes(file, folder.readBytes(file).left(1000));
        folder.writeBytes(QStringLiteral("steps.lv"), stepsText(c.steps));
        EXPECT_EQ(readStepsUnderWay(), c.steps);
        EXPECT_EQ(keepStepsUnderWay(), c.steps);
        EXPECT_EQ(folder.readBytes(QStringLiteral("steps.lv")), stepsText(c.steps));
    }
}

// The calendar stock's period files, both built up to the Friday before the
// newest day, then one of them damaged, gone, or gone with its folder: a
// damaged file or a folder gone owes its build (the build makes the file
// again), a file gone alone owes none, as in a store never given period
// files (the day that opens the next period builds it).
TEST(StepsUnderWay, TheStoreOwesTheBuildOfADamagedCalendarPeriodFile) {
    enum What { Damaged, Removed, FolderGone };
    const struct {
        const char* what;
        const char* folder;
        What done;
        std::vector<S> steps;
    } cases[] = {
        {"the week file damaged", "kw", Damaged, {{S::Week, 1041030}}},
        {"the month file damaged", "km", Damaged, {{S::Month, 1041030}}},
        {"the week file removed", "kw", Removed, {}},
        {"the month file removed", "km", Removed, {}},
        {"the week folder gone", "kw", FolderGone, {{S::Week, 1041030}}},
        {"the month folder gone", "km", FolderGone, {{S::Month, 1041030}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        writeCalendarStore(folder, 1041030);
        ASSERT_EQ(stepsFromStore(), std::vector<S>{});
        const QString dir = folder.path() + QString::fromLatin1(c.folder);
        const QString file = dir + (c.folder == QByteArray("kw") ? QStringLiteral("/0050.KW") : QStringLiteral("/0050.KM"));
        switch (c.done) {
        case Damaged: folder.writeBytes(file.mid(folder.path().size()), rt::readAll(file).left(1000)); break;
        case Removed: ASSERT_TRUE(QFile::remove(file)); break;
        case FolderGone: ASSERT_TRUE(QDir(dir).removeRecursively()); break;
        }
        EXPECT_EQ(stepsFromStore(), c.steps);
    }
}

// The builds the list in Down still marks owed, the record lost: a mark
// stands until its build is on disk, so it is owed even where the calendar
// stock's files show the period built; a mark whose T is no period's last
// day of the calendar stock (but for a week to confirm), or whose period is
// older than the calendar stock's file holds, is none the program left, and
// one the store's own owed build of a later T makes is not owed again.
TEST(StepsUnderWay, TheListsMarksOweTheBuildsTheStoreCannotTell) {
    const struct {
        const char* what;
        int weeksUpTo; // the calendar stock's week file
        std::vector<OwedBuild> marks;
        std::vector<S> steps;
    } cases[] = {
        {"no mark", 1041030, {}, {}},
        {"the week marked, its files built", 1041030, {{1, 1041030, false}}, {{S::Week, 1041030}}},
        {"the week marked to confirm", 1041030, {{1, 1041030, true}}, {{S::Week, 1041030, true}}},
        {"the month marked", 1041030, {{2, 1041030, false}}, {{S::Month, 1041030}}},
        {"both marked", 1041030, {{1, 1041030, false}, {2, 1041030, false}}, {{S::Week, 1041030}, {S::Month, 1041030}}},
        {"a Thursday marked", 1041030, {{1, 1041029, false}}, {}},
        {"a Thursday marked to confirm", 1041030, {{1, 1041029, true}}, {{S::Week, 1041029, true}}},
        {"an earlier week marked, the calendar's file holding a later one", 1041030, {{1, 1041023, true}}, {}},
        {"no day of the calendar stock marked", 1041030, {{1, 1041031, false}}, {}},
        {"the day the period opens with marked", 1041030, {{1, 1041102, false}}, {}},
        {"an earlier week marked, the store owing a later one", 1041016, {{1, 1041023, false}},
         {{S::Week, 1041030}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        writeCalendarStore(folder, c.weeksUpTo);
        QStringList list;
        for (const OwedBuild& b : c.marks)
            list = withOwedBuild(list, b.period, b);
        writeSkippedStocks(list);
        EXPECT_EQ(stepsFromStore(), c.steps);
    }
}

// A week build cut short before its last stock, the record then lost: the
// calendar stock's file, written last, still lacks the week, so the store
// shows the build under way and the next 轉檔 makes it for every stock.
TEST(StepsUnderWay, ABuildCutShortIsSeenFromTheStoreWhenTheRecordIsLost) {
    TempProgramFolder folder;
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                           {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                           {QStringLiteral("2330"), QStringLiteral("台積電"), 2500, 1}});
    LoadStockList();
    for (const char* code : {"0050", "1101", "2330"}) {
        folder.writeBars(QString::fromLatin1(code), 1, makeDailyBars(60, 1041102));
        folder.writeBars(QString::fromLatin1(code), 2, allPeriodBars(makeDailyBars(60, 1041029), 1041023, 1));
    }
    struct Cut {};
    EXPECT_THROW(buildPeriodBars(1, makeBar(1041030, 0),
                                 [](int i, int count) {
                                     if (i == count - 1)
                                         throw Cut{};
                                 }),
                 Cut);
    EXPECT_EQ(stepsFromStore(), (std::vector<S>{{S::Week, 1041030}}));
}

} // namespace
