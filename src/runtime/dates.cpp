/*
 * Converts between QDate values and ROC date keys and text, and supplies a today() that a test can
 * pin to a fixed date.
 */
#include "runtime/dates.h"

namespace rt {

std::optional<QDate> parseRocDate(const QString& t) {
    QString s = t.trimmed();
    if (s.size() != 6 && s.size() != 7)
        return std::nullopt;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    int n = s.toInt();
    // "1031201" splits into y=103, m=12, d=1, giving 2014-12-01.
    int y = n / 10000, m = n / 100 % 100, d = n % 100;
    QDate date(y + 1911, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int rocKey(const QDate& date) { return dateKey(date.year() - 1911, date.month(), date.day()); }

QDate fromRocKey(int key) { return QDate(key / 10000 + 1911, key / 100 % 100, key % 100); }

QString rocText(const QDate& date) { return QString::number(rocKey(date)); }

// Qt counts Monday 1 to Sunday 7; % 7 + 1 turns Sunday into 1 and Monday into 2.
int weekday(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

namespace {
QDate g_fixedToday;
}

// An invalid (default) QDate means no date is pinned.
QDate today() { return g_fixedToday.isValid() ? g_fixedToday : QDate::currentDate(); }

void setToday(const QDate& date) { g_fixedToday = date; }

} // namespace rt
