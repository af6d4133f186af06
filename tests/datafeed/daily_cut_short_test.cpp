// A conversion cut short, however it ends (a failure it stops at, a failure
// from elsewhere, kill -9), loses no day: the next opening offers every day
// not yet in every stock, converting it completes the store, and the list of
// what was left out in Down is true at every stop.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_data_window.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "daily_test_support.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "support/application.h"
#include "support/disk_recorder.h"
#include "support/second_program.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace {

// A Tuesday and a Wednesday: no week or month ends with them.
constexpr int kDay1 = 1031209, kDay2 = 1031210;

QString dayName(int day) { return QString::number(day) + QStringLiteral(".txt"); }

// A day's lines, in the order the maker's files have them: the indexes,
// the calendar stock, then the stocks: 2330, whose bar file is damaged,
// 2317, whose prices cannot be a day's trading, and 6666, a new listing.
// A file of another download of the day has other figures; a clean one
// leaves nothing out.
QByteArray dayFile(int day, int download = 0, bool clean = false) {
    // Every close within its day's range, and a new one each day.
    const auto line = [&](const char* code, const char* name, int low) {
        return QStringLiteral("%1,%2,%3,%4,%3,%5,1000,10")
            .arg(QString::fromLatin1(code), QString::fromUtf8(name))
            .arg(low)
            .arg(low + 20)
            .arg(low + day % 10 + download);
    };
    QStringList lines = {line("0000", "加權指數", 9000), line("00001", "櫃買指數", 130), line("0050", "台灣50", 60)};
    if (!clean)
        lines << line("2330", "台積電", 500);
    lines << line("1101", "台泥", 30) << line("1102", "亞泥", 40);
    if (!clean)
        lines << QStringLiteral("2317,鴻海,100,101,99,150,84137,3");
    lines << line("6666", "新秀", 10);
    return dayFileBytes(lines);
}

// Opens the window as the user does on a day and runs 轉檔, of the days it
// proposes or of the one day picked in its date boxes; the boxes are
// answered with their first button.
void convert(int today, int picked = 0) {
    {
        DailyWindowOpener opener;
        DailyDataWindow& w = opener.openOn(today);
        if (picked) {
            // Typed over in both date boxes, Enter after each, as a user
            // picks one day.
            for (const char* box : {"Text1", "Text2"}) {
                QLineEdit* e = child<QLineEdit>(w, box);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, QString::number(picked));
                QTest::keyClick(e, Qt::Key_Return);
            }
        }
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    }
    delete &dailyDataWindow();
}

// What a run converts: two new days, or the newest day once more (a second
// download of it, with other figures), which the calendar stock already has;
// or two new days over 1102's daily file whose newest bar holds no date,
// which the first day makes whole.
enum class Scenario { TwoNewDays, NewestAgain, OverABarOfNoDate };

// The program folder before the run: bars up to Monday 1031208, the week
// up to the Friday before; for two new days their files in Down, for the
// newest day again that day converted, and its second download in Down.
void makeStore(TempProgramFolder& folder, Scenario run) {
    folder.writeStockList({{QStringLiteral("0000"), QStringLiteral("加權指數"), 0, 0},
                           {QStringLiteral("00001"), QStringLiteral("櫃買指數"), 0, 0},
                           {QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                           {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                           {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1},
                           {QStringLiteral("2317"), QStringLiteral("鴻海"), 1000, 1},
                           {QStringLiteral("2330"), QStringLiteral("台積電"), 2593, 1}});
    LoadStockList();
    std::vector<BarRecord> bars = makeDailyBars(30, 1031208);
    for (BarRecord& b : bars)
        b.MarginBal = 100;
    for (const char* code : {"0000", "00001", "0050", "1101", "1102", "2317", "2330"})
        folder.writeBars(QString::fromLatin1(code), 1, bars);
    folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031128, 50), makeBar(1031205, 50)});
    folder.writeBytes(QStringLiteral("KD/2330.KD"), folder.readBytes(QStringLiteral("KD/2330.KD")).left(1000));
    if (run == Scenario::OverABarOfNoDate) {
        QByteArray image = folder.readBytes(QStringLiteral("KD/1102.KD"));
        auto* recs = reinterpret_cast<BarRecord*>(image.data());
        recs[int(+recs[gHeaderRec - 1].Close) - 1].Day = 127;
        folder.writeBytes(QStringLiteral("KD/1102.KD"), image);
    }
    if (run != Scenario::NewestAgain) {
        for (const int day : {kDay1, kDay2})
            folder.writeBytes(QStringLiteral("Down/") + dayName(day), dayFile(day));
        return;
    }
    folder.writeBytes(QStringLiteral("Down/") + dayName(kDay1), dayFile(kDay1, 0, true));
    convert(kDay1);
    folder.writeBytes(QStringLiteral("Down/") + dayName(kDay1), dayFile(kDay1, 5, true));
}

