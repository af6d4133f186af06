// The daily download against a local HTTP and HTTPS server: one day's fetch
// and join, and the window's "下載" over a range of days.
#include "core/globals.h"
#include "core/stocklist.h"
#include "datafeed/daily_download.h"
#include "datafeed/daily_data_window.h"
#include "daily_test_support.h"
#include "runtime/dialogs.h"
#include "runtime/http.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "support/store.h"
#include "support/served_folder_test.h"
#include "support/application.h"

#include <QTest>

#include <QDir>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Tests the daily download end to end against local test servers, first through the bare calls and
// then through the window's "下載" button. The fixture hosts files in a served folder: the emerging
// sheet sits at kSheetPath under the plain-HTTP host, and day files sit at log/<key>.htm under the
// HTTPS data host. Each test checks what lands in the Down folder (the day file, its -F3
// companion, otc.txt) and what the window shows, queues and lists as left out. CutShortServer
// stands in for the data host when a transfer must break off before its announced length.
const QString kSheetPath = QStringLiteral("web/emergingstock/historical/daily/EMDaily_dl.php");

// Builds a small day file of two fixed quote lines, plus a third line under extraCode when one is
// given. The file is small enough that the fetch checks call it too short, unless it is joined
// with the sheet or the test expects that refusal.
QByteArray makerDay(const QString& extraCode = QString()) {
    QStringList lines = {QStringLiteral("0050,台灣50,60,61,59,60.5,9000,5"), QStringLiteral("1101,台泥,30,31,29,30.5,1000,10")};
    if (!extraCode.isEmpty())
        lines << extraCode + QStringLiteral(",某股,10,11,9,10,100,1");
    return dayFileBytes(lines);
}

