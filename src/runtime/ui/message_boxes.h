#pragma once
// The real message and input boxes.

namespace rt {

// Makes the toolkit's message and input boxes the default dialog seam; the
// program calls it once its application object exists.
void installMessageBoxes();

// The file dialogs write a file's time in this form.
inline constexpr const char* kFileDialogDateFormat = "yyyy/MM/dd HH:mm";

} // namespace rt
