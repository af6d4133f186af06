// Test entry: every test is headless, and no test binary makes an
// application object up front: logic tests run without one, window tests get
// one from lvtest::ensureApplication(). The binary doubles as the second
// program of the folder lock tests (support/lock_holder.h). gtest discovery
// runs the binary without the test's environment, so the platform is chosen
// here. It also runs the second programs that test files register
// (support/second_program.h).
#include "support/lock_holder.h"
#include "support/second_program.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-program-folder") == 0)
        return lvtest::holdProgramFolder(argv[2]);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-background-networking --disable-gpu", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    if (argc >= 3 && std::strcmp(argv[1], "--second-program") == 0)
        return lvtest::runSecondProgram(argc - 2, argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