// A plain HTTP server for one request that announces more bytes than it
// sends and then closes: a transfer cut short.
class CutShortServer {
public:
    // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads it back
    // into port_. The single request is then handled on its own thread, so the client under test
    // can run on the calling thread.
    CutShortServer(const QByteArray& body, qsizetype announced) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(fd_, 1);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // body and announced are captured by value, so the thread does not read the constructor's
        // arguments after the constructor returns.
        thread_ = std::thread([this, body, announced] {
            // accept fails when the destructor shuts the listening socket down before any client
            // came; the thread then ends without answering.
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            QByteArray request;
            // Reads until the header's blank line, or until the peer closes, so the client has
            // finished sending its request before any answer goes out.
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            // Content-Length takes the announced count, not body.size(). With announced = body
            // size + 5000, the connection closes 5000 bytes short of the length the client
            // expects.
            const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                      QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n" + body;
            // write may send only part of the buffer, so the loop advances by what each call
            // reports and stops on an error or a closed peer.
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t n = ::write(c, answer.constData() + sent, size_t(answer.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(c);
        });
    }
    // shutdown before join wakes an accept still waiting when no request arrived, so the join
    // cannot block forever. The socket is closed only after the thread is done with it.
    ~CutShortServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    // Any path gets the same answer, so this bare root can serve directly as the data host
    // setting.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Each test starts with the data host on the served folder's HTTPS root, the OTC host on its
// plain-HTTP root and the web host empty. TearDown clears all three again.
class DailyDownload : public ServedFolderTest {
protected:
    // The base SetUp must run first, since server_ is used right after it.
    void SetUp() override {
        ServedFolderTest::SetUp();
        rt::setServerSetting(QString::fromLatin1(kDataHostKey), server_->httpsUrl(QStringLiteral("/")));
        rt::setServerSetting(QString::fromLatin1(kOtcHostKey), server_->httpUrl(QString()));
        rt::setServerSetting(QString::fromLatin1(kWebHostKey), QString());
    }
    void TearDown() override {
        // A window opened through the daily window accessor is deleted here when a test left it
        // open, before the base teardown runs.
        if (dailyDataWindowExists())
            delete &dailyDataWindow();
        ServedFolderTest::TearDown();
        for (const char* k : {kDataHostKey, kOtcHostKey, kWebHostKey})
            rt::setServerSetting(QString::fromLatin1(k), QString());
    }
    // Serves a file at a path of the server.
    void serve(const QString& path, const QByteArray& data) {
        // Paths may be nested, such as kSheetPath, so every parent folder is created before the
        // write.
        const QString full = root_->path() + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        rt::writeAtomic(full, data);
    }
    // The served path log/<key>.htm is the one makerDayFileUrl builds under the data host (see
    // NoHostsNoDownload).
    void serveDay(int key, const QByteArray& data) {
        serve(QStringLiteral("log/%1.htm").arg(key), data);
    }

    // The program folder under test; Down/ in it receives the downloaded and joined files.
    TempProgramFolder folder;
};

// One day fetched through the calls themselves: the sheet first, then the day file, which is
// joined with the sheet's rows.
TEST_F(DailyDownload, FetchesAndJoinsADay) {
    serve(kSheetPath, emergingSheetBytes());
    serveDay(1031201, makerDay());
    const QDate day = rocDate(1031201);
    int yields = 0;
    // The callback counts retries between attempts; zero means the first attempt was accepted.
    ASSERT_TRUE(fetchEmergingSheet(day, [&] { ++yields; }));
    EXPECT_EQ(yields, 0); // the first fetch delivered: no second one
    const DayFetchResult r = fetchDayFile(day);
    EXPECT_EQ(r.outcome, DayFetch::Downloaded);
    const QStringList lines = folder.readText(QStringLiteral("Down/1031201.txt"));
    EXPECT_EQ(lines[1], QStringLiteral("0050,台灣50,60,61,59,60.5,9000,5")); // after the blank padding
    // The last two lines are not in the maker's file; they are rows that the join adds from the
    // emerging sheet.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("6508,惠光,25.20,25.90,25.00,25.50,12.345,8"),
                           QStringLiteral("6609,瀧澤科,1010.00,1020.00,1000.00,1015.00,2,6")}));
    // The -F3 file holds two-column code,value rows taken from the same sheet during the join.
    EXPECT_EQ(folder.readText(QStringLiteral("Down/1031201-F3.txt")),
              (QStringList{QStringLiteral("6508,80000000"), QStringLiteral("7402,15000000")}));
    EXPECT_TRUE(checkDailyQuoteFilePath(gDownPath + QStringLiteral("1031201.txt")).ok);
}

