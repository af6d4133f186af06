#pragma once
// Dropping the newest bars that a wrong conversion wrote, over every stock's
// bar file of one period.
#include "core/records.h"

#include <QString>
#include <functional>

// The newest bar of the calendar stock "0050" in a period (1 day, 2 week,
// 3 month); a blank bar when its file holds none.
BarRecord calendarNewest(int period);

// Year, month and day without leading zeros: "103-12-5".
QString barDateText(const BarRecord& bar);

struct WrongBarRemoval {
    int shortened = 0;    // files that lost their n newest bars
    int deleted = 0;      // files deleted because all their bars went
    int emptyRemoved = 0; // empty files removed on the way
    // Set when a file could not be handled: the removal stopped there, and
    // the files counted above stay changed.
    QString failedCode;
    QString failure;

    int changed() const { return shortened + deleted; }
};

// For every stock of the stock table, in table order: when its bar file of
// the period has its newest bar on the date refKey (Year * 10000 + Month *
// 100 + Day, the whole date), drops the n newest bars, or deletes the file
// when it holds n bars or fewer. Empty files are deleted; files whose newest
// bar has another date are left alone. progress(i) after stock i.
WrongBarRemoval removeWrongBars(int period, int refKey, int n, const std::function<void(int)>& progress = {});
