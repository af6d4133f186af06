#include "support/application.h"

#include "runtime/ui/application.h"

#include <gtest/gtest.h>

namespace lvtest {

namespace {

ExpectEscapedFailures* gExpected = nullptr;

class TestApplication : public rt::Application {
public:
    using rt::Application::Application;

protected:
    void failureEscaped(const rt::EscapedFailure& f) override {
        if (gExpected)
            gExpected->escaped.push_back({f.kind, f.text, rt::escapedFailureLine(f)});
        else
            ADD_FAILURE() << "a failure reached the application-wide catch: "
                          << rt::escapedFailureLine(f).toStdString();
        // What the user would see, so that the test can still look at it.
        rt::Application::failureEscaped(f);
    }
};

} // namespace

ExpectEscapedFailures::ExpectEscapedFailures() : prev_(gExpected) { gExpected = this; }
ExpectEscapedFailures::~ExpectEscapedFailures() { gExpected = prev_; }

QApplication& ensureApplication() {
    static rt::Application* app = [] {
        // The embedded browser needs shared GL contexts, set before the
        // application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "lunvara-tests";
        static char* argv[] = {name, nullptr};
        return new TestApplication(argc, argv);
    }();
    return *app;
}

} // namespace lvtest
