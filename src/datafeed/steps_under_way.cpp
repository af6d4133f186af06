#include "datafeed/steps_under_way.h"
#include "core/barfile.h"
#include "core/paths.h"
#include "datafeed/chip_dates.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_range.h"
#include "datafeed/weekmonth.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

const QByteArray kFirstLine = "Lunvara steps under way 1";
const char* const kKindWords[] = {"day", "chip", "week", "month"};

quint32 checkOf(const QByteArray& body) {
    quint32 h = 2166136261u; // FNV-1a
    for (const char c : body) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

bool dateOrder(const StepUnderWay& a, const StepUnderWay& b) {
    return a.key != b.key ? a.key < b.key : a.kind != b.kind ? a.kind < b.kind : a.ask < b.ask;
}

void putInOrder(std::vector<StepUnderWay>& steps) {
    std::sort(steps.begin(), steps.end(), dateOrder);
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
}

// The text as an editor may have left it: in UTF-16, behind a byte-order
// mark, with CR LF line ends. ASCII reads the same in every other encoding.
QByteArray plainText(const QByteArray& raw) {
    QByteArray t = raw;
    if (t.startsWith("\xFF\xFE") || t.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(t.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString s = utf16(t.mid(2));
        if (utf16.hasError())
            return {};
        t = s.toLatin1();
    }
    if (t.startsWith("\xEF\xBB\xBF"))
        t.remove(0, 3);
    t.replace("\r\n", "\n");
    return t;
}

// The calendar stock's period file, as far as a rebuild can tell: its
// newest bar, none when it holds none or cannot be read.
std::optional<BarRecord> newestPeriodBar(int barPeriod, bool* unreadable) {
    try {
        BarFile f(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod));
        if (f.header().count < 1)
            return std::nullopt;
        return f.newest();
    } catch (const rt::Failure&) {
        *unreadable = true; // gone with its folder, or damaged: owed
        return std::nullopt;
    }
}

// The builds the calendar stock's files lack: its newest completed week and
// month (the newest day before the period of its newest day), when its
// period file stands before that period.
void owedBuildsFromStore(const std::vector<BarRecord>& days, std::vector<StepUnderWay>& out) {
    if (days.size() < 2)
        return;
    const BarRecord& newest = days.back();
    for (const int period : {1, 2}) {
        const qint64 current = periodOf(newest, period);
        auto t = std::find_if(days.rbegin(), days.rend(), [&](const BarRecord& b) { return periodOf(b, period) < current; });
        if (t == days.rend())
            continue;
        bool unreadable = false;
        const std::optional<BarRecord> held = newestPeriodBar(periodParams(period).barPeriod, &unreadable);
        // A store without the calendar stock's period file has not been
        // given one yet: the day that opens the next period builds it.
        if (!unreadable && (!held || periodOf(*held, period) >= periodOf(*t, period)))
            continue;
        StepUnderWay s{period == 1 ? StepUnderWay::Week : StepUnderWay::Month, t->key(), false};
        // Asked as the window asks at the day after T: a record read asks the
        // same of it (weekAskedAt), so that the record rebuilt reads sound.
        if (period == 1 && held)
            s.ask = decidePeriods(*t.base(), *t, held).week == WeekAction::Ask;
        out.push_back(s);
    }
}

// Whether the day after T shows T's period ended, so that a build up to T
// is one the program makes: a day of a later period, or any later day for a
// week the user is to confirm (after a long break).
bool periodEndedBy(int t, int next, int period, bool ask) {
    return ask || periodOf(datedBar(next), period) != periodOf(datedBar(t), period);
}

// The builds the list in Down marks owed: its mark stands, on disk, from
// before a build's first write until the build is on disk, so it tells a
// build the calendar stock's files cannot (the build done in every file but
// the mark still there; a period built again whose calendar bar did not
// change). Only a mark the program could have made: its T a day of the
// calendar stock that a day of a later period follows (any later day, for a
// week the user is to confirm), its period not older than the calendar
// stock's period file holds, and no build the store owes up to that T or
// later making it too.
void owedBuildsFromList(const std::vector<BarRecord>& days, std::vector<StepUnderWay>& out) {
    QStringList list;
    try {
        list = readSkippedStocks();
    } catch (const rt::Failure&) {
        return; // the store's word alone
    }
    for (const OwedBuild& b : owedBuilds(list)) {
        const auto t = std::find_if(days.begin(), days.end(), [&](const BarRecord& d) { return d.key() == b.targetKey; });
        if (t == days.end() || t + 1 == days.end() || !periodEndedBy(b.targetKey, (t + 1)->key(), b.period, b.ask))
            continue;
        bool unreadable = false;
        const std::optional<BarRecord> held = newestPeriodBar(periodParams(b.period).barPeriod, &unreadable);
        if (held && periodOf(*held, b.period) > periodOf(*t, b.period))
            continue;
        const StepUnderWay::Kind kind = b.period == 1 ? StepUnderWay::Week : StepUnderWay::Month;
        if (std::none_of(out.begin(), out.end(), [&](const StepUnderWay& s) { return s.kind == kind && s.key >= b.targetKey; }))
            out.push_back({kind, b.targetKey, b.ask});
    }
}

// The chip dates whose merge was cut between the marker bars: "1101" and
// "00001" say merged while the calendar stock's bar of the date lacks them.
void chipDatesFromStore(const std::vector<BarRecord>& days, std::vector<StepUnderWay>& out) {
    // A calendar stock that never had a margin balance tells nothing.
    if (std::none_of(days.begin(), days.end(), [](const BarRecord& b) { return b.MarginBal >= 1; }))
        return;
    std::vector<BarRecord> index, reference;
    try {
        index = BarFile(barFilePath(QStringLiteral("00001"), 1)).readInOrder();
        reference = BarFile(barFilePath(QStringLiteral("1101"), 1)).readInOrder();
    } catch (const rt::Failure&) {
        return; // what the chip window proposes, it proposes by these files
    }
    QHash<int, BarRecord> byDate;
    for (const BarRecord& b : reference)
        byDate.insert(b.key(), b);
    QHash<int, BarRecord> calendar;
    for (const BarRecord& b : days)
        calendar.insert(b.key(), b);
    const size_t examine = std::min<size_t>(index.size(), 5);
    for (size_t k = 0; k < examine; ++k) {
        const BarRecord b = index[index.size() - 1 - k];
        const auto c = calendar.find(b.key());
        if (c != calendar.end() && c->MarginBal < 1 && chipFiguresComplete(b, byDate.value(b.key()), k == 0))
            out.push_back({StepUnderWay::Chip, b.key(), false});
    }
}

void writeSteps(std::vector<StepUnderWay> steps) {
    putInOrder(steps);
    rt::writeAtomic(stepsUnderWayFile(), stepsText(steps));
}

} // namespace

