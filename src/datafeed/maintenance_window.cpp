/*
 * Gives the maintenance windows their common frame, fixed size and font, and turns a command away
 * when another already holds the store's write guard.
 */
#include "datafeed/maintenance_window.h"
#include "runtime/dialogs.h"
#include "runtime/store_guard.h"
#include "runtime/ui/graphics.h"

#include <QFontDatabase>
#include <QWidget>

void setUpMaintenanceWindow(QWidget* w, const char* name, const QString& caption, double width, double height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setWindowTitle(caption);
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Width and height come in twips and become pixels; the window cannot be resized.
    w->setFixedSize(rt::toPixels(width), rt::toPixels(height));
    // The first installed family is taken; the CJK fallback applies only when neither is present,
    // and with no family at all the default font stays.
    for (const char* family : {"新細明體", "PMingLiU"}) {
        const QString f = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(f)) {
            w->setFont(QFont(f));
            return;
        }
    }
    const QString cjk = rt::cjkFontFamily();
    if (!cjk.isEmpty())
        w->setFont(QFont(cjk));
}

bool refuseWhenBusy(const rt::StoreWriteGuard& guard, const QString& title) {
    if (guard.owns())
        return false;
    rt::MsgBox(QStringLiteral("「%1」正在更新資料，請稍後再試！  ").arg(rt::StoreWriteGuard::holder()), rt::vbExclamation,
               title);
    return true;
}