// Covers three refusals: not the day-file form, too short, and not delivered at all.
TEST_F(DailyDownload, WhatIsNotADayFileIsNotKept) {
    serve(kSheetPath, emergingSheetBytes());
    // An error page larger than any day file.
    QByteArray page = "<html><body><h1>503 Service Unavailable</h1>\r\n";
    while (page.size() <= 60000)
        page += "<p>The server is busy, please try again later.</p>\r\n";
    serveDay(1031201, page);
    DayFetchResult r = fetchDayFile(rocDate(1031201));
    EXPECT_EQ(r.outcome, DayFetch::NotForm);
    EXPECT_EQ(r.check.line, 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031201.txt")));

    // Too short (kept out with its size), missing (not delivered): a day
    // file got earlier stays.
    const QByteArray earlier = makerDay();
    // An earlier good copy of the day, which the failed fetch must leave untouched.
    folder.writeBytes(QStringLiteral("Down/1031202.txt"), earlier);
    // 50000 bytes is not more than 50000, so the fetch reports Incomplete and carries that size in
    // check.size.
    serveDay(1031202, earlier.left(50000));
    const DayFetchResult small = fetchDayFile(rocDate(1031202));
    EXPECT_EQ(small.outcome, DayFetch::Incomplete);
    EXPECT_EQ(small.check.size, 50000);
    EXPECT_EQ(folder.readBytes(QStringLiteral("Down/1031202.txt")), earlier);
    // Nothing is served for this key, so the result is NotDelivered and no file is created.
    EXPECT_EQ(fetchDayFile(rocDate(1031203)).outcome, DayFetch::NotDelivered);
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031203.txt")));
}

// Three kinds of cut answer must all report Cut and leave both the earlier day file and its -F3
// file byte-identical.
TEST_F(DailyDownload, ADayFileCutShortNeverReplacesAWholeOne) {
    serve(kSheetPath, emergingSheetBytes());
    const QByteArray earlier = makerDay();
    const QByteArray cutLine = rt::toCp950(QStringLiteral("2317,鴻海,100,101,99,100.5,84137,3"));
    struct Case {
        const char* what;
        QByteArray served; // by the test server; empty: cut short in transfer
        QString text;      // the line named
    };
    const Case cases[] = {
        {"last line without its end", makerDay() + cutLine, QStringLiteral("2317,鴻海,100,101,99,100.5,84137,3")},
        {"last record cut, then a line end", makerDay() + rt::toCp950(QStringLiteral("2317,鴻海,100,101,99\r\n")),
         QStringLiteral("2317,鴻海,100,101,99")},
        {"transfer ended short of its length", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are rewritten every iteration, so each case starts from the same earlier
        // state.
        folder.writeBytes(QStringLiteral("Down/1031202.txt"), earlier);
        folder.writeBytes(QStringLiteral("Down/1031202-F3.txt"), "6508,1\r\n");
        std::unique_ptr<CutShortServer> cutServer;
        // An empty served value selects a transfer cut short: the data host is pointed at a
        // CutShortServer for this case only.
        if (c.served.isEmpty()) {
            cutServer = std::make_unique<CutShortServer>(makerDay(), makerDay().size() + 5000);
            rt::setServerSetting(QString::fromLatin1(kDataHostKey), cutServer->url());
        } else {
            serveDay(1031202, c.served);
        }
        // check.text carries the cut line as read, or empty when the transfer itself broke off.
        const DayFetchResult r = fetchDayFile(rocDate(1031202));
        EXPECT_EQ(r.outcome, DayFetch::Cut);
        EXPECT_EQ(r.check.text, c.text);
        EXPECT_EQ(folder.readBytes(QStringLiteral("Down/1031202.txt")), earlier);
        EXPECT_EQ(folder.readBytes(QStringLiteral("Down/1031202-F3.txt")), QByteArray("6508,1\r\n"));
        // Puts the data host back on the served folder before cutServer is destroyed at the end of
        // the iteration, so the next case fetches from the folder again.
        rt::setServerSetting(QString::fromLatin1(kDataHostKey), server_->httpsUrl(QStringLiteral("/")));
    }
}

// An answer larger than any day file or sheet is refused while it comes:
// nothing of it is kept, a day file got earlier stays, and a refused sheet
// is not fetched a second time.
TEST_F(DailyDownload, AnAnswerPastTheDayFileLimitIsRefused) {
    // makerDay() plus kDayFileMaxBytes spaces is larger than the limit whatever the maker part's
    // size.
    const QByteArray huge = makerDay() + QByteArray(kDayFileMaxBytes, ' ') + "\r\n";
    serve(kSheetPath, emergingSheetBytes());
    serveDay(1031202, huge);
    const QByteArray earlier = makerDay();
    folder.writeBytes(QStringLiteral("Down/1031202.txt"), earlier);
    EXPECT_EQ(fetchDayFile(rocDate(1031202)).outcome, DayFetch::TooLarge);
    EXPECT_EQ(folder.readBytes(QStringLiteral("Down/1031202.txt")), earlier);

    // The same oversize body is served in place of the sheet to test the sheet's own refusal.
    serve(kSheetPath, huge);
    int yields = 0;
    QString refusal;
    // The refusal text comes back through the optional third argument. yields stays 0 because a
    // refused oversize sheet is not tried again.
    EXPECT_FALSE(fetchEmergingSheet(rocDate(1031202), [&] { ++yields; }, &refusal));
    EXPECT_EQ(refusal, rt::tooLargeText(kDayFileMaxBytes));
    EXPECT_EQ(refusal, QStringLiteral("伺服器傳回的資料超過 8 MB 的上限，已中止下載"));
    EXPECT_EQ(yields, 0);
    EXPECT_EQ(QDir(gDownPath).entryList(QDir::Files), QStringList{QStringLiteral("1031202.txt")}); // no sheet, no temporary
}

// A missing sheet is tried twice with one yield between the tries. A served one counts as
// delivered only when longer than 10000 bytes: 10000 is refused and 10001 accepted.
TEST_F(DailyDownload, EmergingSheetMustExceedTenThousandBytes) {
    const QDate day = rocDate(1031201);
    int yields = 0;
    EXPECT_FALSE(fetchEmergingSheet(day, [&] { ++yields; })); // missing: fetched twice
    EXPECT_EQ(yields, 1);
    // A sheet that is not accepted leaves no Down/otc.txt behind.
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/otc.txt")));
    serve(kSheetPath, emergingSheetBytes().left(10000));
    EXPECT_FALSE(fetchEmergingSheet(day));
    serve(kSheetPath, emergingSheetBytes().left(10001));
    EXPECT_TRUE(fetchEmergingSheet(day));
}

TEST_F(DailyDownload, ServerThatDoesNotAnswerIsNoHang) {
    // A one-second total timeout bounds the wait. This test expects the fetch to fail instead of
    // blocking on the /hang path.
    rt::defaultHttpOptions().totalTimeoutSec = 1;
    rt::setServerSetting(QString::fromLatin1(kOtcHostKey), server_->httpUrl(QStringLiteral("/hang?x=")));
    EXPECT_FALSE(fetchEmergingSheet(rocDate(1031201)));
}

// Only the data host is reported missing here, although the web host is also empty in SetUp.
TEST_F(DailyDownload, NoHostsNoDownload) {
    rt::setServerSetting(QString::fromLatin1(kDataHostKey), QString());
    EXPECT_EQ(missingDownloadHosts(), QStringList{QString::fromLatin1(kDataHostKey)});
    // Without a data host no day URL is built, so an empty string comes back.
    EXPECT_EQ(makerDayFileUrl(rocDate(1031201)), QString());
    rt::setServerSetting(QString::fromLatin1(kDataHostKey), QStringLiteral("https://data.example/base/"));
    // The URL is the host followed by log/<key>.htm, with no slash added or removed.
    EXPECT_EQ(makerDayFileUrl(rocDate(1031201)), QStringLiteral("https://data.example/base/log/1031201.htm"));
    EXPECT_TRUE(missingDownloadHosts().isEmpty());
}

// --- The window's "下載" ---

class DailyDownloadWindow : public DailyDownload {
protected:
    // The application object is set up before the base SetUp and before any widget exists.
    void SetUp() override {
        lvtest::ensureApplication();
        DailyDownload::SetUp();
        // One stock with five daily bars. Some tests rewrite the bars with another last argument,
        // which changes the days the window treats as already in the data and so the days it
        // queues.
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1}});
        LoadStockList();
        folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031204));
    }
    // opener opens the daily window on a given key. dialogs records every message box and gives
    // scripted answers in order. shell records each URL handed to it.
    DailyWindowOpener opener;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
};

