/*
 * Builds stock-list items and hands a list over to the chart window. ChartListHandOff applies the
 * caller's period, browse list, reference date and selection in that order, then repaints as asked
 * and brings the window forward. OpenChartOnStockList reuses a window already loaded, and
 * otherwise builds the whole list from the global stock tables.
 */
#include "chartwin/handoff.h"
#include "chart/paint.h"
#include "chartwin/chart_window.h"
#include "core/globals.h"
#include "runtime/text.h"


QString browseItemCode(const QString& item) {
    QString code = item.left(6);
    for (qsizetype i = 0; i < code.size(); ++i) {
        // Any code point above 0x7F ends the code, so "2330  " followed by a name gives "2330"
        // after trimming.
        if (code.at(i).unicode() > 0x7F) {
            code.truncate(i);
            break;
        }
    }
    return rt::trim(code);
}

QString stockListItem(int n) {
    return rt::padRight(rt::rtrim(gStockCodes[size_t(n)]), 6) + rt::rtrim(gStockNames[size_t(n)]);
}

void ChartListHandOff(const ChartHandOff& h) {
    // The window exists before the caller's period is set: loading it
    // starts on the day chart.
    ChartWindow& w = chartWindow();
    if (h.period >= 1 && h.period <= 3)
        gPeriod = h.period;
    w.setBrowseList(h.items);
    if (h.tag)
        w.setReferenceDate(*h.tag);
    // A pick outside the list selects nothing and keeps the window's current item.
    if (h.pick >= 0 && h.pick < h.items.size())
        w.setListIndex(h.pick);
    if (h.repaint == ChartHandOff::LegendAndPaint)
        DrawPriceLegend(w.canvas(), w.data(), w.frame());
    if (h.repaint != ChartHandOff::None)
        w.paintChart();
    w.showMaximized();
    w.raise();
    w.activateWindow();
}

void OpenChartOnStockList() {
    if (ChartWindow* w = loadedChartWindow()) {
        w->showMaximized();
        w->raise();
        w->activateWindow();
        return;
    }
    ChartHandOff h;
    // The stock tables run from 1 to gStockCount; pick stays 0, so the first stock is shown.
    for (int i = 1; i <= gStockCount; ++i)
        h.items << stockListItem(i);
    ChartListHandOff(h);
}
