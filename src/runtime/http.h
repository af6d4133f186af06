#pragma once
// Synchronous HTTP(S) fetch on libcurl: certificate verification on, no proxy
// from the environment, connect and total timeouts, and a size limit. It blocks
// the caller until the transfer ends, as the transfer controls the program was
// designed around.
#include <QByteArray>
#include <QString>

namespace rt {

// The largest web page or list taken; a caller fetching something that is
// larger by nature sets its own limit.
inline constexpr qint64 kPageMaxBytes = qint64(16) << 20;

struct HttpOptions {
    long connectTimeoutSec = 15;
    long totalTimeoutSec = 120;
    // An answer larger than this is refused (tooLarge) as soon as it is
    // announced or its bytes pass the limit: it is never held whole, so a
    // server sending without end cannot exhaust the memory or the disk.
    qint64 maxBytes = kPageMaxBytes;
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
    bool tooLarge = false;    // the answer was larger than maxBytes: refused, body empty
    bool ok() const { return transferred && status >= 200 && status < 300; }
};

HttpResult httpGet(const QString& url, const HttpOptions& opt = {});

// Downloads into `path`: the answer streams into the temporary beside it
// (path and kTempSuffix) and replaces the file only when it came whole with a
// 2xx status within maxBytes. Returns false and sets *error on failure (the
// file then stays as it was); *tooLarge tells a refusal for the size.
bool downloadToFile(const QString& url, const QString& path, QString* error = nullptr, const HttpOptions& opt = {},
                    bool* tooLarge = nullptr);

// "伺服器傳回的資料超過 8 MB 的上限，已中止下載": the text of a refusal for the size.
QString tooLargeText(qint64 maxBytes);

// Default options used by the program (a test may point caFile at its own CA).
HttpOptions& defaultHttpOptions();

} // namespace rt
