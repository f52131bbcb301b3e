// The application that hosts a program's main inside the windowed front
// end. run_windowed makes the application, its hidden main frame and the
// menu tree's frame, calls main from a zero-time timer on the same thread,
// and gives back main's result. The program keeps the windows alive by
// pumping their events whenever it waits (pump_message_step).
//
// Event handlers that enter the runtime run through in_runtime: the end of
// a run is a C++ exception (the one non-local return of a terminating
// program), which must not cross Qt's event dispatch; the handler keeps it
// and the pump throws it again in the runtime's own frames. A widget whose
// handler is running is not deleted under it: destroy_widget hides it and
// the pump deletes it once no handler of it runs.
#pragma once

#include <QWidget>
#include <exception>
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
};
gui_state& gui();

// Set by the program: ends the run from a window close (the runtime's
// terminate_from_gui); unset, the fatal reports' terminate hook.
struct windowed_program {
    void (*terminate_from_gui)(int status) = nullptr;
};
windowed_program& windowed();

// Runs main(argc, argv) under the windowed front end; main's result.
int run_windowed(int argc, char** argv, int (*main)(int, char**));
// The two halves of run_windowed around main: the application made (an
// existing one is used) and the front end installed; then everything put
// back. Tests host their own code between them.
bool start_windowed(char* program_name);
void end_windowed();
// The one-shot timer after which the front end calls raise_front_end.
void start_raise_timer(int ms);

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

// Runs a handler that may enter the runtime; see above.
void in_runtime(QWidget* widget, const std::function<void()>& handler);
// Throws again what a handler kept (in the runtime's frames).
void rethrow_kept_exit();
// Deletes the widget now, or when no handler of it runs.
void destroy_widget(QWidget* widget);
void delete_doomed_widgets();

}  // namespace quo