// Without the data host the click shows a single exclamation box naming DATAHOST. Nothing reaches
// Down, even though the sheet is served.
TEST_F(DailyDownloadWindow, WithoutTheDataServerNothingIsFetched) {
    rt::setServerSetting(QString::fromLatin1(kDataHostKey), QString());
    serve(kSheetPath, emergingSheetBytes());
    DailyDataWindow& w = opener.openOn(1031205);
    child<QPushButton>(w, "cmdData")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("DATAHOST")));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_TRUE(QDir(gDownPath).entryList(QDir::Files).isEmpty());
}

TEST_F(DailyDownloadWindow, FridayToTuesdayStopsOnMondayAndQueuesOnce) {
    serve(kSheetPath, emergingSheetBytes());
    // No file is served for 1031207, and 1031205 already sits in Down, so it is queued before the
    // click.
    for (int key : {1031205, 1031206, 1031208, 1031209})
        serveDay(key, makerDay());
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), makerDay());
    int news = 0;
    DailyDataWindow& w = opener.openOn(1031209);
    // Runs while the download is still going, to check which buttons stay enabled at that moment.
    // The count shows it fires once per download, not once per day.
    QObject::connect(&w, &DailyDataWindow::newsPageWanted, [&] {
        // Still downloading: "轉檔" waits, the rest of the window does not.
        ++news;
        EXPECT_TRUE(w.downloading());
        EXPECT_FALSE(child<QPushButton>(w, "cmdTranGo")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(w, "cmdExit")->isEnabled());
    });
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031205.txt")});
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031205"));
    child<QLineEdit>(w, "Text2")->setText(QStringLiteral("1031209"));
    child<QPushButton>(w, "cmdData")->click();
    // Only 1031206 is added. The download stops before 1031208, as the first box asks to finish
    // the earlier days first, and 1031208 is never written.
    EXPECT_EQ(queueItems(w), (QStringList{QStringLiteral("1031205.txt"), QStringLiteral("1031206.txt")}));
    // lblDay shows the number of queued days, here two.
    EXPECT_EQ(child<QLabel>(w, "lblDay")->text(), QStringLiteral("2"));
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("提醒..."));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("請先將上週資料轉完，再繼續下載本週日資料！   "));
    // The rows of the emerging sheets that could not be read, once for the
    // whole download.
    EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("下載"));
    // The same three bad rows of the served sheet are listed for each of the two fetched days,
    // grouped in one box for the whole download.
    EXPECT_EQ(dialogs.boxes[1].text,
              QStringLiteral("下列興櫃行情資料列未加入日資料檔（其餘各列已加入）：\n\n"
                             "1031205 興櫃行情 第 6 行 8-YY：代號「8-YY」不正確\n"
                             "1031205 興櫃行情 第 7 行 6510：第 12 欄「1e400」超出數值範圍\n"
                             "1031205 興櫃行情 第 8 行 6999：有 5 欄，不是已知的格式（應至少 17 欄）\n"
                             "1031206 興櫃行情 第 6 行 8-YY：代號「8-YY」不正確\n"
                             "1031206 興櫃行情 第 7 行 6510：第 12 欄「1e400」超出數值範圍\n"
                             "1031206 興櫃行情 第 8 行 6999：有 5 欄，不是已知的格式（應至少 17 欄）"));
    EXPECT_EQ(dialogs.boxes[2].title, QStringLiteral("下載完畢"));
    EXPECT_EQ(dialogs.boxes[2].icon(), rt::vbInformation);
    EXPECT_EQ(news, 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031208.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Down/1031206-F3.txt")));
    EXPECT_TRUE(child<QPushButton>(w, "cmdTranGo")->isEnabled());
}

