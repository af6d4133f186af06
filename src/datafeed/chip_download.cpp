/*
 * Downloads each pending date's chip reports, one date after another. DateDownload fetches the
 * four margin and foreign reports alone, then each institutional report followed by its
 * market-totals report, whose total line is appended to the stock lines before that text is
 * written. A report is taken from the raw file an earlier run kept when redownload is off and that
 * file reads well; otherwise it is fetched up to twice. Every outcome goes to the hooks and into
 * the one ChipDownloadResult, and addresses come from Server.ini host keys whose defaults are
 * registered here.
 */
#include "datafeed/chip_download.h"
#include "core/paths.h"
#include "datafeed/daily_download.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "runtime/server_settings.h"

#include <QUrl>

namespace {

// The largest report taken, far above what a day's report holds: a larger
// answer is not a report and is refused while it comes.
constexpr qint64 kChipReportMaxBytes = qint64(32) << 20;

// Runs when the program's static objects are initialized, registering the hosts used when
// Server.ini names none; the OTC key's default is not set here.
const bool gChipHostDefaults = [] {
    rt::setServerDefault(QString::fromLatin1(kExchangeHostKey), QStringLiteral("https://www.twse.com.tw/"));
    rt::setServerDefault(QString::fromLatin1(kExchangeOldHostKey), QStringLiteral("https://www.twse.com.tw/"));
    rt::setServerDefault(QString::fromLatin1(kDisclosureHostKey), QStringLiteral("https://mops.twse.com.tw/"));
    return true;
}();

QString url(const char* key, const QString& path) { return rt::serverUrl(QString::fromLatin1(key), path); }

// Hooks may be left empty; these helpers make calling an empty one do nothing.
void call(const std::function<void()>& f) {
    if (f)
        f();
}
void call(const std::function<void(const QString&)>& f, const QString& s) {
    if (f)
        f(s);
}

const QString kFourBlanks = QStringLiteral("    ");

} // namespace

// chipSource finds a tag's entry at index int(tag), so this order must match the ChipTag values.
// The two market-totals reports have their own, lower size floor.
const ChipSource kChipSources[kChipTagCount] = {
    {ChipTag::C1, kExchangeHostKey, "下載市資券", "分析市資券", ".csv", 4000},
    {ChipTag::C2, kOtcHostKey, "下載櫃資券", "分析櫃資券", ".csv", 4000},
    {ChipTag::F1, kExchangeHostKey, "下載市外資", "分析市外資", ".csv", 4000},
    {ChipTag::F2, kDisclosureHostKey, "下載櫃外資", "分析櫃外資", ".htm", 4000},
    {ChipTag::T3, kExchangeHostKey, "下載市法人", "分析市法人", ".csv", 4000},
    {ChipTag::T31, kExchangeHostKey, "下載市法人1", "分析市法人1", ".csv", 280},
    {ChipTag::T2, kOtcHostKey, "下載櫃法人", "分析櫃法人", ".csv", 4000},
    {ChipTag::T21, kOtcHostKey, "下載櫃法人1", "分析櫃法人1", ".csv", 280},
};

const ChipSource& chipSource(ChipTag tag) { return kChipSources[int(tag)]; }

QString chipReportUrl(ChipTag tag, const ChipDate& d) {
    QString path;
    // Listed-exchange reports take the date as yyyyMMdd, the OTC ones in the ROC slash form, and
    // the disclosure site as separate year, month and day fields.
    switch (tag) {
    case ChipTag::C1:
        path = QStringLiteral("/exchangeReport/MI_MARGN?response=csv&date=") + d.ad() + QStringLiteral("&selectType=ALL");
        break;
    case ChipTag::C2:
        path = QStringLiteral("/web/stock/margin_trading/margin_balance/margin_bal_download.php?l=zh-tw&d=") + d.roc() +
               QStringLiteral("&s=0,asc,1");
        break;
    case ChipTag::F1:
        path = QStringLiteral("/rwd/zh/fund/MI_QFIIS?response=csv&date=") + d.ad() +
               QStringLiteral("&selectType=ALLBUT0999");
        break;
    case ChipTag::F2:
        path = QStringLiteral("/server-java/t13sa150_otc?&years=") + d.adYear() + QStringLiteral("&months=") +
               d.adMonth() + QStringLiteral("&days=") + d.adDay() + QStringLiteral("&bcode=&step=2");
        break;
    case ChipTag::T3:
        path = QStringLiteral("/rwd/zh/fund/T86?response=csv&date=") + d.ad() + QStringLiteral("&selectType=ALL");
        break;
    case ChipTag::T31:
        // The day, week and month fields all carry the same date; type=day picks the daily
        // figures.
        path = QStringLiteral("/rwd/zh/fund/BFI82U?response=csv&dayDate=") + d.ad() + QStringLiteral("&weekDate=") +
               d.ad() + QStringLiteral("&monthDate=") + d.ad() + QStringLiteral("&type=day");
        break;
    case ChipTag::T2:
        path = QStringLiteral("/web/stock/3insti/daily_trade/3itrade_hedge_download.php?l=zh-tw&se=EW&t=D&d=") +
               d.roc() + QStringLiteral("&s=0,asc,0");
        break;
    case ChipTag::T21:
        path = QStringLiteral("/web/stock/3insti/3insti_summary/3itrdsum_download.php?l=zh-tw&t=D&d=") + d.roc();
        break;
    }
    return url(chipSource(tag).hostKey, path);
}

