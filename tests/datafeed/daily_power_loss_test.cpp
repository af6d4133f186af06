// A power loss at any moment of a conversion of one or several days, or of a
// bar written over in place, as the program's own writes and syncs leave the
// disk (support/disk_recorder.h): every bar file reads as one of the states
// between whole steps, never damaged, never with a bar of mixed figures but
// one written over in place by a step redone after a cut (keeping its date),
// and the calendar stock never has a day before every other stock has it on
// disk.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/disk_recorder.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr int kStocks = gMaxBars;
const int kDays[] = {1031209, 1031210, 1031211};

QString codeOf(int i) { return QString::number(1000 + i); }

// Stock i's line of a day: figures of its own, other ones in each download.
QString lineOf(int i, int day, int download = 0) {
    const int low = 10 + i + day % 100 * 3 + download * 7;
    return QStringLiteral("%1,股%1,%2,%3,%4,%5,%6,%7")
        .arg(codeOf(i))
        .arg(low + 1)
        .arg(low + 5)
        .arg(low)
        .arg(low + 2)
        .arg(1000 + i * 3 + day % 100)
        .arg(i + day % 100);
}

// A ring of daily bars before the days converted, as another writer left
// it, whose next bar goes into `slot`: full (the oldest there) or not.
QByteArray ringBefore(int slot, bool full) {
    const std::vector<BarRecord> days = makeDailyBars(gMaxBars, 1031208, 20, 0.01f);
    QByteArray image(gHeaderRec * kBarRecordSize, '\0');
    auto* recs = reinterpret_cast<BarRecord*>(image.data());
    const int count = full ? gMaxBars : slot - 1;
    const int oldest = full ? slot : 1;
    for (int k = 0; k < count; ++k)
        recs[(oldest - 1 + k) % gMaxBars] = days[size_t(gMaxBars - count + k)];
    BarRecord h = recs[(oldest - 1 + count - 1) % gMaxBars];
    h.Close = float((oldest - 1 + count - 1) % gMaxBars + 1);
    h.Open = float(oldest);
    h.Volume = float(count);
    recs[gHeaderRec - 1] = h;
    return image;
}

struct Tally {
    int states = 0, damaged = 0, wrong = 0, torn = 0;
};

// One row of the table: a store, the steps the program takes on it, and
// what a file may read as between them.
struct Row {
    const char* what;
    std::function<void(TempProgramFolder&)> prepare;
    std::vector<std::function<void()>> steps;
    // Appends: a bar lost to the power loss may read as the file before
    // it, flagged.
    bool appends = true;
    // Days converted: converting the days a file lacks again gives the
    // final file, and the calendar stock's bar of a day goes to disk only
    // after every other stock's.
    bool days = true;
    // Further readings a file may have (a file changed twice in a step).
    std::function<std::vector<QByteArray>(const QString& path, const QByteArray& before)> between;
    // Bars written over in place by a step redone after a cut: one of them
    // may read torn between two readings.
    bool torn = false;
};

// Every bar file of the folder as it reads (bars' bytes), keyed by path.
std::map<QString, QByteArray> readings(const QString& folder) {
    std::map<QString, QByteArray> out;
    for (const char* dir : {"KD", "kw"})
        for (const QFileInfo& f : QDir(folder + QString::fromLatin1(dir)).entryInfoList(QDir::Files))
            out[f.canonicalFilePath()] = lvtest::barsBytes(BarFile(f.filePath()).readInOrder());
    return out;
}

