// What every window and control of the windowed front end shares with the
// application that hosts them: the state of the run (gui_state), the guard
// around handlers that enter the runtime, the deferred deletion of widgets
// and the application's idle duties. The application (gui_app.cpp) fills
// the state in and registers its duties; the widgets use them through this
// header alone, so that they need nothing of the application itself.
//
// Event handlers that enter the runtime run through in_runtime: the end of
// a run is a C++ exception (the one non-local return of a terminating
// program), which must not cross Qt's event dispatch; the handler keeps it
// and the pump throws it again in the runtime's own frames. A widget whose
// handler is running is not deleted under it: destroy_widget hides it and
// the pump deletes it once no handler of it runs.
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/textwin/frontend.h"

namespace quo {

class CMainFrame;
class CTreeFrame;
class CQuolanTree;
class QuolanHtmlView;
class CReportView;
class CScreenWnd;
class control;

// What start-up and the hosted main share with the rest of the front end.
struct gui_state {
    int main_window_hidden = 1;     // until the main frame is first shown, and while it closes
    frame_menu* runtime_menu = nullptr;  // the runtime's last menu; null: the menu-less form
    CMainFrame* main_frame = nullptr;
    CTreeFrame* tree_frame = nullptr;
    CQuolanTree* tree_view = nullptr;
    QuolanHtmlView* browser = nullptr;
    CReportView* report_view = nullptr;  // an XML report's page (frontend/qt/report_view.h)
    int exiting = 0;
    int main_result = 0;
    bool quit_seen = false;
    // Screen windows (the front end's globals of their geometry and life).
    CScreenWnd* last_focused = nullptr;
    int visible_screens = 0;
    int full_size_screens = 0;
    int maximise_on_first_show = 0;
    bool browser_mode = false;
    int quodefdatagrid = -1;
    bool tree_view_asked = false;  // the hot-key command asked for a tree view of the next menu
    CScreenWnd* caret_owner = nullptr;
    bool copy_mode = false;
    uint32_t next_control_id = 100000;
    // A clipboard paste that goes on into the next fields and buttons.
    std::string paste_text;
    size_t paste_at = 0;
    bool paste_pending = false;
    // The control shown pressed by a text copy, and the widget repainted for it.
    control* pressed = nullptr;
    QWidget* pressed_widget = nullptr;
    int beeps = 0;  // counted, for the tests
    // Called at the start of each wait that reaches the front end (tests
    // drive the windows from it); kind names the wait.
    std::function<void(const char* kind)> at_wait;
    uint32_t last_wait = 0;
    bool wait_announced = false;
    // The application's idle duties (command enabling, the status panes),
    // registered at start-up; run_idle_duties calls them.
    void (*idle_duties)() = nullptr;
};
gui_state& gui();

// Set by the program: ends the run from a window close (the runtime's
// terminate_from_gui); unset, the fatal reports' terminate hook.
struct windowed_program {
    void (*terminate_from_gui)(int status) = nullptr;
};
windowed_program& windowed();

// The idle duties, as the application runs them before each wait; a
// control that has just taken its input runs them at once.
void run_idle_duties();

// Runs a handler that may enter the runtime; see above.
void in_runtime(QWidget* widget, const std::function<void()>& handler);
// Throws again what a handler kept (in the runtime's frames).
void rethrow_kept_exit();
// Deletes the widget now, or when no handler of it runs.
void destroy_widget(QWidget* widget);
void delete_doomed_widgets();

}  // namespace quo
