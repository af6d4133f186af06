#include "chartwin/chart_lists.h"
#include "chartwin/handoff.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// A note frame's position (twips) kept within a screen this far across.
constexpr double kNoteReach = 1e6;

QStringList sortedLines(QStringList list) {
    std::stable_sort(list.begin(), list.end(), listTextLess);
    return list;
}

} // namespace

int16_t logPeriod(const QString& logName) {
    const qsizetype u = logName.indexOf(QLatin1Char('_'));
    if (u < 0)
        return 1;
    for (qsizetype i = u + 1; i < logName.size(); ++i) {
        const QChar ch = logName.at(i);
        if (ch == u'日' || ch == u'週' || ch == u'月')
            return ch == u'週' ? 2 : (ch == u'月' ? 3 : 1);
    }
    return 1;
}

QStringList browseItemsFromLines(const QStringList& lines) {
    QStringList items;
    for (const QString& line : lines) {
        if (line.size() < 4)
            continue;
        const QStringList pieces = line.split(QLatin1Char(' '));
        if (pieces.first().size() < 6)
            items << rt::padRight(pieces.first(), 6) + pieces.last();
        else
            items << line;
    }
    return items;
}

QStringList groupMenuNames(const QStringList& fixed, const QStringList& fileNames) {
    QStringList all = sortedLines(fixed + fileNames);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

QStringList linesWithItem(const QStringList& lines, const QString& item) {
    QStringList out{item};
    for (const QString& l : lines)
        if (l != item)
            insertSorted(out, l);
    return sortedLines(out);
}

QStringList linesWithoutItem(const QStringList& lines, const QString& item) {
    QStringList out;
    for (const QString& l : lines)
        if (l != item && !l.isEmpty())
            out << l;
    return sortedLines(out);
}

TableRange tableRangeFor(int k) {
    TableRange r;
    const auto index = [](const char* code) { return int(FindCodeIndex(QString::fromLatin1(code))); };
    r.first = FindCodeIndex(QString::number(k)) + 1;
    switch (k) {
    case 0:
    case 9900: r.last = gStockCount; break;
    case 2300: r.last = index("2500") - 1; break;
    case 2900: r.last = index("3001") - 1; break;
    case 4000: r.last = index("4303") - 1; break;
    case 4700: r.last = index("4801") - 1; break;
    case 5000: r.last = index("5201") - 1; break;
    case 5300: r.last = index("5500") - 1; break;
    case 5800: r.last = index("5901") - 1; break;
    case 6000: r.last = index("6101") - 1; break;
    case 7701: {
        const int own = index("7701");
        r.first = own > 0 ? own : index("7703");
        r.last = index("7799");
        break;
    }
    default: r.last = FindCodeIndex(QString::number(k + 100)) - 1; break;
    }
    return r;
}

QStringList itemsWithPrefix(const QString& prefix) {
    QStringList items;
    for (int i = 1; i <= gStockCount; ++i)
        if (gStockCodes[size_t(i)].startsWith(prefix))
            items << stockListItem(i);
    return items;
}

QStringList itemsOfRange(const TableRange& r) {
    QStringList items;
    for (int i = std::max(1, r.first); i <= std::min<int>(r.last, gStockCount); ++i)
        items << stockListItem(i);
    return items;
}

QString noteFilePath(const QString& noteDir, const QString& boxText) {
    QString name = boxText;
    name.remove(QLatin1Char(' '));
    name = cleanFileName(name);
    if (name.isEmpty())
        return QString();
    // A note whose name differs only in letter case is this stock's note.
    return rt::resolvePath(noteDir, name + QStringLiteral(".txt"));
}

QString readNote(const QString& path) {
    if (rt::fileLength(path) <= 2)
        return QString();
    QByteArray bytes = rt::readAll(path);
    // One line end is what a save adds; the note's own text keeps the rest.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    // cp950 unless the file says otherwise. Many cp950 texts are valid
    // UTF-8 as well ("警覺" is c4 b5 c4 b1), so a note that reads as cp950
    // stays cp950, user-defined characters and all: every note this program
    // saves reads back as it was written. One that does not, but reads
    // whole as UTF-8, comes from an editor of today, which writes UTF-8
    // without a byte order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (!rt::isCp950Text(bytes, true) && rt::isUtf8Text(bytes))
        return QString::fromUtf8(bytes);
    return rt::fromCp950(bytes);
}

bool noteFitsCp950(const QString& text) { return rt::fromCp950(rt::toCp950(text)) == text; }

void writeNote(const QString& path, const QString& text) {
    rt::writeAtomic(path, rt::toCp950(text) + QByteArray("\r\n"));
}

std::optional<QPoint> readNotePosition(const QString& path) {
    if (!rt::fileExists(path))
        return std::nullopt;
    const QStringList lines = rt::readTextLines(path);
    if (lines.isEmpty())
        return std::nullopt;
    const QStringList parts = lines.first().split(QLatin1Char(','));
    if (parts.size() < 2 || !rt::isNumeric(parts[0].trimmed()) || !rt::isNumeric(parts[1].trimmed()))
        return std::nullopt;
    // A hand-edited position far off any screen is brought back within
    // reach rather than converted past what an int holds.
    // A number too large for a double ("1e400") leaves the frame where the
    // window put it.
    const auto coordinate = [](const QString& t) -> std::optional<int> {
        try {
            return int(std::clamp(rt::roundHalfEven(rt::Val(t)), -kNoteReach, kNoteReach));
        } catch (const rt::Failure&) {
            return std::nullopt;
        }
    };
    const auto x = coordinate(parts[0]), y = coordinate(parts[1]);
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

void writeNotePosition(const QString& path, const QPoint& p) {
    rt::writeTextLines(path, {QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y())});
}
