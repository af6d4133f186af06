// A chip date's step (its merge and the capital update) lost to a power
// loss at any moment, or stopped by a full disk or kill -9 at any of its
// writes, as the program's own writes and syncs leave the disk
// (support/disk_recorder.h): every bar file reads as before the merge or
// after it, or, until the store is synced, with its bar of the date torn
// (part of its figures merged, its date kept: the merge is redone), and the
// chip window proposes the date again (CheckBS, or the record of the steps
// under way) until every stock holds it on disk and the stock list its
// capitals, also when the next day is converted before the disk had the
// merge; either window then makes the step whole.
#include "chip_test_support.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_dates.h"
#include "datafeed/chip_data_window.h"
#include "datafeed/chip_merge.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_data_window.h"
#include "datafeed/daily_range.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "daily_test_support.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "support/application.h"
#include "support/disk_recorder.h"
#include "support/second_program.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

constexpr int kDay = 1050429;     // a Friday, the date merged
constexpr int kNextDay = 1050502; // the Monday after

// The small store: each file holds its bars up to the date, whose bar then
// lies in the slot of that number. Slot 8 lies across a sector boundary
// with chip fields on both sides of it (the OTC index among them), slot 63
// across a page boundary; the reference stock's (14) within one sector, so
// that its merged bar goes in place, unsynced, before the next day's
// conversion appends to it.
const struct {
    const char* code;
    const char* name;
    float capital;
    uint8_t market;
    int bars;
} kStore[] = {
    {"0000", "大盤", 0, 0, 12},      {"00001", "櫃指", 0, 0, 8},       {"0050", "台灣50", 100, 1, 20},
    {"1101", "台泥", 369.22f, 1, 14}, {"2330", "台積電", 2593.04f, 1, 63}, {"5483", "中美晶", 56.49f, 2, 8},
    {"6488", "環球晶", 10, 2, 40},
};

void prepare(TempProgramFolder& folder) {
    std::vector<StockSpec> specs;
    for (const auto& s : kStore)
        specs.push_back({QString::fromLatin1(s.code), QString::fromUtf8(s.name), s.capital, s.market});
    folder.writeStockList(specs);
    LoadStockList();
    for (const auto& s : kStore)
        folder.writeBars(QString::fromLatin1(s.code), 1, makeDailyBars(s.bars, kDay));
    chipfx::writeChipTexts(chipfx::kDate);
    // The calendar stock with a margin balance too: by it the daily window
    // tells the Friday merged.
    QStringList c1 = chipfx::c1(chipfx::kDate);
    c1 << chipfx::csv({chipfx::code("0050"), "台灣50", "10", "9", "0", "100", "101", "5,000", "1", "0", "0", "20", "21",
                       "5,000", "0", ""},
                      true);
    rt::writeTextLines(downFile(chipfx::kDate + QStringLiteral("-C1.txt")),
                       parseChipReport(ChipTag::C1, chipfx::bytes(c1), chipDate(chipfx::kDate)->date, QStringLiteral("r")).lines);
    rt::writeAtomic(stepsUnderWayFile(), stepsText({}));
}

void merge() {
    const ChipMergeResult r = mergeChipDate(*chipDate(chipfx::kDate));
    ASSERT_EQ(r.outcome, ChipMergeResult::Merged) << r.failure.toStdString();
}

// The date's whole chip step, as either window makes it: the merge, then
// the capital update.
void step() {
    const ChipStepRun r = runChipSteps({*chipDate(chipfx::kDate)});
    ASSERT_EQ(r.merges.size(), 1u);
    ASSERT_EQ(r.merges[0].outcome, ChipMergeResult::Merged) << r.merges[0].failure.toStdString();
    ASSERT_TRUE(r.capitalUpdated);
    ASSERT_TRUE(r.capitalFailure.isEmpty()) << r.capitalFailure.toStdString();
}

// The next day converted as the daily-data window converts it: the stocks'
// lines, then the calendar stock's bar.
void convertNextDay() {
    QStringList lines;
    for (const auto& s : kStore)
        lines << QStringLiteral("%1,%2,30,32,29,31,1000,10").arg(QString::fromLatin1(s.code), QString::fromUtf8(s.name));
    const ItemDate date = itemDate(QString::number(kNextDay));
    DayConversion c = convertDayLines(lines, QString::number(kNextDay) + QStringLiteral(".txt"), date);
    ASSERT_FALSE(c.failed) << c.failureText.toStdString();
    completeDay(c, date);
    ASSERT_FALSE(c.failed) << c.failureText.toStdString();
}

