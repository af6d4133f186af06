#pragma once
// What the main window asks of the chart window. Tests put recorders in.
#include <QString>
#include <functional>

struct ChartLink {
    // The chart command: brings up the chart window when it is loaded,
    // otherwise opens it on the whole stock list with the first stock.
    std::function<void()> openOnStockList;
    // Link tool 16: the chart window maximised with the stock box's text as
    // its only entry, selected, legend drawn and repainted.
    std::function<void(const QString& item)> openOnItem;
};

// The link in use (the chart window's own functions unless replaced).
ChartLink& chartLink();
