#include "chart/colors.h"
#include "chart/geometry.h"
#include "chart/paint.h"
#include "chart/price_redraw.h"
#include "chart/subpanels.h"
#include "indicators/sar.h"
#include "panels/pictures.h"
#include "chartwin/chart_fixture.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/ui/application.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Bars rising on even days and falling on odd ones, volumes growing.
std::vector<BarRecord> zigzag(int count, int endKey, float base) {
    auto bars = makeDailyBars(count, endKey, base, 0.1f);
    for (size_t i = 0; i < bars.size(); ++i) {
        BarRecord& b = bars[i];
        const float c = b.Close;
        b.Open = i % 2 ? c + 1 : c - 1;
        b.High = c + 2;
        b.Low = c - 2;
        b.Volume = float(100 + i);
    }
    return bars;
}

class ChartPaintTest : public ChartWindowTest {
protected:
    const ChartData& d() const { return w->data(); }
    const ChartFrame& f() const { return w->frame(); }
    const rt::ColorRef* colours() const { return w->colours().chart; }
    // Shows `bars` as 2330's day bars, with no average lines over them.
    void showWithoutAverages(const std::vector<BarRecord>& bars) {
        store.writeBars("2330", 1, bars);
        for (int16_t& period : gMAPeriods[1])
            period = 0;
        gCurCode = "2330";
        PaintChart();
        ASSERT_EQ(d().barCount, int(bars.size()));
    }
};

} // namespace

TEST_F(ChartPaintTest, CandlesVolumesFrameAndGrid) {
    auto bars = zigzag(300, 1131202, 500);
    bars[298].Open = bars[298].Close; // bar 299 closes where it opened
    showWithoutAverages(bars);
    EXPECT_EQ(f().edges.plotRight, 26056);
    EXPECT_EQ(f().layout.pitch, 138);
    EXPECT_EQ(f().layout.bodyWidth, 108);
    EXPECT_EQ(f().layout.firstBar, 121);
    EXPECT_EQ(w->chartTypeText(), "日.Ｋ線");
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");

    const rt::ColorRef rising = colours()[1], falling = colours()[2];
    EXPECT_EQ(at(f().edges.plotLeft, 735), colours()[5]);
    EXPECT_EQ(at(f().edges.plotLeft, 3600), colours()[5]);
    EXPECT_EQ(at(1125, 1040), colours()[6]); // price grid left of the first slot
    EXPECT_EQ(at(1125, 3860), colours()[6]); // volume grid

    const PriceScale s = f().price;
    const BarLayout L = f().layout;
    for (int i : {int(f().layout.firstBar), f().layout.firstBar + 1, 298, 300}) {
        const Candle c = candle(d().bars[size_t(i)], i - f().layout.firstBar, L, s, f().volStep);
        const rt::ColorRef colour = c.rising ? rising : falling;
        EXPECT_EQ(c.rising, i % 2 == 1) << i; // bars[i - 1] rises when i - 1 is even
        EXPECT_EQ(at((c.x1 + c.x2) / 2.0, (c.yO + c.yC) / 2.0), colour) << i;
        EXPECT_EQ(at(c.xm, c.yH + 10), colour) << i;     // upper shadow
        EXPECT_EQ(at(c.x1 + 30, 4800), colour) << i;     // volume box
        EXPECT_EQ(at(c.x1 + 30, c.volumeTop - 30), colours()[0]) << i;
    }
    EXPECT_EQ(f().lastBarX(300), slotLeft(300 - f().layout.firstBar, f().layout.pitch) + f().layout.bodyWidth);
    // A flat body is one line in the falling colour.
    const Candle flat = candle(d().bars[299], 299 - f().layout.firstBar, L, s, f().volStep);
    ASSERT_EQ(flat.yO, flat.yC);
    EXPECT_EQ(at(flat.x1 + 15, flat.yO), falling);
    EXPECT_NE(at(flat.x1 + 15, flat.yO - 30), falling);
    EXPECT_NE(at(flat.x1 + 15, flat.yO + 30), falling);
    // The highest High on screen stands at the top of the band, the lowest
    // Low at its bottom.
    EXPECT_EQ(priceY(f().screen.high, s), 800);
    EXPECT_EQ(priceY(f().screen.low, s), 3440);
}

