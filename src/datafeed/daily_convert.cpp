#include "datafeed/daily_convert.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/steps_under_way.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The stock table's names looked up by code: the first few by a scan of the
// table, the rest through one index of its codes made then, so that a step
// that names many stocks (every file of a store cut short by a power loss
// that lost its newest bar, a day file of many refused lines) does not scan
// the table once a stock. For as long as the table's codes stand.
class TableNames {
public:
    // The stock's name as the stock table has it, else as its line gives it.
    QString operator()(const QString& code, const QString& lineName) {
        if (!codes_ && ++scans_ > kScans)
            codes_.emplace();
        const int16_t idx = codes_ ? codes_->find(code) : FindCodeIndex(code);
        return idx > 0 ? gStockNames[size_t(idx)] : lineName;
    }

private:
    static constexpr int kScans = 8;
    int scans_ = 0;
    std::optional<StockCodeIndex> codes_;
};

// What the writes of one day's lines share: whether a folder that takes no
// file has been ruled out, the codes left out so far (r.skipped), and the
// names of the stocks they name.
struct LineWrites {
    explicit LineWrites(const DayConversion& r) {
        for (const SkippedStock& s : r.skipped)
            skipped.insert(s.code);
    }
    bool folderChecked = false;
    QSet<QString> skipped;
    TableNames names;
};

// Writes a line's bar into its daily file. False when the stock is left out
// (its file locked or not to be followed: listed in r.skipped); a failure
// that would fail every stock alike (a full disk, a folder that takes no
// file) stops the file (r.failed). A file holding bars of no date is made
// whole with the bar (whole; none for the calendar stock's bar, whose file
// is the calendar itself).
// laterHeldUpTo: the latest day a file may hold after the day converted
// (latestDayHeld).
bool writeLineBar(DayConversion& r, const QuoteLine& q, const ItemDate& date, LineWrites& w, int laterHeldUpTo,
                  DailyFilesMadeWhole* whole) {
    const auto stop = [&r](const QString& code, const QString& text) {
        r.failed = true;
        r.failureTitle = QStringLiteral("DataTranGo:") + code;
        r.failureText = text;
        return false;
    };
    // This stock keeps no bar for the day; the others go on. Listed once
    // however many lines it has.
    const auto skip = [&](const QString& why) {
        if (!w.skipped.contains(q.code)) {
            w.skipped.insert(q.code);
            r.skipped.push_back({q.code, w.names(q.code, q.name), why});
        }
        return false;
    };
    const QString path = barFilePath(q.code, 1);
    const BarRecord bar = quoteBar(q, date.year, date.month, date.day);
    // Made whole earlier in this step (a stock on two lines): the bar goes
    // into what is staged.
    std::vector<BarRecord>* staged = whole ? whole->bars(q.code) : nullptr;
    bool damaged = false;
    try {
        if (staged) {
            placeDayBar(*staged, bar);
            whole->stage(q.code);
            return true;
        }
        bool lost = false;
        // A day converted again writes its bars over in place: the day is
        // redone after a cut.
        const BarFile::AppendResult result =
            BarFile(path, BarFile::Overwrite::RedoneAfterCut).append(bar, true, &lost, laterHeldUpTo);
        if (lost)
            r.lostNewest.push_back({q.code, w.names(q.code, q.name), path});
        // A file that holds a later day the store holds (an older day
        // converted again) keeps it: nothing was written.
        if (result == BarFile::Older)
            return true;
        ++r.written;
        return true;
    } catch (const rt::Failure& e) {
        damaged = whole && e.number() == rt::ErrDamagedFile &&
                  e.description() == rt::Failure::describe(rt::ErrDamagedFile, path);
        if (!damaged && !skipsOneStock(e.number()))
            return stop(q.code, e.description());
        if (!damaged) {
            if (!w.folderChecked) {
                // A folder that takes no file fails every stock alike: the
                // file stops once, naming the folder.
                w.folderChecked = true;
                try {
                    raiseIfFolderUnwritable(QFileInfo(path).path());
                } catch (const rt::Failure& folder) {
                    return stop(q.code, folder.description());
                }
            }
            return skip(e.description());
        }
    }
    // The file holds bars of no date, or of one no step gave it: made whole
    // with the day's bar, so that it costs the stock only those bars.
    try {
        std::vector<BarRecord>* bars = whole->makeWhole(q.code, w.names(q.code, q.name), path, laterHeldUpTo);
        if (!bars)
            return skip(rt::Failure::describe(rt::ErrDamagedFile, path));
        placeDayBar(*bars, bar);
        whole->stage(q.code);
    } catch (const rt::Failure& e) {
        return stop(q.code, e.description());
    }
    return true;
}

} // namespace

