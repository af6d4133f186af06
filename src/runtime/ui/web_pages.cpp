/*
 * Checks addresses and opens them in a browser: the program named by the BROWSER server setting,
 * started with the URL as its only argument, or else the desktop's handler through openUrl. A
 * blank request passes about:blank to a named browser, but a temporary empty local page to the
 * desktop.
 */
#include "runtime/ui/web_pages.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace rt {

QString safeAddress(const QString& address) {
    const QString a = address.trimmed();
    if (a.isEmpty() || a.startsWith(u'-'))
        return {};
    const QUrl url(a);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"file" && scheme != u"mailto"))
        return {};
    // An address such as "http:foo" parses as valid yet names no host, so it is refused.
    if ((scheme == u"http" || scheme == u"https") && url.host().isEmpty())
        return {};
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

void OpenWeb(QString& address) {
    address = address.trimmed();
    OpenChrome(address);
}

namespace {

// The desktop hands only addresses of its own kinds to the browser, and
// "about:blank" is none of them: an empty local page stands for it.
QString blankPageUrl() {
    const QString path = QDir::temp().filePath(QStringLiteral("lunvara-blank.html"));
    // Written once and reused; if the write fails, the file's URL is still returned.
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head><body></body></html>\n");
    }
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

bool OpenChrome(const QString& address) {
    // An empty address and about:blank both count as blank and skip the address check.
    const bool blank = address.trimmed().isEmpty() || address.trimmed() == QLatin1String(kBlankPage);
    const QString url = blank ? QString() : safeAddress(address);
    if (!blank && url.isEmpty()) {
        MsgBox(QStringLiteral("這個網址無法開啟：%1\n只開啟 http、https、file 與 mailto 的網址。   ").arg(address.trimmed()),
               vbExclamation);
        return false;
    }
    bool started = false;
    const QString browser = serverSetting(QStringLiteral("BROWSER")).trimmed();
    if (!browser.isEmpty()) {
        // A name not found on PATH counts as no browser started.
        const QString program = findProgram({browser});
        started = !program.isEmpty() && startProgram(program, {blank ? QString::fromLatin1(kBlankPage) : url});
    } else {
        started = openUrl(blank ? blankPageUrl() : url);
    }
    if (!started)
        MsgBox(QStringLiteral("找不到可用的瀏覽器，請在 %1 的 BROWSER 指定瀏覽器程式   ").arg(serverSettingsFileName()));
    return started;
}

} // namespace rt
