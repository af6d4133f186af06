#pragma once
// The trade-plan sheet: two lines of reference prices per stock of a scope
// (mid prices of the newest and previous daily, weekly and monthly bars,
// the newest day's close, range and volume).
#include <QString>
#include <QStringList>
#include <functional>

// "操盤表-操盤線.csv" in the program folder.
QString tradePlanPath();

struct TradePlan {
    QStringList lines;   // the whole sheet, the closing empty line included
    QStringList leftOut; // codes of the scope that have no lines
};

// Builds the sheet for the scope's codes in order. A code the stock table
// does not hold, or whose daily, weekly or monthly bar file is missing or
// damaged, is left out and named in leftOut. Raises a failure when the
// calendar stock has no daily bar. progress(i) runs after each code.
TradePlan buildTradePlan(const QStringList& scope, const std::function<void(int)>& progress = {});

// Replaces the sheet whole.
void writeTradePlan(const TradePlan& plan);
