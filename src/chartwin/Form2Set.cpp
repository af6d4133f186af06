/*
 * Gives the settings window its title and returns it through rt::singleWindow.
 */
#include "chartwin/Form2Set.h"

#include "runtime/ui/single_window.h"

Form2Set::Form2Set(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("設定")); }

Form2Set& chartSettingsWindow() { return rt::singleWindow<Form2Set>(); }