int latestDayHeld() {
    try {
        int latest = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).newest().key();
        // Without the calendar's bars nothing tells what a file may hold.
        if (latest == 0)
            return std::numeric_limits<int>::max();
        for (const int day : stepKeys(readStepsUnderWay(), StepUnderWay::Day))
            latest = std::max(latest, day);
        return latest;
    } catch (const rt::Failure&) {
        return std::numeric_limits<int>::max(); // the daily window names the calendar file
    }
}

void convertDayLinesInto(DayConversion& r, const QStringList& lines, const QString& fileName, const ItemDate& date,
                         const std::function<void(int, int)>& onLine) {
    convertDayLinesInto(r, readDayLines(lines), fileName, date, onLine);
}

void convertDayLinesInto(DayConversion& r, const DayFileRead& day, const QString& fileName, const ItemDate& date,
                         const std::function<void(int, int)>& onLine) {
    const QStringList& lines = day.lines;
    // The codes of the table as a line's code is read (trimmed): a code of
    // the table is six characters, blanks after it.
    QSet<QString> known;
    known.reserve(gStockCount);
    for (int i = 1; i <= gStockCount; ++i)
        known.insert(rt::rtrim(gStockCodes[size_t(i)]));
    QSet<QString> newFound; // the codes in r.newCodes
    for (const NewCode& c : r.newCodes)
        newFound.insert(c.code);
    const QString calendar = QString::fromLatin1(kCalendarStock);

    // Where a code was first met: its line, and its entry in r.repeated once
    // it comes again.
    struct Met {
        int line = 0;
        int repeated = -1;
    };
    QHash<QString, Met> met;
    LineWrites writes(r);
    DailyFilesMadeWhole whole;
    r.latestDayHeld = latestDayHeld();
    const int count = int(lines.size());
    for (int n = 1; n <= count; ++n) {
        const QString& line = lines[n - 1];
        const QuoteLine& q = day.quotes[size_t(n - 1)];
        const LineFault fault = day.faults[size_t(n - 1)];
        if (fault == LineFault::TooFewFields) {
            r.failed = true;
            r.failureTitle = QStringLiteral("DataTranGo:") + rt::trim(line.section(u',', 0, 0));
            r.failureText = describeRejectedLine(fileName, n, fault, line);
            break;
        }
        if (fault != LineFault::None) {
            if (fault != LineFault::Blank)
                r.rejected.push_back({n, fault, line});
            if (onLine)
                onLine(n, count);
            continue;
        }
        Met& m = met[q.code];
        const bool again = m.line != 0;
        if (!again) {
            m.line = n;
        } else {
            if (m.repeated < 0) {
                m.repeated = int(r.repeated.size());
                r.repeated.push_back({q.code, q.name, {m.line}});
            }
            r.repeated[size_t(m.repeated)].lines << n;
        }
        if (q.code == calendar) {
            // Its bar comes last, once the others are on disk.
            r.calendarLine = q;
        } else {
            // The stock's file changed once already: that change is made
            // durable before the next one.
            if (again && !whole.bars(q.code) && !writes.skipped.contains(q.code))
                BarFile(barFilePath(q.code, 1)).sync();
            const bool written = writeLineBar(r, q, date, writes, r.latestDayHeld, &whole);
            if (r.failed)
                break;
            if (!written) {
                if (onLine)
                    onLine(n, count);
                continue;
            }
        }
        if (!known.contains(q.code)) {
            // Looked for in the list only when it is there: a store given
            // its first day finds every code new.
            if (!newFound.contains(q.code))
                newFound.insert(q.code);
            else if (auto same = std::find_if(r.newCodes.begin(), r.newCodes.end(),
                                              [&](const NewCode& c) { return c.code == q.code; });
                     same != r.newCodes.end())
                r.newCodes.erase(same);
            r.newCodes.push_back({q.code, q.name, q.closeText, q.volumeText});
        }
        if (onLine)
            onLine(n, count);
    }
    // On disk before the calendar stock's bar, and before anything changes
    // these files again (the next day, or a chip merge after a day stopped).
    // The sync that puts the files made whole on disk before they take their
    // places puts the bars appended in place there too.
    r.madeWhole = whole.files();
    if (!whole.empty())
        whole.commit();
    else if (r.written > 0)
        syncBarFiles(1);
}

