// Speed of a chart repaint: loading a stock's 480 daily bars with their
// derived series, and one whole PaintChart on a full-HD chart window.
#include "chart/chart_data.h"
#include "chartwin/chart_window.h"
#include "chartwin/handoff.h"
#include "chartwin/layout.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "support/store.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

// A small synthetic store made the program folder once for all benchmarks.
struct Store {
    Store() {
        generateStore(folder.path(), 10);
        SetDefaultSettings();
        LoadStockList();
    }
    TempProgramFolder folder;
};

Store& store() {
    static Store s;
    return s;
}

const QString kCode = QStringLiteral("1101");

// The reference: reading the bar file's 31,746 bytes.
void BM_ReadBarFile(benchmark::State& state) {
    store();
    const QString path = barFilePath(kCode, 1);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_ReadBarFile);

// Argument 1: the alternative indicator mode, whose pressure and support
// lines need no tick rounding (shows what the rounding costs).
void BM_LoadStockBars(benchmark::State& state) {
    store();
    gPeriod = 1;
    gAltMode = state.range(0) ? -1 : 0;
    ChartData d;
    for (auto _ : state) {
        QString code = kCode;
        LoadStockBars(code, gPeriod, ChartOptions{false, false, 0, gAltMode != 0}, d);
        benchmark::DoNotOptimize(d.priceMA[1][d.barCount]);
    }
    gAltMode = 0;
    if (d.barCount != 480)
        state.SkipWithError("the stock has no 480 bars");
}
BENCHMARK(BM_LoadStockBars)->Arg(0)->Arg(1);

void BM_PaintChart(benchmark::State& state) {
    store();
    rt::setTwipsPerPixel(15);
    setScreenPixelsForTests(QSize(1920, 1080));
    ChartWindow& w = chartWindow();
    w.resize(1920, 1080);
    w.Form_Resize();
    gPeriod = 1;
    gCurCode = kCode;
    for (auto _ : state) {
        PaintChart();
        benchmark::DoNotOptimize(w.frame().layout.firstBar);
    }
    if (w.data().barCount != 480)
        state.SkipWithError("the stock has no 480 bars");
}
BENCHMARK(BM_PaintChart)->Unit(benchmark::kMillisecond);

// The window as a user has it: full HD, the stock on screen.
ChartWindow& chartOn(const QString& code) {
    store();
    rt::setTwipsPerPixel(15);
    setScreenPixelsForTests(QSize(1920, 1080));
    ChartWindow& w = chartWindow();
    w.resize(1920, 1080);
    w.Form_Resize();
    gPeriod = 1;
    gBarsShown = 480;
    w.setBrowseList({stockListItem(FindCodeIndex(code)), stockListItem(FindCodeIndex(QStringLiteral("1102")))});
    w.setListIndex(0);
    return w;
}

// One refresh of the crosshair readout (price strip, side panel, legend
// values, panel rows) as the mouse moves over a 480-bar stock; goal 1 ms.
void BM_ReadoutRefresh(benchmark::State& state) {
    ChartWindow& w = chartOn(kCode);
    const ChartFrame& f = w.frame();
    int bar = f.layout.firstBar;
    for (auto _ : state) {
        const float x = 1151 + float(bar - f.layout.firstBar) * f.layout.pitch + f.layout.bodyHalf;
        w.Form_MouseMove(0, 0, x, 2000);
        benchmark::DoNotOptimize(w.cursorBar());
        if (++bar > w.data().barCount)
            bar = f.layout.firstBar;
    }
    if (w.data().barCount != 480)
        state.SkipWithError("the stock has no 480 bars");
}
BENCHMARK(BM_ReadoutRefresh)->Unit(benchmark::kMicrosecond);

// Moving to the next stock of the browse list with the keys: load and
// repaint; goal 20 ms.
void BM_NextStock(benchmark::State& state) {
    ChartWindow& w = chartOn(kCode);
    int i = 0;
    for (auto _ : state) {
        i = 1 - i;
        w.setListIndex(i);
        benchmark::DoNotOptimize(w.data().barCount);
    }
}
BENCHMARK(BM_NextStock)->Unit(benchmark::kMillisecond);

} // namespace
