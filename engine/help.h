// The help keys and the program status window. The front end hands the
// special keys to the runtime before it queues them: HELP (-5, F2), HELP on
// F1 (-15) and on Ctrl+F1 (-30) show the pending help message, the field's
// documentation from the dictionary, or the program's manual; STATUS (-14,
// F9) opens a window with the operator, the program, its parameters, the
// current screen, object and field, the versions and the time, from which
// an operator of level 9 may enter the debugger.
//
// The screen code arms the help state (the pending text, the field being
// entered, the new-request mark) and the keys consume it.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct activation;
struct win_rec;

struct help_state {
    std::string pending;           // waiting for the message line
    std::string last_text;         // the help text shown most recently
    int16_t found = 0;             // 1 after help was shown
    uint32_t current_item = 0;     // op_field of the field being entered (its documentation)
    uint32_t last_item = 0;
    std::string help_file;         // the current item's manual and topic, when it has one
    int32_t help_topic = 0;
    bool new_request = false;      // a new screen, menu or mode started
    bool refusing = false;         // no help may be given now
    bool window_open = false;      // a documentation window is open
    activation* noted_activation = nullptr;
};
help_state& help();
void reset_help_state();

// The keys: 0 when handled, -1 when help is refused.
int give_help(int key);
int request_help();
int request_help_f1();
int request_help_ctrl_f1();

// 1 when documentation or a manual page was shown.
int show_doc_help();
// 1 when a manual was opened, 0 when no program is current.
int show_context_help();
// The last help text pending again, the last item current again.
void rearm_help();
// The dictionary location to try in place of location: QUODICT's or
// QUOUSRDICT's value when its last component is location's (without
// regard to case), else location's last component.
std::string find_doc_dictionary(const std::string& location);

// The status window (key -14).
void show_status_window();
// The top program's parameters at the window's cursor.
void print_params(win_rec* window);
// " 1) abc  2) de": the parameters that fit in size - 1 characters, " ..."
// when some are left out.
std::string format_params(int size);
// The VERSION line of the status window for the current program.
std::string program_version_text();

// Registers the keys and the status window with the text windows.
void register_help();

}  // namespace quo