QString chipReferencePage(ChipTag tag) {
    switch (tag) {
    case ChipTag::C1: return url(kExchangeHostKey, QStringLiteral("/zh/page/trading/exchange/MI_MARGN.html"));
    case ChipTag::C2:
        return url(kOtcHostKey, QStringLiteral("/web/stock/margin_trading/margin_balance/margin_bal.php?l=zh-tw"));
    case ChipTag::F1: return url(kExchangeHostKey, QStringLiteral("/zh/page/trading/fund/MI_QFIIS.html"));
    case ChipTag::F2: return url(kDisclosureHostKey, QStringLiteral("/server-java/t13sa150_otc?step=0"));
    case ChipTag::T3: return url(kExchangeHostKey, QStringLiteral("/zh/page/trading/fund/T86.html"));
    // Unlike its report, T31's page is on the former exchange site.
    case ChipTag::T31: return url(kExchangeOldHostKey, QStringLiteral("/ch/trading/fund/BFI82U/BFI82U.php"));
    case ChipTag::T2: return url(kOtcHostKey, QStringLiteral("/web/stock/3insti/daily_trade/3itrade_hedge.php"));
    case ChipTag::T21: return url(kOtcHostKey, QStringLiteral("/web/stock/3insti/3insti_summary/3itrdsum.php"));
    }
    // Reached only by a tag value outside the eight listed.
    return QString();
}

std::vector<BrowsePage> browsePages(const ChipDate& d) {
    return {
        {url(kExchangeOldHostKey, QStringLiteral("/ch/trading/fund/MI_QFIIS/MI_QFIIS_print.php?begin_date=") + d.ad() +
                                      QStringLiteral("&category=&order_by=SortByStockCode&language=ch")),
         QStringLiteral("瀏覽市外資...")},
        {url(kExchangeOldHostKey, QStringLiteral("/ch/trading/fund/TWT43U/TWT43U.php?qdate=") + d.roc() +
                                      QStringLiteral("&sorting=by_issue&Submit22222=")),
         QStringLiteral("瀏覽市自營...")},
        {url(kExchangeOldHostKey, QStringLiteral("/ch/trading/fund/TWT44U/TWT44U.php?qdate=") + d.roc() +
                                      QStringLiteral("&sorting=by_issue&Submit22222=")),
         QStringLiteral("瀏覽市投信...")},
    };
}

// The date text, a dash, the tag's name and its raw extension: the name fetch reuses when
// redownload is off.
QString chipRawName(ChipTag tag, const QString& dateText) {
    return dateText + u'-' + chipTagName(tag) + QString::fromLatin1(chipSource(tag).rawExt);
}
QString chipTextName(ChipTag tag, const QString& dateText) {
    return dateText + u'-' + chipTagName(tag) + QStringLiteral(".txt");
}

namespace {

// One date's download. It holds references to the options, hooks and result passed to
// downloadChipData, so it lives only within that call.
class DateDownload {
public:
    DateDownload(int item, const ChipDate& date, const ChipDownloadOptions& o, const ChipDownloadHooks& h,
                 ChipDownloadResult& res)
        : item_(item), date_(date), opt_(o), hooks_(h), res_(res) {}

