#include "runtime/ui/mail.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

#include <QUrl>

QString feedbackMailto() {
    const QString to = rt::serverSetting(QStringLiteral("FEEDBACK")).trimmed();
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(to, "@")) +
           QStringLiteral("?Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("關於Lunvara～"))) +
           QStringLiteral("&Body=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("我的問題或建議：")));
}

void SendMail() { rt::openUrl(feedbackMailto()); }
