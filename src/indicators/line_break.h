#pragma once
// The three-line break: a new line only when the close breaks out of the
// newest line and of the line three back.
#include "indicators/series.h"

#include <vector>

namespace ind {

// Lines built from every bar. A close above the newest top and the fourth
// newest top adds an up line from that top to the close; a close below the
// newest bottom and the fourth newest bottom adds a down line from that
// bottom to the close; any other bar adds nothing. Each line is a copy of
// the bar that made it (its date, close, volume and the rest) with High the
// line's top and Low its bottom. A bar whose close is not sound
// (core/sound_figures.h) adds nothing and the lines go on past it; the
// first sound close is where they start.
//
// `table` has the lines at 1..count and a range record at 0 whose High,
// Low and Volume are the extremes of all lines and whose Close is the close
// of line 1, like the loaded bars; `up[i]` tells an up line.
struct LineBreak {
    std::vector<BarRecord> table;
    std::vector<char> up;
    int count = 0;
};
LineBreak threeLineBreak(BarSpan bars);

} // namespace ind
