/*
 * Builds a mailto address from the FEEDBACK server setting and hands it to the shell's openUrl.
 * When the setting is empty, or no mail program opens, SendMail warns the user instead.
 */
#include "runtime/ui/mail.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"

#include <QUrl>

QString feedbackMailto() {
    // Encoding everything but '@' keeps a stray '?' or '&' in the setting from ending the address
    // early.
    const QString to = rt::serverSetting(QStringLiteral("FEEDBACK")).trimmed();
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(to, "@")) +
           QStringLiteral("?Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("關於Lunvara～"))) +
           QStringLiteral("&Body=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("我的問題或建議：")));
}

void SendMail() {
    const QString to = rt::serverSetting(QStringLiteral("FEEDBACK")).trimmed();
    // Checked before building the address, since an empty setting would give a mailto with no
    // recipient.
    if (to.isEmpty()) {
        rt::MsgBox(QStringLiteral("尚未設定意見信箱：請在 %1 設定 FEEDBACK   ").arg(rt::serverSettingsFileName()),
                   rt::vbExclamation);
        return;
    }
    if (!rt::openUrl(feedbackMailto()))
        rt::MsgBox(QStringLiteral("無法開啟郵件程式：電腦上沒有設定預設的郵件程式。\n"
                                  "問題或建議請寄到：%1   ")
                       .arg(to),
                   rt::vbExclamation);
}
