#pragma once
// The stock table and "info.orv".
#include "core/records.h"
#include "runtime/dialogs.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Reloads the stock table from gInfoFile (a missing file is created empty).
// A failure leaves the table as it was and comes back as the box for the
// window to show ("ErrCheckInf"); nothing is shown here.
std::optional<rt::Notice> LoadStockList();
// The same reload for the writers of the file, whose failure reaches their
// own handler like the rest of the change.
void reloadStockTable();

// All records of a stock list file (a trailing partial record is ignored).
std::vector<StockInfoRecord> readStockRecords(const QString& path);
// Writes the records as the whole file, replacing it atomically, all or
// nothing (rt::writeAtomicOrRestore): a failure leaves the list as it was.
void writeStockRecords(const QString& path, const std::vector<StockInfoRecord>& recs);

// Record n (1-based) of gInfoFile.
StockInfoRecord readStockInfo(int n);
// Rewrites record n of gInfoFile in place.
void writeStockInfo(int n, const StockInfoRecord& rec);

// Inserts a stock at its sorted place (the new file is built beside the old
// one and replaces it) and reloads the table.
void AddStockInfo(const QString& code, const QString& name, float capital);

// Where a code goes among sorted codes: the first index whose code sorts
// after it (codes compared blank-padded to six characters), 0-based.
size_t sortedInsertPlace(const std::vector<StockInfoRecord>& recs, const QString& code);

// By code, or by part of a name through the name popup. Trims `text` in place.
// Returns the index, 0 when nothing matches, -9999 when several names match.
int16_t LookupStock(QString& text);
// What the user is told when LookupStock finds no stock for a code (`text`,
// the box's title). A name that matches none shows the name popup with its
// count 0 instead.
rt::Notice noSuchStockNotice(const QString& text);

// Exact code search; 0 when absent.
int16_t FindCodeIndex(const QString& code);

// FindCodeIndex for callers that look up many codes: the stock table's codes
// as they stand when the index is made, found without a scan.
class StockCodeIndex {
public:
    StockCodeIndex();
    int16_t find(const QString& code) const;

private:
    QHash<QString, int16_t> index_;
};

// Whether LookupStock takes the text as a code (the text already trimmed).
bool looksLikeCode(const QString& trimmed);

// --- The name popup that LookupStock searches names through. ---

// The stock-table indexes whose six-character name contains the text.
std::vector<int> searchNames(const QString& text);

class NamePopupSeam {
public:
    virtual ~NamePopupSeam() = default;
    // Writing the search text runs the search at once (and may hand a single
    // match over to the window named by the tag).
    virtual void setSearchText(const QString& text) = 0;
    // Enter in the search box.
    virtual void pressEnter() = 0;
    virtual QString countText() const = 0;     // number of matches
    virtual QString lastIndexText() const = 0; // stock-table index of the last match
    virtual QString firstItem() const = 0;     // code (six) + name of item 0
    virtual void setTag(const QString& tag) = 0;
    virtual QString tag() const = 0;
};

// The popup in use; a window-less one until a window registers itself.
NamePopupSeam& namePopup();
void setNamePopup(NamePopupSeam* popup);

// The stock boxes that take a code handed over by the popup, by tag
// ("FORM1", "FORM2"). picked: chosen from the popup's list rather than
// found as the only match.
using StockBoxReceiver = std::function<void(const QString& code, bool picked)>;
void setStockBoxReceiver(const QString& tag, StockBoxReceiver receiver);
void handCodeTo(const QString& tag, const QString& code, bool picked);

// The code of a popup item: its code field (first six characters) trimmed.
QString itemCode(const QString& item);
