// Speed of a chart repaint: loading a stock's 480 daily bars with their
// derived series, and whole PaintCharts on a full-HD chart window in every
// style and with every panel kind (goal: under 3 ms each), the same views
// on a 3840 x 2160 screen (the "_3840" benchmarks; goal: under 8 ms each,
// half a frame at 60 Hz), and the series of the twelve panel kinds beside
// reading the bar file (goal: ratio within 3).
#include "chart/chart_data.h"
#include "chartwin/chart_window.h"
#include "chartwin/handoff.h"
#include "chartwin/layout.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/dmi.h"
#include "indicators/institutional.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"
#include "panels/pictures.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "support/measured.h"
#include "support/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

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
// A second stock of the store with a whole ring.
const QString kOtherCode = QStringLiteral("1105");

// The benchmarks measure the bench stock with its whole ring of 480 bars.
void requireWholeStock(benchmark::State& state, const ChartData& d) {
    if (d.barCount != 480)
        state.SkipWithError("the stock has no 480 bars");
}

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

// Loads of the stocks' chart data in turn, each beside reading its bar file
// (counters floor_ms and ratio).
void timeLoads(benchmark::State& state, const std::vector<QString>& codes, bool altMode) {
    store();
    gPeriod = 1;
    gAltMode = altMode ? -1 : 0;
    std::vector<QString> paths;
    for (const QString& c : codes)
        paths.push_back(barFilePath(c, 1));
    size_t next = 0;
    ChartData d;
    measured(
        state,
        [&] {
            return secondsOf([&] {
                QFile f(paths[next]);
                f.open(QIODevice::ReadOnly);
                benchmark::DoNotOptimize(f.readAll());
            });
        },
        [&] {
            QString code = codes[next];
            LoadStockBars(code, gPeriod, ChartOptions{false, false, 0, altMode}, d);
            benchmark::DoNotOptimize(d.priceMA[1][d.barCount]);
            next = (next + 1) % codes.size();
        });
    gAltMode = 0;
    requireWholeStock(state, d);
}

// The load of a stock's chart data, the costliest a user meets: a stock
// other than the one loaded before it, as paging through stocks does, so
// that every series is derived (goal: ratio within 2.5). Argument 1: the
// alternative indicator mode, whose pressure and support lines need no tick
// rounding (shows what the rounding costs).
void BM_LoadStockBars(benchmark::State& state) { timeLoads(state, {kCode, kOtherCode}, state.range(0) != 0); }
BENCHMARK(BM_LoadStockBars)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The stock on screen loaded again, as each repaint of a new background,
// zoom or picture loads it.
void BM_ReloadStockBars(benchmark::State& state) { timeLoads(state, {kCode}, false); }
BENCHMARK(BM_ReloadStockBars)->UseManualTime()->Unit(benchmark::kMicrosecond);

const QSize kFullHd(1920, 1080), kScreen3840(3840, 2160);

// The chart window filling a screen of that size, showing the bench stock.
ChartWindow& chartOnScreen(QSize screen) {
    store();
    rt::setTwipsPerPixel(15);
    setScreenPixelsForTests(screen);
    ChartWindow& w = chartWindow();
    w.resize(screen);
    w.Form_Resize();
    w.SetPic2(); // the pictures as a shown window lays them out
    gPeriod = 1;
    gCurCode = kCode;
    return w;
}

ChartWindow& fullHdChart() { return chartOnScreen(kFullHd); }

void setChecks(ChartWindow& w, bool sar, bool bollinger, bool index) {
    w.findChild<QCheckBox*>(QStringLiteral("chkSAR"))->setChecked(sar);
    w.findChild<QCheckBox*>(QStringLiteral("chkBOOL"))->setChecked(bollinger);
    w.findChild<QCheckBox*>(QStringLiteral("chkK0000"))->setChecked(index);
}

void repaint(benchmark::State& state, ChartWindow& w) {
    for (auto _ : state) {
        PaintChart();
        benchmark::DoNotOptimize(w.frame().layout.firstBar);
    }
    if (w.data().barCount < 1)
        state.SkipWithError("the stock has no bars");
    setChecks(w, false, false, false);
    gChartType = 0;
    gPanelType = 1;
    gSarParams[1][2] = 0;
}

