/*
 * Tests the trade-entry rules: ROC dates typed as six or seven digits, the stored date text and
 * the settlement day, quantity and rate parsing, and each trade type's amount, fee, tax and net.
 * The fixture then drives one TradeEntry through its boxes as a user would. Each Enter checks one
 * box and returns a Step holding whether it passed, the notices it raised and where focus goes
 * next. checkAll then rechecks every box before a save. The three-stock list is loaded first
 * because the code box looks codes and names up in it.
 */
#include "accounts/entry.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "support/store.h"

#include <cmath>
#include <gtest/gtest.h>

using acc::DateError;
using acc::TradeEntry;

namespace {

TEST(AccountDates, TypedRocDatesAreCheckedAsCalendarDates) {
    struct Case {
        QString text;
        DateError error;
        QDate date;
    };
    // An ROC year is the Gregorian year less 1911: "920801" is 92 + 1911 = 2003 and "1151214" is
    // 2026. NoSuchDay is a month and day in range that the year lacks, such as 29 February in ROC
    // 112. MonthDay is a month or day out of range. Format is anything that is not six or seven
    // plain digits.
    const Case cases[] = {
        {"920801", DateError::None, {2003, 8, 1}},
        {"1151214", DateError::None, {2026, 12, 14}},
        {"0810101", DateError::None, {1992, 1, 1}},
        {"1130229", DateError::None, {2024, 2, 29}},
        {"1120229", DateError::NoSuchDay, {}},
        {"1030431", DateError::NoSuchDay, {}},
        {"920431", DateError::NoSuchDay, {}},
        {"921301", DateError::MonthDay, {}},
        {"920032", DateError::MonthDay, {}},
        {"920000", DateError::MonthDay, {}},
        {"92080", DateError::Format, {}},
        {"10312011", DateError::Format, {}},
        {"92a801", DateError::Format, {}},
        {"9.9e05", DateError::Format, {}},
        {"-92080", DateError::Format, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const acc::DateCheck r = acc::checkRocDate(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.date, c.date);
    }
    // Only the bits under the 0x70 mask are compared, so other style flags in the notice do not
    // affect the check.
    EXPECT_EQ(acc::dateNotice(DateError::NoSuchDay).style & 0x70, rt::vbCritical);
    EXPECT_EQ(acc::dateNotice(DateError::NoSuchDay).title, "日期錯誤");
}

TEST(AccountDates, StoredTextRoundTripsAndSettles) {
    // The stored year is the unpadded ROC year and may be 0, while month and day always take two
    // digits. That is why dateFrom90 refuses "113-3-22".
    EXPECT_EQ(acc::dateTo90({2010, 12, 31}), "99-12-31");
    EXPECT_EQ(acc::dateTo90({2011, 1, 1}), "100-01-01");
    EXPECT_EQ(acc::dateTo90({1911, 1, 1}), "0-01-01");
    EXPECT_EQ(acc::dateFrom90("99-12-31"), QDate(2010, 12, 31));
    EXPECT_EQ(acc::dateFrom90("113-03-22"), QDate(2024, 3, 22));
    EXPECT_FALSE(acc::dateFrom90("113-3-22").isValid());
    EXPECT_FALSE(acc::dateFrom90("abc").isValid());
    // Settlement falls two weekdays after the trade, so a Thursday or Friday trade skips the
    // weekend.
    EXPECT_EQ(acc::settlementDate({2014, 12, 3}), QDate(2014, 12, 5)); // Wed -> Fri
    EXPECT_EQ(acc::settlementDate({2014, 12, 4}), QDate(2014, 12, 8)); // Thu -> Mon
    EXPECT_EQ(acc::settlementDate({2014, 12, 5}), QDate(2014, 12, 9)); // Fri -> Tue
}

TEST(AccountNumbers, QuantitiesAndRates) {
    struct Q {
        QString text;
        std::optional<double> shares;
    };
    // As the rows show, "2" and "1500" are read as lots of 1000 shares, while a trailing '-' or
    // '.' keeps the number as shares. Separators, signs and exponents give no value.
    const Q qs[] = {
        {"2", 2000}, {"2.5", 2500}, {"200-", 200}, {"200.", 200}, {"1000", 1000}, {"1500", 1500000},
        {"000", 0},  {"2,500", {}}, {"-5", {}},    {"abc", {}},   {"1e3", {}},    {"3000000-", 3000000},
    };
    for (const Q& q : qs) {
        SCOPED_TRACE(q.text.toStdString());
        EXPECT_EQ(acc::quantityShares(q.text), q.shares);
    }
    struct R {
        QString text;
        bool ok;
    };
    // A rate is read from its leading number, so "1.5abc" gives 1.5. The rows accept values above
    // 0 and up to 20.
    const R rs[] = {{"20", true},  {"1.5abc", true}, {"1.425", true}, {"", false},
                    {"abc", false}, {"0", false},     {"-1", false},   {"20.01", false},
                    // Past the range of a number: refused, never a failure.
                    {"1e400", false}, {"-1e400", false}, {QString(400, '9'), false},
                    {"&H" + QString(17, 'F'), false}, {"1e39", false}};
    for (const R& r : rs) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(acc::rateValue(r.text).has_value(), r.ok);
    }
}

TEST(AccountNumbers, FeeTaxAndNetByHand) {
    struct Case {
        int type;
        int32_t shares;
        float price;
        acc::TradeAmounts want;
    };
    // Rates are per thousand, with fee 1.425 and tax 3. For 1000 shares at 50, the amount is 50000
    // and the fee 71.25 becomes 71. A purchase pays 50071; a sale also pays tax 150 and nets
    // 49779. Halves round to even, and the fee never drops below 20.
    const Case cases[] = {
        {1, 1000, 50, {50000, 71, 0, -50071}},
        {2, 1000, 50, {50000, 71, 150, 49779}},
        {1, 1000, 10, {10000, 20, 0, -10020}},   // 14.25 -> the minimum 20
        {2, 100, 15, {1500, 20, 4, 1476}},       // tax 4.5 -> 4
        {2, 100, 25, {2500, 20, 8, 2472}},       // tax 7.5 -> 8
        {4, 2000, 70, {140000, 200, 420, 139380}}, // fee 199.5 -> 200
        {1, 2500, 10.1f, {25250, 36, 0, -25286}},
        {7, 1000, 25, {25000, 0, 0, -25000}},    // a subscription is paid
        {8, 100, 0, {0, 0, 0, 0}},               // a stock dividend moves no cash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const acc::TradeAmounts t = acc::computeTrade(c.type, c.shares, c.price, 1.425, 3);
        EXPECT_EQ(t.amount, c.want.amount);
        EXPECT_EQ(t.fee, c.want.fee);
        EXPECT_EQ(t.tax, c.want.tax);
        EXPECT_EQ(t.net, c.want.net);
    }
    // 3000000 shares at 800 make 2.4 billion, past 2,147,483,647, so the computation throws rather
    // than wrapping.
    EXPECT_THROW(acc::computeTrade(1, 3000000, 800, 1.425, 3), rt::Failure);
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{"2330", "台積電"}, {"00631L", "元大正"}, {"6488", "環球晶"}});
        LoadStockList();
        // The entry is cleared with "103" as its argument. The fresh-entry test shows that the
        // result alone does not pass as a date.
        e.clear("103");
    }
    // Types the text into box k and presses Enter.
    TradeEntry::Step type(int k, const QString& text) {
        e.box[k] = text;
        return e.enter(k);
    }
    TempProgramFolder folder;
    TradeEntry e;
};

