#include "runtime/http.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <functional>

namespace rt {

namespace {

void initCurlOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// Where the bytes of an answer go: each piece is handed on as it arrives,
// and past the limit the transfer stops.
struct Sink {
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool over = false;
    std::function<bool(const char*, size_t)> take; // false: the piece could not be kept
};

size_t takePiece(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->received + qint64(n) > sink->maxBytes) {
        sink->over = true;
        return 0; // ends the transfer with a write error
    }
    sink->received += qint64(n);
    return sink->take(data, n) ? n : 0;
}

// Only plain web transfers: a redirect must not lead to file:, ftp: or others.
void restrictProtocols(CURL* h) {
#if LIBCURL_VERSION_NUM >= 0x075500 // 7.85
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
}

NoAnswer noAnswerOf(CURLcode rc) {
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NoAnswer::HostNotFound;
    case CURLE_COULDNT_CONNECT: return NoAnswer::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return NoAnswer::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return NoAnswer::SecureChannel;
    default: return NoAnswer::Other;
    }
}

// Runs one transfer into the sink; the result carries no body.
HttpResult transfer(const QString& url, const HttpOptions& opt, Sink& sink) {
    initCurlOnce();
    HttpResult r;
    CURL* h = curl_easy_init();
    if (!h) {
        r.error = QStringLiteral("curl_easy_init failed");
        r.noAnswer = NoAnswer::Other;
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    const QByteArray ca = opt.caFile.toLocal8Bit();
    sink.maxBytes = std::max<qint64>(opt.maxBytes, 0);

    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // ignore *_proxy from the environment
    restrictProtocols(h);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, opt.connectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, opt.totalTimeoutSec);
    // An answer that announces more than the limit is refused before its body.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, takePiece);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    if (rc == CURLE_OK) {
        r.transferred = true;
    } else {
        r.tooLarge = sink.over || rc == CURLE_FILESIZE_EXCEEDED;
        r.error = r.tooLarge ? tooLargeText(sink.maxBytes)
                             : QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        r.cutShort = rc == CURLE_PARTIAL_FILE;
        r.noAnswer = noAnswerOf(rc);
        // A reply cut short or refused is no answer: keep neither its status
        // nor its partial body.
        r.status = 0;
    }
    curl_easy_cleanup(h);
    return r;
}

} // namespace

QString tooLargeText(qint64 maxBytes) {
    const QString limit = maxBytes >= (qint64(1) << 20) ? QStringLiteral("%1 MB").arg(maxBytes >> 20)
                                                        : QStringLiteral("%1 位元組").arg(maxBytes);
    return QStringLiteral("伺服器傳回的資料超過 %1 的上限，已中止下載").arg(limit);
}

HttpResult httpGet(const QString& url, const HttpOptions& opt) {
    QByteArray body;
    Sink sink;
    sink.take = [&](const char* data, size_t n) {
        body.append(data, qsizetype(n));
        return true;
    };
    HttpResult r = transfer(url, opt, sink);
    if (r.transferred)
        r.body = std::move(body);
    return r;
}

bool downloadToFile(const QString& url, const QString& path, QString* error, const HttpOptions& opt,
                    bool* tooLarge) {
    // The answer goes to the temporary that an interrupted replacement of
    // the file would leave (start-up removes it), and replaces the file by a
    // rename only when it came whole.
    const QString temp = path + QLatin1String(kTempSuffix);
    QString err;
    bool over = false;
    try {
        QFile::remove(temp);
        RecordFile out(temp, 1, RecordFile::ReadWriteCreate);
        qint64 written = 0;
        QString writeError;
        Sink sink;
        sink.take = [&](const char* data, size_t n) {
            try {
                out.write(int(written + 1), data, int(n));
            } catch (const Failure& f) {
                writeError = f.description();
                return false;
            }
            written += qint64(n);
            return true;
        };
        const HttpResult r = transfer(url, opt, sink);
        out.close();
        over = r.tooLarge;
        if (!writeError.isEmpty())
            err = writeError;
        else if (!r.transferred)
            err = r.error;
        else if (!r.ok())
            err = QStringLiteral("HTTP %1").arg(r.status);
        else if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            raiseFor(ErrPathFileAccess, path);
        else
            return true;
    } catch (const Failure& f) {
        err = f.description();
    }
    QFile::remove(temp);
    if (error)
        *error = err;
    if (tooLarge)
        *tooLarge = over;
    return false;
}

HttpOptions& defaultHttpOptions() {
    static HttpOptions options;
    return options;
}

} // namespace rt
