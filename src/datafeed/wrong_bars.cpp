/*
 * Finds the calendar stock's newest bar in a period, writes a bar's date as text, and drops the
 * newest bars that a wrong conversion left in every stock's bar file of one period.
 * removeWrongBars walks the stock table from 1 to gStockCount and hands each usable code's file to
 * removeFrom, whose outcome picks the counter to raise. The first failure ends the walk: its code
 * and description go into the result beside the counts made so far.
 */
#include "datafeed/wrong_bars.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/weekmonth.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QFile>

BarRecord calendarNewest(int period) {
    return BarFile(barFilePath(QString::fromLatin1(kCalendarStock), period)).newest();
}

QString barDateText(const BarRecord& bar) {
    return QStringLiteral("%1-%2-%3").arg(bar.Year).arg(bar.Month).arg(bar.Day);
}

namespace {

enum class Outcome { Unchanged, Shortened, Deleted, EmptyRemoved };

// A negative length is taken as no file at all, so it stays Unchanged.
Outcome removeFrom(const QString& path, int refKey, int n) {
    const qint64 len = rt::fileLength(path);
    if (len < 0)
        return Outcome::Unchanged;
    // An empty file is removed whatever refKey is, since it has no newest bar to compare.
    if (len == 0) {
        if (!QFile::remove(path))
            rt::raise(rt::ErrPermissionDenied);
        return Outcome::EmptyRemoved;
    }
    BarFile file(path);
    const BarFileHeader h = file.header();
    // The whole date must match: a stock that stopped trading keeps a bar of
    // the same month and day of an earlier year.
    if (h.count < 1 || refKey <= 0 || file.record(h.newest).key() != refKey)
        return Outcome::Unchanged;
    // With 5 bars and n = 1, the file keeps 4. With 1 bar and n = 1, the file is deleted instead.
    if (h.count > n) {
        file.dropNewest(n);
        return Outcome::Shortened;
    }
    if (!QFile::remove(path))
        rt::raise(rt::ErrPermissionDenied);
    return Outcome::Deleted;
}

} // namespace

WrongBarRemoval removeWrongBars(int period, int refKey, int n, const std::function<void(int)>& progress) {
    WrongBarRemoval done;
    if (n < 1)
        return done;
    // The stock table is read from 1, not 0.
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        // A code that cannot name a file has no bar file to repair.
        if (rt::isValidCode(code)) {
            try {
                switch (removeFrom(barFilePath(code, period), refKey, n)) {
                case Outcome::Shortened: ++done.shortened; break;
                case Outcome::Deleted: ++done.deleted; break;
                case Outcome::EmptyRemoved: ++done.emptyRemoved; break;
                case Outcome::Unchanged: break;
                }
            } catch (const rt::Failure& e) {
                done.failedCode = code;
                done.failure = e.description();
                return done;
            }
        }
        // Progress is reported for skipped codes too, so the bar still reaches gStockCount.
        if (progress)
            progress(i);
    }
    return done;
}
