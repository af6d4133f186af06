/*
 * Reads, writes and applies the quote table's column layout file. The chooser works on LayoutItem
 * lists: the standard list built from quoteColumnNames, or the lines read from the file, reordered
 * by moveLayoutItem and written back as "text,flag" lines. The table reads the same file as name
 * and flag entries, and placeColumns turns them into a column order and hidden flags, with the
 * first two header columns fixed.
 */
#include "overview/column_layout.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>

namespace {

// ensureColumnLayout treats a file shorter than this many bytes as incomplete.
constexpr qint64 kCompleteLength = 324;
// readColumnLayout accepts at most this many lines with a comma.
constexpr int kMaxEntries = 31;

QString itemText(int i) {
    // A two-digit 1-based number, a dot and the name: index 0 gives "01." followed by the first
    // column name.
    return QStringLiteral("%1.").arg(i + 1, 2, 10, QChar(u'0')) + quoteColumnNames()[i];
}

QStringList layoutLines(const std::vector<LayoutItem>& items) {
    QStringList lines;
    for (const LayoutItem& it : items)
        lines << it.text + (it.shown ? QStringLiteral(",1") : QStringLiteral(",0"));
    return lines;
}

std::vector<LayoutItem> standardItems() {
    std::vector<LayoutItem> items;
    for (int i = 0; i < quoteColumnNames().size(); ++i)
        items.push_back({itemText(i), true});
    return items;
}

} // namespace

const QStringList& quoteColumnNames() {
    static const QStringList names =
        QStringLiteral("市場,昨收,收盤,漲跌,漲幅%,振輻%,量,週轉,開,高,低,三大±,自營±,投信±,外資±,融資±,融券±,券/資,"
                       "外資,外資%,融資,資用,融券,券用,當沖,沖/量,股本,壓,撐")
            .split(u',');
    return names;
}

QString columnLayoutPath() { return iniFile(QStringLiteral("Column.ini")); }

// Lines joined with CRLF plus a final CRLF, encoded as CP950.
QByteArray defaultColumnLayout() { return rt::toCp950(layoutLines(standardItems()).join(QStringLiteral("\r\n")) + "\r\n"); }

void ensureColumnLayout(const QString& path) {
    // Any file shorter than kCompleteLength is replaced whole by the default, not repaired.
    if (rt::fileLength(path) < kCompleteLength)
        rt::writeAtomic(path, defaultColumnLayout());
}

std::vector<LayoutItem> defaultLayoutItems() {
    std::vector<LayoutItem> items = standardItems();
    // The standard list with only its first item unticked.
    items.front().shown = false;
    return items;
}

std::vector<LayoutItem> readLayoutItems(const QString& path) {
    if (!rt::fileExists(path))
        return defaultLayoutItems();
    std::vector<LayoutItem> items;
    for (const QString& line : rt::readTextLines(path)) {
        const qsizetype comma = line.indexOf(u',');
        if (comma >= 0)
            items.push_back({line.left(comma), line.mid(comma + 1) == u"1"});
    }
    return items;
}

void writeLayoutItems(const QString& path, const std::vector<LayoutItem>& items) {
    rt::writeTextLines(path, layoutLines(items));
}

int moveLayoutItem(std::vector<LayoutItem>& items, int a, LayoutMove move) {
    const int last = int(items.size()) - 1;
    // An index outside the list is returned unchanged.
    if (a < 0 || a > last)
        return a;
    switch (move) {
    case LayoutMove::Top:
        if (a == 0)
            return a;
        // Top and Bottom rotate, so the other items keep their order: A B C D with a=2 and Top
        // gives C A B D and returns 0.
        std::rotate(items.begin(), items.begin() + a, items.begin() + a + 1);
        return 0;
    case LayoutMove::Up:
        if (a == 0)
            return a;
        // Up and Down swap with the neighbour; the first item cannot go up and the last cannot go
        // down.
        std::swap(items[size_t(a - 1)], items[size_t(a)]);
        return a - 1;
    case LayoutMove::Down:
        if (a == last)
            return a;
        std::swap(items[size_t(a)], items[size_t(a + 1)]);
        return a + 1;
    case LayoutMove::Bottom:
        if (a == last)
            return a;
        std::rotate(items.begin() + a, items.begin() + a + 1, items.end());
        return last;
    }
    return a;
}

std::vector<LayoutEntry> readColumnLayout(const QString& path) {
    std::vector<LayoutEntry> entries;
    const QStringList lines = rt::readTextLines(path);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        const QString where = QStringLiteral("Column.ini 第 %1 行：").arg(i + 1) + line;
        // Checked before adding, so the 32nd line with a comma raises.
        if (int(entries.size()) == kMaxEntries)
            rt::raise(rt::ErrSubscript, QStringLiteral("欄位設定超過 %1 行；").arg(kMaxEntries) + where);
        // The name starts after a three-character prefix such as "01.", so the comma must be at
        // index 3 or later.
        if (comma < 3)
            rt::raise(rt::ErrInvalidCall, QStringLiteral("欄位名稱不足 3 個字元；") + where);
        QString flag = line.mid(comma + 1);
        // The flag stops at its own comma if there is one: "name,0,x" gives flag "0".
        flag.truncate(flag.indexOf(u',') < 0 ? flag.size() : flag.indexOf(u','));
        entries.push_back({line.mid(3, comma - 3), flag});
    }
    return entries;
}

ColumnPlacement placeColumns(const QStringList& headers, const std::vector<LayoutEntry>& entries) {
    // Positions 0 and 1 never move or hide; entry i governs position i+2, and placing stops at the
    // first position without an entry.
    const int n = int(headers.size());
    ColumnPlacement p;
    for (int i = 0; i < n; ++i)
        p.order.push_back(i);
    auto nameAt = [&](int c) { return headers[p.order[size_t(c)]]; };
    auto entryAt = [&](int k) -> const LayoutEntry* {
        return k - 2 >= 0 && k - 2 < int(entries.size()) ? &entries[size_t(k - 2)] : nullptr;
    };
    for (int k = 2; k < n && entryAt(k); ++k) {
        // The first column from position 2 on whose name matches is moved to k, shifting the rest
        // right: headers A B X Y Z with entries Z, X give order 0 1 4 2 3.
        for (int c = 2; c < n; ++c) {
            if (nameAt(c) != entryAt(k)->name)
                continue;
            const int col = p.order[size_t(c)];
            p.order.erase(p.order.begin() + c);
            p.order.insert(p.order.begin() + k, col);
            break;
        }
    }
    p.hidden.assign(size_t(n), false);
    // A position is hidden only when its entry's flag is "0" and the column now there has the
    // entry's name, so an unmatched name hides nothing.
    for (int c = 2; c < n; ++c)
        if (const LayoutEntry* e = entryAt(c); e && e->flag == u"0" && nameAt(c) == e->name)
            p.hidden[size_t(c)] = true;
    return p;
}
