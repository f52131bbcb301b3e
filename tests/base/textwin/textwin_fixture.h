// The text windows start every test from nothing: no windows, no front end,
// interactive input, an empty key queue, no hooks registered.
#pragma once

#include <gtest/gtest.h>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/host_hooks.h"
#include "base/programs.h"
#include "base/locale.h"
#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/queued_keys.h"
#include "base/textwin/screen.h"
#include "base/warning_box.h"
#include "frontend/scripted/scripted_front_end.h"

namespace quo::test {

inline void reset_text_window_tests()
{
    reset_text_windows();
    install_front_end(nullptr);
    hooks() = fatal_hooks{};
    set_warning_box(nullptr);
    reset_host_hooks();
    reset_alarm_state();
    reset_program_start_state();
    reset_national_settings();
}

class textwin_test : public ::testing::Test {
protected:
    void SetUp() override { reset_text_window_tests(); }
    void TearDown() override { reset_text_window_tests(); }
};

// The end of a run as a test sees it: the terminate hook throws it, so that
// the test goes on where the run would have ended.
struct run_ended {
    int status;
};
inline void throw_run_ended(int status) { throw run_ended{status}; }
inline void catch_run_end() { hooks().terminate = &throw_run_ended; }

// The scripted front end installed, the screen not yet started.
class scripted_test : public textwin_test {
protected:
    void SetUp() override
    {
        textwin_test::SetUp();
        install_front_end(&fe);
        register_text_windows();
    }
    void TearDown() override
    {
        reset_text_windows();
        textwin_test::TearDown();
    }
    scripted_front_end fe;
};

}  // namespace quo::test
