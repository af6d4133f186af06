/*
 * Exercises the chart window through its fixture. It covers hand-offs that replace the stock list,
 * the stock-list command, typed entries in the stock box, the zoom saved on close, the picture
 * layout for a 1024 x 768 screen, and the one-time report of a damaged bar file. Each test starts
 * from the fixture's window w and its bar store. Tests that need a fresh window close it first, so
 * the hand-off or command has to open one. Keys go in as real QKeyEvents so that the box's own key
 * handling runs, and typed entries take the same Return path a user takes.
 */
#include "chart/paint.h"
#include "chart/subpanels.h"
#include "chartwin/stock_name_popup.h"
#include "chartwin/chart_fixture.h"
#include "chartwin/handoff.h"
#include "core/paths.h"
#include "runtime/files.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using ChartWindowCommandsTest = ChartWindowTest;

// Sends only a key press, with no release, through sendEvent. The handler therefore runs
// synchronously, and the next line can check its result.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
}

// Finds the stock box by its object name Combo1, so renaming that widget breaks every test that
// types into it.
QLineEdit* stockBoxEdit(ChartWindow* w) { return w->findChild<QComboBox*>(QStringLiteral("Combo1"))->lineEdit(); }

// Sets the box text, then presses Return on its line edit, which is the path that looks up a typed
// code or name.
void typeAndEnter(ChartWindow* w, const QString& text) {
    w->setStockBoxText(text);
    press(stockBoxEdit(w), Qt::Key_Return);
}

} // namespace

