#include "runtime/http.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <curl/curl.h>

namespace rt {

namespace {

void initCurlOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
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

} // namespace

HttpResult httpGet(const QString& url, const HttpOptions& opt) {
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
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    if (rc == CURLE_OK) {
        r.transferred = true;
    } else {
        r.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        r.cutShort = rc == CURLE_PARTIAL_FILE;
        r.noAnswer = noAnswerOf(rc);
        // A reply cut short is no answer: keep neither its status nor its partial body.
        r.status = 0;
        r.body.clear();
    }
    curl_easy_cleanup(h);
    return r;
}

bool downloadToFile(const QString& url, const QString& path, QString* error, const HttpOptions& opt) {
    const HttpResult r = httpGet(url, opt);
    QString err;
    if (!r.transferred) {
        err = r.error;
    } else if (!r.ok()) {
        err = QStringLiteral("HTTP %1").arg(r.status);
    } else {
        try {
            writeAtomic(path, r.body);
            return true;
        } catch (const Failure& f) {
            err = f.description();
        }
    }
    if (error)
        *error = err;
    return false;
}

HttpOptions& defaultHttpOptions() {
    static HttpOptions options;
    return options;
}

} // namespace rt