// With the bars moved on to 1031205, a Down file for 1031208 no longer stops the range. 1031209 is
// fetched and queued, and no reminder box is shown.
TEST_F(DailyDownloadWindow, MondaysOwnFileDoesNotStopTheWeek) {
    serve(kSheetPath, emergingSheetBytes());
    for (int key : {1031208, 1031209})
        serveDay(key, makerDay());
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031205));
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), makerDay());
    DailyDataWindow& w = opener.openOn(1031209);
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
    child<QPushButton>(w, "cmdData")->click();
    EXPECT_EQ(queueItems(w), (QStringList{QStringLiteral("1031208.txt"), QStringLiteral("1031209.txt")}));
    ASSERT_EQ(dialogs.boxes.size(), 2u); // the sheets' odd rows, then the end
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("下載"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("下載完畢"));
}

// The first day fails its form check, so the later days up to 1031231 are not requested.
TEST_F(DailyDownloadWindow, NothingObtainedSaysSo) {
    // The maker answers with an error page; the days to come are not asked for.
    serve(kSheetPath, emergingSheetBytes());
    QByteArray page = "<html>\r\n";
    while (page.size() <= 60000)
        page += "<p>no data</p>\r\n";
    serveDay(1031205, page);
    DailyDataWindow& w = opener.openOn(1031205);
    child<QLineEdit>(w, "Text2")->setText(QStringLiteral("1031231"));
    child<QPushButton>(w, "cmdData")->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("資料檔錯誤"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("1031205.txt 第 1 行")));
    EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("下載失敗"));
    EXPECT_TRUE(dialogs.boxes[1].text.startsWith(QStringLiteral("可能原因：\r\n\r\n")));
    // The failure hands one address to the shell: the sheet's page on the OTC host, which SetUp
    // points at the plain-HTTP server.
    EXPECT_EQ(shell.urls(), QStringList{server_->httpUrl(QStringLiteral("/web/emergingstock/historical/daily/EMDaily.php?l=zh-tw"))});
    EXPECT_EQ(child<QLabel>(w, "lblDay")->text(), QString());
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 0);
}

