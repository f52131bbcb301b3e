// Keyboard macros: a list of key codes bound to a function key pressed with
// Shift, Ctrl or both. A capture records every key the user gives the
// program from the dialog's "Capture" until the dialog opens again; the
// macro is then stored as the comma list of its codes under
// Software\QUOLAN\Settings ("macro_cf3" = "97,98,0"), which start-up reads
// back (workstation_settings.h). Playing a macro types its leading
// characters into the field being edited and queues the rest.
//
// Nothing typed into a password field is captured: the macro would keep it
// in the registry in clear.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/core/workstation_settings.h"

namespace quo {

// The dialog's list: SHIFT-F1..F12, CTRL-F1..F12, CTRL/SHIFT-F1..F12.
struct macro_key {
    std::string text;
    int vk = 0;        // 0x70 (F1) to 0x7B (F12)
    int modifier = 0;  // 1 Shift, 2 Ctrl, 3 Ctrl+Shift
};
const std::vector<macro_key>& macro_key_list();

// The capture: 0 none, else the list position + 1 of the key captured.
struct macro_capture_state {
    static constexpr size_t max_keys = 200;
    int target = 0;
    std::vector<int16_t> keys;
};
macro_capture_state& macro_capture();
void reset_macro_capture();
bool macro_capture_running();

// Starts capturing for the list entry (from 0); tells the user how to end.
void start_macro_capture(int entry);
// Every key the front end queues (but -41) and every character typed into a
// field while a capture runs. Keys made by the mouse cancel the capture.
void record_macro_key(int key);
// A running capture is stopped and forgotten, with a warning box.
void cancel_macro_capture();
// The dialog opens while a capture runs: the captured keys become the
// entry's macro (none captured: its macro is deleted), and the user is
// told. Returns the list entry captured for, -1 when none ran.
int finish_macro_capture();

// The newest macro of a key with keys, or null.
const key_macro* find_key_macro(int vk, int modifier);
// "macro_f%d", "macro_sf%d", "macro_cf%d" or "macro_csf%d".
std::string macro_value_name(int vk, int modifier);
// "97,98,0".
std::string macro_value_text(const std::vector<int16_t>& keys);
// "'a' 'b' ENTER": characters in quotes, named keys by name, others as
// numbers.
std::string describe_macro_keys(const std::vector<int16_t>& keys);
// The macro of a key made newest (an existing entry is reused) and stored;
// false after a warning box.
bool store_key_macro(int vk, int modifier, const std::vector<int16_t>& keys);
// The macro of a key emptied and its value deleted; false after a warning.
bool delete_key_macro(int vk, int modifier);

// How a played macro reaches the field being edited: its characters as
// typed (the front end's), a carriage return for a code 0.
struct macro_play_hooks {
    void (*type_character)(int ch) = nullptr;
};
macro_play_hooks& macro_playing();
// translate_key's hook: 1 when the function key with the modifiers held
// was a macro (played, or only a bell while a capture runs), else 0.
int play_macro(int vk);

}  // namespace quo