// What the run leaves to be compared: every bar file as it reads (or that
// it is refused), the list of what was left out, the stock list and the
// new listings.
std::map<QString, QByteArray> storeReading(const TempProgramFolder& folder) {
    std::map<QString, QByteArray> out;
    for (const char* dir : {"KD", "kw", "km"})
        for (const QString& f : QDir(folder.path() + QString::fromLatin1(dir)).entryList(QDir::Files)) {
            const QString name = QString::fromLatin1(dir) + u'/' + f;
            try {
                const std::vector<BarRecord> bars = BarFile(folder.path() + name).readInOrder();
                out[name] = QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(bars.size() * sizeof(BarRecord)));
            } catch (const rt::Failure& e) {
                out[name] = QString(e.description()).replace(folder.path(), QStringLiteral("…/")).toUtf8();
            }
        }
    for (const char* f : {"Down/未轉入股票.txt", "Me/新股.me", "info.orv"})
        if (folder.exists(QString::fromUtf8(f)))
            out[QString::fromUtf8(f)] =
                rt::fromCp950(folder.readBytes(QString::fromUtf8(f))).replace(folder.path(), QStringLiteral("…/")).toUtf8();
    return out;
}

// The second program: the same run in a process of its own, killed at its
// n-th write under the program folder.
int convertUntilKilled(int argc, char** argv) {
    if (argc != 5)
        return 2;
    SetPaths(QString::fromLocal8Bit(argv[1]));
    LoadStockList();
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    lvtest::DiskRecorder recorder(QString::fromLocal8Bit(argv[1]));
    recorder.killAfterWrite(QString::fromLocal8Bit(argv[2]).toInt());
    convert(QString::fromLocal8Bit(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]).toInt());
    return 3; // the run ended before that write
}
const bool convertUntilKilledRegistered = lvtest::addSecondProgram("convert-until-killed", convertUntilKilled);

// The days of a list's lines: the day files it names under "未轉入".
QStringList listedDays(const QStringList& list) {
    QStringList days;
    for (const QString& l : list)
        if (l.endsWith(QStringLiteral(".txt 未轉入：")))
            days << l.section(u' ', 0, 0);
    return days;
}

// What a list names as left out of one step (the lines under its own
// line), and whether it says the step is not done.
QStringList stepOf(const QStringList& list, const QString& step, bool* notDone = nullptr) {
    QStringList mine;
    bool in = false;
    for (const QString& l : list) {
        if (l.endsWith(QStringLiteral(" 未轉入：")))
            in = l == step + QStringLiteral(" 未轉入：");
        else if (in && l == QString::fromUtf8(kDayInProgress) && notDone)
            *notDone = true;
        else if (in)
            mine << l;
    }
    return mine;
}