    // Fetches one report and reads it; its lines on success. The raw file is
    // written only for a sound report fetched now, so a failure keeps
    // whatever an earlier run left.
    bool fetch(ChipTag tag, QStringList& lines) {
        const ChipSource& src = chipSource(tag);
        const QString fetching = QString::fromUtf8(src.fetching);
        const QString rawName = chipRawName(tag, date_.text);
        const QString rawPath = downFile(rawName);
        setItem((tag == ChipTag::C2 ? kFourBlanks + u' ' : kFourBlanks) + fetching);
        call(hooks_.status, fetching);

        QString refusal, why;
        ChipReading reading;
        // A body under the source's floor fails before parsing and sets why, and a parse failure
        // sets refusal. Success clears refusal, so a report refused on the first try and read on
        // the second is not reported as refused.
        auto read = [&](const QByteArray& bytes) {
            if (bytes.size() < src.minBytes) {
                why = QStringLiteral("只收到 %1 位元組，不足 %2").arg(bytes.size()).arg(src.minBytes);
                return false;
            }
            try {
                reading = parseChipReport(tag, bytes, date_.date, rawName);
                refusal.clear();
                return true;
            } catch (const rt::Failure& e) {
                refusal = e.description();
                return false;
            }
        };

        bool ok = false;
        bool fetched = false;
        QByteArray body;
        // A kept raw file is reused only when it reaches the size floor and reads well; fetched
        // then stays false, so it is not rewritten. A kept file that fails to read falls through
        // to the fetch.
        if (!opt_.redownload && rt::fileLength(rawPath) >= src.minBytes) {
            body = rt::readAll(rawPath);
            ok = read(body);
        }
        const QString address = chipReportUrl(tag, date_);
        if (address.isEmpty())
            why = QStringLiteral("未設定下載網址");
        QString unreachable;
        rt::HttpOptions options = rt::defaultHttpOptions();
        options.maxBytes = kChipReportMaxBytes;
        // At most two tries. A non-OK answer or a transport failure sets unreachable and goes
        // straight to the next try, and an answer that is short or refused also tries again. An
        // empty address skips the loop, leaving why set.
        for (int attempt = 0; !ok && attempt < 2 && !address.isEmpty(); ++attempt) {
            const rt::HttpResult r = rt::httpGet(address, options);
            // The item turns from fetching to analysing once the first answer is in.
            if (attempt == 0)
                setItem(kFourBlanks + QString::fromUtf8(src.analysing));
            call(hooks_.yield);
            unreachable = transferFailureText(address, r);
            if (!unreachable.isEmpty())
                continue;
            if (r.ok() && read(r.body)) {
                ok = true;
                fetched = true;
                body = r.body;
            }
        }
        if (ok && fetched)
            rt::writeAtomic(rawPath, body);
        // After the outcome line, at most one reason is logged, in this order: the refusal, the
        // unreachable site, then why (a short body or no address).
        call(hooks_.log, date_.text + u' ' + fetching + (ok ? QStringLiteral("   OK.") : QStringLiteral("   失敗！")));
        if (ok) {
            lines = reading.lines;
            for (const QString& row : reading.leftOut)
                call(hooks_.log, QStringLiteral("　略過：") + row);
            res_.leftOut << reading.leftOut;
        } else if (!refusal.isEmpty()) {
            call(hooks_.log, QStringLiteral("　格式不符：") + refusal);
            res_.refused << refusal;
        } else if (!unreachable.isEmpty()) {
            call(hooks_.log, QStringLiteral("　") + unreachable);
            if (!res_.unreachable.contains(unreachable))
                res_.unreachable << unreachable;
        } else if (!why.isEmpty()) {
            call(hooks_.log, QStringLiteral("　") + why);
        }
        call(hooks_.yield);
        // These flags feed noneServed. A report that came marks the date served, and a refusal, an
        // unreachable site or a missing address is another failure; a body that only came short
        // marks neither. For example, eight short reports leave both flags false, and the date is
        // listed as not served.
        if (ok)
            served_ = true;
        else if (!refusal.isEmpty() || !unreachable.isEmpty() || address.isEmpty())
            otherFailure_ = true;
        if (!ok) {
            success_ = false;
            // Only the first failed report's page is kept, for downloadChipData to open.
            if (firstFailedPage_.isEmpty())
                firstFailedPage_ = chipReferencePage(tag);
        }
        return ok;
    }

    void writeText(ChipTag tag, const QStringList& lines) {
        rt::writeTextLines(downFile(chipTextName(tag, date_.text)), lines);
    }