TEST_F(EntryTest, EachBoxChecksOnEnterAndMovesOn) {
    struct Case {
        int box;
        QString text;
        bool passed;
        QString notice; // first notice's title
    };
    // The cases run in order on the same entry, each replacing one box's text. The boxes are: 0
    // date, 1 code or name, 2 trade type, 3 quantity, 4 price, 5 ratio. "800101" falls before the
    // "810101" floor passed below.
    const Case cases[] = {
        {0, "800101", false, "輸入錯誤"},
        {0, "1031206", false, "錯誤"},         // Saturday
        {0, "1030431", false, "日期錯誤"},
        {0, "1031201", true, ""},
        {1, "2", false, "輸入錯誤"},
        {1, "00631l", true, ""},               // six characters, found in upper case
        {1, "台積電", true, ""},
        {1, "9999", false, "輸入錯誤"},
        {2, "9", false, "輸入錯誤"},
        {2, "01", true, ""},
        {3, "000", false, "輸入錯誤"},
        {3, "2,500", false, "輸入錯誤"},
        {3, "0.5-", false, "輸入錯誤"},        // half a share rounds to none
        {3, "200-", true, "零股提醒"},
        {4, "-5", false, "輸入錯誤"},
        {4, "abc", false, "輸入錯誤"},
        {4, "0", false, "輸入錯誤"},
        {4, "10.1", true, ""},
        {0, "", false, "尚未輸入"},
        // Numbers past any range are refused by the box's own check.
        {0, "1e400", false, "輸入錯誤"},
        {0, QString(400, '9'), false, "輸入錯誤"},
        {1, "1e400", false, "輸入錯誤"},
        {2, "&H" + QString(17, 'F'), false, "輸入錯誤"},
        {2, "-1e400", false, "輸入錯誤"},
        {3, QString(400, '9'), false, "輸入錯誤"},
        {4, QString(400, '9'), false, "輸入錯誤"},
        {5, "1e400", false, "輸入錯誤"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::number(c.box) + " " + c.text).toStdString());
        const TradeEntry::Step s = type(c.box, c.text);
        EXPECT_EQ(s.passed, c.passed);
        // Only the first notice's title is compared. A box can pass and still raise a notice, as
        // "200-" does.
        EXPECT_EQ(s.notices.empty() ? QString() : s.notices[0].title, c.notice);
    }
    // 1 January 1992 was a Wednesday: the floor passes.
    EXPECT_TRUE(type(0, "810101").passed);
    EXPECT_EQ(e.weekday, "三");
    // A lower-case code is matched in upper case and written back to the box, and focus moves to
    // the type box.
    EXPECT_EQ(type(1, "00631l").focus, 2);
    EXPECT_EQ(e.box[1], "00631L");
    EXPECT_EQ(e.stockName, "元大正");
    // The box gets the code as the stock table holds it, blank-padded.
    EXPECT_TRUE(type(1, "台積電").passed);
    EXPECT_EQ(e.box[1], "2330  ");
    // Typing the bare code also pads it to the table's form.
    EXPECT_TRUE(type(1, "2330").passed);
    EXPECT_EQ(e.box[1], "2330  ");
}

