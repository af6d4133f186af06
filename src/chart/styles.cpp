#include "chart/styles.h"

// Stand-in: the other styles draw nothing yet.
bool DrawStyleBars(rt::TwipsCanvas&) { return false; }