QByteArray stepsText(const std::vector<StepUnderWay>& steps) {
    QByteArray body = kFirstLine + '\n';
    for (const StepUnderWay& s : steps)
        body += QByteArray(kKindWords[s.kind]) + ' ' + QByteArray::number(s.key) + (s.ask ? " ask" : "") + '\n';
    return body + "end " + QByteArray::number(qulonglong(steps.size())) + ' ' +
           QByteArray::number(checkOf(body), 16).rightJustified(8, '0') + '\n';
}

std::optional<std::vector<StepUnderWay>> parseSteps(const QByteArray& raw) {
    const QByteArray text = plainText(raw);
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || !lines.back().isEmpty() || lines.front() != kFirstLine)
        return std::nullopt;
    lines.removeLast();
    const QList<QByteArray> end = lines.back().split(' ');
    const QByteArray body = text.left(text.size() - lines.back().size() - 1);
    std::vector<StepUnderWay> steps;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        const auto kind = std::find_if(std::begin(kKindWords), std::end(kKindWords),
                                       [&](const char* w) { return f[0] == w; });
        bool ok = false;
        const int key = f.size() >= 2 ? f[1].toInt(&ok) : 0;
        if (kind == std::end(kKindWords) || !ok || key < 1 || f.size() > 3 || (f.size() == 3 && f[2] != "ask"))
            return std::nullopt;
        steps.push_back({StepUnderWay::Kind(kind - std::begin(kKindWords)), key, f.size() == 3});
    }
    bool countOk = false, checkOk = false;
    if (end.size() != 3 || end[0] != "end" || end[1].toULongLong(&countOk) != steps.size() || !countOk ||
        end[2].toUInt(&checkOk, 16) != checkOf(body) || !checkOk || end[2].size() != 8)
        return std::nullopt;
    putInOrder(steps);
    return steps;
}

