// The alert check over an alert list of every stock of the full synthetic
// store (one in ten hitting), after one day was appended to every daily bar
// file, beside its floor measured in the same run: per stock, open the file,
// read the header and the newest record, close. Goal: within 3x the floor.
// The window's check (both grids filled) is measured on its own: goal under
// 300 ms.
#include "core/barfile.h"
#include "core/globals.h"
#include "overview/alert_check.h"
#include "overview/alert_list_file.h"
#include "overview/alert_list_window.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "support/full_store.h"
#include "support/smoke.h"
#include "support/store.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList& alertLines() {
    static QStringList lines = [] {
        const BarRecord day = makeBar(1151214, 50, 1000, 49, 51, 48);
        for (const QString& p : store().paths)
            BarFile(p).append(day);
        QStringList out;
        for (int i = 1; i <= gStockCount; ++i) {
            const QString stop = i % 10 == 0 ? QStringLiteral("49") : QStringLiteral("1");
            out << gStockCodes[size_t(i)] + QStringLiteral("名稱,50,1000,") + stop + QStringLiteral(",0,0,0,12-14-2026");
        }
        rt::writeTextLines(alertListPath(), out);
        return out;
    }();
    return lines;
}

void BM_AlertCheck(benchmark::State& st) {
    const QStringList& lines = alertLines();
    int hits = 0;
    for (auto _ : st)
        hits = runAlertCheck(lines, QDate(2026, 12, 15)).hits();
    st.counters["stocks"] = double(lines.size());
    st.counters["hits"] = hits;
}
BENCHMARK(BM_AlertCheck)->Unit(benchmark::kMillisecond);

void BM_AlertCheck_Floor(benchmark::State& st) {
    alertLines();
    BarRecord rec;
    for (auto _ : st)
        for (const QString& p : store().paths) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);
            benchmark::DoNotOptimize(::pread(fd, &rec, sizeof rec, 66 * 480));
            benchmark::DoNotOptimize(::pread(fd, &rec, sizeof rec, 66 * (int(rec.Close) - 1)));
            ::close(fd);
        }
}
BENCHMARK(BM_AlertCheck_Floor)->Unit(benchmark::kMillisecond);

void BM_AlertCheck_Ratio(benchmark::State& st) {
    const QStringList& lines = alertLines();
    double check = 0, floor = 0;
    BarRecord rec;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runAlertCheck(lines, QDate(2026, 12, 15)).hits());
        auto t1 = std::chrono::steady_clock::now();
        for (const QString& p : store().paths) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);
            benchmark::DoNotOptimize(::pread(fd, &rec, sizeof rec, 66 * 480));
            benchmark::DoNotOptimize(::pread(fd, &rec, sizeof rec, 66 * (int(rec.Close) - 1)));
            ::close(fd);
        }
        auto t2 = std::chrono::steady_clock::now();
        check += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
    }
    st.counters["ratio"] = floor > 0 ? check / floor : 0;
}
BENCHMARK(BM_AlertCheck_Ratio)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

void BM_AlertWindowCheck(benchmark::State& st) {
    alertLines();
    rt::ScriptedDialogs quiet;
    AlertListWindow& w = alertListWindow();
    for (auto _ : st)
        w.WarningCheck();
    st.counters["hits"] = w.hits();
}
BENCHMARK(BM_AlertWindowCheck)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
