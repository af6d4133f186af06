/*
 * Tests posting and deleting trades in an account's database. It covers the bank rows and balance
 * each posting moves, the lots each close takes from earlier openings, and the holdings rows
 * derived from the trades left. It also covers refusals that must leave every table unchanged. The
 * fixture opens an account with fee rate 1.425 and tax rate 3 per thousand and deposits 200000.
 * Each trade's amounts come from computeTrade, so the figures match the entry screen. snapshot
 * joins the rows of four tables so that one comparison catches any change.
 */
#include "accounts/account.h"
#include "runtime/error.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <map>

namespace {

class TradeBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        acc::createAccount("A", acc::settingsRow("A", {"1.425", "3", "2.5", "1", "0.8"}));
        a = acc::Account::open("A");
        a->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    }
    acc::TradeInput trade(int type, int32_t shares, float price, QDate date, QString code = "2330") {
        acc::TradeInput t;
        t.date = date;
        t.day = acc::dateTo90(date);
        t.code = code;
        t.name = "台積電";
        t.type = type;
        t.shares = shares;
        t.price = price;
        t.amounts = acc::computeTrade(type, shares, price, 1.425, 3);
        return t;
    }
    // Posts with the default date 2014-12-01 (ROC 103-12-01) unless another is given, and returns
    // the new trade's no.
    qint64 post(int type, int32_t shares, float price, QDate date = {2014, 12, 1}) {
        return a->post(trade(type, shares, price, date));
    }
    // A trade's column by its no.
    QVariant col(qint64 no, const char* column) {
        return a->db().scalar(QString("SELECT %1 FROM 交易記錄 WHERE no = ?").arg(column), {no});
    }
    struct Hold {
        qint64 shares, cost;
        double avg, price, book;
    };
    std::optional<Hold> holding(const QString& category) {
        const acc::Table t = a->db().select(
            "SELECT 庫存股數, 持有成本, 平均成本, 市價, 帳面損益 FROM 庫存股票 WHERE 代號 = '2330' AND 種類 = ?", {category});
        if (t.rows.empty())
            return std::nullopt;
        const auto& r = t.rows[0];
        return Hold{r[0].toLongLong(), r[1].toLongLong(), r[2].toDouble(), r[3].toDouble(), r[4].toDouble()};
    }
    // The tables' rows are appended one after another. The result only serves to compare whole
    // states, not to read columns.
    acc::Table snapshot() {
        acc::Table t = a->db().select("SELECT * FROM 交易記錄 ORDER BY no");
        for (const char* q : {"SELECT * FROM 銀行帳戶 ORDER BY seq", "SELECT * FROM 庫存股票 ORDER BY seq",
                              "SELECT * FROM lot_use ORDER BY rowid"})
            for (auto& r : a->db().select(q).rows)
                t.rows.push_back(r);
        return t;
    }
    TempProgramFolder folder;
    std::shared_ptr<acc::Account> a;
};

