#include "chart/subpanels.h"
#include "chart/geometry.h"

#include <algorithm>

QString gPanelText[7];
double gPanelCaptionRight[6] = {};

PanelPainter panelPainter(int16_t kind) {
    // Entry 0 is null so that a kind indexes its painter directly; the range check keeps the
    // lookup inside the 13 entries.
    static const PanelPainter kinds[13] = {nullptr,           DrawMarginPanel,   DrawForeignHoldPanel, DrawRSIPanel,
                                           DrawKDPanel,       DrawBiasPanel,     DrawMACDPanel,        DrawWilliamsPanel,
                                           DrawDayTradePanel, DrawTurnoverPanel, DrawMTMPanel,         DrawOSCPanel,
                                           DrawVolumeTradesPanel};
    if (kind < 1 || kind > 12)
        return nullptr;
    return kinds[kind];
}

void DrawPanelFrame(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const rt::ColorRef* c = f.colours.chart;
    const int right = f.edges.plotRight + 30;
    g.BoxFill(1, 4870, g.widthTwips(), 9000, c[0]);
    g.Box(f.edges.plotLeft, 5130, right, 6340, c[5]);
    for (int i = 1; i <= 4; ++i)
        g.Line(1110, 5130 + 240 * i, right, 5130 + 240 * i, c[6]);
    // The fill runs through index gMaxBars inclusive, and a negative first bar starts the fill at
    // 0.
    for (int row = 8; row <= 12; ++row)
        std::fill(gIndVal[row] + std::max<int>(f.layout.firstBar, 0), gIndVal[row] + gMaxBars + 1, 0.0f);
    std::fill(std::begin(gPanelCaptionRight), std::end(gPanelCaptionRight), 0.0);
    SetForeColor(c[4], g);
    for (const DateMark& m : dateMarks(d.bars.data(), f.layout.firstBar, d.barCount, d.period)) {
        g.CurrentX = slotLeft(m.slot, f.layout.pitch);
        g.CurrentY = 4900;
        g.Print(m.text);
    }
}
