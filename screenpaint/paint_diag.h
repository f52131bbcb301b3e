// The painter's diagnostics and messages: the errors of a parse go through
// the compiler's numbered diagnostics into the canvas window (each line
// names the working copy and its line), and the painter's own refusals and
// notes go to the message line.
#pragma once

namespace quo {

// Installs the painter's output and exit routine in the compiler's
// diagnostics state.
void install_paint_diagnostics();
// Diagnostic n of the compiler's table, quoting the current token, and
// counted by the parse; nothing while the parse does not report. The 41st
// error of one parse ends that parse (after the "Error limit exceeded"
// box): its block is not painted.
void report_error(int n);
// The same for the statement that starts on a line of the block (or of
// the file in the whole-program pass), quoting the context given.
void report_error_at(int n, int line, const char* context);
// The same with a text and a name of the caller's.
void report_error_text(const char* text, const char* name);
// Clears the message line and puts the formatted message on it.
void paint_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quo
