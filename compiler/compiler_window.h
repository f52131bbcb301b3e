// The compiler's window (window mode): the build's version text and a rule
// on its first two lines, "Program : " and the name of the file being
// compiled after the title, the diagnostics from line 4 down (scrolling
// when they reach the bottom), and the OK that the compiler waits for
// after a file with errors and at its end. It is made of the text windows,
// so it shows on whatever front end is installed.
#pragma once

#include <string>

namespace quo {

// Makes and opens the window once; false when it could not be made.
bool open_compiler_window();
bool compiler_window_open();
// A new file: the window cleared below the rule, its name after the title.
void start_window_file(const std::string& name);
// The diagnostics' output routine in window mode (printf-like; a '\n'
// starts a new line).
void window_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for OK on the window: 0, or -1 when the user asked to leave or
// input is not interactive.
int wait_compiler_ok();
// Ends the window and the screen.
void close_compiler_window();

}  // namespace quo
