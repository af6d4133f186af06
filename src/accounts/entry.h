#pragma once
// Trade entry without a window: ROC date texts, the number reading of the
// boxes, the checks of each entry box and the fee, tax and net of a trade.
// The window shows the notices these return and moves the focus they name.
#include "runtime/dialogs.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace acc {

using rt::Notice;

// The failure report of the account book: "原因：" and the description.
Notice errorNotice(const QString& description);

// --- Dates ---

enum class DateError { None, Format, MonthDay, NoSuchDay };
struct DateCheck {
    QDate date;
    DateError error = DateError::None;
};
// A typed ROC date of 6 digits (two-digit year) or 7 (three-digit year):
// the calendar date, or why it is refused.
DateCheck checkRocDate(const QString& text);
// The message of a refused date.
Notice dateNotice(DateError error);
// The stored ROC text: year without leading zeros, "-", month, "-", day.
QString dateTo90(const QDate& date);
// The date of a stored ROC text ("99-12-31", "100-01-01"); invalid when it is none.
QDate dateFrom90(const QString& text);
// Settlement: two calendar days after Monday to Wednesday, four after
// Thursday and Friday.
QDate settlementDate(const QDate& tradeDate);
// The ROC year of a date as text (2026 -> "115").
QString rocYear(const QDate& date);
// A date box that starts with the year takes a date typed whole after it
// ("115", then "1151211" typed, reads "1151211", not ten digits); any other
// text is read as it stands.
QString dateAfterPresetYear(const QString& text, const QString& year);

// --- Numbers typed into the boxes ---

// The leading number of a box's text, read as the toolkit reads numbers; a
// number beyond the double range ("1e400", four hundred nines, a long "&H")
// reads as an infinity of its sign, so that the box's own check refuses it.
double boxNumber(const QString& text);
// The trade type code a box holds, rounded half to even; any far-off
// number stays far off.
int typeCode(const QString& text);

// Digits with at most one decimal point and nothing else (outer blanks
// allowed): "50,000", "-5", "1e3" and "abc" are no plain numbers.
std::optional<double> plainNumber(const QString& text);
// The quantity box: lots of 1000 shares unless marked as shares (a trailing
// "-" or ".", or more than three characters ending in "000"); the number of
// shares as a single, or nothing when the text is not a quantity.
std::optional<double> quantityShares(const QString& text);
// A settings rate: the leading number of the text as a single, accepted
// above 0 and up to 20.
std::optional<double> rateValue(const QString& text);

// --- Trade types ---

// Short names of the trade types 1 to 8: 現買 ... 配股; empty outside.
QString typeName(int type);
// The stored 種類: "1.現買".
QString typeLabel(int type);
// Help texts 0 to 5 of the entry boxes and 6 of the entry as a whole.
QString helpText(int k);

struct TradeAmounts {
    int32_t amount = 0, fee = 0, tax = 0, net = 0;
};
// Amount, fee (at least 20), tax and net of a trade, rates per mille, all
// rounded half to even; a result beyond 32 bits raises "溢位".
TradeAmounts computeTrade(int type, int32_t shares, float price, double feeRate, double taxRate);

// --- The entry boxes ---

// The stock of a code (upper case) or a full name in the stock table.
struct StockHit {
    QString code, name; // trimmed
};
std::optional<StockHit> findStock(const QString& text);

class TradeEntry {
public:
    enum Box { Date, Code, Type, Quantity, Price, Ratio, Fee, Tax, Net, kBoxes };
    static constexpr int kSave = 100; // focus to "新增記錄"
    static constexpr int kStay = -1;  // the focus stays where it is

    QString box[kBoxes];
    QString stockName, typeText, weekday; // the labels beside the boxes
    bool ratioShown = false;

    // The current entry, as the last checks left it.
    QDate tradeDate;
    QString tradeDay, code;
    int type = 0;
    int32_t shares = 0;
    float price = 0;
    int ratio = 0;
    TradeAmounts amounts;
    bool entryError = true;

    struct Step {
        bool passed = false;
        std::vector<Notice> notices;
        int focus = kStay;
    };

    // Empties the entry; the date box gets the year prefix.
    void clear(const QString& yearPrefix);
    // Enter in box k: the box's check and where the focus goes.
    Step enter(int k);
    // The whole entry: runs the Enter check of every box changed since it
    // last passed, then checks and computes the trade from the rates.
    Step checkAll(double feeRate, double taxRate);
    // The next box after k (Down arrow and passed checks), kSave after the last.
    int next(int k) const;
    int previous(int k) const;

private:
    bool checkDate(Step& s);
    QString passed_[kBoxes];
    bool hasPassed_[kBoxes] = {};
};

} // namespace acc