TEST_F(EntryTest, ConvertedQuantityStaysSharesOnASecondEnter) {
    // Once "200-" is converted to "200", a second Enter must still read the box as shares, not as
    // 200 lots. Only a fresh edit makes a bare number lots again.
    EXPECT_TRUE(type(3, "200-").passed);
    EXPECT_EQ(e.box[3], "200");
    EXPECT_TRUE(e.enter(3).passed);
    EXPECT_EQ(e.box[3], "200");
    EXPECT_TRUE(type(3, "2").passed); // edited: lots again
    EXPECT_EQ(e.box[3], "2000");
}

TEST_F(EntryTest, RatioBoxFollowsTheTypeAndTheFocusSkipsItWhenHidden) {
    // Type 3 shows the ratio box, so Enter on the price moves to it. Type 1 hides it, and focus
    // goes straight to save.
    type(2, "3");
    EXPECT_TRUE(e.ratioShown);
    EXPECT_EQ(type(4, "50").focus, int(TradeEntry::Ratio));
    type(2, "1");
    EXPECT_FALSE(e.ratioShown);
    EXPECT_EQ(type(4, "50").focus, TradeEntry::kSave);
    // Going back from the fee box skips the hidden ratio box and lands on the price box.
    EXPECT_EQ(e.previous(TradeEntry::Fee), int(TradeEntry::Price));
}