// Runs a row, replays what reached the disk moment by moment with pages
// and with sectors as the units, and checks every state of every file.
std::map<int, Tally> runRow(const Row& row, const QString& scratchDir) {
    TempProgramFolder folder;
    row.prepare(folder);
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    std::map<QString, std::set<QByteArray>> allowed;
    std::map<QString, QByteArray> first = readings(root);
    for (const auto& [path, r] : first)
        allowed[path].insert(r);
    std::optional<lvtest::DiskRecorder> recorder(std::in_place, root);
    for (const auto& step : row.steps) {
        step();
        for (const auto& [path, r] : readings(root))
            allowed[path].insert(r);
    }
    const std::map<QString, QByteArray> final = readings(root);
    if (row.between)
        for (const auto& [path, r] : first)
            for (const QByteArray& b : row.between(path, r))
                allowed[path].insert(b);
    const QString calendar = root + QStringLiteral("KD/0050.KD");
    const QString scratch = scratchDir + QStringLiteral("/1000.KD");
    struct Seen {
        bool damaged = false, wrong = false, torn = false;
    };
    std::map<QByteArray, Seen> seen;
    std::map<int, Tally> tallies;
    for (const int unit : {4096, 512}) {
        Tally& t = tallies[unit];
        std::set<std::pair<QString, QByteArray>> counted;
        lvtest::DiskReplay replay(*recorder, unit);
        while (replay.next()) {
            const QString path = replay.lastPath();
            if (!allowed.count(path))
                continue;
            if (path == calendar && row.days) {
                // The calendar stock may have a day on disk only when every
                // other stock has it there, whatever else is lost.
                const auto newestOf = [&](const QByteArray& state) {
                    lvtest::writeState(scratch, state);
                    return BarFile(scratch).newest().key();
                };
                int day = 0;
                for (const std::optional<QByteArray>& s : replay.statesOf(calendar))
                    day = std::max(day, newestOf(s.value_or(QByteArray())));
                for (const auto& [other, r] : final)
                    if (other != calendar && other.contains(QStringLiteral("/KD/")))
                        for (const std::optional<QByteArray>& s : replay.statesOf(other))
                            if (newestOf(s.value_or(QByteArray())) < day) {
                                ++t.wrong;
                                ADD_FAILURE() << row.what << ": " << other.toStdString() << " may lack " << day
                                              << " on disk when the calendar stock has it";
                            }
            }
            for (const std::optional<QByteArray>& s : replay.statesOf(path)) {
                const QByteArray state = s.value_or(QByteArray());
                if (!counted.insert({path, state}).second)
                    continue;
                ++t.states;
                const QByteArray key = path.toUtf8() + '\0' + state;
                auto it = seen.find(key);
                if (it == seen.end()) {
                    bool damaged = false, wrong = false, torn = false;
                    lvtest::writeState(scratch, state);
                    BarFile f(scratch);
                    try {
                        BarRecord header;
                        std::vector<BarRecord> bars(gMaxBars);
                        const std::optional<BarFileHeader> h = f.readWhole(header, bars.data(), gMaxBars);
                        bars.resize(h ? size_t(h->count) : 0);
                        const QByteArray got = lvtest::barsBytes(bars);
                        const std::set<QByteArray>& ok = allowed.at(path);
                        if (!ok.count(got)) {
                            // A bar lost, flagged, the file as it was before it.
                            bool lost = false;
                            if (row.appends && h && h->lostNewest)
                                for (const QByteArray& a : ok)
                                    lost = lost || (a.size() > qsizetype(sizeof(BarRecord)) &&
                                                    a.left(a.size() - qsizetype(sizeof(BarRecord))) == got);
                            torn = !lost && row.torn && lvtest::readsTornBetween(got, ok);
                            wrong = !lost && !torn;
                        }
                        if (!wrong && row.days) {
                            // Converting the days it lacks again gives the final file.
                            const int newest = bars.empty() ? 0 : bars.back().key();
                            const QByteArray& want = final.at(path);
                            const auto* fin = reinterpret_cast<const BarRecord*>(want.constData());
                            for (qsizetype k = 0; k < want.size() / qsizetype(sizeof(BarRecord)); ++k)
                                if (fin[k].key() > newest)
                                    f.append(fin[k]);
                            wrong = lvtest::barsBytes(f.readInOrder()) != want;
                        }
                    } catch (const rt::Failure&) {
                        damaged = true;
                    }
                    it = seen.emplace(key, Seen{damaged, wrong, torn}).first;
                    if (damaged || wrong)
                        ADD_FAILURE() << row.what << ", " << unit << "-byte units: " << path.toStdString()
                                      << (damaged ? " damaged" : " reads wrong");
                }
                t.damaged += it->second.damaged;
                t.wrong += it->second.wrong;
                t.torn += it->second.torn;
            }
        }
    }
    recorder.reset();
    return tallies;
}

// The day bars of every stock, converted as the daily-data window converts
// them: the day's lines, then the calendar stock's bar.
std::function<void()> convertDay(int day, int download = 0) {
    return [day, download] {
        QStringList lines{QStringLiteral("0050,台灣50,60,62,59,61,9000,5")};
        for (int i = 1; i <= kStocks; ++i)
            lines << lineOf(i, day, download);
        const ItemDate date = itemDate(QString::number(day));
        DayConversion c = convertDayLines(lines, QString::number(day) + QStringLiteral(".txt"), date);
        ASSERT_FALSE(c.failed) << c.failureText.toStdString();
        completeDay(c, date);
        ASSERT_FALSE(c.failed) << c.failureText.toStdString();
        ASSERT_EQ(c.written, kStocks + 1);
    };
}

// A store of one stock per slot (stock i's next bar goes into slot i), its
// rings full or not.
std::function<void(TempProgramFolder&)> storeOf(bool full) {
    return [full](TempProgramFolder& folder) {
        for (int i = 1; i <= kStocks; ++i)
            lvtest::writeState(barFilePath(codeOf(i), 1), ringBefore(i, full || i == 1));
        folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(30, 1031208));
    };
}

// A week bar as an earlier build left it, before the daily bars of its
// week changed.
BarRecord stale(BarRecord b) {
    b.Close += 1;
    b.Volume += 1;
    b.ForeignNet = 7;
    return b;
}

// How many weeks behind stock i's week file is: its newest week (in slot
// i) is the last one (0), or one or two before it; that newest week's daily
// bars have changed since it was built.
int weeksBehind(int i) { return i % 3; }

