// The painter's questions that need the screen, used by the display-free
// parts: each asks on the message line or in a small window.
#pragma once

#include <string>

namespace quo {
struct win_rec;
}

namespace quo::report {

// The windows of the painter's screens.
struct rpaint_ui_state {
    win_rec* canvas = nullptr;  // the painter's window while a section is painted
    bool help_off = false;      // the field chooser runs: F2 toggles its details
};
rpaint_ui_state& rpaint_ui();

// The confirmation box: 1 Yes, 0 No, -1 Cancel or HOME.
int confirm(const char* question, bool yes_first);
// The field chooser: true with the chosen field's name (and subscript).
bool choose_field(std::string& name);
// W was pressed in the last paint: the window is opened again at the
// other width.
bool canvas_width_changed();
// The help file bin/quor_pnt.hlp in a window (the help keys' hook).
int show_rpaint_help();

// "Errors found - do you still wish to paint (Y/N)?" at row 22: 1 for yes.
int ask_paint_with_errors();
// The line after which a new statement goes: 1 to the number of lines, or
// -1 when none is chosen.
int prompt_line_number();

}  // namespace quo
