#pragma once
// The real message and input boxes.

namespace rt {

// Makes the toolkit's message and input boxes the default dialog seam; the
// program calls it once its application object exists.
void installMessageBoxes();

} // namespace rt