// Proposed by the reference bars, or by the record of the steps under way
// as it stands (none: as the store's files stand).
bool proposed(const std::optional<QByteArray>& record = std::nullopt) {
    const std::vector<StepUnderWay> steps =
        record ? parseSteps(*record).value_or(std::vector<StepUnderWay>{}) : readStepsUnderWay();
    const std::vector<int> dates = stepKeys(steps, StepUnderWay::Chip);
    return CheckBS().dates.contains(QString::number(kDay)) || std::count(dates.begin(), dates.end(), kDay) > 0;
}

// A file's bar of the date, as its bars read.
QByteArray barOfDay(const QByteArray& bars) {
    for (qsizetype at = 0; at + qsizetype(sizeof(BarRecord)) <= bars.size(); at += sizeof(BarRecord))
        if (reinterpret_cast<const BarRecord*>(bars.constData() + at)->key() == kDay)
            return bars.mid(at, sizeof(BarRecord));
    return {};
}

QString pathOf(const char* code) { return QFileInfo(barFilePath(QString::fromLatin1(code), 1)).canonicalFilePath(); }

// Every bar file of the store as it reads (its bars' bytes), by path.
std::map<QString, QByteArray> readings() {
    std::map<QString, QByteArray> out;
    for (const auto& s : kStore)
        out[pathOf(s.code)] = lvtest::barsBytes(BarFile(pathOf(s.code)).readInOrder());
    return out;
}

struct Tally {
    int states = 0, mixed = 0, torn = 0, doneTooSoon = 0;
};

// Runs the steps on the store, replays what reached the disk moment by
// moment with pages and with sectors as the units, and checks every state
// of every file: it reads as one of the whole steps; and wherever the
// states of the OTC index and the reference stock may make the real
// pending check take the date as merged, every other file the merge
// changes holds it in every state it may be found in.
std::map<int, Tally> replayPowerLoss(const std::vector<std::function<void()>>& steps, const QString& scratchDir) {
    TempProgramFolder folder;
    prepare(folder);
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    std::map<QString, std::set<QByteArray>> allowed;
    const std::map<QString, QByteArray> before = readings();
    for (const auto& [path, r] : before)
        allowed[path].insert(r);
    std::optional<lvtest::DiskRecorder> recorder(std::in_place, root);
    std::map<QString, QByteArray> merged;
    for (const auto& step : steps) {
        step();
        if (merged.empty())
            merged = readings();
        for (const auto& [path, r] : readings())
            allowed[path].insert(r);
    }
    const QString index = pathOf("00001"), reference = pathOf("1101"), calendar = pathOf("0050");
    const QString record = QFileInfo(stepsUnderWayFile()).canonicalFilePath();
    EXPECT_NE(barOfDay(merged.at(calendar)), barOfDay(before.at(calendar)));
    const QString scratch = scratchDir + QStringLiteral("/0000.KD");
    std::map<QByteArray, QByteArray> readingOf; // state: bars, or "damaged"
    const auto read = [&](const std::optional<QByteArray>& s) {
        const QByteArray state = s.value_or(QByteArray());
        auto it = readingOf.find(state);
        if (it == readingOf.end()) {
            lvtest::writeState(scratch, state);
            QByteArray r;
            try {
                r = lvtest::barsBytes(BarFile(scratch).readInOrder());
            } catch (const rt::Failure& e) {
                r = "damaged";
            }
            it = readingOf.emplace(state, r).first;
        }
        return it->second;
    };
    std::map<int, Tally> tallies;
    for (const int unit : {4096, 512}) {
        Tally& t = tallies[unit];
        std::set<std::pair<QString, QByteArray>> counted;
        lvtest::DiskReplay replay(*recorder, unit);
        while (replay.next()) {
            for (const auto& [path, ok] : allowed)
                for (const std::optional<QByteArray>& s : replay.statesOf(path)) {
                    if (!counted.insert({path, s.value_or(QByteArray())}).second)
                        continue;
                    ++t.states;
                    if (ok.count(read(s)))
                        continue;
                    if (lvtest::readsTornBetween(read(s), ok)) {
                        ++t.torn;
                    } else {
                        ++t.mixed;
                        ADD_FAILURE() << unit << "-byte units, moment " << replay.moment() << ": "
                                      << path.toStdString() << " reads as no whole step";
                    }
                }
            // The daily window takes the date as merged by the calendar
            // stock's bar of it; the chip window by the reference bars and
            // the record of the steps under way, and then the calendar
            // stock must hold it too.
            bool byCalendar = false, byMarkers = false;
            for (const std::optional<QByteArray>& c : replay.statesOf(calendar))
                byCalendar = byCalendar || barOfDay(read(c)) == barOfDay(merged.at(calendar));
            for (const std::optional<QByteArray>& i : replay.statesOf(index))
                for (const std::optional<QByteArray>& r : replay.statesOf(reference))
                    for (const std::optional<QByteArray>& k : replay.statesOf(record)) {
                        if (byMarkers)
                            break;
                        lvtest::writeState(index, i.value_or(QByteArray()));
                        lvtest::writeState(reference, r.value_or(QByteArray()));
                        byMarkers = !proposed(k.value_or(QByteArray()));
                    }
            if (!byCalendar && !byMarkers)
                continue;
            for (const auto& [path, bars] : merged)
                if (path != index && path != reference && (path != calendar || byMarkers) &&
                    barOfDay(bars) != barOfDay(before.at(path)))
                    for (const std::optional<QByteArray>& s : replay.statesOf(path))
                        if (barOfDay(read(s)) != barOfDay(bars)) {
                            ++t.doneTooSoon;
                            ADD_FAILURE() << unit << "-byte units, moment " << replay.moment() << ": the date counts as merged while "
                                          << path.toStdString() << " may lack it on disk";
                            break;
                        }
        }
    }
    return tallies;
}

