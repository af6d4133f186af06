/*
 * A read-only Qt table model over a Table of column names and rows of values, a factory for the
 * grid that shows it, and a message-box helper. setTable replaces the whole table inside a model
 * reset, so attached views read everything again. data shows doubles to 15 significant digits,
 * aligns text cells left and all other cells right, and the vertical header numbers the rows from
 * 1.
 */
#include "accounts/table_model.h"

#include "accounts/entry.h"
#include "runtime/dialogs.h"

#include <QHeaderView>
#include <QTableView>

namespace acc {

void TableModel::setTable(Table t) {
    beginResetModel();
    table_ = std::move(t);
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(table_.rows.size()); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(table_.columns.size()); }

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Each row must hold at least columnCount cells, because only the index's validity is checked
    // before the cell is read.
    const QVariant& v = table_.rows[size_t(index.row())][size_t(index.column())];
    if (role == Qt::DisplayRole) {
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(v.typeId() == QMetaType::QString ? Qt::AlignLeft | Qt::AlignVCenter
                                                                     : Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < table_.columns.size() ? table_.columns[section] : QVariant();
    // Row headers count from 1, so section 0 shows 1.
    return section + 1;
}

QTableView* makeGrid(const char* objectName, QWidget* parent, TableModel*& model) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(objectName));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
    g->verticalHeader()->setDefaultSectionSize(20);
    // The model is parented to the grid and is deleted with it; the reference parameter hands the
    // same pointer back to the caller.
    model = new TableModel(g);
    g->setModel(model);
    return g;
}

int showNotice(const Notice& n) { return rt::MsgBox(n); }

} // namespace acc
