#pragma once
// Window tests need the toolkit's application object; logic tests run
// without one. A window fixture (or a window test) calls ensureApplication()
// before it makes its first widget; the object lives until the program ends.
// It is the program's own application object, with its program-wide rules,
// except that a failure reaching its catch of last resort also fails the
// running test: a handler that throws is a fault, even though the user would
// only see a box.
#include <QString>
#include <vector>

class QApplication;

namespace lvtest {

QApplication& ensureApplication();

// While one lives, the failures that reach the application-wide catch are
// collected here instead of failing the test: for the tests of the catch
// itself and of what a window does after one.
class ExpectEscapedFailures {
public:
    ExpectEscapedFailures();
    ~ExpectEscapedFailures();
    ExpectEscapedFailures(const ExpectEscapedFailures&) = delete;
    ExpectEscapedFailures& operator=(const ExpectEscapedFailures&) = delete;

    struct Escaped {
        QString kind, text, line; // line: what went to the standard error output
    };
    std::vector<Escaped> escaped;

private:
    ExpectEscapedFailures* prev_;
};

} // namespace lvtest
