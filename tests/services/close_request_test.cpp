// The close request of the main window, which quoapi would install as the
// main frame's hook: it refuses the close and acts as the termination
// signal until the server shuts down, then lets the window close.
#include "services/api/api_server.h"
#include "services/api/api_state.h"

#include "base/alarm.h"
#include "engine/terminate.h"

#include <gtest/gtest.h>

namespace quo {
namespace {

class CloseRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_api_state();
        reset_termination();
        reset_alarm_state();
        ++termination().catchers;  // the end of the "process" comes back here
    }
    void TearDown() override
    {
        set_alarm(0);
        reset_alarm_state();
        reset_termination();
        reset_api_state();
    }
};

TEST_F(CloseRequest, DuringACallTheCloseIsRefusedAndTheServerShutsDown)
{
    api().in_call = 1;
    EXPECT_EQ(api_close_request(), 0);
    EXPECT_EQ(api().shutting_down, 1);
    EXPECT_NE(alarms().hook, nullptr);
    EXPECT_GT(alarms().due_ms, 0);
    // Once it shuts down the window may close.
    EXPECT_EQ(api_close_request(), 1);
}

TEST_F(CloseRequest, WithNoCallRunningTheProcessEnds)
{
    int status = -100;
    try {
        api_close_request();
    } catch (const program_exit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(api().shutting_down, 1);
}

}  // namespace
}  // namespace quo
