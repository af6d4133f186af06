#pragma once
// The program's application object. Two rules hold for every window:
// - a failure that escapes an event handler is written to the standard
//   error output with its kind and shown in a box, and the program goes on,
//   so a slip never ends it with unsaved work;
// - Enter (or the keypad's Enter) on a focused push button clicks it, as
//   Space does.
#include <QApplication>

#include <functional>

namespace rt {

// One failure that reached the application-wide catch.
struct EscapedFailure {
    QString kind;     // "rt::Failure 6", the exception's type, or "unknown"
    QString text;     // what the box shows
    QString receiver; // the class of the event's receiver
    int eventType = 0;
};

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // Writes the failure to the standard error output, then shows the box.
    // The tests' application object fails the running test here as well.
    virtual void failureEscaped(const EscapedFailure& f);
};

// The text of the box shown for a failure that escaped an event handler.
QString escapedFailureText(const std::exception* e);

// Runs a command whose failures its own box tells: a failure of any kind
// that ends it is shown under `title` with the warning icon, the program's
// own by its description, any other as escapedFailureText words it. False
// when the command failed.
bool runTellingFailure(const QString& title, const std::function<void()>& command);
// The line written to the standard error output for it.
QString escapedFailureLine(const EscapedFailure& f);

} // namespace rt
