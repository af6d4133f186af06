// Esc closes every tool window the main window opens, and the editor of the
// user's link buttons, wherever the focus is in it: each window is opened as
// the main window opens it and Esc is pressed on the control that has the
// focus, first where the window puts it, then on each control a user can
// give it to in turn (the window opened again each time).
#include "mainwin/link_button_editor.h"
#include "mainwin/tool_windows.h"
#include "mainwin_fixture.h"
#include "runtime/dates.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <functional>

namespace {

struct Opening {
    const char* name;
    std::function<void()> open;
};

std::vector<Opening> openings() {
    const std::pair<const char*, ToolWindow> tools[] = {
        {"日資料", ToolWindow::DataTran},     {"資券法人", ToolWindow::DataGrp},   {"行情表", ToolWindow::Over},
        {"類股比較", ToolWindow::Kind},       {"自選股", ToolWindow::InfSet},      {"警示股", ToolWindow::InfSet2},
        {"條件選股", ToolWindow::Find},       {"定期定額測試", ToolWindow::Timer}, {"交易記錄", ToolWindow::Form3},
        {"代號維護", ToolWindow::MtnNum},     {"錯誤K線刪除", ToolWindow::DataErr}, {"設定", ToolWindow::Form2Set},
    };
    std::vector<Opening> out;
    for (const auto& [name, w] : tools)
        out.push_back({name, [w = w] { showToolWindow(w); }});
    out.push_back({"我的網頁工具列", [] { showLinkButtonEditor(); }});
    return out;
}

// The window an opening showed: the active one, else the one shown beside
// the main window.
QWidget* shownWindow(const QWidget& main) {
    QApplication::processEvents();
    QWidget* shown = QApplication::activeWindow();
    if (shown && shown != &main)
        return shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &main)
            return w;
    return nullptr;
}

// The controls of the window itself (not of a window it owns) a user can
// put the focus on: shown, enabled and taking the focus.
QList<QWidget*> focusStops(QWidget& window) {
    QList<QWidget*> out;
    for (QWidget* c : window.findChildren<QWidget*>())
        if (c->window() == &window && c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus)
            out << c;
    return out;
}

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A program folder with bars, so that every window opens on data.
class EscapeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        generateStoreOf(folder.path(), {{"1101", "台泥", 100, 1}, {"2330", "台積電", 2593, 1}}, 120, 1141212);
    }
    rt::FixedToday today{QDate(2025, 12, 15)};
};

TEST_F(EscapeTest, EscClosesEveryToolWindowWhereverTheFocusIs) {
    MainWindow& main = start();
    for (const Opening& o : openings()) {
        SCOPED_TRACE(o.name);
        o.open();
        QPointer<QWidget> w = shownWindow(main);
        ASSERT_TRUE(w) << "no window shown";
        const qsizetype stops = focusStops(*w).size();
        for (qsizetype i = -1; i < stops; ++i) {
            if (!w || !w->isVisible()) {
                o.open();
                w = shownWindow(main);
                ASSERT_TRUE(w) << "no window shown";
            }
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            if (i >= 0) {
                const QList<QWidget*> controls = focusStops(*w);
                ASSERT_EQ(controls.size(), stops);
                controls[i]->setFocus(Qt::TabFocusReason);
            }
            // A window with no control focused takes the key itself.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
            ASSERT_EQ(focus->window(), w.data()) << "the focus is not in the window";
            SCOPED_TRACE(nameOf(focus).toStdString());
            QTest::keyClick(focus, Qt::Key_Escape);
            EXPECT_TRUE(!w || !w->isVisible()) << "Esc left it open";
            if (w && w->isVisible())
                w->close();
            // A window that goes on closing is gone before the next opening,
            // as it is when the user opens it again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

} // namespace
