/*
 * Turns the pending list's date texts into dates and the forms the report addresses use, and
 * proposes at opening the recent dates whose chip figures are not yet merged. It does this by
 * reading the OTC index's newest daily bars and matching them by date against the reference
 * stock's.
 */
#include "datafeed/chip_dates.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/number.h"

#include <QHash>

QString ChipDate::ad() const { return date.toString(QStringLiteral("yyyyMMdd")); }
QString ChipDate::roc() const {
    return QStringLiteral("%1/%2/%3").arg(year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}
QString ChipDate::adYear() const { return QString::number(date.year()); }
QString ChipDate::adMonth() const { return QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0')); }
QString ChipDate::adDay() const { return QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0')); }

std::optional<ChipDate> chipDate(const QString& text) {
    const QString t = text.trimmed();
    const std::optional<QDate> d = rt::parseRocDate(t);
    if (!d)
        return std::nullopt;
    // The text kept is the trimmed input, not one rebuilt from the parsed date, so it names the
    // Down files exactly as entered.
    return ChipDate{t, *d};
}

// For a six-digit date the seventh character is the blank after it, which chipDate trims away.
std::optional<ChipDate> chipDateOfItem(const QString& item) { return chipDate(item.left(7)); }

namespace {

bool hasInstitutional(const BarRecord& b) { return b.ForeignNet != 0 || b.TrustNet != 0 || b.DealerNet != 0; }

} // namespace

// A figure of zero counts as missing: the index bar needs foreign holding and foreign net, the
// reference bar foreign holding and any of the three nets, and only the newest index bar its
// margin balance too.
bool chipFiguresComplete(const BarRecord& b, const BarRecord& r, bool newest) {
    return b.ForeignHold != 0 && b.ForeignNet != 0 && r.ForeignHold != 0 && hasInstitutional(r) &&
           (!newest || b.MarginBal != 0);
}

PendingDates CheckBS() {
    PendingDates out;
    const BarFile index(barFilePath(QStringLiteral("00001"), 1));
    if (!index.exists()) {
        out.noIndexFile = true;
        return out;
    }
    const BarFileHeader h = index.header();
    // A file of five bars or fewer proposes no date.
    const int examine = h.count > 5 ? 5 : 0;
    if (examine == 0)
        return out;

    // The reference stock's bars by date. The two files are matched by date
    // rather than by position, so that a day the stock did not trade does
    // not shift every later comparison. A file that cannot be read counts as
    // one whose chip fields are all empty.
    QHash<int, BarRecord> reference;
    try {
        for (const BarRecord& b : BarFile(barFilePath(QStringLiteral("1101"), 1)).readInOrder())
            reference.insert(b.key(), b);
    } catch (const rt::Failure&) {
        reference.clear();
    }

    int n = h.newest;
    for (int k = 1; k <= examine; ++k) {
        const BarRecord b = index.record(n);
        const BarRecord r = reference.value(b.key());
        if (!chipFiguresComplete(b, r, k == 1))
            out.dates << QString::number(b.key());
        // The bars form a ring, so stepping back from slot 1 wraps to gMaxBars: a newest slot of 2
        // examines 2, 1, gMaxBars, gMaxBars-1 and gMaxBars-2.
        n = n <= 1 ? gMaxBars : n - 1;
    }
    out.dates.sort();
    return out;
}

std::optional<QString> acceptTypedDate(const QString& typed, int floor) {
    const std::optional<ChipDate> d = chipDate(typed);
    // A number equal to floor is refused too: with floor 960701, 960701 fails and 960702 passes.
    if (!d || rt::Val(d->text) <= floor)
        return std::nullopt;
    return d->text;
}
