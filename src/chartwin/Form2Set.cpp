#include "chartwin/Form2Set.h"

#include <QPointer>

Form2Set::Form2Set(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("設定")); }

Form2Set& chartSettingsWindow() {
    static QPointer<Form2Set> window;
    if (!window)
        window = new Form2Set;
    return *window;
}
