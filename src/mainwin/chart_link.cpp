/*
 * Builds the link once on first use: the stock-list opener, and a hand-off of one item, picked,
 * with legend and repaint.
 */
#include "mainwin/chart_link.h"
#include "chartwin/handoff.h"

ChartLink& chartLink() {
    static ChartLink link{
        [] { OpenChartOnStockList(); },
        [](const QString& item) {
            ChartHandOff h;
            h.items = QStringList{item};
            h.pick = 0;
            h.repaint = ChartHandOff::LegendAndPaint;
            ChartListHandOff(h);
        },
    };
    return link;
}
