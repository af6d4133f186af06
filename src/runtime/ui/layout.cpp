#include "runtime/ui/layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWindow>

namespace rt {

void fitToScreen(QWidget& window, double widthTwips, double heightTwips, int acrossDivisor, int downDivisor) {
    QSize size(toPixels(widthTwips), toPixels(heightTwips));
    QScreen* scr = QGuiApplication::primaryScreen();
    if (!scr) {
        window.resize(size);
        return;
    }
    const QRect a = scr->availableGeometry();
    size = size.boundedTo(a.size() - frameAllowance()).expandedTo(window.minimumSizeHint());
    window.resize(size);
    // The free room is what the window and its frame leave: move() places
    // the frame, which a window manager adds around the window.
    const QSize framed = window.size() + frameAllowance();
    window.move(a.x() + std::max(0, a.width() - framed.width()) / acrossDivisor,
                a.y() + std::max(0, a.height() - framed.height()) / downDivisor);
}

void centreOver(QWidget& window, const QRect& area) {
    QRect r = window.frameGeometry();
    r.moveCenter(area.center());
    QScreen* scr = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (scr) {
        // Moved in where the frame would pass the screen's edge.
        const QSize framed = r.size().expandedTo(window.size() + frameAllowance());
        const QRect a = scr->availableGeometry();
        r.moveLeft(std::max(a.left(), std::min(r.left(), a.right() + 1 - framed.width())));
        r.moveTop(std::max(a.top(), std::min(r.top(), a.bottom() + 1 - framed.height())));
    }
    window.move(r.topLeft());
}

namespace {
// The toolkit makes a shown window's native window anew when a control in
// it first needs OpenGL (a page view does), and the new one comes up with no
// state for the window manager: it sits at the screen's size below its title
// bar, and the window takes that for its own state. This puts the maximised
// state back on it when the window was maximised as its native window
// changed.
class MaximizedKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::WinIdChange && w->internalWinId() && w->isVisible() &&
            (w->windowState() & Qt::WindowMaximized)) {
            // Looked at once the new native window has told its state.
            QTimer::singleShot(0, w, [w] {
                QWindow* h = w->windowHandle();
                if (h && w->isVisible() && !(h->windowStates() & Qt::WindowMaximized))
                    h->setWindowStates(h->windowStates() | Qt::WindowMaximized);
            });
        }
        return false;
    }
};
} // namespace

void showMaximizedOnScreen(QWidget& window) {
    QScreen* scr = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (scr && !window.isVisible()) {
        const QRect a = scr->availableGeometry();
        // move() places the frame, setGeometry() would place the inside.
        window.resize(a.size());
        window.move(a.topLeft());
    }
    // Once per window (the class has no meta-object of its own to be found by).
    static const char* const kKept = "lunvaraKeepsMaximized";
    if (!window.property(kKept).toBool()) {
        window.setProperty(kKept, true);
        window.installEventFilter(new MaximizedKeeper(&window));
    }
    window.showMaximized();
}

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
        // Only the texts about as long as the longest are measured: a wide
        // character counts twice, and one character of slack covers the
        // narrower digits and letters.
        std::vector<QString> texts(static_cast<size_t>(rows));
        std::vector<int> lengths(static_cast<size_t>(rows));
        int longest = 0;
        for (int r = 0; r < rows; ++r) {
            texts[size_t(r)] = m->index(r, c).data().toString();
            int n = 0;
            for (QChar ch : texts[size_t(r)])
                n += ch.unicode() < 0x1100 ? 1 : 2;
            lengths[size_t(r)] = n;
            longest = std::max(longest, n);
        }
        for (int r = 0; r < rows; ++r)
            if (lengths[size_t(r)] >= longest - 1)
                need = std::max(need, cellFont.horizontalAdvance(texts[size_t(r)]) + cellPad);
        if (need > view->columnWidth(c))
            view->setColumnWidth(c, need);
    }
}

void passFocus(QWidget* to) {
    to->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    to->setFocus(Qt::TabFocusReason);
}

bool startsWork(const QEvent& e) {
    if (e.type() == QEvent::FocusIn) {
        const Qt::FocusReason r = static_cast<const QFocusEvent&>(e).reason();
        return r != Qt::TabFocusReason && r != Qt::BacktabFocusReason && r != Qt::ActiveWindowFocusReason;
    }
    if (e.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(e).key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape && key != Qt::Key_Shift &&
               key != Qt::Key_Control && key != Qt::Key_Alt;
    }
    return false;
}

bool closeOnEscape(QWidget& window, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Escape)
        return false;
    window.close();
    return true;
}

} // namespace rt
