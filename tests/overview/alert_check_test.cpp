#include "core/events.h"
#include "core/globals.h"
#include "overview/alert_list_window.h"
#include "support/store.h"
#include "support/application.h"

#include <gtest/gtest.h>

namespace {

// The alert list follows the end of every daily update as WARN says.
TEST(AlertCheck, ShownAfterADailyUpdateAsWarnSays) {
    lvtest::ensureApplication();
    TempProgramFolder folder;
    connectAlertCheck();
    connectAlertCheck(); // a second start-up connection changes nothing
    const struct {
        int warn;
        bool exists, shown;
    } cases[] = {{0, true, true}, {1, false, false}, {2, false, false}};
    for (const auto& c : cases) {
        gWarn = int16_t(c.warn);
        emit appEvents().dailyUpdateFinished();
        EXPECT_EQ(alertListExists(), c.exists) << c.warn;
        if (alertListExists()) {
            EXPECT_EQ(alertListWindow().isVisible(), c.shown);
            delete &alertListWindow();
        }
    }
    gWarn = 0;
}

} // namespace