// A conversion stopped after each of its writes, by a full disk at the next
// one (the run's own failure, which it tells and stops at) or by kill -9 of
// its process: Down's list then offers again every day some stock lacks that
// the calendar stock has (or has as it was), and names what each day done
// left out; opened again, the window converts what is missing, and the store
// is the one an uninterrupted run makes. A run of two new days, and one of
// the newest day converted again from another download.
TEST(CutShort, AConversionStoppedAtAnyWriteIsCompletedByTheNext) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    const struct {
        const char* what;
        Scenario run;
        int today, picked; // as the run is started
        QList<int> days;
    } runs[] = {
        {"two new days", Scenario::TwoNewDays, kDay2, 0, {kDay1, kDay2}},
        {"the newest day again", Scenario::NewestAgain, kDay1, kDay1, {kDay1}},
        {"two new days over a bar of no date", Scenario::OverABarOfNoDate, kDay2, 0, {kDay1, kDay2}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        // The uninterrupted run, and its writes.
        std::map<QString, QByteArray> whole;
        int writes = 0;
        std::vector<int> calendarWrites;
        {
            TempProgramFolder folder;
            makeStore(folder, r.run);
            lvtest::DiskRecorder recorder(folder.path());
            convert(r.today, r.picked);
            whole = storeReading(folder);
            writes = recorder.writes();
            int n = 0;
            for (const lvtest::DiskRecorder::Event& e : recorder.events())
                if (e.kind == lvtest::DiskRecorder::Event::Write && (++n, e.path.endsWith(QStringLiteral("/0050.KD"))))
                    calendarWrites.push_back(n);
        }
        ASSERT_GT(writes, 5);
        ASSERT_FALSE(calendarWrites.empty());
        const auto listed = whole.find(QStringLiteral("Down/未轉入股票.txt"));
        const QStringList wholeList =
            listed == whole.end()
                ? QStringList()
                : rt::splitTextLines(QString::fromUtf8(listed->second)).replaceInStrings(QStringLiteral("…/"), QString());

        // Killed after the calendar stock's writes, the first of a run, and
        // some in between; stopped after every one.
        struct Stop {
            bool kill;
            int after;
        };
        std::vector<Stop> stops;
        for (int n = 0; n < writes; ++n)
            stops.push_back({false, n});
        for (const int n : calendarWrites)
            stops.push_back({true, n});
        for (const int n : {1, writes / 2 + 1, writes - 1})
            stops.push_back({true, n});
        for (const Stop& stop : stops) {
            const std::string where =
                (stop.kill ? "killed after write " : "full disk after write ") + std::to_string(stop.after);
            TempProgramFolder folder;
            makeStore(folder, r.run);
            const std::map<QString, QByteArray> before = storeReading(folder);
            if (stop.kill) {
                QProcess child;
                child.start(lvtest::secondProgramPath(),
                            lvtest::secondProgramArguments("convert-until-killed",
                                                           {folder.path(), QString::number(stop.after),
                                                            QString::number(r.today), QString::number(r.picked)}));
                ASSERT_TRUE(child.waitForFinished(60000)) << where;
                ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                    << where << ": " << child.readAllStandardError().toStdString();
                LoadStockList();
            } else {
                lvtest::DiskRecorder recorder(folder.path());
                recorder.failWritesFrom(stop.after + 1, ENOSPC);
                dialogs.boxes.clear();
                convert(r.today, r.picked);
                EXPECT_TRUE(std::any_of(dialogs.boxes.begin(), dialogs.boxes.end(), [](const rt::ScriptedDialogs::Box& b) {
                    return b.text.contains(QStringLiteral("磁碟空間不足"));
                })) << where;
            }

            // What the stop leaves: a day begun, which some stock lacks or
            // holds as it was, is offered again, by the calendar stock's
            // newest day or by the list; a day done names what it left out.
            const QStringList list = readSkippedStocks().replaceInStrings(folder.path(), QString());
            const int calendar = BarFile(barFilePath(QStringLiteral("0050"), 1)).newest().key();
            const std::map<QString, QByteArray> now = storeReading(folder);
            const auto in = [](const std::map<QString, QByteArray>& store, const QString& name) {
                const auto it = store.find(name);
                return it == store.end() ? QByteArray() : it->second;
            };
            bool restart = false; // a day not begun: the user starts it again
            for (const int day : r.days) {
                // A file's bar of the day, as it reads.
                const auto barOf = [day](const QByteArray& bars) {
                    for (qsizetype at = 0; at + qsizetype(sizeof(BarRecord)) <= bars.size(); at += sizeof(BarRecord))
                        if (reinterpret_cast<const BarRecord*>(bars.constData() + at)->key() == day)
                            return bars.mid(at, sizeof(BarRecord));
                    return QByteArray();
                };
                QStringList begun, unlike;
                for (const auto& [name, bytes] : whole) {
                    if (!name.startsWith(QStringLiteral("KD/")))
                        continue;
                    const QByteArray bar = barOf(in(now, name));
                    if (bar != barOf(in(before, name)))
                        begun << name;
                    if (bar != barOf(bytes))
                        unlike << name;
                }
                const bool offered = day > calendar || listedDays(list).contains(dayName(day));
                if (!begun.isEmpty() && !unlike.isEmpty()) {
                    EXPECT_TRUE(offered) << where << ": " << day << " begun in " << begun.join(u' ').toStdString()
                                         << ", not done in " << unlike.join(u' ').toStdString()
                                         << ", and nothing offers it again";
                }
                restart = restart || (begun.isEmpty() && !offered);
                // Done: named as the whole run names it (a day converted
                // again may still be said not to be done, and is offered
                // again: converting it once more changes nothing).
                const QString calendarFile = QStringLiteral("KD/0050.KD");
                bool notDone = false;
                if (barOf(in(now, calendarFile)) == barOf(whole.at(calendarFile))) {
                    EXPECT_EQ(stepOf(list, dayName(day), &notDone), stepOf(wholeList, dayName(day))) << where << ": " << day;
                    EXPECT_TRUE(!notDone || r.run == Scenario::NewestAgain) << where << ": " << day;
                }
            }

            convert(r.today, restart ? r.picked : 0);
            const std::map<QString, QByteArray> after = storeReading(folder);
            EXPECT_EQ(after.size(), whole.size()) << where;
            for (const auto& [name, bytes] : whole) {
                const auto it = after.find(name);
                ASSERT_TRUE(it != after.end()) << where << ": " << name.toStdString();
                EXPECT_EQ(it->second, bytes) << where << ": " << name.toStdString();
            }
        }
    }
}

// A Friday and the Monday after it, the first trading day of November: the
// Monday builds the week and the month that end on the Friday.
constexpr int kFriday = 1041030, kMonday = 1041102;

