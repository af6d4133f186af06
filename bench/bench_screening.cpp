// A day search over the full synthetic store (about 2,000 stocks) with ten
// conditions that need the price and volume lines, both RSIs, the KD, the
// MACD and the DMI, beside its floor measured in the same run: per stock a
// raw read() of the daily file, the ring put in order, and the same series.
// Goals: within 2x the floor, and under 250 ms warm.
#include "core/settings.h"
#include "indicators/screening_series.h"
#include "screening/screening_engine.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

using namespace screening;

namespace {

const int kSlots[] = {4, 12, 17, 22, 30, 49, 53, 113, 125, 139};

struct Search {
    StockRecords stocks;
    EngineInput in;
    Search() {
        store();
        SetDefaultSettings();
        stocks = StockRecords::load();
        for (int i = 1; i <= gStockCount; ++i)
            in.candidates << gStockCodes[size_t(i)].trimmed();
        in.period = 1;
        in.settings = PeriodSettings::fromSettings(1);
        for (int s : kSlots)
            in.values.selected[size_t(s)] = true;
        in.stocks = &stocks;
    }
};

Search& search() {
    static Search s;
    return s;
}

int runEngine() { return int(FindStart(search().in).passing.size()); }

// The floor: what any search of these conditions has to do.
int runFloor() {
    const Search& s = search();
    const SeriesNeeds needs = seriesNeeds(s.in.values.selected, maCountOf(s.in.settings));
    static BarRecord raw[481], bars[481];
    static ScreenValues values;
    int done = 0;
    for (const QString& p : store().paths) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);
        const ssize_t got = ::read(fd, raw, sizeof raw);
        ::close(fd);
        if (got != ssize_t(sizeof raw))
            continue;
        const int newest = int(raw[480].Close), oldest = int(raw[480].Open), count = int(raw[480].Volume);
        for (int i = 0, rec = oldest; i < count; ++i, rec = rec % 480 + 1)
            bars[i + 1] = raw[rec - 1];
        benchmark::DoNotOptimize(newest);
        computeSeries(bars, count, s.in.settings, needs, values);
        done += values.ma[1].has_value();
    }
    return done;
}

void BM_ScreeningDaySearch(benchmark::State& st) {
    search();
    int passing = 0;
    for (auto _ : st)
        passing = runEngine();
    st.counters["stocks"] = double(search().in.candidates.size());
    st.counters["passing"] = passing;
}
BENCHMARK(BM_ScreeningDaySearch)->Unit(benchmark::kMillisecond);

void BM_ScreeningDaySearch_Floor(benchmark::State& st) {
    search();
    for (auto _ : st)
        benchmark::DoNotOptimize(runFloor());
}
BENCHMARK(BM_ScreeningDaySearch_Floor)->Unit(benchmark::kMillisecond);

void BM_ScreeningDaySearch_Ratio(benchmark::State& st) {
    search();
    double work = 0, floor = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runEngine());
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runFloor());
        const auto t2 = std::chrono::steady_clock::now();
        work += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
    }
    st.counters["work_ms"] = work / double(st.iterations()) * 1000;
    st.counters["floor_ms"] = floor / double(st.iterations()) * 1000;
    st.counters["ratio"] = floor > 0 ? work / floor : 0;
}
BENCHMARK(BM_ScreeningDaySearch_Ratio)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