TEST_F(ChartPaintTest, IndexPricesAboveTheOldStartValues) {
    store.writeBars("0000", 1, zigzag(200, 1131202, 31000));
    gCurCode = "0000";
    PaintChart();
    ASSERT_EQ(d().barCount, 200);
    float low = 1e9f;
    for (int i = f().layout.firstBar; i <= d().barCount; ++i)
        low = std::min(low, +d().bars[size_t(i)].Low);
    EXPECT_GT(low, 30000);
    EXPECT_FLOAT_EQ(f().screen.low, low);
    EXPECT_FLOAT_EQ(f().price.top - f().price.range, low);
}

TEST_F(ChartPaintTest, StockWithoutBarsShowsOnlyTheFrame) {
    store.writeBars("2330", 1, zigzag(50, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    const QString typeLabel = w->chartTypeText();
    gChartType = 4;
    gCurCode = "1101";
    PaintChart();
    EXPECT_EQ(d().barCount, 0);
    EXPECT_EQ(w->chartTypeText(), typeLabel);
    EXPECT_EQ(at(f().edges.plotLeft, 735), colours()[5]);
    const int x1 = slotLeft(0, f().layout.pitch);
    EXPECT_EQ(at(x1 + 30, 4800), colours()[0]);
    EXPECT_EQ(w->pictureCanvas(1).BackColor, colours()[0]);
}

TEST_F(ChartPaintTest, UnknownCodeLeavesThePicture) {
    store.writeBars("2330", 1, zigzag(50, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    const QImage before = w->canvas().image().copy();
    const QString typeLabel = w->chartTypeText();
    gChartType = 1;
    gCurCode = "9999";
    PaintChart();
    gChartType = 0;
    EXPECT_EQ(w->canvas().image(), before);
    EXPECT_EQ(w->chartTypeText(), typeLabel);
    EXPECT_EQ(dialogs.last().text, "此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   ");
}

TEST_F(ChartPaintTest, SubPanelsRepaintOnlyTheBandUnderTheVolumes) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    rt::TwipsCanvas& g = w->canvas();
    g.BoxFill(20000, 2000, 20100, 2100, rt::QBColor(13));
    g.BoxFill(20000, 7000, 20100, 7100, rt::QBColor(13));
    gPanelType = 5;
    DrawSubPanels();
    EXPECT_EQ(at(20050, 2050), rt::QBColor(13));
    EXPECT_EQ(at(20050, 7050), colours()[0]);
    EXPECT_EQ(at(f().edges.plotLeft, 5130), colours()[5]);
    EXPECT_EQ(at(f().edges.plotRight + 30, 6340), colours()[5]);
    EXPECT_EQ(at(1115, 5370), colours()[6]);
    // The date axis marks the first bar on screen.
    int marked = 0;
    for (int x = 1151; x < 1151 + 300; x += 15)
        for (int y = 4900; y < 5100; y += 15)
            marked += at(x, y) != colours()[0];
    EXPECT_GT(marked, 0);
}

TEST_F(ChartPaintTest, EachPictureRunsOnItsOwn) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    std::swap(gPanelOrder[1][4], gPanelOrder[1][7]);
    std::vector<std::pair<int, int16_t>> calls;
    std::array<PicturePainter, 19> pictures;
    for (int k = 1; k <= 19; ++k) {
        pictures[size_t(k - 1)] = [&calls, k](rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t slot) {
            calls.push_back({k, slot});
            if (k == 3)
                rt::raise(rt::ErrOverflow);
            if (k == 12)
                throw std::runtime_error("broken");
        };
    }
    gIndVal[9][f().layout.firstBar] = 5;
    gIndVal[9][f().layout.firstBar - 1] = 7;
    w->canvas().BoxFill(20000, 7000, 20100, 7100, rt::QBColor(13));
    bool panel = false;
    w->drawSubPanelsWith(pictures, [&](rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {
        panel = true;
        rt::raise(rt::ErrDivByZero);
    });
    // The repaint runs the pictures in view (and the one publishing the
    // totals) in call order; the others run as the scroll bar brings them
    // into view, each once.
    auto scroll = w->findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_LT(calls.size(), 19u);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_TRUE(std::count(calls.begin(), calls.end(), std::make_pair(12, gPanelOrder[1][12])));
    auto scrollThrough = [&] {
        for (int v = 0; v <= scroll->maximum(); ++v)
            scroll->setValue(v);
        scroll->setValue(0);
    };
    scrollThrough();
    std::sort(calls.begin(), calls.end());
    ASSERT_EQ(calls.size(), 19u);
    for (int k = 1; k <= 19; ++k)
        EXPECT_EQ(calls[size_t(k - 1)], std::make_pair(k, gPanelOrder[1][k]));
    EXPECT_EQ(calls[3].second, 7);
    EXPECT_EQ(calls[6].second, 4);
    EXPECT_TRUE(panel);
    // The failures are named in the status line, each once, not in a box.
    EXPECT_EQ(w->statusText(), "指標圖 3 失敗：溢位；指標圖 12 失敗：broken；重繪失敗：除數為零")
        << w->statusText().toStdString();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(at(20050, 7050), colours()[0]); // the frame step still ran
    EXPECT_EQ(gIndVal[9][f().layout.firstBar], 0);
    EXPECT_EQ(gIndVal[9][f().layout.firstBar - 1], 7);
    std::swap(gPanelOrder[1][4], gPanelOrder[1][7]);

    // Without bars the pictures, the frame and the readout still run, the
    // panel kind does not.
    gCurCode = "1101";
    PaintChart();
    ASSERT_EQ(d().barCount, 0);
    calls.clear();
    panel = false;
    w->drawSubPanelsWith(pictures, [&](rt::TwipsCanvas&, const ChartData&, const ChartFrame&) { panel = true; });
    scrollThrough();
    EXPECT_EQ(calls.size(), 19u);
    EXPECT_FALSE(panel);

    EXPECT_FALSE(panelPainter(0));
    EXPECT_FALSE(panelPainter(13));
    EXPECT_TRUE(panelPainter(12));
}

// A picture out of view waits for the scroll bar; it then shows what a
// repaint with it in view shows.
TEST_F(ChartPaintTest, PicturesScrolledIntoViewShowWhatARepaintShows) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    std::vector<BarRecord> uneven = zigzag(260, 1131202, 80);
    for (size_t i = 0; i < uneven.size(); ++i)
        uneven[i].High += float(i % 5); // closes off the middle of the range
    store.writeBars("1101", 1, uneven);
    auto scroll = w->findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    ASSERT_GT(scroll->maximum(), 0);
    auto paint = [&](const char* code, int at) {
        scroll->setValue(at);
        gCurCode = QString::fromLatin1(code);
        PaintChart();
        return w->pictureCanvas(19).image().copy();
    };
    const QImage second = paint("1101", scroll->maximum());
    const QImage first = paint("2330", scroll->maximum());
    ASSERT_NE(first, second);
    EXPECT_EQ(paint("1101", 0), first); // not yet painted
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(w->pictureCanvas(19).image(), second);
    scroll->setValue(0);
}

// Ticking SAR lists the walk's log; a repaint keeps the list, the next
// stock's walk replaces it.
TEST_F(ChartPaintTest, SarLogListedAndReplacedWithTheStock) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    std::vector<BarRecord> uneven = zigzag(260, 1131202, 80);
    for (size_t i = 0; i < uneven.size(); ++i)
        uneven[i].High += float(i % 5);
    store.writeBars("1101", 1, uneven);
    const float saved = gSarParams[1][2];
    gSarParams[1][2] = 10;
    auto list = w->findChild<QListWidget*>(QStringLiteral("List1"));
    auto sar = w->findChild<QCheckBox*>(QStringLiteral("chkSAR"));
    auto shown = [&] {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    };
    auto walkOf = [&] {
        return ind::sarLog(ind::parabolicSar(d().span(), f().layout.firstBar, 10, gSarParams[1][0], gSarParams[1][1]));
    };
    gCurCode = QStringLiteral("2330");
    PaintChart();
    sar->click();
    const QStringList first = shown();
    EXPECT_EQ(first, walkOf());
    EXPECT_EQ(first.front().left(4), QStringLiteral("121:")); // from the first bar on screen
    QListWidgetItem* kept = list->item(0);
    PaintChart();
    EXPECT_EQ(list->item(0), kept);
    EXPECT_EQ(shown(), first);
    gCurCode = QStringLiteral("1101");
    PaintChart();
    EXPECT_EQ(shown(), walkOf());
    EXPECT_NE(shown(), first);
    sar->click();
    gSarParams[1][2] = saved;
}

TEST_F(ChartPaintTest, PicturesPaintedWithTheNetBuyingTotals) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    // 180 of the 300 bars on screen: the totals start at bar 121.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblVal_16"))->text(), QStringLiteral("180"));
    EXPECT_EQ(gInstSeries[1][120], 0);
    EXPECT_EQ(rt::fromQColor(w->pictureCanvas(3).pixelAt(f().edges.plotLeft - 15, f().rows.rowHeight * 3.0)), colours()[5]);
}