// An emerging sheet whose columns changed (a title renamed, a column taken
// out) is refused every day: the user is told so, with what differs, and
// not the causes of a day that never came. When it is all that went wrong,
// the failed download says it.
TEST_F(DailyDownloadWindow, AnEmergingSheetOfChangedColumnsIsSaidAsSuch) {
    // The sheet's text is compared as bytes, so each search and replacement is converted with
    // rt::toCp950 first.
    auto cp = [](const char* s) { return rt::toCp950(QString::fromUtf8(s)); };
    QByteArray sheet = emergingSheetBytes();
    sheet.replace(cp("\"成交量\""), cp("\"成交股數\""));
    QByteArray shorter = emergingSheetBytes(10100); // still a delivered sheet with the cells taken out
    // Removing the title and then the trailing empty cell of every row leaves each line one column
    // short.
    shorter.replace(cp(",\"上市櫃進度\""), QByteArray()).replace(cp(",\"\"\r\n"), cp("\r\n"));
    for (int key : {1031205, 1031206})
        serveDay(key, makerDay());
    const QString changed = QStringLiteral("興櫃行情的欄位已變更，本程式無法讀取，下列日期未下載：\n\n%1 興櫃行情 第 2 行：");
    const struct {
        const char* what;
        QByteArray sheet;
        const char* why;
    } sheets[] = {
        {"a title renamed", sheet, "欄位標題不是已知的格式（第 12 欄「成交股數」應含「成交量」）"},
        {"a column taken out", shorter, "欄位標題有 16 欄，不是已知的格式（應至少 17 欄）"},
    };
    // Each sheet gets a new window, deleted at the end of the iteration, so every case opens
    // fresh.
    for (const auto& c : sheets) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        serve(kSheetPath, c.sheet);
        DailyDataWindow& w = opener.openOn(1031205);
        QTest::mouseClick(child<QPushButton>(w, "cmdData"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("下載失敗"));
        // Only the column change is reported, not the general causes of a failed download.
        EXPECT_EQ(dialogs.last().text, changed.arg(1031205) + QString::fromUtf8(c.why) +
                                           QStringLiteral("\n\n請到<Facebook粉絲團>通知版主！"));
        EXPECT_EQ(queueItems(w), QStringList());
        EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031205.txt")));
        delete &w;
    }
    // The renamed-title sheet stays served for the second part.
    serve(kSheetPath, sheet);

    // A day downloaded before stays queued: the refused day is named on its
    // own, and the download ends as one that has days to convert.
    dialogs.boxes.clear();
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), makerDay());
    DailyDataWindow& again = opener.openOn(1031206);
    child<QLineEdit>(again, "Text1")->setText(QStringLiteral("1031205"));
    QTest::mouseClick(child<QPushButton>(again, "cmdData"), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("下載"));
    const QString why = QStringLiteral("欄位標題不是已知的格式（第 12 欄「成交股數」應含「成交量」）");
    // changed.section(u'\n', 2) drops the heading and the blank line after it, leaving "%1 興櫃行情 第
    // 2 行：". So the second day is listed under the heading already given for the first.
    EXPECT_EQ(dialogs.boxes[0].text, changed.arg(1031205) + why + u'\n' + changed.section(u'\n', 2).arg(1031206) + why);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("下載完畢"));
    // 1031205 stays queued from its earlier Down file even though the sheet was refused, and
    // 1031206 is not added.
    EXPECT_EQ(queueItems(again), QStringList{QStringLiteral("1031205.txt")});
}