// Daily bars up to the Thursday, the weeks up to the week before and the
// months up to September in every stock's files; the two day files in Down,
// the Monday's naming 1101 otherwise than the stock list.
void makeWeekStore(TempProgramFolder& folder) {
    folder.writeStockList({{QStringLiteral("0000"), QStringLiteral("加權指數"), 0, 0},
                           {QStringLiteral("00001"), QStringLiteral("櫃買指數"), 0, 0},
                           {QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                           {QStringLiteral("1101"), QStringLiteral("嘉泥"), 300, 1},
                           {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1}});
    LoadStockList();
    for (const char* code : {"0000", "00001", "0050", "1101", "1102"}) {
        std::vector<BarRecord> days = makeDailyBars(60, 1041029, 40 + float(std::strlen(code)));
        for (BarRecord& b : days)
            b.MarginBal = 100;
        folder.writeBars(QString::fromLatin1(code), 1, days);
        folder.writeBars(QString::fromLatin1(code), 2, allPeriodBars(days, 1041023, 1));
        folder.writeBars(QString::fromLatin1(code), 3, allPeriodBars(days, 1040930, 2));
    }
    for (const int day : {kFriday, kMonday})
        folder.writeBytes(QStringLiteral("Down/") + dayName(day), dayFile(day, 0, true));
}

// The files that differ between two readings of a store.
QStringList unlikeFiles(const std::map<QString, QByteArray>& whole, const std::map<QString, QByteArray>& after) {
    QStringList unlike;
    for (const auto& [name, bytes] : whole)
        if (const auto it = after.find(name); it == after.end() || it->second != bytes)
            unlike << name;
    for (const auto& [name, bytes] : after)
        if (!whole.count(name))
            unlike << name;
    return unlike;
}

// The store a run of the Friday and the Monday leaves, uncut.
std::map<QString, QByteArray> uncutWeekRun() {
    TempProgramFolder folder;
    makeWeekStore(folder);
    convert(kMonday);
    return storeReading(folder);
}

// What the user may do to the program folder after a run cut short.
enum class After { Nothing, ListDeleted, ListEmptied, ListInUtf8, WeekFolderDeleted };

void doAfter(TempProgramFolder& folder, After after) {
    const QString list = QStringLiteral("Down/未轉入股票.txt");
    switch (after) {
    case After::Nothing: break;
    case After::ListDeleted: QFile::remove(folder.path() + list); break;
    case After::ListEmptied: folder.writeBytes(list, QByteArray()); break;
    case After::ListInUtf8: folder.writeBytes(list, rt::fromCp950(folder.readBytes(list)).toUtf8()); break;
    case After::WeekFolderDeleted: QDir(folder.path() + QStringLiteral("kw")).removeRecursively(); break;
    }
}

// A run of the Friday and the Monday killed after a write of the week or the
// month build (or of the Monday's calendar bar, which makes the day done):
// opened again, the window lists the builds owed, and 轉檔 makes them, with
// no new day, so that every week and month file holds its period and the
// stock list the Monday's names, as the run uncut leaves them; also when the
// user deleted, emptied or saved in UTF-8 the list in Down, or deleted the
// week folder, after the cut.
TEST(CutShort, AWeekOrMonthBuildCutShortIsMadeByTheNextConversion) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    std::map<QString, QByteArray> whole;
    int calendar = 0;
    std::vector<int> week, month; // the writes of each build
    {
        TempProgramFolder folder;
        makeWeekStore(folder);
        lvtest::DiskRecorder recorder(folder.path());
        convert(kMonday);
        whole = storeReading(folder);
        int n = 0;
        for (const lvtest::DiskRecorder::Event& e : recorder.events()) {
            if (e.kind != lvtest::DiskRecorder::Event::Write)
                continue;
            ++n;
            if (e.path.endsWith(QStringLiteral("/KD/0050.KD")))
                calendar = n;
            else if (e.path.contains(QStringLiteral("/kw/")))
                week.push_back(n);
            else if (e.path.contains(QStringLiteral("/km/")))
                month.push_back(n);
        }
        // A power loss once the Monday's calendar bar is written finds its
        // names and the marks of its builds on disk.
        lvtest::DiskReplay replay(recorder, 512);
        for (int w = 0; w < calendar && replay.next();)
            w += recorder.events()[size_t(replay.moment() - 1)].kind == lvtest::DiskRecorder::Event::Write;
        const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
        for (const char* file : {"info.orv", "Down/未轉入股票.txt"})
            EXPECT_TRUE(replay.settled(root + QString::fromUtf8(file))) << file;
    }
    // The run uncut built both and took the name over.
    for (const char* file : {"kw/1101.KW", "km/1101.KM"}) {
        const QByteArray& bars = whole.at(QString::fromLatin1(file));
        ASSERT_GE(bars.size(), qsizetype(sizeof(BarRecord))) << file;
        EXPECT_EQ(reinterpret_cast<const BarRecord*>(bars.constData() + bars.size() - sizeof(BarRecord))->key(), kFriday)
            << file;
    }
    ASSERT_TRUE(QString::fromUtf8(whole.at(QStringLiteral("info.orv"))).contains(QStringLiteral("台泥")));
    ASSERT_GT(week.size(), 2u);
    ASSERT_GT(month.size(), 2u);

    const QString weekOwed = owedBuildLine({1, kFriday, false}), monthOwed = owedBuildLine({2, kFriday, false});
    const struct {
        const char* what;
        int after;
        QStringList owed; // as the window lists them when opened again
        QStringList queued; // a day still under way
        After then = After::Nothing; // what the user does after the cut
    } kills[] = {
        {"the Monday's calendar bar", calendar, {weekOwed, monthOwed}, {dayName(kMonday)}},
        {"the week build's first write", week.front(), {weekOwed, monthOwed}, {}},
        {"a write amid the week build", week[week.size() / 2], {weekOwed, monthOwed}, {}},
        {"the week build's last write", week.back(), {weekOwed, monthOwed}, {}},
        {"the month build's first write", month.front(), {monthOwed}, {}},
        {"a write amid the month build", month[month.size() / 2], {monthOwed}, {}},
        {"the month build's last write", month.back(), {monthOwed}, {}},
        {"amid the week build, the list deleted", week[week.size() / 2], {weekOwed, monthOwed}, {}, After::ListDeleted},
        {"amid the week build, the list emptied", week[week.size() / 2], {weekOwed, monthOwed}, {}, After::ListEmptied},
        {"amid the week build, the list in UTF-8", week[week.size() / 2], {weekOwed, monthOwed}, {}, After::ListInUtf8},
        {"amid the month build, the list deleted", month[month.size() / 2], {monthOwed}, {}, After::ListDeleted},
        {"amid the week build, its folder deleted", week[week.size() / 2], {weekOwed, monthOwed}, {},
         After::WeekFolderDeleted},
    };
    for (const auto& k : kills) {
        SCOPED_TRACE(k.what);
        TempProgramFolder folder;
        makeWeekStore(folder);
        QProcess run;
        run.start(lvtest::secondProgramPath(),
                  lvtest::secondProgramArguments("convert-until-killed", {folder.path(), QString::number(k.after),
                                                                          QString::number(kMonday), QStringLiteral("0")}));
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitStatus(), QProcess::CrashExit) << run.readAllStandardError().toStdString();
        LoadStockList();
        doAfter(folder, k.then);
        {
            DailyWindowOpener opener;
            DailyDataWindow& w = opener.openOn(kMonday);
            EXPECT_EQ(queueItems(w), k.queued);
            QStringList owed;
            for (const QString& l : leftOut(w))
                if (l.startsWith(QStringLiteral("（")))
                    owed << l;
            EXPECT_EQ(owed, k.owed);
            dialogs.boxes.clear();
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
            EXPECT_TRUE(std::none_of(dialogs.boxes.begin(), dialogs.boxes.end(), [](const rt::ScriptedDialogs::Box& b) {
                return b.text.startsWith(QStringLiteral("無資料檔"));
            }));
        }
        delete &dailyDataWindow();
        EXPECT_EQ(unlikeFiles(whole, storeReading(folder)), QStringList());
    }
}

