#include "chartwin/box_stats.h"
#include "chart/colors.h"
#include "chartwin/readout.h"
#include "core/sound_figures.h"
#include "indicators/series.h"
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
    s.values[0] = rocDateDigits(bars[a]);
    s.values[1] = rocDateDigits(bars[b]);

    // Each figure from the bars in the box that give it sound (a damaged
    // bar costs only its own share): the averages over those bars, the
    // changes from the first of them to the last. A figure no bar gives
    // reads as a dash.
    const auto change = [&](float BarRecord::*field, double scale) -> QString {
        int from = 0, to = 0;
        for (int k = a; k <= b; ++k)
            if (soundFigure(ind::barField(bars[k], field))) {
                from = from ? from : k;
                to = k;
            }
        if (!from)
            return kMissingFigure;
        const double v = (double(ind::barField(bars[to], field)) - ind::barField(bars[from], field)) * scale;
        return rt::Format(v, u"#,###");
    };
    s.values[5] = change(&BarRecord::MarginBal, listedIndex ? 1000 : 1);
    s.values[6] = change(&BarRecord::ShortBal, listedIndex ? 100 : 1);
    s.values[7] = change(&BarRecord::ForeignHold, 1);
    s.marginSign = signOf(s.values[5]);
    s.shortSign = signOf(s.values[6]);
    s.foreignSign = signOf(s.values[7]);

    double closes = 0, volume = 0;
    int priced = 0, volumes = 0;
    s.highest = 0;
    s.lowest = 50000;
    for (int k = a; k <= b; ++k) {
        const BarRecord bar = bars[k];
        if (soundPrices(bar)) {
            closes += bar.Close;
            s.highest = std::max(s.highest, float(bar.High));
            s.lowest = std::min(s.lowest, float(bar.Low));
            ++priced;
        }
        if (soundFigure(bar.Volume)) {
            volume += bar.Volume;
            ++volumes;
        }
    }
    s.values[2] = priced ? rt::Format(closes / priced, u"#.#0") : kMissingFigure;
    s.values[3] = volumes ? rt::Format(volume, u"#,###") : kMissingFigure;
    s.values[4] = volumes ? rt::Format(volume / volumes, u"#,###") : kMissingFigure;

    static const QString names[6] = {QStringLiteral("均價"), QStringLiteral("總量"), QStringLiteral("均量"),
                                     QStringLiteral("資△"), QStringLiteral("券△"), QStringLiteral("外△")};
    s.printed << QStringLiteral("區間: ") + s.caption
              << QStringLiteral("日期: ") + s.values[0].right(4) + QLatin1Char('-') + s.values[1].right(4)
              << QStringLiteral("最高:") + (priced ? rt::StrSingle(s.highest) : u' ' + kMissingFigure)
              << QStringLiteral("最低:") + (priced ? rt::StrSingle(s.lowest) : u' ' + kMissingFigure);
    for (int i = 1; i <= 6; ++i) {
        // A value is printed as plain digits, an empty one as 0.
        QString& shown = s.values[size_t(i + 1)];
        if (shown.isEmpty())
            shown = QStringLiteral("0");
        // The grouping commas are dropped before reading, so 1,234 prints
        // 1234. A figure no bar gives stays a dash: read as a number it
        // would print as 0.
        QString digits = shown;
        digits.remove(QLatin1Char(','));
        s.printed << names[i - 1] + QStringLiteral(": ") +
                         (shown == kMissingFigure ? shown : rt::DoubleText(rt::Val(digits)));
    }
    return s;
}
