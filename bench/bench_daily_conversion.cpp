// The daily update on a full synthetic store (about 2,000 stocks, full rings):
//   converting one day file into every daily bar file (with a yield between
//   stocks), beside its floor measured in the same run: opening each stock's
//   file, reading its header and newest record, writing one record and the
//   header;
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
// the record and the header back, close.
void floorPass() {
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
}

void BM_DailyConversion(benchmark::State& st) {
    store();
    const QStringList lines = dayLines();
    QDate day = rt::fromRocKey(kFullStoreEndKey);
    double floorSec = 0, convSec = 0;
    for (auto _ : st) {
        day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1);
        const ItemDate d{day.year() - 1911, day.month(), day.day()};
        QElapsedTimer t;
        t.start();
        floorPass();
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const DayConversion c = convertDayLines(lines, QStringLiteral("day.txt"), d, [](int, int) { rt::DoEvents(); });
        const double s = double(t.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(c.written);
        st.SetIterationTime(s);
        floorSec += f;
        convSec += s;
    }
    st.counters["stocks"] = double(lines.size());
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = convSec / floorSec;
}
BENCHMARK(BM_DailyConversion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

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
