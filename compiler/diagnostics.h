// Compile-time diagnostics: one line per message on the compiler's output
// and in the listing file, by number from the numbered message table or with
// a free text, at one of four severities. Errors are counted; the 41st error
// and every fatal message end the compilation through the caller's exit
// routine. The same routines serve the compiler, the ODBC back end (brief
// mode) and the tools that parse the language; each caller installs its own
// output routine and exit routine in `diag_state`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quo {

enum msg_severity : int { sev_info = 0, sev_warning = 1, sev_error = 2, sev_fatal = 3 };

// The numbered message table: numbers 0 to 143.
inline constexpr int compile_message_count = 144;
struct compile_message {
    const char* text;
    uint16_t context_kind;  // 1 the current token's text, 2 the current name
    uint16_t unused;
};
extern const compile_message compile_messages[compile_message_count];

// A printf-like output routine: the compiler's window or standard output.
using diag_output_fn = void (*)(const char* format, ...);
// The caller's exit routine: ends the compilation (the driver's restart
// point) or the program; it does not return.
using diag_exit_fn = void (*)(int status);

struct diag_state {
    int16_t error_count = 0;
    int16_t first_error_line = 0;  // 0 none yet; the line of the first error; -1 no line or fatal
    bool warnings_off = false;     // -w (sets information off too)
    bool info_off = false;         // -i
    bool brief_mode = false;       // the ODBC back end: no file, no line, no error limit
    bool exit_counted = false;     // the error that called the exit routine is counted already
    diag_output_fn output = nullptr;
    diag_exit_fn exit_routine = nullptr;
    int16_t message_row = 0;
    int16_t first_row = 1;
    int16_t last_row = 22;
    std::string listing_name;  // the .err file; opened on the first text written
    std::FILE* listing = nullptr;
    std::string current_name;  // object, field or unit being worked on (95 characters kept)
};

diag_state& diag();
// Closes an open listing file and puts every field back to its default.
void reset_diag_state();

// The line-mode output routine: formats to standard output.
void stdout_print(const char* format, ...);

// Sets the current name (context kind 2), cut to 95 characters.
void set_current_name(const char* name);

int error_by_number(int n);
int error_by_number_ctx(int n, const char* context);
int comp_error(const char* text, const char* context);
int warning_by_number(int n);
int warning_by_number_ctx(int n, const char* context);
int comp_warning(const char* text, const char* context);
int info_by_number(int n);
int comp_info(const char* text, const char* context);
[[noreturn]] void fatal_by_number(int n);
[[noreturn]] void comp_fatal(const char* text, const char* context);

int format_msg_line(int severity, const char* text, const char* context);
void next_msg_line();
void comp_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes "\n" to an open listing file and closes it.
void close_listing();

}  // namespace quo
