#pragma once
// The real message and input boxes.

namespace rt {

class DialogSeam;

// Makes the toolkit's message and input boxes the default dialog seam; the
// program calls it once its application object exists.
void installMessageBoxes();

// The toolkit's boxes and dialogs themselves (a test that drives the real
// file dialog answers its message boxes from a script).
DialogSeam& toolkitDialogs();

// The file dialogs write a file's time in this form.
inline constexpr const char* kFileDialogDateFormat = "yyyy/MM/dd HH:mm";

} // namespace rt