// Three weeks of daily bars up to Friday 1031205; the week files of every
// slot, rebuilt in place, then followed by the weeks they lack.
void prepareWeeks(TempProgramFolder& folder) {
    std::vector<StockSpec> specs{{QStringLiteral("0050"), QStringLiteral("台灣50"), 1, 1}};
    for (int i = 1; i <= kStocks; ++i)
        specs.push_back({codeOf(i), QStringLiteral("股"), 1, 1});
    folder.writeStockList(specs);
    LoadStockList();
    const std::vector<BarRecord> earlier = makeDailyBars(gMaxBars, 1031114, 20, 0.01f); // one a week will do
    for (int i = 1; i <= kStocks; ++i) {
        std::vector<BarRecord> days = makeDailyBars(15, 1031205, 30 + float(i) / 100, 0.5f);
        folder.writeBars(codeOf(i), 1, days);
        const std::vector<BarRecord> built = allPeriodBars(days, 1031205, 1);
        const int behind = weeksBehind(i);
        std::vector<BarRecord> w(earlier.end() - (gMaxBars - 3 + behind), earlier.end());
        w.insert(w.end(), built.begin(), built.end() - 1 - behind);
        w.push_back(stale(built[size_t(2 - behind)]));
        // Newest in slot i: the ring runs from slot i + 1.
        QByteArray image(gHeaderRec * kBarRecordSize, '\0');
        auto* recs = reinterpret_cast<BarRecord*>(image.data());
        for (int k = 0; k < gMaxBars; ++k)
            recs[(i + k) % gMaxBars] = w[size_t(k)];
        BarRecord h = recs[i - 1];
        h.Close = float(i);
        h.Open = float(i % gMaxBars + 1);
        h.Volume = float(gMaxBars);
        recs[gHeaderRec - 1] = h;
        lvtest::writeState(barFilePath(codeOf(i), 2), image);
    }
}

// What a week file reads as between the changes of the build: its newest
// week rebuilt, then each week it lacks appended (its rings are full).
std::vector<QByteArray> weeksBetween(const QString& path, const QByteArray& before) {
    std::vector<QByteArray> out;
    if (!path.endsWith(QStringLiteral(".KW")) || before.isEmpty())
        return out;
    const int i = QFileInfo(path).baseName().toInt() - 1000;
    const std::vector<BarRecord> built =
        allPeriodBars(BarFile(barFilePath(codeOf(i), 1)).readInOrder(), 1031205, 1);
    const qsizetype size = sizeof(BarRecord);
    QByteArray now = before;
    now.replace(now.size() - size, size, reinterpret_cast<const char*>(&built[size_t(2 - weeksBehind(i))]), size);
    out.push_back(now);
    for (int k = 3 - weeksBehind(i); k < 3; ++k) {
        now = now.mid(size) + QByteArray(reinterpret_cast<const char*>(&built[size_t(k)]), size);
        out.push_back(now);
    }
    return out;
}

// A week or month build is on disk when it returns: the window's mark of the
// build being owed goes right after it, and a power loss then must find
// every period file as built, not as it was. Files appended to, rebuilt in
// place and then appended to, and made new.
TEST(PowerLoss, AWeekOrMonthBuildIsOnDiskWhenItReturns) {
    TempProgramFolder folder;
    const QStringList codes{QStringLiteral("0050"), QStringLiteral("1101"), QStringLiteral("1102"),
                            QStringLiteral("1103")};
    std::vector<StockSpec> specs;
    for (const QString& c : codes)
        specs.push_back({c, QStringLiteral("股"), 1, 1});
    folder.writeStockList(specs);
    LoadStockList();
    const int target = 1041030;
    for (const QString& c : codes) {
        const std::vector<BarRecord> days = makeDailyBars(60, target, 30 + float(c.toInt() % 10), 0.5f);
        folder.writeBars(c, 1, days);
        if (c == QStringLiteral("1103"))
            continue; // no period files yet
        for (const int period : {1, 2}) {
            // Up to the period before T's; 1102 up to a stale bar of it,
            // rebuilt in place before T's period is appended.
            const std::vector<BarRecord> all = allPeriodBars(days, target, period);
            std::vector<BarRecord> bars(all.begin(), all.end() - 1);
            if (c == QStringLiteral("1102"))
                bars.back() = stale(bars.back());
            folder.writeBars(c, period + 1, bars);
        }
    }
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    for (const int period : {1, 2}) {
        SCOPED_TRACE(period == 1 ? "week" : "month");
        lvtest::DiskRecorder recorder(root);
        const PeriodBuild b = buildPeriodBars(period, datedBar(target));
        ASSERT_EQ(b.written, 3);
        ASSERT_EQ(b.created, 1);
        lvtest::DiskReplay replay(recorder, 512);
        while (replay.next()) {
        }
        for (const QString& c : codes)
            EXPECT_TRUE(replay.settled(barFilePath(c, period + 1).replace(folder.path(), root))) << c.toStdString();
    }
}

// Stocks with daily bars and no period file: a week or month folder made
// again. Every file is made whole from the daily bars, beside its place,
// and put there at the same few syncs whatever the number of stocks; a
// power loss at any moment finds each file absent or whole as built, and
// the calendar stock's file whole only once every other stock's is.
void prepareRemadeFolder(TempProgramFolder& folder, int stocks) {
    std::vector<StockSpec> specs{{QStringLiteral("0050"), QStringLiteral("台灣50"), 1, 1}};
    for (int i = 1; i <= stocks; ++i)
        specs.push_back({codeOf(i), QStringLiteral("股"), 1, 1});
    folder.writeStockList(specs);
    LoadStockList();
    for (const StockSpec& s : specs)
        folder.writeBars(s.code, 1, makeDailyBars(60, 1031208, 30 + float(s.code.toInt() % 100), 0.5f));
    QDir(folder.path() + QStringLiteral("kw")).removeRecursively();
    QDir().mkpath(folder.path() + QStringLiteral("kw"));
}