// Each pair is a browse item and the code expected from it. The code is the leading column whether
// it is padded by spaces, runs straight into the name, ends in a letter as in 00632R, or follows
// leading spaces. Spaces end it before a name that starts with ASCII letters, and an empty item
// gives an empty code.
TEST(BrowseItems, CodeComesFromTheCodeColumn) {
    const char* cases[][2] = {
        {"2330  台積電", "2330"},
        {"2330", "2330"},
        {"00001 櫃買指", "00001"},
        {"0000  加權指", "0000"},
        {"00632R元大反", "00632R"},
        {"1234  KY公司", "1234"},  // a name that begins with ASCII letters
        {"5678  F-聯發", "5678"},
        {"2330台積電", "2330"},
        {"  2330", "2330"},
        {"", ""},
    };
    // Streams the raw item into the failure message so that a failing case names its input.
    for (const auto& c : cases)
        EXPECT_EQ(browseItemCode(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

// Bars are written per code and period: period 1 for both stocks, and period 2 only for 1101,
// which the second hand-off loads.
TEST_F(ChartWindowCommandsTest, HandOffSelectsThePickedStockAndReplacesTheList) {
    store.writeBars("1101", 1, makeDailyBars(40, 1131202));
    store.writeBars("2330", 1, makeDailyBars(60, 1131202));
    store.writeBars("1101", 2, makeDailyBars(20, 1131129));
    // The second field picks the list index, so 2330 at index 1 is the stock loaded, with its 60
    // bars.
    ChartListHandOff({{"1101  台泥", "2330  台積電"}, 1});
    EXPECT_EQ(w->browseList().size(), 2);
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    // The title is the period's prefix, 日 for period 1 here, followed by the whole browse item.
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");
    // A stock's panel format has no decimals; the index 0000 in the stock-list test gets ####0.00
    // instead.
    EXPECT_EQ(gPanelText[0], "########");
    EXPECT_TRUE(w->isVisible());

    // This hand-off carries period 2, a reference string and the LegendAndPaint mode. It reuses
    // the open window and replaces the list with its single item.
    ChartHandOff h{{"1101  台泥"}, 0, 2, QStringLiteral("1131101"), ChartHandOff::LegendAndPaint};
    ChartListHandOff(h);
    EXPECT_EQ(loadedChartWindow(), w);
    EXPECT_EQ(w->browseList().size(), 1);
    EXPECT_EQ(gCurCode, "1101");
    EXPECT_EQ(w->windowTitle(), "週-1101  台泥");
    EXPECT_EQ(w->referenceDate(), "1131101");
}

// With no window open, the hand-off's period 3 becomes gPeriod, and the new window's title takes
// the 月 prefix.
TEST_F(ChartWindowCommandsTest, HandOffToANewWindowKeepsTheCallersPeriod) {
    closeWindow();
    store.writeBars("2330", 3, makeDailyBars(20, 1131129));
    ChartListHandOff({{"2330  台積電"}, 0, 3});
    EXPECT_EQ(gPeriod, 3);
    EXPECT_EQ(loadedChartWindow()->windowTitle(), "月-2330  台積電");
}

// The first command opens a window on all four stocks of the fixture's list, starting on 0000,
// whose formats carry two decimals. A second command while that window is loaded only shows it, so
// the list shortened to three items stays at three.
TEST_F(ChartWindowCommandsTest, StockListCommandOpensOnEveryStockThenOnlyShows) {
    closeWindow();
    OpenChartOnStockList();
    ChartWindow* f = loadedChartWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->browseList().size(), 4);
    EXPECT_EQ(f->browseList().value(0), "0000  加權指");
    EXPECT_EQ(f->browseList().value(2), "2330  台積電");
    EXPECT_EQ(gCurCode, "0000");
    EXPECT_EQ(gPanelText[0], "####0.00"); // index values
    EXPECT_EQ(f->instFormat(), "####0.00");
    QStringList shorter = f->browseList();
    shorter.removeAt(3);
    f->setBrowseList(shorter);
    OpenChartOnStockList();
    EXPECT_EQ(f->browseList().size(), 3);
}

// A padded code is trimmed and loaded directly, clearing the reference date. A name fragment goes
// to the name popup, which hands its single match back. Text that matches nothing leaves both the
// current stock and the box text as they were. Blank text loads nothing but still clears the
// reference date and raises no message box.
TEST_F(ChartWindowCommandsTest, EnterTakesCodesAndNames) {
    store.writeBars("2330", 1, makeDailyBars(60, 1131202));
    store.writeBars("3008", 1, makeDailyBars(30, 1131202));
    w->setReferenceDate("1131101");
    typeAndEnter(w, " 3008 ");
    EXPECT_EQ(gCurCode, "3008");
    EXPECT_EQ(w->data().barCount, 30);
    EXPECT_TRUE(w->referenceDate().isEmpty());
    // The popup carries the tag FORM2, which names the receiver its hand-back goes to.
    EXPECT_EQ(namePopup().tag(), "FORM2");

    typeAndEnter(w, "積電"); // one name matches: handed back through the popup
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");

    typeAndEnter(w, "無此股");
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    EXPECT_EQ(w->stockBoxText(), "無此股");
    // The failed lookup leaves the popup showing; hiding it keeps it out of the blank entry below.
    stockNamePopup().hide();

    w->setReferenceDate("1131101");
    typeAndEnter(w, "   ");
    EXPECT_TRUE(w->referenceDate().isEmpty());
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The four operator characters are sent with key code 0 and only their text. None of them is
// inserted, while the 3 after them is, giving 233.
TEST_F(ChartWindowCommandsTest, CommandCharactersNeverReachTheBox) {
    w->setStockBoxText("23");
    stockBoxEdit(w)->setFocus();
    for (const char* c : {"*", "+", "-", "/"})
        press(stockBoxEdit(w), 0, QString::fromLatin1(c));
    press(stockBoxEdit(w), Qt::Key_3, "3");
    EXPECT_EQ(w->stockBoxText(), "233");
}

// Closing with an unchanged zoom writes no K-BarS.ini. After setZoomChanged, the current
// gBarsShown of 240 becomes the file's only line, and closing also leaves no loaded window.
TEST_F(ChartWindowCommandsTest, ClosingWritesTheZoomOnlyAfterAChange) {
    const QString ini = store.path() + "INI/K-BarS.ini";
    gBarsShown = 200;
    closeWindow();
    EXPECT_FALSE(rt::fileExists(ini));
    ChartWindow& f = chartWindow();
    gBarsShown = 240;
    f.setZoomChanged();
    closeWindow();
    EXPECT_EQ(rt::readTextLines(ini), QStringList{"240"});
    EXPECT_EQ(loadedChartWindow(), nullptr);
}

// With a 1024 x 768 screen and a window 738 pixels high, the scroll bar's maximum is 16 and each
// picture row is 225 pixels.
TEST_F(ChartWindowCommandsTest, PicturesLaidOutForTheScreen) {
    setScreenPixelsForTests(QSize(1024, 768));
    w->resize(1024, 738);
    w->Form_Resize();
    w->SetPic2();
    EXPECT_EQ(w->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->maximum(), 16);
    EXPECT_EQ(w->frame().rows.rowHeight, 225); // (11070 - 6990) / 3 = 1360 a picture, a sixth in whole pixels
    const rt::TwipsCanvas& g = w->pictureCanvas(1);
    // Just outside both plot edges the canvas holds QBColor(7), while a point well inside holds
    // the chart's first colour.
    EXPECT_EQ(rt::fromQColor(g.pixelAt(w->frame().edges.plotLeft - 15, 112.5)), rt::QBColor(7));
    EXPECT_EQ(rt::fromQColor(g.pixelAt(w->frame().edges.plotRight + 30, 5.5 * 225)), rt::QBColor(7));
    EXPECT_EQ(rt::fromQColor(g.pixelAt(5000, 500)), w->colours().chart[0]);
    // The last picture, Pic_19, is laid out visible within the window.
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Pic_19"))->isVisibleTo(w));
    w->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->setValue(2);
    // Scrolling to 2 moves the first frame up by two pictures: 2 x 1360 twips, converted to
    // pixels.
    EXPECT_EQ(w->findChild<QFrame*>(QStringLiteral("Frame4_0"))->y(), -rt::toPixels(2 * 1360));
}

// After 2330 is typed, Down goes on from it to 3008, not from index 0, which the hand-off
// selected.
TEST_F(ChartWindowCommandsTest, DownAfterATypedCodeGoesOnFromThatCode) {
    for (const char* c : {"1101", "2330", "3008"})
        store.writeBars(c, 1, makeDailyBars(30, 1131202));
    ChartListHandOff({{"1101  台泥", "2330  台積電", "3008  大立光"}, 0});
    typeAndEnter(w, "2330");
    EXPECT_EQ(gCurCode, "2330");
    press(w->findChild<QComboBox*>(QStringLiteral("Combo1")), Qt::Key_Down);
    EXPECT_EQ(gCurCode, "3008");
}

// Fills 2330's KD file with 1000 bytes of 0x01 so that it is reported as damaged. The expected
// message names the path barFilePath gives for period 1.
TEST_F(ChartWindowCommandsTest, ADamagedBarFileIsReportedOncePerVisit) {
    store.writeBytes("KD/2330.KD", QByteArray(1000, '\1'));
    const QString damaged = "檔案損毀：" + barFilePath("2330", 1);
    typeAndEnter(w, "2330");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, damaged);
    // Repaints of the same stock (another background, a zoom) say nothing again.
    w->cmdBaoTa_Click(0);
    w->Toolbar_Click(5);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // Coming back to it after another stock reports it again.
    typeAndEnter(w, "0000");
    typeAndEnter(w, "2330");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.last().text, damaged);
}
