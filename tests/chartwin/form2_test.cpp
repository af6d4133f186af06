/*
 * Runs the chart window checks against Form2, reading its public members Combo1, Tag, mInstFormat,
 * VScroll1, Pic and Frame4 directly. The fixture is ChartWindowTest, so w is a Form2 here, and the
 * name popup is form2Key. Entries are typed into Combo1's line edit and confirmed with Return.
 * Results are read back from globals such as gCurCode, gPeriod and gBarsShown, and from files in
 * the fixture's store.
 */
#include "chart/paint.h"
#include "chart/subpanels.h"
#include "chartwin/Form2Key.h"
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

using Form2Test = ChartWindowTest;

// Delivers a single key press synchronously; no release follows it.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
}

// Sets Combo1's edit text and presses Return in its line edit.
void typeAndEnter(Form2* w, const QString& text) {
    w->Combo1->setEditText(text);
    press(w->Combo1->lineEdit(), Qt::Key_Return);
}

} // namespace

// The code is the leading column. It keeps a letter that follows its digits, as in 00632R, and
// leading spaces are dropped from it.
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
    for (const auto& c : cases)
        EXPECT_EQ(browseItemCode(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

// The second hand-off reuses the window, cuts Combo1 to one item and stores its reference string
// in Tag.
TEST_F(Form2Test, HandOffSelectsThePickedStockAndReplacesTheList) {
    store.writeBars("1101", 1, makeDailyBars(40, 1131202));
    store.writeBars("2330", 1, makeDailyBars(60, 1131202));
    store.writeBars("1101", 2, makeDailyBars(20, 1131129));
    ChartListHandOff({{"1101  台泥", "2330  台積電"}, 1});
    EXPECT_EQ(w->Combo1->count(), 2);
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");
    EXPECT_EQ(gPanelText[0], "########");
    EXPECT_TRUE(w->isVisible());

    ChartHandOff h{{"1101  台泥"}, 0, 2, QStringLiteral("1131101"), ChartHandOff::LegendAndPaint};
    ChartListHandOff(h);
    EXPECT_EQ(loadedChartWindow(), w);
    EXPECT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(gCurCode, "1101");
    EXPECT_EQ(w->windowTitle(), "週-1101  台泥");
    EXPECT_EQ(w->Tag, "1131101");
}

TEST_F(Form2Test, HandOffToANewWindowKeepsTheCallersPeriod) {
    closeWindow();
    store.writeBars("2330", 3, makeDailyBars(20, 1131129));
    ChartListHandOff({{"2330  台積電"}, 0, 3});
    EXPECT_EQ(gPeriod, 3);
    EXPECT_EQ(loadedChartWindow()->windowTitle(), "月-2330  台積電");
}

// The second command only shows the window, so the item removed from Combo1 stays removed.
TEST_F(Form2Test, StockListCommandOpensOnEveryStockThenOnlyShows) {
    closeWindow();
    OpenChartOnStockList();
    Form2* f = loadedChartWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Combo1->count(), 4);
    EXPECT_EQ(f->Combo1->itemText(0), "0000  加權指");
    EXPECT_EQ(f->Combo1->itemText(2), "2330  台積電");
    EXPECT_EQ(gCurCode, "0000");
    EXPECT_EQ(gPanelText[0], "####0.00"); // index values
    EXPECT_EQ(f->mInstFormat, "####0.00");
    f->Combo1->removeItem(3);
    OpenChartOnStockList();
    EXPECT_EQ(f->Combo1->count(), 3);
}

// Both a code and blank text empty Tag. A failed lookup leaves the typed text in Combo1 and the
// popup open, and the popup is hidden before the blank entry.
TEST_F(Form2Test, EnterTakesCodesAndNames) {
    store.writeBars("2330", 1, makeDailyBars(60, 1131202));
    store.writeBars("3008", 1, makeDailyBars(30, 1131202));
    w->Tag = "1131101";
    typeAndEnter(w, " 3008 ");
    EXPECT_EQ(gCurCode, "3008");
    EXPECT_EQ(w->data().barCount, 30);
    EXPECT_TRUE(w->Tag.isEmpty());
    EXPECT_EQ(namePopup().tag(), "FORM2");

    typeAndEnter(w, "積電"); // one name matches: handed back through the popup
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");

    typeAndEnter(w, "無此股");
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_EQ(w->data().barCount, 60);
    EXPECT_EQ(w->Combo1->currentText(), "無此股");
    form2Key().hide();

    w->Tag = "1131101";
    typeAndEnter(w, "   ");
    EXPECT_TRUE(w->Tag.isEmpty());
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Operator characters sent with key code 0 are kept out of Combo1, while the digit typed after
// them goes in.
TEST_F(Form2Test, CommandCharactersNeverReachTheBox) {
    w->Combo1->setEditText("23");
    w->Combo1->lineEdit()->setFocus();
    for (const char* c : {"*", "+", "-", "/"})
        press(w->Combo1->lineEdit(), 0, QString::fromLatin1(c));
    press(w->Combo1->lineEdit(), Qt::Key_3, "3");
    EXPECT_EQ(w->Combo1->currentText(), "233");
}

// An unchanged zoom writes no K-BarS.ini. After setZoomChanged, closing writes gBarsShown as the
// file's single line.
TEST_F(Form2Test, ClosingWritesTheZoomOnlyAfterAChange) {
    const QString ini = store.path() + "INI/K-BarS.ini";
    gBarsShown = 200;
    closeWindow();
    EXPECT_FALSE(rt::fileExists(ini));
    Form2& f = chartWindow();
    gBarsShown = 240;
    f.setZoomChanged();
    closeWindow();
    EXPECT_EQ(rt::readTextLines(ini), QStringList{"240"});
    EXPECT_EQ(loadedChartWindow(), nullptr);
}

// Pic[1]'s canvas holds QBColor(7) just outside the plot and chart colour 0 inside it. Setting
// VScroll1 to 2 moves Frame4[0] up by two 1360-twip pictures.
TEST_F(Form2Test, PicturesLaidOutForTheScreen) {
    setScreenPixelsForTests(QSize(1024, 768));
    w->resize(1024, 738);
    w->Form_Resize();
    w->SetPic2();
    EXPECT_EQ(w->VScroll1->maximum(), 16);
    EXPECT_EQ(w->frame().rows.rowHeight, 225); // (11070 - 6990) / 3 = 1360 a picture, a sixth in whole pixels
    const rt::TwipsCanvas& g = w->Pic[1]->canvas();
    EXPECT_EQ(rt::fromQColor(g.pixelAt(w->frame().edges.plotLeft - 15, 112.5)), rt::QBColor(7));
    EXPECT_EQ(rt::fromQColor(g.pixelAt(w->frame().edges.plotRight + 30, 5.5 * 225)), rt::QBColor(7));
    EXPECT_EQ(rt::fromQColor(g.pixelAt(5000, 500)), w->colours().chart[0]);
    EXPECT_TRUE(w->Pic[19]->isVisibleTo(w));
    w->VScroll1->setValue(2);
    EXPECT_EQ(w->Frame4[0]->y(), -rt::toPixels(2 * 1360));
}
