/*
 * Keeps the watch-group list, the one open group's entries and a pending-change flag, and moves
 * them between memory and the Me folder's ".me" files. Every way of opening a group goes through
 * openGroupNamed, which first saves the pending change of the group open before, so a change is
 * written only to the group it was made in. add, removeAt, clearEntries and import only mark the
 * change pending, and SaveChg writes it. filterPass opens each group in turn and writes each one
 * back. typedMatches and typedEntryToAdd search the stock table for the typed box.
 */
#include "overview/watch_groups.h"

#include "core/file_names.h"
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

QStringList WatchGroups::fixedGroups() { return {QStringLiteral("交易股"), QStringLiteral("新股"), QStringLiteral("觀察股")}; }

QString WatchGroups::groupPath(const QString& name) { return rt::resolvePath(gMePath, name + QStringLiteral(".me")); }

bool WatchGroups::validGroupName(const QString& name) { return fileNameProblem(name) == FileNameProblem::None; }

QString WatchGroups::groupNamed(const QString& name) const { return listNameIn(name, groups_); }

// The fixed groups come first; a ".me" file named like one of them is skipped, so that group is
// not listed twice. left(size - 3) cuts the ".me" from the file name.
void WatchGroups::listGroups() {
    groups_.clear();
    for (const QString& g : fixedGroups())
        insertSorted(groups_, g);
    const QStringList files = QDir(gMePath).entryList({QStringLiteral("*.me")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QString name = f.left(f.size() - 3);
        if (!fixedGroups().contains(name))
            insertSorted(groups_, name);
    }
}

void WatchGroups::openGroupNamed(const QString& name, std::vector<int>* shortLines) {
    SaveChg();
    entries_.clear();
    changed_ = false;
    // open_ is cleared before the read and set only after it, so a read that throws leaves no
    // group open for a later save to write over.
    open_.clear();
    const QString path = groupPath(name);
    // A file of kMinStockLine bytes or fewer opens with no entries.
    if (rt::fileLength(path) > kMinStockLine) {
        const StockListRead r = readStockListEntries(path);
        for (const QString& e : r.entries)
            insertSorted(entries_, e);
        if (shortLines)
            *shortLines = r.shortLines;
    }
    open_ = name;
}

void WatchGroups::SaveChg() {
    if (!changed_ || open_.isEmpty())
        return;
    writeStockListFile(groupPath(open_), entries_);
    // changed_ is cleared only after the write returns, so a write that throws keeps the change
    // pending.
    changed_ = false;
}

bool WatchGroups::add(const QStringList& newEntries) {
    if (open_.isEmpty())
        return false;
    for (const QString& e : newEntries)
        insertSorted(entries_, e);
    // An empty list still returns true but marks nothing pending.
    if (!newEntries.isEmpty())
        changed_ = true;
    return true;
}

bool WatchGroups::removeAt(std::vector<int> positions) {
    // Descending order keeps each removal from shifting the positions still to come: removing 1
    // and 3 takes 3 first, then 1. Positions out of range are skipped.
    std::sort(positions.rbegin(), positions.rend());
    bool removed = false;
    for (int p : positions)
        if (p >= 0 && p < entries_.size()) {
            entries_.removeAt(p);
            removed = true;
        }
    if (removed)
        changed_ = true;
    return removed;
}

void WatchGroups::clearEntries() {
    entries_.clear();
    changed_ = true;
}

QString importText(const QByteArray& bytes) {
    // Only the codes are taken, in ASCII whatever the encoding: bytes in
    // neither give their cp950 reading.
    return rt::readOutsideText(bytes).text;
}

bool WatchGroups::import(const QString& path) {
    if (open_.isEmpty())
        return false;
    const QString text = importText(rt::readAll(path));
    // Pending from here on, even when no line matches.
    changed_ = true;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString field = rt::trim(line.section(u',', 0, 0));
        if (field.size() < 4 || field.size() > 6)
            continue;
        // The exact code, never a name search: a name would open the name popup mid-import.
        const int idx = FindCodeIndex(field);
        // Index 0 is outside the table, which runs from 1. The trimmed comparison adds only a code
        // that equals the field exactly.
        if (idx > 0 && rt::rtrim(gStockCodes[size_t(idx)]) == field)
            insertSorted(entries_, stockTableEntry(idx));
    }
    // entries_ is sorted, so copies sit side by side. This backward pass keeps one of each,
    // including copies that were there before the import: [A, A, B] becomes [A, B].
    for (int i = int(entries_.size()) - 1; i >= 1; --i)
        if (entries_[i] == entries_[i - 1])
            entries_.removeAt(i);
    return true;
}