constexpr int kTuesday = 1041103;

// The store the run of the Friday and the Monday leaves uncut, with the
// Tuesday's file in Down.
void makeStoreAfterMonday(TempProgramFolder& folder) {
    makeWeekStore(folder);
    convert(kMonday);
    folder.writeBytes(QStringLiteral("Down/") + dayName(kTuesday), dayFile(kTuesday, 0, true));
}

QStringList boxTitles(const rt::ScriptedDialogs& dialogs) {
    QStringList titles;
    for (const rt::ScriptedDialogs::Box& b : dialogs.boxes)
        titles << b.title;
    return titles;
}

// The number of the first write under the program folder that meets want.
int firstWrite(const lvtest::DiskRecorder& recorder, const std::function<bool(const QString& path)>& want) {
    int n = 0;
    for (const lvtest::DiskRecorder::Event& e : recorder.events())
        if (e.kind == lvtest::DiskRecorder::Event::Write && (++n, want(e.path)))
            return n;
    return 0;
}

// A record of the steps under way with a right check line that names steps
// the program never makes (a user's tool, a copy from another machine): the
// window's opening removes it, the store owing nothing, so that none of its
// steps is obeyed once the store or the clock allows it; and 轉檔 of the
// Tuesday gives the store, and shows the boxes, that it gives without the
// record: no period built up to a day that does not end it (nor a finished
// week asked of again and cut short), no later day refused, no date left to
// be proposed.
TEST(CutShort, ARecordOfStepsTheProgramNeverMakesIsNeitherObeyedNorKept) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    std::map<QString, QByteArray> whole;
    QStringList titles;
    {
        TempProgramFolder folder;
        makeStoreAfterMonday(folder);
        dialogs.boxes.clear();
        convert(kTuesday);
        whole = storeReading(folder);
        titles = boxTitles(dialogs);
        ASSERT_TRUE(readStepsUnderWay().empty());
    }
    using S = StepUnderWay;
    const struct {
        const char* what;
        S step;
    } records[] = {
        {"the finished week up to its Tuesday", {S::Week, 1041027}},
        {"the finished week up to its Wednesday, to confirm", {S::Week, 1041028, true}},
        {"October up to its 15th", {S::Month, 1041015}},
        {"a year past 16 bits", {S::Week, 327691030}},
        {"a day held, older than the newest", {S::Day, 1041016}},
        {"a day to come", {S::Day, 1041105}},
        {"a chip date of month 13", {S::Chip, 1051332}},
        {"a chip date in the western year", {S::Chip, 20160429}},
        {"a chip date the store has no bar of", {S::Chip, 1041031}},
    };
    const QString record = QFileInfo(stepsUnderWayFile()).fileName();
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        TempProgramFolder folder;
        makeStoreAfterMonday(folder);
        folder.writeBytes(record, stepsText({r.step}));
        dialogs.boxes.clear();
        {
            DailyWindowOpener opener;
            DailyDataWindow& w = opener.openOn(kTuesday);
            EXPECT_FALSE(folder.exists(record));
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        }
        delete &dailyDataWindow();
        EXPECT_EQ(unlikeFiles(whole, storeReading(folder)), QStringList());
        EXPECT_EQ(boxTitles(dialogs), titles);
        EXPECT_TRUE(readStepsUnderWay().empty());
    }
}

