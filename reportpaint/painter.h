// quor_pnt, the report painter: edits the PRINT and SKIP statements of the
// report part of one enquiry file (its command groups) or one 4GL source
// (its SCREEN, MENU and PROCEDURE units) on a character canvas, and writes
// every saved change straight back into the file. It ends through
// rpaint_quit, which is also what the interrupt signal leads to.
#pragma once

namespace quo::report {

// The program's entry; ends through rpaint_quit.
int report_painter_main(int argc, char** argv);
[[noreturn]] void show_rpaint_usage();
// The exit routine: the dictionaries closed, the pending message finished,
// the screen ended, the work files removed; then the end of the run.
[[noreturn]] void rpaint_quit(int code);
// Frees the previous parse and parses the source again: 1 clean, 0 with
// errors.
int reparse_source();
// The shell escape: the command interpreter alone, interactive, in a
// terminal; its wait status.
int rpaint_shell(const char* command);
// Installs the painter's message table (20000 to 20185 and 15485).
void use_rpaint_messages();
// Every record of a run as it is at start.
void reset_rpaint_run();

}  // namespace quo

namespace quo {
// The program's entry, as the programs and the runners call it.
using report::report_painter_main;
}  // namespace quo
