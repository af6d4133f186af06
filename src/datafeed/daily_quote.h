#pragma once
// The day's quote file ("1031201.txt" in Down): one stock a line, "code,
// name,open,high,low,close,volume[,trades]". It is the maker's day file as
// received followed by the emerging-market lines that the download appends;
// the issued shares of the emerging stocks go to "1031201-F3.txt".
#include "core/records.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// A day file counts as complete only above this size.
inline constexpr qint64 kDayFileMinBytes = 50000;
// The emerging sheet counts as delivered only above this size.
inline constexpr qint64 kEmergingSheetMinBytes = 10000;
// The largest day file or emerging sheet a download takes: some fifty times
// a real one. Anything larger is not what was asked for.
inline constexpr qint64 kDayFileMaxBytes = qint64(8) << 20;

// "1031201.txt" and "1031201-F3.txt".
QString dayFileName(const QDate& day);
QString issuedSharesFileName(const QDate& day);
// The scratch file of the emerging sheet.
inline const char* const kEmergingSheetName = "otc.txt";

// One line of a day file.
struct QuoteLine {
    QString code;      // trimmed: 4 to 6 digits or capital letters
    QString name;      // trimmed
    float open = 0, high = 0, low = 0, close = 0, volume = 0, trades = 0;
    QString closeText, volumeText; // the fields as written in the file
};

enum class LineFault {
    None,
    Blank,        // nothing but blanks: carries no stock
    TooFewFields, // fewer than seven fields
    BadCode,      // the code is not 4 to 6 digits or capital letters
    NotNumber,    // a price, volume or trades field is not a number
    OutOfRange,   // a figure past the range of a single: a stock whose line
                  // cannot be read, left out of a file that is used
    // Every figure read, but they cannot be a day's trading (a damaged or
    // hand-edited file): the stock is left out of a file that is used, as
    // with OutOfRange. A line of zeros (no trade) is none of these.
    NegativePrice,   // a price below 0
    NegativeCount,   // a volume or a number of trades below 0
    TooLarge,        // a figure above kLargestDayFigure
    TradedWithoutHighLow, // a volume above 0 without a high or a low
    OutsideHighLow,  // high and low above 0, and the open or the close
                     // outside them (or the high below the low)
    Cut,          // the file's last line is not whole: it has no line end, or it
                  // stops short of the fields the lines before it have
    NotText,      // the file is no text in cp950 or UTF-8 (line 0; the text
                  // of the check says what it is)
};

// The largest figure a day-file line may carry, far above any real price,
// volume or count. The chart and the indicators add up a field over as
// many as 480 bars in single precision (moving averages, volume averages,
// VR), a month's bar being the sum of some 23 days, and scale the sums by a
// few hundred at most (per cent, the volume box's 240 twips): 23 x 480 x
// 1e30 x 240 is about 2.6e36, below the 3.4e38 a single holds.
inline constexpr float kLargestDayFigure = 1e30f;

// Reads a line; `out` is filled only when the line is a stock (None).
LineFault parseQuoteLine(const QString& line, QuoteLine* out = nullptr);

// Whether a line with this fault is a stock's that is left out and named,
// the rest of its file used (a figure past the range, prices that cannot
// be a day's trading).
bool leavesOutItsStock(LineFault f);
// Whether a line has the form of a whole stock line, every field a figure,
// whether or not they can be a day's trading.
bool hasStockLineForm(LineFault f);

// The bar of a line for a day (ROC year); chip fields 0.
BarRecord quoteBar(const QuoteLine& q, int year, int month, int day);

// A line of a file: its number (1-based, 0 for none) and its text.
struct FileLine {
    int line = 0;
    QString text;
};

// A line that is not converted, and why.
struct RejectedLine {
    int line = 0;
    LineFault fault = LineFault::None;
    QString text;
};

// Result of checking a whole file.
struct QuoteFileCheck {
    bool ok = false;
    qint64 size = 0;
    int line = 0;          // first line that is not a stock (1-based), 0 when none
    LineFault fault = LineFault::None;
    QString text;          // that line
    // Of a file that is used: the stock lines left out (leavesOutItsStock),
    // and the last line when it lacks the trades field the line before it
    // has (lastLineWithoutTrades).
    std::vector<RejectedLine> leftOut;
    FileLine withoutTrades;
};

