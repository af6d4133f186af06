#pragma once
// Window tests need the toolkit's application object; logic tests run
// without one. A window fixture (or a window test) calls ensureApplication()
// before it makes its first widget; the object lives until the program ends.
// It is the program's own application object, with its program-wide rules.
class QApplication;

namespace lvtest {

QApplication& ensureApplication();

} // namespace lvtest