TEST_F(TradeBookTest, PostingMatchesLotsAndDeletingRestoresThem) {
    const qint64 A = post(1, 1000, 10, {2014, 12, 1});
    // The fee on 10000 is 14.25, raised to the minimum 20, so the balance drops by 10020. The bank
    // row is dated two weekdays later.
    EXPECT_EQ(a->balance(), 189980);
    EXPECT_EQ(a->bank().rows.back()[0].toString(), "103-12-03");
    EXPECT_EQ(holding("現股")->cost, 10020);
    EXPECT_DOUBLE_EQ(holding("現股")->avg, 10.02);
    const qint64 B = post(1, 5000, 12, {2014, 12, 2});
    // 5000 at 12 is 60000 with a fee of 85.5 rounded to 86. The average is (10020 + 60086) / 6000
    // = 11.684, shown as 11.68.
    EXPECT_EQ(a->balance(), 129894);
    EXPECT_EQ(a->bank().rows.back()[0].toString(), "103-12-04");
    EXPECT_DOUBLE_EQ(holding("現股")->avg, 11.68);
    const acc::Table before = snapshot();

    // This sale takes all of the cheaper lot A and 2000 of B. The cost is 10020 + 60086 × 2000 /
    // 5000 = 34054. The net is 39000 − 56 − 117 = 38827, so the gain is 4773 and the return is
    // 4773 / 34054 = 14.02%.
    const qint64 S = post(2, 3000, 13, {2014, 12, 4});
    EXPECT_EQ(col(S, "淨收付").toInt(), 38827);
    EXPECT_EQ(col(S, "cost").toInt(), -34054);
    EXPECT_EQ(col(S, "參考損益").toInt(), 4773);
    EXPECT_EQ(col(S, "報酬率").toString(), "14.02%");
    EXPECT_EQ(col(S, "種類").toString(), "2.現賣");
    EXPECT_TRUE(col(S, "bal").isNull());
    EXPECT_EQ(col(A, "bal").toInt(), 0);
    EXPECT_EQ(col(B, "bal").toInt(), 3000);
    EXPECT_EQ(a->balance(), 168721);
    EXPECT_EQ(a->bank().rows.back()[0].toString(), "103-12-08");
    EXPECT_EQ(holding("現股")->shares, 3000);
    EXPECT_EQ(holding("現股")->cost, 36052);
    EXPECT_DOUBLE_EQ(holding("現股")->avg, 12.02);

    a->deleteTrade(S);
    const acc::Table after = snapshot();
    // Deleting the sale must restore the lots, the holdings and the bank rows exactly, down to
    // lot_use.
    EXPECT_EQ(after.rows, before.rows);
}

TEST_F(TradeBookTest, DeletingTheLaterSaleGivesBackItsOwnLots) {
    const qint64 A = post(1, 1000, 10, {2014, 12, 1});
    const qint64 B = post(1, 5000, 12, {2014, 12, 2});
    post(2, 1500, 13, {2014, 12, 3});
    const qint64 S2 = post(2, 1000, 13, {2014, 12, 4});
    EXPECT_EQ(col(A, "bal").toInt(), 0);
    EXPECT_EQ(col(B, "bal").toInt(), 3500);
    a->deleteTrade(S2);
    EXPECT_EQ(col(A, "bal").toInt(), 0);
    // Deleting the second sale gives back only the 1000 shares it took from B. The earlier sale
    // keeps lot A.
    EXPECT_EQ(col(B, "bal").toInt(), 4500);
}

TEST_F(TradeBookTest, DividendAndSubscription) {
    post(1, 1000, 10);
    post(1, 5000, 12, {2014, 12, 2});
    const qint32 bal = a->balance();
    post(8, 100, 0, {2014, 12, 3});
    // A stock dividend adds shares at no cost. The average falls to 70106 / 6100 = 11.49, and the
    // market price stays 12 rather than taking the dividend's 0.
    EXPECT_EQ(a->balance(), bal);
    EXPECT_EQ(holding("現股")->shares, 6100);
    EXPECT_DOUBLE_EQ(holding("現股")->avg, 11.49);
    EXPECT_DOUBLE_EQ(holding("現股")->price, 12);
    post(7, 1000, 25, {2014, 12, 3});
    EXPECT_EQ(a->balance(), bal - 25000);
    EXPECT_EQ(a->bank().rows.back()[2].toInt(), 25000); // paid out
}

TEST_F(TradeBookTest, ShortCoverTakesTheDearestLotAndShortsGainWhenPricesFall) {
    const qint64 s50 = post(6, 1000, 50, {2014, 12, 1});
    const qint64 s55 = post(6, 1000, 55, {2014, 12, 2});
    EXPECT_EQ(col(s50, "淨收付").toInt(), 49779);
    EXPECT_EQ(col(s55, "淨收付").toInt(), 54757);
    // The cover takes the dearer short at 55. The gain is 54757 − 52074 = 2683, and the return
    // 2683 / 54757 = 4.9% drops its trailing zero. The short left at 50 is valued at 52000 against
    // its cost of 49779.
    const qint64 c = post(5, 1000, 52, {2014, 12, 3});
    EXPECT_EQ(col(c, "淨收付").toInt(), -52074);
    EXPECT_EQ(col(c, "參考損益").toInt(), 2683);
    EXPECT_EQ(col(c, "報酬率").toString(), "4.9%");
    EXPECT_EQ(col(s55, "bal").toInt(), 0);
    EXPECT_EQ(col(s50, "bal").toInt(), 1000);
    EXPECT_EQ(holding("融券")->cost, 49779);
    EXPECT_DOUBLE_EQ(holding("融券")->book, -2221);
}

