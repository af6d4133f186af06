#include "chartwin/box_stats.h"
#include "chartwin/readout.h"
#include "core/globals.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <algorithm>

namespace {

int signOf(const QString& shown) {
    const double v = rt::Val(shown);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

BoxStats boxStats(const BarRecord* bars, int count, int a, int b, bool listedIndex) {
    BoxStats s;
    const int cap = std::min<int>(count, gMaxBars);
    a = std::clamp(a, 1, std::max(1, cap));
    b = std::clamp(b, 1, std::max(1, cap));
    if (b < a)
        std::swap(a, b);
    s.first = a;
    s.last = b;
    s.days = b - a + 1;
    s.caption = QString::number(s.days) + QStringLiteral("天");
    const BarRecord& first = bars[a];
    const BarRecord& last = bars[b];
    s.values[0] = rocDateDigits(first);
    s.values[1] = rocDateDigits(last);

    double margin = double(last.MarginBal) - first.MarginBal;
    double shorts = double(last.ShortBal) - first.ShortBal;
    if (listedIndex) {
        margin *= 1000;
        shorts *= 100;
    }
    s.values[5] = rt::Format(margin, u"#,###");
    s.values[6] = rt::Format(shorts, u"#,###");
    s.values[7] = rt::Format(double(last.ForeignHold) - first.ForeignHold, u"#,###");
    s.marginSign = signOf(s.values[5]);
    s.shortSign = signOf(s.values[6]);
    s.foreignSign = signOf(s.values[7]);

    double closes = 0, volume = 0;
    s.highest = 0;
    s.lowest = 50000;
    for (int k = a; k <= b; ++k) {
        closes += bars[k].Close;
        volume += bars[k].Volume;
        s.highest = std::max(s.highest, float(bars[k].High));
        s.lowest = std::min(s.lowest, float(bars[k].Low));
    }
    s.values[2] = rt::Format(closes / s.days, u"#.#0");
    s.values[3] = rt::Format(volume, u"#,###");
    s.values[4] = rt::Format(volume / s.days, u"#,###");

    static const QString names[6] = {QStringLiteral("均價"), QStringLiteral("總量"), QStringLiteral("均量"),
                                     QStringLiteral("資△"), QStringLiteral("券△"), QStringLiteral("外△")};
    s.printed << QStringLiteral("區間: ") + s.caption
              << QStringLiteral("日期: ") + s.values[0].right(4) + QLatin1Char('-') + s.values[1].right(4)
              << QStringLiteral("最高:") + rt::StrSingle(s.highest)
              << QStringLiteral("最低:") + rt::StrSingle(s.lowest);
    for (int i = 1; i <= 6; ++i) {
        // A value is printed as plain digits, an empty one as 0.
        QString& shown = s.values[size_t(i + 1)];
        if (shown.isEmpty())
            shown = QStringLiteral("0");
        // The grouping commas are dropped before reading, so 1,234 prints
        // 1234. A figure that could not be formed (a damaged bar's endless
        // sum) stays as it is, for the pane to leave out: read as a number
        // it would print as 0.
        QString digits = shown;
        digits.remove(QLatin1Char(','));
        s.printed << names[i - 1] + QStringLiteral(": ") +
                         (rt::holdsNoFigure(digits) ? digits : rt::DoubleText(rt::Val(digits)));
    }
    return s;
}
