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
#include <cstring>

PeriodParams periodParams(int period) {
    if (period == 1)
        return {2, QStringLiteral("週")};
    return {3, QStringLiteral("月")};
}

BarRecord datedBar(int key) {
    BarRecord b;
    b.Year = int16_t(key / 10000);
    b.Month = int16_t(key / 100 % 100);
    b.Day = int16_t(key % 100);
    return b;
}

namespace {
QDate barDate(const BarRecord& b) { return QDate(b.Year + 1911, b.Month, b.Day); }
} // namespace

qint64 periodOf(const BarRecord& day, int period) {
    // A build asks this of every daily bar of every stock: the dates of
    // years 1 to 9999 are reckoned here, giving the calendar's own days
    // (the Julian day number of the Monday, the year and month), the rest
    // by the calendar.
    const int y = day.Year + 1911, m = day.Month, d = day.Day;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= kMonthDays[m - 1] + (m == 2 && leap)) {
        if (period != 1)
            return qint64(y) * 100 + m;
        // Days from 1 March of year 0, then the Julian day number.
        const int ym = y - (m <= 2);
        const int era = ym / 400, yoe = ym - era * 400;
        const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
        const qint64 jd = qint64(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy + 1721120;
        return jd - jd % 7;
    }
    const QDate date = barDate(day);
    if (!date.isValid())
        return qint64(day.key()) / 100;
    return period == 1 ? date.addDays(1 - date.dayOfWeek()).toJulianDay() : qint64(date.year()) * 100 + date.month();
}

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

std::optional<PeriodDecision> calendarPeriodDecision(std::optional<int> withDay) {
    const QString code = QString::fromLatin1(kCalendarStock);
    std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
    if (withDay) {
        // As the append rule takes the day: a newer one added, the newest
        // one replaced, an older one leaving the bars as they are.
        const BarRecord day = datedBar(*withDay);
        if (days.empty() || day.key() > days.back().key())
            days.push_back(day);
        else if (day.key() == days.back().key())
            days.back() = day;
    }
    if (days.size() < 2)
        return std::nullopt;
    std::optional<BarRecord> week;
    BarFile wf(barFilePath(code, 2));
    if (wf.header().count > 0)
        week = wf.newest();
    return decidePeriods(days.back(), days[days.size() - 2], week);
}

void checkCalendarFiles() {
    for (const int barPeriod : {1, 2, 3})
        if (const BarFile f(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)); f.exists())
            f.check();
}

QString skippedEntry(const SkippedStock& s) {
    return s.code + u' ' + rt::rtrim(s.name) + QStringLiteral(": ") + s.why;
}

QStringList skippedEntries(const std::vector<SkippedStock>& stocks) {
    QStringList out;
    for (const SkippedStock& s : stocks)
        out << skippedEntry(s);
    return out;
}

bool skipsOneStock(int failureNumber) {
    return failureNumber == rt::ErrDamagedFile || failureNumber == rt::ErrPermissionDenied ||
           failureNumber == rt::ErrPathFileAccess;
}

void raiseIfFolderUnwritable(const QString& dir) {
    const QString probe = dir + QStringLiteral("/~寫入測試");
    try {
        rt::writeAtomic(probe, QByteArray());
    } catch (const rt::Failure& e) {
        if (e.number() == rt::ErrPermissionDenied || e.number() == rt::ErrPathFileAccess)
            rt::raiseFor(e.number(), dir);
        throw;
    }
    QFile::remove(probe);
}

