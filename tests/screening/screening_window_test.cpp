#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"
#include "screening/condition_list.h"
#include "screening/screening_window.h"
#include "screening/search_driver.h"
#include "support/application.h"
#include "support/store.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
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
    template <class T> T* child(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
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
