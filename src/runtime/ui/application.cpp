/*
 * Installs an application-wide key filter that turns Enter on the focused, enabled push button
 * into one click, and wraps every event delivery in a catch. A failure thrown out of a handler is
 * worded by escapedFailureText, recorded with its kind, the receiver's class and the event type,
 * and passed to failureEscaped, which writes one line to the standard error output and shows a
 * box; notify then reports the event as handled so the program goes on. runTellingFailure gives a
 * command run on its own the same wording in its own box.
 */
#include "runtime/ui/application.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"

#include <QKeyEvent>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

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
        // Enter with Ctrl, Shift or Alt is left to other handlers.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Only the button that holds the keyboard focus.
        if (!button || button->window()->focusWidget() != button || !button->isEnabled())
            return false;
        // A held key clicks once, as Space does.
        if (!key->isAutoRepeat())
            button->click();
        // An auto-repeated Enter is consumed as well, so it neither clicks again nor reaches the
        // window.
        return true;
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The filter is parented to the application, which owns and deletes it.
    installEventFilter(new ButtonEnterRule(this));
}

QString escapedFailureText(const std::exception* e) {
    // The program's own failures show their description; any other exception gets the generic text
    // plus its what() in the local encoding, and a null pointer (a throw of no std::exception) the
    // generic text alone.
    if (const auto* f = dynamic_cast<const Failure*>(e))
        return f->description();
    QString text = QStringLiteral("發生未預期的錯誤，該指令已中止。");
    if (e && *e->what())
        text += u'\n' + QString::fromLocal8Bit(e->what());
    return text;
}

bool runTellingFailure(const QString& title, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        MsgBox(escapedFailureText(&e), vbExclamation, title);
    } catch (...) {
        MsgBox(escapedFailureText(nullptr), vbExclamation, title);
    }
    return false;
}

namespace {

QString demangled(const std::type_info* type) {
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // The demangled name is allocated by the call and freed below; a nonzero status leaves name
    // null, and the raw type name is shown instead.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : type->name());
    std::free(name);
    return text;
}

} // namespace

QString escapedFailureLine(const EscapedFailure& f) {
    QString text = f.text;
    // Newlines become spaces so each escaped failure stays one line of the log.
    text.replace(u'\n', u' ');
    return QStringLiteral("Lunvara: failure escaped an event handler: %1 (event %2 to %3): %4")
        .arg(f.kind)
        .arg(f.eventType)
        .arg(f.receiver.isEmpty() ? QStringLiteral("?") : f.receiver, text);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Taken before the handler runs: it may delete the receiver and then fail.
    const QMetaObject* receiverClass = receiver ? receiver->metaObject() : nullptr;
    const int eventType = event ? int(event->type()) : 0;
    EscapedFailure f;
    try {
        return QApplication::notify(receiver, event);
    } catch (const Failure& e) {
        f.kind = QStringLiteral("rt::Failure %1").arg(e.number());
        f.text = escapedFailureText(&e);
    } catch (const std::exception& e) {
        f.kind = demangled(&typeid(e));
        f.text = escapedFailureText(&e);
    } catch (...) {
        f.kind = demangled(abi::__cxa_current_exception_type());
        f.text = escapedFailureText(nullptr);
    }
    f.receiver = receiverClass ? QString::fromLatin1(receiverClass->className()) : QString();
    f.eventType = eventType;
    failureEscaped(f);
    // True marks the event handled, so delivery does not go on with a half-run handler.
    return true;
}

void Application::failureEscaped(const EscapedFailure& f) {
    // Written before the box, so that the record stands even when the box
    // is never answered.
    std::fprintf(stderr, "%s\n", escapedFailureLine(f).toUtf8().constData());
    std::fflush(stderr);
    MsgBox(f.text, vbExclamation);
}

} // namespace rt
