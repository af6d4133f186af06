#pragma once
// Reading a stock's bar files for a chart: the ring read whole, the
// unfinished week or month, the index bars of the same dates.
#include "core/globals.h"

#include <QString>
#include <array>
#include <cstdint>

// --- The steps of a load that read the files. ---

// A bar file read whole: its header record and its bars oldest first in
// bars[1..count] (the rest blank).
struct BarRing {
    BarRecord header{};
    int count = 0;
    // How many of the bars hold no date (left without figures).
    int undated = 0;
    std::array<BarRecord, gMaxBars + 1> bars{};
};

// Reads a bar file in one go. A missing file, like an empty one, holds no
// bars. A header whose count exceeds 480 or whose slots lie outside 1..480,
// or dated bars that do not rise, raise "檔案損毀：<path>". A bar of no date
// (BarRecord::holdsDate: a damaged day or month byte) keeps its slot, since
// the ring still says where it stood, but not a figure: it becomes a missing
// bar (missingBar), so that it costs only itself.
void readBarRing(const QString& path, BarRing& ring);

// The same read into table[1 .. count] of a table of gMaxBars + 1 records,
// for a caller that keeps the bars there: the records after the count are
// left as they were. Fills header and undated as readBarRing does and
// returns the count.
int readBarTable(const QString& path, BarRecord& header, BarRecord* table, int& undated);

// A bar of no date as the chart takes it: its stored date kept, every
// figure no number (not sound: core/sound_figures.h), so that it is left
// out of every scale and series and drawn as missing.
void makeMissingBar(BarRecord& bar);

// The unfinished week or month made of the daily bars newer than `last` (the
// newest stored week or month bar): opens with the first of them, closes with
// the newest, highest High, lowest Low, summed volume, trades and net buying;
// the newest day's other fields. Daily bars of no date are passed over. False
// when no daily bar is newer than `last`, or `last` holds no date (which days
// it took in cannot be told).
bool buildLiveBar(const BarRing& daily, const BarRecord& last, BarRecord& live);

// The range record of a load (bar 0 of the table): the file's header record
// with High the highest High, Low the lowest Low and Volume the largest
// Volume of the bars (bars[0 .. count - 1]); without bars High 0, Low 30000
// and Volume 0. The first bar sets the start, so a Low above 30000 is kept.
// A bar whose prices are not all sound (core/sound_figures.h) is left out of
// High and Low, one whose volume is not out of Volume.
BarRecord rangeRecord(const BarRecord& header, const BarRecord* bars, int count);
// A further bar (the live bar) taken into the range.
void takeIntoRange(BarRecord& range, const BarRecord& bar);

// Takes a daily bar that lies before the period bar's days into it: its Open,
// the higher High and lower Low, and the sums of Volume, Trades, DayTradeVol
// and the three net-buying figures; the period keeps its date and the rest.
void mergeEarlierDay(BarRecord& period, const BarRecord& day);

// Fills index[1..count] with the bar of the same date from the index bars
// (oldest first, both), all-zero where the index has none or the bar holds
// no date; an index bar of no date matches none.
void matchIndexBars(const BarRecord* bars, int count, const BarRing& index, BarRecord* out);
