#pragma once
// The program's application object. Two rules hold for every window:
// - a failure that escapes an event handler is shown in a box and the
//   program goes on, so a slip never ends it with unsaved work;
// - Enter (or the keypad's Enter) on a focused push button clicks it, as
//   Space does.
#include <QApplication>

namespace rt {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text of the box shown for a failure that escaped an event handler.
QString escapedFailureText(const std::exception* e);

} // namespace rt
