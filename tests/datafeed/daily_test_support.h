#pragma once
// Day files, emerging sheets and a fixed "today" for the daily-update tests.
#include "datafeed/daily_range.h"
#include "datafeed/daily_data_window.h"

#include <QCoreApplication>
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/store.h"
#include "support/widgets.h"

#include <QByteArray>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <memory>

// The lines as a day file (cp950, CR LF), made larger than minBytes by a
// blank line in front of them (blank lines carry nothing): each stock once.
inline QByteArray dayFileBytes(const QStringList& lines, qint64 minBytes = 50000) {
    QByteArray body;
    for (const QString& l : lines)
        body += rt::toCp950(l) + "\r\n";
    const qint64 pad = std::max<qint64>(minBytes + 1 - body.size() - 2, 0);
    return QByteArray(pad, ' ') + "\r\n" + body;
}

// Daily bars of 0050 and 1101 up to a day, with chip data merged.
inline void writeCalendarUntil(TempProgramFolder& folder, int key) {
    std::vector<BarRecord> bars = makeDailyBars(30, key);
    for (BarRecord& b : bars)
        b.MarginBal = 100;
    folder.writeBars(QStringLiteral("0050"), 1, bars);
    folder.writeBars(QStringLiteral("1101"), 1, bars);
}

// The emerging-sheet fixture, padded with note lines past the 10000 bytes
// that make a delivered sheet.
inline QByteArray emergingSheetBytes(qint64 minBytes = 10000) {
    QByteArray out = rt::readAll(QStringLiteral(LUNVARA_FIXTURES "/daily/emerging_sheet.csv"));
    while (out.size() <= minBytes)
        out += rt::toCp950(QStringLiteral("\"說明\",\"本資訊僅供參考\"\r\n"));
    return out;
}

// Makes dailyToday() a fixed date for as long as it lives.
struct FixedToday {
    explicit FixedToday(const QDate& d) { setDailyClock([d] { return d; }); }
    ~FixedToday() { setDailyClock({}); }
};

inline QDate rocDate(int key) { return QDate(key / 10000 + 1911, key / 100 % 100, key % 100); }

// Opens the daily-data window on a fixed today.
class DailyWindowOpener {
public:
    DailyDataWindow& openOn(int todayKey) {
        today_.reset(); // before the new clock: its end restores the real one
        today_ = std::make_unique<FixedToday>(rocDate(todayKey));
        DailyDataWindow& w = dailyDataWindow();
        w.show();
        QCoreApplication::processEvents(); // the opening steps follow the show
        return w;
    }

private:
    std::unique_ptr<FixedToday> today_;
};

using lvtest::child;

// The queue's items in order.
inline QStringList queueItems(const DailyDataWindow& w) {
    QStringList items;
    for (int i = 0; i < child<QListWidget>(w, "List1")->count(); ++i)
        items << child<QListWidget>(w, "List1")->item(i)->text();
    return items;
}

// What the window lists as left out, in order.
inline QStringList leftOut(const DailyDataWindow& w) {
    QStringList items;
    const auto* list = child<QListWidget>(w, "leftOutList");
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