TEST_F(TradeBookTest, SaleBeyondTheLotsCountsTheNetForMatchedSharesOnly) {
    const qint64 A = post(1, 1000, 10);
    // Only one 1000-share lot exists for a 3000-share sale. Only the matched third of the net,
    // 12942, is set against its cost of 10020, giving a gain of 2922 and a return of 29.16%.
    const acc::PostPlan p = a->planPost(trade(2, 3000, 13, {2014, 12, 4}));
    EXPECT_TRUE(p.closing);
    EXPECT_EQ(p.lots, 1);
    EXPECT_EQ(p.openShares, 1000);
    const qint64 S = post(2, 3000, 13, {2014, 12, 4});
    EXPECT_EQ(col(S, "參考損益").toInt(), 2922);
    EXPECT_EQ(col(S, "報酬率").toString(), "29.16%");
    EXPECT_EQ(col(A, "bal").toInt(), 0);
    EXPECT_FALSE(holding("現股").has_value()); // 1000 - 3000 shares: row gone
}

TEST_F(TradeBookTest, PricesAreStoredAsTheDecimalsTyped) {
    // A single 10.1 widened as it is would show as 10.100000381... and make
    // the market value 25250.00095.
    const qint64 n = post(1, 2500, 10.1f);
    EXPECT_EQ(col(n, "單價").toDouble(), 10.1);
    const auto h = holding("現股");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->price, 10.1);
    EXPECT_EQ(a->db().scalar("SELECT 目前市值 FROM 庫存股票").toDouble(), 25250.0);
    // 2500 × 10.1 is exactly 25250. The book result subtracts the net paid, 25286, which includes
    // the fee of 35.98 rounded to 36.
    EXPECT_EQ(h->book, 25250.0 - 25286);
}

TEST_F(TradeBookTest, EqualPricesGoByDateValue) {
    // The dates straddle ROC years 99 and 100. Compared as text, "100-01-05" would sort before
    // "99-12-30"; the older lot must go first.
    const qint64 old = post(1, 1000, 10, {2010, 12, 30});
    const qint64 young = post(1, 1000, 10, {2011, 1, 5});
    post(2, 1000, 11, {2014, 12, 4});
    EXPECT_EQ(col(old, "bal").toInt(), 0);
    EXPECT_EQ(col(young, "bal").toInt(), 1000);
}

TEST_F(TradeBookTest, OverdraftAndFailuresStoreNothing) {
    acc::createAccount("B", acc::settingsRow("B", {"1.425", "3", "2.5", "1", "0.8"}));
    auto b = acc::Account::open("B");
    b->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 10020);
    // The projected balance after this purchase is exactly 0, which is still allowed. The next
    // purchase would go to −10020 and is refused.
    EXPECT_EQ(b->planPost(trade(1, 1000, 10, {2014, 12, 1})).projected, 0);
    b->post(trade(1, 1000, 10, {2014, 12, 1}));
    EXPECT_EQ(b->balance(), 0);
    EXPECT_EQ(b->planPost(trade(1, 1000, 10, {2014, 12, 1})).projected, -10020);
    EXPECT_THROW(b->post(trade(1, 1000, 10, {2014, 12, 1})), rt::Failure);

    // A failing step inside the posting undoes the steps before it.
    post(1, 1000, 10);
    // The trigger makes the holdings insert fail midway through a posting. The trade and bank rows
    // written before it must roll back with it.
    a->db().exec("CREATE TRIGGER fail BEFORE INSERT ON 庫存股票 BEGIN SELECT RAISE(ABORT, 'no'); END");
    a->db().exec("DELETE FROM 庫存股票");
    const acc::Table cleared = snapshot();
    EXPECT_THROW(post(1, 1000, 11), rt::Failure);
    EXPECT_EQ(snapshot().rows, cleared.rows);
    a->db().exec("DROP TRIGGER fail");

    // A later balance past 32 bits refuses the deletion.
    const qint64 n = post(1, 1000, 10);
    // Brings the balance to exactly 2,147,483,647. Deleting the purchase would add its 10020 back
    // to this later balance and overflow it.
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 2}, 2147483647 - a->balance());
    const acc::Table full = snapshot();
    EXPECT_THROW(a->deleteTrade(n), rt::Failure);
    EXPECT_EQ(snapshot().rows, full.rows);
}

