#pragma once
// Fetching one day: the OTC exchange's emerging-market sheet into "otc.txt"
// and the maker's day file, joined into the day file and the issued-shares
// file in Down.
#include "datafeed/daily_quote.h"
#include "runtime/http.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// "Server.ini" keys. Each holds the scheme and host ("https://host/"); the
// maker's data server has no built-in host.
inline const char* const kDataHostKey = "DATAHOST"; // the maker's data server (HTTPS)
inline const char* const kOtcHostKey = "OTCHOST";   // the OTC exchange's report server (plain HTTP)
inline const char* const kWebHostKey = "WEBHOST";   // the maker's web server

// The base of a setting joined with a path; "" when the setting is empty.
QString serverUrl(const char* key, const QString& path);

QString emergingSheetUrl(const QDate& day);
QString emergingPageUrl();   // the page shown after a failed download
QString makerDayFileUrl(const QDate& day);
QString chartPackagePageUrl(); // the download page of the full bar package

// The keys of the hosts the daily download needs that are not set.
QStringList missingDownloadHosts();

// Fetches the emerging sheet of a day into "otc.txt" (deleted first); when
// that gives less than 10000 bytes it is fetched a second time and `yield`
// runs. True when the sheet holds more than 10000 bytes. An answer larger
// than kDayFileMaxBytes is refused, not fetched again, and *refusal says so.
bool fetchEmergingSheet(const QDate& day, const std::function<void()>& yield = {}, QString* refusal = nullptr);

// The download options of a day file or an emerging sheet: the program's,
// with the size limit of a day file.
rt::HttpOptions dayFileHttpOptions();

enum class DayFetch {
    Downloaded,   // the day file and the issued-shares file are written
    NotDelivered, // no answer or a failed one: no new day file
    Incomplete,   // an answer of 50000 bytes or fewer (check.size): no new day file
    NotForm,      // large enough but not a day file (an error page): no new day file
    Cut,          // the transfer ended short of its announced length, or the
                  // file's last line is not whole (check.text): no new day file
    SheetNotForm, // the emerging sheet is not one this program reads (sheetFault):
                  // no new day file
    SheetChanged, // the emerging sheet's columns are not the ones this program
                  // knows (sheetFault names the title): no new day file
    TooLarge,     // an answer larger than kDayFileMaxBytes, refused while it
                  // came: no new day file
    Shorter,      // a whole day file, but smaller than the whole one already in
                  // Down (keptBytes): not written until the user says so
                  // (storeDayFile with join)
};
struct DayFetchResult {
    DayFetch outcome = DayFetch::NotDelivered;
    QuoteFileCheck check;
    QString sheetFault;       // why the emerging sheet was refused, naming it and the line
    QStringList sheetLeftOut; // rows of the emerging sheet left out, each named
    DayJoin join;             // Shorter: the day file and issued shares fetched
    qint64 keptBytes = 0;     // Shorter: the size of the day file in Down
};

// Fetches the maker's day file of a day and, when it is a complete day file,
// appends the rows of "otc.txt" to it and writes it and the day's
// issued-shares file (replacing those of an earlier download), unless it
// comes out smaller than a whole day file already in Down (Shorter): a
// file cut at a line end reads as whole, and must not take the place of
// the whole one without the user's word.
DayFetchResult fetchDayFile(const QDate& day);

// Writes a fetched day file and its issued-shares file into Down.
void storeDayFile(const QDate& day, const DayJoin& join);