TEST(PowerLoss, AFolderMadeAgainIsBuiltAtTheSameFewSyncsAndNoFileIsSeenBeforeItsBars) {
    using Event = lvtest::DiskRecorder::Event;
    for (const int stocks : {3, 40}) {
        SCOPED_TRACE(std::to_string(stocks) + " stocks");
        TempProgramFolder folder;
        prepareRemadeFolder(folder, stocks);
        const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
        lvtest::DiskRecorder recorder(root);
        const PeriodBuild b = buildPeriodBars(1, makeBar(1031205, 0));
        recorder.stop();
        ASSERT_EQ(b.created, stocks + 1);

        // The other stocks' files, then the calendar stock's: each a sync of
        // the store and one of the folder.
        EXPECT_EQ(recorder.count(Event::SyncAll), 2);
        EXPECT_EQ(recorder.count(Event::SyncFolder), 2);
        EXPECT_EQ(recorder.count(Event::SyncFile), 0);
        std::map<QString, QByteArray> built;
        for (int i = 0; i <= stocks; ++i) {
            const QString code = i == 0 ? QStringLiteral("0050") : codeOf(i);
            built[root + QStringLiteral("kw/") + code + QStringLiteral(".KW")] =
                rt::readAll(root + QStringLiteral("kw/") + code + QStringLiteral(".KW"));
        }
        const QString calendar = root + QStringLiteral("kw/0050.KW");
        for (const int unit : {512, 4096}) {
            lvtest::DiskReplay replay(recorder, unit);
            do {
                bool othersBuilt = true, calendarSeen = false;
                for (const auto& [path, whole] : built)
                    for (const std::optional<QByteArray>& state : replay.statesOf(path)) {
                        EXPECT_TRUE(!state || *state == whole)
                            << path.toStdString() << " at moment " << replay.moment() << ": neither absent nor built";
                        if (path == calendar)
                            calendarSeen = calendarSeen || state;
                        else
                            othersBuilt = othersBuilt && state;
                    }
                EXPECT_TRUE(!calendarSeen || othersBuilt)
                    << "the calendar stock's week before another's, moment " << replay.moment();
            } while (replay.next());
        }
    }
}

// Daily files found holding a bar of no date are made whole by the day
// that meets them at the same few syncs however many they are, none synced
// or replaced on its own; a power loss at any moment finds each as it was
// or whole with the day, and the calendar stock's bar of the day on disk
// only after every one of them is whole.
TEST(PowerLoss, DailyFilesMadeWholeByADayCostTheSameFewSyncs) {
    using Event = lvtest::DiskRecorder::Event;
    for (const int stocks : {3, 40}) {
        SCOPED_TRACE(std::to_string(stocks) + " stocks");
        TempProgramFolder folder;
        prepareRemadeFolder(folder, stocks);
        const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
        std::map<QString, QByteArray> damaged;
        for (int i = 1; i <= stocks; ++i) {
            const QString path = root + QStringLiteral("KD/") + codeOf(i) + QStringLiteral(".KD");
            QByteArray image = rt::readAll(path);
            auto* recs = reinterpret_cast<BarRecord*>(image.data());
            recs[int(+recs[gHeaderRec - 1].Close) - 1].Day = 127;
            lvtest::writeState(path, image);
            damaged[path] = image;
        }
        lvtest::DiskRecorder recorder(root);
        QStringList lines{QStringLiteral("0050,台灣50,60,62,59,61,9000,5")};
        for (int i = 1; i <= stocks; ++i)
            lines << lineOf(i, 1031209);
        const ItemDate date = itemDate(QStringLiteral("1031209"));
        DayConversion c = convertDayLines(lines, QStringLiteral("1031209.txt"), date);
        completeDay(c, date);
        recorder.stop();
        ASSERT_FALSE(c.failed) << c.failureText.toStdString();
        ASSERT_EQ(c.madeWhole.size(), size_t(stocks));
        EXPECT_EQ(c.written, 1); // the calendar stock's bar alone

        // The files made whole: one sync of the store and one of the folder.
        EXPECT_EQ(recorder.count(Event::SyncAll), 1);
        EXPECT_EQ(recorder.count(Event::SyncFolder), 1);
        EXPECT_EQ(recorder.count(Event::SyncFile), 0);
        const QString calendar = root + QStringLiteral("KD/0050.KD");
        lvtest::DiskReplay replay(recorder, 512);
        const QString scratch = folder.path() + QStringLiteral("scratch.KD");
        do {
            bool allWhole = true;
            for (const auto& [path, before] : damaged) {
                const QByteArray whole = rt::readAll(path);
                for (const std::optional<QByteArray>& state : replay.statesOf(path)) {
                    EXPECT_TRUE(state && (*state == before || *state == whole))
                        << path.toStdString() << " at moment " << replay.moment() << ": neither as it was nor whole";
                    allWhole = allWhole && state && *state == whole;
                }
            }
            for (const std::optional<QByteArray>& state : replay.statesOf(calendar)) {
                lvtest::writeState(scratch, state.value_or(QByteArray()));
                EXPECT_TRUE(allWhole || BarFile(scratch).newest().key() < 1031209)
                    << "the calendar stock's day before the files made whole, moment " << replay.moment();
            }
        } while (replay.next());
    }
}

