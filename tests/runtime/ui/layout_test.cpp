#include "runtime/ui/layout.h"
#include "support/application.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(WidenColumnsToText, OnlyColumnsTooNarrowForTheirTextsGrow) {
    lvtest::ensureApplication();
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels({"交易日", "代號", "證券名稱很長的標題", "x"});
    const QStringList dates = {"99-12-30", "103-12-01", "1-1-1"};
    for (int r = 0; r < 3; ++r) {
        model.setItem(r, 0, new QStandardItem(dates[r]));
        model.setItem(r, 1, new QStandardItem("2330"));
        model.setItem(r, 3, new QStandardItem("a long text in a hidden column"));
    }
    model.setItem(1, 2, new QStandardItem("台積電"));
    QTableView view;
    view.setModel(&model);
    for (int c = 0; c < 4; ++c)
        view.setColumnWidth(c, 30);
    view.setColumnWidth(1, 200);
    view.setColumnHidden(3, true);

    rt::widenColumnsToText(&view);
    const QFontMetrics cells(view.font());
    EXPECT_GT(view.columnWidth(0), cells.horizontalAdvance("103-12-01")); // the widest date, whole
    EXPECT_EQ(view.columnWidth(1), 200);                                  // wide enough already
    EXPECT_GT(view.columnWidth(2), QFontMetrics(view.horizontalHeader()->font()).horizontalAdvance("證券名稱很長的標題"));
    view.setColumnHidden(3, false);
    EXPECT_EQ(view.columnWidth(3), 30); // hidden, so not measured

    // Named columns only.
    view.setColumnWidth(0, 30);
    view.setColumnWidth(2, 30);
    rt::widenColumnsToText(&view, {2});
    EXPECT_EQ(view.columnWidth(0), 30);
    EXPECT_GT(view.columnWidth(2), 30);
}

// A window shown maximised stays maximised, for the window manager too, when
// the toolkit makes its native window anew (as it does when a page view in
// it first needs OpenGL). Under a window manager the new native window comes
// up with no state, and the window takes that for its own; the test
// platform keeps the state, so the test gives the new window none.
TEST(ShowMaximized, StaysMaximisedWhenItsNativeWindowIsMadeAnew) {
    lvtest::ensureApplication();
    struct Window : QWidget {
        QWidget inside{this}; // a window with controls, as the program's are
        void remake() {
            destroy();
            create();
        }
    } w;
    rt::showMaximizedOnScreen(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const WId before = w.winId();
    w.remake();
    ASSERT_NE(w.winId(), before);
    w.setWindowState(Qt::WindowNoState);
    ASSERT_FALSE(w.isMaximized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowHandle()->windowStates() & Qt::WindowMaximized; }, 500));
    EXPECT_TRUE(w.isMaximized());

    // Un-maximised by its user, it stays so.
    w.showNormal();
    QTest::qWait(50);
    EXPECT_FALSE(w.isMaximized());
}

} // namespace