std::vector<StepUnderWay> stepsFromStore() {
    std::vector<StepUnderWay> out;
    std::vector<BarRecord> days;
    try {
        days = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readInOrder();
    } catch (const rt::Failure&) {
        return out; // no day to tell a step by: the daily window names the calendar file
    }
    owedBuildsFromStore(days, out);
    owedBuildsFromList(days, out);
    chipDatesFromStore(days, out);
    putInOrder(out);
    return out;
}

namespace {

// Whether the daily window, converting the day `next` after T, asks the user
// to confirm T as the last day of its week. It asks by the calendar stock's
// week file, which stays as it was until that week is built (the build
// writes that file last); a week built and not yet left (a cut after that
// file) ends on T, and the window saw the bar before it. A file that cannot
// be read tells nothing: the daily window names it.
bool weekAskedAt(int t, int next) {
    BarRecord newest[2];
    std::optional<BarFileHeader> h;
    try {
        h = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), periodParams(1).barPeriod)).readNewest(newest, 2);
    } catch (const rt::Failure&) {
        return true;
    }
    std::optional<BarRecord> seen;
    if (h && h->count >= 1 && newest[0].key() != t)
        seen = newest[0];
    else if (h && h->count >= 2)
        seen = newest[1];
    return decidePeriods(datedBar(next), datedBar(t), seen).week == WeekAction::Ask;
}

// Whether every step is one the program makes with the store as it is.
bool stepsTheStoreAllows(const std::vector<StepUnderWay>& steps) {
    std::vector<BarRecord> bars;
    try {
        bars = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readInOrder();
    } catch (const rt::Failure&) {
        return true; // the daily window names the calendar file
    }
    if (bars.empty())
        return true; // a store without its calendar stock: nothing tells a step
    std::vector<int> held;
    for (const BarRecord& b : bars)
        held.push_back(b.key());
    const int newest = held.back();
    // The days the store holds or a step of the record is converting: the
    // day after a period's last one shows that the period has ended.
    std::vector<int> known = held;
    for (const StepUnderWay& s : steps)
        if (s.kind == StepUnderWay::Day)
            known.push_back(s.key);
    std::sort(known.begin(), known.end());
    const auto holds = [&](int key) { return std::binary_search(held.begin(), held.end(), key); };
    for (const StepUnderWay& s : steps) {
        // A date a bar can carry: the year is kept in 16 bits.
        const BarRecord date = datedBar(s.key);
        const ItemDate day{date.Year, date.Month, date.Day};
        if (date.key() != s.key || !QDate(day.year + 1911, day.month, day.day).isValid() ||
            (s.ask && s.kind != StepUnderWay::Week))
            return false;
        switch (s.kind) {
        case StepUnderWay::Day:
            // A day older than the calendar stock's newest is never under way
            // (no day is converted after one that is), and one that cannot be
            // a trading day is never converted.
            if (s.key < newest || !refusedDayReason(day, dailyToday()).isEmpty())
                return false;
            // A Saturday is converted only from a day file the exchanges
            // served for it (a make-up trading day, which they seldom hold):
            // under way without that file in Down, it would have the user
            // fetch at every opening a file no server serves.
            if (rt::weekday(QDate(day.year + 1911, day.month, day.day)) == 7 &&
                !rt::fileExists(downFile(QString::number(s.key) + QStringLiteral(".txt"))))
                return false;
            break;
        case StepUnderWay::Chip:
            if (!holds(s.key))
                return false;
            break;
        case StepUnderWay::Week:
        case StepUnderWay::Month: {
            // T is a day of the calendar stock followed by a day of a later
            // period; a week the user is still to confirm is one the daily
            // window asked of on converting the day after T.
            const int period = s.kind == StepUnderWay::Week ? 1 : 2;
            const auto next = std::upper_bound(known.begin(), known.end(), s.key);
            if (!holds(s.key) || next == known.end() ||
                !(s.ask ? weekAskedAt(s.key, *next) : periodEndedBy(s.key, *next, period, false)))
                return false;
            break;
        }
        }
    }
    return true;
}

