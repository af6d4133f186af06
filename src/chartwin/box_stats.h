#pragma once
// The range statistics of a box drawn over the chart: the bars between its
// two edges, their dates, average close, total and average volume, the
// change of the margin, short and foreign-holding balances, highest High
// and lowest Low, and the lines printed under the box.
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <array>

struct BoxStats {
    int first = 0, last = 0, days = 0;
    QString caption;                 // days followed by "天"
    std::array<QString, 8> values;   // first date, last date, average close,
                                     // total volume, average volume, margin,
                                     // short and foreign-holding changes
    int marginSign = 0, shortSign = 0, foreignSign = 0; // of the changes as shown
    float highest = 0, lowest = 0;
    QStringList printed;             // the block printed under the box: its
                                     // rows from the third on are a caption to
                                     // its colon, then a figure
};

// Bars a..b in either order (1-based; capped at the table's capacity and at
// count). On the listed-market index "0000" the margin change is scaled by
// 1000 and the short change by 100.
BoxStats boxStats(const BarRecord* bars, int count, int a, int b, bool listedIndex);

// The rows of the printed block (twips from the top of the statistics pane).
inline constexpr int kBoxPrintRows[10] = {60, 285, 555, 780, 1005, 1230, 1455, 1725, 1950, 2175};
