/*
 * Holds the parsed quote table for the two grid views and answers their text, colour and alignment
 * queries. setTable adds an order column at the end, with an empty title, that holds each row's
 * position in the file. Sorting by that column is how the file order comes back. sortByColumn
 * moves whole rows and placeColumns moves whole columns; both keep the order column last. After a
 * new table or a column move, the 昨收 column is looked up again, because data compares price cells
 * against it. lines returns the table without the order column, for saving.
 */
#include "overview/quote_table_model.h"
#include "core/grid_order.h"

#include <QColor>

void QuoteTableModel::setTable(QuoteTable table) {
    beginResetModel();
    header_ = std::move(table.header);
    // The empty title makes header_ one longer than the file's header; orderColumn() relies on it
    // being last.
    header_ << QString();
    rows_ = std::move(table.rows);
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r] << QString::number(r + 1);
    // -1 when the table has no 昨收 column; data then colours prices against an empty text.
    prevColumn_ = int(header_.indexOf(QStringLiteral("昨收")));
    endResetModel();
}

int QuoteTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int QuoteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(header_.size());
}

QVariant QuoteTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int c = index.column();
    // No range check here: the views ask only for rows below rowCount and columns below
    // columnCount.
    const QStringList& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row[c];
    case Qt::ForegroundRole: {
        // Code and name have fixed colours; the other columns are coloured by value.
        if (c == 0)
            return QColor(0, 255, 255);
        if (c == 1)
            return QColor(255, 255, 0);
        const CellColour k = cellColour(header_[c], row[c], prevColumn_ >= 0 ? row[prevColumn_] : QString());
        if (k == CellColour::Red)
            return QColor(255, 0, 0);
        if (k == CellColour::Green)
            return QColor(0, 255, 0);
        return {};
    }
    case Qt::TextAlignmentRole:
        // Code and name align left, the numbers right.
        return int((c == 0 || c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant QuoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= header_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return header_[section];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void QuoteTableModel::sortByColumn(int column, bool descending) {
    if (column < 0 || column >= header_.size() || rows_.empty())
        return;
    // Only the order of the rows changes, not their count, so a layout change is announced instead
    // of a reset.
    emit layoutAboutToBeChanged();
    sortGridRows(rows_, column, descending);
    emit layoutChanged();
}

void QuoteTableModel::placeColumns(const ColumnPlacement& placement) {
    beginResetModel();
    auto permute = [&](QStringList& list) {
        // out starts as a copy, so positions past placement.order keep their own cell; this is how
        // the order column keeps its place when the order covers only the table's columns.
        QStringList out = list;
        // Example: order {1,0,3,2} on A,B,C,D gives B,A,D,C.
        for (size_t k = 0; k < placement.order.size() && int(k) < list.size(); ++k)
            out[qsizetype(k)] = list[placement.order[k]];
        list = std::move(out);
    };
    permute(header_);
    for (QStringList& r : rows_)
        permute(r);
    // 昨收 may have moved, so its index is found again.
    prevColumn_ = int(header_.indexOf(QStringLiteral("昨收")));
    endResetModel();
}

void QuoteTableModel::removeRowRange(int first, int count) {
    // A range that is empty or runs past the last row is ignored.
    if (first < 0 || count <= 0 || first + count > int(rows_.size()))
        return;
    beginRemoveRows({}, first, first + count - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    endRemoveRows();
}

QStringList QuoteTableModel::lines() const {
    QStringList out;
    // mid(0, orderColumn()) leaves out the last column, the order column.
    out << header_.mid(0, orderColumn()).join(u',');
    for (const QStringList& r : rows_)
        out << r.mid(0, orderColumn()).join(u',');
    return out;
}