std::vector<BarRecord> allPeriodBars(const std::vector<BarRecord>& days, int targetKey, int period) {
    std::vector<BarRecord> out;
    qint64 current = 0;
    for (const BarRecord& d : days) {
        if (d.key() > targetKey)
            break;
        const qint64 p = periodOf(d, period);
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

namespace {

enum class Brought { Created, Written, Later, Damaged };

// A stock's daily bars as a build reads them: the newest ones, as far back
// as the build asks, or all of them; the file checked whole as a writer
// checks it by the first read (BarFile::checkAndReadNewest, or read whole).
class StockDays {
public:
    StockDays(const QString& path, int period, int targetKey) : file_(path), period_(period), target_(targetKey) {}
    const std::vector<BarRecord>& days() const { return days_; }
    // The period bars they give up to T.
    std::vector<BarRecord> periodBars() const { return allPeriodBars(days_, target_, period_); }
    // Reads the newest bars back to a day no later than T of a period before
    // the one that `from` (its first day) opens, so that that period and
    // every later one are whole in them and the bars up to T end where the
    // whole ring's do; the whole ring where it holds no such day (its first
    // days have left it, or T lies before that period). The first read
    // takes a bar a day from `from` to T, the day before and two after T;
    // the next one, where the file holds more days after T, a bar a day from
    // `from` to its newest; further back only where the file is further
    // behind.
    void reachBack(const QDate& from) {
        if (!from.isValid())
            return readAll();
        const qint64 before = periodOf(datedBar(rt::rocKey(from)), period_);
        const auto daysTo = [&](const QDate& to) {
            return to.isValid() ? int(std::clamp<qint64>(from.daysTo(to) + 4, 2, gMaxBars)) : int(gMaxBars);
        };
        int n = daysTo(barDate(datedBar(target_)));
        while (!whole_ && !(!days_.empty() && periodOf(days_.front(), period_) < before && days_.front().key() <= target_)) {
            if (!days_.empty())
                n = std::max({n, std::min(int(days_.size()) * 2, int(gMaxBars)), daysTo(barDate(days_.back()))});
            days_.resize(size_t(n));
            const std::optional<BarFileHeader> h =
                checked_ ? file_.readNewest(days_.data(), n) : file_.checkAndReadNewest(days_.data(), n);
            checked_ = true;
            const int got = h ? std::min(n, h->count) : 0;
            days_.resize(size_t(got));
            std::reverse(days_.begin(), days_.end());
            whole_ = got == 0 || got == h->count;
        }
    }
    void readAll() {
        if (!whole_)
            days_ = file_.readForWriter();
        whole_ = true;
        checked_ = true;
    }

private:
    BarFile file_;
    int period_, target_;
    std::vector<BarRecord> days_;
    bool whole_ = false;
    bool checked_ = false;
};

// The first day of the period a day belongs to.
QDate periodStart(const QDate& day, int period) {
    return period == 1 ? day.addDays(1 - day.dayOfWeek()) : QDate(day.year(), day.month(), 1);
}

// Starts bringing one period file up to the period bars up to T (bars, not
// empty, from the stock's daily bars as read so far): a file without bars
// is made from all of them (staged in `whole`); otherwise the newest
// period's bar is rebuilt in place, unsynced (out is opened so: the build is
// redone after a cut, and a bar torn keeps its period's date), the daily
// bars read back to that period first, and the bars of the periods after it
// are left in `appends`, which wait until that bar is on disk. Later: the
// file already holds a later period than the bars reach (built further
// before, the build redone for an earlier T), and nothing is written.
// Damaged: its newest bar is dated after the stock's newest day, a date no
// build gave it, and nothing is written.
Brought startBringing(BarFile& out, StockDays& days, std::vector<BarRecord>& bars, int period,
                      std::vector<BarRecord>& appends, rt::ReplaceBatch& whole) {
    Brought brought = Brought::Written;
    const int newestDay = days.days().back().key();
    const std::optional<BarFileHeader> h = out.rewriteNewest([&](BarRecord& bar, const BarFileHeader&) {
        const BarRecord newest = bar;
        const qint64 newestPeriod = periodOf(newest, period);
        if (newest.key() > newestDay) {
            brought = Brought::Damaged;
            return false;
        }
        const size_t held = days.days().size();
        days.reachBack(periodStart(barDate(newest), period));
        if (days.days().size() != held)
            bars = days.periodBars();
        if (periodOf(bars.back(), period) < newestPeriod) {
            brought = Brought::Later;
            return false;
        }
        for (const BarRecord& b : bars) {
            const qint64 p = periodOf(b, period);
            if (p > newestPeriod)
                appends.push_back(b);
            else if (p == newestPeriod)
                bar = b;
        }
        return std::memcmp(&bar, &newest, sizeof bar) != 0;
    });
    if (!h || h->count < 1) {
        days.readAll();
        bars = days.periodBars();
        out.createFrom(bars, whole);
        return Brought::Created;
    }
    return brought;
}

// A period file found damaged, made whole from the bars it still holds
// soundly (kept: in their places for certain, none dated after the stock's
// newest day) and the daily bars up to T: the file's bars of the periods
// before those the daily bars reach in full, then the bars the daily bars
// give. The daily bars' first period is partial (its earlier days fell out
// of the daily ring): the file's own bar of it is kept where it has one and
// a later period follows it. A file that was built further than T keeps its
// periods up to the newest one it still holds, built from the daily bars
// through that period's days, as a build to T leaves such a file alone. The
// made file is thus one the same build leaves as it is: its newest period
// either after T's or its bar built up to T. usedKept: whether a bar of the
// file's own is among them.
std::vector<BarRecord> madeWhole(const std::vector<BarRecord>& kept, const std::vector<BarRecord>& days, int targetKey,
                                 int period, bool& usedKept) {
    int upTo = targetKey;
    if (!kept.empty() && periodOf(kept.back(), period) > periodOf(datedBar(targetKey), period)) {
        const qint64 last = periodOf(kept.back(), period);
        for (const BarRecord& d : days)
            if (periodOf(d, period) <= last)
                upTo = std::max(upTo, d.key());
    }
    const std::vector<BarRecord> bars = allPeriodBars(days, upTo, period);
    const qint64 first = periodOf(bars.front(), period);
    const bool firstMayKeep = first < periodOf(bars.back(), period);
    std::vector<BarRecord> out;
    bool firstKept = false;
    for (const BarRecord& b : kept) {
        const qint64 p = periodOf(b, period);
        if (p < first || (p == first && firstMayKeep)) {
            out.push_back(b);
            firstKept = firstKept || p == first;
        }
    }
    const size_t own = out.size();
    for (const BarRecord& b : bars)
        if (periodOf(b, period) != first || !firstKept)
            out.push_back(b);
    const size_t dropped = out.size() > size_t(gMaxBars) ? out.size() - size_t(gMaxBars) : 0;
    out.erase(out.begin(), out.begin() + ptrdiff_t(dropped));
    usedKept = own > dropped;
    return out;
}

// A file brought up, with the bars still to append to it.
struct Appending {
    int stock = 0; // its index in the stock table
    QString path;
    std::vector<BarRecord> bars;
    size_t next = 0;
};

} // namespace

PeriodBuild buildPeriodBars(int period, const BarRecord& target, const std::function<void(int, int)>& onStock) {
    const PeriodParams pp = periodParams(period);
    PeriodBuild r;
    const int count = gStockCount;
    bool folderChecked = false;
    // Every stock's file looked up in one listing of its folder: in a folder
    // made again each is missing, and a listing apiece would cost the square
    // of their number.
    const BarPathsOfRun paths;
    const auto codeOf = [](int i) { return rt::rtrim(gStockCodes[size_t(i)]); };
    // A failure of one stock's file (skipsOneStock) lists the stock, and the
    // others go on.
    const auto skip = [&](int i, const rt::Failure& e) {
        if (!folderChecked) {
            raiseIfFolderUnwritable(QFileInfo(barFilePath(codeOf(i), pp.barPeriod)).path());
            folderChecked = true;
        }
        r.skipped.push_back({codeOf(i), gStockNames[size_t(i)], e.description()});
    };
    int done = 0;
    // Brings the files of the stocks up to T's period, a change at a time in
    // every file: each file's first change (its newest period's bar rebuilt,
    // or the first bar appended), then the next change of each, and so on,
    // the files made durable (sync) before every round of changes. A power
    // loss thus never finds two changes of one file under way (a bar file
    // reads a power loss right for one change at a time), nor a period
    // appended while the bar rebuilt before it may be torn: the build redone
    // rebuilds only a file's newest period. The first sync also puts on disk
    // whatever a run killed before left unsynced in the files. A step of an
    // append that must be on disk before the rest of it takes a round of its
    // own. The files made whole (new, or found damaged) are written beside
    // their place and put there together once the store is synced: however
    // many they are, a few syncs, and none of them is seen whole before its
    // bars are on disk.
    const auto bringUp = [&](const std::vector<int>& stocks, const std::function<void()>& sync) {
        std::vector<Appending> appending;
        rt::ReplaceBatch whole;
        bool brought = false;
        for (const int i : stocks) {
            const QString code = codeOf(i);
            try {
                // The daily file checked whole as a writer checks it, and its
                // bars read from the end: those of T's period and the one
                // before it, further back only where the period file is
                // further behind. A file made, or made whole, takes them all.
                StockDays daily(barFilePath(code, 1), period, target.key());
                const QDate t = barDate(target);
                daily.reachBack(t.isValid() ? periodStart(periodStart(t, period).addDays(-1), period) : QDate());
                std::vector<BarRecord> bars = daily.periodBars();
                BarFile out(barFilePath(code, pp.barPeriod), BarFile::Overwrite::RedoneAfterCut);
                const auto damaged = [&] { return rt::Failure::describe(rt::ErrDamagedFile, out.path()); };
                Appending a{i, out.path(), {}, 0};
                std::optional<Brought> brings;
                if (!bars.empty()) {
                    try {
                        brings = startBringing(out, daily, bars, period, a.bars, whole);
                    } catch (const rt::Failure& e) {
                        // The period file is damaged: it is made whole below.
                        if (e.number() != rt::ErrDamagedFile || e.description() != damaged())
                            throw;
                        brings = Brought::Damaged;
                    }
                }
                // Made whole from every daily bar.
                if (brings == Brought::Damaged)
                    daily.readAll();
                const std::vector<BarRecord>& days = daily.days();
                if (brings == Brought::Created) {
                    ++r.created;
                    if (code == QLatin1String(kCalendarStock))
                        r.calendarMade = int(bars.size());
                } else if (brings == Brought::Written) {
                    ++r.written;
                    brought = true;
                    if (!a.bars.empty())
                        appending.push_back(std::move(a));
                } else if (brings == Brought::Damaged) {
                    // Damaged, or its newest bar dated after the stock's
                    // newest day (a date no build gave it): made whole from
                    // what it holds soundly and the daily bars, and named.
                    // A bar of the file is kept only where its period is
                    // certain and no later than the stock's newest day.
                    const int newestDay = days.back().key();
                    const BarFile::SalvageRule rule{[period](int key) { return int(periodOf(datedBar(key), period)); },
                                                    [newestDay](int key) { return key <= newestDay; }};
                    RemadeFile made{code, gStockNames[size_t(i)], damaged(), false, 0, {}};
                    const std::vector<BarRecord> kept = out.salvage(rule, &made.inDoubt);
                    const std::vector<BarRecord> remade = madeWhole(kept, days, target.key(), period, made.kept);
                    out.createFrom(remade, whole);
                    made.bars = int(remade.size());
                    r.remade.push_back(std::move(made));
                } else {
                    ++r.noBar;
                    if (rt::fileLength(out.path()) == 0 && QFile::remove(out.path()))
                        barFileRemoved(out.path());
                }
            } catch (const rt::Failure& e) {
                if (!skipsOneStock(e.number()))
                    throw;
                skip(i, e);
            }
            if (onStock)
                onStock(++done, count);
        }
        // The store's sync that puts the files made whole on disk before
        // they take their places puts the bars rebuilt in place there too.
        if (!whole.empty())
            whole.commit();
        else if (brought)
            sync();
        while (!appending.empty()) {
            for (Appending& a : appending) {
                try {
                    if (BarFile(a.path, BarFile::Overwrite::RedoneAfterCut).appendStep(a.bars[a.next]))
                        ++a.next;
                } catch (const rt::Failure& e) {
                    if (!skipsOneStock(e.number()))
                        throw;
                    skip(a.stock, e);
                    --r.written;
                    a.next = a.bars.size();
                }
            }
            std::erase_if(appending, [](const Appending& a) { return a.next == a.bars.size(); });
            sync();
        }
    };
    // The calendar stock's file last, once every other stock's is on disk,
    // with a sync of its own: a lost record of the steps under way is
    // rebuilt from its period files, so they show a period only once every
    // stock's file holds it.
    std::vector<int> others, calendar;
    for (int i = 1; i <= count; ++i)
        (codeOf(i) == QLatin1String(kCalendarStock) ? calendar : others).push_back(i);
    bringUp(others, [&] { syncBarFiles(pp.barPeriod); });
    bringUp(calendar, [&] {
        for (const int i : calendar)
            if (const QString path = barFilePath(codeOf(i), pp.barPeriod); rt::fileExists(path))
                BarFile(path).sync();
    });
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
