// The key queue: one ring of key codes that the front end fills (put_key)
// and the runtime empties (get_key), with the words that tell the front end
// what the runtime's current wait accepts and what woke it. Beside it, the
// notes the front end leaves for the runtime's waits: the pending screen
// events and the place and id of the last click.
#pragma once

#include <array>
#include <cstdint>

#include "base/textwin/keys.h"

namespace quo {

// Input mode bits: what the current wait accepts (0: the runtime is not
// waiting).
namespace input_mode {
inline constexpr uint32_t choice = 0x1;        // among buttons or menu options
inline constexpr uint32_t field = 0x2;         // a field is edited: Tab, CR and LF end it
inline constexpr uint32_t characters = 0x4;    // characters and Backspace are wanted as keys
inline constexpr uint32_t key_wait = 0x8;      // the runtime waits for a key
inline constexpr uint32_t control_wait = 0x10;  // a field or push-button wait
inline constexpr uint32_t window_wait = 0xC;
inline constexpr uint32_t button_menu = 0xD;
inline constexpr uint32_t field_edit = 0x1A;
inline constexpr uint32_t push_button = 0x1F;
}  // namespace input_mode

// Event bits: what woke the wait.
namespace key_event {
inline constexpr uint32_t chosen = 0x1;      // a button chosen by a click
inline constexpr uint32_t field_end = 0x2;   // Tab, CR or LF taken while a field is edited
inline constexpr uint32_t character = 0x4;   // a character or Backspace queued
inline constexpr uint32_t other_key = 0x8;   // any other key queued or taken
inline constexpr uint32_t focus_in = 0x10;   // the focus moved into an enterable object
inline constexpr uint32_t refused = 0x20;    // a click on an object that may not take the input
inline constexpr uint32_t abort = 0x8000;
}  // namespace key_event

struct key_queue {
    static constexpr int size = 100;  // one slot always stays free: 99 keys fit
    std::array<key_code, size> slots{};
    int read = 0;   // next key to take
    int write = 0;  // next free slot
    uint32_t input_mode = 0;
    uint32_t event_flags = 0;
    uint32_t alarm_flag = 0;   // set by the main timer while a wait runs
    uint32_t wait_number = 0;  // raised by every get_key and by abort_key_wait
};
key_queue& keys();
void reset_key_queue();

// Queues a key (repeat: an auto-repeated keystroke). 1 queued, 0 dropped.
int put_key(int key, int repeat);
// The next key, running the front end's message loop while the queue is
// empty; -28 when a nested wait overtook this one or the wait was aborted;
// -1 when the application ends or the wait woke without a key.
int get_key();
// Makes a pending get_key return -28.
void abort_key_wait();

// Pending screen event bits, set by the front end when a field input ends
// with a changed text by a key other than ENTER, or on clicks.
namespace screen_event {
inline constexpr uint16_t finish = 0x1;    // End or PAGEDOWN
inline constexpr uint16_t ok_click = 0x2;  // a click on the screen's OK button (id 0x7f000001)
inline constexpr uint16_t down = 0x4;
inline constexpr uint16_t up = 0x8;
inline constexpr uint16_t left = 0x10;
inline constexpr uint16_t right = 0x20;
inline constexpr uint16_t cell_click = 0x40;
inline constexpr uint16_t control_click = 0x80;
inline constexpr uint16_t backtab = 0x100;
inline constexpr uint16_t stored_key = 0x200;  // the key in input_events::stored_key
}  // namespace screen_event

struct input_events {
    uint16_t pending = 0;  // pending_screen_events
    uint16_t mask = 0;     // the events a wait returns at once (set by the screen code)
    key_code stored_key = 0;  // the key of event 0x200; 0 none
    // The last click or focus move: absolute row and column (object plus
    // window origin) and the object's id (clicked_control).
    int clicked_row = 0;
    int clicked_column = 0;
    uint32_t clicked_control = 0;
    // Read with key -29: 1 a line up, 2 a line down, 3 a page up, 4 a page
    // down (scroll_direction).
    int scroll_direction = 0;
    // Set after a double click outside cell mode; cleared when a radio
    // button or check box is made.
    bool double_click = false;
};
input_events& events();
void reset_input_events();

// Input context of translate_key: what the window that got the key does
// with it itself.
namespace key_context {
inline constexpr int window = 0;        // a window or button without text editing
inline constexpr int single_line = 1;   // a one-line edit field
inline constexpr int arrows_leave = 2;  // an edit field whose arrows leave it (object flag 0x10000000)
inline constexpr int multi_line = 3;    // an edit field of two or more lines
}  // namespace key_context

// Turns a key going down (a virtual key of base/textwin/virtual_keys.h) into
// a key code and queues it. 1 when the window must not handle the key any
// further, 0 when it handles the key itself (letters and digits come as
// characters; an edit field keeps its own keys and also sees Up and Down).
// Keys with an action of the runtime (help, the command menu, print, exit
// all ...) go through do_special_key first.
int translate_key(int vk, int context, int repeat);

// The keyboard macros, kept by the front end's settings: play_macro plays
// the macro of a function key with the modifiers held now and gives 1, or
// gives 0 when the key has none. Unset: no macros.
struct key_translation_hooks {
    int (*play_macro)(int vk) = nullptr;
};
key_translation_hooks& key_translation();

}  // namespace quo
