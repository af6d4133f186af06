#pragma once
// The loaded stock as a value: its bars of one period, the index bars of
// the same dates, its record of the stock list file and the series derived
// once per load. Built from its inputs by loadChartData; every painter
// reads it and none changes it.
#include "core/globals.h"
#include "indicators/moving_average.h"
#include "indicators/price_lines.h"
#include "indicators/series.h"

#include <QString>
#include <cstdint>
#include <vector>

// What a load depends on besides the stock and the period.
struct ChartOptions {
    bool bollinger = false;     // the band in place of the price averages
    bool indexOverlay = false;  // load the listed-market index bars too
    int16_t chartType = 0;      // styles 3 and 4 rework the bars
    bool altMode = false;       // the alternative indicator mode
};

struct ChartData {
    int16_t stock = 0;  // index in the stock table; 0 none
    int16_t period = 1; // 1 day, 2 week, 3 month
    StockInfoRecord info;
    float marginBase = 0;   // MarginCeiling / 100
    float turnoverBase = 0; // Capital * 100

    // Bars 1..barCount oldest first. Element 0 is the range record: the
    // bar file's header slots, with High, Low and Volume the extremes of
    // every loaded bar and Close the close of bar 1.
    int16_t barCount = 0;
    std::vector<BarRecord> bars;
    // With the index overlay: the "0000" bar of each bar's date (blank
    // where the index has none), same numbering; empty otherwise.
    std::vector<BarRecord> indexBars;

    // Derived series over bars 1..barCount.
    bool bollinger = false;
    ind::Series priceMA[7];   // 1..6, without the band
    ind::Bollinger band;      // with it
    ind::Series volumeMA[5];  // 1..4
    ind::Series pressure, support;
    // The average periods of this load: 1..6 without the band; with it
    // element 2 is the band's period and the others 0.
    int16_t maPeriods[7] = {};

    // A bar file whose header is damaged loads without bars, one with bars
    // of no date with those bars missing (readBarRing); this is its failure
    // text for the window to show.
    QString damagedFile;

    // Bars 1..barCount as checkBars found them (ind::checkedSpan): which
    // figures some bar may hold unsound, found once, so that every series
    // of a repaint on sound bars passes over none without looking at each
    // bar. No bars until they are checked.
    ind::BarSpan checked;

    // The bars as the series read them: the checked span over this data's
    // own table, which a copy of the data holds too.
    ind::BarSpan span() const { return checked.sameBarsIn(bars.data()); }
    const BarRecord& range() const { return bars[0]; }
    QString code() const;     // without its padding
    QString boxText() const;  // the code padded to six, then the name
    QString caption() const;  // the period's word, then boxText
};

// Loads the bars of stock `stock` (an index in the stock table) for a
// period 1..3 and derives its series. A missing bar file is left empty and
// holds no bars; the index and daily files that only add to the chart count
// as empty when damaged, and their bars of no date match no bar. Other read
// failures pass to the caller.
ChartData loadChartData(int16_t stock, int16_t period, const ChartOptions& options);

// Checks bars 1..barCount of `d` for the figures some bar holds unsound
// (ChartData::checked), once the bars are final.
void checkBars(ChartData& d);

// The derivation step over bars already in `d`: style bars, the figures
// some bar holds unsound (checkBars), pressure and support, the range
// record's Close, the price averages or the band, and the volume averages.
void deriveSeries(ChartData& d, const ChartOptions& options);

// The chart style 0..5 ("Ｋ線", "寶塔線", "新三價線", "傻瓜線", "操盤線",
// "美國線") the chart window shows.
extern int16_t gChartType;

// Index of the stock of the last LoadStockBars; below 1 when it found none.
extern int16_t gCurStock;

// Looks the text up (LookupStock may rewrite it), loads the stock into
// `into` and shows what went wrong: an unknown code, a damaged bar file
// (once: loading the damaged file `into` already holds says nothing again).
// `into` is left empty while the load runs, so a failure that passes on
// leaves no half-loaded stock behind. The stock index is in gCurStock.
void LoadStockBars(QString& code, int16_t period, const ChartOptions& options, ChartData& into);