TEST_F(ChartPaintTest, BackgroundButtonSwitchesTheScheme) {
    store.writeBars("2330", 1, zigzag(100, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    EXPECT_EQ(at(600, 4000), rt::QBColor(0));
    w->cmdBaoTa_Click(0);
    EXPECT_EQ(colours()[0], rt::QBColor(15));
    EXPECT_EQ(at(600, 4000), rt::QBColor(15));
    EXPECT_EQ(at(f().edges.plotLeft, 735), rt::QBColor(4));
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(w->pictureCanvas(k).BackColor, rt::QBColor(15)) << k;
    for (int i = 0; i < 17; ++i) { // hidden ones too
        const QLabel* l = w->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i));
        EXPECT_EQ(rt::fromQColor(l->palette().color(QPalette::Window)), rt::QBColor(15)) << i;
    }
    EXPECT_EQ(rt::fromQColor(w->findChild<QLabel*>(QStringLiteral("Label1_0"))->palette().color(QPalette::WindowText)), colours()[3]);
    // The pictures are painted afresh on the new background, framed in the
    // new scheme's colour.
    EXPECT_EQ(rt::fromQColor(w->pictureCanvas(1).pixelAt(15, 15)), rt::QBColor(15));
    EXPECT_EQ(rt::fromQColor(w->pictureCanvas(1).pixelAt(f().edges.plotLeft - 15, f().rows.rowHeight * 3.0)), colours()[5]);
    EXPECT_EQ(w->stripColour(1), rt::QBColor(2));
    w->cmdBaoTa_Click(0);
    EXPECT_EQ(at(600, 4000), rt::QBColor(0));
    // Back on the dark background the pictures are still there, painted in
    // its colours.
    for (int k = 1; k < 20; ++k) {
        const QWidget* pic = w->findChild<QWidget*>(QStringLiteral("Pic_%1").arg(k));
        ASSERT_NE(pic, nullptr) << k;
        EXPECT_FALSE(pic->isHidden()) << k;
    }
    EXPECT_EQ(rt::fromQColor(w->pictureCanvas(1).pixelAt(15, 15)), rt::QBColor(0));
    EXPECT_EQ(rt::fromQColor(w->pictureCanvas(1).pixelAt(f().edges.plotLeft - 15, f().rows.rowHeight * 3.0)), colours()[5]);
}

