#pragma once
// The quote table's rows for the grid: the table file's columns and, last,
// the order column holding each row's line number in the file. Rows sort and
// move whole; columns are reordered by the layout.
#include "overview/column_layout.h"
#include "overview/quote_table_file.h"

#include <QAbstractTableModel>

class QuoteTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(QuoteTable table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QString& cell(int row, int column) const { return rows_[size_t(row)][column]; }
    const QStringList& header() const { return header_; }
    int orderColumn() const { return int(header_.size()) - 1; }

    // Sorts every row by one column in the grids' generic order; equal
    // cells keep their order.
    void sortByColumn(int column, bool descending);
    // Puts the columns where the placement says (the order column stays last).
    void placeColumns(const ColumnPlacement& placement);
    void removeRowRange(int first, int count);

    // The table as the grid shows it: header first, rows and columns in
    // their present order, without the order column.
    QStringList lines() const;

private:
    QStringList header_;             // the last one is the order column's
    std::vector<QStringList> rows_;  // each as many cells as header_
    int prevColumn_ = -1;            // 昨收
};
