/*
 * Reads, writes and edits the alert list, keeping it sorted with one line per stock. readAlertList
 * keeps only lines long enough whose value fields alertValue can fit into a float. It reports the
 * other non-empty lines by their 1-based numbers. putAlertLine removes a stock's old line before
 * inserting the new one in order. Dates are written and parsed in a fixed mm-dd-yyyy form,
 * independent of locale.
 */
#include "overview/alert_list_file.h"

#include "core/globals.h"
#include "core/stock_list_file.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"

#include <cfloat>
#include <cmath>

#include <QRegularExpression>

namespace {

// The six value fields of a line all read as numbers the check can use.
bool valuesFit(const QString& line) {
    const QStringList f = line.split(u',');
    // Only fields 1..6 are checked: a line with fewer fields is judged on those it has, and the
    // date field is not looked at.
    for (int j = 1; j <= 6 && j < f.size(); ++j)
        if (!alertValue(f[j]))
            return false;
    return true;
}

} // namespace

QString alertListPath() { return rt::resolvePath(gMePath, QStringLiteral("警示股.csv")); }

AlertListRead readAlertList(const QString& path) {
    AlertListRead r;
    if (!rt::fileExists(path))
        return r;
    const QStringList lines = rt::readTextLines(path);
    for (int i = 0; i < lines.size(); ++i) {
        // Empty lines are dropped without a report; any other rejected line is reported.
        if (lines[i].size() >= kMinAlertLine && valuesFit(lines[i]))
            insertSorted(r.lines, lines[i]);
        else if (!lines[i].isEmpty())
            r.shortLines.push_back(i + 1);
    }
    return r;
}

std::optional<float> alertValue(const QString& text) {
    try {
        const double v = rt::Val(text);
        // The negated comparison also rejects NaN; a finite double beyond FLT_MAX would become
        // infinity as a float.
        if (!(std::fabs(v) <= FLT_MAX))
            return std::nullopt;
        return float(v);
    } catch (const rt::Failure& e) {
        // Only an overflow from Val means no value; any other failure goes on to the caller.
        if (e.number() == rt::ErrOverflow)
            return std::nullopt;
        throw;
    }
}

void writeAlertList(const QString& path, const QStringList& lines) { rt::writeTextLines(path, lines); }

QString alertIdentity(const QString& line) { return stockListCode(line); }

int putAlertLine(QStringList& list, const QString& line) {
    const QString id = alertIdentity(line);
    // Removing only the first match is enough while the list holds at most one line per stock.
    for (int i = 0; i < list.size(); ++i)
        if (alertIdentity(list[i]) == id) {
            list.removeAt(i);
            break;
        }
    return insertSorted(list, line);
}

QString alertDateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

std::optional<QDate> parseAlertDate(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{2})-(\\d{2})-(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day; an impossible day or month matches the pattern but is rejected
    // as invalid.
    const QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString alertLine(const QString& stockText, const QStringList& values, const QDate& date) {
    QString line = stockText;
    for (const QString& v : values)
        line += u',' + v;
    return line + u',' + alertDateText(date);
}