// The default chart: candles, averages, the margin panel, no SAR.
void BM_PaintChart(benchmark::State& state) {
    ChartWindow& w = fullHdChart();
    repaint(state, w);
    requireWholeStock(state, w.data());
}
BENCHMARK(BM_PaintChart)->Unit(benchmark::kMillisecond);

// A repaint paints the pictures in view; the others are painted as the
// scroll bar brings them into view. This is a repaint followed by scrolling
// the indicator area from its top to its end and back: all nineteen painted.
void BM_PaintChartAndScrollPictures(benchmark::State& state) {
    ChartWindow& w = fullHdChart();
    auto* scroll = w.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    for (auto _ : state) {
        PaintChart();
        scroll->setValue(scroll->maximum());
        scroll->setValue(0);
    }
    requireWholeStock(state, w.data());
}
BENCHMARK(BM_PaintChartAndScrollPictures)->Unit(benchmark::kMillisecond);

// Arguments: the chart style 0..5, and 1 for the Bollinger band in place of
// the averages; the index overlay and a ten-day SAR on.
void paintStyle(benchmark::State& state, QSize screen) {
    ChartWindow& w = chartOnScreen(screen);
    gBarsShown = 480; // every bar on screen
    gChartType = int16_t(state.range(0));
    gSarParams[1][2] = 10;
    setChecks(w, true, state.range(1) != 0, true);
    repaint(state, w);
}
void BM_PaintStyle(benchmark::State& state) { paintStyle(state, kFullHd); }
BENCHMARK(BM_PaintStyle)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond);

// Argument: the switchable panel kind 1..12, over candles with the averages,
// the index overlay and a ten-day SAR.
void paintPanel(benchmark::State& state, QSize screen) {
    ChartWindow& w = chartOnScreen(screen);
    gBarsShown = 480;
    gPanelType = int16_t(state.range(0));
    gSarParams[1][2] = 10;
    setChecks(w, true, false, true);
    repaint(state, w);
}
void BM_PaintPanel(benchmark::State& state) { paintPanel(state, kFullHd); }
BENCHMARK(BM_PaintPanel)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);


// The series behind all twelve panel kinds for the loaded stock, beside
// reading its bar file's bars.
void BM_PanelSeries(benchmark::State& state) {
    store();
    ChartData d;
    QString code = kCode;
    LoadStockBars(code, 1, ChartOptions{}, d);
    const ind::BarSpan bars = d.span();
    const BarFile file(barFilePath(kCode, 1));
    std::vector<BarRecord> read(gMaxBars);
    const int16_t* osc = gOscPeriods[1];
    const int16_t* macdP = gMacdPeriods[1];
    const int16_t* mom = gMomPeriods[1];
    measured(
        state, [&] { return secondsOf([&] { benchmark::DoNotOptimize(file.readInOrder(read.data(), gMaxBars)); }); },
        [&] {
            benchmark::DoNotOptimize(ind::marginUsage(bars, d.marginBase));
            benchmark::DoNotOptimize(ind::shortMarginRatio(bars));
            benchmark::DoNotOptimize(ind::foreignHoldChange(bars));
            benchmark::DoNotOptimize(ind::rsiPair(bars, osc[0], osc[1]));
            benchmark::DoNotOptimize(ind::kdChart(bars, osc[2]));
            benchmark::DoNotOptimize(ind::biasPanel(bars, osc[3]));
            benchmark::DoNotOptimize(ind::biasPanel(bars, osc[4]));
            benchmark::DoNotOptimize(ind::macd(bars, macdP[0], macdP[1], macdP[2]));
            for (int k = 3; k <= 5; ++k)
                benchmark::DoNotOptimize(ind::williams(bars, macdP[k]));
            benchmark::DoNotOptimize(ind::dayTradeShare(bars));
            benchmark::DoNotOptimize(ind::turnover(bars, d.turnoverBase));
            benchmark::DoNotOptimize(ind::momentum(bars, mom[0], mom[1]));
            benchmark::DoNotOptimize(ind::priceOscillator(bars, mom[2], mom[3]));
            benchmark::DoNotOptimize(ind::lotsPerTrade(bars, false));
        });
    requireWholeStock(state, d);
}
BENCHMARK(BM_PanelSeries)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The window as a user has it: full HD, the stock on screen.
ChartWindow& chartOn(const QString& code) {
    store();
    rt::setTwipsPerPixel(15);
    setScreenPixelsForTests(QSize(1920, 1080));
    ChartWindow& w = chartWindow();
    w.resize(1920, 1080);
    w.Form_Resize();
    w.SetPic2();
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
    requireWholeStock(state, w.data());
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

// The views of BM_PaintStyle and BM_PaintPanel on a screen four times as
// large (after the full-HD window benchmarks: the window's images never
// shrink).
void BM_PaintStyle_3840(benchmark::State& state) { paintStyle(state, kScreen3840); }
BENCHMARK(BM_PaintStyle_3840)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond);
void BM_PaintPanel_3840(benchmark::State& state) { paintPanel(state, kScreen3840); }
BENCHMARK(BM_PaintPanel_3840)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);

} // namespace