TEST_F(TradeBookTest, DeletionShiftsLaterBalancesUpToAReset) {
    const qint64 n = post(1, 1000, 10); // -10,020
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 2}, 100);
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 2}, 100);
    // A Reset row sets the balance outright. Giving back the deleted 10020 raises only the rows
    // before it, and 5000 and 5100 stay as they are.
    a->addBankRow(acc::BankAction::Reset, {2014, 12, 2}, 5000);
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 2}, 100);
    a->deleteTrade(n);
    std::vector<int> bal;
    for (const auto& r : a->bank().rows)
        bal.push_back(r[4].toInt());
    EXPECT_EQ(bal, (std::vector<int>{200000, 200100, 200200, 5000, 5100}));
}

TEST_F(TradeBookTest, HoldingsEqualARebuildAfterPostingsAndDeletions) {
    post(1, 1000, 10);
    post(1, 5000, 12, {2014, 12, 2});
    const qint64 s = post(2, 1500, 13, {2014, 12, 3});
    post(3, 2000, 20, {2014, 12, 3});
    post(4, 500, 21, {2014, 12, 4});
    post(2, 2000, 14, {2014, 12, 5});
    a->deleteTrade(s);
    const acc::Table held = a->holdings();
    // Rebuilding each category from the remaining trades must reproduce the holdings that posting
    // and deleting kept up incrementally.
    for (const char* c : {"現股", "融資"})
        a->rebuildHoldings("2330", c);
    EXPECT_EQ(a->holdings().rows, held.rows);
    EXPECT_EQ(held.rows.size(), 2u);
}

