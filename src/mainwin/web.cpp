#include "mainwin/web.h"
#include "core/app_hooks.h"
#include "mainwin/links.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

#include <QUrl>

int16_t gPageDone = 0;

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
    const QString browser = rt::serverSetting(QStringLiteral("BROWSER")).trimmed();
    if (!browser.isEmpty()) {
        const QString program = rt::findProgram({browser});
        started = !program.isEmpty() && rt::startProgram(program, url.isEmpty() ? QStringList() : QStringList{url});
    } else {
        if (url.isEmpty())
            return false;
        started = rt::openUrl(url);
    }
    if (!started)
        rt::MsgBox(QStringLiteral("找不到可用的瀏覽器，請在 INI\\Server.ini 的 BROWSER 指定瀏覽器程式   "));
    return started;
}

void SendMail() { rt::openUrl(feedbackMailto()); }

void installWebHooks() {
    gOpenWeb = [](QString& address) { OpenWeb(address); };
    gSendMail = [] { SendMail(); };
    gMainPageDone = [] { return gPageDone != 0; };
}
