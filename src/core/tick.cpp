#include "core/tick.h"
#include "core/barfile.h"
#include "core/paths.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

namespace {
float num(const QString& s) { return float(rt::Val(s)); }
} // namespace

float RoundToTick(float price) {
    QString t = rt::SingleText(price);
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0 || t.contains(u'E'))
        return price;
    if (price < 0)
        return 0;
    const QString ip = t.left(dot);
    const QString dec = t.mid(dot + 1);
    if (price <= 9.99f) {
        const QString d = dec + QStringLiteral("00");
        const float cut = num(ip + u'.' + d.left(2));
        const float rem = num(QStringLiteral("0.00") + d.mid(2));
        return rem > 0.004f ? cut + 0.01f : cut;
    }
    if (price <= 99.99f) {
        const float cut = num(ip + u'.' + dec.left(1));
        const float rem = num(QStringLiteral("0.0") + dec.mid(1));
        const bool band2 = price <= 49.99f;
        const float tick = band2 ? 0.05f : 0.1f;
        return rem > (band2 ? 0.02f : 0.04f) ? cut + tick : cut;
    }
    if (price <= 499.99f) {
        float f = num(QStringLiteral("0.") + dec);
        float h = 0;
        if (f > 0.5f) {
            f -= 0.5f;
            h = 0.5f;
        }
        return f > 0.2f ? num(ip) + h + 0.5f : num(ip) + h;
    }
    if (price <= 999.99f) {
        const float rem = num(QStringLiteral("0.") + dec);
        return rem > 0.4f ? num(ip) + 1 : num(ip);
    }
    const float cut = num(ip.left(ip.size() - 1)) * 10;
    const float rem = num(ip.right(1) + u'.' + dec);
    return rem > 2 ? cut + 5 : cut;
}

BarRecord GetOver(const QString& code) {
    QString path;
    try {
        path = barFilePath(code, 1);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("GetOver"));
        return {};
    }
    if (!rt::fileExists(path)) {
        rt::MsgBox(path + QStringLiteral(" 檔案不存在！   "), rt::vbExclamation, QStringLiteral("GetOver"));
        return {};
    }
    try {
        BarFile f(path);
        const BarFileHeader h = f.header();
        if (h.count < 1)
            rt::raise(rt::ErrInputPastEnd);
        return f.record(h.newest);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("GetOver"));
        return {};
    }
}
