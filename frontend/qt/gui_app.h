// The application that hosts a program's main inside the windowed front
// end (frontend/qt/windowed.h starts and ends it): the start-up, the pump
// of events around each wait of the runtime, and the idle duties. The
// widgets reach what they share with it through frontend/qt/gui_state.h.
#pragma once

#include "frontend/qt/gui_state.h"
#include "frontend/qt/windowed.h"

namespace quo {

class CGuiApp {
public:
    // The start-up: settings, fonts, the hidden main frame and the tree frame.
    bool init_instance();
    int exit_instance();
    int pump_message_step();
    int pump_pending();
    int run_idle_step();
    void show_main_window();
    void close_at_exit();
    // The idle duties: command enabling, the status panes.
    void on_idle();
};
CGuiApp& app();

}  // namespace quo
