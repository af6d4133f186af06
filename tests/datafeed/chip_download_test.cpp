// The chip-data download against a local HTTPS server serving hand-made
// reports: whole dates, short files, error pages, missing files, files kept
// from an earlier run, and the addresses.
#include "chip_test_support.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/chip_download.h"
#include "datafeed/daily_download.h"
#include "runtime/http.h"
#include "runtime/server_settings.h"
#include "support/disk_limit.h"
#include "support/store.h"
#include "support/test_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace chipfx;

// What the download reported.
struct Recorder {
    // Each item-text call is kept as its date's position in the run's list and the text, so with
    // dates {older, kDate} index 0 is the older date and index 1 is kDate.
    std::vector<std::pair<int, QString>> items;
    QStringList log, pages, trapped;
    // Counts waitForPage calls; the browse test expects one wait for each page opened.
    int waits = 0;
    // The lambdas capture this, so the Recorder must outlive the download; run() builds the hooks
    // and calls downloadChipData at once, so a test's local Recorder is enough.
    ChipDownloadHooks hooks() {
        ChipDownloadHooks h;
        h.itemText = [this](int i, const QString& t) { items.push_back({i, t}); };
        h.log = [this](const QString& s) { log << s; };
        h.trapped = [this](const QString& s) { trapped << s; };
        h.openPage = [this](const QString& s) { pages << s; };
        h.waitForPage = [this] { ++waits; };
        return h;
    }
    // Keeps the order the texts were reported in, so last() is the final state shown for that
    // date.
    QStringList itemTexts(int i) const {
        QStringList out;
        for (const auto& [n, t] : items)
            if (n == i)
                out << t;
        return out;
    }
};

class ChipDownload : public ChipServerTest {
protected:
    // The braced options are redownload then browse; with redownload false, files already in Down
    // are read again instead of fetched.
    ChipDownloadResult run(const QStringList& dates, Recorder& rec, bool redownload = true, bool browse = false) {
        return downloadChipData(dates, {redownload, browse}, rec.hooks());
    }
    // Raw files and the texts made from them both land in Down under the temporary program folder.
    QByteArray down(const QString& name) const { return folder.readBytes(QStringLiteral("Down/") + name); }
    QStringList downText(const QString& name) const { return folder.readText(QStringLiteral("Down/") + name); }
    bool inDown(const QString& name) const { return folder.exists(QStringLiteral("Down/") + name); }
};

TEST_F(ChipDownload, AWholeDateComesDownAsRawFilesAndTexts) {
    // Serves every source's report for kDate, so any failure here would come from the download
    // itself.
    serveAll(root());
    Recorder rec;
    const ChipDownloadResult r = run({kDate}, rec);
    EXPECT_EQ(r.complete, QStringList{kDate});
    EXPECT_TRUE(r.failed.isEmpty());

    // Raw files as received; texts read from them.
    for (const ChipSource& s : kChipSources)
        EXPECT_EQ(down(chipRawName(s.tag, kDate)), report(s.tag)) << chipTagName(s.tag).toStdString();
    // The F2 text ends with the OTC total line, keyed 00001.
    EXPECT_EQ(downText(QStringLiteral("1050429-F2.txt")).last(), QStringLiteral("00001,1000000000,200000000,20"));
    EXPECT_TRUE(downText(QStringLiteral("1050429-T3.txt")).last().startsWith(QStringLiteral("0000,大盤,301000,")));
    EXPECT_TRUE(downText(QStringLiteral("1050429-T2.txt")).last().startsWith(QStringLiteral("00001,櫃加權,30000,")));

    const QStringList items = rec.itemTexts(0);
    EXPECT_EQ(items.mid(0, 3), (QStringList{"1050429    下載市資券", "1050429    分析市資券", "1050429     下載櫃資券"}));
    EXPECT_EQ(items.last(), QStringLiteral("1050429    下載完成"));
    EXPECT_EQ(rec.log.first(), QStringLiteral("1050429 下載市資券   OK."));
    EXPECT_EQ(rec.log.size(), 9);
    // The run's log closes with a rule of 30 dashes.
    EXPECT_EQ(rec.log.last(), QString(30, u'-'));
    EXPECT_TRUE(rec.pages.isEmpty());
}

