#include "chartwin/stock_name_popup.h"
#include "core/globals.h"
#include "core/stocklist.h"
#include "support/store.h"
#include "support/application.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

class StockNamePopupTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QStringList handed;
    QList<bool> picked;
    void SetUp() override {
        lvtest::ensureApplication();
        folder.writeStockList({{"00001", "櫃買指"}, {"1101", "台泥"}, {"1102", "亞泥"}, {"2330", "台積電"}});
        LoadStockList();
        setNamePopup(&stockNamePopup());
        setStockBoxReceiver(QStringLiteral("FORM2"), [this](const QString& c, bool p) {
            handed << c;
            picked << p;
        });
        stockNamePopup().setTag(QStringLiteral("FORM2"));
    }
    void TearDown() override {
        setStockBoxReceiver(QStringLiteral("FORM2"), nullptr);
        stockNamePopup().hide();
    }
};

TEST_F(StockNamePopupTest, SingleMatchIsHandedOverHidden) {
    QString t = QStringLiteral("台積");
    EXPECT_EQ(LookupStock(t), 4);
    EXPECT_EQ(handed, QStringList{QStringLiteral("2330")});
    EXPECT_FALSE(picked.value(0));
    EXPECT_FALSE(stockNamePopup().isVisible());
    EXPECT_EQ(stockNamePopup().countText(), QStringLiteral("1"));
}

TEST_F(StockNamePopupTest, NoOrSeveralMatchesShowThePopup) {
    QString t = QStringLiteral("鋼");
    EXPECT_EQ(LookupStock(t), 0);
    EXPECT_TRUE(stockNamePopup().isVisible());
    EXPECT_EQ(stockNamePopup().matchCount(), 0);
    EXPECT_EQ(stockNamePopup().countText(), QStringLiteral("0"));

    t = QStringLiteral(" 泥 ");
    EXPECT_EQ(LookupStock(t), -9999);
    ASSERT_EQ(stockNamePopup().matchCount(), 2);
    EXPECT_EQ(stockNamePopup().matchText(0), QStringLiteral("1101  台泥  "));
    EXPECT_EQ(stockNamePopup().lastIndexText(), QStringLiteral("3"));
    EXPECT_TRUE(handed.isEmpty());

    // A pick hands the code over and closes the popup.
    stockNamePopup().pickMatch(1);
    EXPECT_EQ(handed, QStringList{QStringLiteral("1102")});
    EXPECT_TRUE(picked.value(0));
    EXPECT_FALSE(stockNamePopup().isVisible());
}

TEST_F(StockNamePopupTest, EmptyTextListsEveryStockAndIndexCodesStayWhole) {
    stockNamePopup().setSearchText(QStringLiteral("x"));
    stockNamePopup().setSearchText(QString());
    EXPECT_EQ(stockNamePopup().matchCount(), 4);
    stockNamePopup().setSearchText(QStringLiteral("櫃"));
    EXPECT_EQ(handed, QStringList{QStringLiteral("00001")});
}

} // namespace
