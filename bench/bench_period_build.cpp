// The week and month builds on the full synthetic store (about 2,000 stocks,
// 480 daily bars each), beside their floor measured in the same run ("sync_ms"
// is the floor's one sync of the file system alone):
// - BM_PeriodRebuild: every stock's newest period bar rebuilt with one more
//   day, as a day's conversion calls for. Floor: per stock, the daily file's
//   header and newest five records read, the period file's newest record
//   read and written back, and one sync of the file system.
// - BM_PeriodRebuildAndAppend: every stock's newest period bar rebuilt (its
//   days changed after it was built: chip data merged after the next period
//   began) and the next period's bar appended. Floor: the same reads, the
//   period file's newest record written back and the record after it
//   written, and one sync of the file system.
// With "crossing" 0 the bar rebuilt lies within one sector of its file, with
// 1 across a sector boundary that the bytes the change makes straddle (the
// period files are shortened to put their newest bar there). "period": 1 the
// week build, 2 the month build.
// Goal: each build within 3x its floor ("ratio"), in either slot.
// - BM_PeriodRemadeFolder: the build over a week or month folder made again
//   (empty: every stock's file made from all its daily bars), beside the
//   build that appends the same period to the files present, timed in the
//   same run ("append_ms"). "syncs" counts the build's syncs of files,
//   folders and the store, the same whatever the number of stocks.
//   Goal: within 3x the appending build ("ratio").
#include "core/barfile.h"
#include "core/barfile_marks.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/weekmonth.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The floor: per stock, the daily file's header and newest five records
// read, the period file's header and newest record (and the records after
// it, to `records` in all) read and written back; then one sync of the file
// system. Returns the time of the sync.
double floorPass(int barPeriod, int records = 1) {
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        BarRecord h, b[5];
        const int daily = ::open(QFile::encodeName(barFilePath(code, 1)).constData(), O_RDONLY);
        benchmark::DoNotOptimize(::pread(daily, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        benchmark::DoNotOptimize(::pread(daily, b, sizeof b, qint64(int(h.Close) - 5) * kBarRecordSize));
        ::close(daily);
        const int fd = ::open(QFile::encodeName(barFilePath(code, barPeriod)).constData(), O_RDWR);
        benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        const qint64 at = qint64(int(h.Close) - 1) * kBarRecordSize;
        benchmark::DoNotOptimize(::pread(fd, b, sizeof b[0] * size_t(records), at));
        benchmark::DoNotOptimize(::pwrite(fd, b, sizeof b[0] * size_t(records), at));
        ::close(fd);
    }
    return syncStore();
}

// The slot the benchmark rebuilds, and the two days it builds up to: the
// period's last day and the one before it.
struct Slot {
    int slot = 0;
    BarRecord last, before;
};

// The newest slot of the calendar stock's period file, from its newest bar
// back, whose bar lies within one sector or (crossing) across a boundary
// with bytes changed by its last day on both sides, with `after` periods of
// the daily bars after its own; every stock shares the calendar's days and
// so its slots. Nothing when none is left.
std::optional<Slot> findSlot(int period, bool crossing, int after = 0) {
    const QString code = QString::fromLatin1(kCalendarStock);
    const std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
    const int count = BarFile(barFilePath(code, period + 1)).header().count;
    const std::vector<BarRecord> full = allPeriodBars(days, days.back().key(), period);
    for (int slot = std::min(count, int(full.size()) - after); slot >= 1; --slot) {
        // The period files hold their bars from slot 1 on.
        const BarRecord& bar = full[size_t(slot - 1)];
        const auto day = std::find_if(days.begin(), days.end(), [&](const BarRecord& d) { return d.key() == bar.key(); });
        if (day == days.begin() || periodOf(*(day - 1), period) != periodOf(bar, period))
            continue;
        const BarRecord shorter = allPeriodBars(days, (day - 1)->key(), period).back();
        const int p = barmarks::splitOf(slot);
        const auto* a = barmarks::bytesOf(shorter);
        const auto* b = barmarks::bytesOf(bar);
        const bool crosses = p < kBarRecordSize && std::memcmp(a, b, size_t(p)) != 0 &&
                             std::memcmp(a + p, b + p, size_t(kBarRecordSize - p)) != 0;
        if (crossing ? crosses : p == kBarRecordSize)
            return Slot{slot, bar, *(day - 1)};
    }
    return std::nullopt;
}

// Every period file ends at the slot.
void endFilesAt(int barPeriod, int slot) {
    for (int i = 1; i <= gStockCount; ++i) {
        BarFile f(barFilePath(gStockCodes[size_t(i)], barPeriod));
        const int drop = f.header().count - slot;
        if (drop > 0)
            f.dropNewest(drop);
    }
}

// The week build and the month build, each with its bar within one sector
// and across a boundary.
void eachPeriodAndSlot(benchmark::internal::Benchmark* b) {
    b->ArgNames({"period", "crossing"})
        ->Args({1, 0})
        ->Args({1, 1})
        ->Args({2, 0})
        ->Args({2, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(lvbench::iterations(5));
}

// Times the build up to `to` at each iteration, after `ready` has made the
// files as the build is to find them, on disk, and the floor (its period
// file records read and written back: floorRecords); the counters.
void timeBuilds(benchmark::State& st, int period, int slot, const BarRecord& to, int floorRecords,
                const std::function<void()>& ready) {
    const auto onStock = [](int, int) { rt::DoEvents(); };
    double floorSec = 0, syncSec = 0, buildSec = 0;
    int written = 0;
    for (auto _ : st) {
        ready();
        QElapsedTimer t;
        t.start();
        syncSec += floorPass(period + 1, floorRecords);
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const PeriodBuild r = buildPeriodBars(period, to, onStock);
        const double b = double(t.nsecsElapsed()) / 1e9;
        written = r.written;
        if (r.written == 0 || !r.skipped.empty()) {
            st.SkipWithError(qPrintable(QStringLiteral("the build wrote %1 files, left out %2")
                                            .arg(r.written)
                                            .arg(r.skipped.size())));
            return;
        }
        st.SetIterationTime(b);
        floorSec += f;
        buildSec += b;
    }
    st.counters["slot"] = slot;
    st.counters["files"] = written;
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["sync_ms"] = syncSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = buildSec / floorSec;
}

void BM_PeriodRebuild(benchmark::State& st) {
    store();
    const int period = int(st.range(0));
    const int barPeriod = period + 1;
    const std::optional<Slot> s = findSlot(period, st.range(1) != 0);
    if (!s) {
        st.SkipWithError("no slot of that kind");
        return;
    }
    endFilesAt(barPeriod, s->slot);
    if (BarFile(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)).newest().key() != s->last.key()) {
        st.SkipWithError("the period files do not end at the slot's period");
        return;
    }
    // The newest bar as of the day before, on disk; then the day added.
    timeBuilds(st, period, s->slot, s->last, 1, [&] { buildPeriodBars(period, s->before); });
}
// Within one sector first: the crossing slot lies before it, and shortening
// the files is not undone.
BENCHMARK(BM_PeriodRebuild)->Apply(eachPeriodAndSlot);

// Every period file ends at the slot with its bar as of the day before the
// period's last day, the slots after it blank; each timing starts from those
// files, written back and synced.
void BM_PeriodRebuildAndAppend(benchmark::State& st) {
    store();
    const int period = int(st.range(0));
    const int barPeriod = period + 1;
    const std::optional<Slot> s = findSlot(period, st.range(1) != 0, 1);
    if (!s) {
        st.SkipWithError("no slot of that kind");
        return;
    }
    // The next period's last day, which the build brings the files up to.
    const QString calendar = QString::fromLatin1(kCalendarStock);
    const std::vector<BarRecord> days = BarFile(barFilePath(calendar, 1)).readInOrder();
    const BarRecord next = allPeriodBars(days, days.back().key(), period)[size_t(s->slot)];
    std::vector<QByteArray> files;
    endFilesAt(barPeriod, s->slot);
    buildPeriodBars(period, s->before);
    for (int i = 1; i <= gStockCount; ++i) {
        const QString path = barFilePath(gStockCodes[size_t(i)], barPeriod);
        QByteArray image = rt::readAll(path);
        const int newest = BarFile(path).header().newest;
        auto* recs = reinterpret_cast<BarRecord*>(image.data());
        for (int r = newest + 1; r <= gMaxBars; ++r)
            recs[r - 1] = BarRecord{};
        files.push_back(image);
    }
    if (BarFile(barFilePath(calendar, barPeriod)).newest().key() != s->before.key()) {
        st.SkipWithError("the period files do not end at the slot's period");
        return;
    }
    timeBuilds(st, period, s->slot, next, 2, [&] {
        for (int i = 1; i <= gStockCount; ++i) {
            const QByteArray& image = files[size_t(i - 1)];
            const int fd = ::open(QFile::encodeName(barFilePath(gStockCodes[size_t(i)], barPeriod)).constData(), O_WRONLY);
            benchmark::DoNotOptimize(::pwrite(fd, image.constData(), size_t(image.size()), 0));
            ::close(fd);
        }
        syncStore();
    });
    if (BarFile(barFilePath(calendar, barPeriod)).newest().key() != next.key())
        st.SkipWithError("the build appended no period");
}
BENCHMARK(BM_PeriodRebuildAndAppend)->Apply(eachPeriodAndSlot);

// The syncs the program makes, counted through its file calls while a build
// runs.
std::atomic<int> gSyncs{0};
rt::FileCalls gSystemCalls{};
int countedFdatasync(int fd) {
    ++gSyncs;
    return gSystemCalls.fdatasync(fd);
}
int countedFsync(int fd) {
    ++gSyncs;
    return gSystemCalls.fsync(fd);
}
int countedSyncfs(int fd) {
    ++gSyncs;
    return gSystemCalls.syncfs(fd);
}
struct SyncCount {
    SyncCount() {
        gSyncs = 0;
        gSystemCalls = rt::setFileCalls({});
        rt::FileCalls counted = gSystemCalls;
        counted.fdatasync = countedFdatasync;
        counted.fsync = countedFsync;
        counted.syncfs = countedSyncfs;
        rt::setFileCalls(counted);
    }
    ~SyncCount() { rt::setFileCalls(gSystemCalls); }
    int syncs() const { return gSyncs; }
};

// The file made anew holding `image`, left to the caller's sync; false when
// it could not be written whole.
bool writeUnsynced(const QString& path, const QByteArray& image) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, image.constData(), size_t(image.size())) == image.size();
    return ::close(fd) == 0 && whole;
}

