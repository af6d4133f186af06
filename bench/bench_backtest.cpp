// The dollar-cost-averaging back-test on the full synthetic store:
//   "全部股票", "每日", 0 buys (480 each), "Time.csv" written
//       vs  one raw read() of each tested stock's whole daily file
//   Goal: within 1.8x the floor ("ratio") and under 100 ms warm.
//   Loading a 2,000-row "Time.csv" into the window's grid. Goal: under 0.3 s.
#include "core/globals.h"
#include "runtime/ui/yield.h"
#include "screening/dca_backtest.h"
#include "screening/dca_backtest_window.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void floorPass(const QStringList& codes, std::vector<char>& buf) {
    for (const QString& c : codes) {
        const int fd = ::open(QFile::encodeName(gKdPath + c + QStringLiteral(".KD")).constData(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buf.data(), buf.size()));
        ::close(fd);
    }
}

void BM_BacktestAllStocksDaily(benchmark::State& st) {
    store();
    const QStringList codes = allStockCandidates();
    const DcaParams params{DcaPeriod::Daily, 5000, 0};
    std::vector<char> buf(31746);
    double floorSec = 0, runSec = 0;
    size_t rows = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        floorPass(codes, buf);
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        // As the window runs it: a yield at most every 20 ms.
        QElapsedTimer sinceYield;
        sinceYield.start();
        const DcaResult r = runDcaBacktest(codes, params, [&](int, int) {
            if (sinceYield.elapsed() >= 20) {
                rt::DoEvents();
                sinceYield.restart();
            }
            return true;
        });
        writeTimeCsv(timeCsvPath(), r.rows);
        const double s = double(t.nsecsElapsed()) / 1e9;
        rows = r.rows.size();
        st.SetIterationTime(s);
        floorSec += f;
        runSec += s;
    }
    st.counters["stocks"] = double(codes.size());
    st.counters["rows"] = double(rows);
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = runSec / floorSec;
}
BENCHMARK(BM_BacktestAllStocksDaily)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(lvbench::iterations(10));

void BM_LoadGrid2000Rows(benchmark::State& st) {
    store();
    const DcaResult r = runDcaBacktest(allStockCandidates(), {DcaPeriod::Daily, 5000, 0});
    std::vector<DcaRow> rows;
    while (rows.size() < 2000)
        rows.push_back(r.rows[rows.size() % r.rows.size()]);
    writeTimeCsv(timeCsvPath(), rows);
    DcaBacktestWindow w;
    w.show();
    for (auto _ : st)
        w.LoadTimer();
    st.counters["rows"] = double(w.findChild<QTableView*>(QStringLiteral("resultGrid"))->model()->rowCount());
}
BENCHMARK(BM_LoadGrid2000Rows)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

} // namespace
