#pragma once
// Loading one stock's bars of the current period into the shared bar table,
// and the series derived from them once per load.
#include "core/globals.h"

#include <QString>
#include <array>
#include <cstdint>

// --- Program-wide values the loader fills. ---

// The listed-market index "0000" bar of the same date as gBars(i) while the
// chart's index overlay is ticked; all-zero records otherwise.
extern std::array<BarRecord, gMaxBars + 1> gIndexBars;
// Running totals of institutional net buying over the bars on screen (rows
// 1..4: foreign, trust, dealer, the three together) and their minimum (0)
// and maximum (1) per row. Cleared by every load, filled by the foreign
// net-buying picture.
extern double gInstSeries[5][gMaxBars + 1];
extern double gInstExtremes[5][2];
// The current stock's record of the stock list file, and the bases of the
// margin usage (MarginCeiling / 100) and turnover (Capital * 100) percentages.
extern StockInfoRecord gInfo;
extern float gMarginBase;
extern float gTurnoverBase;
// Index of the current stock in the stock table; below 1 when the last load
// found nothing.
extern int16_t gCurStock;
// The moving-average periods of the last load (1..6; with the Bollinger band
// element 2 is the band's period and the others are 0).
extern int16_t gMAPeriodsNow[7];
// The chart style 0..5 ("Ｋ線", "寶塔線", "新三價線", "傻瓜線", "操盤線",
// "美國線"); styles 3 and 4 rework the loaded bars.
extern int16_t gChartType;

// Loads the current period's bars of a stock (found by LookupStock, which may
// rewrite the text) and derives its series. Failures while reading end the
// load where they happen and pass to the caller; a damaged bar file is shown
// and loads as a file without bars.
void LoadStockBars(QString& code);

// --- The steps of a load, as functions of their inputs. ---

// A bar file read whole: its header record and its bars oldest first in
// bars[1..count] (the rest blank).
struct BarRing {
    BarRecord header{};
    int count = 0;
    std::array<BarRecord, gMaxBars + 1> bars{};
};

// Reads a bar file in one go. A missing file is created empty and, like an
// empty one, holds no bars. A header whose count exceeds 480 or whose slots
// lie outside 1..480 raises "Damaged file: <path>".
void readBarRing(const QString& path, BarRing& ring);

// The unfinished week or month made of the daily bars newer than `last` (the
// newest stored week or month bar): opens with the first of them, closes with
// the newest, highest High, lowest Low, summed volume, trades and net buying;
// the newest day's other fields. False when no daily bar is newer than `last`.
bool buildLiveBar(const BarRing& daily, const BarRecord& last, BarRecord& live);

// Takes a daily bar that lies before the period bar's days into it: its Open,
// the higher High and lower Low, and the sums of Volume, Trades, DayTradeVol
// and the three net-buying figures; the period keeps its date and the rest.
void mergeEarlierDay(BarRecord& period, const BarRecord& day);

// Fills index[1..count] with the bar of the same date from the index bars
// (oldest first, both), all-zero where the index has none.
void matchIndexBars(const BarRecord* bars, int count, const BarRing& index, BarRecord* out);

// Rewrites bars 2..count in place for styles 3 (傻瓜線, averaged close) and 4
// (操盤線, real close); any other style leaves them.
void rewriteStyleBars(BarRecord* bars, int count, int chartType);

// Pressure and support lines of bars 1..count. Normal mode: the close plus
// and minus the distance from the Low to the tick-snapped bar mean;
// alternative mode: the bar's middle and a third of the way from Low to Close.
void pressureSupport(const BarRecord* bars, int count, bool altMode, float* pressure, float* support);

// Moving average of values[1..count] over `period` bars into out[period..count]
// with a sliding single-precision sum; false (out untouched) for a period
// below 1 or above count.
bool movingAverage(const float* values, int count, int period, float* out);

// Bollinger band over `period` closes with `multiple` standard deviations;
// a variance that rounding pushes below 0 counts as 0. False (nothing
// written) for a period below 1 or above count.
bool bollingerBand(const float* closes, int count, int period, float multiple, float* upper, float* middle,
                   float* lower);

// The derivation step of the load over gBars(1..gBarCount): style bars,
// pressure and support, the RangeBar's Close, the price averages or the band
// (as `bollinger` says) and the volume averages.
void DeriveSeries(bool bollinger);
