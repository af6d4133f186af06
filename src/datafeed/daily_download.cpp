/*
 * Builds the download URLs from the server settings and fetches one trading day.
 * fetchEmergingSheet leaves the emerging-market sheet in Down, and fetchDayFile later reads that
 * file to join it with the maker's day file. A sheet that is not there is joined as empty bytes.
 * Both fetches use the size limit from dayFileHttpOptions. storeDayFile writes the joined day file
 * and issued-shares file, either right away or later for a Shorter result.
 */
#include "datafeed/daily_download.h"
#include "core/paths.h"
#include "datafeed/report_rows.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/server_settings.h"

#include <QFile>

namespace {
// The OTC exchange's report server is public; the maker's data server has no
// host until one is configured.
const bool gOtcHostDefault = (rt::setServerDefault(QString::fromLatin1(kOtcHostKey),
                                                   QStringLiteral("https://www.tpex.org.tw/")),
                              true);
} // namespace

QString serverUrl(const char* key, const QString& path) { return rt::serverUrl(QString::fromLatin1(key), path); }

QString emergingSheetUrl(const QDate& day) {
    return serverUrl(kOtcHostKey, QStringLiteral("/web/emergingstock/historical/daily/EMDaily_dl.php?l=zh-tw&f=EMdes010.") +
                                      day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-C.csv"));
}

QString emergingPageUrl() {
    return serverUrl(kOtcHostKey, QStringLiteral("/web/emergingstock/historical/daily/EMDaily.php?l=zh-tw"));
}

QString makerDayFileUrl(const QDate& day) {
    return serverUrl(kDataHostKey, QStringLiteral("log/") + rt::rocText(day) + QStringLiteral(".htm"));
}

QString chartPackagePageUrl() { return serverUrl(kWebHostKey, QStringLiteral("p_download.htm")); }

// Only the data and OTC host keys are checked, and a value of only whitespace counts as not set.
QStringList missingDownloadHosts() {
    QStringList keys;
    for (const char* k : {kDataHostKey, kOtcHostKey})
        if (rt::serverSetting(QString::fromLatin1(k)).trimmed().isEmpty())
            keys << QString::fromLatin1(k);
    return keys;
}

rt::HttpOptions dayFileHttpOptions() {
    rt::HttpOptions o = rt::defaultHttpOptions();
    o.maxBytes = kDayFileMaxBytes;
    return o;
}

bool fetchEmergingSheet(const QDate& day, const std::function<void()>& yield, QString* refusal) {
    const QString path = downFile(QString::fromLatin1(kEmergingSheetName));
    // The old sheet is removed first, so a failed download cannot leave an earlier day's sheet to
    // be joined with this day.
    QFile::remove(path);
    const QString url = emergingSheetUrl(day);
    // An empty URL means the OTC host setting is empty.
    if (url.isEmpty())
        return false;
    const rt::HttpOptions options = dayFileHttpOptions();
    QString error;
    bool tooLarge = false;
    rt::downloadToFile(url, path, &error, options, &tooLarge);
    if (tooLarge) {
        // The same answer again would only be refused again.
        if (refusal)
            *refusal = error;
        return false;
    }
    // A short first answer gets one retry. If the retry fails, the first file stays where it is.
    if (rt::fileLength(path) < kEmergingSheetMinBytes) {
        // A second try; only a real answer replaces what the first left.
        const rt::HttpResult r = rt::httpGet(url, options);
        if (r.ok())
            rt::writeAtomic(path, r.body);
        else if (r.tooLarge && refusal)
            *refusal = r.error;
        if (yield)
            yield();
    }
    // The retry threshold and this test differ at the boundary: a file of exactly
    // kEmergingSheetMinBytes is not fetched again, yet the result is false.
    return rt::fileLength(path) > kEmergingSheetMinBytes;
}

DayFetchResult fetchDayFile(const QDate& day) {
    DayFetchResult res;
    // A day file got earlier stays until a sound one replaces it: a server
    // that fails now must not cost a day already downloaded.
    const QString dayPath = downFile(dayFileName(day));
    const QString url = makerDayFileUrl(day);
    if (url.isEmpty())
        return res;
    const rt::HttpResult r = rt::httpGet(url, dayFileHttpOptions());
    // Any failure other than a cut transfer or an oversized answer keeps the default outcome,
    // NotDelivered.
    if (!r.ok()) {
        if (r.cutShort)
            res.outcome = DayFetch::Cut;
        else if (r.tooLarge)
            res.outcome = DayFetch::TooLarge;
        return res;
    }
    // The size is tested before the line check, so a small error page reports Incomplete with its
    // byte count rather than NotForm.
    if (r.body.size() <= kDayFileMinBytes) {
        res.outcome = DayFetch::Incomplete;
        res.check.size = r.body.size();
        return res;
    }
    res.check = checkDailyQuoteFile(r.body);
    if (!res.check.ok) {
        // Only a Cut fault maps to Cut; every other check fault is reported as NotForm.
        res.outcome = res.check.fault == LineFault::Cut ? DayFetch::Cut : DayFetch::NotForm;
        return res;
    }
    const QString otcPath = downFile(QString::fromLatin1(kEmergingSheetName));
    const QByteArray sheet = rt::fileExists(otcPath) ? rt::readAll(otcPath) : QByteArray();
    DayJoin j;
    // LayoutRefused is caught ahead of rt::Failure, so a changed column layout is reported as
    // SheetChanged rather than SheetNotForm.
    try {
        j = joinEmergingSheet(r.body, sheet, rt::rocText(day) + QStringLiteral(" 興櫃行情"));
    } catch (const LayoutRefused& e) {
        res.outcome = DayFetch::SheetChanged;
        res.sheetFault = e.description();
        return res;
    } catch (const rt::Failure& e) {
        res.outcome = DayFetch::SheetNotForm;
        res.sheetFault = e.description();
        return res;
    }
    res.sheetLeftOut = j.leftOut;
    const qint64 kept = rt::fileLength(dayPath);
    // For example, a kept file of 120000 bytes that passes its check, against a joined file of
    // 110000 bytes, gives Shorter and holds the join for storeDayFile. A kept file that fails its
    // check is overwritten.
    if (kept > j.dayFile.size() && checkDailyQuoteFilePath(dayPath).ok) {
        res.outcome = DayFetch::Shorter;
        res.join = std::move(j);
        res.keptBytes = kept;
        return res;
    }
    storeDayFile(day, j);
    res.outcome = DayFetch::Downloaded;
    return res;
}

void storeDayFile(const QDate& day, const DayJoin& join) {
    // The issued shares first: a day file in Down is the mark of a complete day.
    rt::writeAtomic(downFile(issuedSharesFileName(day)), join.issuedFile);
    rt::writeAtomic(downFile(dayFileName(day)), join.dayFile);
}
