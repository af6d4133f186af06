// The chart's painters on bars of any values, as a damaged bar file, a
// hand-edited day file or a bar package with one bad record brings them:
// the chart in one of the six styles with its overlays, one of the twelve
// bottom panel kinds, the nineteen pictures and the readout of every bar on
// screen, on a window of 1920 x 1080 or 3840 x 2160 pixels. Painting goes on
// past a step that fails, as the chart window does; it never crashes, never
// writes outside its images (the canvas, the painters and the series are
// built with the address and undefined-behaviour sanitizers) and never
// writes "inf" or "nan" where a figure goes.
//
// The input: eight bytes that choose the view, then changes to a sound
// stock, seven bytes each: which record (two bytes), which field (one byte)
// and the value (four bytes, a float as a bar file holds it, or the whole
// number a date or a count field takes from them).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/sar.h"
#include "chart/skip.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chartwin/layout.h"
#include "chartwin/readout.h"
#include "core/barload.h"
#include "core/globals.h"
#include "core/settings.h"
#include "panels/pictures.h"
#include "runtime/ui/graphics.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr double kTwipsPerPixel = 15;
// The chart window's side value panel, as wide as the window makes it.
constexpr int kSidePanelWidth = 1524;

struct Window {
    QSize pixels;
    PlotEdges edges;
    PictureRows rows;
    rt::TwipsCanvas chart;
    rt::TwipsCanvas pictures[20];
};

// The chart window's plot edges and picture rows for a screen of `pixels`.
Window& window(bool large, int16_t barsShown) {
    static std::unique_ptr<Window> windows[2];
    std::unique_ptr<Window>& w = windows[large ? 1 : 0];
    if (!w) {
        w = std::make_unique<Window>();
        w->pixels = large ? QSize(3840, 2160) : QSize(1920, 1080);
    }
    const int width = int(w->pixels.width() * kTwipsPerPixel), height = int(w->pixels.height() * kTwipsPerPixel);
    const PlotGeometry g = plotGeometry(width, kSidePanelWidth, kTwipsPerPixel, barsShown);
    w->edges = PlotEdges{g.plotLeft, g.plotRight, g.labelX, g.plotWidth, 6330};
    PictureLayoutInput in;
    in.screenHeight = height;
    in.windowWidth = width;
    in.windowHeight = height - 450;
    in.scrollWidth = 255;
    in.frame2Left = g.frame2Left;
    in.plotLeft = g.plotLeft;
    in.plotRight = g.plotRight;
    const PictureLayout L = pictureLayout(in);
    w->rows = {L.rowHeight, L.baseY, L.barBaseY};
    w->chart.resize(w->pixels.width(), w->pixels.height());
    for (rt::TwipsCanvas& p : w->pictures)
        p.resize(int(L.inner.width() / kTwipsPerPixel), int(L.picHeight / kTwipsPerPixel));
    return *w;
}

// A sound stock of `count` daily bars about `level`, with chip data, and
// the market index of the same days.
void soundBars(std::vector<BarRecord>& bars, std::vector<BarRecord>& index, int count, float level) {
    bars.assign(size_t(count) + 1, BarRecord{});
    index.assign(size_t(count) + 1, BarRecord{});
    for (int i = 1; i <= count; ++i) {
        const float wave = float(std::sin(i * 0.21) + 0.4 * std::sin(i * 0.05));
        BarRecord& b = bars[size_t(i)];
        b.Year = int16_t(112 + (i - 1) / 336);
        b.Month = int16_t(1 + (i - 1) / 28 % 12);
        b.Day = int16_t(1 + (i - 1) % 28);
        // Packed fields are written from values, never bound to a reference.
        const float close = level * (1 + 0.1f * wave), open = level * (1 + 0.1f * float(std::sin(i * 0.21 - 0.3)));
        b.Close = close;
        b.Open = open;
        b.High = std::max(open, close) * 1.01f;
        b.Low = std::min(open, close) * 0.99f;
        b.Volume = 1000 + 400 * wave;
        b.Trades = 300 + 100 * wave;
        b.MarginBal = 5000 + 800 * wave;
        b.ShortBal = 400 + 90 * wave;
        b.ForeignHold = 90000 + 3000 * wave;
        b.ForeignPct = 30 + wave;
        b.DealerNet = 40 * wave;
        b.TrustNet = -25 * wave;
        b.DayTradeVol = 200 + 50 * wave;
        b.ForeignNet = 300 * wave;
        BarRecord& x = index[size_t(i)];
        x = b;
        const float index = 18000 * (1 + 0.05f * wave);
        x.Close = index;
        x.Open = index;
        x.High = index * 1.005f;
        x.Low = index * 0.995f;
    }
    // The bar file's header: the newest and oldest records and the count.
    bars[0].Close = float(count);
    bars[0].Open = 1;
    bars[0].Volume = float(count);
}

// Sets field `field` of a record to the four bytes at `value`: the fourteen
// floats from Close on as they lie in a bar file, then the date.
void setField(BarRecord& b, int field, const uint8_t* value) {
    if (field < 14) {
        std::memcpy(reinterpret_cast<char*>(&b) + offsetof(BarRecord, Close) + 4 * field, value, 4);
        return;
    }
    int16_t whole;
    std::memcpy(&whole, value, 2);
    if (field == 14)
        b.Year = whole;
    else if (field == 15)
        b.Month = whole;
    else
        b.Day = whole;
}

const int16_t kBarsShown[8] = {180, 480, 60, 20, 5, 1, 300, 479};

