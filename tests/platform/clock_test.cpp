/*
 * Checks that time and process id can be pinned and released, and that environment variables can
 * be set, read and removed.
 */
#include "platform/clock.h"
#include "platform/env.h"

#include <gtest/gtest.h>

using namespace quo::platform;

TEST(Clock, FixedTimeAndPidOverrideTheRealOnes)
{
    set_fixed_time(86400 * 365);
    EXPECT_EQ(current_time(), 86400 * 365);
    // Zero releases the override, so the time 0 itself cannot be pinned.
    set_fixed_time(0);
    EXPECT_GT(current_time(), 1700000000);

    set_fixed_pid(4242);
    EXPECT_EQ(process_id(), 4242);
    set_fixed_pid(0);
    EXPECT_NE(process_id(), 4242);
}

TEST(Env, SetReadAndRemove)
{
    EXPECT_EQ(set_env("QUO_TEST_NAME", "x y"), 0);
    EXPECT_STREQ(get_env("QUO_TEST_NAME"), "x y");
    EXPECT_EQ(unset_env("QUO_TEST_NAME"), 0);
    EXPECT_EQ(get_env("QUO_TEST_NAME"), nullptr);
    EXPECT_EQ(env_or_empty("QUO_TEST_NAME"), "");
    // A name may neither contain an equals sign nor be empty.
    EXPECT_EQ(set_env("BAD=NAME", "v"), -1);
    EXPECT_EQ(set_env("", "v"), -1);
}
