// The account book on an account of 10,000 trades and 10,000 bank rows,
// each beside its floor measured in the same run:
//   opening the account (trades read, balance)  vs  a bare select of every trade
//   a deposit                                   vs  a bare insert and commit
//   posting a sale over three lots              vs  one transaction inserting a trade and a bank row
//   deleting the oldest trade no close used     vs  one transaction moving every
//     (its bank row, every later balance,            later bank balance
//     the holdings rebuilt)
//   the trade query over all dates              vs  a bare select of every trade
// Goals: opening within 3x, a deposit within 2x, posting within 2x, deletion
// within 2x, the query within 3x.
//
// Each bank row stores the balance after it, so deleting the oldest trade
// must rewrite every bank row after its own, thousands of rows with their
// undo journal, where posting writes a few rows. That rewrite is the least
// the deletion can do, and the floor it is held to: the checks, the bank row
// and the holdings must add little to it. A user deletes one trade at a
// time, and the oldest is the dearest to delete; what it costs beyond the
// rewrite is what a user would wait for needlessly.
#include "accounts/account.h"
#include "support/measured.h"
#include "support/smoke.h"
#include "support/store.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

struct BigAccount {
    TempProgramFolder folder;
    std::shared_ptr<acc::Account> account;
    BigAccount() {
        acc::createAccount("big", acc::settingsRow("big", {"1.425", "3", "2.5", "1", "0.8"}));
        account = acc::Account::open("big");
        acc::AccountDb& db = account->db();
        db.transaction([&] {
            // A smoke run's account still has three lots of the stock sold.
            for (int i = 0, n = lvbench::sized(10000, 1500); i < n; ++i) {
                const QString day = acc::dateTo90(QDate(2005, 1, 3).addDays(i % 3000));
                db.exec("INSERT INTO 交易記錄 (交易日, 代號, 證券名, 種類, 股數, 單價, 成交金額, 手續費, 淨收付, bal) "
                        "VALUES (?, ?, 'x', '1.現買', 1000, 10, 10000, 20, -10020, 1000)",
                        {day, QString::number(1000 + i % 500)});
                db.exec("INSERT INTO 銀行帳戶 (日期, 摘要, 支出, 結餘, num, 備註, no) VALUES (?, '現買--x', 10020, ?, ?, ?, ?)",
                        {day, 2000000000 - i * 10020, QString::number(1000 + i % 500), day, i + 1});
            }
        });
    }
};

BigAccount& big() {
    static BigAccount b;
    return b;
}

double floorTransaction() {
    acc::AccountDb& db = big().account->db();
    QElapsedTimer t;
    t.start();
    db.transaction([&] {
        db.exec("INSERT INTO 交易記錄 (交易日, 代號, 種類, 股數) VALUES ('103-12-01', 'zz', '1.現買', 1)");
        db.exec("INSERT INTO 銀行帳戶 (日期, 摘要, 結餘) VALUES ('103-12-01', 'zz', 0)");
    });
    const double s = double(t.nsecsElapsed()) / 1e9;
    db.exec("DELETE FROM 交易記錄 WHERE 代號 = 'zz'");
    db.exec("DELETE FROM 銀行帳戶 WHERE 摘要 = 'zz'");
    return s;
}

double floorSelect() {
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(big().account->db().select("SELECT * FROM 交易記錄").rows.size());
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_OpenAccount(benchmark::State& st) {
    big();
    measured(st, floorSelect, [] {
        acc::Account::closeFile("big");
        big().account.reset();
        big().account = acc::Account::open("big");
        benchmark::DoNotOptimize(big().account->trades().rows.size());
        benchmark::DoNotOptimize(big().account->balance());
    });
}
BENCHMARK(BM_OpenAccount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

void BM_QueryAllDates(benchmark::State& st) {
    big();
    const QDate today(2026, 12, 31);
    measured(st, floorSelect, [&] {
        benchmark::DoNotOptimize(big().account->query(acc::queryRangeStart(0, today), today).rows.size());
    });
}
BENCHMARK(BM_QueryAllDates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

double floorInsert() {
    acc::AccountDb& db = big().account->db();
    QElapsedTimer t;
    t.start();
    db.transaction([&] { db.exec("INSERT INTO 銀行帳戶 (日期, 摘要, 結餘) VALUES ('103-12-01', 'zz', 0)"); });
    const double s = double(t.nsecsElapsed()) / 1e9;
    db.exec("DELETE FROM 銀行帳戶 WHERE 摘要 = 'zz'");
    return s;
}

void BM_Deposit(benchmark::State& st) {
    big();
    measured(st, floorInsert, [] { big().account->addBankRow(acc::BankAction::Deposit, QDate(2014, 12, 1), 1); });
}
BENCHMARK(BM_Deposit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(20));

acc::TradeInput trade(int type, int32_t shares, float price) {
    acc::TradeInput t;
    t.date = QDate(2014, 12, 1);
    t.day = acc::dateTo90(t.date);
    t.code = "1000";
    t.name = "x";
    t.type = type;
    t.shares = shares;
    t.price = price;
    t.amounts = acc::computeTrade(type, shares, price, 1.425, 3);
    return t;
}

void BM_PostSaleOverThreeLots(benchmark::State& st) {
    big();
    measured(st, floorTransaction, [] {
        benchmark::DoNotOptimize(big().account->post(trade(2, 2500, 12)));
    });
}
BENCHMARK(BM_PostSaleOverThreeLots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

// The oldest trades are the lots the sales above consumed, which the book
// refuses to delete before those sales: the oldest trade no close used.
qint64 oldestDeletableTrade() {
    return big()
        .account->db()
        .scalar("SELECT min(no) FROM 交易記錄 WHERE no NOT IN (SELECT lot_no FROM lot_use WHERE shares > 0)")
        .toLongLong();
}

// The balances after the next deletion's bank row moved by one in one
// transaction, and put back untimed.
double floorRewriteLaterBalances() {
    acc::AccountDb& db = big().account->db();
    const qint64 seq = db.scalar("SELECT max(seq) FROM 銀行帳戶 WHERE no = ?", {oldestDeletableTrade()}).toLongLong();
    QElapsedTimer t;
    t.start();
    db.transaction([&] { db.exec("UPDATE 銀行帳戶 SET 結餘 = 結餘 - 1 WHERE seq > ?", {seq}); });
    const double s = double(t.nsecsElapsed()) / 1e9;
    db.transaction([&] { db.exec("UPDATE 銀行帳戶 SET 結餘 = 結餘 + 1 WHERE seq > ?", {seq}); });
    return s;
}

void BM_DeleteOldestTrade(benchmark::State& st) {
    big();
    measured(st, floorRewriteLaterBalances, [] { big().account->deleteTrade(oldestDeletableTrade()); });
}
BENCHMARK(BM_DeleteOldestTrade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
