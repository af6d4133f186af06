/*
 * Gives the account-book widget its title and returns it through rt::singleWindow.
 */
#include "accounts/Form3.h"

#include "runtime/ui/single_window.h"

Form3::Form3(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("交易記錄 -> 尚未完工！")); }

Form3& accountBookWindow() { return rt::singleWindow<Form3>(); }