// A Text1 value the window cannot take as a day gives a critical box naming it. Both buttons stay
// enabled because no download started.
TEST_F(DailyDownloadWindow, BadDateBoxIsReported) {
    DailyDataWindow& w = opener.openOn(1031205);
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031341"));
    child<QPushButton>(w, "cmdData")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("1031341")));
    EXPECT_TRUE(child<QPushButton>(w, "cmdData")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "cmdTranGo")->isEnabled());
}

TEST_F(DailyDownloadWindow, ADayFileTooSmallToBeWholeIsNamedWithItsReason) {
    // 1031208 is served too small; 1031209 replaces a small file of an
    // earlier try with a whole one.
    serve(kSheetPath, emergingSheetBytes());
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031205));
    serveDay(1031208, makerDay().left(1000));
    serveDay(1031209, makerDay());
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), makerDay().left(700));
    DailyDataWindow& w = opener.openOn(1031209);
    // The short file already in Down is listed as left out when the window opens, before any
    // download.
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031209.txt: 檔案不完整（700 位元組，須大於 50000），未列入待轉資料")});
    child<QPushButton>(w, "cmdData")->click();
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031209.txt")});
    // After the click, 1031209 is whole and queued and drops off the list. 1031208 is now named
    // with the downloaded-file wording and its 1000-byte size.
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031208.txt: 下載的檔案不完整（1000 位元組，須大於 50000），未列入待轉資料")});
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031208.txt")));
}

TEST_F(DailyDownloadWindow, ADayFileCutInALineIsNamedAndNotQueued) {
    serve(kSheetPath, emergingSheetBytes());
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031205));
    // The appended line has no line end, so the file reads as cut in its last line.
    serveDay(1031208, makerDay() + rt::toCp950(QStringLiteral("1101,台泥,30,31,29,30.5,84137,3")));
    DailyDataWindow& w = opener.openOn(1031208);
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031208"));
    QTest::mouseClick(child<QPushButton>(w, "cmdData"), Qt::LeftButton);
    EXPECT_EQ(queueItems(w), QStringList());
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031208.txt: 下載的檔案不完整（最後一行被截斷），未列入待轉資料："
                                                     "1101,台泥,30,31,29,30.5,84137,3")});
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031208.txt")));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("下載失敗"));

    // Cut in transfer.
    dialogs.boxes.clear();
    // The same window is reused, now against a data host that breaks the transfer 5000 bytes
    // short.
    CutShortServer cut(makerDay(), makerDay().size() + 5000);
    rt::setServerSetting(QString::fromLatin1(kDataHostKey), cut.url());
    QTest::mouseClick(child<QPushButton>(w, "cmdData"), Qt::LeftButton);
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031208.txt: 下載的檔案不完整（傳輸中斷），未列入待轉資料")});
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031208.txt")));
}