TEST_F(EntryTest, WholeEntryChecksBoxesLeftWithoutEnter) {
    type(0, "1031201");
    type(1, "2330");
    type(2, "1");
    // Typed without Enter: "2" is two lots, and the changed code its own name.
    e.box[3] = "2";
    e.box[4] = "50";
    e.box[1] = "6488";
    // checkAll reparses boxes left without Enter. The amount is 2000 × 50 = 100000, so the fee is
    // 142.5, rounded to the even 142. The net is the amount plus that fee, paid out.
    TradeEntry::Step s = e.checkAll(1.425, 3);
    ASSERT_TRUE(s.passed);
    EXPECT_FALSE(e.entryError);
    EXPECT_EQ(e.shares, 2000);
    EXPECT_EQ(e.code, "6488");
    EXPECT_EQ(e.stockName, "環球晶");
    EXPECT_EQ(e.box[6], "142"); // 142.5 to the even 142
    EXPECT_EQ(e.box[8], "-100,142");
    EXPECT_EQ(e.tradeDay, "103-12-01");

    // A comma is refused rather than read as 50.
    e.box[3] = "2,500";
    s = e.checkAll(1.425, 3);
    EXPECT_FALSE(s.passed);
    EXPECT_TRUE(e.entryError);
    EXPECT_EQ(s.focus, 3);

    // A dividend at price 0: accepted, nothing to pay, the net box empty.
    type(2, "8");
    type(3, "100-");
    e.box[4] = "0";
    s = e.checkAll(1.425, 3);
    ASSERT_TRUE(s.passed);
    EXPECT_EQ(e.amounts.net, 0);
    EXPECT_EQ(e.box[8], "");

    // Past 32 bits: the failure report, nothing to store.
    type(2, "1");
    type(3, "3000000-");
    type(4, "800");
    s = e.checkAll(1.425, 3);
    EXPECT_FALSE(s.passed);
    EXPECT_TRUE(e.entryError);
    ASSERT_FALSE(s.notices.empty());
    EXPECT_EQ(s.notices.back().text, "原因：溢位：成交金額超過 2,147,483,647 元");
    EXPECT_EQ(s.notices.back().title, "錯誤");

    // A fee or tax rate past any range: the failure report, nothing to store.
    type(3, "1");
    // Infinite rates and the box's reading of a 17-digit hex number all push the fee past 32 bits.
    // None of them passes as a usable rate.
    for (const double rate : {HUGE_VAL, -HUGE_VAL, acc::boxNumber("&H" + QString(17, 'F'))}) {
        s = e.checkAll(rate, 3);
        EXPECT_FALSE(s.passed);
        EXPECT_TRUE(e.entryError);
        ASSERT_FALSE(s.notices.empty());
        EXPECT_EQ(s.notices.back().text, "原因：溢位：手續費超過 2,147,483,647 元");
    }

    // A day the month lacks, typed without Enter.
    type(4, "50");
    // The other boxes now pass, so the date is the only failing box and focus returns to it.
    e.box[0] = "1030431";
    s = e.checkAll(1.425, 3);
    EXPECT_FALSE(s.passed);
    EXPECT_EQ(s.focus, 0);
}

TEST_F(EntryTest, FreshEntryStopsAtTheDate) {
    // With nothing typed, checkAll stops at the first failing box with a single notice; the later
    // empty boxes add none.
    const TradeEntry::Step s = e.checkAll(1.425, 3);
    EXPECT_FALSE(s.passed);
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(s.notices[0].title, "輸入錯誤"); // the year prefix alone is no date
    EXPECT_EQ(s.focus, 0);
}

} // namespace
