/*
 * Turns one stock's bar file of a period into CSV lines and writes them to the Close folder under
 * a cleaned name. Each line holds one bar and its differences from the bar before.
 * exportStockHistory runs the whole path. stockHistoryLines checks the code and compares the
 * file's length with the reference from historyReferenceLength. It then reads the bars and formats
 * them through historyExportLines, and writeStockHistory writes the file. Large balances go
 * through plainNumber so whole values keep every digit.
 */
#include "overview/history_export.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/text.h"

#include <QDir>
#include <cmath>

QString plainNumber(float value) {
    // Only finite whole values of 1e7 or more take this path; fractions and smaller values use the
    // single's own text.
    if (std::fabs(value) >= 1e7f && std::isfinite(value) && value == std::trunc(value))
        return rt::Format(double(value), u"0");
    const QString text = rt::SingleText(value);
    // Without an 'E' the single's text already is plain and is returned as is.
    const qsizetype e = text.indexOf(u'E');
    if (e < 0)
        return text;
    // Spell the exponent form out: digits of the mantissa, point moved.
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype dot = mantissa.indexOf(u'.');
    const int intDigits = int(dot < 0 ? mantissa.size() : dot);
    QString digits = mantissa;
    digits.remove(u'.');
    // point is where the decimal point lands among the bare digits: "1.25E-03" gives intDigits 1,
    // digits "125", point -2, so "0.00125"; "4.35E+08" gives point 9 and "435000000".
    const int point = intDigits + exponent;
    QString out;
    if (point <= 0)
        out = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        out = digits + QString(point - digits.size(), u'0');
    else
        out = digits.left(point) + u'.' + digits.mid(point);
    return negative ? u'-' + out : out;
}

std::optional<QStringList> historyExportLines(const std::vector<BarRecord>& bars) {
    if (bars.size() <= 5)
        return std::nullopt;
    QStringList lines{QStringLiteral("日期,開盤,最高,最低,收盤,量,漲跌,漲跌幅,資+-,券+-,外資+-,自營+-,投信+-,當沖量")};
    auto f = [](float v, const char16_t* pattern) { return rt::Format(double(v), pattern); };
    // Starting at 1 gives the oldest bar no line: it serves only as the previous bar for the next
    // one.
    for (size_t i = 1; i < bars.size(); ++i) {
        const BarRecord& p = bars[i - 1];
        const BarRecord& b = bars[i];
        const float change = b.Close - p.Close;
        QStringList l;
        // The year is stored ROC-style; adding 1911 writes the Western year.
        l << QStringLiteral("%1-%2-%3")
                 .arg(int(b.Year) + 1911)
                 .arg(b.Month, 2, 10, QChar(u'0'))
                 .arg(b.Day, 2, 10, QChar(u'0'));
        l << f(b.Open, u"0.00") << f(b.High, u"0.00") << f(b.Low, u"0.00") << f(b.Close, u"0.00") << f(b.Volume, u"0");
        l << f(change, u"0.00");
        // Without a previous close there is no ratio; the line still goes out.
        l << (p.Close != 0 ? f(change / p.Close, u"0.00%") : QString());
        // Margin and short balance changes go through plainNumber because they can be large whole
        // values. The dealer, trust and day-trade figures are the bar's own values, not
        // differences.
        l << plainNumber(b.MarginBal - p.MarginBal) << plainNumber(b.ShortBal - p.ShortBal);
        l << f(b.ForeignHold - p.ForeignHold, u"0");
        l << plainNumber(b.DealerNet) << plainNumber(b.TrustNet) << plainNumber(b.DayTradeVol);
        lines << l.join(u',');
    }
    return lines;
}

QString historyExportFolder() { return closeFolder(); }

QString historyExportFileName(const QString& code, const QString& name, int period) {
    auto clean = [](QString s) {
        for (QChar c : {u'*', u'\\', u'/', u':', u'?', u'"', u'<', u'>', u'|'})
            s.remove(c);
        return s;
    };
    // period indexes gPeriodExt directly, so it must be a valid index there; only the extension's
    // last character enters the name.
    return QStringLiteral("歷史") + clean(code) + clean(name) + gPeriodExt[period].right(1) + QStringLiteral(".csv");
}

std::optional<qint64> historyReferenceLength() {
    // A negative length from rt::fileLength means the reference file is missing.
    const qint64 n = rt::fileLength(barFilePath(QStringLiteral("1101"), 1));
    return n < 0 ? std::nullopt : std::optional<qint64>(n);
}

std::optional<QStringList> stockHistoryLines(const QString& code, int period, qint64 refLength) {
    if (!rt::isValidCode(rt::rtrim(code)))
        return std::nullopt;
    const BarFile file(barFilePath(code, period));
    // A file of another length is taken as unsound and skipped without being read.
    if (rt::fileLength(file.path()) != refLength)
        return std::nullopt;
    std::vector<BarRecord> bars;
    try {
        bars = file.readInOrder();
    } catch (const rt::Failure& e) {
        // Only a damaged file is absorbed as "no file"; any other failure reaches the caller.
        if (e.number() == rt::ErrDamagedFile)
            return std::nullopt;
        throw;
    }
    return historyExportLines(bars);
}

QString writeStockHistory(const QString& code, const QString& name, int period, const QStringList& lines) {
    // The folder already ends with '/', so the name is appended directly.
    const QString path = historyExportFolder() + historyExportFileName(code, name, period);
    rt::writeTextLines(path, lines);
    return path;
}

std::optional<QString> exportStockHistory(const QString& code, const QString& name, int period, qint64 refLength) {
    const std::optional<QStringList> lines = stockHistoryLines(code, period, refLength);
    if (!lines)
        return std::nullopt;
    return writeStockHistory(code, name, period, *lines);
}
