/*
 * Installs a key filter on a list: navigation keys first go through the list's own handling, and
 * then the new current row is passed to a callback, as a click would.
 */
#include "overview/list_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace {

class KeyMoveFilter : public QObject {
public:
    // The filter is parented to the list, so it is deleted with the list.
    KeyMoveFilter(QListWidget* list, std::function<void(int)> clicked)
        : QObject(list), list_(list), clicked_(std::move(clicked)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != list_ || e->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        default:
            return false;
        }
        // Let the list move first, then act on where it went.
        const int before = list_->currentRow();
        // Calling event() directly lets the list move now, so the row can be compared afterwards.
        // Returning true keeps the key from being handled a second time.
        static_cast<QObject*>(list_)->event(e);
        const int after = list_->currentRow();
        // No call when the key left the row unchanged (Up on row 0) or the list has no current row
        // (-1).
        if (after >= 0 && after != before)
            clicked_(after);
        return true;
    }

private:
    QListWidget* list_;
    std::function<void(int)> clicked_;
};

} // namespace

void clickOnKeyMoves(QListWidget* list, std::function<void(int row)> clicked) {
    list->installEventFilter(new KeyMoveFilter(list, std::move(clicked)));
}
