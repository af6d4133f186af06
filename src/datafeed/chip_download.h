#pragma once
// Fetching the eight chip-data reports of the pending dates from the stock
// exchange, the OTC exchange and the disclosure site into Down, each kept as
// received ("<date>-<tag>.csv", ".htm") and as its comma text ("-<tag>.txt").
#include "datafeed/chip_dates.h"
#include "datafeed/chip_reports.h"
#include "runtime/http.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// "Server.ini" keys of the report sites: scheme and host ("https://host/").
// The OTC exchange's reports come from the host of the daily download's key
// "OTCHOST". All default to HTTPS; a setting may name another scheme.
inline const char* const kExchangeHostKey = "EXCHANGEHOST";       // the stock exchange's report site
inline const char* const kExchangeOldHostKey = "EXCHANGEOLDHOST"; // its former site (pages to look at)
inline const char* const kDisclosureHostKey = "DISCLOSUREHOST";   // the disclosure site

struct ChipSource {
    ChipTag tag;
    const char* hostKey;
    const char* fetching;  // status while fetching: "下載市資券"
    const char* analysing; // status while reading it: "分析市資券"
    const char* rawExt;    // ".csv" or ".htm"
    int minBytes;          // smaller is not delivered
};
// The eight sources in the order they are fetched.
extern const ChipSource kChipSources[kChipTagCount];
const ChipSource& chipSource(ChipTag tag);

// The address of a date's report; empty when its host is not set.
QString chipReportUrl(ChipTag tag, const ChipDate& date);
// The page of the same site a user looks at when the report fails.
QString chipReferencePage(ChipTag tag);

// Pages of the exchange's former site opened before a date's download when
// the user asks for it: address and the log label.
struct BrowsePage {
    QString url;
    QString label;
};
std::vector<BrowsePage> browsePages(const ChipDate& date);

// Raw and text file names of a date's report in Down.
QString chipRawName(ChipTag tag, const QString& dateText);
QString chipTextName(ChipTag tag, const QString& dateText);

struct ChipDownloadOptions {
    bool redownload = true;   // fetch again what an earlier run kept
    bool browseFirst = false; // open the former site's pages first
};

// What the download reports on its way; every member may be left empty.
struct ChipDownloadHooks {
    std::function<void(int item, const QString& text)> itemText; // the pending item's text
    std::function<void(const QString&)> status;                  // the status line
    // A line of the fetch log: each report's outcome, then why it failed and
    // the rows of it that were left out, each on a line of its own.
    std::function<void(const QString&)> log;
    std::function<void(const QString& description)> trapped; // a failure inside a report's step
    std::function<void(const QString& url)> openPage; // in the external browser
    std::function<void()> waitForPage;                // after each browse page
    std::function<void()> yield;
};

struct ChipDownloadResult {
    QStringList complete; // dates whose eight reports all came and are sound
    QStringList failed;   // the others
    // Reports refused for their form (titles, date, no usable row): why,
    // naming the file and the line.
    QStringList refused;
    // The sites that gave no report: "host：reason", each once.
    QStringList unreachable;
    QStringList leftOut; // rows left out of the reports used, each named
    // Failed dates whose every report the sites answered, and none with a
    // report: the exchanges have none of that date to serve.
    QStringList notServed;
};

// Downloads every date of the list (date texts, oldest first). A report
// that fails to come, comes short or is not sound fails its date and never
// replaces a file an earlier run left in Down.
ChipDownloadResult downloadChipData(const QStringList& dates, const ChipDownloadOptions& options,
                                    const ChipDownloadHooks& hooks);

// Why a site gave no report, for the user: "www.twse.com.tw：找不到主機";
// empty when the answer came.
QString transferFailureText(const QString& url, const rt::HttpResult& r);
