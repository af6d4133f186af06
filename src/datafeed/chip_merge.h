#pragma once
// Writing a date's chip-data texts from Down into the daily bars of every
// stock and of the two market indexes, and bringing capital, margin ceiling
// and market of the stock list up to date from the issued-share counts.
#include "datafeed/chip_dates.h"
#include "datafeed/daily_convert.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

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
        // The bar folder took no more: its disk is full, no bar could be
        // written for want of permission, or what was written could not be
        // made to survive a power loss (a failed sync). The date is not
        // done; bars written before the stop stay written.
        Unwritable,
    } outcome = NoData;
    int barsWritten = 0;
    QStringList texts;   // the texts merged ("1050429-C1.txt", ...)
    // Refused: what is wrong, naming the file and line; Unwritable: the
    // cause, naming the folder ("磁碟空間不足：<folder>").
    QString failure;
    QString failureTitle;
    QStringList damaged; // bar files that could not be read or written (skipped), each named
    // Daily files found holding bars of no date and made whole, the date's
    // figures written into them: not counted in barsWritten.
    std::vector<WholeDailyFile> madeWhole;
    QStringList leftOut; // rows of the texts that could not be read, each named (skipped)
    // Merged with no bar written because the store holds no daily bar of
    // the date: why, naming the date ("日線檔沒有 1031128 的資料（…）");
    // empty otherwise. Such a date is not done.
    QString noDailyBar;
};

struct ChipMergeProgress {
    std::function<void(const QString& caption)> stage; // before each of the seven merges
    std::function<void()> yield;                       // now and then while bars are written
};

// Merges the texts of one date. Every text is read and checked before the
// first bar is touched, so a date with an unsound text changes nothing; a
// row that cannot be read is left out and named, the rest merged. A bar
// file that cannot be read or written is named and passed over; a full
// disk, or a folder where no bar may be written, ends the date (Unwritable)
// and is named once by its folder. Merging a date again writes the same
// values again. The bars by which a date counts as merged ("1101", the
// calendar stock, "00001" last) are written only once every other bar of
// the date is on disk, and the merge ends with its bars on disk: a power
// loss at any moment leaves the date proposed again (CheckBS, or the record
// of the steps under way, which the date enters before its first bar) until
// every stock holds it, and no bar with part of its figures merged. A
// record that cannot be written, or a failed sync, ends the date as
// Unwritable, naming the cause. The date is still under way when the merge
// returns: its step ends with the capital update (runChipSteps).
ChipMergeResult mergeChipDate(const ChipDate& date, const ChipMergeProgress& progress = {});
// Whether Down holds any of the date's seven texts (none: its merge finds no
// data).
bool anyChipText(const ChipDate& date);

// The capital update from the date's "-F1.txt" (listed), "-F2.txt" (OTC)
// and "-F3.txt" (emerging) lists: every stock named gets that list's market;
// one whose capital changed by more than 0.004 also gets the new capital and
// margin ceiling and a line of the returned change list. The stock list file
// is replaced whole and the stock table reloaded.
QStringList UpdateCap(const QString& dateText);

// A line of the change list: code, name, new capital, change, percent, market.
QString capitalChangeLine(const QString& code, const QString& name, float oldCapital, float newCapital, int market);
// What a window says of a capital update done: "股本更新完畢！ 更新數量： 2".
QString capitalsUpdatedText(int changed);

// A run of the chip step over dates, as both the chip-data window and the
// daily window's redo of the dates under way make it: each date merged in
// turn, then the capital update from the last date merged or without
// texts (its lists may be there all the same); the dates merged leave the
// record of the steps under way only once the stock list is on disk too,
// so that a run cut anywhere is redone whole, capital update included. A
// date whose bar folder takes no more (Unwritable) stops the run: the dates
// after it are not tried and no capital update runs.
struct ChipStepHooks {
    std::function<void(int i)> begin;                               // before the i-th date's merge
    ChipMergeProgress progress;                                     // within each merge
    std::function<void(int i, const ChipMergeResult& r)> merged;    // after it
    std::function<void()> capitalUpdate;                            // before the capital update
};
struct ChipStepRun {
    // One per date tried, in order: every date but those after a stop. A
    // failure the merge raises reads as Refused, titled "資券法人".
    std::vector<ChipMergeResult> merges;
    QString stoppedBy;           // the cause of the stop, naming the folder
    bool capitalUpdated = false; // the capital update ran (whether or not it failed)
    QStringList capitalChanges;  // its change list, sorted
    // Why the capital update, or the record of its dates leaving, failed:
    // those dates stay under way.
    QString capitalFailure;
};
ChipStepRun runChipSteps(const std::vector<ChipDate>& dates, const ChipStepHooks& hooks = {});