// A day file that comes out smaller than the whole one already in Down (a
// file cut at a line end reads as whole) replaces it only when the user
// says so; either way the day is queued.
TEST_F(DailyDownloadWindow, AShorterDownloadReplacesADayFileOnlyWhenConfirmed) {
    serve(kSheetPath, emergingSheetBytes());
    serveDay(1031208, makerDay());
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031205));
    // The larger earlier file: the second argument of dayFileBytes gives it more bytes than the
    // fresh download, and the ASSERT_LT below confirms that.
    const QByteArray whole = dayFileBytes({QStringLiteral("0050,台灣50,60,61,59,60.5,9000,5"),
                                           QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                                           QStringLiteral("2330,台積電,500,510,495,505,30000,1")},
                                          60000);
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), whole);
    // The expected fresh bytes come from joining the served maker file with the served sheet.
    const QByteArray fresh = joinEmergingSheet(makerDay(), emergingSheetBytes()).dayFile;
    ASSERT_LT(fresh.size(), whole.size());
    DailyDataWindow& w = opener.openOn(1031208);
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031208"));
    // No first, then Yes. After No the earlier file is kept; after Yes the fresh download replaces
    // it. The day is queued either way.
    for (const int answer : {rt::vbNo, rt::vbYes}) {
        SCOPED_TRACE(answer);
        dialogs.boxes.clear();
        dialogs.answers = {answer};
        QTest::mouseClick(child<QPushButton>(w, "cmdData"), Qt::LeftButton);
        // The question, the sheet's odd rows only when the download is kept
        // (declined, no row of it went into a day file), the end.
        ASSERT_EQ(dialogs.boxes.size(), answer == rt::vbYes ? 3u : 2u);
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("下載"));
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("1031208.txt：新下載的檔案（%1 位元組）比已下載的（%2 位元組）小，可能不完整。"
                                                        "\n\n要以新下載的檔案取代嗎？")
                                             .arg(fresh.size())
                                             .arg(whole.size()));
        EXPECT_EQ(dialogs.boxes[0].buttons(), rt::vbYesNo);
        // 否 must be the default button, so Enter keeps the larger file.
        EXPECT_TRUE(dialogs.boxes[0].style & rt::vbDefaultButton2) << "否 is the default: Enter keeps the larger file";
        if (answer == rt::vbYes) {
            EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("下載"));
            EXPECT_TRUE(dialogs.boxes[1].text.startsWith(QStringLiteral("下列興櫃行情資料列未加入日資料檔")));
        }
        EXPECT_EQ(dialogs.last().title, QStringLiteral("下載完畢"));
        EXPECT_EQ(folder.readBytes(QStringLiteral("Down/1031208.txt")), answer == rt::vbYes ? fresh : whole);
        EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
    }
    // Checked after the second, accepted pass: the -F3 file holds the rows of the sheet served in
    // this test.
    EXPECT_EQ(folder.readText(QStringLiteral("Down/1031208-F3.txt")),
              (QStringList{QStringLiteral("6508,80000000"), QStringLiteral("7402,15000000")}));
}

// What the user sees of an answer past the limit: the day named under
// "未轉入" with the reason, nothing queued, and nothing of it in Down.
TEST_F(DailyDownloadWindow, AnAnswerPastTheLimitIsNamed) {
    // Built the same way as in the non-window test, so it always goes past kDayFileMaxBytes.
    const QByteArray huge = makerDay() + QByteArray(kDayFileMaxBytes, ' ') + "\r\n";
    const struct {
        const char* what;
        bool sheet; // the emerging sheet too large, else the day file
        QString named;
    } cases[] = {
        {"day file", false,
         QStringLiteral("1031208.txt: 下載的檔案不完整（伺服器傳回的資料超過 8 MB 的上限，已中止下載），未列入待轉資料")},
        {"emerging sheet", true,
         QStringLiteral("1031208.txt: 下載的檔案不完整（興櫃行情：伺服器傳回的資料超過 8 MB 的上限，已中止下載），未列入待轉資料")},
    };
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(5, 1031205));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        // The oversize body is served as either the sheet or the day file, and the other one is
        // served normally.
        serve(kSheetPath, c.sheet ? huge : emergingSheetBytes());
        serveDay(1031208, c.sheet ? makerDay() : huge);
        DailyDataWindow& w = opener.openOn(1031208);
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031208"));
        QTest::mouseClick(child<QPushButton>(w, "cmdData"), Qt::LeftButton);
        EXPECT_EQ(queueItems(w), QStringList());
        EXPECT_EQ(leftOut(w), QStringList{c.named});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("下載失敗"));
        EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031208.txt")));
        // otc.txt appears only when the sheet was accepted. A refused oversize sheet leaves none.
        EXPECT_EQ(folder.exists(QStringLiteral("Down/otc.txt")), !c.sheet);
        delete &w;
    }
}

} // namespace