// A disclosure page with a spacer row of no cells, and a row begun inside a
// comment, comes down like any other: the date complete, the text written.
TEST_F(ChipDownload, APageWithAnEmptyRowComesDown) {
    serveAll(root());
    // A spacer row with no cells and a "<tr" inside a comment come before the one real row. The
    // text then holds only that row and the total line, so neither extra row made a line.
    QString page = f2Page(kDate, {QStringLiteral("<tr class=\"space\"></tr>\n<!-- <tr -->\n"),
                                  f2Row({"6488", "環球晶", "435,123,456", "300,000,000", "135,123,456", "68.94", "31.05"})});
    serveReport(root(), ChipTag::F2, kDate, rt::toCp950(page));
    Recorder rec;
    const ChipDownloadResult r = run({kDate}, rec);
    EXPECT_EQ(r.complete, QStringList{kDate});
    const QStringList text = downText(QStringLiteral("1050429-F2.txt"));
    ASSERT_EQ(text.size(), 2);
    // Commas are stripped from the figures: "435,123,456" becomes 435123456 and "135,123,456"
    // becomes 135123456, with the last column 31.05 kept as written.
    EXPECT_EQ(text[0], QStringLiteral("6488,435123456,135123456,31.05"));
    // With one stock on the page, the total line repeats that stock's sums.
    EXPECT_TRUE(text[1].startsWith(QStringLiteral("00001,435123456,135123456,"))) << text[1].toStdString();
    EXPECT_TRUE(rec.log.contains(QStringLiteral("1050429 下載櫃外資   OK.")));
}

