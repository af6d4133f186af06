#include "runtime/ui/application.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"

#include <QKeyEvent>
#include <QPushButton>

namespace rt {

namespace {

class ButtonEnterRule : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Only the button that holds the keyboard focus.
        if (!button || button->window()->focusWidget() != button || !button->isEnabled())
            return false;
        // A held key clicks once, as Space does.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installEventFilter(new ButtonEnterRule(this));
}

QString escapedFailureText(const std::exception* e) {
    if (const auto* f = dynamic_cast<const Failure*>(e))
        return f->description();
    QString text = QStringLiteral("發生未預期的錯誤，該指令已中止。");
    if (e && *e->what())
        text += u'\n' + QString::fromLocal8Bit(e->what());
    return text;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MsgBox(escapedFailureText(&e), vbExclamation);
    } catch (...) {
        MsgBox(escapedFailureText(nullptr), vbExclamation);
    }
    return true;
}

} // namespace rt
