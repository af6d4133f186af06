#pragma once
// Yielding to the message loop. Only windows yield: the logic below them takes
// a progress callback and the window decides when to let events in.

namespace rt {

// Lets the windows repaint and take input, then returns.
void DoEvents();

} // namespace rt
