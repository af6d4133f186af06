// The quote table on the full synthetic store, scope 全部, each beside its
// floor measured in the same run:
//   UpdateOver of the newest day            vs  per stock: open, read the header, the
//   UpdateOver of 20 days ending 30 back        oldest bar and the bars from the
//                                               previous bar to the newest in one read
//   loading the table with column fitting  vs  reading the file and splitting its lines
//   sorting by a column                    vs  a stable sort of the column's numbers
// Goals: a build under 300 ms warm and within 3x its floor; loading within
// 3x; a sort under 100 ms.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "overview/quote_table_builder.h"
#include "overview/quote_table_window.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "support/full_store.h"
#include "support/measured.h"
#include "support/smoke.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace {

// The scope 全部: every code longer than three characters, in table order.
QStringList allCodes() {
    store();
    QStringList scope;
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        if (code.size() > 3)
            scope << code;
    }
    return scope;
}

struct Span {
    int16_t days;
    int32_t start, end;
    int back; // trading days from the newest bar to the end day
};

// The calendar's day `back` trading days before the newest, and the start
// `days` trading days earlier.
Span spanOf(int days, int back) {
    store();
    const std::vector<BarRecord> cal = BarFile(barFilePath(QStringLiteral("0050"), 1)).readInOrder();
    const size_t end = cal.size() - 1 - size_t(back);
    return {int16_t(days), cal[end - size_t(days) + 1].key(), cal[end].key(), back};
}

// Per stock: open, header, oldest bar, then the bars from the previous bar
// to the newest in one read (two when the ring wraps).
double floorBuild(const QStringList& scope, const Span& s) {
    const int need = s.back + s.days + 1;
    std::vector<BarRecord> buf(gMaxBars);
    return secondsOf([&] {
        for (const QString& code : scope) {
            const int fd = ::open(QFile::encodeName(barFilePath(code, 1)).constData(), O_RDONLY);
            if (fd < 0)
                continue;
            BarRecord h, oldest;
            benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, off_t(gHeaderRec - 1) * kBarRecordSize));
            const int newest = int(h.Close), first = int(h.Open);
            benchmark::DoNotOptimize(::pread(fd, &oldest, sizeof oldest, off_t(first - 1) * kBarRecordSize));
            const int lo = newest - need + 1;
            if (lo >= 1) {
                benchmark::DoNotOptimize(::pread(fd, buf.data(), size_t(need) * kBarRecordSize, off_t(lo - 1) * kBarRecordSize));
            } else {
                benchmark::DoNotOptimize(::pread(fd, buf.data(), size_t(newest) * kBarRecordSize, 0));
                benchmark::DoNotOptimize(::pread(fd, buf.data() + newest, size_t(1 - lo) * kBarRecordSize,
                                                 off_t(lo + gMaxBars - 1) * kBarRecordSize));
            }
            ::close(fd);
        }
    });
}

void buildBeside(benchmark::State& st, const Span& s) {
    const QStringList scope = allCodes();
    const QString fs = gDownPath + QStringLiteral("bench.csv");
    int rows = 0;
    UpdateOver(scope, s.days, s.start, s.end, fs); // warm
    measured(st, [&] { return floorBuild(scope, s); },
             [&] { rows = UpdateOver(scope, s.days, s.start, s.end, fs).rows; });
    st.counters["rows"] = rows;
}

void BM_UpdateOver_NewestDay(benchmark::State& st) { buildBeside(st, spanOf(1, 0)); }
BENCHMARK(BM_UpdateOver_NewestDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

void BM_UpdateOver_20DaysEnding30Back(benchmark::State& st) { buildBeside(st, spanOf(20, 30)); }
BENCHMARK(BM_UpdateOver_20DaysEnding30Back)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(lvbench::iterations(10));

// The window with the newest day's table of every stock loaded.
struct LoadedWindow {
    bool storeMade = (store(), true);
    rt::ScriptedDialogs dialogs;
    QuoteTableWindow window;
    Span span = spanOf(1, 0);
    LoadedWindow() {
        window.setRange(QString::number(span.days), QString::number(span.start), QString::number(span.end));
        window.generate();
    }
    // Loads the table again (the question on the existing file answered Yes).
    void load() {
        dialogs.answers = {rt::vbYes};
        window.generate();
    }
};

LoadedWindow& loaded() {
    static LoadedWindow* w = new LoadedWindow; // lives to the end of the program
    return *w;
}

double floorReadAndSplit(const QString& path) {
    return secondsOf([&] {
        const QStringList lines = rt::readTextLines(path);
        size_t fields = 0;
        for (const QString& l : lines)
            fields += size_t(l.split(u',').size());
        benchmark::DoNotOptimize(fields);
    });
}

void BM_LoadOverWithFitting(benchmark::State& st) {
    LoadedWindow& w = loaded();
    const QString path = w.window.tablePath();
    measured(st, [&] { return floorReadAndSplit(path); }, [&] { w.load(); });
    st.counters["rows"] = w.window.model().rowCount();
}
BENCHMARK(BM_LoadOverWithFitting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

// The column's cells read once (as numbers, or as texts), then a stable
// sort of the rows' indexes.
template <class T, class Read> double floorSort(const QuoteTableModel& m, int column, Read read) {
    const int n = m.rowCount();
    return secondsOf([&] {
        std::vector<T> v(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            v[size_t(r)] = read(m.cell(r, column));
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return v[size_t(b)] < v[size_t(a)]; });
        benchmark::DoNotOptimize(order.data());
    });
}

void sortBeside(benchmark::State& st, const QString& title, bool numbers) {
    LoadedWindow& w = loaded();
    const QuoteTableModel& m = w.window.model();
    const int column = int(m.header().indexOf(title));
    auto floorFn = [&] {
        return numbers ? floorSort<double>(m, column, [](const QString& c) { return rt::Val(c); })
                       : floorSort<QString>(m, column, [](const QString& c) { return c; });
    };
    measured(st, floorFn, [&] { w.window.sortByTitle(column); });
    st.counters["rows"] = w.window.model().rowCount();
}

void BM_SortByChange(benchmark::State& st) { sortBeside(st, QStringLiteral("漲幅%"), true); }
BENCHMARK(BM_SortByChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(20));

void BM_SortByName(benchmark::State& st) { sortBeside(st, QStringLiteral("名稱"), false); }
BENCHMARK(BM_SortByName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(20));

} // namespace