// Files the build finds damaged are made whole beside their places and put
// there at the same few syncs whatever their number, alone or with other
// files' newest weeks rebuilt in place in the same round: no file synced
// on its own, a file made whole seen only as it was or whole as built and
// only once the bars rebuilt in place are on disk, and every file on disk
// when the build returns.
TEST(PowerLoss, DamagedFilesAreMadeWholeAtTheSameFewSyncsAloneOrBesideBarsRebuiltInPlace) {
    using Event = lvtest::DiskRecorder::Event;
    for (const bool beside : {false, true})
        for (const int stocks : {4, 40}) {
            SCOPED_TRACE(std::string(beside ? "beside bars rebuilt, " : "alone, ") + std::to_string(stocks) + " stocks");
            TempProgramFolder folder;
            prepareRemadeFolder(folder, stocks);
            buildPeriodBars(1, makeBar(1031205, 0));
            const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
            const auto weekFile = [&](int i) { return root + QStringLiteral("kw/") + codeOf(i) + QStringLiteral(".KW"); };
            // Every stock's file damaged (a bar of no date); or the odd ones,
            // beside the even ones whose newest week's days changed since it
            // was built.
            std::set<QString> damaged, rebuilt;
            for (int i = 1; i <= stocks; ++i) {
                if (!beside || i % 2 == 1) {
                    QByteArray image = rt::readAll(weekFile(i));
                    reinterpret_cast<BarRecord*>(image.data())[1].Day = 0;
                    rt::writeAtomic(weekFile(i), image);
                    damaged.insert(weekFile(i));
                } else if (beside) {
                    std::vector<BarRecord> days = BarFile(barFilePath(codeOf(i), 1)).readInOrder();
                    days[days.size() - 2].ForeignNet = 99;
                    folder.writeBars(codeOf(i), 1, days);
                    rebuilt.insert(weekFile(i));
                }
            }
            std::map<QString, QByteArray> before;
            for (int i = 1; i <= stocks; ++i)
                before[weekFile(i)] = rt::readAll(weekFile(i));
            lvtest::DiskRecorder recorder(root);
            const PeriodBuild b = buildPeriodBars(1, makeBar(1031205, 0));
            recorder.stop();
            ASSERT_EQ(b.remade.size(), damaged.size());

            // The files made whole: a sync of the store and one of the
            // folder; the calendar stock's file, level already, one of its
            // own.
            EXPECT_EQ(recorder.count(Event::SyncAll), 1);
            EXPECT_EQ(recorder.count(Event::SyncFolder), 1);
            EXPECT_EQ(recorder.count(Event::SyncFile), 1);
            for (const Event& e : recorder.events())
                EXPECT_TRUE(e.kind != Event::SyncFile || e.path == root + QStringLiteral("kw/0050.KW")) << e.path.toStdString();
            for (const int unit : {512, 4096}) {
                lvtest::DiskReplay replay(recorder, unit);
                do {
                    bool rebuiltOnDisk = true, wholeSeen = false;
                    for (const QString& path : rebuilt)
                        rebuiltOnDisk = rebuiltOnDisk && replay.statesOf(path).size() == 1 &&
                                        replay.statesOf(path)[0] == rt::readAll(path);
                    for (const QString& path : damaged)
                        for (const std::optional<QByteArray>& state : replay.statesOf(path)) {
                            EXPECT_TRUE(state == before[path] || state == rt::readAll(path))
                                << path.toStdString() << " at moment " << replay.moment();
                            wholeSeen = wholeSeen || state == rt::readAll(path);
                        }
                    EXPECT_TRUE(!wholeSeen || rebuiltOnDisk) << "a file made whole before the bars rebuilt, moment "
                                                             << replay.moment();
                } while (replay.next());
                for (int i = 1; i <= stocks; ++i)
                    EXPECT_TRUE(replay.settled(weekFile(i))) << codeOf(i).toStdString();
            }
        }
}

// A build that only rebuilds each file's newest period, with nothing to
// append, is on disk when it returns all the same.
TEST(PowerLoss, ABuildWithNothingToAppendStillSyncsTheStore) {
    TempProgramFolder folder;
    prepareRemadeFolder(folder, 3);
    buildPeriodBars(1, makeBar(1031205, 0));
    // The week's days changed since it was built (its chip data merged).
    for (int i = 0; i <= 3; ++i) {
        const QString code = i == 0 ? QStringLiteral("0050") : codeOf(i);
        std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
        days[days.size() - 2].ForeignNet = 99;
        folder.writeBars(code, 1, days);
    }
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    lvtest::DiskRecorder recorder(root);
    const PeriodBuild b = buildPeriodBars(1, makeBar(1031205, 0));
    recorder.stop();
    ASSERT_EQ(b.written, 4);
    lvtest::DiskReplay replay(recorder, 512);
    while (replay.next()) {
    }
    for (int i = 0; i <= 3; ++i) {
        const QString code = i == 0 ? QStringLiteral("0050") : codeOf(i);
        EXPECT_TRUE(replay.settled(root + QStringLiteral("kw/") + code + QStringLiteral(".KW"))) << code.toStdString();
    }
}