// The nineteen indicator pictures of the same stock: the series they
// compute, beside reading the bar file (counter "ratio"), and the pictures
// computed and painted together on full-HD picture canvases.
namespace {

const ChartData& pictureStock() {
    static const ChartData d = [] {
        store();
        return loadChartData(FindCodeIndex(kCode), 1, ChartOptions{});
    }();
    return d;
}

ChartFrame pictureFrame(const ChartData& d) {
    return makeChartFrame(d, PlotEdges{1100, 26056, 26206, 24956, 6330}, PictureRows{300, 1650, 1635}, 180,
                          colorScheme(0), 15);
}

// What the pictures compute for one repaint with the default settings.
double pictureSeries(const ChartData& d, int firstBar) {
    const ind::BarSpan s = d.span();
    double sink = 0;
    auto use = [&](const ind::Series& x) { sink += x.valueOr(x.count(), 0); };
    use(ind::shortMarginRatio(s));
    const ind::RsiPair rsi = ind::rsiPair(s, 6, 12);
    use(rsi.first);
    use(rsi.second);
    use(ind::kdChart(s, 9).k);
    use(ind::biasPicture(s, 6));
    use(ind::biasPicture(s, 12));
    use(ind::macd(s, 12, 26, 9).histogram);
    use(ind::williams(s, 12));
    use(ind::williams(s, 24));
    use(ind::turnover(s, d.turnoverBase));
    use(ind::momentum(s, 10, 10).average);
    use(ind::priceOscillator(s, 10, 10).average);
    for (int k = 0; k < 4; ++k)
        sink += ind::institutionalTotals(s, firstBar).high[ind::InstAll];
    use(ind::dmi(s, 14).adx);
    use(ind::volumeRatio(s, 26));
    use(ind::kdChart(s, 14).k);
    use(ind::midPrice(s));
    return sink;
}

void BM_PictureSeries_Ratio(benchmark::State& state) {
    const ChartData& d = pictureStock();
    const int firstBar = pictureFrame(d).layout.firstBar;
    const QString path = barFilePath(kCode, 1);
    double compute = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pictureSeries(d, firstBar));
        const auto t1 = std::chrono::steady_clock::now();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
        const auto t2 = std::chrono::steady_clock::now();
        compute += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = floor > 0 ? compute / floor : 0;
    requireWholeStock(state, d);
}
BENCHMARK(BM_PictureSeries_Ratio)->Unit(benchmark::kMicrosecond);

void BM_PaintPictures(benchmark::State& state) {
    const ChartData& d = pictureStock();
    const ChartFrame f = pictureFrame(d);
    std::vector<rt::TwipsCanvas> pictures(20);
    for (rt::TwipsCanvas& c : pictures) {
        c.resize(1900, 130);
        c.BackColor = 0;
    }
    for (auto _ : state) {
        for (int k = 1; k <= 19; ++k)
            picturePainters()[size_t(k - 1)](pictures[size_t(gPanelOrder[1][k])], d, f, gPanelOrder[1][k]);
    }
    requireWholeStock(state, d);
}
BENCHMARK(BM_PaintPictures)->Unit(benchmark::kMillisecond);

void BM_PaintOnePicture(benchmark::State& state) {
    const ChartData& d = pictureStock();
    const ChartFrame f = pictureFrame(d);
    rt::TwipsCanvas c;
    c.resize(1900, 130);
    const int k = int(state.range(0));
    for (auto _ : state)
        picturePainters()[size_t(k - 1)](c, d, f, int16_t(k));
}
BENCHMARK(BM_PaintOnePicture)->DenseRange(1, 19)->Unit(benchmark::kMicrosecond);

} // namespace
