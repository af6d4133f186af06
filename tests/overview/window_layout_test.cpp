// The tool windows as laid out on a small screen: each fits 1366 x 768, every
// control lies inside its window, and no caption is cut.
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "overview/alert_list_file.h"
#include "overview/alert_list_window.h"
#include "overview/quote_table_window.h"
#include "overview/sector_comparison_window.h"
#include "overview/watch_group_window.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"
#include "support/store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What is wrong with the shown window's layout, one line a fault.
QStringList layoutFaults(QWidget& w) {
    QStringList faults;
    // The limit is 1366 by 728, a 768-pixel screen less 40 pixels for a task bar, so a window
    // exactly 1366 by 728 passes and one pixel more either way is a fault.
    const QSize small(1366, 768 - 40); // less a task bar
    // expandedTo keeps the larger size in each direction, so a window whose frame geometry is
    // still smaller than its client area is measured by at least its client size.
    const QSize frame = w.frameGeometry().size().expandedTo(w.size());
    if (frame.width() > small.width() || frame.height() > small.height())
        faults << QStringLiteral("window %1x%2").arg(frame.width()).arg(frame.height());
    for (QWidget* c : w.findChildren<QWidget*>()) {
        // Hidden children and child windows such as pop-ups are not laid out inside this window,
        // so they are not checked.
        if (!c->isVisibleTo(&w) || c->isWindow())
            continue;
        // mapTo walks up through every parent, so a nested control is measured in the window's own
        // coordinates.
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        if (!w.rect().contains(r))
            faults << QStringLiteral("outside: ") + c->objectName() + u' ' + c->metaObject()->className();
        QString text;
        int room = 0;
        if (auto* l = qobject_cast<QLabel*>(c)) {
            // A label with no text, or one that shows a pixmap, has no caption to cut.
            if (l->text().isEmpty() || l->pixmap().isNull() == false)
                continue;
            text = l->text();
            // The text's room is the contents width less the margin on both sides and the indent.
            room = l->contentsRect().width() - 2 * l->margin() - l->indent();
            if (l->wordWrap()) {
                // A wrapped label is cut only when its text needs more height at its current width
                // than it has; its width is not checked.
                if (l->heightForWidth(l->width()) > l->height())
                    faults << QStringLiteral("cut: ") + text;
                continue;
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            text = b->text();
            // A button allows its width less 4 pixels for its edges, so a 90-pixel caption in a
            // 92-pixel button counts as cut.
            room = b->width() - 4;
        } else {
            continue;
        }
        // The text is measured in the control's own font.
        if (QFontMetrics(c->font()).horizontalAdvance(text) > room)
            faults << QStringLiteral("cut: ") + text;
    }
    return faults;
}

TEST(WindowLayout, EachToolWindowFitsASmallScreenWithItsCaptionsWhole) {
    lvtest::ensureApplication();
    TempProgramFolder store;
    SetDefaultSettings();
    store.writeStockList({{"0000", "加權指", 0, 0}, {"0050", "台灣50", 100, 1}, {"2330", "台積電", 100, 1}});
    LoadStockList();
    store.writeBars("0050", 1, makeDailyBars(10, 1141212));
    store.writeBars("2330", 1, makeDailyBars(10, 1141212, 900));
    store.writeText("INI/group.ini", {"11水泥", "23電子"});
    rt::writeTextLines(alertListPath(), {"2330  台積電,1000.5,12345,950.5,1100.5,0,0,12-01-2024"});
    rt::ScriptedDialogs dialogs;

    auto quote = std::make_unique<QuoteTableWindow>();
    quote->setWindowState(Qt::WindowNoState);
    // Another 30 pixels come off the height for a title bar before generate lays out the grid at
    // that size.
    quote->resize(1366, 768 - 40 - 30);
    quote->generate();
    std::vector<std::pair<const char*, QWidget*>> windows{
        {"quote table", quote.get()},
        {"watch groups", new WatchGroupWindow},
        {"alert list", &alertListWindow()},
        {"sector comparison", new SectorComparisonWindow},
    };
    for (auto& [name, w] : windows) {
        w->show();
        // Only the quote window is widened after it is shown, because its frame size is known only
        // then: the new width is 1366 less the side borders, so the whole frame spans exactly
        // 1366.
        if (w == quote.get()) // as maximised on the small screen
            w->resize(1366 - (w->frameGeometry().width() - w->width()), w->height());
        // The short wait lets the event loop apply pending layouts and resizes before anything is
        // measured.
        QTest::qWait(20);
        EXPECT_EQ(layoutFaults(*w), QStringList()) << name;
    }
    for (auto& [name, w] : windows)
        if (w != quote.get())
            delete w;

    // The quote grid's columns show their longest texts whole; the six net
    // columns have 70 twips more, the code and the name at least 650.
    const QuoteTableModel& m = quote->model();
    // The code and name columns (0 and 1) sit in the separate fixedColumns view, so their widths
    // are read there.
    QTableView* fixed = quote->findChild<QTableView*>("fixedColumns");
    const QFontMetrics fm(quote->grid().font());
    // Each side gets the style's focus-frame margin plus one pixel: a metric of 2 gives a margin
    // of 6.
    const int margin = 2 * (quote->grid().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &quote->grid()) + 1);
    for (int c = 0; c < m.orderColumn(); ++c) {
        int need = fm.horizontalAdvance(m.header()[c]);
        for (int r = 0; r < m.rowCount(); ++r)
            need = std::max(need, fm.horizontalAdvance(m.cell(r, c)));
        // A column needs the wider of its header and its widest cell, plus the margin.
        need += margin;
        const int width = (c <= 1 ? fixed : &quote->grid())->columnWidth(c);
        EXPECT_GE(width, need) << m.header()[c].toStdString();
        if (c <= 1) {
            EXPECT_GE(width, rt::toPixels(650));
        }
        // Headers ending in ± must have at least 70 twips to spare, while every other column past
        // the first two must have less.
        if (m.header()[c].endsWith(u'±'))
            EXPECT_GE(width - need, rt::toPixels(70)) << m.header()[c].toStdString();
        else if (c > 1) {
            // This keeps the ordinary columns from getting the extra room meant for the net
            // columns.
            EXPECT_LT(width - need, rt::toPixels(70)) << m.header()[c].toStdString();
        }
    }
}

} // namespace
