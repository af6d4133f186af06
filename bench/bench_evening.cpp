// The evening's update as a user meets it, on a full synthetic store (about
// 2,000 stocks, full rings, ending on Thursday 115-01-29): Friday's and
// Monday's day files converted in one run, with the week and the month
// that ended on Friday built after Monday, then Monday's chip date merged
// and the capitals updated.
//   "engine": the run made by the engine the daily window calls
//   (runEvening, then runChipSteps), beside its floor measured in the same
//   iteration: for each of the five steps, every stock's file opened, what
//   the step needs read (a day: the header and the newest bar; a build: the
//   daily bars of a month and the period file's newest bar), one bar
//   written, and one sync of the store a step.
//   "window": the same evening through the daily window, shown offscreen and
//   driven by its "轉檔" button, so that what the window adds is seen.
// Each iteration starts from the same store (written back untimed). The
// counters "store_syncs" and "file_syncs" count the syncs of the whole file
// system and those of single files the evening made; "evening_ms" and
// "chip_ms" split the time between the two days with their builds and the
// chip step after them; "evening_sync_ms" is the part of the two days spent
// waiting on the store's syncs.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_merge.h"
#include "datafeed/daily_data_window.h"
#include "datafeed/daily_evening.h"
#include "datafeed/daily_test_support.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/chip_texts.h"
#include "support/evening.h"
#include "support/smoke.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lvevening;

std::atomic<int> gStoreSyncs{0}, gFileSyncs{0};
std::atomic<qint64> gStoreSyncNs{0};
rt::FileCalls gCalls{};

// The file calls of the program, the syncs counted.
void countSyncs() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    rt::FileCalls c = rt::setFileCalls({});
    gCalls = c;
    c.syncfs = [](int fd) {
        ++gStoreSyncs;
        QElapsedTimer t;
        t.start();
        const int r = gCalls.syncfs(fd);
        gStoreSyncNs += t.nsecsElapsed();
        return r;
    };
    c.fdatasync = [](int fd) {
        ++gFileSyncs;
        return gCalls.fdatasync(fd);
    };
    c.fsync = [](int fd) {
        ++gFileSyncs;
        return gCalls.fsync(fd);
    };
    rt::setFileCalls(c);
}

// The program folder the evening runs in, and what it holds before any
// evening, kept in memory.
struct EveningStore {
    QTemporaryDir work;
    // The program folder before any evening, with the two day files and
    // Monday's chip texts in Down: its folders, and each file's bytes.
    std::vector<fs::path> folders;
    std::vector<std::pair<fs::path, QByteArray>> files;
    std::set<fs::path> kept;
    EveningStore() {
        generateStore(work.path(), lvbench::sized(2000, 60), 480, kThursday);
        LoadStockList();
        QStringList dayLines;
        for (int i = 1; i <= gStockCount; ++i)
            dayLines << rt::rtrim(gStockCodes[size_t(i)]) + u',' + rt::rtrim(gStockNames[size_t(i)]) +
                            QStringLiteral(",100.5,102,99.5,101,12345.678,4321");
        for (const int day : {kFriday, kMonday}) {
            QFile f(downFile(QString::number(day) + QStringLiteral(".txt")));
            if (!f.open(QIODevice::WriteOnly) || f.write(dayFileBytes(dayLines)) < 0)
                qFatal("cannot write a day file");
        }
        // Made once: making them reads every report back, which costs more
        // than the evening.
        writeTexts(QString::number(kMonday));
        const fs::path root = work.path().toStdString();
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const fs::path rel = e.path().lexically_relative(root);
            kept.insert(rel);
            if (e.is_directory())
                folders.push_back(rel);
            else
                files.emplace_back(rel, rt::readAll(QString::fromStdString(e.path().string())));
        }
    }
    // The store as it was before any evening, on disk. Only the bytes that
    // differ are written back and only what the evening added is removed:
    // removing and copying some 6,000 files anew would take longer than the
    // evening, for the same bytes.
    void restore() {
        const fs::path root = work.path().toStdString();
        for (const fs::path& rel : folders)
            fs::create_directories(root / rel);
        for (const auto& [rel, bytes] : files)
            writeBack(root / rel, bytes);
        std::vector<fs::path> added;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (!kept.count(e.path().lexically_relative(root)))
                added.push_back(e.path());
        for (const fs::path& p : added)
            fs::remove_all(p);
        LoadStockList();
        ::sync();
    }
    // The file at path made to hold bytes, writing only the span that differs.
    static void writeBack(const fs::path& path, const QByteArray& bytes) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            qFatal("cannot open %s", path.c_str());
        QByteArray now(qsizetype(::lseek(fd, 0, SEEK_END)), Qt::Uninitialized);
        if (::pread(fd, now.data(), size_t(now.size()), 0) != now.size())
            qFatal("cannot read %s", path.c_str());
        qsizetype first = 0, last = bytes.size();
        if (now.size() == bytes.size()) {
            const char *was = now.constData(), *want = bytes.constData();
            first = std::mismatch(want, want + last, was).first - want;
            while (last > first && was[last - 1] == want[last - 1])
                --last;
        }
        if (first < last &&
            ::pwrite(fd, bytes.constData() + first, size_t(last - first), first) != last - first)
            qFatal("cannot write %s", path.c_str());
        if (now.size() != bytes.size() && ::ftruncate(fd, bytes.size()) != 0)
            qFatal("cannot cut %s", path.c_str());
        ::close(fd);
    }
    // Every stock's file of a period.
    std::vector<QString> paths(int period) const {
        std::vector<QString> out;
        for (int i = 1; i <= gStockCount; ++i)
            out.push_back(barFilePath(gStockCodes[size_t(i)], period));
        return out;
    }
};

