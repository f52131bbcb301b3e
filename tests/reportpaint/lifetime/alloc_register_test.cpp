// The allocation register: marks give back what was taken after them, and
// a failed allocation ends the run through rpaint_exit.
#include <gtest/gtest.h>

#include "base/textwin/screen.h"
#include "reportpaint/lifetime/alloc_register.h"
#include "reportpaint/lifetime/rpaint_exit.h"

namespace quo {
namespace {

struct ended {
    int status;
};

TEST(AllocRegister, AMarkGivesBackWhatCameAfterIt)
{
    free_all_tracked();
    tracked_zalloc(10);
    int mark = track_alloc(std::malloc(1));  // a one-byte marker block
    EXPECT_EQ(mark, 1);
    for (int i = 0; i < 2500; ++i)  // past the first 2000 entries
        tracked_zalloc(8);
    EXPECT_EQ(tracked_blocks().capacity, 4000);
    free_tracked_from(mark);
    EXPECT_EQ(tracked_blocks().blocks.size(), 1u);
    EXPECT_EQ(mark, 0);
    int none = -1;
    free_tracked_from(none);  // a negative mark does nothing
    EXPECT_EQ(tracked_blocks().blocks.size(), 1u);
    free_all_tracked();
    EXPECT_TRUE(tracked_blocks().blocks.empty());
    EXPECT_EQ(tracked_blocks().capacity, -1);
}

TEST(AllocRegister, AFailedAllocationEndsTheRun)
{
    messages_state().batch_mode = true;
    rpaint_exit_hooks().end_run = [](int status) { throw ended{status}; };
    ::testing::internal::CaptureStdout();
    try {
        track_alloc(nullptr);
        ADD_FAILURE() << "the run went on";
    } catch (const ended& e) {
        EXPECT_EQ(e.status, -1);
    }
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Run out of memory."), std::string::npos);
    reset_rpaint_exit();
    reset_message_state();
    free_all_tracked();
}

}  // namespace
}  // namespace quo
