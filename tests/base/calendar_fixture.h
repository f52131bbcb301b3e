// A fixed clock (Sunday 15 March 2026, 10:00 GMT), GMT as the local zone and
// the default national settings, so that "today", the century window and the
// zone offset are the same on every machine.
#pragma once

#include "base/dates.h"
#include "base/locale.h"
#include "platform/clock.h"
#include "platform/env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace quo::testing {

constexpr std::time_t fixed_now = 1773568800;  // 15 March 2026 10:00:00 GMT

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = platform::get_env("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) saved_tz_ = tz;
        use_zone("UTC0");
        platform::set_fixed_time(fixed_now);
        reset_national_settings();
        reset_date_state();
    }

    void TearDown() override
    {
        if (had_tz_) platform::set_env("TZ", saved_tz_.c_str());
        else platform::unset_env("TZ");
        tzset();
        platform::set_fixed_time(0);
        reset_national_settings();
        reset_date_state();
    }

    // Another local zone (POSIX TZ form); the date state is forgotten with it.
    static void use_zone(const char* tz)
    {
        platform::set_env("TZ", tz);
        tzset();
        reset_date_state();
    }

private:
    bool had_tz_ = false;
    std::string saved_tz_;
};

}  // namespace quo::testing