// A run stopped by a full disk amid the Monday (or at its calendar bar, once
// the week and month it ends are owed), and then a file the day needs gone:
// its file deleted from Down or cut short, or the calendar stock's daily
// file deleted. The window's list and the one in Down say what the day
// waits for (a day whose file must be downloaded again no longer says to
// convert again); 轉檔 makes the builds owed, converts no day after the
// Monday, and the box that stops it names what is missing: the day to
// download again, or the calendar stock's daily file with where to take it
// from. Mended, the day is to be converted again, and one 轉檔 gives the
// store the run uncut gives.
TEST(CutShort, ADayUnderWayWaitingForAFileIsNamedWithWhatIsMissing) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    enum Cut { AmidDay, AtCalendarBar };
    enum Gone { DayFile, DayFileCut, CalendarFile };
    const QString heading = stepLeftOutHeading(dayName(kMonday));
    const QString inProgress = QString::fromUtf8(kDayInProgress);
    const QString fileGone = QStringLiteral("（轉檔未完成：其餘股票該日未轉入，Down 中已無此日資料檔，請重新下載後轉檔）");
    const QString fileCut = QStringLiteral("（轉檔未完成：其餘股票該日未轉入，Down 中此日資料檔不完整，請重新下載後轉檔）");
    const QString weekOwed = owedBuildLine({1, kFriday, false}), monthOwed = owedBuildLine({2, kFriday, false});
    using S = StepUnderWay;
    const std::vector<S> dayOnly{{S::Day, kMonday}};
    const std::vector<S> withBuilds{{S::Week, kFriday}, {S::Month, kFriday}, {S::Day, kMonday}};
    const struct {
        const char* what;
        int today;
        Cut cut;
        Gone gone;
        QStringList window; // what the window lists as left out when opened
        QString box;        // the box that stops 轉檔 ("…/": the program folder)
        QStringList down;   // the list in Down after it
        QStringList mended; // what the window lists once the file is back
    } cases[] = {
        {"the day file deleted", kMonday, AmidDay, DayFile, {heading, fileGone},
         QStringLiteral("1041102.txt：轉檔未完成，Down 中已無此日資料檔，請重新下載後轉檔。   "), {heading, fileGone},
         {heading, inProgress}},
        {"the day file deleted, the Tuesday in Down", kTuesday, AmidDay, DayFile, {heading, fileGone},
         QStringLiteral("1041102.txt 轉檔未完成，須先轉入該日，才能轉入其後的日期。請重新下載該日資料後再轉檔。   "),
         {heading, fileGone}, {heading, inProgress}},
        {"the day file cut short", kMonday, AmidDay, DayFileCut,
         {QStringLiteral("1041102.txt: 檔案不完整（1000 位元組，須大於 50000），未列入待轉資料"), heading, fileCut},
         QStringLiteral("1041102.txt：轉檔未完成，Down 中此日資料檔不完整，請重新下載後轉檔。   "), {heading, fileCut},
         {heading, inProgress}},
        // Nothing is proposed without the calendar: the list in Down is not read.
        {"the calendar stock's daily file deleted", kMonday, AmidDay, CalendarFile, {},
         QStringLiteral("1041102.txt：轉檔未完成，Down 中此日資料檔完整，但缺少交易日曆檔，無法轉檔。\n\n"
                        "找不到檔案：…/KD/0050.KD\n\n此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔放回後再轉檔。   "),
         {heading, inProgress}, {heading, inProgress}},
        // The Monday's line left the list before its calendar bar, its builds'
        // marks came in; built now, their marks go.
        {"the day file deleted, its builds owed", kMonday, AtCalendarBar, DayFile,
         {QStringLiteral("1041102.txt: 轉檔未完成，Down 中已無此日資料檔，請重新下載後轉檔"), stepLeftOutHeading(periodStep(1)),
          weekOwed, stepLeftOutHeading(periodStep(2)), monthOwed},
         QStringLiteral("1041102.txt：轉檔未完成，Down 中已無此日資料檔，請重新下載後轉檔。   "), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto make = [&](TempProgramFolder& folder) {
            makeWeekStore(folder);
            if (c.today == kTuesday)
                folder.writeBytes(QStringLiteral("Down/") + dayName(kTuesday), dayFile(kTuesday, 0, true));
        };
        std::map<QString, QByteArray> whole;
        int at = 0; // the Monday's bar of 1101, or its calendar bar after it
        {
            TempProgramFolder folder;
            make(folder);
            lvtest::DiskRecorder recorder(folder.path());
            convert(c.today);
            whole = storeReading(folder);
            const int friday = firstWrite(recorder, [](const QString& p) { return p.endsWith(QStringLiteral("/KD/0050.KD")); });
            at = firstWrite(recorder, [&, n = 0](const QString& p) mutable {
                return ++n > friday && p.endsWith(QStringLiteral("/KD/1101.KD"));
            });
            ASSERT_GT(at, friday);
            if (c.cut == AtCalendarBar)
                at = firstWrite(recorder, [&, n = 0](const QString& p) mutable {
                    return ++n > at && p.endsWith(QStringLiteral("/KD/0050.KD"));
                });
        }
        TempProgramFolder folder;
        make(folder);
        {
            lvtest::DiskRecorder recorder(folder.path());
            recorder.failWritesFrom(at, ENOSPC);
            convert(c.today);
        }
        ASSERT_EQ(readStepsUnderWay(), c.cut == AmidDay ? dayOnly : withBuilds);
        const QString monday = QStringLiteral("Down/") + dayName(kMonday);
        const QByteArray calendar = folder.readBytes(QStringLiteral("KD/0050.KD"));
        switch (c.gone) {
        case DayFile: QFile::remove(folder.path() + monday); break;
        case DayFileCut: folder.writeBytes(monday, folder.readBytes(monday).left(1000)); break;
        case CalendarFile: QFile::remove(folder.path() + QStringLiteral("KD/0050.KD")); break;
        }
        const std::map<QString, QByteArray> before = storeReading(folder);
        const QStringList listed = readSkippedStocks();
        {
            DailyWindowOpener opener;
            DailyDataWindow& w = opener.openOn(c.today);
            EXPECT_EQ(leftOut(w), c.window);
            dialogs.boxes.clear();
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
            ASSERT_FALSE(dialogs.boxes.empty());
            EXPECT_EQ(dialogs.last().title, QStringLiteral("轉換中止"));
            EXPECT_EQ(QString(dialogs.last().text).replace(folder.path(), QStringLiteral("…/")), c.box);
        }
        delete &dailyDataWindow();
        EXPECT_EQ(readSkippedStocks(), c.down);
        if (c.cut == AmidDay) {
            // Nothing written but the list where it says more now, and the
            // names of the day file listed last, which every run takes.
            QStringList written;
            if (c.down != listed)
                written << QStringLiteral("Down/未轉入股票.txt");
            if (c.today == kTuesday)
                written << QStringLiteral("info.orv");
            EXPECT_EQ(unlikeFiles(before, storeReading(folder)), written);
        } else {
            EXPECT_EQ(readStepsUnderWay(), dayOnly);
            for (const int period : {2, 3})
                EXPECT_EQ(BarFile(barFilePath(QStringLiteral("0050"), period)).newest().key(), kFriday) << period;
        }
        if (c.gone == CalendarFile)
            folder.writeBytes(QStringLiteral("KD/0050.KD"), calendar);
        else
            folder.writeBytes(monday, dayFile(kMonday, 0, true));
        {
            DailyWindowOpener opener;
            DailyDataWindow& w = opener.openOn(c.today);
            EXPECT_EQ(leftOut(w), c.mended);
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        }
        delete &dailyDataWindow();
        EXPECT_EQ(unlikeFiles(whole, storeReading(folder)), QStringList());
    }
}

