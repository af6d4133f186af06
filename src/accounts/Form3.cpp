#include "accounts/Form3.h"

#include <QPointer>

Form3::Form3(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("交易記錄 -> 尚未完工！")); }

Form3& accountBookWindow() {
    static QPointer<Form3> window;
    if (!window)
        window = new Form3;
    return *window;
}
