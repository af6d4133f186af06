// The store's basic operations on a full synthetic store, each beside its
// floor measured in the same run:
//   LoadStockList of ~2,000 records     vs  one read() of "info.orv"
//   reading 2,000 full bar files        vs  one read() of each whole file
//   appending one bar to 2,000 files    vs  the raw write of one record
// Goals: reading within 2x its floor, appending within 3x.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/text.h"
#include "support/full_store.h"
#include "support/smoke.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void rawRead(const QString& path, char* buf, size_t n) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, buf, n));
    ::close(fd);
}

void BM_LoadStockList(benchmark::State& st) {
    store();
    for (auto _ : st)
        LoadStockList();
    st.counters["stocks"] = gStockCount;
}
BENCHMARK(BM_LoadStockList)->Unit(benchmark::kMillisecond);

void BM_LoadStockList_Floor(benchmark::State& st) {
    store();
    std::vector<char> buf(size_t(gStockCount) * 48);
    for (auto _ : st)
        rawRead(gInfoFile, buf.data(), buf.size());
}
BENCHMARK(BM_LoadStockList_Floor)->Unit(benchmark::kMillisecond);

void BM_ReadAllBarFiles(benchmark::State& st) {
    std::array<BarRecord, 480> bars;
    for (auto _ : st)
        for (const QString& p : store().paths)
            benchmark::DoNotOptimize(BarFile(p).readInOrder(bars.data(), 480));
}
BENCHMARK(BM_ReadAllBarFiles)->Unit(benchmark::kMillisecond);

void BM_ReadAllBarFiles_Floor(benchmark::State& st) {
    std::vector<char> buf(31746);
    for (auto _ : st)
        for (const QString& p : store().paths)
            rawRead(p, buf.data(), buf.size());
}
BENCHMARK(BM_ReadAllBarFiles_Floor)->Unit(benchmark::kMillisecond);

void BM_AppendOneBarEach(benchmark::State& st) {
    int key = 1160105;
    for (auto _ : st) {
        const BarRecord bar = makeBar(key++, 10);
        for (const QString& p : store().paths)
            BarFile(p).append(bar);
    }
}
BENCHMARK(BM_AppendOneBarEach)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

void BM_AppendOneBarEach_Floor(benchmark::State& st) {
    const BarRecord bar = makeBar(1160105, 10);
    for (auto _ : st)
        for (const QString& p : store().paths) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY);
            benchmark::DoNotOptimize(::pwrite(fd, &bar, sizeof bar, 66 * 100));
            ::close(fd);
        }
}
BENCHMARK(BM_AppendOneBarEach_Floor)->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
