#include "chart/subpanels.h"
#include "chart/geometry.h"
#include "chart/paint.h"
#include "chart/skip.h"
#include "chart/switch_panels.h"
#include "chartwin/Form2.h"
#include "chartwin/layout.h"
#include "core/globals.h"
#include "panels/pictures.h"

#include <algorithm>

QString gPanelText[7];

const std::array<PicturePainter, 19>& picturePainters() {
    // The KD painters read their period cell when they run, so the table is
    // the same for every repaint.
    static const std::array<PicturePainter, 19> painters{
        DrawMarginPic,     DrawForeignHoldPic, DrawRsiPic,
        [](int16_t s) { DrawKdPic(s, gOscPeriods[gPeriod][2]); },
        DrawBiasPic,       DrawMacdPic,        DrawWilliamsPic,   DrawDayTradePic,
        DrawTurnoverPic,   DrawMtmPic,         DrawOscPic,        DrawForeignNetPic,
        DrawDealerNetPic,  DrawTrustNetPic,    DrawInstNetPic,    DrawDmiPic,
        DrawVrPic,
        [](int16_t s) { DrawKdPic(s, gOscPeriods[gPeriod][5]); },
        DrawMidPricePic,
    };
    return painters;
}

std::function<void()> panelPainter(int16_t kind) {
    static void (*const kinds[13])() = {nullptr,           DrawMarginPanel,   DrawForeignHoldPanel, DrawRSIPanel,
                                        DrawKDPanel,       DrawBiasPanel,     DrawMACDPanel,        DrawWilliamsPanel,
                                        DrawDayTradePanel, DrawTurnoverPanel, DrawMTMPanel,         DrawOSCPanel,
                                        DrawVolumeTradesPanel};
    if (kind < 1 || kind > 12)
        return {};
    return kinds[kind];
}

void DrawPanelFrame(rt::TwipsCanvas& g) {
    g.BoxFill(1, 4870, g.widthTwips(), 9000, gChartColors[0]);
    g.Box(gPlotLeft, 5130, gPlotRight + 30, 6340, gChartColors[5]);
    for (int i = 1; i <= 4; ++i)
        g.Line(1110, 5130 + 240 * i, gPlotRight + 30, 5130 + 240 * i, gChartColors[6]);
    for (int row = 8; row <= 12; ++row)
        std::fill(gIndVal[row] + std::max<int>(gFirstBar, 0), gIndVal[row] + gMaxBars + 1, 0.0f);
    SetForeColor(gChartColors[4], g);
    for (const DateMark& m : dateMarks(gBars.data(), gFirstBar, gBarCount, gPeriod)) {
        g.CurrentX = slotLeft(m.slot, gBarPitch);
        g.CurrentY = 4900;
        g.Print(m.text);
    }
}

void drawSubPanelsWith(const std::array<PicturePainter, 19>& pictures, const std::function<void()>& panel) {
    Form2& w = chartWindow();
    rt::TwipsCanvas& g = w.canvas();
    SetForeColor(gChartColors[4], g);
    for (int k = 1; k <= 19; ++k)
        skipFailing([&] { pictures[size_t(k - 1)](gPanelOrder[1][k]); });
    skipFailing([&] { DrawPanelFrame(g); });
    if (gBarCount > 0 && panel)
        skipFailing(panel);
    SetQBForeColor(11, g);
    skipFailing([&] { w.Form_MouseMove(0, 0, gLastBarX, 100); });
}

void DrawSubPanels() { drawSubPanelsWith(picturePainters(), panelPainter(gPanelType)); }