    void run() {
        success_ = true;
        served_ = otherFailure_ = false;
        // The browse pages are opened and waited on before any report, each logged under the date.
        if (opt_.browseFirst) {
            for (const BrowsePage& p : browsePages(date_)) {
                call(hooks_.openPage, p.url);
                call(hooks_.log, date_.text + kFourBlanks + p.label);
                call(hooks_.waitForPage);
            }
        }
        // lines is shared across the steps and filled by fetch only on success, so each step
        // writes it only after its own fetch succeeded.
        QStringList lines;
        for (ChipTag tag : {ChipTag::C1, ChipTag::C2, ChipTag::F1, ChipTag::F2})
            trap([&] {
                if (fetch(tag, lines))
                    writeText(tag, lines);
            });
        // The market totals come from their own reports and are appended
        // to the stock lines; they are fetched only when those came.
        const std::pair<ChipTag, ChipTag> withTotals[] = {{ChipTag::T3, ChipTag::T31}, {ChipTag::T2, ChipTag::T21}};
        for (const auto& pair : withTotals)
            trap([&, stocks = pair.first, totals = pair.second] {
                // Without the stock report, the totals report is not tried. If the totals fail,
                // the date fails, but the stock text is still written without a total line.
                if (!fetch(stocks, lines))
                    return;
                QStringList totalLines;
                if (fetch(totals, totalLines)) {
                    writeText(totals, totalLines);
                    lines << (stocks == ChipTag::T3 ? listedTotalLine(totalLines) : otcTotalLine(totalLines));
                }
                writeText(stocks, lines);
            });
        // A line of 30 dashes ends each date's part of the fetch log.
        call(hooks_.log, QString(30, u'-'));
    }

    bool success() const { return success_; }
    // Every report tried was answered short of a report: nothing refused,
    // no site unreachable, no step failed on this side.
    bool noneServed() const { return !success_ && !served_ && !otherFailure_; }
    const QString& firstFailedPage() const { return firstFailedPage_; }

private:
    // A failure inside a report's step (Down cannot be written, ...) is
    // reported and fails the date; the date goes on with its next report.
    void trap(const std::function<void()>& step) {
        try {
            step();
        } catch (const rt::Failure& e) {
            success_ = false;
            otherFailure_ = true;
            if (hooks_.trapped)
                hooks_.trapped(e.description());
        }
    }

    void setItem(const QString& rest) {
        if (hooks_.itemText)
            hooks_.itemText(item_, date_.text + rest);
    }

    int item_;
    ChipDate date_;
    const ChipDownloadOptions& opt_;
    const ChipDownloadHooks& hooks_;
    ChipDownloadResult& res_;
    bool success_ = true;
    bool served_ = false;       // a report came
    bool otherFailure_ = false; // a report failed otherwise than by coming short
    QString firstFailedPage_;
};

} // namespace

ChipDownloadResult downloadChipData(const QStringList& dates, const ChipDownloadOptions& options,
                                    const ChipDownloadHooks& hooks) {
    ChipDownloadResult res;
    QString failedPage; // of the first report that failed in the run
    for (int i = 0; i < dates.size(); ++i) {
        // A text that is no ROC date is marked failed without any hook being called.
        const std::optional<ChipDate> d = chipDate(dates[i]);
        if (!d) {
            res.failed << dates[i];
            continue;
        }
        // i is the date's position in the list, which itemText receives as the item.
        DateDownload dl(i, *d, options, hooks, res);
        dl.run();
        if (dl.success()) {
            res.complete << d->text;
            if (hooks.itemText)
                hooks.itemText(i, d->text + kFourBlanks + QStringLiteral("下載完成"));
        } else {
            res.failed << d->text;
            if (dl.noneServed())
                res.notServed << d->text;
            // failedPage is set by the run's first failed date and opened again for each later
            // failed date, whatever page that date failed on.
            if (failedPage.isEmpty())
                failedPage = dl.firstFailedPage();
            if (hooks.itemText)
                hooks.itemText(i, d->text + kFourBlanks + QStringLiteral("　失敗　"));
            if (!failedPage.isEmpty())
                call(hooks.openPage, failedPage);
        }
    }
    call(hooks.yield);
    return res;
}

QString transferFailureText(const QString& url, const rt::HttpResult& r) {
    if (r.ok())
        return QString();
    const QUrl u(url);
    QString host = u.host();
    // QUrl::port gives -1 when the address names no port, so the port is shown only when given:
    // port 8443 gives host:8443.
    if (u.port() >= 0)
        host += QStringLiteral(":%1").arg(u.port());
    // An answer that came but was not OK is shown as the server's refusal with its status; only a
    // transfer with no answer is classed by its NoAnswer kind.
    if (r.transferred)
        return host + QStringLiteral("：伺服器拒絕（HTTP %1）").arg(r.status);
    QString why;
    switch (r.noAnswer) {
    case rt::NoAnswer::HostNotFound: why = QStringLiteral("找不到主機"); break;
    case rt::NoAnswer::CannotConnect: why = QStringLiteral("無法連線"); break;
    case rt::NoAnswer::TimedOut: why = QStringLiteral("連線逾時"); break;
    case rt::NoAnswer::SecureChannel: why = QStringLiteral("無法建立安全連線"); break;
    // None and Other share the generic text carrying the transport's error.
    case rt::NoAnswer::None:
    case rt::NoAnswer::Other: why = QStringLiteral("傳輸失敗（%1）").arg(r.error); break;
    }
    return host + u'：' + why;
}
