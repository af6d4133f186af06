// The week and month builds on the full synthetic store (about 2,000 stocks,
// 480 daily bars each): every stock's newest period bar rebuilt with one
// more day, as a day's conversion calls for, beside its floor measured in
// the same run: per stock, the daily file's header and newest five records
// read, the period file's newest record read and written back, and one sync
// of the file system ("sync_ms" is that sync alone). With "crossing" 0 the
// bar lies within one sector of its file, with 1 across a sector boundary
// that the bytes the day changes straddle (the period files are shortened
// to put their newest bar there). "period": 1 the week build, 2 the month
// build.
// Goal: each build within 3x the floor ("ratio"), in either slot.
#include "core/barfile.h"
#include "core/barfile_marks.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/weekmonth.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The floor: per stock, the daily file's header and newest five records
// read, the period file's header and newest record read and the record
// written back; then one sync of the file system. Returns the time of the
// sync.
double floorPass(int barPeriod) {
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
        benchmark::DoNotOptimize(::pread(fd, b, sizeof b[0], at));
        benchmark::DoNotOptimize(::pwrite(fd, b, sizeof b[0], at));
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
// with bytes changed by its last day on both sides; every stock shares the
// calendar's days and so its slots. Nothing when none is left.
std::optional<Slot> findSlot(int period, bool crossing) {
    const QString code = QString::fromLatin1(kCalendarStock);
    const std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
    const int count = BarFile(barFilePath(code, period + 1)).header().count;
    const std::vector<BarRecord> full = allPeriodBars(days, days.back().key(), period);
    for (int slot = std::min(count, int(full.size())); slot >= 1; --slot) {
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

void BM_PeriodRebuild(benchmark::State& st) {
    store();
    const int period = int(st.range(0));
    const int barPeriod = period + 1;
    const std::optional<Slot> s = findSlot(period, st.range(1) != 0);
    if (!s) {
        st.SkipWithError("no slot of that kind");
        return;
    }
    // Every period file ends at the slot.
    for (int i = 1; i <= gStockCount; ++i) {
        BarFile f(barFilePath(gStockCodes[size_t(i)], barPeriod));
        const int drop = f.header().count - s->slot;
        if (drop > 0)
            f.dropNewest(drop);
    }
    if (BarFile(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)).newest().key() != s->last.key()) {
        st.SkipWithError("the period files do not end at the slot's period");
        return;
    }
    const auto onStock = [](int, int) { rt::DoEvents(); };
    double floorSec = 0, syncSec = 0, buildSec = 0;
    int written = 0;
    for (auto _ : st) {
        // The newest bar as of the day before, on disk; then the day added.
        buildPeriodBars(period, s->before, onStock);
        QElapsedTimer t;
        t.start();
        syncSec += floorPass(barPeriod);
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const PeriodBuild r = buildPeriodBars(period, s->last, onStock);
        const double b = double(t.nsecsElapsed()) / 1e9;
        written = r.written;
        if (r.written == 0 || !r.skipped.empty()) {
            st.SkipWithError(qPrintable(QStringLiteral("the build wrote %1 files, left out %2")
                                            .arg(r.written)
                                            .arg(r.skipped.size())));
            break;
        }
        st.SetIterationTime(b);
        floorSec += f;
        buildSec += b;
    }
    st.counters["slot"] = s->slot;
    st.counters["files"] = written;
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["sync_ms"] = syncSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = buildSec / floorSec;
}
// Within one sector first: the crossing slot lies before it, and shortening
// the files is not undone.
BENCHMARK(BM_PeriodRebuild)
    ->ArgNames({"period", "crossing"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(lvbench::iterations(5));

} // namespace
