#pragma once
// Writing a date's chip-data texts from Down into the daily bars of every
// stock and of the two market indexes, and bringing capital, margin ceiling
// and market of the stock list up to date from the issued-share counts.
#include "datafeed/chip_dates.h"

#include <QString>
#include <QStringList>
#include <functional>

// The seven merges of a date, in their order: stage caption and text suffix.
struct ChipStage {
    const char* caption; // "轉上市資券"
    const char* suffix;  // "-C1.txt"
    const char* title;   // of its failure message: "轉市資券"
};
extern const ChipStage kChipStages[7];

struct ChipMergeResult {
    enum Outcome {
        Merged,  // at least one text was there and was written
        NoData,  // none of the date's texts is in Down
        Refused, // a text is not sound: nothing of the date was written
    } outcome = NoData;
    int barsWritten = 0;
    QStringList texts;   // the texts merged ("1050429-C1.txt", ...)
    QString failure;     // Refused: what is wrong, naming the file and line
    QString failureTitle;
    QStringList damaged; // bar files that could not be read or written (skipped)
    QStringList leftOut; // rows of the texts that could not be read, each named (skipped)
};

struct ChipMergeProgress {
    std::function<void(const QString& caption)> stage; // before each of the seven merges
    std::function<void()> yield;                       // now and then while bars are written
};

// Merges the texts of one date. Every text is read and checked before the
// first bar is touched, so a date with an unsound text changes nothing; a
// row that cannot be read is left out and named, the rest merged.
// Merging a date again writes the same values again.
ChipMergeResult mergeChipDate(const ChipDate& date, const ChipMergeProgress& progress = {});

// The capital update from the date's "-F1.txt" (listed), "-F2.txt" (OTC)
// and "-F3.txt" (emerging) lists: every stock named gets that list's market;
// one whose capital changed by more than 0.004 also gets the new capital and
// margin ceiling and a line of the returned change list. The stock list file
// is replaced whole and the stock table reloaded.
QStringList UpdateCap(const QString& dateText);

// A line of the change list: code, name, new capital, change, percent, market.
QString capitalChangeLine(const QString& code, const QString& name, float oldCapital, float newCapital, int market);
