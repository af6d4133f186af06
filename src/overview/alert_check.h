#pragma once
// The alert check: every alert line against its stock's newest daily bar.
// A plain function of the list, today's date and a bar reader; the window
// shows its cells and the messages of the bars it could not read.
#include "core/tick.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

inline constexpr int kAlertColumns = 14;
// The heading row of both grids.
QStringList alertHeadings();
// Column widths in twips.
int alertColumnWidth(int column);

struct AlertCell {
    QString text;
    int back = -1; // palette colour, -1 the grid's own
    int fore = -1;
    bool left = false;
};

struct AlertRow {
    std::array<AlertCell, kAlertColumns> cells;
    QString code;     // the stock, trailing blanks removed
    bool hit = false;
};

struct AlertBarProblem {
    QString code;
    QString text;
    int style = 0;
};

struct AlertCheckResult {
    std::vector<AlertRow> rows; // one per list line
    std::vector<int> hitRows;   // indexes into rows, in list order
    std::vector<AlertBarProblem> problems;
    int hits() const { return int(hitRows.size()); }
};

using NewestBarReader = std::function<NewestBar(const QString& code)>;

// Text shown in 收盤 for a stock without a readable newest bar.
QString noDataText();

AlertCheckResult runAlertCheck(const QStringList& lines, const QDate& today,
                               const NewestBarReader& read = readNewestDailyBar);