// The newest day converted again from a second download (the user said yes
// to replacing it), stopped by a full disk amid its bars: opened again, the
// window queues the day and converts it without asking again, since its
// bars are part rewritten, and the store is the one the run uncut gives.
TEST(CutShort, ADayUnderWayThatTheCalendarStockHoldsIsConvertedAgainWithoutAsking) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    const auto make = [](TempProgramFolder& folder) {
        makeWeekStore(folder);
        convert(kMonday);
        folder.writeBytes(QStringLiteral("Down/") + dayName(kMonday), dayFile(kMonday, 5, true));
    };
    std::map<QString, QByteArray> whole;
    int at = 0; // the first write after 0000's bar is rewritten
    {
        TempProgramFolder folder;
        make(folder);
        lvtest::DiskRecorder recorder(folder.path());
        dialogs.boxes.clear();
        convert(kMonday, kMonday);
        whole = storeReading(folder);
        ASSERT_TRUE(boxTitles(dialogs).contains(QStringLiteral("重覆轉檔")));
        const int index = firstWrite(recorder, [](const QString& p) { return p.contains(QStringLiteral("/KD/0000.KD")); });
        at = firstWrite(recorder, [&, n = 0](const QString& p) mutable {
            return ++n > index && p.contains(QStringLiteral("/KD/")) && !p.contains(QStringLiteral("/KD/0000.KD"));
        });
        ASSERT_GT(at, index);
    }
    TempProgramFolder folder;
    make(folder);
    {
        lvtest::DiskRecorder recorder(folder.path());
        recorder.failWritesFrom(at, ENOSPC);
        convert(kMonday, kMonday);
    }
    ASSERT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Day), std::vector<int>{kMonday});
    ASSERT_EQ(BarFile(barFilePath(QStringLiteral("0050"), 1)).newest().key(), kMonday);
    ASSERT_NE(storeReading(folder), whole);
    {
        DailyWindowOpener opener;
        DailyDataWindow& w = opener.openOn(kMonday);
        EXPECT_EQ(queueItems(w), QStringList{dayName(kMonday)});
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        EXPECT_FALSE(boxTitles(dialogs).contains(QStringLiteral("重覆轉檔")));
    }
    delete &dailyDataWindow();
    EXPECT_EQ(unlikeFiles(whole, storeReading(folder)), QStringList());
}

// A power loss in a run of the Friday and the Monday that lost every bar
// but left the Monday begun (in the record and in Down): opened again, the
// window queues the Friday the calendar stock lacks before the Monday, and
// 轉檔 gives the store the run uncut gives.
TEST(CutShort, ADayBegunIsConvertedAfterTheEarlierDaysTheStoreLacks) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    const std::map<QString, QByteArray> whole = uncutWeekRun();
    TempProgramFolder folder;
    makeWeekStore(folder);
    writeSkippedStocks({stepLeftOutHeading(dayName(kMonday)), QString::fromUtf8(kDayInProgress)});
    enterStep({StepUnderWay::Day, kMonday});
    {
        DailyWindowOpener opener;
        DailyDataWindow& w = opener.openOn(kMonday);
        EXPECT_EQ(queueItems(w), (QStringList{dayName(kFriday), dayName(kMonday)}));
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    }
    delete &dailyDataWindow();
    EXPECT_EQ(unlikeFiles(whole, storeReading(folder)), QStringList());
}

