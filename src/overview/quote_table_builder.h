#pragma once
// The quote table over a span of trading days: the table file built from the
// daily bar files of a scope of stocks, and the three range boxes kept
// consistent on the calendar stock's trading days.
#include "runtime/error.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The header line of a quote table file (31 names).
QString quoteTableHeader();

// The quote table's name in the Down folder: end, "~", start, "_", count,
// ".csv", the texts as typed (the caller checks them first).
QString quoteTablePath(const QString& days, const QString& start, const QString& end);

// A build that stopped: the failure and the code in hand (empty before the
// first stock).
class QuoteBuildFailure : public rt::Failure {
public:
    QuoteBuildFailure(const rt::Failure& cause, QString code)
        : rt::Failure(cause.number(), cause.description()), code_(std::move(code)) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// A stock whose bars hold a figure no row can show (infinite, not a number,
// or a sum past the number range): its file is damaged.
struct QuoteDamagedFile {
    QString code;
    QString path;
};

// The table's lines for the scope (one code a item): the header, the rows of
// codes beginning "000" in scope order, then the other rows in scope order.
// A stock gets no row when its code is unknown or unusable, its daily bar
// file is missing, of another length than the calendar stock's or has a
// damaged header, or it has no bar dated lDay2. With lDays 1 the previous
// bar is the one stored before the end bar; otherwise every bar from lDay1
// to the end bar is folded into it and the previous bar is the newest one
// before lDay1. A stock whose row cannot be formed from its bars gets none
// either and is added to `damaged`, the rest of the table being built.
// Raises QuoteBuildFailure.
QStringList buildQuoteTable(const QStringList& scope, int16_t lDays, int32_t lDay1, int32_t lDay2,
                            std::vector<QuoteDamagedFile>* damaged = nullptr);

struct QuoteTableBuild {
    int rows = 0;
    std::vector<QuoteDamagedFile> damaged; // the stocks left out for it, to be named
};

// Builds the table and writes it to fs in one replacement: on a failure
// (QuoteBuildFailure) an older file of that name stays as it was.
QuoteTableBuild UpdateOver(const QStringList& scope, int16_t lDays, int32_t lDay1, int32_t lDay2, const QString& fs);

// The one message of a build that left out damaged files: each named, and
// what to do about them.
QString damagedFilesMessage(const std::vector<QuoteDamagedFile>& damaged);

// --- The range boxes: day count, start date, end date (ROC yyyMMdd). ---

struct RangeBoxes {
    QString days, start, end;
};

// The day count typed (read as a number, halves to even) when it lies in
// 1..100; nothing otherwise.
std::optional<int> dayCountValue(const QString& text);
inline const char* const kDayCountMessage = "比較日數須在 1～100 的範圍內！  ";
inline const char* const kDayCountTitle = "日數錯誤";

// A date box holds a date that exists, as six or seven digits (yyMMdd,
// yyyMMdd): nothing else names a table file or compares as a date.
bool isRangeDate(const QString& text);
// The refusal of a date box (1 the start, 2 the end), naming the box.
QString rangeDateMessage(int iday);
// The refusal of a range of more trading days than the count box allows.
QString spanTooLongMessage(int tradingDays);

// After a box changed (iday 0 the count, 1 the start, 2 the end), brings the
// other boxes in line with the calendar stock's daily bars: the count gives
// the newest `count` trading days (from the oldest bar when it holds fewer);
// a date snaps the end back to its trading day and counts the trading days
// of the range. False when the calendar stock has no daily bars (nothing
// changes; the caller shows kNoCalendarMessage).
bool SetDay(int iday, RangeBoxes& boxes);
inline const char* const kNoCalendarMessage = "無Ｋ線檔可供產生行情，請下載最新線圖檔！  ";

// The check of the three boxes before a build: dates that exist, of six or
// seven digits, a count of 1 to 100 in digits, the start not after the end.
// The message to show under "日期Err" (it names the box), empty when the
// boxes may be used; `resetCount` tells that the count box is to show "0"
// (the start after the end).
QString checkRangeBoxes(const RangeBoxes& boxes, bool* resetCount = nullptr);
