#include "runtime/ui/web_pages.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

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
    if ((scheme == u"http" || scheme == u"https") && url.host().isEmpty())
        return {};
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

void OpenWeb(QString& address) {
    address = address.trimmed();
    OpenChrome(address);
}

bool OpenChrome(const QString& address) {
    const QString url = safeAddress(address);
    if (url.isEmpty() && !address.trimmed().isEmpty())
        return false;
    bool started = false;
    const QString browser = serverSetting(QStringLiteral("BROWSER")).trimmed();
    if (!browser.isEmpty()) {
        const QString program = findProgram({browser});
        started = !program.isEmpty() && startProgram(program, url.isEmpty() ? QStringList() : QStringList{url});
    } else {
        if (url.isEmpty())
            return false;
        started = openUrl(url);
    }
    if (!started)
        MsgBox(QStringLiteral("找不到可用的瀏覽器，請在 INI\\Server.ini 的 BROWSER 指定瀏覽器程式   "));
    return started;
}

} // namespace rt