TEST(ColorSchemes, Tables) {
    for (int16_t mode : {0, 1, 5, -2}) {
        const ColorScheme s = colorScheme(mode);
        EXPECT_EQ(s.chart[0], rt::QBColor(0)) << mode;
        EXPECT_EQ(s.chart[6], rt::RGB(37, 37, 37));
        EXPECT_EQ(s.chart[2], rt::QBColor(7));
        EXPECT_EQ(s.bar[3], rt::QBColor(12));
        EXPECT_EQ(s.lineA[6], rt::QBColor(14));
    }
    const ColorScheme white = colorScheme(-1);
    const int chart[9] = {15, 12, 9, 9, 0, 4, 7, 2, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(white.chart[i], rt::QBColor(chart[i])) << i;
    EXPECT_EQ(white.bar[0], rt::QBColor(2));
    EXPECT_EQ(white.lineA[5], rt::QBColor(5));
}

TEST(TextCells, Positions) {
    rt::TwipsCanvas g;
    const float cells[][4] = {{1, 1, 0, 480}, {22, 1, 0, 5520}, {21.5f, 3, 240, 5400}, {1.95f, 1, 0, 708}};
    for (const auto& c : cells) {
        MoveToCell(c[0], c[1], g);
        EXPECT_FLOAT_EQ(float(g.CurrentX), c[2]);
        EXPECT_FLOAT_EQ(float(g.CurrentY), c[3]);
    }
    MoveToRightCell(24, 26206, g);
    EXPECT_EQ(g.CurrentX, 26206);
    EXPECT_EQ(g.CurrentY, 6000);
}

TEST_F(ChartPaintTest, PressureSupportRedrawFromTheButtonAndTheStrip) {
    rt::ScriptedDialogs dialogs;
    store.writeBars("2330", 1, zigzag(11, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    const QImage painted = w->canvas().image().copy();
    auto doubleClick = [&] {
        QLabel* strip = w->findChild<QLabel*>(QStringLiteral("Label1_3"));
        ASSERT_TRUE(strip);
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), strip->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &e);
    };
    doubleClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("資料數不足 12 筆！   "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(w->canvas().image(), painted);

    // With enough bars the button draws the loaded levels without a
    // repaint; the strip's levels replace them until the next load.
    store.writeBars("2330", 1, zigzag(60, 1131202, 500));
    PaintChart();
    const float loaded = d().pressure[30];
    w->findChild<QPushButton*>(QStringLiteral("Toolbar_15"))->click();
    EXPECT_EQ(at(1151 + f().layout.bodyHalf, priceYReal(d().pressure[1], f().price)), rt::QBColor(10));
    doubleClick();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(d().pressure[30], loaded);
    EXPECT_FALSE(d().pressure.has(11));
    PaintChart();
    EXPECT_EQ(d().pressure[30], loaded);
}

// "壓力、支撐線" over a bar it cannot place: the failure ends the redraw and
// is told under the command's title; the candles drawn before it stay.
TEST_F(ChartPaintTest, PressureSupportRedrawTellsItsFailure) {
    auto bars = zigzag(60, 1131202, 500);
    bars[44].Open = 1e30f; // bar 45: an open far off any scale
    showWithoutAverages(bars);
    dialogs.boxes.clear();
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Toolbar_15")), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("壓/撐"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(dialogs.last().text, rt::describe(rt::ErrOverflow));
    // Rising bars: painted with wicks in the rising colour, redrawn in grey.
    const Candle before = candle(d().bars[31], 31 - f().layout.firstBar, f().layout, f().price, f().volStep);
    const Candle after = candle(d().bars[51], 51 - f().layout.firstBar, f().layout, f().price, f().volStep);
    ASSERT_TRUE(before.rising && after.rising);
    EXPECT_EQ(at(before.xm, before.yH), rt::QBColor(7)) << "redrawn as a plain candle";
    EXPECT_EQ(at(after.xm, after.yH), colours()[1]) << "the candles stop at the failing bar";
}

// A failure that is not the program's own (out of memory, a library's) ends
// the redraw as the program's own do: told under the command's title, what
// was drawn before it stays.
TEST_F(ChartPaintTest, PressureSupportRedrawTellsFailuresOfEveryKind) {
    showWithoutAverages(zigzag(60, 1131202, 500));
    const std::bad_alloc outOfMemory;
    const std::runtime_error libraryFailure("stamp cache lost");
    const struct {
        const char* what;
        std::function<void()> fail;
        QString told;
    } cases[] = {
        {"out of memory", [&] { throw outOfMemory; }, rt::escapedFailureText(&outOfMemory)},
        {"a library's failure", [&] { throw libraryFailure; }, rt::escapedFailureText(&libraryFailure)},
    };
    // The wicks of a rising bar: drawn in its colour, redrawn in grey.
    const Candle c = candle(d().bars[41], 41 - f().layout.firstBar, f().layout, f().price, f().volStep);
    ASSERT_TRUE(c.rising);
    const auto greyWick = [&] {
        int grey = 0;
        for (double y = std::min(c.yH, c.yL); y <= std::max(c.yH, c.yL); y += rt::twipsPerPixel())
            grey += at(c.xm, y) == rt::QBColor(7);
        return grey;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PaintChart();
        ASSERT_EQ(greyWick(), 0);
        w->setLoadedLevelsRedraw([&](rt::TwipsCanvas& g, const ChartData& data, const ChartFrame& frame) {
            RedrawPressureSupport(g, data, frame, PressureLevels::Loaded);
            k.fail();
        });
        dialogs.boxes.clear();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Toolbar_15")), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("壓/撐"));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(dialogs.last().text, k.told);
        EXPECT_GT(greyWick(), 0) << "the candles drawn before it stay";
    }
    w->setLoadedLevelsRedraw({});
}
