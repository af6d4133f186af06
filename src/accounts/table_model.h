#pragma once
// A read-only grid model over the rows of a query.
#include "accounts/account_db.h"
#include "accounts/entry.h"

#include <QAbstractTableModel>

class QTableView;
class QWidget;

namespace acc {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(Table t);
    const Table& table() const { return table_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    Table table_;
};

// A read-only grid of whole rows over a new TableModel.
QTableView* makeGrid(const char* objectName, QWidget* parent, TableModel*& model);

// Shows a notice in a message box; returns the answer.
int showNotice(const Notice& n);

} // namespace acc
