#pragma once
// The screening engine: one period's screening of a list of candidate codes.
// A plain function of a snapshot of its inputs (the candidates, the search
// values, the settings row, the stock records) and of the bar files; it
// shows nothing and yields nothing (the caller's progress callback decides).
#include "screening/condition_table.h"
#include "screening/screening_context.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace screening {

// The stock records of "info.orv", read once for a whole search, found by code.
class StockRecords {
public:
    StockRecords() = default;
    explicit StockRecords(std::vector<StockInfoRecord> records);
    // Reads the stock list file (gInfoFile).
    static StockRecords load();
    // The record of a code (trailing blanks ignored); nullptr when absent.
    const StockInfoRecord* find(const QString& code) const;

private:
    std::vector<StockInfoRecord> records_;
    QHash<QString, int> index_;
};

// What the calendar stock "0050" says about a period: its newest bar, the
// reference date for a number of bars back, and whether the newest bars
// carry chip data.
struct CalendarState {
    int count = 0;        // bars in its file
    BarRecord newest;     // the newest bar: the date every candidate must end on
    QString referenceDate; // of the bar `barsBack` places before the newest: yyyMMdd
    int chipShift = -9;   // 0 newest bar, -1 the one before, -9 neither has chip data
};
// Nothing when the file is missing or holds no bars; a damaged file is a
// failure. barsBack must lie in 0 .. count - 1.
std::optional<CalendarState> readCalendar(int period, int barsBack);

// The date of a bar as the reference label shows it: the ROC year, then
// month and day in two digits each (1031201; six digits before year 100).
QString referenceDateText(const BarRecord& bar);

struct EngineInput {
    QStringList candidates;       // codes, each once
    int period = 1;               // 1 day, 2 week, 3 month
    int barsBack = 0;             // the reference bar's distance from each stock's newest bar
    bool partialBar = true;       // week and month: add a bar of the days after the newest
    int prevDayOnly = 0;          // d of the consecutive-bars conditions
    SearchValues values;          // chosen slots and their scaled values
    PeriodSettings settings;      // the settings row of the period
    const StockRecords* stocks = nullptr;
    // The blocks to run; the program's own when null (tests put in their own).
    const std::array<ConditionBlock, kSlotCount + 1>* blocks = nullptr;
};

struct EngineResult {
    QStringList passing;   // the candidates that pass, in candidate order
    QString referenceDate; // the calendar stock's reference date
    int chipShift = -9;
    bool cancelled = false;
};

// Called after each candidate with the number done and the total; returning
// false ends the run (cancelled, nothing passes).
using EngineProgress = std::function<bool(int done, int total)>;

// One period's screening. A candidate passes when its bar file ends on the
// calendar stock's newest date, its reference bar lies beyond the period of
// price line 2, and every chosen block passes it. A missing or damaged bar
// file, or any failure while testing a stock, drops that stock; no file is
// created. With chipShift -9 (no chip data at the calendar stock's newest
// two bars) the chip conditions let every stock pass. Without the calendar
// stock's bars nothing runs: a failure.
EngineResult FindStart(const EngineInput& in, const EngineProgress& progress = {});

// The per-stock part, for tests and the benchmark: the bars of one stock
// (bars[1..n]) tested at r. Computes the series the chosen slots read into
// `values` and runs the blocks.
struct StockTest {
    const BarRecord* bars = nullptr;
    int n = 0;
    int r = 0;
    const StockInfoRecord* info = nullptr;
};
bool passesBlocks(const StockTest& stock, const EngineInput& in, const SeriesNeeds& needs, int maCount,
                  int chipShift, ScreenValues& values);

// Fills `values` with the series of one stock at r (what `needs` asks for)
// and gives the span of bars 1..r they read, checked once in the figures
// they read (ind::kScreenSpanFigures), for the blocks that run a series
// further back.
ind::BarSpan computeSeries(const BarRecord* bars, int r, const PeriodSettings& s, const SeriesNeeds& needs,
                           ScreenValues& values);

} // namespace screening