// A chip step, and one followed by the next day's conversion before the
// disk wrote anything back; over pages and over sectors. Every state
// counted; none reads as a mix, and the date counts as merged only where
// every stock holds it.
TEST(ChipPowerLoss, EveryStateReadsAsAWholeStepAndTheDateIsProposedUntilEveryStockHoldsIt) {
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir scratch((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const struct {
        const char* what;
        std::vector<std::function<void()>> steps;
    } rows[] = {
        {"the step", {step}},
        {"the step, then the next day converted", {step, convertNextDay}},
    };
    for (const auto& row : rows) {
        for (const auto& [unit, t] : replayPowerLoss(row.steps, scratch.path())) {
            std::printf("%-40s %4d-byte units: %5d states, %d mixed, %d torn, %d taken as merged too soon\n",
                        row.what, unit, t.states, t.mixed, t.torn, t.doneTooSoon);
            EXPECT_GT(t.states, int(std::size(kStore))) << row.what;
            EXPECT_EQ(t.mixed, 0) << row.what << ", " << unit;
            EXPECT_EQ(t.doneTooSoon, 0) << row.what << ", " << unit;
        }
    }
}

// The merge writes every bar in place, in every slot of the store (across a
// sector boundary and a page boundary too): one sync of the store, and no
// bar file synced or replaced on its own but the three that say the date is
// merged, each synced once after the store.
TEST(ChipPowerLoss, AMergeCostsOneSyncOfTheStore) {
    TempProgramFolder folder;
    prepare(folder);
    lvtest::DiskRecorder recorder(QFileInfo(folder.path()).canonicalFilePath() + u'/');
    merge();
    using Event = lvtest::DiskRecorder::Event;
    const QStringList markers{QStringLiteral("1101.KD"), QStringLiteral("0050.KD"), QStringLiteral("00001.KD")};
    int written = 0, store = 0;
    QStringList alone;
    for (const Event& e : recorder.events()) {
        const QString name = QFileInfo(e.kind == Event::Rename ? e.to : e.path).fileName();
        if (!name.endsWith(QStringLiteral(".KD"))) {
            store += e.kind == Event::SyncAll;
            continue;
        }
        written += e.kind == Event::Write;
        if (e.kind != Event::Write) {
            EXPECT_EQ(store, 1) << name.toStdString() << " synced or replaced before the store's sync";
            alone << name;
        }
    }
    alone.sort();
    QStringList want = markers;
    want.sort();
    EXPECT_EQ(written, int(std::size(kStore)));
    EXPECT_EQ(alone, want);
    EXPECT_EQ(store, 1);
}

// The store's one sync failing: the three bars that say the date is merged
// are not written, so that none of them says merged what may not be on
// disk; every other bar is (to be synced by the merge made again).
TEST(ChipPowerLoss, TheMarkerBarsAreNeverWrittenAfterAFailedSyncOfTheStore) {
    TempProgramFolder folder;
    prepare(folder);
    const std::map<QString, QByteArray> before = readings();
    ChipMergeResult r;
    {
        const rt::FileCalls system = rt::setFileCalls({});
        rt::FileCalls failing = system;
        failing.syncfs = [](int) {
            errno = EIO;
            return -1;
        };
        rt::setFileCalls(failing);
        const auto restore = qScopeGuard([system] { rt::setFileCalls(system); });
        r = mergeChipDate(*chipDate(chipfx::kDate));
    }
    EXPECT_EQ(r.outcome, ChipMergeResult::Unwritable);
    const std::map<QString, QByteArray> after = readings();
    for (const auto& s : kStore) {
        const bool marker = QByteArray(s.code) == "1101" || QByteArray(s.code) == "0050" || QByteArray(s.code) == "00001";
        EXPECT_EQ(barOfDay(after.at(pathOf(s.code))) == barOfDay(before.at(pathOf(s.code))), marker) << s.code;
    }
    EXPECT_TRUE(proposed());
}

// A merge cut by a power loss after the store's sync, among the three bars
// that say the date is merged, written unsynced (any of them may reach the
// disk), and the record of the steps under way then lost: the date is
// proposed all the same, by the reference bars or by the record rebuilt
// from the store; only with all three on disk does it count as merged.
TEST(ChipPowerLoss, AMergeCutAmongItsMarkerBarsIsProposedWithTheRecordLost) {
    TempProgramFolder folder;
    prepare(folder);
    // A calendar stock whose bars carry margin balances, as merges give it.
    std::vector<BarRecord> calendar = makeDailyBars(20, kDay);
    for (size_t i = 0; i + 1 < calendar.size(); ++i)
        calendar[i].MarginBal = 5000;
    folder.writeBars(QStringLiteral("0050"), 1, calendar);
    const char* const markers[] = {"1101", "0050", "00001"};
    std::map<QString, QByteArray> unmerged;
    for (const char* code : markers)
        unmerged[code] = folder.readBytes(QStringLiteral("KD/%1.KD").arg(QString::fromLatin1(code)));
    step();
    for (int written = 0; written < 8; ++written) {
        QStringList on;
        for (int m = 0; m < 3; ++m) {
            if (written & (1 << m))
                on << QString::fromLatin1(markers[m]);
            else
                folder.writeBytes(QStringLiteral("KD/%1.KD").arg(QString::fromLatin1(markers[m])),
                                  unmerged[markers[m]]);
        }
        SCOPED_TRACE("on disk: " + on.join(u' ').toStdString());
        QFile::remove(stepsUnderWayFile());
        EXPECT_EQ(proposed(), written != 7);
        step(); // the markers merged again
    }
}

// The store with its weeks up to the week before the date and its months up
// to March, and the next day's file in Down: the Monday's conversion builds
// the week and the month that end on the Friday merged.
void prepareWithPeriods(TempProgramFolder& folder) {
    prepare(folder);
    QStringList lines;
    for (const auto& s : kStore) {
        const std::vector<BarRecord> days = makeDailyBars(s.bars, kDay);
        folder.writeBars(QString::fromLatin1(s.code), 2, allPeriodBars(days, 1050422, 1));
        folder.writeBars(QString::fromLatin1(s.code), 3, allPeriodBars(days, 1050331, 2));
        lines << QStringLiteral("%1,%2,30,32,29,31,1000,10").arg(QString::fromLatin1(s.code), QString::fromUtf8(s.name));
    }
    folder.writeBytes(QStringLiteral("Down/%1.txt").arg(kNextDay), dayFileBytes(lines));
}

// Opens the daily-data window on a day (the next day) and runs 轉檔, as the
// user does; its boxes are answered with their first button.
void convertInWindow(int today = kNextDay) {
    {
        DailyWindowOpener opener;
        DailyDataWindow& w = opener.openOn(today);
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    }
    delete &dailyDataWindow();
}

// Every daily, weekly and monthly bar file as it reads, and the stock list,
// by its name under the program folder.
std::map<QString, QByteArray> storeReading(const QString& root) {
    std::map<QString, QByteArray> out;
    if (QFile info(root + QStringLiteral("info.orv")); info.open(QIODevice::ReadOnly))
        out[QStringLiteral("info.orv")] = info.readAll();
    for (const char* dir : {"KD", "kw", "km"})
        for (const QString& f : QDir(root + QString::fromLatin1(dir)).entryList(QDir::Files)) {
            const QString name = QString::fromLatin1(dir) + u'/' + f;
            try {
                out[name] = lvtest::barsBytes(BarFile(root + name).readInOrder());
            } catch (const rt::Failure& e) {
                out[name] = "damaged: " + e.description().toUtf8();
            }
        }
    return out;
}

// A power loss at any moment of a chip step (the merge and its capital
// update) followed by the Monday's conversion (which builds the Friday's
// week and month), over sectors, each file found in a state the moment
// allows (three draws a moment): once the merge has begun, one opening of
// the daily-data window and 轉檔 give the store and the stock list the run
// uncut gives; before it began, they are as they were.
TEST(ChipPowerLoss, APowerLossInAMergeAndTheNextDayIsMadeWholeByOneConversion) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    const lvtest::TempFoldersInMemory inMemory;
    TempProgramFolder source;
    prepareWithPeriods(source);
    const QString root = QFileInfo(source.path()).canonicalFilePath() + u'/';
    const std::map<QString, QByteArray> before = storeReading(root);
    lvtest::DiskRecorder recorder(root);
    step();
    convertInWindow();
    recorder.stop();
    const std::map<QString, QByteArray> whole = storeReading(root);
    // Both built, in every stock (some new to the month folder); the
    // capitals updated.
    EXPECT_EQ(whole.size(), 3 * std::size(kStore) + 1);
    ASSERT_NE(whole.at(QStringLiteral("info.orv")), before.at(QStringLiteral("info.orv")));
    ASSERT_NE(whole.at(QStringLiteral("kw/2330.KW")), before.at(QStringLiteral("kw/2330.KW")));
    ASSERT_NE(whole.at(QStringLiteral("km/2330.KM")), before.at(QStringLiteral("km/2330.KM")));
    const QString reference = QStringLiteral("KD/1101.KD");
    lvtest::DiskReplay replay(recorder, 512);
    std::mt19937 draw(65);
    int made = 0, untouched = 0;
    while (replay.next()) {
        for (int n = 0; n < 3; ++n) {
            TempProgramFolder folder;
            const QString at = QFileInfo(folder.path()).canonicalFilePath() + u'/';
            lvtest::layOutDrawnDisk(replay, root, folder.path(), draw);
            LoadStockList();
            // Not begun: the record holds no date and the reference stock's
            // bar of it is as it was; the chip window proposes it then.
            const std::map<QString, QByteArray> found = storeReading(at);
            if (stepKeys(readStepsUnderWay(), StepUnderWay::Chip).empty() &&
                barOfDay(found.at(reference)) == barOfDay(before.at(reference))) {
                EXPECT_EQ(found, before) << "moment " << replay.moment();
                EXPECT_TRUE(proposed()) << "moment " << replay.moment();
                ++untouched;
                continue;
            }
            convertInWindow();
            ++made;
            std::vector<std::string> unlike;
            const std::map<QString, QByteArray> after = storeReading(at);
            for (const auto& [name, bytes] : whole)
                if (const auto it = after.find(name); it == after.end() || it->second != bytes)
                    unlike.push_back(name.toStdString());
            EXPECT_TRUE(unlike.empty() && after.size() == whole.size())
                << "moment " << replay.moment() << " of " << replay.moments() << ": " << ::testing::PrintToString(unlike);
        }
    }
    std::printf("a power loss in a merge and the next day: %d disks converted, %d found as before the merge\n", made,
                untouched);
    EXPECT_GT(made, untouched);
}

// The second program: the chip step in a process of its own, killed after
// its n-th write under the program folder.
int stepUntilKilled(int argc, char** argv) {
    if (argc != 3)
        return 2;
    SetPaths(QString::fromLocal8Bit(argv[1]));
    LoadStockList();
    lvtest::DiskRecorder recorder(QString::fromLocal8Bit(argv[1]));
    recorder.killAfterWrite(QString::fromLocal8Bit(argv[2]).toInt());
    runChipSteps({*chipDate(chipfx::kDate)});
    return 3; // the step ended before that write
}
const bool stepUntilKilledRegistered = lvtest::addSecondProgram("chip-step-until-killed", stepUntilKilled);

// The names of the files that are not alike in two readings.
std::vector<std::string> unlike(const std::map<QString, QByteArray>& a, const std::map<QString, QByteArray>& b) {
    std::set<QString> names;
    for (const auto* m : {&a, &b})
        for (const auto& [name, bytes] : *m)
            names.insert(name);
    std::vector<std::string> out;
    for (const QString& name : names)
        if (!a.count(name) || !b.count(name) || a.at(name) != b.at(name))
            out.push_back(name.toStdString());
    return out;
}

// The chip window opened as the user opens it, and its 轉檔 run.
void mergeInChipWindow() {
    ChipDataWindow& w = chipDataWindow();
    w.setBrowseWait(0);
    w.show();
    QTest::mouseClick(child<QPushButton>(w, "cmdDownGo"), Qt::LeftButton);
    delete &w;
}

// The chip step stopped at each of its writes, the merge's and the capital
// update's (the stock list written whole, the record of the steps under
// way): by a full disk from that write on, said as a failure, or by kill -9
// right after it. Every file reads as before the step or after it, and the
// date is proposed again unless every file holds the step. The chip
// window's 轉檔 then gives every file, the stock list included, as the
// step uncut gives it; so does the daily window's 轉檔, which makes again
// the steps under way, unless the step had not begun (nothing written, not
// in the record): then nothing changes, and the chip window proposes it.
TEST(ChipPowerLoss, AChipStepStoppedAtAnyWriteIsMadeWholeByEitherWindow) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    std::map<QString, QByteArray> before, whole;
    int writes = 0;
    {
        TempProgramFolder folder;
        prepare(folder);
        const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
        before = storeReading(root);
        lvtest::DiskRecorder recorder(root);
        step();
        whole = storeReading(root);
        writes = recorder.writes();
    }
    ASSERT_NE(whole.at(QStringLiteral("info.orv")), before.at(QStringLiteral("info.orv")));
    ASSERT_GE(writes, int(std::size(kStore)) + 2);
    enum Finish { ChipWindow, DailyWindow };
    int begun = 0;
    for (const bool kill : {false, true})
        for (int n = kill ? 1 : 0; n < writes + (kill ? 1 : 0); ++n)
            for (const Finish finish : {ChipWindow, DailyWindow}) {
                SCOPED_TRACE((kill ? "killed after write " : "full disk from write ") + std::to_string(kill ? n : n + 1) +
                             (finish == ChipWindow ? ", the chip window" : ", 轉檔"));
                TempProgramFolder folder;
                prepare(folder);
                const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
                if (kill) {
                    QProcess child;
                    child.start(lvtest::secondProgramPath(),
                                lvtest::secondProgramArguments("chip-step-until-killed", {root, QString::number(n)}));
                    ASSERT_TRUE(child.waitForFinished(60000));
                    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
                    LoadStockList();
                } else {
                    lvtest::DiskRecorder recorder(root);
                    recorder.failWritesFrom(n + 1, ENOSPC);
                    const ChipStepRun r = runChipSteps({*chipDate(chipfx::kDate)});
                    EXPECT_FALSE(r.stoppedBy.isEmpty() && r.capitalFailure.isEmpty()) << "a full disk taken as done";
                }
                const std::map<QString, QByteArray> cut = storeReading(root);
                for (const auto& [name, bytes] : cut)
                    EXPECT_TRUE(bytes == before.at(name) || bytes == whole.at(name)) << name.toStdString();
                EXPECT_TRUE(cut == whole || proposed());
                const bool underWay = !stepKeys(readStepsUnderWay(), StepUnderWay::Chip).empty();
                if (finish == ChipWindow)
                    mergeInChipWindow();
                else
                    convertInWindow(kDay);
                const bool notBegun = finish == DailyWindow && !underWay && cut != whole;
                begun += !notBegun;
                EXPECT_EQ(unlike(storeReading(root), notBegun ? before : whole), std::vector<std::string>{});
                EXPECT_EQ(proposed(), notBegun);
            }
    std::printf("a chip step stopped at each of its %d writes: %d of %d stops made whole by a window\n", writes, begun,
                4 * writes);
    EXPECT_GT(begun, 2 * writes);
}