// The lines of a day file in the encoding it came in (rt::readOutsideText):
// UTF-8 after its byte-order mark, else cp950 unless the bytes are UTF-8 and
// no cp950 text. `fault` gets what the bytes are when they are text in
// neither (their cp950 reading is returned).
QStringList dayFileLines(const QByteArray& data, QString* fault = nullptr);

// Whether a file's bytes end inside a line (no line end after the last one):
// a transfer or a copy cut short. A line that reads as a stock may still be
// the head of a longer one ("...,84137,3" of "...,84137,3715").
bool endsInsideLine(const QByteArray& data);

// The last line of a day file when it is not a whole record: the file ends
// inside it, or it has fewer fields than the stock line before it, or an
// empty last field where that line has one (a file cut inside a line and
// then given a line end). Empty when the last line is whole. A figure cut
// between its digits in the last field ("3" of "3715") still reads as whole:
// the stock count of the file (shortDayReason) is what shows such a file.
// A last line of seven sound fields after a line of eight lacks only its
// trades, which read 0: it is no cut line, but lastLineWithoutTrades.
QString cutLastLine(const QByteArray& data);
// That last line of seven fields, which may be a record cut at its last
// comma: the file is used only when the user confirms it.
FileLine lastLineWithoutTrades(const QByteArray& data);

// Whether the bytes have the form of a complete day file: larger than
// kDayFileMinBytes, its last line whole (cutLastLine), and every line that
// is not blank a stock. Blank lines are allowed (they carry nothing), and
// so are stock lines that are left out (a figure past the number range,
// prices that cannot be a day's trading), which are named.
QuoteFileCheck checkDailyQuoteFile(const QByteArray& data);

// A day file read once for all that looks at it (its check, its stocks
// counted, its conversion, the names taken over): its lines in the encoding
// it came in, what each reads as, and its last line judged, as the
// functions above and below find them.
struct DayFileRead {
    QStringList lines;              // dayFileLines
    QString fault;                  // dayFileLines's fault: the bytes are text in neither encoding
    std::vector<LineFault> faults;  // each line's, as parseQuoteLine reads it
    std::vector<QuoteLine> quotes;  // each line's stock, where its fault is None
    qsizetype cut = -1;             // the line cutLastLine gives, -1 for none
    qsizetype withoutTrades = -1;   // the line lastLineWithoutTrades gives, -1 for none

    // That line with its number, or none.
    FileLine lineWithoutTrades() const {
        return withoutTrades < 0 ? FileLine{} : FileLine{int(withoutTrades + 1), lines[withoutTrades]};
    }
};
DayFileRead readDayFile(const QByteArray& data);
// While one is open (one a thread; one opened within another is part of
// it), readDayFile gives a file whose bytes are those of one it read before
// as it read it then: a run that converts a day and then compares the next
// day with it, or takes its names, decodes and reads each file once.
class DayFilesOfRun {
public:
    DayFilesOfRun();
    ~DayFilesOfRun();
    DayFilesOfRun(const DayFilesOfRun&) = delete;
    DayFilesOfRun& operator=(const DayFilesOfRun&) = delete;

private:
    bool outer_;
};
// Lines of a day file already split, each read (no last line judged).
DayFileRead readDayLines(const QStringList& lines);

// The check of the file at a path; read, when given, gets the file as read
// for it (nothing when it is too small to be read).
QuoteFileCheck checkDailyQuoteFilePath(const QString& path, DayFileRead* read = nullptr);

// A short reason for a fault, for messages ("欄位不足", ...).
QString lineFaultText(LineFault f);
// "1031201.txt 第 3 行（欄位不足）：<line>" naming the file and the line; for
// NotText "1031201.txt：<text>", the file and what it is.
QString describeRejectedLine(const QString& fileName, int line, LineFault f, const QString& text);

// --- A day compared with the day converted before it ---

