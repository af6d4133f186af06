// Posting, deleting and querying trades, and the holdings they keep.
#include "accounts/account.h"

#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace acc {

namespace {

// Narrows a 64-bit value to 32 bits and raises ErrOverflow when it does not fit, so 2147483648
// raises while 2147483647 passes.
int32_t checked(qint64 v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        rt::raise(rt::ErrOverflow);
    return int32_t(v);
}

// Rounds half to even before the 32-bit conversion, so 2.5 becomes 2 and 3.5 becomes 4.
int32_t roundChecked(double v) { return rt::toInt32(rt::roundHalfEven(v)); }

// Types 2, 4 and 5 close lots, and types 1, 3 and 6 open them. Types 7 and 8 do neither, so they
// get no bal and use no lots, but they still add shares to the holdings.
bool isClosing(int type) { return type == 2 || type == 4 || type == 5; }
bool isOpening(int type) { return type == 1 || type == 3 || type == 6; }

// A share price kept to two decimals as the average is shown.
double twoDecimals(double v) { return rt::Val(rt::Format(v, u"###.##")); }

// A price is a single: stored as the decimal it was typed as (10.1, not
// 10.100000381...), so that the grids and the market value show it plainly.
double singleValue(float v) { return rt::SingleText(v).toDouble(); }

struct Lot {
    // no is the trade row key. It breaks ties in the sort and is the lot named in lot_use.
    qint64 no;
    double unit; // the lot's net per share, as a single
    // The lot's shares that no close has used yet.
    qint64 bal;
    float price;
    QDate date;
};

// The open lots a closing trade consumes, in the order it visits them:
// cheapest first (dearest first for a short cover), then oldest, then by key.
std::vector<Lot> openLots(AccountDb& db, const QString& code, int type) {
    // The lots of a close are rows of its opening type (2 reads type 1, 4 reads 3, 5 reads 6) that
    // still have open shares.
    const Table t = db.select(QStringLiteral("SELECT no, 淨收付, 股數, bal, 單價, 交易日 FROM 交易記錄 "
                                             "WHERE 代號 = ? AND 種類 = ? AND bal > 0"),
                              {code, typeLabel(lotTypeOf(type))});
    std::vector<Lot> lots;
    for (const auto& r : t.rows) {
        const qint64 shares = r[2].toLongLong();
        // unit is worked out as a single and then widened, so it keeps only single precision. A
        // row with zero shares gets 0 instead of a division by zero.
        const float unit = shares ? float(r[1].toDouble() / double(shares)) : 0.0f;
        lots.push_back({r[0].toLongLong(), double(unit), r[3].toLongLong(), r[4].toFloat(), dateFrom90(r[5].toString())});
    }
    std::sort(lots.begin(), lots.end(), [](const Lot& a, const Lot& b) {
        if (a.price != b.price)
            return a.price < b.price;
        if (a.date != b.date)
            return a.date < b.date;
        return a.no < b.no;
    });
    // Reversing the whole order makes type 5 visit the dearest lot first, and among equal prices
    // the latest date and the highest no first.
    if (type == 5)
        std::reverse(lots.begin(), lots.end());
    return lots;
}

// One stock's holdings row of a category, as posting changes it.
struct Holding {
    // exists is true once a row was loaded or an opening trade created one; seq stays 0 when the
    // table had no row.
    bool exists = false;
    qint64 seq = 0;
    QString name;
    qint64 shares = 0, cost = 0;
    float price = 0;
};

// The effect of one trade on its holdings row.
void applyTrade(Holding& h, int type, const QString& name, qint64 shares, float price, qint64 net,
                qint64 matchedCost, qint64 matchedShares) {
    if (isClosing(type)) {
        // A close with no holdings row changes nothing, not even the market price.
        if (!h.exists)
            return; // nothing held to close
        // Matched shares leave at their lots' cost, the rest at the row's
        // average before the sale.
        const qint64 unmatched = std::max<qint64>(0, shares - matchedShares);
        // Example: a row of 3000 shares with cost 90000 sells 2000, of which 1500 were matched.
        // The 500 unmatched shares take 90000 × 500 / 3000 = 15000 of the cost.
        const double avgPart = h.shares ? double(h.cost) * double(unmatched) / double(h.shares) : 0;
        h.cost = h.cost - std::llabs(matchedCost) - qint64(rt::roundHalfEven(avgPart));
        // shares may reach zero or below; storeHolding then deletes the row.
        h.shares -= shares;
    } else {
        if (!h.exists) {
            h.exists = true;
            h.name = name;
        }
        h.shares += shares;
        // Opening trades pay, so their net is negative or zero; its absolute value is added to the
        // cost.
        h.cost += std::llabs(net);
    }
    // A zero price leaves the earlier market price in place.
    if (price > 0)
        h.price = price;
}

// Takes the first row by seq for the code and category. With no row it returns the default
// Holding, with exists false and seq 0.
Holding loadHolding(AccountDb& db, const QString& code, const QString& category) {
    Holding h;
    const Table t = db.select(QStringLiteral("SELECT seq, 證券名, 庫存股數, 持有成本, 市價 FROM 庫存股票 "
                                             "WHERE 代號 = ? AND 種類 = ? ORDER BY seq LIMIT 1"),
                              {code, category});
    if (!t.rows.empty()) {
        const auto& r = t.rows[0];
        h = {true, r[0].toLongLong(), r[1].toString(), r[2].toLongLong(), r[3].toLongLong(), r[4].toFloat()};
    }
    return h;
}

void storeHolding(AccountDb& db, const QString& code, const QString& category, const Holding& h, qint64 oldSeq) {
    // A missing or emptied position deletes the stored row, if one exists, and writes nothing
    // else.
    if (!h.exists || h.shares < 1) {
        if (oldSeq)
            db.exec(QStringLiteral("DELETE FROM 庫存股票 WHERE seq = ?"), {oldSeq});
        return;
    }
    // Both narrowings come before any write, so an overflowing holding raises and changes nothing.
    const int32_t shares = checked(h.shares), cost = checked(h.cost);
    const double price = singleValue(h.price);
    // Example: 2000 shares at 10.1 give a value of 20200, and the average cost is cost / 2000
    // shown to two decimals.
    const double value = double(shares) * price;
    // A short position gains when the price falls.
    const double book = category == u"融券" ? double(cost) - value : value - double(cost);
    const std::vector<QVariant> vals{h.name, shares, cost, twoDecimals(double(cost) / double(shares)),
                                     price, value, book};
    // An update keeps the row's seq. An insert puts code and category first, to match the column
    // list.
    if (oldSeq) {
        std::vector<QVariant> b = vals;
        b.push_back(oldSeq);
        db.exec(QStringLiteral("UPDATE 庫存股票 SET 證券名 = ?, 庫存股數 = ?, 持有成本 = ?, 平均成本 = ?, 市價 = ?, "
                               "目前市值 = ?, 帳面損益 = ? WHERE seq = ?"),
                b);
    } else {
        std::vector<QVariant> b{code, category};
        b.insert(b.end(), vals.begin(), vals.end());
        db.exec(QStringLiteral("INSERT INTO 庫存股票 (代號, 種類, 證券名, 庫存股數, 持有成本, 平均成本, 市價, 目前市值, "
                               "帳面損益) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                b);
    }
}

} // namespace

// Types 3 and 4 belong to 融資 and types 5 and 6 to 融券. Every other code, including 1, 2, 7, 8 and
// unknown ones, falls to 現股.
QString holdingCategory(int type) {
    switch (type) {
    case 3:
    case 4: return QStringLiteral("融資");
    case 5:
    case 6: return QStringLiteral("融券");
    default: return QStringLiteral("現股");
    }
}

// Maps each closing type to the opening type whose lots it uses. Every other type maps to 0.
int lotTypeOf(int type) { return type == 2 ? 1 : type == 4 ? 3 : type == 5 ? 6 : 0; }

// Option 1 reaches 60 days back, 2 reaches 30 days back and 3 starts at the first of this month;
// any other option starts at 1911-01-01.
QDate queryRangeStart(int option, const QDate& today) {
    switch (option) {
    case 1: return today.addDays(-60);
    case 2: return today.addDays(-30);
    case 3: return QDate(today.year(), today.month(), 1);
    default: return QDate(1911, 1, 1);
    }
}

// Uses the same balance sum and lot query as post but writes nothing. It reports the projected
// balance, whether the trade closes, and how many lots and open shares a close would find.
PostPlan Account::planPost(const TradeInput& t) {
    PostPlan p;
    p.projected = qint64(balance()) + t.amounts.net;
    p.closing = isClosing(t.type);
    if (p.closing)
        for (const Lot& l : openLots(db_, t.code, t.type)) {
            ++p.lots;
            p.openShares += l.bal;
        }
    return p;
}

qint64 Account::post(const TradeInput& t) {
    qint64 no = 0;
    db_.transaction([&] {
        // The balance is read again inside the transaction instead of being taken from planPost.
        // Example: a balance of 5000 with a net of -6000 raises ErrAmountRange with -1000.
        const qint64 projected = qint64(balance()) + t.amounts.net;
        if (projected < 0)
            rt::raise(ErrAmountRange, QStringLiteral("帳戶將透支為：") + QString::number(projected));
        const int32_t newBalance = checked(projected);

        // Lots, cheapest first: how many shares each gives and at what cost.
        std::vector<std::pair<qint64, qint64>> used; // lot no, shares
        qint64 remaining = t.shares, matchedShares = 0;
        int32_t matchedCost = 0;
        const std::vector<Lot> lots = isClosing(t.type) ? openLots(db_, t.code, t.type) : std::vector<Lot>{};
        for (const Lot& l : lots) {
            if (remaining == 0)
                break;
            // Example: open lots of 1000 and 2000 shares and a sale of 2500 take 1000 from the
            // first lot and 1500 from the second. Shares beyond every lot stay unmatched.
            const qint64 take = std::min(l.bal, remaining);
            // The rounding happens after each lot, not once at the end. Lot nets are negative, so
            // matchedCost is negative.
            matchedCost = roundChecked(double(matchedCost) + l.unit * double(take));
            used.push_back({l.no, take});
            remaining -= take;
            matchedShares += take;
        }
        QVariant cost, profit, ratio;
        if (!lots.empty()) {
            // The net counts for the matched shares only.
            const int32_t p = checked(qint64(matchedCost) +
                                      roundChecked(double(t.amounts.net) * double(matchedShares) / double(t.shares)));
            cost = matchedCost;
            profit = p;
            if (matchedCost != 0) {
                // Because matchedCost is negative, the plain quotient has the wrong sign. The
                // check gives r the sign of p, so 930 / -10020 shows as 9.28%.
                float r = float(double(p) / double(matchedCost));
                if ((r < 0) != (p < 0))
                    r = -r;
                ratio = rt::Format(double(r), u"###.##%");
            } else {
                // A zero matched cost stores empty text instead of dividing by zero.
                ratio = QString();
            }
        }
        // Fee and tax are stored as NULL unless they are above zero.
        const auto positive = [](int32_t v) { return v > 0 ? QVariant(v) : QVariant(); };
        // Only opening trades start with bal equal to their shares, which makes them lots for
        // later closes.
        db_.exec(QStringLiteral("INSERT INTO 交易記錄 (交易日, 代號, 證券名, 種類, 股數, 單價, 成交金額, 手續費, 交易稅, "
                                "淨收付, 參考損益, 報酬率, cost, bal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {t.day, t.code, t.name, typeLabel(t.type), t.shares, singleValue(t.price), t.amounts.amount,
                  positive(t.amounts.fee), positive(t.amounts.tax), t.amounts.net, profit, ratio, cost,
                  isOpening(t.type) ? QVariant(t.shares) : QVariant()});
        // This row's no links the lot_use records and the bank row back to the trade.
        no = db_.lastInsertId();
        for (const auto& [lot, shares] : used) {
            // Each used lot loses the shares taken from it, and lot_use records them, so
            // deleteTrade can give back exactly the same amounts.
            db_.exec(QStringLiteral("UPDATE 交易記錄 SET bal = bal - ? WHERE no = ?"), {shares, lot});
            db_.exec(QStringLiteral("INSERT INTO lot_use (close_no, lot_no, shares) VALUES (?, ?, ?)"), {no, lot, shares});
        }

        // The bank row is dated at settlement, so a trade on a Thursday posts on the following
        // Monday.
        const QString day = dateTo90(settlementDate(t.date));
        const int32_t net = t.amounts.net;
        // A positive net is stored as 存入. Any other net is stored as 支出 with its sign turned, so a
        // zero net writes 0 as 支出. num carries the code, which deleteTrade matches.
        db_.exec(QStringLiteral("INSERT INTO 銀行帳戶 (日期, 摘要, 支出, 存入, 結餘, num, 備註, no) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {day, typeName(t.type) + QStringLiteral("--") + t.name, net > 0 ? QVariant() : QVariant(-net),
                  net > 0 ? QVariant(net) : QVariant(), newBalance, t.code, t.day, no});

        const QString category = holdingCategory(t.type);
        Holding h = loadHolding(db_, t.code, category);
        // The original seq is kept, because storeHolding needs it to update or delete the row even
        // after applyTrade changed h.
        const qint64 seq = h.seq;
        applyTrade(h, t.type, t.name, t.shares, t.price, net, matchedCost, matchedShares);
        storeHolding(db_, t.code, category, h, seq);
    });
    emit changed();
    return no;
}

// Rebuilds the holdings by replaying, in no order, every remaining trade of the code in this
// category through applyTrade. Each close brings its stored cost and the shares it took from lots
// (0 when it has no lot_use records).
void Account::rebuildHoldings(const QString& code, const QString& category) {
    Holding h;
    const qint64 seq = loadHolding(db_, code, category).seq;
    const Table t = db_.select(QStringLiteral("SELECT 種類, 證券名, 股數, 單價, 淨收付, cost, "
                                              "(SELECT sum(shares) FROM lot_use WHERE close_no = no) "
                                              "FROM 交易記錄 WHERE 代號 = ? ORDER BY no"),
                               {code});
    for (const auto& r : t.rows) {
        // typeCode reads the leading number of the stored label, so "1.現買" gives 1.
        const int type = typeCode(r[0].toString());
        if (holdingCategory(type) != category)
            continue;
        applyTrade(h, type, r[1].toString(), r[2].toLongLong(), r[3].toFloat(), r[4].toLongLong(), r[5].toLongLong(),
                   r[6].toLongLong());
    }
    storeHolding(db_, code, category, h, seq);
}

Table Account::closesUsing(qint64 no) {
    // The closes that still hold shares taken from lot no, oldest first.
    return db_.select(QStringLiteral("SELECT t.交易日, t.種類, t.股數, t.no FROM 交易記錄 t WHERE t.no IN "
                                     "(SELECT close_no FROM lot_use WHERE lot_no = ? AND shares > 0) ORDER BY t.no"),
                      {no});
}

Notice usedLotNotice(const Table& closes) {
    QString text = QStringLiteral("此筆交易的股數已被下列沖銷交易使用，請先刪除這些交易：\n");
    for (const auto& r : closes.rows)
        text += QStringLiteral("\n  %1  %2  %3 股  (no %4)")
                    .arg(r[0].toString(), r[1].toString(), rt::Format(r[2].toLongLong(), u"#,##0"), r[3].toString());
    return {text + QStringLiteral("    "), rt::vbExclamation, QStringLiteral("刪除錯誤")};
}

void Account::deleteTrade(qint64 no) {
    db_.transaction([&] {
        // An opening trade whose shares a close used cannot go first: the
        // close's cost and the holdings rest on it.
        if (const Table closes = closesUsing(no); !closes.rows.empty())
            rt::raise(ErrLotUsed, usedLotNotice(closes).text.trimmed());
        const Table tr = db_.select(QStringLiteral("SELECT 代號, 淨收付, 種類 FROM 交易記錄 WHERE no = ?"), {no});
        // A no with no row raises ErrEngine before anything is changed.
        if (tr.rows.empty())
            rt::raise(ErrEngine, QStringLiteral("找不到此筆記錄"));
        const QString code = tr.rows[0][0].toString();
        const qint64 net = tr.rows[0][1].toLongLong();
        const int type = typeCode(tr.rows[0][2].toString());

        // The trade's bank row, the last one carrying its no; the balances
        // after it move by its net, up to the next reset, which states the
        // balance outright.
        const Table bank = db_.select(
            QStringLiteral("SELECT seq, num FROM 銀行帳戶 WHERE no = ? ORDER BY seq DESC LIMIT 1"), {no});
        // The bank is changed only when the trade's last bank row still carries its code.
        if (!bank.rows.empty() && bank.rows[0][1].toString() == code) {
            const qint64 seq = bank.rows[0][0].toLongLong();
            // The first later reset row, one with the reset caption and no num, states its balance
            // outright, so the adjustment stops before it; with no reset, it runs to the end.
            const qint64 reset = db_.scalar(QStringLiteral("SELECT min(seq) FROM 銀行帳戶 WHERE seq > ? AND "
                                                           "摘要 = ? AND num IS NULL"),
                                            {seq, bankCaption(BankAction::Reset)})
                                     .toLongLong();
            const qint64 end = reset ? reset : std::numeric_limits<qint64>::max();
            const Table range = db_.select(QStringLiteral("SELECT min(結餘), max(結餘), "
                                                          "total(typeof(結餘) <> 'integer') FROM 銀行帳戶 "
                                                          "WHERE seq > ? AND seq < ?"),
                                           {seq, end});
            // Counts the later balances that are not integers; any such balance raises a type
            // mismatch before any row is deleted.
            if (!range.rows.empty() && range.rows[0][2].toDouble() > 0)
                rt::raise(rt::ErrTypeMismatch,
                          rt::describe(rt::ErrTypeMismatch) + QStringLiteral("：銀行帳戶之後的結餘有不是數字的資料"));
            // Deleting a trade moves every later balance by -net. Example: deleting a buy with net
            // -1000 adds 1000, so a maximum of 2147483000 would overflow and raise before any
            // change.
            if (!range.rows.empty() && !range.rows[0][0].isNull()) {
                checked(range.rows[0][0].toLongLong() - net);
                checked(range.rows[0][1].toLongLong() - net);
            }
            db_.exec(QStringLiteral("DELETE FROM 銀行帳戶 WHERE seq = ?"), {seq});
            db_.exec(QStringLiteral("UPDATE 銀行帳戶 SET 結餘 = 結餘 - ? WHERE seq > ? AND seq < ?"), {net, seq, end});
        }

        db_.exec(QStringLiteral("DELETE FROM 交易記錄 WHERE no = ?"), {no});
        // A close gives back exactly the shares it took from each lot; an
        // opening trade takes its lot's records with it.
        const Table use = db_.select(QStringLiteral("SELECT lot_no, shares FROM lot_use WHERE close_no = ?"), {no});
        // Gives each lot back the exact shares this close took from it.
        for (const auto& r : use.rows)
            db_.exec(QStringLiteral("UPDATE 交易記錄 SET bal = bal + ? WHERE no = ?"), {r[1], r[0]});
        // Removes this trade's records both as a close and as a lot.
        db_.exec(QStringLiteral("DELETE FROM lot_use WHERE close_no = ? OR lot_no = ?"), {no, no});
        // The holdings are recomputed from the remaining trades instead of undone step by step.
        rebuildHoldings(code, holdingCategory(type));
    });
    emit changed();
}

// The date filter runs here, not in SQL, because ROC texts do not sort as dates ("99-12-31" sorts
// after "100-01-01"). Rows with unreadable dates are dropped, and both bounds are inclusive.
Table Account::query(const QDate& first, const QDate& last, const QString& code) {
    Table all = code.isEmpty()
                    ? db_.select(QStringLiteral("SELECT * FROM 交易記錄 ORDER BY no"))
                    : db_.select(QStringLiteral("SELECT * FROM 交易記錄 WHERE 代號 = ? ORDER BY no"), {code});
    const int dayCol = all.column(QStringLiteral("交易日"));
    std::vector<std::vector<QVariant>> kept;
    kept.reserve(all.rows.size());
    for (auto& r : all.rows) {
        const QDate d = dateFrom90(r[size_t(dayCol)].toString());
        if (d.isValid() && d >= first && d <= last)
            kept.push_back(std::move(r));
    }
    all.rows = std::move(kept);
    return all;
}

} // namespace acc