EveningStore& store() {
    static EveningStore s;
    return s;
}

// One sync of the file system the store lies on.
void syncStore() {
    const int fd = ::open(QFile::encodeName(downFile(QString::number(kMonday) + QStringLiteral(".txt"))).constData(),
                          O_RDONLY);
    benchmark::DoNotOptimize(::syncfs(fd));
    ::close(fd);
}

// The floor of one step: per stock, what the step reads (`records` bars from
// the end of `from`, and the newest bar of `to`), one bar written to `to`;
// then one sync of the store.
void floorStep(const std::vector<QString>& from, const std::vector<QString>& to, int records) {
    std::vector<BarRecord> bars(static_cast<size_t>(records));
    for (size_t i = 0; i < to.size(); ++i) {
        BarRecord h, b;
        if (from[i] != to[i]) {
            const int in = ::open(QFile::encodeName(from[i]).constData(), O_RDONLY);
            benchmark::DoNotOptimize(::pread(in, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
            const qint64 newest = qint64(int(h.Close)) * kBarRecordSize;
            benchmark::DoNotOptimize(::pread(in, bars.data(), bars.size() * sizeof(BarRecord),
                                             std::max<qint64>(0, newest - qint64(records) * kBarRecordSize)));
            ::close(in);
        }
        const int fd = ::open(QFile::encodeName(to[i]).constData(), O_RDWR);
        if (fd < 0)
            continue;
        benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        const qint64 at = qint64(std::max(1, int(h.Close)) - 1) * kBarRecordSize;
        benchmark::DoNotOptimize(::pread(fd, &b, sizeof b, at));
        benchmark::DoNotOptimize(::pwrite(fd, &b, sizeof b, at));
        ::close(fd);
    }
    syncStore();
}

// The evening's floor: two days, the week and month builds, the chip date.
double floorSeconds() {
    const std::vector<QString> daily = store().paths(1), weekly = store().paths(2), monthly = store().paths(3);
    QElapsedTimer t;
    t.start();
    floorStep(daily, daily, 1);
    floorStep(daily, daily, 1);
    floorStep(daily, weekly, 5);
    floorStep(daily, monthly, 23);
    floorStep(daily, daily, 1);
    return double(t.nsecsElapsed()) / 1e9;
}

class WindowAnswers : public rt::ScriptedDialogs {
public:
    int msgBox(const QString& text, int style, const QString& title) override {
        ScriptedDialogs::msgBox(text, style, title);
        return answer(title);
    }
};

// Whether the evening left the store as it should: Monday converted, the
// week and month that ended on Friday built.
QString checked() {
    const QString calendar = QString::fromLatin1(kCalendarStock);
    for (const auto& [period, key] : {std::pair{1, kMonday}, std::pair{2, kFriday}, std::pair{3, kFriday}})
        if (BarFile(barFilePath(calendar, period)).readInOrder().back().key() != key)
            return QStringLiteral("the calendar stock's file %1 does not end on %2").arg(period).arg(key);
    return QString();
}

template <class Evening> void timeEvening(benchmark::State& st, Evening&& evening) {
    countSyncs();
    store();
    double floorSec = 0, workSec = 0, eveningSec = 0, eveningSyncSec = 0;
    int storeSyncs = 0, fileSyncs = 0;
    for (auto _ : st) {
        store().restore();
        floorSec += floorSeconds();
        store().restore();
        gStoreSyncs = 0;
        gFileSyncs = 0;
        gStoreSyncNs = 0;
        QElapsedTimer t;
        t.start();
        QString failure = evening();
        const double days = double(t.nsecsElapsed()) / 1e9;
        const double daysSyncing = double(gStoreSyncNs) / 1e9;
        if (failure.isEmpty())
            failure = mondaysChipStep();
        const double s = double(t.nsecsElapsed()) / 1e9;
        storeSyncs = gStoreSyncs;
        fileSyncs = gFileSyncs;
        if (failure.isEmpty())
            failure = checked();
        if (!failure.isEmpty()) {
            st.SkipWithError(qPrintable(failure));
            break;
        }
        st.SetIterationTime(s);
        workSec += s;
        eveningSec += days;
        eveningSyncSec += daysSyncing;
    }
    st.counters["stocks"] = gStockCount;
    st.counters["store_syncs"] = storeSyncs;
    st.counters["file_syncs"] = fileSyncs;
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = workSec / floorSec;
    // The two days with their builds alone, and the chip step after them.
    st.counters["evening_ms"] = eveningSec / double(st.iterations()) * 1000;
    st.counters["evening_sync_ms"] = eveningSyncSec / double(st.iterations()) * 1000;
    st.counters["chip_ms"] = (workSec - eveningSec) / double(st.iterations()) * 1000;
}

void BM_EveningEngine(benchmark::State& st) {
    timeEvening(st, [] { return runFridayAndMonday(); });
}
BENCHMARK(BM_EveningEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(3));

void BM_EveningWindow(benchmark::State& st) {
    timeEvening(st, [] {
        WindowAnswers dialogs;
        FixedToday today(rocDate(kMonday));
        DailyDataWindow& w = dailyDataWindow();
        w.show();
        QCoreApplication::processEvents(); // the opening steps follow the show
        w.findChild<QPushButton*>(QStringLiteral("cmdTranGo"))->click();
        QStringList titles;
        for (const auto& b : dialogs.boxes)
            titles << b.title;
        delete &w;
        if (titles.isEmpty() || dialogs.boxes.back().text != QStringLiteral("轉 換 完 畢 ！      "))
            return QStringLiteral("the window's run did not finish: ") + titles.join(u',');
        return QString();
    });
}
BENCHMARK(BM_EveningWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(3));

} // namespace
