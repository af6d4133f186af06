#pragma once
// Qt's own texts (the buttons of message boxes and dialogs: 確定, 取消, 是,
// 否) in Traditional Chinese, like the rest of the program.

namespace rt {

// Installs Qt's zh_TW translations into the running application; when they
// are not installed the buttons stay in Qt's English, quietly. Returns
// whether they were found.
bool installQtTranslations();

} // namespace rt