// The stocks of a day file, each code once: all of them, and apart those of
// the maker's file (listed and OTC) and those of the emerging sheet, known
// by the day's issued-shares file ("-F3.txt"); without that file maker and
// emerging are -1.
struct DayFileCounts {
    int all = 0;
    int maker = -1;
    int emerging = -1;
};
DayFileCounts countDayFile(const QStringList& dayLines, const QStringList* issuedLines);
DayFileCounts countDayFile(const DayFileRead& day, const QStringList* issuedLines);
// The same for the day file at a path and the issued-shares file beside it,
// or for that day file as read already.
DayFileCounts countDayFilePath(const QString& dayPath);
DayFileCounts countDayFileAt(const DayFileRead& day, const QString& dayPath);

// A day is short when it holds under nine tenths of the stocks of the day
// converted before it, in the maker's file or in the emerging sheet: the
// reason naming both counts ("上市櫃股票 1213 檔，前一轉檔日 1031201.txt 有
// 2366 檔"), "" when it is not short.
QString shortDayReason(const DayFileCounts& day, const DayFileCounts& before, const QString& beforeName);

// The day file in `downDir` that the comparison takes: the newest whole day
// file dated before `dayKey` and not after `newestKey` (the newest converted
// day). "" when there is none. read, when given, gets that file as its
// check read it.
QString lastConvertedDayFile(const QString& downDir, int dayKey, int newestKey, DayFileRead* read = nullptr);

// Stocks listed more than once in a day file: the later line is the one
// that stays (it replaces the bar of the earlier one).
struct RepeatedStock {
    QString code, name;
    QList<int> lines; // 1-based, in file order
};
// "1031201.txt 第 3、9 行：2330 台積電".
QString describeRepeatedStock(const QString& fileName, const RepeatedStock& r);

// Items of a message, one a line: at most `most` of them, then how many more.
QString messageList(const QStringList& items, int most = 20);

// --- The emerging-market sheet ---

// The line split at every double quote: element 0 before the first quote,
// element 2k-1 the k-th field.
QStringList splitAtQuotes(const QString& line);

struct EmergingRow {
    QString code;
    QString name; // without the blanks and ideographic spaces around it, a comma made full-width
    QString open, high, low, close; // as text, blanks and grouping commas removed
    double volumeShares = 0;
    double trades = 0;
    double issuedShares = 0;
};

// The sheet's rows read as every report is (report_rows.h). A line is a row
// of the sheet when it has quoted fields and its first field is a number
// above 0 (what stands before the first quote, such as the prefix "BODY,"
// of the newer download site, is passed over); the column titles above the
// rows are the exchange's own, at least 17 of them. A row that cannot be
// read (fewer than 17 fields, a code that is no stock code, a price of a
// traded row that is no number, a figure past the number range) is left
// out and named; a stock listed twice is named and its last row used.
// Raises, naming `name` and the line, when the sheet has no row, and a
// LayoutRefused naming the title or the width that differs when it has not
// the column titles of the sheet (the exchange changed its columns: a
// column renamed, put in or taken out).
struct EmergingSheet {
    std::vector<EmergingRow> rows;
    QStringList leftOut;
};
EmergingSheet readEmergingSheet(const QByteArray& sheet, const QString& name);

// The day-file line of a row ("" when it traded nothing, or when the line
// would not read back as a stock).
QString emergingQuoteLine(const EmergingRow& row);
// The issued-shares line of a row ("" when there are none).
QString issuedSharesLine(const EmergingRow& row);

struct DayJoin {
    QByteArray dayFile;    // the maker's file followed by the emerging lines
    QByteArray issuedFile; // one line per emerging stock with issued shares
    int quoteLines = 0;
    int issuedLines = 0;
    QStringList leftOut;   // rows of the sheet left out, each named
};

// Appends the emerging sheet's rows to the maker's day file (both as bytes
// received); a day file whose last line lacks its line end gets one first.
// Raises as readEmergingSheet does; `sheetName` names the sheet. An empty
// sheet adds nothing.
DayJoin joinEmergingSheet(const QByteArray& makerDayFile, const QByteArray& emergingSheet,
                          const QString& sheetName = QStringLiteral("otc.txt"));