// A power loss at any moment of a run of the Friday and the Monday (the
// last day of a week and of a month), over sectors, each file found in a
// state the moment allows (three draws a moment, and two more with the
// record of the steps under way lost, so that it is rebuilt from the store:
// removed, or another program's bytes in its place and the list in Down
// deleted too): opened once and 轉檔 run once, the store holds what the run
// uncut gives.
TEST(CutShort, APowerLossAtAnyMomentOfAFridayAndMondayRunIsMadeWholeByOneConversion) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    const lvtest::TempFoldersInMemory inMemory;
    TempProgramFolder source;
    makeWeekStore(source);
    const QString root = QFileInfo(source.path()).canonicalFilePath() + u'/';
    lvtest::DiskRecorder recorder(root);
    convert(kMonday);
    recorder.stop();
    const std::map<QString, QByteArray> whole = storeReading(source);
    lvtest::DiskReplay replay(recorder, 512);
    std::mt19937 draw(65);
    enum Record { Kept, Removed, OtherBytes };
    const char* const records[] = {"the record kept", "the record removed",
                                   "another program's bytes as the record, the list deleted"};
    int runs = 0;
    while (replay.next()) {
        for (const Record record : {Kept, Kept, Kept, Removed, OtherBytes}) {
            TempProgramFolder folder;
            lvtest::layOutDrawnDisk(replay, root, folder.path(), draw);
            const QString steps = QFileInfo(stepsUnderWayFile()).fileName();
            if (record == Removed)
                QFile::remove(folder.path() + steps);
            else if (record == OtherBytes)
                folder.writeBytes(steps, QByteArray("[steps]\r\nweek=1041030\r\n"));
            if (record == OtherBytes)
                doAfter(folder, After::ListDeleted);
            LoadStockList();
            convert(kMonday);
            ++runs;
            const QStringList unlike = unlikeFiles(whole, storeReading(folder));
            EXPECT_TRUE(unlike.isEmpty()) << "moment " << replay.moment() << " of " << replay.moments() << ", "
                                          << records[record] << ": " << unlike.join(u' ').toStdString();
        }
    }
    std::printf("a power loss in the Friday and Monday run: %d disks converted\n", runs);
}

// A day leaves the record of the steps under way only once the calendar
// stock's bar of it, the last bar it writes, is on disk: a power loss after
// that finds the bar, whatever became of the day's file in Down.
TEST(CutShort, ADayLeavesTheRecordOnlyOnceItsCalendarBarIsOnDisk) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    TempProgramFolder folder;
    makeStore(folder, Scenario::TwoNewDays);
    const QString root = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    const QString record = root + QFileInfo(stepsUnderWayFile()).fileName();
    const QString calendar = root + QStringLiteral("KD/0050.KD");
    lvtest::DiskRecorder recorder(root);
    convert(kDay2);
    recorder.stop();
    using Event = lvtest::DiskRecorder::Event;
    std::map<QString, QByteArray> written; // what each temporary was given
    std::vector<int> days;                  // the days the record holds
    bool calendarPending = false;
    int left = 0;
    for (const Event& e : recorder.events()) {
        if (e.kind == Event::Write && e.path == calendar) {
            calendarPending = true;
        } else if (e.kind == Event::Write) {
            QByteArray& bytes = written[e.path];
            if (bytes.size() < e.offset + e.bytes.size())
                bytes.resize(e.offset + e.bytes.size());
            bytes.replace(e.offset, e.bytes.size(), e.bytes);
        } else if ((e.kind == Event::SyncFile && e.path == calendar) || e.kind == Event::SyncAll) {
            calendarPending = false;
        } else if (e.kind == Event::Rename && e.to == record) {
            const std::optional<std::vector<StepUnderWay>> steps = parseSteps(written[e.path]);
            ASSERT_TRUE(steps.has_value());
            const std::vector<int> now = stepKeys(*steps, StepUnderWay::Day);
            for (const int day : days)
                if (std::find(now.begin(), now.end(), day) == now.end()) {
                    ++left;
                    EXPECT_FALSE(calendarPending) << day << " left the record before the calendar stock's bar was synced";
                }
            days = now;
            written.erase(e.path);
        }
    }
    EXPECT_EQ(left, 2);
}

// A failure that is none of the program's own ends the run in the middle of
// a day: Down's list names what the day left out so far and that the rest
// was not converted, and the next run completes the day.
TEST(CutShort, AFailureFromElsewhereLeavesTheDayListedAsNotDone) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    // The first write of 1101's bar, which comes after 2330's damaged file.
    int at = 0;
    {
        TempProgramFolder folder;
        makeStore(folder, Scenario::TwoNewDays);
        lvtest::DiskRecorder recorder(folder.path());
        convert(kDay2);
        for (const lvtest::DiskRecorder::Event& e : recorder.events())
            if (e.kind == lvtest::DiskRecorder::Event::Write && (++at, e.path.endsWith(QStringLiteral("/1101.KD"))))
                break;
    }
    TempProgramFolder folder;
    makeStore(folder, Scenario::TwoNewDays);
    {
        lvtest::DiskRecorder recorder(folder.path());
        recorder.throwAtWrite(at);
        lvtest::ExpectEscapedFailures escapes;
        convert(kDay2);
        ASSERT_EQ(escapes.escaped.size(), 1u);
        EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::runtime_error"));
    }
    EXPECT_EQ(BarFile(barFilePath(QStringLiteral("1101"), 1)).newest().key(), 1031208);
    EXPECT_EQ(readSkippedStocks(),
              (QStringList{dayName(kDay1) + QStringLiteral(" 未轉入："),
                           QStringLiteral("2330 台積電: 檔案損毀：") + barFilePath(QStringLiteral("2330"), 1),
                           QString::fromUtf8(kDayInProgress)}));
    convert(kDay2);
    for (const char* code : {"0000", "00001", "0050", "1101", "1102", "6666"})
        EXPECT_EQ(BarFile(barFilePath(QString::fromLatin1(code), 1)).newest().key(), kDay2) << code;
    const QStringList list = readSkippedStocks();
    EXPECT_FALSE(list.contains(QString::fromUtf8(kDayInProgress)));
    EXPECT_EQ(listedDays(list), (QStringList{dayName(kDay1), dayName(kDay2)}));
}

} // namespace
