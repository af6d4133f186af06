#pragma once
// Runs tests/fixtures/testserver.py: a local HTTP and HTTPS server on
// 127.0.0.1 over a folder. Header-only so that test programs which link only
// the run-time library can use it.
//
//   TestServer s(dir);               // serves dir; ASSERT_TRUE(s.started()) << s.errorText();
//   s.httpUrl("/a.txt")              // "http://127.0.0.1:<port>/a.txt"
//   s.httpsUrl("/status/404")        // "https://127.0.0.1:<port>/status/404"
//   s.caFile()                       // the server's self-signed certificate
//
// Besides the files: /status/<code>, /hang (30 s of silence), /slow/<ms>,
// /redirect?to=<url>.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifndef LUNVARA_FIXTURES
#error "LUNVARA_FIXTURES must name the tests/fixtures folder"
#endif

class TestServer {
public:
    explicit TestServer(const QString& root, int startTimeoutMs = 30000) {
        if (!certDir_.isValid()) {
            error_ = QStringLiteral("no temporary folder for the certificate");
            return;
        }
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(QStringLiteral("python3"),
                    {QStringLiteral(LUNVARA_FIXTURES "/testserver.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--certdir"), certDir_.path()});
        if (!proc_.waitForStarted(startTimeoutMs)) {
            error_ = proc_.errorString();
            return;
        }
        // The first line is "PORTS <http> <https>" once both sockets listen.
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(startTimeoutMs))
                break;
            line += proc_.readLine();
        }
        const QStringList parts = QString::fromLatin1(line).trimmed().split(u' ');
        if (parts.size() == 3 && parts[0] == u"PORTS") {
            httpPort_ = parts[1].toInt();
            httpsPort_ = parts[2].toInt();
        }
        if (!started())
            error_ = QStringLiteral("test server did not start: ") + QString::fromLocal8Bit(line) +
                     QString::fromLocal8Bit(proc_.readAllStandardError());
    }

    ~TestServer() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool started() const { return httpPort_ > 0 && httpsPort_ > 0; }
    const QString& errorText() const { return error_; }
    int httpPort() const { return httpPort_; }
    int httpsPort() const { return httpsPort_; }

    // `path` starts with '/'.
    QString httpUrl(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort_).arg(path);
    }
    QString httpsUrl(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(httpsPort_).arg(path);
    }
    QString caFile() const { return certDir_.filePath(QStringLiteral("cert.pem")); }

private:
    QTemporaryDir certDir_;
    QProcess proc_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    QString error_;
};