// A chip step cut short (killed once its first stock's bar is written, or
// in the capital update): the chip window proposes the date saying its
// merge was not finished, the daily window lists it under "未轉入" with what
// finishes it, and its 轉檔 finishes it and names the date merged, the bars
// written and the capitals changed, as the chip window does. With the
// date's texts gone from Down, the list says to fetch them again.
TEST(ChipPowerLoss, AChipStepCutShortIsListedByBothWindowsAndReportedWhenFinished) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    int firstBar = 0, capitals = 0; // the writes the step is killed after
    {
        TempProgramFolder folder;
        prepare(folder);
        lvtest::DiskRecorder recorder(QFileInfo(folder.path()).canonicalFilePath() + u'/');
        step();
        int n = 0;
        for (const lvtest::DiskRecorder::Event& e : recorder.events()) {
            if (e.kind != lvtest::DiskRecorder::Event::Write)
                continue;
            ++n;
            if (!firstBar && e.path.endsWith(QStringLiteral(".KD")))
                firstBar = n;
            if (!capitals && e.path.contains(QStringLiteral("info.orv")))
                capitals = n;
        }
    }
    ASSERT_GT(capitals, firstBar);
    ASSERT_GT(firstBar, 0);
    const QString unfinished = QStringLiteral("1050429: 資券法人轉檔未完成，點 [轉檔] 即完成（亦可在 [資券法人] 轉檔）");
    const QString textsGone =
        QStringLiteral("1050429: 資券法人轉檔未完成，Down 中已無該日的資券法人資料，請在 [資券法人] 重新下載並轉檔。");
    const QString finished = QStringLiteral("上次中斷的資券法人轉檔已完成：\n\n1050429 已轉檔！\n共寫入 7 筆日線資料。\n"
                                            "股本更新完畢！ 更新數量： 2   ");
    const struct {
        const char* what;
        int killedAfter;
        bool textsRemoved;
        QStringList listed;   // under "未轉入" when the daily window opens
        QStringList told;     // the boxes of its 轉檔 titled "資券法人"
        QStringList after;    // under "未轉入" after it
    } cases[] = {
        {"the first stock's bar written", firstBar, false, {unfinished}, {finished}, {}},
        {"in the capital update", capitals, false, {unfinished}, {finished}, {}},
        {"the texts then removed", firstBar, true, {textsGone},
         {QStringLiteral("1050429 的資券法人轉檔未完成：\n\nDown 中已無該日的資券法人資料，請在 [資券法人] 重新下載並轉檔。")},
         {textsGone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        prepare(folder);
        const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
        QProcess killed;
        killed.start(lvtest::secondProgramPath(),
                     lvtest::secondProgramArguments("chip-step-until-killed", {root, QString::number(c.killedAfter)}));
        ASSERT_TRUE(killed.waitForFinished(60000));
        ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit) << killed.readAllStandardError().toStdString();
        LoadStockList();
        ASSERT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), std::vector<int>{kDay});
        if (c.textsRemoved)
            for (const QString& f : QDir(folder.path() + QStringLiteral("Down")).entryList({chipfx::kDate + QStringLiteral("-*")}))
                QFile::remove(folder.path() + QStringLiteral("Down/") + f);
        {
            ChipDataWindow& w = chipDataWindow();
            w.show();
            // The store's other dates lack chip data: proposed plainly.
            EXPECT_EQ(w.pendingItems(), (QStringList{"1050425", "1050426", "1050427", "1050428", "1050429   轉檔未完成"}));
            delete &w;
        }
        {
            DailyWindowOpener opener;
            DailyDataWindow& w = opener.openOn(kDay);
            EXPECT_EQ(leftOut(w), c.listed);
            dialogs.boxes.clear();
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
            QStringList told;
            for (const rt::ScriptedDialogs::Box& b : dialogs.boxes)
                if (b.title == QStringLiteral("資券法人"))
                    told << b.text;
            EXPECT_EQ(told, c.told);
            EXPECT_EQ(leftOut(w), c.after);
        }
        delete &dailyDataWindow();
    }
}

} // namespace