// The week rebuilt and the same day converted again write their bars over
// in place in every slot (one stock a slot), whatever sector boundary the
// bar lies across, and the week build appends the weeks after the one it
// rebuilt: no file of them synced or replaced on its own, and a few syncs
// of the store for the whole step, however many files it changes.
TEST(PowerLoss, ABuildOrADayConvertedAgainSyncsOnlyTheStoreAFewTimesInEverySlot) {
    using Event = lvtest::DiskRecorder::Event;
    const struct {
        const char* what;
        std::function<void(TempProgramFolder&)> prepare;
        std::function<void()> step;
        const char* files;
        int storeSyncs;
    } rows[] = {
        // A round of the bars rebuilt, one settling another writer's headers
        // before the bars after them go in, one a week appended (two).
        {"the week rebuilt, the weeks after appended", prepareWeeks,
         [] { buildPeriodBars(1, makeBar(1031205, 0)); }, ".KW", 4},
        {"the same day converted again",
         [](TempProgramFolder& folder) {
             storeOf(true)(folder);
             convertDay(kDays[0])();
         },
         convertDay(kDays[0], 1), ".KD", 1},
    };
    for (const auto& row : rows) {
        TempProgramFolder folder;
        row.prepare(folder);
        lvtest::DiskRecorder recorder(QFileInfo(folder.path()).canonicalFilePath());
        row.step();
        std::set<QString> written, alone;
        int storeSyncs = 0;
        for (const Event& e : recorder.events()) {
            const QString name = QFileInfo(e.kind == Event::Rename ? e.to : e.path).fileName();
            storeSyncs += e.kind == Event::SyncAll;
            if (!name.endsWith(QString::fromLatin1(row.files)))
                continue;
            if (e.kind == Event::Write)
                written.insert(name);
            else if (e.kind != Event::SyncAll)
                alone.insert(name);
        }
        EXPECT_EQ(int(written.size()), kStocks) << row.what;
        EXPECT_TRUE(alone.empty()) << row.what << ": " << alone.size() << " files synced or replaced, "
                                   << (alone.empty() ? "" : alone.begin()->toStdString());
        EXPECT_EQ(storeSyncs, row.storeSyncs) << row.what;
    }
}

// Weeks whose days changed after they were built, each file's newest one
// stale and the weeks after it still to come, in files of every kind a
// build appends to step by step: stock, slot of its newest week (the next
// one's lies across a sector boundary where it is 7), how the ring stands,
// how many weeks behind it is (the newest stale but for 1005).
enum class Ring { Ours, OursFull, OtherWritersFull, DroppedNext };
const struct {
    const char* code;
    int slot;
    Ring ring;
    int behind;
} kStaleWeeks[] = {
    {"1001", 7, Ring::OtherWritersFull, 2}, // its header settled before a bar goes in
    {"1002", 7, Ring::OursFull, 1},
    {"1003", 8, Ring::Ours, 1},             // the bar rebuilt across a sector boundary
    {"1004", 5, Ring::DroppedNext, 1},      // the next slot holds a week removed as wrong
    {"1005", 5, Ring::Ours, 1},             // nothing to rebuild, a week to append
    {"0050", 6, Ring::Ours, 1},
};
constexpr int kStaleWeeksT = 1031205; // a Friday; the calendar stock's days go on to the Monday

// Three weeks of days up to the Friday and the Monday after it in every
// stock; the week files as the table says.
void prepareStaleWeeks(TempProgramFolder& folder) {
    std::vector<StockSpec> specs;
    for (const auto& s : kStaleWeeks)
        specs.push_back({QString::fromLatin1(s.code), QStringLiteral("股"), 1, 1});
    folder.writeStockList(specs);
    LoadStockList();
    const std::vector<BarRecord> earlier = makeDailyBars(gMaxBars + 8, 1031114, 20, 0.01f); // one a week will do
    for (const auto& s : kStaleWeeks) {
        const QString code = QString::fromLatin1(s.code);
        std::vector<BarRecord> days = makeDailyBars(16, 1031208, 30 + float(code.toInt() % 100), 0.5f);
        for (BarRecord& d : days) // chip figures on both sides of any sector boundary
            d.DealerNet = d.TrustNet = d.DayTradeVol = d.ForeignNet = float(d.Day);
        folder.writeBars(code, 1, days);
        const std::vector<BarRecord> built = allPeriodBars(days, kStaleWeeksT, 1);
        const size_t newest = built.size() - 1 - size_t(s.behind);
        std::vector<BarRecord> w(built.begin(), built.begin() + qsizetype(newest) + 1);
        if (std::strcmp(s.code, "1005") != 0)
            w.back() = stale(w.back());
        const size_t count = s.ring == Ring::Ours || s.ring == Ring::DroppedNext ? size_t(s.slot) : size_t(gMaxBars);
        w.insert(w.begin(), earlier.end() - qsizetype(count - w.size()), earlier.end());
        if (s.ring == Ring::OtherWritersFull) {
            // Newest in the slot, the ring running from the one after it.
            QByteArray image(gHeaderRec * kBarRecordSize, '\0');
            auto* recs = reinterpret_cast<BarRecord*>(image.data());
            for (int k = 0; k < gMaxBars; ++k)
                recs[(s.slot + k) % gMaxBars] = w[size_t(k)];
            BarRecord h = recs[s.slot - 1];
            h.Close = float(s.slot);
            h.Open = float(s.slot % gMaxBars + 1);
            h.Volume = float(gMaxBars);
            recs[gHeaderRec - 1] = h;
            lvtest::writeState(barFilePath(code, 2), image);
            continue;
        }
        if (s.ring == Ring::OursFull)
            w.insert(w.begin(), earlier.begin(), earlier.begin() + s.slot); // appended past the end of the ring
        folder.writeBars(code, 2, w);
        if (s.ring == Ring::DroppedNext) {
            BarFile f(barFilePath(code, 2));
            f.append(makeBar(1031212, 99));
            f.dropNewest(1);
        }
    }
}

