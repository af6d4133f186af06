#include "chartwin/volume_profile.h"

#include "chart/colors.h"
#include "core/sound_figures.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The first bin, from the lowest, whose edges hold the price (a price on an
// edge goes to the lower bin); prices beyond the ends go to the end bins.
int binOf(const std::array<float, 26>& e, float price) {
    if (price <= e[1])
        return 0;
    const auto it = std::lower_bound(e.begin() + 1, e.end(), price); // first edge >= price
    if (it == e.end())
        return 24;
    return int(it - e.begin()) - 1;
}

} // namespace

bool countsInProfile(const BarRecord& b) {
    return soundPrices(b) && soundFigure(b.Volume);
}

ProfileRange profileRange(const BarRecord* bars, int first, int last) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    ProfileRange r{none, none};
    for (int k = first; k <= last; ++k) {
        if (!countsInProfile(bars[k]))
            continue;
        const float high = bars[k].High, low = bars[k].Low;
        // The first bar that counts starts the range.
        r.high = std::isnan(r.high) ? high : std::max(r.high, high);
        r.low = std::isnan(r.low) ? low : std::min(r.low, low);
    }
    return r;
}

VolumeProfile volumeProfile(const BarRecord* bars, int first, int last, float high, float low) {
    VolumeProfile p;
    p.high = high;
    p.low = low;
    p.width = (high - low) / 25;
    for (int j = 0; j <= 25; ++j)
        p.edges[size_t(j)] = low + float(j) * p.width;
    p.edges[25] = high;
    for (int k = first; k <= last; ++k) {
        const BarRecord& b = bars[k];
        if (!countsInProfile(b))
            continue;
        const double v = b.Volume;
        const float step = (b.High - b.Low) / 10;
        for (int m = 0; m <= 10; ++m) {
            const float s = b.High - float(m) * step;
            const double weight = (m == 0 || m == 10) ? v / 20 : v / 10;
            p.volumes[size_t(binOf(p.edges, s))] += weight;
        }
    }
    p.largest = std::max(0.1, *std::max_element(p.volumes.begin(), p.volumes.end()));
    return p;
}

QString profileDateText(const BarRecord& b) {
    if (!b.holdsDate())
        return QStringLiteral(" ") + kMissingFigure;
    return QStringLiteral(" %1. %2. %3").arg(b.Year).arg(b.Month).arg(b.Day);
}