// Every file of the period's folder as the build up to `before` leaves it,
// on disk; then each iteration times the build of the next period appended
// to them, and the same build over the folder emptied.
void BM_PeriodRemadeFolder(benchmark::State& st) {
    store();
    const int period = int(st.range(0));
    const int barPeriod = period + 1;
    const QString calendar = QString::fromLatin1(kCalendarStock);
    const std::vector<BarRecord> days = BarFile(barFilePath(calendar, 1)).readInOrder();
    const std::vector<BarRecord> periods = allPeriodBars(days, days.back().key(), period);
    const BarRecord to = periods[periods.size() - 2], before = periods[periods.size() - 3];
    const QString folder = barFolder(barPeriod);
    const auto emptyFolder = [&] {
        QDir dir(folder);
        for (const QString& f : dir.entryList(QDir::Files))
            dir.remove(f);
    };
    emptyFolder();
    buildPeriodBars(period, before);
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        files.emplace_back(folder + u'/' + f, rt::readAll(folder + u'/' + f));
    const auto onStock = [](int, int) { rt::DoEvents(); };
    double appendSec = 0, remadeSec = 0;
    int made = 0, syncs = 0;
    for (auto _ : st) {
        // Put back untimed, by plain writes and the one sync of the store
        // after them: a synced replacement of each of some 2,000 files costs
        // two syncs apiece, minutes a run, and times nothing.
        for (const auto& [path, image] : files)
            if (!writeUnsynced(path, image)) {
                st.SkipWithError(qPrintable(QStringLiteral("could not put back %1").arg(path)));
                return;
            }
        syncStore();
        QElapsedTimer t;
        t.start();
        const PeriodBuild appended = buildPeriodBars(period, to, onStock);
        const double a = double(t.nsecsElapsed()) / 1e9;
        emptyFolder();
        syncStore();
        t.restart();
        PeriodBuild remade;
        {
            const SyncCount counted;
            remade = buildPeriodBars(period, to, onStock);
            syncs = counted.syncs();
        }
        const double b = double(t.nsecsElapsed()) / 1e9;
        if (appended.written == 0 || remade.created != appended.written + appended.created) {
            st.SkipWithError(qPrintable(QStringLiteral("the appending build wrote %1 files, the build over the "
                                                       "empty folder made %2")
                                            .arg(appended.written)
                                            .arg(remade.created)));
            return;
        }
        made = remade.created;
        st.SetIterationTime(b);
        appendSec += a;
        remadeSec += b;
    }
    st.counters["files"] = made;
    st.counters["syncs"] = syncs;
    st.counters["append_ms"] = appendSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = remadeSec / appendSec;
}
BENCHMARK(BM_PeriodRemadeFolder)
    ->ArgNames({"period"})
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(lvbench::iterations(5));

} // namespace
