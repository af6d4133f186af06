// The chart window by keyboard, as a user works it: typing a code over the
// one shown, Tab through the controls with Space and Enter, Alt, Shift and Alt+F4;
// and what the window shows for an empty entry and the volume-by-price
// window's first drawing.
#include "chartwin/chart_commands.h"
#include "chartwin/chart_fixture.h"
#include "chartwin/handoff.h"
#include "chartwin/stock_name_popup.h"
#include "chartwin/volume_profile_window.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

class ChartKeyboardTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        store.writeBars("0000", 1, makeDailyBars(60, 1131202, 18000, 40));
        store.writeBars("2330", 1, makeDailyBars(60, 1131202, 500, 1.5f));
        store.writeBars("1101", 1, makeDailyBars(60, 1131202, 40, 0.25f));
    }
    // The window as the chart command opens it, active.
    void openOnAll() {
        ChartHandOff all;
        all.items = QStringList{"0000  加權指", "1101  台泥", "2330  台積電"};
        ChartListHandOff(all);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    QComboBox* box() const { return w->findChild<QComboBox*>(QStringLiteral("Combo1")); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static QString focusedName() { return focused() ? focused()->objectName() : QStringLiteral("(none)"); }
    // Digits and letters as keys; Chinese, as an input method commits it.
    static void type(const QString& text) {
        if (text.at(0).unicode() < 0x80) {
            QTest::keyClicks(focused(), text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(focused(), &commit);
    }
    void typeAndEnter(const QString& text) {
        type(text);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    void expectBoxReadyForTyping() {
        EXPECT_EQ(focused(), box());
        EXPECT_EQ(box()->lineEdit()->selectedText(), box()->currentText());
    }
};

} // namespace

TEST_F(ChartKeyboardTest, ATypedCodeReplacesTheStockShown) {
    openOnAll();
    EXPECT_EQ(w->stockBoxText(), QStringLiteral("0000  加權指"));
    expectBoxReadyForTyping();
    typeAndEnter(QStringLiteral("2330"));
    EXPECT_EQ(gCurCode, QStringLiteral("2330"));
    EXPECT_EQ(w->stockBoxText(), QStringLiteral("2330  台積電"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("日-2330  台積電"));
    expectBoxReadyForTyping();

    // Back from another control (here after the day-chart button) the next
    // code replaces the text too.
    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("Toolbar_5")), Qt::LeftButton);
    expectBoxReadyForTyping();
    typeAndEnter(QStringLiteral("1101"));
    EXPECT_EQ(w->stockBoxText(), QStringLiteral("1101  台泥"));

    // A code of no stock says so and the chart stays; the next code typed
    // replaces it.
    typeAndEnter(QStringLiteral("9999"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   "));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("日-1101  台泥"));
    EXPECT_EQ(w->data().barCount, 60);
    expectBoxReadyForTyping();
    // A name of none: the name popup shows it found 0.
    typeAndEnter(QStringLiteral("無此股"));
    EXPECT_TRUE(stockNamePopup().isVisible());
    EXPECT_EQ(stockNamePopup().countText(), QStringLiteral("0"));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    stockNamePopup().hide();
}

TEST_F(ChartKeyboardTest, TabReachesEveryControlAndSpaceOrEnterWorksIt) {
    openOnAll();
    QStringList order;
    for (int i = 0; i < 40 && order.size() < 40; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        order << focusedName();
        if (focused() == box())
            break;
    }
    QStringList want{"chkSAR", "chkBOOL", "chkK0000", "chkNote", "cmdExit"};
    for (int i = 0; i < 22; ++i)
        want << QStringLiteral("Toolbar_%1").arg(i);
    for (int i = 0; i < 6; ++i)
        want << QStringLiteral("cmdBaoTa_%1").arg(i);
    want << QStringLiteral("Combo1");
    EXPECT_EQ(order, want);

    // Tab to the week button and Space shows the week chart; the focus is
    // back in the stock box for the next code.
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && focusedName() != name; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focusedName(), name);
    };
    tabTo(QStringLiteral("Toolbar_6"));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(gPeriod, 2);
    expectBoxReadyForTyping();
    tabTo(QStringLiteral("Toolbar_5"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(gPeriod, 1);
    // A check box takes Enter as Space.
    tabTo(QStringLiteral("chkBOOL"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("chkBOOL"))->isChecked());
    EXPECT_TRUE(w->data().bollinger);
}

TEST_F(ChartKeyboardTest, AltAlonePopsUpTheMenuAndAltF4Closes) {
    openOnAll();
    auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuShow0"));
    ASSERT_TRUE(menu);
    QTest::keyPress(box(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(menu->isVisible()); // not before Alt is let go
    QTest::keyRelease(box(), Qt::Key_Alt);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // From the stock box and from a button: Alt+F4 once closes the window.
    for (bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton ? "button" : "stock box");
        if (!w) {
            w = &chartWindow();
            showOnScreen(QSize(1920, 1080));
            openOnAll();
        }
        if (fromButton)
            w->findChild<QWidget*>(QStringLiteral("cmdExit"))->setFocus();
        QWidget* at = focused();
        ASSERT_TRUE(at);
        QTest::keyPress(at, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(at, Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(loadedChartWindow(), nullptr);
        EXPECT_FALSE(menu && menu->isVisible());
        closeWindow();
        w = nullptr;
        menu = nullptr;
    }
}

// Shift let go alone switches the bottom panel; Shift held for another key
// (Shift+Tab back to the last button, a shifted character, let go before or
// after that key as fast typing does) never does. Each key goes where the
// focus is when it is pressed or let go.
TEST_F(ChartKeyboardTest, ShiftAloneSwitchesThePanelShiftWithAKeyNever) {
    openOnAll();
    const auto key = [](bool press, int code, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QTest::simulateEvent(focused(), press, code, mods, text, false);
    };
    const int first = gPanelType;
    key(true, Qt::Key_Shift, Qt::ShiftModifier);
    key(true, Qt::Key_Backtab, Qt::ShiftModifier);
    key(false, Qt::Key_Backtab, Qt::ShiftModifier);
    key(false, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(gPanelType, first);
    EXPECT_EQ(focusedName(), QStringLiteral("cmdBaoTa_5"));

    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), box());
    for (const bool shiftUpFirst : {false, true}) {
        SCOPED_TRACE(shiftUpFirst ? "Shift let go before the R" : "R let go first");
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("00632"));
        key(true, Qt::Key_Shift, Qt::ShiftModifier);
        key(true, Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"));
        if (shiftUpFirst) {
            key(false, Qt::Key_Shift, Qt::NoModifier);
            key(false, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
        } else {
            key(false, Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"));
            key(false, Qt::Key_Shift, Qt::NoModifier);
        }
        EXPECT_EQ(gPanelType, first);
        EXPECT_EQ(w->stockBoxText(), QStringLiteral("00632R"));
    }

    key(true, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(gPanelType, first); // not before Shift is let go
    key(false, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(gPanelType, nextPanel(first));
    EXPECT_EQ(focused(), box());
}

// One line of a day file with its close far above its high, converted, and
// a day after it: Shift three times from the first bottom panel reaches the
// KD panel, whose lines run far off its scale for that day. The chart
// shows the part of them inside the panel and goes on; nothing is drawn
// above the panel's frame or past the label column.
TEST_F(ChartKeyboardTest, ACloseFarAboveItsHighShowsOnTheKdPanel) {
    std::vector<BarRecord> bars = makeDailyBars(60, 1131202, 337, 0.25f);
    bars[58] = makeBar(bars[58].key(), 1e10f, 65025, 337.37f, 350.65f, 334.0f);
    store.writeBars("1101", 1, bars);
    openOnAll();
    typeAndEnter(QStringLiteral("1101"));
    ASSERT_EQ(gPanelType, 1);
    for (int i = 0; i < 3; ++i) {
        QTest::simulateEvent(focused(), true, Qt::Key_Shift, Qt::ShiftModifier, QString(), false);
        QTest::simulateEvent(focused(), false, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    }
    ASSERT_EQ(gPanelType, 4);
    const rt::TwipsCanvas& g = w->canvas();
    const ChartFrame& f = w->frame();
    // The lines, at the top of their scale on the rising days before, leave
    // the panel upwards from the day before the damaged close: they are
    // cut at the panel's top edge, and none goes over the gap above it.
    const double x = 1151 + (58 - f.layout.firstBar) * f.layout.pitch + f.layout.bodyHalf;
    const auto lineInk = [&](double y1, double y2) {
        int n = 0;
        for (double y = y1; y <= y2; y += 15) {
            const rt::ColorRef c = rt::fromQColor(g.pixelAt(x, y));
            n += c == rt::QBColor(10) || c == rt::QBColor(13) || c == rt::QBColor(14);
        }
        return n;
    };
    EXPECT_GE(lineInk(5130, 5130), 1);
    EXPECT_EQ(lineInk(4875, 5115), 0);
    for (double y = 735; y <= 6345; y += 15)
        for (double right = f.edges.labelRight() + 15; right < g.widthTwips(); right += 15)
            ASSERT_EQ(rt::fromQColor(g.pixelAt(right, y)), w->colours().chart[0]) << right << ", " << y;
}

TEST_F(ChartKeyboardTest, AnEmptyEntryShowsNoStockAndStartsNoSearch) {
    openOnAll();
    typeAndEnter(QStringLiteral("2330"));
    ASSERT_FALSE(w->priceLabelText(2).isEmpty());
    // The main window's chart link with an empty stock box.
    ChartHandOff empty;
    empty.items = QStringList{QString()};
    empty.repaint = ChartHandOff::LegendAndPaint;
    ChartListHandOff(empty);
    EXPECT_TRUE(gCurCode.isEmpty());
    EXPECT_TRUE(w->stockBoxText().isEmpty());
    EXPECT_TRUE(w->windowTitle().isEmpty());
    for (int i : {1, 2, 3, 4, 5, 6, 9, 10})
        EXPECT_TRUE(w->priceLabelText(i).isEmpty()) << i;
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(w->sideValueText(i).isEmpty()) << i;
    EXPECT_FALSE(stockNamePopup().isVisible());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
    // Nothing of the candles is left on the chart.
    EXPECT_EQ(at(5000, 2100), w->colours().chart[0]);
    // The next code typed shows its stock.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    expectBoxReadyForTyping();
    typeAndEnter(QStringLiteral("1101"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("日-1101  台泥"));
    EXPECT_FALSE(w->priceLabelText(2).isEmpty());
}

TEST_F(ChartKeyboardTest, MailWithoutAMailProgramNamesTheAddress) {
    rt::RecordingShell shell;
    shell.succeed = false;
    rt::setServerSetting(QStringLiteral("FEEDBACK"), QStringLiteral("maker@example.test"));
    openOnAll();
    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("cmdBaoTa_3")), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("maker@example.test"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    rt::setServerSetting(QStringLiteral("FEEDBACK"), QString());
}

// The totals of a wide volume range are whole on the first drawing, the
// window stays a tool window of the chart above it, and a redraw on
// activation draws the same.
TEST_F(ChartKeyboardTest, VolumeByPriceFiguresWholeOnTheFirstDrawing) {
    auto bars = makeDailyBars(120, 1131202, 500, 1.5f);
    for (BarRecord& b : bars)
        b.Volume = 90000;
    store.writeBars("2330", 1, bars);
    openOnAll();
    typeAndEnter(QStringLiteral("2330"));
    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("Toolbar_2")), Qt::LeftButton);
    VolumeProfileWindow* v = openVolumeProfileWindow();
    ASSERT_TRUE(v);
    // The first drawing, as the click left it.
    rt::TwipsCanvas& g = v->canvas();
    const QImage first = g.image().copy();
    double largest = 0;
    QString longest;
    for (double t : v->profile().volumes)
        if (t > largest) {
            largest = t;
            longest = QString::number(qRound64(t));
        }
    ASSERT_GE(longest.size(), 6) << longest.toStdString();
    EXPECT_GE(rt::toTwips(first.width()), 282 * 12 + g.TextWidth(longest));
    EXPECT_GE(v->width(), first.width());
    EXPECT_EQ(v->parentWidget(), w);
    EXPECT_TRUE(v->windowFlags() & Qt::Tool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));

    // A click on the chart leaves it in view; activating it draws it again
    // the same way.
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("surface")), Qt::LeftButton, {}, QPoint(600, 200));
    EXPECT_TRUE(v->isVisible());
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    EXPECT_EQ(g.image(), first);
    v->close();
}

// Esc closes the volume-by-price window when the user has made it the
// active window (it has no control that takes the focus: the key reaches
// the window itself), and the chart stays.
TEST_F(ChartKeyboardTest, EscClosesTheVolumeByPriceWindow) {
    openOnAll();
    typeAndEnter(QStringLiteral("2330"));
    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("Toolbar_2")), Qt::LeftButton);
    QPointer<VolumeProfileWindow> v = openVolumeProfileWindow();
    ASSERT_TRUE(v);
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    ASSERT_EQ(v->focusWidget(), nullptr);
    QTest::keyClick(v, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(openVolumeProfileWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

// The group menu opens a watch group whose file name differs from the name
// it lists only in letter case: a file from another system with its
// extension in capitals, or one renamed since the menu was built ("/" shows
// the menu as last built).
TEST_F(ChartKeyboardTest, GroupMenuOpensAGroupWhoseFileDiffersOnlyInCase) {
    const struct {
        const char* listed;
        const char* fileAtBuild;
        const char* fileAtPick;
    } cases[] = {
        {"高股息", "Me/高股息.ME", "Me/高股息.ME"},
        {"Etf", "Me/Etf.me", "Me/ETF.me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileAtPick);
        openOnAll();
        store.writeText(QString::fromUtf8(c.fileAtBuild), {QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")});
        QMenu* menu = w->groupMenu();
        QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("Toolbar_14")), Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        if (QByteArray(c.fileAtBuild) != c.fileAtPick) {
            ASSERT_TRUE(QFile::rename(store.path() + QString::fromUtf8(c.fileAtBuild),
                                      store.path() + QString::fromUtf8(c.fileAtPick)));
        }
        ASSERT_EQ(focused(), box());
        QTest::keyClick(focused(), Qt::Key_Slash);
        ASSERT_TRUE(menu->isVisible());
        // 自  選  股, then the group, by the keys.
        QMenu* groups = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("自  選  股"))
                groups = a->menu();
        ASSERT_TRUE(groups);
        for (int i = 0; i < 5 && menu->activeAction() != groups->menuAction(); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Right);
        ASSERT_TRUE(groups->isVisible());
        for (int i = 0; i < 10 && (!groups->activeAction() || groups->activeAction()->text() != QString::fromUtf8(c.listed)); ++i)
            QTest::keyClick(groups, Qt::Key_Down);
        ASSERT_TRUE(groups->activeAction());
        ASSERT_EQ(groups->activeAction()->text(), QString::fromUtf8(c.listed));
        QTest::keyClick(groups, Qt::Key_Return);
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(w->browseList(), (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")}));
        EXPECT_EQ(gCurCode, QStringLiteral("1101"));
        QFile::remove(store.path() + QString::fromUtf8(c.fileAtPick));
        dialogs.boxes.clear();
    }
}
