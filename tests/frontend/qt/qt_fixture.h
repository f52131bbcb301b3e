// The windowed front end under test: one application for the test process
// (the offscreen platform unless the run gives another), the front end
// started and ended around each test with a registry, an install root and
// settings of the test's own, and helpers to drive the windows at the
// runtime's waits.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <deque>
#include <functional>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/host_hooks.h"
#include "base/settings.h"
#include "base/test_support.h"
#include "base/textwin/queued_keys.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/colour_scheme.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/gui_app.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/screen_wnd.h"
#include "platform/registry_store.h"

namespace quo::test {

// The run's end as a test sees it: the terminate hook throws it.
struct qt_run_ended {
    int status;
};

class qt_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("QUOLAN", dir.path());
        env.unset("NETQUOLAN");
        env.unset("QUODEFDATAGRID");
        platform::set_registry_user_dir(dir.path() + "user");
        reset_text_windows();
        reset_colours();
        reset_metrics();
        reset_workstation_settings();
        reset_host_hooks();
        reset_alarm_state();
        hooks() = fatal_hooks{};
        hooks().terminate = [](int status) { throw qt_run_ended{status}; };
    }
    void TearDown() override
    {
        stop();
        platform::set_registry_user_dir("");
        reset_install_roots();
        hooks() = fatal_hooks{};
    }
    // The front end started as run_windowed starts it, with the text
    // windows registered and the screen begun.
    void start()
    {
        static char name[] = "test";
        ASSERT_TRUE(start_windowed(name));
        windowed().terminate_from_gui = [](int status) { throw qt_run_ended{status}; };
        register_text_windows();
        init_screen();
        started = true;
    }
    void stop()
    {
        if (!started)
            return;
        started = false;
        gui().at_wait = nullptr;
        reset_text_windows();
        end_windowed();
        windowed() = windowed_program{};
    }
    // Steps taken one at each wait that reaches the front end.
    void at_waits(std::deque<std::function<void(const char*)>> steps)
    {
        script = std::move(steps);
        gui().at_wait = [this](const char* kind) {
            if (script.empty())
                return;
            auto step = std::move(script.front());
            script.pop_front();
            step(kind);
        };
    }
    // Paints every pending change.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QImage grab_of(CScreenWnd* s)
    {
        settle();
        return s->surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    temp_dir dir;
    scoped_env env;
    bool started = false;
    std::deque<std::function<void(const char*)>> script;
};

}  // namespace quo::test