// What the record on disk says of the steps read: exactly them, them with
// the steps leaving, nothing (missing), or nothing to go by (damaged: torn,
// edited, or naming a step the program cannot make).
enum class OnDisk { Same, WithLeaving, Missing, Damaged };

// The steps under way, without those of the kind and keys leaving (a step
// leaving goes whatever the record is), and what the record on disk says of
// them.
struct Leaving {
    StepUnderWay::Kind kind;
    const std::vector<int>& keys;
};
std::vector<StepUnderWay> stepsOnRecord(OnDisk& onDisk, const std::optional<Leaving>& leaving = std::nullopt) {
    const auto withoutLeaving = [&](std::vector<StepUnderWay>& steps) {
        const auto gone = std::remove_if(steps.begin(), steps.end(), [&](const StepUnderWay& s) {
            return leaving && s.kind == leaving->kind &&
                   std::find(leaving->keys.begin(), leaving->keys.end(), s.key) != leaving->keys.end();
        });
        const bool left = gone != steps.end();
        steps.erase(gone, steps.end());
        return left;
    };
    const QString path = stepsUnderWayFile();
    onDisk = OnDisk::Missing;
    if (rt::fileExists(path)) {
        onDisk = OnDisk::Damaged;
        if (std::optional<std::vector<StepUnderWay>> steps = parseSteps(rt::readAll(path))) {
            const bool left = withoutLeaving(*steps);
            if (stepsTheStoreAllows(*steps)) {
                onDisk = left ? OnDisk::WithLeaving : OnDisk::Same;
                return *steps;
            }
        }
    }
    std::vector<StepUnderWay> steps = stepsFromStore();
    withoutLeaving(steps);
    return steps;
}
} // namespace

std::vector<StepUnderWay> readStepsUnderWay() {
    OnDisk onDisk{};
    return stepsOnRecord(onDisk);
}

std::vector<StepUnderWay> keepStepsUnderWay() {
    OnDisk onDisk{};
    const std::vector<StepUnderWay> steps = stepsOnRecord(onDisk);
    if (onDisk == OnDisk::Damaged && steps.empty()) {
        // Gone for good: a power loss must not bring the entry back.
        const QString path = stepsUnderWayFile();
        rt::removeFile(path);
        rt::syncFolderOf(path);
    } else if (onDisk != OnDisk::Same && !steps.empty()) {
        writeSteps(steps);
    }
    return steps;
}

std::vector<int> stepKeys(const std::vector<StepUnderWay>& steps, StepUnderWay::Kind kind) {
    std::vector<int> keys;
    for (const StepUnderWay& s : steps)
        if (s.kind == kind)
            keys.push_back(s.key);
    return keys;
}

std::vector<int> chipStepsEndedBy(const std::vector<int>& unservable, const std::vector<int>& finished) {
    std::vector<int> ended;
    if (finished.empty())
        return ended;
    const int latest = *std::max_element(finished.begin(), finished.end());
    for (const int key : unservable)
        if (key < latest)
            ended.push_back(key);
    return ended;
}

void enterStep(const StepUnderWay& step) {
    OnDisk onDisk{};
    std::vector<StepUnderWay> steps = stepsOnRecord(onDisk);
    if (onDisk == OnDisk::Same && std::find(steps.begin(), steps.end(), step) != steps.end())
        return;
    steps.push_back(step);
    writeSteps(steps);
}

void leaveStep(StepUnderWay::Kind kind, int key) { leaveSteps(kind, {key}); }

void leaveSteps(StepUnderWay::Kind kind, const std::vector<int>& keys) {
    OnDisk onDisk{};
    const std::vector<StepUnderWay> steps = stepsOnRecord(onDisk, Leaving{kind, keys});
    if (onDisk != OnDisk::Same)
        writeSteps(steps);
}
