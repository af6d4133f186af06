/*
 * Tests the stock-name popup form2Key through LookupStock over a four-stock list. A single match
 * is handed over without showing the popup. No match, or several, shows the popup, and a pick from
 * its list hands the chosen code over and hides it. Editing the popup's text box also runs a
 * lookup.
 */
#include "chartwin/Form2Key.h"
#include "core/globals.h"
#include "core/stocklist.h"
#include "support/store.h"
#include "support/application.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

class Form2KeyTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QStringList handed;
    QList<bool> picked;
    // Writes and loads the four-stock list, installs form2Key as the name popup and tags it FORM2.
    // It also registers a FORM2 receiver that records each handed code and whether it came from a
    // pick.
    void SetUp() override {
        lvtest::ensureApplication();
        folder.writeStockList({{"00001", "櫃買指"}, {"1101", "台泥"}, {"1102", "亞泥"}, {"2330", "台積電"}});
        LoadStockList();
        setNamePopup(&form2Key());
        setStockBoxReceiver(QStringLiteral("FORM2"), [this](const QString& c, bool p) {
            handed << c;
            picked << p;
        });
        form2Key().setTag(QStringLiteral("FORM2"));
    }
    // Removes the receiver and hides the popup so that the next test starts with the popup hidden.
    void TearDown() override {
        setStockBoxReceiver(QStringLiteral("FORM2"), nullptr);
        form2Key().hide();
    }
};

// One match returns 4, hands 2330 over as not picked and keeps the popup hidden, with Label2
// showing 1.
TEST_F(Form2KeyTest, SingleMatchIsHandedOverHidden) {
    QString t = QStringLiteral("台積");
    EXPECT_EQ(LookupStock(t), 4);
    EXPECT_EQ(handed, QStringList{QStringLiteral("2330")});
    EXPECT_FALSE(picked.value(0));
    EXPECT_FALSE(form2Key().isVisible());
    EXPECT_EQ(form2Key().Label2->text(), QStringLiteral("1"));
}

// No match returns 0 and shows the popup with an empty list. Two matches return -9999, list both
// items padded with trailing spaces and hand nothing over until a pick.
TEST_F(Form2KeyTest, NoOrSeveralMatchesShowThePopup) {
    QString t = QStringLiteral("鋼");
    EXPECT_EQ(LookupStock(t), 0);
    EXPECT_TRUE(form2Key().isVisible());
    EXPECT_EQ(form2Key().List1->count(), 0);
    EXPECT_EQ(form2Key().Label2->text(), QStringLiteral("0"));

    t = QStringLiteral(" 泥 ");
    EXPECT_EQ(LookupStock(t), -9999);
    ASSERT_EQ(form2Key().List1->count(), 2);
    EXPECT_EQ(form2Key().List1->item(0)->text(), QStringLiteral("1101  台泥  "));
    EXPECT_EQ(form2Key().Label3->text(), QStringLiteral("3"));
    EXPECT_TRUE(handed.isEmpty());

    // A pick hands the code over and closes the popup.
    form2Key().List1_Click(form2Key().List1->item(1));
    EXPECT_EQ(handed, QStringList{QStringLiteral("1102")});
    EXPECT_TRUE(picked.value(0));
    EXPECT_FALSE(form2Key().isVisible());
}

// Clearing Text1 after a change lists all four stocks. Typing 櫃 matches only the index and hands
// over its five-digit code 00001 unchanged.
TEST_F(Form2KeyTest, EmptyTextListsEveryStockAndIndexCodesStayWhole) {
    form2Key().Text1->setText(QStringLiteral("x"));
    form2Key().Text1->setText(QString());
    EXPECT_EQ(form2Key().List1->count(), 4);
    form2Key().Text1->setText(QStringLiteral("櫃"));
    EXPECT_EQ(handed, QStringList{QStringLiteral("00001")});
}

} // namespace
