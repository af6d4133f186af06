#include "runtime/ui/layout.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace rt {

void widenColumnsToText(QTableView* view, std::initializer_list<int> columns) {
    const QAbstractItemModel* m = view->model();
    if (!m)
        return;
    const QFontMetrics cellFont(view->font());
    const QFontMetrics headFont(view->horizontalHeader()->font());
    // What the cell and heading painters leave beside the text, and the grid line.
    const int cellPad = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    const int headPad = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) + 2;
    std::vector<int> all;
    if (columns.size() == 0)
        for (int c = 0; c < m->columnCount(); ++c)
            all.push_back(c);
    else
        all.assign(columns.begin(), columns.end());
    const int rows = m->rowCount();
    for (int c : all) {
        if (c < 0 || c >= m->columnCount() || view->isColumnHidden(c))
            continue;
        int need = headFont.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + headPad;
        for (int r = 0; r < rows; ++r)
            need = std::max(need, cellFont.horizontalAdvance(m->index(r, c).data().toString()) + cellPad);
        if (need > view->columnWidth(c))
            view->setColumnWidth(c, need);
    }
}

} // namespace rt
