#pragma once
// Lists of stocks as text files (watch groups ".me", screening logs ".log",
// the new-listings group), the three market groups and the sector list
// "group.ini". Plain functions of their inputs and of the stock table; they
// raise rt::Failure and show nothing.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/http.h"

// --- StockListFile lines ---

// The line of one stock: the code left-justified and blank-padded to six
// characters, then the name without its trailing blanks.
QString stockListLine(const QString& code, const QString& name);
// The line of stock-table entry i (1-based).
QString stockListLine(int index);
// The entry of stock-table entry i as lists show it: the six-character code
// and the name field as stored (trailing blanks kept).
QString stockTableEntry(int index);

// A stock's identity in any list: its code field, the first six characters
// with trailing blanks removed.
QString stockListCode(const QString& line);

// A line carries a stock when it holds a code and a name: at least seven
// characters.
inline constexpr int kMinStockLine = 7;
bool lineHoldsStock(const QString& line);

// Reads a list file whole; a missing file fails with "File not found".
QStringList readStockListFile(const QString& path);

// What a list read for editing gives: the lines that carry a stock, and the
// numbers (1-based) of non-empty lines too short to carry one.
struct StockListRead {
    QStringList entries;
    std::vector<int> shortLines;
};
StockListRead readStockListEntries(const QString& path);

// Writes a list whole, replacing the file atomically (temporary file and
// rename, so a failure leaves the old file). Every line loses its trailing
// blanks and ends in CR LF; a line equal to the one written just before it is
// left out; an empty list is one empty line (the two bytes CR LF).
void writeStockListFile(const QString& path, const QStringList& lines);

// The order a sorted list keeps: ascending text without regard to case.
bool listTextLess(const QString& a, const QString& b);
// Inserts a text at its sorted place (after equal ones); returns the position.
int insertSorted(QStringList& list, const QString& text);

// --- Market groups "市場-上市.me", "市場-上櫃.me", "市場-興櫃.me" ---

// The group's name for market 1..3.
QString marketGroupName(int market);
// The lines of a market group: every stock of that market in table order.
QStringList marketGroupLines(int market);

// Whole calendar days between a file's last change and now (times of day
// ignored).
int fileAgeDays(const QDateTime& modified, const QDateTime& now);
inline constexpr int kMarketGroupMaxAge = 1;
inline constexpr int kSectorListMaxAge = 15;

// Rebuilds each market group of meDir (ending in '/') that is missing or
// older than kMarketGroupMaxAge days from the stock table. A market without
// stocks gives an empty file.
void RefreshMarketGroups(const QString& meDir, const QDateTime& now = QDateTime::currentDateTime());

// --- The sector list "group.ini" ---

// Whether "group.ini" at path is missing or older than kSectorListMaxAge days.
bool sectorListStale(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

// A line naming a market ("市場..."): its market, 1 "上市", 2 "上櫃", any
// other ending 3; 0 for any other line.
int sectorLineMarket(const QString& line);
// A sector line: its first two characters are digits.
bool isSectorLine(const QString& line);

// The stock-table indexes (in table order) that line `pos` of the sector list
// stands for: codes above its two-digit prefix ("00" counts as "001", so the
// index codes are never members) up to the prefix of the next line, or
// "99999" after the last; a market line gives that market's stocks.
std::vector<int> SectorMembers(const QStringList& lines, int pos);

// Whether fetched bytes may replace "group.ini": not an HTML page, and at
// least one sector line. oddLines gets the numbers (1-based) of non-empty
// lines that are neither sector nor market lines.
bool acceptableSectorList(const QByteArray& body, std::vector<int>* oddLines = nullptr);

// What a refresh of "group.ini" did.
struct SectorListRefresh {
    bool fetched = false;      // a new list was stored
    QString problem;           // why the old file stays (empty when none)
    std::vector<int> oddLines; // lines of the stored list that name nothing
};

// When "group.ini" at path is stale, fetches url (empty when no server is
// set) and stores the bytes unchanged, but only after a 2xx answer that is
// acceptableSectorList; anything else leaves the old file as it was and
// says why. With no server set, a list already there is kept without a
// word; only a missing one is told.
SectorListRefresh RefreshSectorList(const QString& path, const QString& url,
                                    const QDateTime& now = QDateTime::currentDateTime());
// The transfer's limits: a sector list is small, and the editor waits for it.
rt::HttpOptions sectorListHttpOptions();
