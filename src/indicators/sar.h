#pragma once
// Parabolic stop-and-reverse over a sliding window of n bars.
#include "indicators/series.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace ind {

// The walk starts at bar `start` (the first bar on screen), or at bar n
// when that is later, and the trend starts afresh there: rising with SAR at
// the window's lowest Low when the close lies nearer the window's highest
// High, else falling with SAR at that High. On each later bar a new window
// extreme raises AF by 0.02 while it is below `afMax`, the level moves by AF
// towards the previous bar's High (rising) or Low (falling), and a level
// that crosses the previous or the current bar reverses the trend to the
// window's other extreme with AF 0.02. The window's extremes are measured
// from its first bar.
//
// Nothing (no values) for n below 1 or not below the bar count. A bar whose
// high, low or close is not sound is passed over (sound_bars.h): no level,
// and the windows after it reach over it to n sound bars.
struct Sar {
    Series level;
    std::vector<char> rising;   // per bar, meaningful where level has a value
    std::vector<std::optional<float>> raisedAf; // per bar, the AF a new extreme raised it to
    bool operator==(const Sar& other) const;
};
Sar parabolicSar(BarSpan bars, int start, int n, float afStart, float afMax);

// The walk's log: a line per bar ("45:23.5 U"), after the line of a raise
// of AF on that bar ("--up AF:0.04" while rising, "--dn" while falling).
QStringList sarLog(const Sar& s);

} // namespace ind
