#include "accounts/account_book_window.h"

#include "runtime/ui/single_window.h"

AccountBookWindow::AccountBookWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("交易記錄 -> 尚未完工！"));
}

AccountBookWindow& accountBookWindow() { return rt::singleWindow<AccountBookWindow>(); }
