#include "overview/alert_list_file.h"

#include "core/globals.h"
#include "core/stock_list_file.h"
#include "runtime/files.h"

#include <QRegularExpression>

QString alertListPath() { return rt::resolvePath(gMePath, QStringLiteral("警示股.csv")); }

AlertListRead readAlertList(const QString& path) {
    AlertListRead r;
    if (!rt::fileExists(path))
        return r;
    const QStringList lines = rt::readTextLines(path);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].size() >= kMinAlertLine)
            insertSorted(r.lines, lines[i]);
        else if (!lines[i].isEmpty())
            r.shortLines.push_back(i + 1);
    }
    return r;
}

void writeAlertList(const QString& path, const QStringList& lines) { rt::writeTextLines(path, lines); }

QString alertIdentity(const QString& line) { return stockListCode(line); }

int putAlertLine(QStringList& list, const QString& line) {
    const QString id = alertIdentity(line);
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
