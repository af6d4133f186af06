#include "datafeed/daily_convert.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

DayConversion convertDayLines(const QStringList& lines, const QString& fileName, const ItemDate& date,
                              const std::function<void(int, int)>& onLine) {
    DayConversion r;
    QSet<QString> known;
    known.reserve(gStockCount);
    for (int i = 1; i <= gStockCount; ++i)
        known.insert(gStockCodes[size_t(i)]);

    // Where a code was first met: its line, and its entry in r.repeated once
    // it comes again.
    struct Met {
        int line = 0;
        int repeated = -1;
    };
    QHash<QString, Met> met;
    bool folderChecked = false;
    // The file stops: the code in the title, the cause in the text.
    const auto stop = [&r](const QString& code, const QString& text) {
        r.failed = true;
        r.failureTitle = QStringLiteral("DataTranGo:") + code;
        r.failureText = text;
        return r;
    };
    const int count = int(lines.size());
    for (int n = 1; n <= count; ++n) {
        const QString& line = lines[n - 1];
        QuoteLine q;
        const LineFault fault = parseQuoteLine(line, &q);
        if (fault == LineFault::TooFewFields)
            return stop(rt::trim(line.section(u',', 0, 0)), describeRejectedLine(fileName, n, fault, line));
        if (fault != LineFault::None) {
            if (fault != LineFault::Blank)
                r.rejected.push_back({n, fault, line});
            if (onLine)
                onLine(n, count);
            continue;
        }
        Met& m = met[q.code];
        if (m.line == 0) {
            m.line = n;
        } else {
            if (m.repeated < 0) {
                m.repeated = int(r.repeated.size());
                r.repeated.push_back({q.code, q.name, {m.line}});
            }
            r.repeated[size_t(m.repeated)].lines << n;
        }
        try {
            const QString path = barFilePath(q.code, 1);
            bool lost = false;
            BarFile(path).append(quoteBar(q, date.year, date.month, date.day), true, &lost);
            if (lost) {
                const int16_t idx = FindCodeIndex(q.code);
                r.lostNewest.push_back({q.code, idx > 0 ? gStockNames[size_t(idx)] : q.name, path});
            }
        } catch (const rt::Failure& e) {
            if (!skipsOneStock(e.number()))
                return stop(q.code, e.description());
            if (!folderChecked) {
                // A folder that takes no file fails every stock alike: the
                // file stops once, naming the folder.
                folderChecked = true;
                try {
                    raiseIfFolderUnwritable(QFileInfo(barFilePath(q.code, 1)).path());
                } catch (const rt::Failure& folder) {
                    return stop(q.code, folder.description());
                }
            }
            // This stock keeps no bar for the day; the others go on.
            // Listed once however many lines it has.
            if (std::none_of(r.skipped.begin(), r.skipped.end(),
                             [&](const SkippedStock& s) { return s.code == q.code; })) {
                const int16_t idx = FindCodeIndex(q.code);
                r.skipped.push_back({q.code, idx > 0 ? gStockNames[size_t(idx)] : q.name, e.description()});
            }
            if (onLine)
                onLine(n, count);
            continue;
        }
        ++r.written;
        const QString key = rt::padRight(q.code, 6);
        if (!known.contains(key)) {
            auto same = std::find_if(r.newCodes.begin(), r.newCodes.end(),
                                     [&](const NewCode& c) { return c.code == q.code; });
            if (same != r.newCodes.end())
                r.newCodes.erase(same);
            r.newCodes.push_back({q.code, q.name, q.closeText, q.volumeText});
        }
        if (onLine)
            onLine(n, count);
    }
    return r;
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

QStringList applyNameChanges(const QStringList& lines) {
    QStringList entries;
    for (const QString& line : lines) {
        QuoteLine q;
        if (parseQuoteLine(line, &q) != LineFault::None)
            continue;
        const int16_t idx = FindCodeIndex(q.code);
        if (idx < 1)
            continue;
        StockInfoRecord rec = readStockInfo(idx);
        if (!nameChanged(rec.name(), q.name))
            continue;
        entries << rec.code() + u' ' + rec.name() + u'\t' + QStringLiteral("→   ") + q.name;
        rec.setName(q.name);
        writeStockInfo(idx, rec);
        gStockNames[size_t(idx)] = rec.name();
    }
    return entries;
}

void writeSkippedStocks(const QStringList& lines) {
    const QString path = downFile(QString::fromUtf8(kSkippedStocksFile));
    if (lines.isEmpty()) {
        if (rt::fileExists(path) && !QFile::remove(path))
            rt::raiseFor(rt::ErrPermissionDenied, path);
        return;
    }
    rt::writeTextLines(path, lines);
}

QStringList readSkippedStocks() {
    const QString path = downFile(QString::fromUtf8(kSkippedStocksFile));
    return rt::fileExists(path) ? rt::readTextLines(path) : QStringList();
}