bool WatchGroups::newGroup(const QString& name) {
    if (!validGroupName(name))
        return false;
    const QString had = groupNamed(name);
    // A group that differs only in letter case is refused, because its file belongs to that group.
    if (!had.isEmpty() && had != name)
        return false;
    if (had.isEmpty()) {
        writeStockListFile(groupPath(name), {});
        insertSorted(groups_, name);
    }
    openGroupNamed(name);
    return true;
}

void WatchGroups::deleteGroup(const QString& name) {
    // If the removal throws, the list and the open group stay as they were.
    rt::removeFile(groupPath(name));
    if (name == open_) {
        entries_.clear();
        open_.clear();
        changed_ = false;
    }
    groups_.removeAll(name);
}

WatchGroups::FilterResult WatchGroups::filterPass() {
    FilterResult r;
    // The pass iterates over a copy of the list. It leaves the last group open, and each open
    // first saves the pending change of the one before.
    const QStringList groups = groups_;
    for (const QString& g : groups) {
        openGroupNamed(g);
        for (int i = int(entries_.size()) - 1; i >= 0; --i) {
            const QString line = rt::rtrim(entries_[i]);
            QString code, oldName;
            // An entry without a blank splits after its sixth character; otherwise its first and
            // last blank-separated pieces are taken. A renamed entry is stored again as the code
            // padded to six characters, then the new name.
            if (!line.contains(u' ')) {
                code = line.left(6);
                oldName = line.mid(6);
            } else {
                const QStringList pieces = line.split(u' ');
                code = pieces.first();
                oldName = pieces.last();
            }
            const int idx = FindCodeIndex(code);
            if (idx > 0) {
                const QString newName = rt::rtrim(gStockNames[size_t(idx)]);
                if (oldName != newName) {
                    ++r.count;
                    r.lines << line + QStringLiteral(" -> ") + newName + QStringLiteral(" ~ ") + g;
                    entries_.removeAt(i);
                    insertSorted(entries_, rt::padRight(code, 6) + newName);
                }
            } else {
                ++r.count;
                r.lines << line + QStringLiteral(" -> (下市) ~ ") + g;
                entries_.removeAt(i);
            }
        }
        // Only codes the table lacks drop out; a name holding "(" stays.
        writeStockListFile(groupPath(g), entries_);
        changed_ = false;
    }
    return r;
}

QStringList typedMatches(const QString& text) {
    QStringList out;
    if (text.isEmpty())
        return out;
    if (text[0].isDigit()) {
        bool inRun = false;
        for (int i = 1; i <= gStockCount; ++i) {
            // The scan stops at the first code that fails to match after a run of matches.
            if (gStockCodes[size_t(i)].startsWith(text)) {
                inRun = true;
                out << stockTableEntry(i);
            } else if (inRun) {
                break;
            }
        }
        return out;
    }
    for (int i = 1; i <= gStockCount; ++i)
        if (gStockNames[size_t(i)].contains(text))
            out << stockTableEntry(i);
    return out;
}

QString typedEntryToAdd(const QString& text, const QStringList& matches) {
    // A single match is added whatever was typed. Otherwise only a typed code of four or more
    // characters that equals a match's code adds that match.
    if (matches.size() == 1)
        return matches.first();
    if (!text.isEmpty() && text[0].isDigit() && text.size() > 3)
        for (const QString& m : matches)
            if (stockListCode(m) == text)
                return m;
    return QString();
}