DayConversion convertDayLines(const QStringList& lines, const QString& fileName, const ItemDate& date,
                              const std::function<void(int, int)>& onLine) {
    DayConversion r;
    convertDayLinesInto(r, lines, fileName, date, onLine);
    return r;
}

void completeDay(DayConversion& c, const ItemDate& date) {
    if (c.failed || !c.calendarLine)
        return;
    LineWrites writes(c);
    writeLineBar(c, *c.calendarLine, date, writes, c.latestDayHeld, nullptr);
}

std::vector<BarRecord>* DailyFilesMadeWhole::bars(const QString& code) {
    const auto it = bars_.find(code);
    return it == bars_.end() ? nullptr : &it->second;
}

std::vector<BarRecord>* DailyFilesMadeWhole::makeWhole(const QString& code, const QString& name, const QString& path,
                                                       int latestDay) {
    const BarFile file(path);
    const std::vector<BarRecord> ring = file.ringAsStored();
    if (ring.empty() || code == QLatin1String(kCalendarStock))
        return nullptr;
    if (!rule_) {
        // The calendar stock's trading days, read once a step. Where its
        // file cannot be read any date will do: the window names that file.
        rule_.emplace();
        try {
            const std::vector<BarRecord> days = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readInOrder();
            if (!days.empty()) {
                QSet<int> held;
                for (const BarRecord& b : days)
                    held.insert(b.key());
                const int first = days.front().key(), last = days.back().key();
                rule_->canHold = [held, first, last](int key) { return key < first || key > last || held.contains(key); };
            }
        } catch (const rt::Failure&) {
        }
    }
    std::vector<BarRecord> kept = BarFile::salvageRing(ring, *rule_);
    std::erase_if(kept, [&](const BarRecord& b) { return b.key() > latestDay; });
    // Which bars of the ring went: those the kept ones, a part of the ring
    // in its order, do not match.
    WholeDailyFile f{code, name, rt::Failure::describe(rt::ErrDamagedFile, path), int(ring.size()), {}};
    size_t k = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (k < kept.size() && std::memcmp(&ring[i], &kept[k], sizeof(BarRecord)) == 0)
            ++k;
        else
            f.dropped.push_back({int(i) + 1, ring[i]});
    }
    files_.push_back(std::move(f));
    auto& entry = bars_[code];
    entry.first = path;
    entry.second = std::move(kept);
    return &entry.second;
}

void DailyFilesMadeWhole::stage(const QString& code) {
    const auto& [path, bars] = bars_[code];
    if (bars.empty())
        batch_.add(path, QByteArray());
    else
        BarFile(path).createFrom(bars, batch_);
}

void placeDayBar(std::vector<BarRecord>& bars, const BarRecord& bar) {
    const auto at = std::lower_bound(bars.begin(), bars.end(), bar.key(),
                                     [](const BarRecord& b, int key) { return b.key() < key; });
    if (at != bars.end() && at->key() == bar.key()) {
        const BarRecord was = *at;
        *at = bar;
        at->copyChipFrom(was);
    } else {
        bars.insert(at, bar);
    }
    if (bars.size() > size_t(gMaxBars))
        bars.erase(bars.begin(), bars.end() - gMaxBars);
}

QString barFiguresText(const BarRecord& b) {
    return QStringLiteral("開 %1 高 %2 低 %3 收 %4 量 %5")
        .arg(rt::SingleText(b.Open), rt::SingleText(b.High), rt::SingleText(b.Low), rt::SingleText(b.Close),
             rt::SingleText(b.Volume));
}

QStringList wholeDailyFileEntries(const std::vector<WholeDailyFile>& files) {
    QStringList out;
    for (const WholeDailyFile& f : files) {
        out << skippedEntry({f.code, f.name, f.why}) +
                   QStringLiteral("，已刪除下列 %1 筆無法確定日期的 K 線，其餘 %2 筆保留：")
                       .arg(f.dropped.size())
                       .arg(f.held - int(f.dropped.size()));
        for (const DroppedBar& d : f.dropped) {
            const BarRecord& b = d.bar;
            out << QStringLiteral("　第 %1 筆（共 %2 筆）：%3/%4/%5 ")
                           .arg(d.place)
                           .arg(f.held)
                           .arg(int(b.Year))
                           .arg(int(b.Month))
                           .arg(int(b.Day)) +
                       barFiguresText(b);
        }
    }
    return out;
}

QString wholeDailyFilesText(const std::vector<WholeDailyFile>& files) {
    const QString lf = QStringLiteral("\n");
    return QStringLiteral("下列股票的日線檔已損毀，已修復並轉入：") + lf + lf + messageList(wholeDailyFileEntries(files), 40) +
           lf + lf + QStringLiteral("如需補回這些日期的 K 線，請自最新線圖檔(R7.exe或R7.zip)取出該股日線檔覆蓋後再轉檔。");
}