TEST_F(TradeBookTest, OpeningTradeAClosedUsedIsKeptAndEveryOtherDeletionLeavesRebuiltHoldings) {
    struct Held {
        const char* category;
        qint64 shares, cost; // shares 0: no row
    };
    struct Case {
        char trade;
        const char* usedBy; // the closes named by the refusal; none: deleted
        std::vector<Held> after;
    };
    // Each case starts from a fresh account holding the same eight trades. A, C and F are each
    // used by a later close, so deleting them is refused. The rest are deleted, and the holdings
    // that remain are checked. Deleting B, for example, leaves the 100 dividend shares at cost 0
    // in 現股. 融資 keeps 1500 of C's 2000 shares at 40057 × 1500 / 2000 = 30042.75, rounded to 30043.
    const Case cases[] = {
        {'A', "S", {}},
        {'B', nullptr, {{"現股", 100, 0}, {"融資", 1500, 30043}, {"融券", 0, 0}}},
        {'S', nullptr, {{"現股", 3100, 34054}, {"融資", 1500, 30043}, {"融券", 0, 0}}},
        {'C', "D", {}},
        {'D', nullptr, {{"現股", 2100, 24034}, {"融資", 2000, 40057}, {"融券", 0, 0}}},
        {'E', nullptr, {{"現股", 2000, 24034}, {"融資", 1500, 30043}, {"融券", 0, 0}}},
        {'F', "G", {}},
        {'G', nullptr, {{"現股", 2100, 24034}, {"融資", 1500, 30043}, {"融券", 1000, 49779}}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.trade));
        const QString name = QString("R%1").arg(++round);
        acc::createAccount(name, acc::settingsRow(name, {"1.425", "3", "2.5", "1", "0.8"}));
        a = acc::Account::open(name);
        a->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
        std::map<char, qint64> no;
        no['A'] = post(1, 1000, 10, {2014, 12, 1});
        no['B'] = post(1, 2000, 12, {2014, 12, 2});
        no['C'] = post(3, 2000, 20, {2014, 12, 3});
        no['S'] = post(2, 1000, 13, {2014, 12, 4}); // takes lot A, the cheapest
        no['D'] = post(4, 500, 21, {2014, 12, 4});  // takes 500 of C
        no['E'] = post(8, 100, 0, {2014, 12, 5});
        no['F'] = post(6, 1000, 50, {2014, 12, 5});
        no['G'] = post(5, 1000, 52, {2014, 12, 8}); // covers F
        const acc::Table before = snapshot();

        const acc::Table closes = a->closesUsing(no[c.trade]);
        if (c.usedBy) {
            ASSERT_EQ(closes.rows.size(), 1u);
            // Column 3 of the refusal's row is the closing trade's no.
            EXPECT_EQ(closes.rows[0][3].toLongLong(), no[*c.usedBy]);
            const acc::Notice n = acc::usedLotNotice(closes);
            EXPECT_EQ(n.title, "刪除錯誤");
            EXPECT_TRUE(n.text.contains(QString("(no %1)").arg(no[*c.usedBy]))) << n.text.toStdString();
            EXPECT_TRUE(n.text.contains(closes.rows[0][0].toString() + "  " + closes.rows[0][1].toString()));
            EXPECT_THROW(a->deleteTrade(no[c.trade]), rt::Failure);
            EXPECT_EQ(snapshot().rows, before.rows);
            continue;
        }
        EXPECT_TRUE(closes.rows.empty());
        a->deleteTrade(no[c.trade]);
        for (const Held& h : c.after) {
            SCOPED_TRACE(h.category);
            const auto got = holding(h.category);
            EXPECT_EQ(got.has_value(), h.shares != 0);
            if (got && h.shares) {
                EXPECT_EQ(got->shares, h.shares);
                EXPECT_EQ(got->cost, h.cost);
            }
        }
        // What the deletion left is what the remaining trades rebuild.
        const acc::Table held = a->holdings();
        for (const char* cat : {"現股", "融資", "融券"})
            a->rebuildHoldings("2330", cat);
        EXPECT_EQ(a->holdings().rows, held.rows);
    }
    // The case of the report: the sale names itself in the refusal.
    const acc::Notice n = acc::usedLotNotice(a->db().select(
        "SELECT 交易日, 種類, 股數, no FROM 交易記錄 WHERE 種類 = '2.現賣'"));
    // The notice formats the date, the type and the share count with a thousands separator, two
    // spaces apart.
    EXPECT_TRUE(n.text.contains("103-12-04  2.現賣  1,000 股")) << n.text.toStdString();
}

TEST_F(TradeBookTest, QueryComparesDatesAsDates) {
    post(1, 1000, 10, {2010, 12, 1});
    post(1, 1000, 10, {2011, 1, 31});
    post(1, 1000, 10, {2011, 2, 1});
    post(1, 1000, 10, {2025, 3, 1});
    post(1, 1000, 10, {2025, 4, 1});
    auto days = [](const acc::Table& t) {
        QStringList d;
        for (const auto& r : t.rows)
            d << r[0].toString();
        return d;
    };
    // The range bounds are compared as dates, so ROC 99 and 100 both fall inside.
    EXPECT_EQ(days(a->query({2010, 12, 1}, {2011, 1, 31})), (QStringList{"99-12-01", "100-01-31"}));
    const QDate today(2025, 3, 31);
    // The trade on 2025-04-01 lies after today and is left out.
    EXPECT_EQ(days(a->query(acc::queryRangeStart(0, today), today)).size(), 4);
    EXPECT_EQ(days(a->query(acc::queryRangeStart(2, today), today)), QStringList{"114-03-01"});
    EXPECT_EQ(acc::queryRangeStart(3, QDate(2025, 4, 1)), QDate(2025, 4, 1));
    // A start after the end gives no rows rather than an error.
    EXPECT_TRUE(a->query({2011, 2, 2}, {2011, 2, 1}).rows.empty());
    EXPECT_TRUE(a->query({2010, 1, 1}, today, "2303").rows.empty());
}

} // namespace
