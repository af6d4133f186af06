// The daily update on a full synthetic store (about 2,000 stocks, full rings):
//   converting one day file into every daily bar file (with a yield between
//   stocks, the calendar stock's bar last), beside its floor measured in the
//   same run: opening each stock's file, reading its header and newest
//   record, writing one record and the header, and one sync of the file
//   system (a day is on disk before the next is begun; "sync_ms" is that
//   sync alone);
//   five days converted in one run, as after a holiday ("per_day_ms", and
//   "vs_one_day": a day of it against a day converted alone);
//   building the weekly bars of all stocks.
// Goal: a day's conversion within 3x the floor ("ratio") and under one second.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "datafeed/weekmonth.h"
#include "runtime/dates.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "support/full_store.h"
#include "support/smoke.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A day file's lines for every stock of the table.
QStringList dayLines() {
    QStringList lines;
    for (int i = 1; i <= gStockCount; ++i)
        lines << rt::rtrim(gStockCodes[size_t(i)]) + u',' + rt::rtrim(gStockNames[size_t(i)]) +
                     QStringLiteral(",100.5,102,99.5,101,12345.678,4321");
    return lines;
}

// The floor: per stock, open, read the header and the newest record, write
// the record and the header back, close; then one sync of the file system.
// Returns the time of the sync.
double floorPass() {
    for (const QString& p : store().paths) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR);
        BarRecord h, b;
        benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        const qint64 at = qint64(int(h.Close) - 1) * kBarRecordSize;
        benchmark::DoNotOptimize(::pread(fd, &b, sizeof b, at));
        benchmark::DoNotOptimize(::pwrite(fd, &b, sizeof b, at));
        benchmark::DoNotOptimize(::pwrite(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        ::close(fd);
    }
    return syncStore();
}

// The next weekday after day.
QDate nextDay(const QDate& day) { return day.addDays(day.dayOfWeek() == 5 ? 3 : 1); }

// Converts the day as the daily-data window does: every stock's bar, then
// the calendar stock's.
void convertDay(const QStringList& lines, const QDate& day) {
    const ItemDate d{day.year() - 1911, day.month(), day.day()};
    DayConversion c = convertDayLines(lines, QStringLiteral("day.txt"), d, [](int, int) { rt::DoEvents(); });
    completeDay(c, d);
    benchmark::DoNotOptimize(c.written);
}

// The last day converted on the store by any of the benchmarks.
QDate& lastDay() {
    static QDate d = rt::fromRocKey(kFullStoreEndKey);
    return d;
}

void BM_DailyConversion(benchmark::State& st) {
    store();
    const QStringList lines = dayLines();
    double floorSec = 0, syncSec = 0, convSec = 0;
    for (auto _ : st) {
        lastDay() = nextDay(lastDay());
        QElapsedTimer t;
        t.start();
        syncSec += floorPass();
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        convertDay(lines, lastDay());
        const double s = double(t.nsecsElapsed()) / 1e9;
        st.SetIterationTime(s);
        floorSec += f;
        convSec += s;
    }
    st.counters["stocks"] = double(lines.size());
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["sync_ms"] = syncSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = convSec / floorSec;
}
BENCHMARK(BM_DailyConversion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

void BM_FiveDayRun(benchmark::State& st) {
    store();
    const QStringList lines = dayLines();
    double oneSec = 0, fiveSec = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        lastDay() = nextDay(lastDay());
        convertDay(lines, lastDay());
        oneSec += double(t.nsecsElapsed()) / 1e9;
        t.restart();
        for (int k = 0; k < 5; ++k) {
            lastDay() = nextDay(lastDay());
            convertDay(lines, lastDay());
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        st.SetIterationTime(s);
        fiveSec += s;
    }
    st.counters["per_day_ms"] = fiveSec / 5 / double(st.iterations()) * 1000;
    st.counters["vs_one_day"] = fiveSec / 5 / oneSec;
}
BENCHMARK(BM_FiveDayRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(3));

void BM_WeeklyBuild(benchmark::State& st) {
    store();
    // The week that ended on the store's last Friday.
    const BarRecord target = makeBar(kFullStoreEndKey, 0);
    for (auto _ : st) {
        const PeriodBuild r = buildPeriodBars(1, target, [](int, int) { rt::DoEvents(); });
        benchmark::DoNotOptimize(r.written);
    }
    st.counters["stocks"] = gStockCount;
}
BENCHMARK(BM_WeeklyBuild)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
