// The key codes that the front end queues and the runtime's waits return.
// A key code is a signed 16-bit number: a character stands as itself, 0 is
// ENTER, and the negative codes are the special keys of a character terminal
// and the events of the windowed front end. This header is the only list of
// them; the front ends, the key queue, the waits and the screen code all use
// these names.
#pragma once

#include <cstdint>

namespace quo {

using key_code = int16_t;

namespace key {

inline constexpr key_code enter = 0;
inline constexpr key_code insert = 3;        // only from windows without text editing
inline constexpr key_code del = 4;           // the same
inline constexpr key_code shift_delete = 5;  // the same
inline constexpr key_code backspace = 8;
inline constexpr key_code tab = 9;
inline constexpr key_code line_feed = 10;
inline constexpr key_code carriage_return = 13;
inline constexpr key_code escape = 27;  // queued as home
inline constexpr key_code blank = 32;

inline constexpr key_code home = -1;  // HOME, Esc, Ctrl+Break; also "input not interactive"
inline constexpr key_code page_up = -2;
inline constexpr key_code end = -3;  // End, F4; a window without flag 0x2000 gets page_down instead
inline constexpr key_code page_down = -4;
inline constexpr key_code help = -5;    // F2, Shift+F1
inline constexpr key_code hotkey = -6;  // F3: the command menu
inline constexpr key_code up = -7;
inline constexpr key_code down = -8;
inline constexpr key_code right = -9;
inline constexpr key_code left = -10;
inline constexpr key_code print = -11;         // F5: the print manager
inline constexpr key_code print_screen = -12;  // the F6 tool
inline constexpr key_code status = -14;        // F9: the program status window
inline constexpr key_code help_f1 = -15;       // F1
inline constexpr key_code find = -16;          // the data grid's find button
inline constexpr key_code mail = -18;          // F12
inline constexpr key_code focus_moved = -19;   // the input moved to another object by the mouse
inline constexpr key_code cell_click = -20;    // click in a screen cell (place in the click target)
inline constexpr key_code timeout = -21;       // the input time-out expired (queued by the runtime)
inline constexpr key_code text_double_click = -23;
inline constexpr key_code backtab = -25;        // Shift+Tab
inline constexpr key_code control_click = -26;  // click on a control (its id in the click target)
inline constexpr key_code exit_all = -27;       // F8, or the main window closed during a wait
inline constexpr key_code interrupted = -28;    // a re-entered wait or an abort; never queued
inline constexpr key_code wheel_paging = -29;
inline constexpr key_code help_ctrl_f1 = -30;
inline constexpr key_code customise = -31;  // F7
inline constexpr key_code refused_click = -32;
inline constexpr key_code menu = -33;  // F11: shortcuts
inline constexpr key_code grid_sort = -34;
inline constexpr key_code grid_filter = -35;
inline constexpr key_code go_start = -36;
inline constexpr key_code go_end = -37;
inline constexpr key_code export_columns = -38;
inline constexpr key_code region_click = -39;
inline constexpr key_code region_double_click = -40;
inline constexpr key_code macro_mark = -41;  // never recorded by a keyboard macro
inline constexpr key_code favourites = -42;  // F10
inline constexpr key_code aggregates = -43;
inline constexpr key_code quick_links = -44;
inline constexpr key_code quick_links_admin = -45;
inline constexpr key_code grid_report = -47;
inline constexpr key_code custom_process = -48;

// Function key Fn (1 to 24) claimed by the window's function-key mask: bit
// n-1 of the mask set makes Fn reach the program as 0x8000 | n. As a 16-bit
// code it is negative, so every "negative key" rule applies to it.
constexpr key_code function_key(int n) { return static_cast<key_code>(0x8000 | n); }
constexpr bool is_function_key(int code)
{
    return code <= function_key(24) && code >= function_key(1);
}

}  // namespace key
}  // namespace quo
