#pragma once
// Directional movement: +DI, -DI and ADX with Wilder smoothing, as the
// chart draws them. Screening's DMI (screenDmi, screening_series.h) differs:
// a DI over a zero true range and a DX over a zero DI sum have no value
// there (a 0 here), and it rounds each step once from double.
#include "indicators/series.h"

namespace ind {

// Raw +DM, -DM and true range from bar 2; seeds at bar n + 1 are their
// means over bars 2..n+1; from bar n + 2 on they are smoothed with
// ((n - 1) * previous + raw) / n and give +DI, -DI (DM * 100 / TR) and DX
// (|DI1 - DI2| * 100 / (DI1 + DI2)); a zero true range or DI sum reads 0.
// ADX is seeded at bar 2n + 1 by the mean of DX(n+2 .. 2n+1), then
// smoothed the same way. No value anywhere for a period below 1. A bar
// whose high, low or close is not sound is passed over (sound_bars.h).
struct Dmi {
    Series plusDI, minusDI, adx;
};
Dmi dmi(BarSpan bars, int n);

// The lines on a scale from 0 to a rounded top.
Display dmiDisplay();

} // namespace ind
