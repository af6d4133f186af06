/*
 * Reads and writes the download source kept in DL_Pos.ini, gives today's date through a clock that
 * setDailyClock can replace, proposes and expands the range of days to fetch after the newest bar,
 * and reads and judges the date in a queue item's name. The only shared state is the clock slot,
 * which dailyToday reads.
 */
#include "datafeed/daily_range.h"
#include "core/paths.h"
#include "runtime/dates.h"
#include "runtime/files.h"
#include "runtime/number.h"

#include <cmath>

int parseDownloadSource(const QStringList& lines) {
    if (lines.isEmpty())
        return 0;
    // Rounded half to even before the range test: "1.5" and "2.5" both give 2, while "2.6" gives 3
    // and so falls back to 0.
    const double v = rt::roundHalfEven(rt::Val(lines[0]));
    // A negated range test, so any value that fails the comparisons, not only one past an end,
    // gives 0.
    if (!(v >= 0 && v <= 2))
        return 0;
    return int(v);
}

int readDownloadSource() {
    const QString path = iniFile(QStringLiteral("DL_Pos.ini"));
    if (rt::fileLength(path) <= 0)
        return 0;
    return parseDownloadSource(rt::readTextLines(path));
}

void writeDownloadSource(int index) {
    rt::writeTextLines(iniFile(QStringLiteral("DL_Pos.ini")), {QString::number(index)});
}

namespace {
std::function<QDate()>& todayClock() {
    static std::function<QDate()> c;
    return c;
}
} // namespace

QDate dailyToday() { return todayClock() ? todayClock()() : QDate::currentDate(); }
void setDailyClock(std::function<QDate()> c) { todayClock() = std::move(c); }

DailyRange proposeRange(const BarRecord& newest, const QDate& today) {
    const QDate last(newest.Year + 1911, newest.Month, newest.Day);
    if (newest.isBlank() || !last.isValid())
        return {today, today};
    QDate start = last.addDays(1);
    // Weekday 1 is Sunday here, as in refusedDayReason: a newest bar on Saturday 2014-12-06 (ROC
    // 103) proposes Monday 2014-12-08.
    if (rt::weekday(start) == 1)
        start = start.addDays(1);
    return {start, today};
}

QString newestDayText(const BarRecord& newest) {
    return QStringLiteral("%1-%2-%3").arg(newest.Year).arg(newest.Month).arg(newest.Day);
}

bool chartTooOld(const QDate& start, const QDate& today) { return start.daysTo(today) > 15; }

std::optional<QDate> typedDate(const QString& text) { return rt::parseRocDate(text); }

std::vector<QDate> daysOf(const QDate& start, const QDate& end, bool skipSundays) {
    std::vector<QDate> days;
    if (!start.isValid() || !end.isValid())
        return days;
    for (QDate d = start; d <= end; d = d.addDays(1))
        if (!skipSundays || rt::weekday(d) != 1)
            days.push_back(d);
    return days;
}

ItemDate itemDate(const QString& item) {
    const qsizetype dot = item.indexOf(u'.');
    // Everything from the first dot on is dropped, so "1031201.txt" and "1031201" read alike.
    const QString t = dot < 0 ? item : item.left(dot);
    ItemDate d;
    // Under five characters there is no year before the month and day, and every field stays 0.
    if (t.size() < 5)
        return d;
    // Checked: a name whose year does not fit a bar's field is an overflow,
    // not a wrapped date.
    d.year = rt::toInt16(std::trunc(rt::Val(t.left(t.size() - 4))));
    // For "1031201": year "103", month "12", day "01"; a six-character "991201" gives year 99.
    d.month = rt::toInt16(std::trunc(rt::Val(t.mid(t.size() - 4, 2))));
    d.day = rt::toInt16(std::trunc(rt::Val(t.right(2))));
    return d;
}

QString refusedDayReason(const ItemDate& d, const QDate& today) {
    const QDate date(d.year + 1911, d.month, d.day);
    // A year of 0 or below is refused even when adding 1911 would make a valid date.
    if (d.year <= 0 || !date.isValid())
        return QStringLiteral("檔名不是日期");
    if (rt::weekday(date) == 1)
        return QStringLiteral("該日為星期日");
    if (date > today)
        return QStringLiteral("該日尚未到來");
    return QString();
}