QStringList dayLeftOut(const DayConversion& c) {
    QStringList out = skippedEntries(c.skipped);
    TableNames names;
    for (const RejectedLine& l : c.rejected) {
        // A line whose code is no stock's names no stock.
        if (l.fault == LineFault::BadCode)
            continue;
        const QString code = rt::trim(l.text.section(u',', 0, 0));
        out << skippedEntry({code, names(code, rt::trim(l.text.section(u',', 1, 1))),
                             QStringLiteral("第 %1 行%2").arg(l.line).arg(lineFaultText(l.fault))});
    }
    return out;
}

QString newCodeListEntry(const NewCode& c) {
    return rt::padRight(c.code, 6) + u' ' + c.name + QStringLiteral("   收: ") + c.closeText +
           QStringLiteral("   量: ") + c.volumeText;
}

bool cp950Less(const QString& a, const QString& b) { return rt::toCp950(a) < rt::toCp950(b); }

QStringList mergeNewListings(const QStringList& groupLines, const QStringList& newEntries) {
    QStringList all;
    for (const QString& l : groupLines)
        if (l.size() >= 7)
            all << l;
    all << newEntries;
    std::stable_sort(all.begin(), all.end(), cp950Less);
    QStringList out;
    for (const QString& l : all)
        if (out.isEmpty() || itemCode(out.back()) != itemCode(l))
            out << l;
    return out;
}

void addNewCodes(const std::vector<NewCode>& codes) {
    std::vector<NewCode> sorted = codes;
    std::sort(sorted.begin(), sorted.end(),
              [](const NewCode& a, const NewCode& b) { return rt::padRight(a.code, 6) < rt::padRight(b.code, 6); });
    QStringList listings;
    for (const NewCode& c : sorted)
        if (c.code.size() == 4)
            listings << rt::padRight(c.code, 6) + c.name;
    // The group first: once a code is in the stock list it is no longer new,
    // so a crash between the two writes must not find it there but missing
    // from the group. Adding a code the group holds changes nothing.
    if (!listings.isEmpty()) {
        rt::makeDir(gMePath);
        const QString path = meFile(QStringLiteral("新股.me"));
        const QStringList old = rt::fileExists(path) ? rt::readTextLines(path) : QStringList();
        rt::writeTextLines(path, mergeNewListings(old, listings));
    }
    for (const NewCode& c : sorted)
        AddStockInfo(c.code, c.name, 0);
}

bool nameChanged(const QString& storedName, const QString& lineName) {
    const QString cut = rt::rtrim(rt::cutToField(rt::trim(lineName), 6));
    return storedName.left(cut.size()) != cut;
}

QStringList applyNameChanges(const QStringList& lines) { return applyNameChanges(readDayLines(lines)); }

QStringList applyNameChanges(const DayFileRead& day) {
    QStringList entries;
    // A day file names every stock: the codes are found in one index and the
    // stock list opened once, when the first of them is found.
    const StockCodeIndex index;
    // The list read whole once, not a record a line: a record changed is
    // kept as written, so that a later line of the same code reads it back.
    rt::RecordFile info;
    int records = 0;
    std::vector<StockInfoRecord> recs;
    for (size_t i = 0; i < day.faults.size(); ++i) {
        if (day.faults[i] != LineFault::None)
            continue;
        const QuoteLine& q = day.quotes[i];
        const int16_t idx = index.find(q.code);
        if (idx < 1)
            continue;
        if (!info.isOpen()) {
            info.open(gInfoFile, kStockRecordSize, rt::RecordFile::ReadOnly);
            records = info.count();
            recs.resize(size_t(records));
            if (records > 0)
                info.read(1, recs.data(), records);
        }
        if (idx > records)
            rt::raise(rt::ErrInputPastEnd);
        StockInfoRecord& rec = recs[size_t(idx - 1)];
        if (!nameChanged(rec.name(), q.name))
            continue;
        entries << rec.code() + u' ' + rec.name() + u'\t' + QStringLiteral("→   ") + q.name;
        rec.setName(q.name);
        writeStockInfo(idx, rec);
        gStockNames[size_t(idx)] = rec.name();
    }
    // On disk before anything that follows them: the calendar bar that
    // makes the run's last day done, after which nothing takes them again.
    if (!entries.isEmpty())
        rt::RecordFile(gInfoFile, kStockRecordSize, rt::RecordFile::ReadOnly).sync();
    return entries;
}