// Every week file as it reads, by stock.
std::map<QString, QByteArray> weekReadings() {
    std::map<QString, QByteArray> out;
    for (const auto& s : kStaleWeeks) {
        const QString code = QString::fromLatin1(s.code);
        out[code] = lvtest::barsBytes(BarFile(barFilePath(code, 2)).readInOrder());
    }
    return out;
}

// A power loss at any moment of a week build that rebuilds each file's
// newest week and appends the weeks after it, over pages and over sectors:
// every state a week file may be found in reads sound, and the build made
// again gives the file the uncut build gives, the bar rebuilt before the
// appends included (the build treats each file on its own); and the
// calendar stock's week file, by which a lost record of the steps under way
// is rebuilt, shows the week done only where every other file may be found
// only as built.
TEST(PowerLoss, AWeekBuildWhoseOlderBarChangedIsMadeWholeByItsRedoAndOwedByTheStore) {
    const lvtest::TempFoldersInMemory inMemory;
    TempProgramFolder source;
    prepareStaleWeeks(source);
    const std::map<QString, QByteArray> before = weekReadings();
    const QString root = QFileInfo(source.path()).canonicalFilePath() + u'/';
    lvtest::DiskRecorder recorder(root);
    const PeriodBuild uncut = buildPeriodBars(1, datedBar(kStaleWeeksT));
    recorder.stop();
    ASSERT_EQ(uncut.written, int(std::size(kStaleWeeks)));
    const std::map<QString, QByteArray> whole = weekReadings();
    for (const auto& [code, bars] : whole)
        ASSERT_NE(bars, before.at(code)) << code.toStdString();
    const QString calendar = QString::fromLatin1(kCalendarStock);
    // The states are written into a store as it stood before the build.
    TempProgramFolder scratch;
    prepareStaleWeeks(scratch);
    const auto pathIn = [](const QString& folder, const QString& code) {
        return folder + QStringLiteral("kw/") + code + QStringLiteral(".KW");
    };
    int states = 0, owing = 0;
    for (const int unit : {4096, 512}) {
        lvtest::DiskReplay replay(recorder, unit);
        while (replay.next()) {
            const std::string at = std::to_string(unit) + "-byte units, moment " + std::to_string(replay.moment());
            bool everyOtherBuilt = true;
            for (const auto& s : kStaleWeeks) { // the calendar stock's last
                const QString code = QString::fromLatin1(s.code);
                const QByteArray& bars = whole.at(code);
                const std::string where = at + ", " + code.toStdString();
                for (const std::optional<QByteArray>& state : replay.statesOf(pathIn(root, code))) {
                    ++states;
                    lvtest::writeState(pathIn(scratch.path(), code), state.value_or(QByteArray()));
                    try {
                        const bool built = lvtest::barsBytes(BarFile(pathIn(scratch.path(), code)).readInOrder()) == bars;
                        if (code == calendar) {
                            const bool owes = stepsFromStore() == std::vector<StepUnderWay>{{StepUnderWay::Week, kStaleWeeksT}};
                            EXPECT_TRUE(owes || built) << where << ": owes no week, not built";
                            owing += owes;
                            if (!owes) {
                                EXPECT_TRUE(everyOtherBuilt) << where << ": owes no week, another stock's not built";
                            }
                        } else {
                            everyOtherBuilt = everyOtherBuilt && built;
                        }
                        const PeriodBuild again = buildPeriodBars(1, datedBar(kStaleWeeksT));
                        EXPECT_TRUE(again.skipped.empty()) << where;
                        EXPECT_TRUE(lvtest::barsBytes(BarFile(pathIn(scratch.path(), code)).readInOrder()) == bars)
                            << where << ": built again, the file differs from the build uncut";
                    } catch (const rt::Failure& e) {
                        ADD_FAILURE() << where << ": " << e.description().toStdString();
                    }
                }
            }
        }
    }
    std::printf("a power loss in a week build rebuilding older bars: %d states, %d of the calendar stock owing the week\n",
                states, owing);
    EXPECT_GT(owing, 0);
}

