#include "support/application.h"

#include "runtime/ui/application.h"

namespace lvtest {

QApplication& ensureApplication() {
    static rt::Application* app = [] {
        // The embedded browser needs shared GL contexts, set before the
        // application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "lunvara-tests";
        static char* argv[] = {name, nullptr};
        return new rt::Application(argc, argv);
    }();
    return *app;
}

} // namespace lvtest
