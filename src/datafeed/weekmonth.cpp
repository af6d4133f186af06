#include "datafeed/weekmonth.h"
#include "core/barfile.h"
#include "core/barload.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

PeriodParams periodParams(int period) {
    if (period == 1)
        return {2, 5, QStringLiteral("週")};
    return {3, 26, QStringLiteral("月")};
}

std::optional<BarRecord> periodBar(const std::vector<BarRecord>& days, int targetKey, int prevEndKey,
                                   int maxEarlier) {
    // T is looked for from the newest bar down: a stock whose newest bar is
    // T itself still gets its bar.
    int t = int(days.size()) - 1;
    while (t >= 0 && days[size_t(t)].key() != targetKey)
        --t;
    if (t < 0)
        return std::nullopt;
    BarRecord p = days[size_t(t)];
    int taken = 0;
    for (int j = t - 1; j >= 0 && taken < maxEarlier; --j, ++taken) {
        const BarRecord& d = days[size_t(j)];
        // Days of the previous period (up to and including E) stay out,
        // whatever their month and day.
        if (d.key() <= prevEndKey)
            break;
        mergeEarlierDay(p, d);
    }
    return p;
}

namespace {
QDate barDate(const BarRecord& b) { return QDate(b.Year + 1911, b.Month, b.Day); }
} // namespace

PeriodDecision decidePeriods(const BarRecord& newest, const BarRecord& beforeNewest,
                             const std::optional<BarRecord>& weekNewest) {
    PeriodDecision d;
    d.target = beforeNewest;
    const QDate day = barDate(newest);
    if (!weekNewest && day.isValid()) {
        const QDate t = barDate(beforeNewest);
        if (rt::weekday(day) == 2 || (t.isValid() && t.addDays(-(t.dayOfWeek() - 1)) != day.addDays(-(day.dayOfWeek() - 1))))
            d.week = WeekAction::Build;
    } else if (weekNewest && day.isValid()) {
        const QDate w = barDate(*weekNewest);
        if (rt::weekday(day) == 2)
            d.week = WeekAction::Build;
        else if (w.isValid() && w.daysTo(day) > 8)
            d.week = WeekAction::Ask;
    }
    d.month = newest.Month != beforeNewest.Month;
    return d;
}

std::optional<PeriodDecision> calendarPeriodDecision() {
    const QString code = QString::fromLatin1(kCalendarStock);
    const std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
    if (days.size() < 2)
        return std::nullopt;
    std::optional<BarRecord> week;
    BarFile wf(barFilePath(code, 2));
    if (wf.header().count > 0)
        week = wf.newest();
    return decidePeriods(days.back(), days[days.size() - 2], week);
}

QString skippedEntry(const SkippedStock& s) {
    return s.code + u' ' + rt::rtrim(s.name) + QStringLiteral(": ") + s.why;
}

bool skipsOneStock(int failureNumber) {
    return failureNumber == rt::ErrDamagedFile || failureNumber == rt::ErrPermissionDenied ||
           failureNumber == rt::ErrPathFileAccess;
}

std::vector<BarRecord> allPeriodBars(const std::vector<BarRecord>& days, int targetKey, int period) {
    auto periodOf = [period](const BarRecord& b) {
        const QDate d = barDate(b);
        if (!d.isValid())
            return qint64(b.key()) / 100;
        return period == 1 ? d.addDays(1 - d.dayOfWeek()).toJulianDay() : qint64(d.year()) * 100 + d.month();
    };
    std::vector<BarRecord> out;
    qint64 current = 0;
    for (const BarRecord& d : days) {
        if (d.key() > targetKey)
            break;
        const qint64 p = periodOf(d);
        if (out.empty() || p != current) {
            out.push_back(d);
            current = p;
            continue;
        }
        // The later day carries the date, close and balances; the earlier
        // ones add their prices and sums.
        BarRecord bar = d;
        mergeEarlierDay(bar, out.back());
        out.back() = bar;
    }
    if (out.size() > size_t(gMaxBars))
        out.erase(out.begin(), out.end() - gMaxBars);
    return out;
}

PeriodBuild buildPeriodBars(int period, const BarRecord& target, const std::function<void(int, int)>& onStock) {
    const PeriodParams pp = periodParams(period);
    // E: the calendar stock's last period bar before T. When the period
    // ending on T is built again, that is the one before its newest.
    int prevEnd = 0;
    for (const BarRecord& b : BarFile(barFilePath(QString::fromLatin1(kCalendarStock), pp.barPeriod)).readInOrder())
        if (b.key() < target.key())
            prevEnd = b.key();
    PeriodBuild r;
    const int count = gStockCount;
    for (int i = 1; i <= count; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        try {
            const std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
            BarFile out(barFilePath(code, pp.barPeriod));
            if (!days.empty() && out.header().count < 1) {
                // No period file yet: all of its periods at once.
                const std::vector<BarRecord> bars = allPeriodBars(days, target.key(), period);
                if (!bars.empty()) {
                    out.createFrom(bars);
                    ++r.created;
                }
            } else if (const std::optional<BarRecord> bar = periodBar(days, target.key(), prevEnd, pp.maxEarlier)) {
                if (out.append(*bar) != BarFile::Older)
                    ++r.written;
            } else {
                ++r.noBar;
            }
            if (rt::fileLength(out.path()) == 0)
                QFile::remove(out.path());
        } catch (const rt::Failure& e) {
            if (!skipsOneStock(e.number()))
                throw;
            r.skipped.push_back({code, gStockNames[size_t(i)], e.description()});
        }
        if (onStock)
            onStock(i, count);
    }
    return r;
}

bool isDownloadFile(const QString& fileName) {
    static const QRegularExpression re(
        QStringLiteral("^(otc\\.txt|\\d{6,7}(-(F3|C1|C2|F0|F1|F2|F2-|T3|T31|T2|T21))?\\.(txt|csv|htm))$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(fileName).hasMatch();
}

QStringList purgeCandidates(const QString& downDir, const QDateTime& now) {
    QStringList out;
    const QFileInfoList files = QDir(downDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files)
        if (isDownloadFile(fi.fileName()) && fi.lastModified().date().daysTo(now.date()) > 20)
            out << fi.fileName();
    return out;
}
