#pragma once
// The dollar-cost-averaging back-test: a fixed amount spent on a stock at the
// close of each of its last N periods, valued at the newest daily close after
// the fees of buying and the fee and tax of selling now. Fractional shares,
// a minimum fee per buy, no dividends. Plain functions of their inputs and of
// the stock table and bar files; failures are rt::Failure.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The period options of the window, in its order.
enum class DcaPeriod { Daily, Weekly, TwoWeeks, FourWeeks, Monthly };

// Bar period of the option's files (1 day, 2 week, 3 month).
int dcaBarPeriod(DcaPeriod p);
// Records moved back between buys.
int dcaStep(DcaPeriod p);

inline constexpr float kDcaFeeRate = 0.001425f;
inline constexpr float kDcaTaxRate = 0.003f;
inline constexpr int32_t kDcaMinFee = 20;

// The fee of one trade of `amount` dollars: the rate's product in double
// precision, rounded half to even, at least 20.
int32_t dcaFee(double amount);

struct DcaParams {
    DcaPeriod period = DcaPeriod::Weekly;
    int32_t amount = 5000; // dollars per buy
    int buyLimit = 24;     // 0 allows as many buys as a bar file holds (480)
};

// One stock's result: one line of "Time.csv".
struct DcaRow {
    QString code, name;
    int startYear = 0, startMonth = 0, startDay = 0; // oldest bar bought
    float high = 0, low = 0;                         // highest and lowest buy price
    int n = 0;                                       // buys made
    int32_t invested = 0, feeTotal = 0;
    float shares = 0;
    float current = 0; // newest daily close
    int32_t value = 0, sellFee = 0, tax = 0;
    float net = 0;
    // Derived, as the file shows them.
    float highLowRatio = 0, costPrice = 0, fromHigh = 0, fromLow = 0;
    double returnRate = 0;

    int32_t cost() const { return invested + feeTotal; }
};

// A candidate that got no row because of a fault in its data.
struct DcaSkip {
    QString code;
    QString reason;
};

struct DcaSummary {
    QString newestDate; // the calendar stock's newest bar of the period, "113.12.6"
    int rows = 0, positive = 0;
    // Whole dollars; the net total is rounded half to even at each addition.
    // 64 bits: 480 buys of every stock cost more than 32 bits hold.
    int64_t netTotal = 0, costTotal = 0;
    int longest = 0; // largest n of any row
};

struct DcaResult {
    std::vector<DcaRow> rows;
    DcaSummary summary;
    std::vector<DcaSkip> skipped;
    bool cancelled = false;
};

// Called after each candidate with the number done and the total; returning
// false cancels the run.
using DcaProgress = std::function<bool(int done, int total)>;

// Tests each candidate code in order. A missing bar file, or one without
// bars, gives the stock no row and no report; a damaged file, a code that is
// not in the stock table, a price of 0 or a result beyond 32 bits gives no
// row and is reported in `skipped`. Without bars of the calendar stock "0050"
// in the chosen period nothing runs: that is a failure.
DcaResult runDcaBacktest(const QStringList& candidates, const DcaParams& params, const DcaProgress& progress = {});

// --- "Time.csv" ---

QString timeCsvHeader();
QString timeCsvLine(const DcaRow& row);
// Writes the file whole through a temporary file, so that a failure leaves
// the old one.
void writeTimeCsv(const QString& path, const std::vector<DcaRow>& rows);
// "Time.csv" in the program folder.
QString timeCsvPath();

// --- Summary texts ---

// The longest test in years and months, "0 . 11".
QString longestTestText(int longest, DcaPeriod period);
// Rows with a positive net among all rows, and the net total over the cost
// total, "0.0%"; empty without rows.
QString positiveRateText(const DcaSummary& s);
QString totalReturnText(const DcaSummary& s);

// --- Candidates ---

// Every four-character code of the stock table, in table order.
QStringList allStockCandidates();
// The codes of the stock list files, each once, sorted by code: lines whose
// code is shorter than four characters or not in the stock table are passed
// over, and so is a missing file.
QStringList stockListCandidates(const QStringList& paths);
// The code of the single-stock box: its text up to the first blank, at most
// six characters.
QString singleStockCode(const QString& boxText);

// --- The boxes of a run ---

// The amount box: its leading number rounded half to even ("abc" is 0,
// which the window refuses as below 100); nothing when it is beyond 32 bits.
std::optional<int32_t> dcaAmount(const QString& text);
// The number-of-buys box: the whole text one number, rounded half to even,
// 0 (no limit) to 32767; nothing for anything else ("abc", -1, 40000).
std::optional<int> dcaBuyLimit(const QString& text);
