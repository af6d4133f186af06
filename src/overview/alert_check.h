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

// The text a preset button writes (buttons 0..23: stop-loss -4 % .. -20 %,
// take-profit 4 % .. 20 %, low volume 0.1 .. 0.9 and high volume 1.5 .. 8
// times the base; the first button of each column writes "0").
QStringList alertPresetCaptions();
QString alertPresetText(int button, double basePrice, double baseVolume);
// Which value box a preset button sets (2..5).
inline int alertPresetBox(int button) { return 2 + button / 6; }

// The chart's browse list from a double-click on a grid row (1-based; 0 is
// the heading row). The all-stocks grid hands over its rows up to the
// clicked one + 19 and picks the clicked one (the first for the heading);
// the hits grid hands over its rows that name a stock and picks the clicked
// one (the first when the clicked one was left out; none for the heading).
struct AlertChartPick {
    QStringList items;
    int pick = -1;
};
AlertChartPick allRowsPick(const QStringList& stockTexts, int clickedRow);
AlertChartPick hitRowsPick(const QStringList& stockTexts, int clickedRow);
