#include "runtime/files.h"
#include "runtime/http.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port on 127.0.0.1 that nothing listens on: bound by the OS, then released.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class HttpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<QTemporaryDir>();
        // Binary content with NULs and line ends that must come back byte for byte.
        body_ = QByteArray("line1\r\nline2\n\0\x01\xff", 16).repeated(5000);
        rt::writeAtomic(root_->filePath("data.bin"), body_);
        server_ = std::make_unique<TestServer>(root_->path());
    }
    static void TearDownTestSuite() {
        server_.reset();
        root_.reset();
    }
    void SetUp() override { ASSERT_TRUE(server_->started()) << server_->errorText().toStdString(); }

    static rt::HttpOptions trusting() {
        rt::HttpOptions o;
        o.connectTimeoutSec = 5;
        o.totalTimeoutSec = 20;
        o.caFile = server_->caFile();
        return o;
    }

    static inline std::unique_ptr<QTemporaryDir> root_;
    static inline std::unique_ptr<TestServer> server_;
    static inline QByteArray body_;
};

TEST_F(HttpTest, FetchesOverHttpAndHttps) {
    for (const QString& url : {server_->httpUrl("/data.bin"), server_->httpsUrl("/data.bin")}) {
        SCOPED_TRACE(url.toStdString());
        const rt::HttpResult r = rt::httpGet(url, trusting());
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, body_);
        EXPECT_TRUE(r.error.isEmpty());
    }
}

TEST_F(HttpTest, ErrorStatusIsAnAnswerButNotOk) {
    for (const QString& url : {server_->httpUrl("/status/404"), server_->httpsUrl("/status/500"),
                               server_->httpUrl("/missing.txt")}) {
        SCOPED_TRACE(url.toStdString());
        const rt::HttpResult r = rt::httpGet(url, trusting());
        EXPECT_TRUE(r.transferred) << r.error.toStdString();
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, url.endsWith("500") ? 500 : 404);
    }
}

TEST_F(HttpTest, RefusedConnectionIsNoAnswer) {
    const rt::HttpResult r =
        rt::httpGet(QStringLiteral("http://127.0.0.1:%1/data.bin").arg(closedPort()), trusting());
    EXPECT_FALSE(r.transferred);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(HttpTest, TotalTimeoutEndsASilentServer) {
    rt::HttpOptions o = trusting();
    o.totalTimeoutSec = 2;
    QElapsedTimer t;
    t.start();
    const rt::HttpResult r = rt::httpGet(server_->httpUrl("/hang"), o);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(r.transferred);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(HttpTest, UntrustedCertificateIsRefused) {
    rt::HttpOptions o = trusting();
    o.caFile.clear(); // the system store does not know the test certificate
    const rt::HttpResult r = rt::httpGet(server_->httpsUrl("/data.bin"), o);
    EXPECT_FALSE(r.transferred);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToWebAddresses) {
    const auto via = [](const QString& target) {
        return server_->httpUrl("/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    };
    const rt::HttpResult web = rt::httpGet(via(server_->httpsUrl("/data.bin")), trusting());
    EXPECT_TRUE(web.ok()) << web.error.toStdString();
    EXPECT_EQ(web.body, body_);

    // A server must not be able to make the program read local files.
    const rt::HttpResult local = rt::httpGet(via("file://" + root_->filePath("data.bin")), trusting());
    EXPECT_FALSE(local.ok());
    EXPECT_TRUE(local.body.isEmpty());
}

TEST_F(HttpTest, DownloadWritesOnlyOnSuccess) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    rt::writeAtomic(path, "old");

    QString error = "unchanged";
    EXPECT_FALSE(rt::downloadToFile(server_->httpUrl("/status/404"), path, &error, trusting()));
    EXPECT_EQ(error, "HTTP 404");
    EXPECT_EQ(rt::readAll(path), "old");

    error.clear();
    EXPECT_FALSE(rt::downloadToFile(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()), path, &error,
                                    trusting()));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, "HTTP 0");
    EXPECT_EQ(rt::readAll(path), "old");

    error = "unchanged";
    EXPECT_TRUE(rt::downloadToFile(server_->httpsUrl("/data.bin"), path, &error, trusting()));
    EXPECT_EQ(rt::readAll(path), body_);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"}); // no temp file left
}

// An answer past its limit is refused while it comes, whether or not it
// announces its length: nothing of it is kept, in memory or on disk, and the
// file it was to replace stays. An answer of exactly the limit is taken.
TEST_F(HttpTest, AnswerPastTheLimitIsRefusedWithoutBeingHeld) {
    QTemporaryDir dir;
    const QString path = dir.filePath("day.txt");
    rt::HttpOptions o = trusting();
    o.maxBytes = 1 << 20;
    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        {"/big/67108864", true},              // 64 MB announced: refused before its body
        {"/big/67108864?unannounced", true},  // 64 MB without a length: stopped past 1 MB
        {"/big/1048577?unannounced", true},   // one byte too many
        {"/big/1048576", false},              // exactly the limit
        {"/big/1048576?unannounced", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString url = server_->httpUrl(QString::fromLatin1(c.path));
        const rt::HttpResult r = rt::httpGet(url, o);
        EXPECT_EQ(r.tooLarge, c.refused);
        EXPECT_EQ(r.ok(), !c.refused) << r.error.toStdString();
        EXPECT_EQ(r.body.size(), c.refused ? 0 : 1 << 20);
        EXPECT_EQ(r.error, c.refused ? QStringLiteral("伺服器傳回的資料超過 1 MB 的上限，已中止下載") : QString());

        rt::writeAtomic(path, "old");
        QString error;
        bool tooLarge = !c.refused;
        EXPECT_EQ(rt::downloadToFile(url, path, &error, o, &tooLarge), !c.refused);
        EXPECT_EQ(rt::fileLength(path), c.refused ? 3 : 1 << 20);
        if (c.refused) {
            EXPECT_TRUE(tooLarge);
            EXPECT_EQ(error, r.error);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"day.txt"}); // no temporary left
    }
    // A download whose temporary cannot be written says why and keeps the file.
    QDir().mkpath(path + QLatin1String(rt::kTempSuffix));
    QString error;
    EXPECT_FALSE(rt::downloadToFile(server_->httpUrl("/data.bin"), path, &error, o));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(rt::fileLength(path), 1 << 20);
}

} // namespace