// Ends the run when a text written on a canvas is a figure that could not
// be formed: the chart leaves such a figure blank.
void expectNoInfOrNan(const QStringList& drawn) {
    for (const QString& t : drawn)
        if (t.contains(u"inf", Qt::CaseInsensitive) || t.contains(u"nan", Qt::CaseInsensitive)) {
            std::fprintf(stderr, "drawn on the chart: \"%s\"\n", t.toUtf8().constData());
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char* appArgv[] = {(*argv)[0], nullptr};
    new QGuiApplication(appArgc, appArgv);
    rt::setTwipsPerPixel(kTwipsPerPixel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    const int16_t style = int16_t(data[0] % 6);
    const int16_t panel = int16_t(data[1] % 12 + 1);
    const bool large = data[2] & 1, bollinger = data[2] & 2, indexOverlay = data[2] & 4, sar = data[2] & 8;
    const bool white = data[2] & 16, alt = data[2] & 32;
    const int16_t period = int16_t(data[3] % 3 + 1);
    const int count = (data[4] | data[5] << 8) % (gMaxBars + 1);
    const int16_t barsShown = kBarsShown[data[6] % 8];
    const float level = float(1 + data[7] % 64) * 10;

    SetDefaultSettings();
    gAltMode = alt ? -1 : 0;
    gPeriod = period;
    gPanelType = panel;
    gCurCode = QStringLiteral("1101");
    ChartData d;
    d.period = period;
    d.info.Capital = 100;
    d.info.MarginCeiling = 250000;
    d.marginBase = float(d.info.MarginCeiling) / 100;
    d.turnoverBase = d.info.Capital * 100;
    soundBars(d.bars, d.indexBars, count, level);
    std::vector<int> changed{count};
    for (size_t at = 8; at + 7 <= size; at += 7) {
        // Records 0..count of the stock (0 its header), then those of the
        // index, then the stock's own record.
        const int record = (data[at] | data[at + 1] << 8) % (2 * count + 3);
        const int field = data[at + 2] % 17;
        const uint8_t* value = data + at + 3;
        if (record <= count) {
            setField(d.bars[size_t(record)], field, value);
            changed.push_back(record);
        } else if (record <= 2 * count + 1) {
            setField(d.indexBars[size_t(record - count - 1)], field, value);
        } else {
            float f;
            std::memcpy(&f, value, 4);
            if (field % 2 == 0)
                d.info.Capital = f;
            else
                std::memcpy(&d.info.MarginCeiling, value, 4);
            d.marginBase = float(d.info.MarginCeiling) / 100;
            d.turnoverBase = d.info.Capital * 100;
        }
    }
    d.barCount = int16_t(count);
    d.bars[0] = rangeRecord(d.bars[0], d.bars.data() + 1, count);
    if (!indexOverlay)
        d.indexBars.clear();
    skipFailing([&] { deriveSeries(d, ChartOptions{bollinger, indexOverlay, style, alt}); });

    Window& w = window(large, barsShown);
    rt::TwipsCanvas& g = w.chart;
    QStringList drawn;
    g.logTexts(&drawn);
    for (rt::TwipsCanvas& p : w.pictures)
        p.logTexts(&drawn);
    // Whatever way the run ends, the canvases stop logging into this run's list.
    const auto stopLogging = qScopeGuard([&] {
        g.logTexts(nullptr);
        for (rt::TwipsCanvas& p : w.pictures)
            p.logTexts(nullptr);
        expectNoInfOrNan(drawn);
    });
    ChartFrame f;
    f.edges = w.edges;
    f.rows = w.rows;
    f.colours = colorScheme(white ? -1 : 0);
    g.BackColor = f.colours.chart[0];
    gPanelText[0] = QStringLiteral("########");
    gPanelText[6] = QStringLiteral("#####0.00");
    clearInstSeries();

    // The steps of a repaint, in the chart window's order.
    skipFailing([&] { DrawPriceLegend(g, d, f); });
    if (d.barCount <= 0)
        return 0;
    skipFailing(
        [&] { f = makeChartFrame(d, w.edges, w.rows, barsShown, colorScheme(white ? -1 : 0), kTwipsPerPixel); });
    skipFailing([&] { DrawLegendValues(g, d, f); });
    if (chartStyle(style).endsRepaint)
        skipFailing([&] {
            d = lineBreakChart(d);
            if (d.barCount > 0)
                f = makeChartFrame(d, w.edges, w.rows, barsShown, colorScheme(white ? -1 : 0), kTwipsPerPixel);
        });
    if (indexOverlay)
        skipFailing([&] { DrawIndexOverlay(g, d, f); });
    skipFailing([&] { DrawScaleLabels(g, d, f); });
    bool ended = false;
    skipFailing([&] { ended = DrawStyleBars(g, d, f, style); });
    if (ended)
        return 0;
    skipFailing([&] { DrawAverageLines(g, d, f); });
    for (int k = 1; k <= 19; ++k) {
        const int16_t slot = gPanelOrder[1][k];
        w.pictures[slot].BackColor = f.colours.chart[0];
        picturePainters()[size_t(k - 1)](w.pictures[slot], d, f, slot);
    }
    skipFailing([&] { DrawPanelFrame(g, d, f); });
    skipFailing([&] { panelPainter(panel)(g, d, f); });
    if (sar)
        skipFailing([&] { DrawSAR(g, d, f); });

    // The readout of the newest bar and of each changed one and the next.
    const ReadoutContext c = chartReadoutContext(d, QStringLiteral("###,###,###"));
    for (int changedBar : changed)
        for (int bar : {changedBar, changedBar + 1})
            if (bar >= 1 && bar <= d.barCount)
                skipFailing([&] { computeReadout(c, bar); });
    return 0;
}
