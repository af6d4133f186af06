#pragma once
// Opening the chart window on a list of stocks.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The code of a browse-list item: its six-character code column up to the
// first double-byte character, outer blanks removed. A name that begins with
// ASCII letters stays out of the code.
QString browseItemCode(const QString& item);

// Stock n of the stock table as an item of a stock list (the chart window's
// browse list, the main window's stock box): the code padded to six
// characters and the name without trailing blanks.
QString stockListItem(int n);

// One hand-over to the chart window: the items (code padded to six
// characters, then the name), the one to show, and what the caller has of
// the period, the reference date and the repaint after the selection.
struct ChartHandOff {
    QStringList items;
    int pick = 0;
    int16_t period = 0;            // 1..3 to set it; 0 keeps the current one
    std::optional<QString> tag{};  // the screening's reference date
    enum Repaint { None, Paint, LegendAndPaint } repaint = None;
};

// Creates the window when needed, replaces its browse list, selects the item
// to show (which paints it), repaints as asked and shows it maximised.
void ChartListHandOff(const ChartHandOff& h);

// The chart command of the main window: brings up the chart window when it
// is loaded, otherwise opens it on the whole stock list with the first stock.
void OpenChartOnStockList();
