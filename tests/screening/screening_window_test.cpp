#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"
#include "runtime/text.h"
#include "screening/condition_list.h"
#include "screening/screening_window.h"
#include "screening/search_driver.h"
#include "support/application.h"
#include "support/files_as_nobody.h"
#include "support/store.h"
#include "support/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace screening;

namespace {

QByteArray fixtureList() { return rt::readAll(QStringLiteral(LUNVARA_FIXTURES "/Find60.ini")); }

class ScreeningWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        SetDefaultSettings();
        rt::setServerSetting(QStringLiteral("DATAHOST"), QString());
        folder.writeStockList({{"0050", "台灣50"}, {"1101", "台泥"}, {"1102", "亞泥"}});
        LoadStockList();
        auto days = makeDailyBars(40, 1131204);
        for (const char* c : {"0050", "1101", "1102"})
            folder.writeBars(c, 1, days);
        folder.writeBytes("INI/Find60.ini", fixtureList());
    }
    void open() {
        w = new ScreeningWindow;
        w->show();
    }
    void TearDown() override {
        if (w)
            delete w.data();
    }
    template <class T> T* child(const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The window shown and active, as the user has it.
    void openActive() {
        open();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Clicks (or double-clicks) a line of a list where the user sees it.
    void clickItem(QListWidget* l, int row, bool twice = false) {
        l->scrollToItem(l->item(row));
        const QPoint at = l->visualItemRect(l->item(row)).center();
        // A widget's double click arrives after the first click, as it does
        // from the window system.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    }
    // Replaces the text of a box by typing, as the user does.
    void typeInto(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        lvtest::typeText(box, text);
    }
    QListWidget* list(const char* name) { return child<QListWidget>(name); }
    void clickLine(QListWidget* l, int row) {
        l->setCurrentRow(row);
        emit l->itemClicked(l->item(row));
    }
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    QPointer<ScreeningWindow> w;
};

} // namespace

TEST_F(ScreeningWindowTest, OpensOnTheConditionList) {
    open();
    EXPECT_EQ(w->objectName(), "Find");
    EXPECT_EQ(w->windowTitle(), "條件選股 (Find60.ini)");
    EXPECT_EQ(list("conditionList")->count(), 247);
    QStringList captions;
    for (const char* n : {"jumpTopButton", "jumpQuarterButton", "jumpHalfButton", "jumpEndButton"})
        captions << child<QPushButton>(n)->text();
    EXPECT_EQ(captions, QStringList({"1", "61", "123", "206"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ScreeningWindowTest, WithoutAListOrAServerItSaysSo) {
    QFile::remove(conditionListPath());
    open();
    EXPECT_EQ(list("conditionList")->count(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "無條件檔");
    EXPECT_TRUE(dialogs.last().text.startsWith("找不到原始條件檔：Find60.ini！  "));
    EXPECT_TRUE(dialogs.last().text.contains("DATAHOST"));
}

TEST_F(ScreeningWindowTest, EditedValuesAreWrittenBackOnCloseOnly) {
    const QByteArray before = rt::readAll(conditionListPath());
    open();
    w->close(); // no edit: the file stays byte for byte
    EXPECT_EQ(rt::readAll(conditionListPath()), before);

    open();
    QListWidget* conditions = list("conditionList");
    clickLine(conditions, 11); // slot 12 carries no value
    EXPECT_FALSE(child<QLineEdit>("valueBox")->isVisibleTo(w));
    clickLine(conditions, 4); // slot 5: "…：5"
    EXPECT_EQ(child<QLabel>("termLabel")->text(), "005.漲幅大於(%)：");
    EXPECT_EQ(child<QLineEdit>("valueBox")->text(), "5");
    child<QLineEdit>("valueBox")->setText(" 7 ");
    child<QPushButton>("enterButton")->click();
    EXPECT_EQ(conditions->item(4)->text(), "005.漲幅大於(%)： 7");

    // Adding slot 5 twice keeps one line, the newer one.
    emit conditions->itemDoubleClicked(conditions->item(4));
    clickLine(conditions, 4);
    child<QLineEdit>("valueBox")->setText("8");
    child<QPushButton>("enterButton")->click();
    emit conditions->itemDoubleClicked(conditions->item(4));
    QListWidget* chosen = list("chosenList");
    ASSERT_EQ(chosen->count(), 1);
    EXPECT_EQ(chosen->item(0)->text(), "005.漲幅大於(%)： 8");

    // Slot 32 is refused.
    clickLine(conditions, 31);
    emit conditions->itemDoubleClicked(conditions->item(31));
    EXPECT_EQ(dialogs.last().title, "錯誤");
    EXPECT_EQ(chosen->count(), 1);

    w->close();
    const QStringList lines = loadConditionList(conditionListPath());
    ASSERT_EQ(lines.size(), 247);
    EXPECT_EQ(lines[4], "005.漲幅大於(%)： 8");
}

// By keyboard: Down to a line of the available conditions and Enter adds
// it, as a double click does; a slot that is no condition is refused there
// too.
TEST_F(ScreeningWindowTest, EnterOnAnAvailableConditionAddsIt) {
    openActive();
    QListWidget* conditions = list("conditionList");
    ASSERT_EQ(QApplication::focusWidget(), conditions); // where the window opens
    const auto downTo = [&](int row) {
        for (int i = 0; i < 300 && conditions->currentRow() != row; ++i)
            QTest::keyClick(QApplication::focusWidget(), row > conditions->currentRow() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(conditions->currentRow(), row);
    };
    downTo(11);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QListWidget* chosen = list("chosenList");
    ASSERT_EQ(chosen->count(), 1);
    EXPECT_EQ(chosen->item(0)->text().left(3), "012");
    EXPECT_EQ(QApplication::focusWidget(), conditions);

    downTo(31);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(dialogs.last().text, "32及59項僅作為取樣日數之設定，不可列為搜尋條件！   ");
    EXPECT_EQ(chosen->count(), 1);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ScreeningWindowTest, SearchListsTheStocksAndKeepsTheLog) {
    open();
    QListWidget* conditions = list("conditionList");
    clickLine(conditions, 11);
    emit conditions->itemDoubleClicked(conditions->item(11));
    child<QComboBox>("setBox")->setEditText("MA1");
    dialogs.answers = {rt::vbOK};
    w->startSearch();
    EXPECT_FALSE(w->isSearching());
    QListWidget* results = list("resultList");
    ASSERT_EQ(results->count(), 3);
    EXPECT_EQ(results->item(1)->text(), "1101  台泥");
    EXPECT_EQ(child<QLineEdit>("resultCountBox")->text(), "3");
    EXPECT_EQ(child<QLabel>("referenceDateLabel")->text(), "1131204");
    EXPECT_EQ(dialogs.last().title, "搜尋完畢");
    EXPECT_TRUE(dialogs.last().text.startsWith("符合條件個股數： 3"));
    EXPECT_TRUE(folder.exists("Find/1131204_日_MA1.log"));
    EXPECT_TRUE(w->currentLog().endsWith("1131204_日_MA1.log"));
    EXPECT_EQ(w->tag(), "");
    EXPECT_TRUE(child<QPushButton>("searchButton")->isEnabled());

    // Bars back that the calendar stock does not have: refused, nothing run.
    child<QLineEdit>("barsBackBox")->setText("40");
    w->startSearch();
    EXPECT_EQ(dialogs.last().title, "基準日");
    EXPECT_EQ(results->count(), 3);
}

TEST_F(ScreeningWindowTest, EscDuringASearchCancelsItAndWritesNoLog) {
    open();
    QListWidget* conditions = list("conditionList");
    clickLine(conditions, 11);
    emit conditions->itemDoubleClicked(conditions->item(11));
    // The key arrives while the search lets the window take input.
    QKeyEvent* esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::postEvent(w, esc);
    w->startSearch();
    EXPECT_TRUE(logNames().isEmpty());
    EXPECT_EQ(list("resultList")->count(), 0);
    // The window closes once the search has returned.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Typed numbers too large for a count of bars are refused with "溢位",
// naming the box, and stay in it; the buttons go on working.
TEST_F(ScreeningWindowTest, DayButtonsRefuseNumbersTooLarge) {
    openActive();
    QLineEdit* box = child<QLineEdit>("barsBackBox");
    const struct {
        QString typed;
        const char* button;
        QString shown;
        bool refused;
    } cases[] = {
        {"1e400", "dayButton0", "1e400", true},
        {QString(400, u'9'), "dayButton0", QString(400, u'9'), true},
        {"&H" + QString(17, u'F'), "dayButton1", "&H" + QString(17, u'F'), true},
        {"99999999999", "dayButton0", "99999999999", true},
        {"2147483647", "dayButton0", "2147483647", true},
        {"1e400", "dayButton4", "5", false}, // a fixed count replaces the text
        {"90", "dayButton0", "91", false},
        {"0", "dayButton1", "0", false},
        {"abc", "dayButton0", "1", false},
    };
    for (const auto& c : cases) {
        dialogs.boxes.clear();
        typeInto(box, c.typed);
        click(c.button);
        EXPECT_EQ(box->text(), c.shown) << c.typed.left(20).toStdString();
        ASSERT_EQ(dialogs.boxes.size(), c.refused ? 1u : 0u) << c.typed.left(20).toStdString();
        if (c.refused) {
            EXPECT_EQ(dialogs.last().text,
                      "溢位：基準日須填 0 以上的整數 (幾天前)：" + rt::typedForMessage(c.typed) + "   ");
            EXPECT_EQ(dialogs.last().title, "基準日");
            EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        }
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(w->isVisible());
    }
}

namespace {
// Records what the result area shows at the moment each box appears.
struct DialogsWatchingResults : rt::ScriptedDialogs {
    std::function<QString()> shown;
    QStringList seen;
    int msgBox(const QString& text, int style, const QString& title) override {
        if (shown)
            seen << shown();
        return ScriptedDialogs::msgBox(text, style, title);
    }
};
} // namespace

// Keyboard and mouse through the chosen conditions, the search and the sets.
TEST_F(ScreeningWindowTest, SearchRefusalsClearOrKeepTheResultsAndSetsStaySorted) {
    folder.writeText("Find/A.set", {"012.收盤價在MA1之上"});
    folder.writeText("Find/C.set", {"012.收盤價在MA1之上"});
    openActive();
    DialogsWatchingResults watch;
    watch.shown = [this] {
        return QStringLiteral("%1|%2|%3")
            .arg(list("resultList")->count())
            .arg(child<QLineEdit>("resultCountBox")->text(), child<QLabel>("referenceDateLabel")->text());
    };
    QListWidget* conditions = list("conditionList");
    clickItem(conditions, 11, true); // slot 12, no value
    ASSERT_EQ(list("chosenList")->count(), 1);
    click("searchButton");
    ASSERT_EQ(list("resultList")->count(), 3);
    EXPECT_EQ(watch.seen.last(), "3|3|1131204");

    // A value that is not a number: refused, naming the line; the results stay.
    clickItem(conditions, 4); // slot 5 "…：5"; the value box takes the focus
    QLineEdit* value = child<QLineEdit>("valueBox");
    EXPECT_EQ(QApplication::focusWidget(), value);
    QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(value, "abc");
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(conditions->item(4)->text(), "005.漲幅大於(%)： abc");
    EXPECT_EQ(QApplication::focusWidget(), conditions);
    clickItem(conditions, 4, true);
    ASSERT_EQ(list("chosenList")->count(), 2);
    click("searchButton");
    EXPECT_EQ(watch.last().title, "條件值錯誤");
    EXPECT_TRUE(watch.last().text.contains("005.漲幅大於(%)： abc"));
    EXPECT_EQ(watch.seen.last(), "3|3|1131204");
    EXPECT_EQ(list("resultList")->count(), 3);

    // No candidate in the chosen groups: the old results go before the box.
    clickItem(list("chosenList"), 0); // the slot-5 line sorts first
    click("removeOneButton");
    ASSERT_EQ(list("chosenList")->count(), 1);
    QCheckBox* groupsOnly = child<QCheckBox>("groupsOnlyBox");
    QTest::mouseClick(groupsOnly, Qt::LeftButton, {}, QPoint(8, groupsOnly->height() / 2)); // on its box
    ASSERT_TRUE(groupsOnly->isChecked());
    click("searchButton");
    EXPECT_EQ(watch.last().text, "所指定之自選群組或條件歷史檔內無資料！  ");
    EXPECT_EQ(watch.seen.last(), "0||");
    EXPECT_EQ(list("resultList")->count(), 0);

    // A new set takes its place in the sorted list.
    watch.inputs = {"B"};
    click("saveSetButton");
    EXPECT_EQ(watch.last().text, "存檔完成！   ");
    QComboBox* sets = child<QComboBox>("setBox");
    QStringList names;
    for (int i = 0; i < sets->count(); ++i)
        names << sets->itemText(i);
    EXPECT_EQ(names, QStringList({"A", "B", "C"}));
    EXPECT_EQ(sets->currentText(), "B");
    EXPECT_EQ(folder.readText("Find/B.set"), QStringList({"012.收盤價在MA1之上"}));
}

// Typed by the user and searched with the mouse. A refused bars-back box
// names what it takes, keeps its text and the focus; a refused condition
// value names its line and what that condition takes. No log is written and
// the results of the last search stay.
TEST_F(ScreeningWindowTest, BadInputIsRefusedNamingTheBoxAndWhatItTakes) {
    openActive();
    QListWidget* conditions = list("conditionList");
    QListWidget* chosen = list("chosenList");
    clickItem(conditions, 11, true); // slot 12, no value
    click("searchButton");
    ASSERT_EQ(list("resultList")->count(), 3);
    QStringList logs = logNames();
    auto searchRefused = [&](const QString& text, const QString& title) {
        dialogs.boxes.clear();
        click("searchButton");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, text);
        EXPECT_EQ(dialogs.last().title, title);
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(logNames(), logs);
        EXPECT_EQ(list("resultList")->count(), 3);
    };

    QLineEdit* back = child<QLineEdit>("barsBackBox");
    const QString rule = "基準日須填 0 以上的整數 (幾天前)：%1   ";
    const struct {
        QString typed;
        QString text;
    } backCases[] = {
        {"abc", rule.arg("abc")},
        {"５", rule.arg("５")}, // a full-width digit is no number to the box
        {"1e400", "溢位：" + rule.arg("1e400")},
        {QString(400, u'9'), "溢位：" + rule.arg(QString(20, u'9') + "…")},
        {"-1", "基準日不可小於 0 天前！   "},
        {"40", "基準日須小於 0050 之日線 K 棒數 40！   "},
    };
    for (const auto& c : backCases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        typeInto(back, c.typed);
        searchRefused(c.text, "基準日");
        EXPECT_EQ(QApplication::focusWidget(), back);
        EXPECT_EQ(back->text(), c.typed);
        EXPECT_EQ(back->selectedText(), c.typed);
    }
    // The box is read by its leading number: "5日" runs five bars back.
    typeInto(back, "5日");
    click("searchButton");
    EXPECT_EQ(dialogs.last().title, "搜尋完畢");
    EXPECT_TRUE(w->currentLog().contains("(T-5)_日_"));
    typeInto(back, "0");
    logs = logNames();

    // Values typed for a condition, entered with Enter and added with a
    // double click.
    auto enterValue = [&](int row, const QString& value) {
        clickItem(conditions, row);
        QLineEdit* box = child<QLineEdit>("valueBox");
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Return);
    };
    const QString header = "下列條件之值不合，請修改：   \n";
    const struct {
        int row;        // whose value is typed
        QString value;
        int addedRow;   // the condition added
        QString text;
    } valueCases[] = {
        {4, "1,2", 4, header + "005.漲幅大於(%)： 1,2  → 須填一個數字"},
        {4, "abc", 4, header + "005.漲幅大於(%)： abc  → 須填一個數字"},
        {4, "1e39", 4, header + "005.漲幅大於(%)： 1e39  → 數字太大 (單精度最多約 3.4E+38)"},
        {169, "10,abc", 169,
         header + "170.外資加投信近N日合計買超佔成交量大於(N,%)： 10,abc  → 須填一個數字，或以逗號分隔的兩個數字"},
        {31, "5,6", 32, header + "032.融資融券取樣日數(W)： 5,6  → 須填一個數字"},
    };
    for (const auto& c : valueCases) {
        SCOPED_TRACE(c.value.toStdString());
        if (chosen->count() > 0)
            click("removeAllButton");
        enterValue(c.row, c.value);
        clickItem(conditions, c.addedRow, true);
        ASSERT_EQ(chosen->count(), 1);
        searchRefused(c.text, "條件值錯誤");
        enterValue(c.row, c.row == 169 ? "5,10" : "5"); // put back for the next case
    }
}

// A search that writes a log of a name already listed among the groups
// lists it once.
TEST_F(ScreeningWindowTest, SearchingAgainListsItsLogOnceAmongTheGroups) {
    folder.writeText("Me/a.me", {"1101  台泥"});
    openActive();
    clickItem(list("conditionList"), 11, true); // slot 12
    QListWidget* groups = list("groupList");
    auto groupNames = [groups] {
        QStringList names;
        for (int i = 0; i < groups->count(); ++i)
            names << groups->item(i)->text();
        return names;
    };
    EXPECT_EQ(groupNames(), QStringList{"a.me"});
    for (int i = 0; i < 3; ++i) {
        click("searchButton");
        ASSERT_EQ(dialogs.last().title, "搜尋完畢");
        const QString log = QFileInfo(w->currentLog()).fileName();
        EXPECT_EQ(groupNames(), QStringList({"a.me", log}));
    }
}

// The jump buttons name lines the list has; without a list they keep their
// own captions and cannot be pressed.
TEST_F(ScreeningWindowTest, JumpButtonsNameLinesTheListHas) {
    auto captions = [this] {
        QStringList out;
        for (const char* n : {"jumpTopButton", "jumpQuarterButton", "jumpHalfButton", "jumpEndButton"}) {
            QPushButton* b = child<QPushButton>(n);
            out << b->text() + (b->isEnabled() ? "" : " (off)");
        }
        return out.join(" / ");
    };
    QFile::remove(conditionListPath());
    open();
    EXPECT_EQ(dialogs.last().title, "無條件檔");
    EXPECT_EQ(captions(), "上 (off) / 中 (off) / 中 (off) / 下 (off)");
    delete w.data();

    // Ten long lines: more than 3,399 bytes, so the list is kept as it is.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("%1.條件%2").arg(i, 3, 10, QLatin1Char('0')).arg(QString(400, u'x'));
    folder.writeText("INI/Find60.ini", ten);
    openActive();
    EXPECT_EQ(list("conditionList")->count(), 10);
    EXPECT_EQ(captions(), "1 / 2 / 5 / 1");
    click("jumpEndButton");
    EXPECT_EQ(QApplication::focusWidget(), list("conditionList"));
}

// Every deletion of the window asks with 否 as its default button, and 否
// deletes nothing.
TEST_F(ScreeningWindowTest, DeletionsAskWithNoAsTheDefault) {
    folder.writeText("Find/A.set", {"012.收盤價在MA1之上"});
    folder.writeText("Find/1131204_日_A.log", {"1101  台泥"});
    openActive();
    QComboBox* sets = child<QComboBox>("setBox");
    sets->setCurrentIndex(0);
    clickItem(list("logList"), 0);
    for (const char* button : {"deleteSetButton", "deleteMarkedButton", "deleteAllButton", "deleteOlderButton"}) {
        SCOPED_TRACE(button);
        dialogs.boxes.clear();
        dialogs.answers = {rt::vbNo};
        click(button);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().buttons(), rt::vbYesNo);
        EXPECT_TRUE(dialogs.last().style & rt::vbDefaultButton2);
    }
    EXPECT_TRUE(folder.exists("Find/A.set"));
    EXPECT_TRUE(folder.exists("Find/1131204_日_A.log"));
}

TEST_F(ScreeningWindowTest, ADeleteWhoseFileStaysNamesItAndKeepsItListed) {
    folder.writeText("Find/KD.set", {"012.KD黃金交叉：20"});
    folder.writeText("Find/a.log", {"1101  台泥"});
    folder.writeText("Find/b.log", {"1102  亞泥"});
    openActive();
    QComboBox* sets = child<QComboBox>("setBox");
    QListWidget* logs = list("logList");
    ASSERT_EQ(sets->count(), 1);
    ASSERT_EQ(logs->count(), 2);

    // A folder stands where the set's file was: the set stays, and says so.
    const QString kd = folder.path() + "Find/KD.set";
    QFile::remove(kd);
    ASSERT_TRUE(QDir().mkpath(kd + "/inside"));
    sets->setFocus();
    QTest::keyClick(sets, Qt::Key_Down); // the user picks the set
    ASSERT_EQ(sets->currentText(), "KD");
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbYes};
    click("deleteSetButton");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(dialogs.last().text.contains(kd)) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(sets->findText("KD"), 0) << "still listed, as the next opening lists it";

    // The find folder lets no one remove a log: "刪全部" names both and lists both.
    FilesAsNobody::allow(folder.path(), false);
    FilesAsNobody::readOnly(folder.path() + "Find");
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbYes};
    {
        FilesAsNobody nobody;
        click("deleteAllButton");
    }
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.last().title, "全部刪除！");
    for (const char* name : {"Find/a.log", "Find/b.log"}) {
        EXPECT_TRUE(dialogs.last().text.contains(folder.path() + name)) << name;
        EXPECT_TRUE(folder.exists(name)) << name;
    }
    EXPECT_EQ(logs->count(), 2);
    EXPECT_EQ(child<QLabel>("logCountLabel")->text(), "2");

    // Marked logs likewise; the one that goes leaves the list.
    FilesAsNobody::allow(folder.path() + "Find", true);
    logs->clearSelection();
    clickItem(logs, 0);
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbYes};
    click("deleteMarkedButton");
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "only the question: nothing stayed";
    EXPECT_FALSE(folder.exists("Find/a.log"));
    EXPECT_EQ(logs->count(), 1);
}

// A set saved under the name of another but for letter case would be a
// second set of that name: it is refused, naming the old set, which keeps
// its lines. The very name replaces the set, as the question says.
TEST_F(ScreeningWindowTest, ASetNamedAsAnotherButForCaseIsRefused) {
    folder.writeText("Find/KD.set", {"012.KD黃金交叉：20"});
    openActive();
    clickItem(list("conditionList"), 11, true);
    ASSERT_EQ(list("chosenList")->count(), 1);
    dialogs.inputs = {"kd"};
    click("saveSetButton");
    EXPECT_TRUE(dialogs.last().text.contains("「KD」")) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(folder.readText("Find/KD.set"), QStringList{"012.KD黃金交叉：20"});
    EXPECT_FALSE(folder.exists("Find/kd.set"));
    dialogs.inputs = {"KD"};
    click("saveSetButton");
    EXPECT_EQ(dialogs.last().text, "存檔完成！   ");
    EXPECT_EQ(folder.readText("Find/KD.set"), QStringList{"012.收盤價在MA1之上"});
}
