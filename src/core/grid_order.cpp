/*
 * Orders grid cells: a cell that reads as a number compares by value ahead of any text, and text
 * compares by its characters, ignoring case. gridSortOrder reads each cell once and sorts row
 * indexes; sortGridRows moves rows into that order.
 */
#include "core/grid_order.h"

#include <algorithm>
#include <numeric>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<double> gridCellNumber(QStringView cell) {
    QStringView t = cell.trimmed();
    // Only one "%" is dropped: "5%%" is text.
    if (t.endsWith(u'%'))
        t = t.chopped(1).trimmed();
    // Sign, integer digits (a comma only between two digits), then an optional
    // fraction. Anything else makes the cell text.
    QString plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        plain += t[i++];
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            plain += c;
            ++digits;
        } else if (c == u',' && digits > 0 && i + 1 < t.size() && isDigit(t[i + 1])) {
            continue;
        } else {
            break;
        }
    }
    // ".5" counts through its fraction digits; a lone "." or "-" has none and is text.
    if (i < t.size() && t[i] == u'.') {
        plain += t[i++];
        for (; i < t.size() && isDigit(t[i]); ++i) {
            plain += t[i];
            ++digits;
        }
    }
    // "12 kg" stops at the blank, leaves text unread and is text.
    if (i != t.size() || digits == 0)
        return std::nullopt;
    return plain.toDouble();
}

int compareGridCells(QStringView a, QStringView b) {
    const auto na = gridCellNumber(a), nb = gridCellNumber(b);
    if (na && nb)
        return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    if (na)
        return -1;
    if (nb)
        return 1;
    return a.compare(b, Qt::CaseInsensitive);
}

std::vector<int> gridSortOrder(const QStringList& cells, bool descending) {
    // Each cell is read once; the sort then only compares the readings.
    struct Key {
        std::optional<double> number;
        QStringView text;
    };
    std::vector<Key> keys;
    keys.reserve(cells.size());
    for (const QString& c : cells)
        keys.push_back({gridCellNumber(c), c});
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const Key &a = keys[x], &b = keys[y];
        // Descending flips only the numeric and text comparisons; numbers still precede text, so
        // descending is not ascending reversed.
        if (a.number && b.number)
            return descending ? *a.number > *b.number : *a.number < *b.number;
        if (a.number || b.number)
            return bool(a.number); // numbers first either way
        const int c = a.text.compare(b.text, Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

void sortGridRows(std::vector<QStringList>& rows, int column, bool descending) {
    QStringList cells;
    cells.reserve(qsizetype(rows.size()));
    for (const QStringList& r : rows)
        cells << (column >= 0 && column < r.size() ? r[column] : QString());
    std::vector<QStringList> sorted;
    sorted.reserve(rows.size());
    for (int i : gridSortOrder(cells, descending))
        sorted.push_back(std::move(rows[size_t(i)]));
    rows = std::move(sorted);
}