// Each pair of cases sits on a minimum size: C1 is taken at 4000 bytes and refused at 3999, T31 at
// 280 and 279.
TEST_F(ChipDownload, AReportBelowItsSizeIsNotDelivered) {
    // The listed totals in their earlier rows, small enough for the limit.
    const QStringList t31Short = {t31()[0], t31()[1], csv({"自營商", "1", "1", "0"}, true),
                                  csv({"投信", "1", "1", "0"}, true), csv({"外資", "1", "1", "0"}, true)};
    struct Case {
        ChipTag tag;
        QStringList lines;
        int size;
        bool delivered;
    } cases[] = {
        {ChipTag::C1, c1(), 4000, true},
        {ChipTag::C1, c1(), 3999, false},
        {ChipTag::T31, t31Short, 280, true},
        {ChipTag::T31, t31Short, 279, false},
    };
    // Both the served root and Down are emptied per case; otherwise a file left by the case before
    // would be found as kept.
    for (const Case& c : cases) {
        for (const QString& dir : {root(), gDownPath}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        serveAll(root());
        serveReport(root(), c.tag, kDate, exactBytes(c.lines, c.size));
        Recorder rec;
        const ChipDownloadResult r = run({kDate}, rec);
        const QString what = chipTagName(c.tag) + QStringLiteral(" %1").arg(c.size);
        EXPECT_EQ(r.complete.size(), c.delivered ? 1 : 0) << what.toStdString();
        EXPECT_EQ(inDown(chipTextName(c.tag, kDate)), c.delivered) << what.toStdString();
    }
}

// Three failures in one date: a C1 report of 3000 bytes, under its 4000 minimum; an error page;
// and a report the server no longer has.
TEST_F(ChipDownload, FailedReportsFailTheDateAndKeepEarlierFiles) {
    // An earlier run left a sound margin report.
    const QByteArray earlierRaw = report(ChipTag::C1, kDate);
    folder.writeBytes(QStringLiteral("Down/1050429-C1.csv"), earlierRaw);
    folder.writeText(QStringLiteral("Down/1050429-C1.txt"), {QStringLiteral("earlier")});
    serveAll(root());
    serveReport(root(), ChipTag::C1, kDate, exactBytes(c1(), 3000)); // short
    QByteArray errorPage = rt::toCp950(QStringLiteral("<html><body><p>查詢過於頻繁，請稍後再試</p></body></html>\n"));
    // The padding makes the page large, so it is refused for holding no data rows, which is the
    // reason checked below, not for its size.
    errorPage += QByteArray(4000, ' ');
    serveReport(root(), ChipTag::F2, kDate, errorPage);
    // Served files store the query with '@' in place of '?'; with this one removed the server
    // answers 404.
    QFile::remove(root() + QStringLiteral("/rwd/zh/fund/T86@response=csv&date=20160429&selectType=ALL")); // 404

    Recorder rec;
    const ChipDownloadResult r = run({kDate}, rec);
    EXPECT_EQ(r.failed, QStringList{kDate});
    EXPECT_EQ(rec.itemTexts(0).last(), QStringLiteral("1050429    　失敗　"));
    // A failed fetch leaves the earlier raw file and text byte for byte as they were.
    EXPECT_EQ(down(QStringLiteral("1050429-C1.csv")), earlierRaw);
    EXPECT_EQ(downText(QStringLiteral("1050429-C1.txt")), QStringList{QStringLiteral("earlier")});
    const QString pageRefused = QStringLiteral("1050429-F2.htm：沒有任何資料列（可能是錯誤訊息或空白報表）");
    EXPECT_EQ(r.refused, QStringList{pageRefused});
    // Each failure's reason follows its line in the log.
    const QStringList log = rec.log;
    const qsizetype f2 = log.indexOf(QStringLiteral("1050429 下載櫃外資   失敗！"));
    ASSERT_GE(f2, 0);
    EXPECT_EQ(log.value(f2 + 1), QStringLiteral("　格式不符：") + pageRefused);
    const qsizetype c1 = log.indexOf(QStringLiteral("1050429 下載市資券   失敗！"));
    ASSERT_GE(c1, 0);
    EXPECT_EQ(log.value(c1 + 1), QStringLiteral("　只收到 3000 位元組，不足 4000"));
    // The missing report is the server's refusal, named once for the run.
    EXPECT_EQ(r.unreachable, QStringList{QStringLiteral("127.0.0.1:%1：伺服器拒絕（HTTP 404）").arg(server_->httpsPort())});
    EXPECT_FALSE(inDown(QStringLiteral("1050429-F2.txt")));
    EXPECT_FALSE(inDown(QStringLiteral("1050429-F2.htm")));
    // No listed stock lines: their totals report is not fetched.
    EXPECT_FALSE(inDown(QStringLiteral("1050429-T3.txt")));
    // The failed stock-level reports mean their totals step never starts, so its line never
    // appears in the log.
    EXPECT_FALSE(rec.log.join(u'\n').contains(QStringLiteral("下載市法人1")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("1050429 下載市資券   失敗！")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("1050429 下載櫃資券   OK.")));
    // The page of the first report that failed, to look at by hand.
    EXPECT_EQ(rec.pages, QStringList{chipReferencePage(ChipTag::C1)});
}

// A failure inside a report's step (Down full) is reported, fails the date
// and lets the download go on with the next report.
TEST_F(ChipDownload, AFailureInAReportsStepIsReportedAndFailsTheDate) {
    serveAll(root());
    Recorder rec;
    ChipDownloadResult r;
    {
        // The limit is scoped so that it is lifted before the assertions read anything.
        DiskLimit full(1000);
        r = run({kDate}, rec);
    }
    EXPECT_EQ(r.failed, QStringList{kDate});
    EXPECT_EQ(rec.trapped.size(), 6); // each report but the two totals, not fetched without their stock lines
    EXPECT_EQ(rec.itemTexts(0).last(), QStringLiteral("1050429    　失敗　"));
}

TEST_F(ChipDownload, FilesKeptFromAnEarlierRunAreReadAgainWithoutFetching) {
    for (const ChipSource& s : kChipSources)
        folder.writeBytes(QStringLiteral("Down/") + chipRawName(s.tag, kDate), report(s.tag));
    // Nothing is served, so a complete date proves every kept file was read again without a fetch.
    Recorder rec; // the server serves nothing
    const ChipDownloadResult r = run({kDate}, rec, /*redownload*/ false);
    EXPECT_EQ(r.complete, QStringList{kDate});
    EXPECT_TRUE(downText(QStringLiteral("1050429-T3.txt")).last().startsWith(QStringLiteral("0000,大盤,")));
}

TEST_F(ChipDownload, EachDateStandsOnItsOwn) {
    const QString older = QStringLiteral("1050428");
    // Both dates are served from the same root; the older one is served first.
    serveAll(root(), older);
    serveAll(root());
    QStringList t31Older = t31(older);
    // Gives the older date figures of its own, so a mix-up of dates would show in the T3 total
    // lines.
    t31Older[5] = csv({"外資及陸資(不含外資自營商)", "100,000", "0", "100,000"}, true);
    // Served at the 280-byte minimum, so the changed report is still delivered.
    serveReport(root(), ChipTag::T31, older, bytes(t31Older, 280));

    // The older date fails, the newer comes complete.
    QFile::remove(root() + QStringLiteral("/exchangeReport/MI_MARGN@response=csv&date=20160428&selectType=ALL"));
    Recorder rec;
    ChipDownloadResult r = run({older, kDate}, rec);
    EXPECT_EQ(r.failed, QStringList{older});
    EXPECT_EQ(r.complete, QStringList{kDate});
    EXPECT_EQ(rec.itemTexts(0).last(), QStringLiteral("1050428    　失敗　"));
    EXPECT_EQ(rec.itemTexts(1).last(), QStringLiteral("1050429    下載完成"));
    // Each total line holds its own date's figures.
    EXPECT_TRUE(downText(QStringLiteral("1050428-T3.txt")).last().startsWith(QStringLiteral("0000,大盤,1001,")));
    EXPECT_TRUE(downText(QStringLiteral("1050429-T3.txt")).last().startsWith(QStringLiteral("0000,大盤,301000,")));

    // The reverse.
    serveReport(root(), ChipTag::C1, older, report(ChipTag::C1, older));
    QFile::remove(root() + QStringLiteral("/exchangeReport/MI_MARGN@response=csv&date=20160429&selectType=ALL"));
    Recorder rec2;
    r = run({older, kDate}, rec2);
    EXPECT_EQ(r.complete, QStringList{older});
    EXPECT_EQ(r.failed, QStringList{kDate});
}

TEST_F(ChipDownload, ADateForAnotherDayIsRefused) {
    serveAll(root());
    // kDate's T3 address serves the previous day's report; it is refused by the date in its first
    // line.
    serveReport(root(), ChipTag::T3, kDate, report(ChipTag::T3, QStringLiteral("1050428")));
    Recorder rec;
    const ChipDownloadResult r = run({kDate}, rec);
    EXPECT_EQ(r.failed, QStringList{kDate});
    EXPECT_EQ(r.refused, QStringList{QStringLiteral("1050429-T3.csv 第 1 行：報表日期是 105/04/28，不是 105/04/29")});
}

TEST_F(ChipDownload, PagesToLookAtComeFirst) {
    serveAll(root());
    Recorder rec;
    // With browse on, three pages are opened and each is waited for before any report is fetched;
    // their lines head the log.
    run({kDate}, rec, true, /*browse*/ true);
    ASSERT_EQ(rec.pages.size(), 3);
    EXPECT_EQ(rec.waits, 3);
    EXPECT_TRUE(rec.pages[0].endsWith(
        QStringLiteral("/ch/trading/fund/MI_QFIIS/MI_QFIIS_print.php?begin_date=20160429&category=&order_by=SortByStockCode&language=ch")));
    EXPECT_TRUE(rec.pages[1].endsWith(QStringLiteral("/ch/trading/fund/TWT43U/TWT43U.php?qdate=105/04/29&sorting=by_issue&Submit22222=")));
    EXPECT_EQ(rec.log.mid(0, 3), (QStringList{"1050429    瀏覽市外資...", "1050429    瀏覽市自營...", "1050429    瀏覽市投信..."}));
}

// Why a site gave no report, as the user is told: the host and the reason.
TEST_F(ChipDownload, NoAnswerIsNamedByHostAndReason) {
    // A one-second total timeout keeps the hanging case short. It changes the shared default
    // options, so the download below runs with it too.
    rt::defaultHttpOptions().totalTimeoutSec = 1;
    const struct {
        QString url;
        QString want;
    } cases[] = {
        {QStringLiteral("https://no-such-host.invalid/a.csv"), QStringLiteral("no-such-host.invalid：找不到主機")},
        {QStringLiteral("https://127.0.0.1:1/a.csv"), QStringLiteral("127.0.0.1:1：無法連線")},
        {server_->httpsUrl(QStringLiteral("/hang")), QStringLiteral("127.0.0.1:%1：連線逾時").arg(server_->httpsPort())},
        {server_->httpsUrl(QStringLiteral("/status/503")),
         QStringLiteral("127.0.0.1:%1：伺服器拒絕（HTTP 503）").arg(server_->httpsPort())},
        {server_->httpsUrl(QStringLiteral("/status/200")), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transferFailureText(c.url, rt::httpGet(c.url, rt::defaultHttpOptions())), c.want) << c.url.toStdString();

    // A site that cannot be reached is named once for the whole download,
    // whatever the number of its reports and dates.
    serveAll(root());
    serveAll(root(), QStringLiteral("1050428"));
    // With the exchange host set to port 1, every exchange report is unreachable while the OTC
    // host's reports still come down.
    rt::setServerSetting(QString::fromLatin1(kExchangeHostKey), QStringLiteral("https://127.0.0.1:1/"));
    Recorder rec;
    const ChipDownloadResult r = run({QStringLiteral("1050428"), kDate}, rec);
    EXPECT_EQ(r.failed, (QStringList{"1050428", kDate}));
    EXPECT_EQ(r.unreachable, QStringList{QStringLiteral("127.0.0.1:1：無法連線")});
    // Three exchange reports per date for two dates give six lines, each naming the host and
    // reason under its failure.
    EXPECT_EQ(rec.log.count(QStringLiteral("　127.0.0.1:1：無法連線")), 6); // C1, F1, T3 of each date
    EXPECT_TRUE(rec.log.contains(QStringLiteral("1050429 下載櫃資券   OK.")));
}

TEST_F(ChipDownload, HostsDefaultToHttps) {
    // Loading the settings file sets each host to its default, which uses https.
    rt::loadServerSettings(gIniPath);
    const ChipDate d = *chipDate(kDate);
    EXPECT_EQ(chipReportUrl(ChipTag::C1, d),
              QStringLiteral("https://www.twse.com.tw/exchangeReport/MI_MARGN?response=csv&date=20160429&selectType=ALL"));
    EXPECT_EQ(chipReportUrl(ChipTag::T31, d),
              QStringLiteral("https://www.twse.com.tw/rwd/zh/fund/BFI82U?response=csv&dayDate=20160429&weekDate=20160429&"
                             "monthDate=20160429&type=day"));
    EXPECT_EQ(chipReportUrl(ChipTag::C2, d),
              QStringLiteral("https://www.tpex.org.tw/web/stock/margin_trading/margin_balance/"
                             "margin_bal_download.php?l=zh-tw&d=105/04/29&s=0,asc,1"));
    // A six-digit date has a two-digit ROC year: 99 + 1911 gives 2010.
    EXPECT_EQ(chipReportUrl(ChipTag::F2, *chipDate(QStringLiteral("991231"))),
              QStringLiteral("https://mops.twse.com.tw/server-java/t13sa150_otc?&years=2010&months=12&days=31&bcode=&step=2"));
    EXPECT_EQ(chipReportUrl(ChipTag::T21, *chipDate(QStringLiteral("991231"))),
              QStringLiteral("https://www.tpex.org.tw/web/stock/3insti/3insti_summary/3itrdsum_download.php?l=zh-tw&t=D&d=99/12/31"));
    // A setting may still name another scheme.
    rt::setServerSetting(QString::fromLatin1(kExchangeHostKey), QStringLiteral("http://exchange.example/"));
    // A host setting replaces only the scheme and host; the report's path and query stay the same.
    EXPECT_TRUE(chipReportUrl(ChipTag::T3, d).startsWith(QStringLiteral("http://exchange.example/rwd/zh/fund/T86?")));
}

} // namespace