// The replay's word that a file is on disk as it stands: a file made and
// synced through the program's calls is; one written without a sync, or
// past the recorded calls, is not; where no file is, nothing is pending.
TEST(PowerLoss, TheReplaySettlesOnlyWhatTheRecordedCallsSynced) {
    TempProgramFolder folder;
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    lvtest::DiskRecorder recorder(root);
    rt::writeAtomic(root + QStringLiteral("synced.txt"), "whole");
    {
        rt::RecordFile f(root + QStringLiteral("unsynced.txt"), 4, rt::RecordFile::ReadWriteCreate);
        f.write(1, "abcd");
    }
    QFile outside(root + QStringLiteral("outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly) && outside.write("past the calls") > 0);
    outside.close();
    lvtest::DiskReplay replay(recorder, 512);
    while (replay.next()) {
    }
    const struct {
        const char* file;
        bool settled;
    } cases[] = {{"synced.txt", true}, {"unsynced.txt", false}, {"outside.txt", false}, {"none.txt", true}};
    for (const auto& c : cases)
        EXPECT_EQ(replay.settled(root + QString::fromLatin1(c.file)), c.settled) << c.file;
}

// The table: rows of the conversion of one, two and three days over rings
// full and not full with a bar going into every slot, the same day
// converted again, and the week bars rebuilt in place; each over pages and
// over sectors. Every state counted, none damaged, none wrong.
TEST(PowerLoss, EveryStateAPowerLossLeavesReadsAsAWholeStep) {
    // Many states: read from memory where the system offers it.
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir scratch((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const std::vector<Row> rows = {
        {"one day, full rings", storeOf(true), {convertDay(kDays[0])}, true, true, {}},
        {"two days, full rings", storeOf(true), {convertDay(kDays[0]), convertDay(kDays[1])}, true, true, {}},
        {"two days, rings not full", storeOf(false), {convertDay(kDays[0]), convertDay(kDays[1])}, true, true, {}},
        {"three days, full rings",
         storeOf(true),
         {convertDay(kDays[0]), convertDay(kDays[1]), convertDay(kDays[2])},
         true,
         true,
         {}},
        {"the same day again (in place), full rings",
         [](TempProgramFolder& folder) {
             storeOf(true)(folder);
             convertDay(kDays[0])();
         },
         {convertDay(kDays[0], 1)},
         false,
         false,
         {},
         true},
        {"the week rebuilt in place, then the weeks after", prepareWeeks,
         {[] { buildPeriodBars(1, makeBar(1031205, 0)); }},
         true,
         false,
         weeksBetween,
         true},
    };
    for (const Row& row : rows) {
        const std::map<int, Tally> t = runRow(row, scratch.path());
        for (const auto& [unit, tally] : t) {
            std::printf("%-50s %4d-byte units: %6d states, %d damaged, %d wrong, %d torn\n", row.what, unit,
                        tally.states, tally.damaged, tally.wrong, tally.torn);
            EXPECT_GT(tally.states, kStocks) << row.what;
            EXPECT_EQ(tally.damaged, 0) << row.what;
            EXPECT_EQ(tally.wrong, 0) << row.what;
        }
    }
}

// A stock on two lines of a day changes its file twice in one conversion:
// the day's bar appended, then written over by the second line (in place,
// or the file replaced whole). A bar file reads a power loss right for one
// change at a time (core/barfile_marks.h), so the first is on disk before
// the second begins: no record of a file is written again, and no file
// replaced, while a write of it is unsynced.
TEST(PowerLoss, AStockOnTwoLinesOfADayIsSyncedBetweenThem) {
    TempProgramFolder folder;
    // The next bar of stock i goes into slot i: within one sector (2), across
    // a sector boundary (8), across a page boundary (63), a full ring's oldest.
    const struct {
        int stock;
        bool full;
    } files[] = {{2, false}, {8, false}, {63, false}, {100, true}, {8, true}};
    QStringList first, second;
    for (const auto& f : files) {
        const int i = f.stock + (f.full ? kStocks : 0);
        lvtest::writeState(barFilePath(codeOf(i), 1), ringBefore(f.stock, f.full));
        first << lineOf(i, kDays[0]);
        second << lineOf(i, kDays[0], 1);
    }
    lvtest::DiskRecorder recorder(QFileInfo(folder.path()).canonicalFilePath());
    const QString day = QString::number(kDays[0]);
    const DayConversion c = convertDayLines(first + second, day + QStringLiteral(".txt"), itemDate(day));
    ASSERT_FALSE(c.failed) << c.failureText.toStdString();
    ASSERT_EQ(c.repeated.size(), std::size(files));
    std::map<QString, std::set<qint64>> unsynced; // per file, the offsets written since its last sync
    int changes = 0;
    using Event = lvtest::DiskRecorder::Event;
    for (const Event& e : recorder.events()) {
        const QString name = QFileInfo(e.kind == Event::Rename ? e.to : e.path).fileName();
        if (e.kind == Event::Write && name.endsWith(QStringLiteral(".KD"))) {
            EXPECT_TRUE(unsynced[e.path].insert(e.offset).second) << name.toStdString() << " written again unsynced";
            ++changes;
        } else if (e.kind == Event::Rename && name.endsWith(QStringLiteral(".KD"))) {
            EXPECT_TRUE(unsynced[e.to].empty()) << name.toStdString() << " replaced over unsynced writes";
            unsynced[e.to].clear();
            ++changes;
        } else if (e.kind == Event::SyncFile) {
            unsynced[e.path].clear();
        } else if (e.kind == Event::SyncAll) {
            unsynced.clear();
        }
    }
    EXPECT_GE(changes, 3 * int(std::size(files)));
}

} // namespace
