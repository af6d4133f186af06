#pragma once
// Synchronous HTTP(S) fetch on libcurl: certificate verification on, no proxy
// from the environment, connect and total timeouts. It blocks the caller until
// the transfer ends, as the transfer controls the program was designed around.
#include <QByteArray>
#include <QString>

namespace rt {

struct HttpOptions {
    long connectTimeoutSec = 15;
    long totalTimeoutSec = 120;
    // Extra CA bundle to trust besides the system's (tests point it at their
    // own certificate); empty for the system store only.
    QString caFile;
};

// Why a transfer brought no answer, for messages that name the reason.
enum class NoAnswer { None, HostNotFound, CannotConnect, TimedOut, SecureChannel, Other };

struct HttpResult {
    bool transferred = false; // the server answered (any status)
    NoAnswer noAnswer = NoAnswer::None;
    long status = 0;          // HTTP status, 0 when no answer
    QByteArray body;
    QString error;            // curl's text when the transfer failed
    bool cutShort = false;    // the answer ended before the length it announced
    bool ok() const { return transferred && status >= 200 && status < 300; }
};

HttpResult httpGet(const QString& url, const HttpOptions& opt = {});

// Downloads into `path` (replaced atomically, only on a 2xx answer).
// Returns false and sets *error on failure.
bool downloadToFile(const QString& url, const QString& path, QString* error = nullptr, const HttpOptions& opt = {});

// Default options used by the program (a test may point caFile at its own CA).
HttpOptions& defaultHttpOptions();

} // namespace rt
