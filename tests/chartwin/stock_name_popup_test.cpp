/*
 * Tests the stock name popup. The fixture writes a four-stock list, loads it and installs the
 * popup. It also registers a receiver under the tag "FORM2" that records each code handed over and
 * whether it came from a pick. LookupStock hands a single match straight to that receiver and
 * leaves the popup hidden. No match or several matches show the popup instead, and a pick made
 * there, by call or by keys, hands the code over and hides the popup.
 */
#include "chartwin/stock_name_popup.h"
#include "core/globals.h"
#include "core/stocklist.h"
#include "support/store.h"
#include "support/application.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <vector>
#include <gtest/gtest.h>

namespace {

class StockNamePopupTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    // Codes the receiver got, in order; picked holds the matching flag for each at the same index.
    QStringList handed;
    QList<bool> picked;
    void SetUp() override {
        lvtest::ensureApplication();
        folder.writeStockList({{"00001", "櫃買指"}, {"1101", "台泥"}, {"1102", "亞泥"}, {"2330", "台積電"}});
        LoadStockList();
        setNamePopup(&stockNamePopup());
        // The receiver is keyed by tag, and setTag below gives the popup the same tag so its
        // handovers reach this lambda.
        setStockBoxReceiver(QStringLiteral("FORM2"), [this](const QString& c, bool p) {
            handed << c;
            picked << p;
        });
        stockNamePopup().setTag(QStringLiteral("FORM2"));
    }
    void TearDown() override {
        setStockBoxReceiver(QStringLiteral("FORM2"), nullptr);
        // Hidden here so the next test starts with the popup closed.
        stockNamePopup().hide();
    }
};

TEST_F(StockNamePopupTest, SingleMatchIsHandedOverHidden) {
    QString t = QStringLiteral("台積");
    EXPECT_EQ(LookupStock(t), 4);
    EXPECT_EQ(handed, QStringList{QStringLiteral("2330")});
    // A lone match found by lookup arrives with the picked flag false.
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

    // The spaces around the name do not stop both stocks with 泥 from matching.
    t = QStringLiteral(" 泥 ");
    EXPECT_EQ(LookupStock(t), -9999);
    ASSERT_EQ(stockNamePopup().matchCount(), 2);
    // Each match line is the code and then the name, each followed by two spaces.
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
    // Setting "x" first makes the empty text a change; empty text then lists all four stocks.
    stockNamePopup().setSearchText(QStringLiteral("x"));
    stockNamePopup().setSearchText(QString());
    EXPECT_EQ(stockNamePopup().matchCount(), 4);
    stockNamePopup().setSearchText(QStringLiteral("櫃"));
    // 櫃 matches only the index, which is handed over with its leading zeros kept.
    EXPECT_EQ(handed, QStringList{QStringLiteral("00001")});
}

} // namespace

// Worked by keyboard, as shown after a name with several matches: Tab or
// Down reaches the matches, the arrows move the choice, Enter or Space picks
// it; Esc closes the popup and hands nothing over.
TEST_F(StockNamePopupTest, KeysPickAMatchAndEscClosesThePopup) {
    StockNamePopup& p = stockNamePopup();
    const struct {
        std::vector<Qt::Key> keys;
        const char* handed;
    } cases[] = {
        {{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}, "1102"},
        {{Qt::Key_Down, Qt::Key_Return}, "1101"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Space}, "1101"},
        {{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Enter}, "1102"},
        {{Qt::Key_Tab, Qt::Key_Escape}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handed ? c.handed : "Esc");
        handed.clear();
        QString t = QStringLiteral("泥");
        // Each case starts from a fresh lookup that shows the same two matches.
        ASSERT_EQ(LookupStock(t), -9999);
        // The popup takes the keys (the offscreen platform activates a
        // window only the first time it is shown).
        QApplication::setActiveWindow(&p);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        // Keys start in the search field, so Tab or Down must first reach the list.
        ASSERT_EQ(QApplication::focusWidget(), p.findChild<QLineEdit*>(QStringLiteral("Text1")));
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k);
        // The Esc case expects nothing handed over.
        EXPECT_EQ(handed, c.handed ? QStringList{QString::fromLatin1(c.handed)} : QStringList());
        EXPECT_FALSE(p.isVisible());
    }
}
