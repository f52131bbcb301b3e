// Helpers the statement and declaration compilers share, and the
// compiler's own answers to the hooks that the base services call.
#pragma once

#include <cstdint>

namespace quo {

// Display width of a field: type word, dictionary type letter, option
// character ('1': one more position).
int fld_disp_width(uint16_t type_word, char letter, char option);

// Validity of a user-chosen name, lower-cased in place: 0 valid, 1 empty,
// 2 bad character, 3 no letter, 4 reserved (a verb or a date).
int classify_name(char* name);

// 1 when a dictionary type letter fits a type word, else 0.
int check_type_letter(char letter, uint16_t type_word);

// The help keys (F1 and Ctrl+F1): the pending help text of the current
// input on the message line, once; then "Sorry, no more help available".
int tool_help_f1();
int tool_help_ctrl_f1();
// The customisation key: the compiler has no screens to customise.
void no_customise_msg();
// The user-information key: the login name and the current directory.
void show_user_info();
// Registers these answers with the text-window library.
void install_tool_hooks();
// The window's quit request: the exit-all state, then the exit routine.
[[noreturn]] void quit_tool(int status);

// The step that ends an open transaction before a directory change or an
// outside command: the compiler has none.
int end_txn_stub();

// "I/O error - %s (error=%d)", then the compiler's exit routine.
[[noreturn]] void io_error_exit(const char* text, int ignored, int error);
// A formatted message on a line of its own in the listing.
void show_compiler_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A formatted message, then the compiler's exit routine.
[[noreturn]] void msg_and_exit(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quo
