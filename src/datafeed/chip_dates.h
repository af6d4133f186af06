#pragma once
// The trading dates of the chip-data window: which recent dates still lack
// their chip data, the dates a user may type, and the forms a date takes in
// the report addresses.
#include "core/records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// A date of the pending list: its text (seven digits yyyMMdd, or six for
// the ROC years below 100), which names the files in Down, and the date.
struct ChipDate {
    QString text;
    QDate date;
    int year() const { return date.year() - 1911; } // ROC count
    QString ad() const;         // 20160429
    QString roc() const;        // 105/04/29
    QString adYear() const;     // 2016
    QString adMonth() const;    // 04
    QString adDay() const;      // 29
};

// A text of 6 or 7 digits that is a real ROC date (blanks around it
// allowed); nothing otherwise.
std::optional<ChipDate> chipDate(const QString& text);

// The date of a pending-list item: its first seven characters.
std::optional<ChipDate> chipDateOfItem(const QString& item);

// The dates proposed at opening: among the five newest daily bars of the OTC
// index "00001", those whose chip data are missing there or in the reference
// stock "1101" (margin balance judged on the newest bar only). Text order.
// Whether a date's chip figures are merged by the OTC index's bar of it and
// the reference stock's (newest: the index's newest bar, whose margin
// balance counts too).
bool chipFiguresComplete(const BarRecord& index, const BarRecord& reference, bool newest);

struct PendingDates {
    bool noIndexFile = false; // "00001" has no daily bar file
    QStringList dates;
};
PendingDates CheckBS();

// A date typed by hand: accepted when it is a real ROC date whose number is
// above `floor` (1000101 or 960701 by the box it came from); the accepted
// text without blanks.
std::optional<QString> acceptTypedDate(const QString& typed, int floor);