void writeSkippedStocks(const QStringList& lines) {
    const QString path = downFile(QString::fromUtf8(kSkippedStocksFile));
    if (lines.isEmpty()) {
        if (rt::fileExists(path)) {
            rt::removeFile(path);
            rt::syncFolderOf(path);
        }
        return;
    }
    rt::writeTextLines(path, lines);
}

namespace {
const QString kStepTail = QStringLiteral(" 未轉入：");
} // namespace

QString stepLeftOutHeading(const QString& step) { return step + kStepTail; }

QStringList withStepLeftOut(const QStringList& list, const QString& step, const QStringList& entries) {
    const QString head = stepLeftOutHeading(step);
    QStringList mine;
    if (!entries.isEmpty())
        mine << head << entries;
    // In the place the step had, or after the others.
    QStringList out;
    bool inStep = false, placed = false;
    for (const QString& l : list) {
        if (l.endsWith(kStepTail)) {
            inStep = l == head;
            if (inStep && !placed) {
                out << mine;
                placed = true;
            }
        }
        if (!inStep)
            out << l;
    }
    if (!placed)
        out << mine;
    return out;
}

QString dayToDownloadAgainLine(bool gone) {
    return QStringLiteral("（轉檔未完成：其餘股票該日未轉入，") +
           (gone ? QStringLiteral("Down 中已無此日資料檔") : QStringLiteral("Down 中此日資料檔不完整")) +
           QStringLiteral("，請重新下載後轉檔）");
}

std::optional<QStringList> withDayUnderWayLine(const QStringList& list, const QString& dayFile, const QString& line) {
    const QString head = stepLeftOutHeading(dayFile);
    const QStringList said{QString::fromUtf8(kDayInProgress), dayToDownloadAgainLine(true), dayToDownloadAgainLine(false)};
    QStringList out = list;
    bool in = false;
    for (QString& l : out) {
        if (l.endsWith(kStepTail)) {
            in = l == head;
        } else if (in && said.contains(l)) {
            l = line;
            return out;
        }
    }
    return std::nullopt;
}

QString periodStep(int period) { return QStringLiteral("[") + periodParams(period).word + QStringLiteral("線]"); }

namespace {
const QRegularExpression& owedBuildPattern() {
    static const QRegularExpression re(QStringLiteral("^（(週|月)線轉換未(完成|確認)，請再轉檔：(\\d{6,7})）$"));
    return re;
}
} // namespace

QString owedBuildLine(const OwedBuild& b) {
    return QStringLiteral("（%1線轉換未%2，請再轉檔：%3）")
        .arg(periodParams(b.period).word, b.ask ? QStringLiteral("確認") : QStringLiteral("完成"))
        .arg(b.targetKey);
}

std::vector<OwedBuild> owedBuilds(const QStringList& list) {
    std::vector<OwedBuild> out;
    QString step;
    for (const QString& l : list) {
        if (l.endsWith(kStepTail)) {
            step = l;
            continue;
        }
        const QRegularExpressionMatch m = owedBuildPattern().match(l);
        if (!m.hasMatch())
            continue;
        const int period = m.captured(1) == periodParams(1).word ? 1 : 2;
        // Under its own step only: a line of that form elsewhere marks nothing.
        if (step == stepLeftOutHeading(periodStep(period)))
            out.push_back({period, m.captured(3).toInt(), m.captured(2) == QStringLiteral("確認")});
    }
    return out;
}

QStringList withOwedBuild(const QStringList& list, int period, const std::optional<OwedBuild>& b) {
    const QString head = stepLeftOutHeading(periodStep(period));
    QStringList entries;
    bool in = false;
    for (const QString& l : list) {
        if (l.endsWith(kStepTail))
            in = l == head;
        else if (in && !owedBuildPattern().match(l).hasMatch())
            entries << l;
    }
    if (b)
        entries << owedBuildLine(*b);
    return withStepLeftOut(list, periodStep(period), entries);
}

QStringList readSkippedStocks() {
    const QString path = downFile(QString::fromUtf8(kSkippedStocksFile));
    if (!rt::fileExists(path))
        return {};
    // Saved again by an editor in UTF-8, it is read as such (the next
    // write puts it back in cp950): its words are the user's to read.
    const QByteArray bytes = rt::readAll(path);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError() && text.contains(QStringLiteral(" 未轉入：")))
        return rt::splitTextLines(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
    return rt::splitTextLines(rt::fromCp950(bytes));
}
