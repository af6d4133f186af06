/*
 * Builds the ChartFrame for one repaint. It copies the window's edges, rows and colours, then
 * derives the bar layout, the on-screen range, and the price and volume scales in turn, each from
 * the one before.
 */
#include "chart/chart_frame.h"

int32_t ChartFrame::lastBarX(int barCount) const {
    return slotLeft(barCount - layout.firstBar, layout.pitch) + layout.bodyWidth;
}

ChartFrame makeChartFrame(const ChartData& d, const PlotEdges& edges, const PictureRows& rows, int16_t barsShown,
                          const ColorScheme& colours, double tpp) {
    ChartFrame f;
    f.edges = edges;
    f.rows = rows;
    f.colours = colours;
    // Without bars the frame keeps its default layout and scales.
    if (d.barCount < 1)
        return f;
    f.layout = barLayout(edges.plotWidth, barsShown, d.barCount, tpp);
    f.screen = screenRange(d.bars.data(), f.layout.firstBar, d.barCount, barsShown, d.range());
    f.visRange = f.screen.high - f.screen.low;
    if (f.visRange == 0)
        f.visRange = 1;
    f.price = priceScale(f.screen.high, f.screen.low);
    f.volTop = volumeTop(f.screen.volume);
    // A largest on-screen volume of 1200 gives volTop 1250 and a step of 250.
    f.volStep = f.volTop / 5;
    return f;
}
