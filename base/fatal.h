// Fatal error reports, the trace back and the error log.
//
// When a run meets an error it cannot go on from, one reporter writes a
// framed report: a title in capitals, the details, the operator, the working
// directory and a trace back of the active programs. The report goes to the
// error window (in batch mode the batch output) and is appended to
// error.log in the shared lib directory as one entry; then the run ends
// through the terminate hook with status -1. No reporter returns.
//
// This code sits below the data layer and the engine, which it must reach
// for the rollback, the trace back and the termination: they register
// fatal_hooks. Unset hooks fall back to what a bare process can do.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// The error window as the reports use it. The text windows register the
// real window; the fallback writes each line to the batch output
// (standard output) and never waits.
struct error_window_hooks {
    void (*open)() = nullptr;                        // create (or clear) the window
    void (*write_line)(const char* text) = nullptr;  // one report line, tabs included
    bool (*at_last_line)() = nullptr;                // no room left: lines go to the log only
    void (*write_at)(int row, int col, const char* text) = nullptr;
    void (*acknowledge)() = nullptr;                 // "Enter Y to acknowledge:", interactive only
    bool (*ask_abort)() = nullptr;                   // "Really abort program [Y/N] ?": true for Y
    void (*close)() = nullptr;                       // clear and free the window
};

struct fatal_hooks {
    // Ends the run with the status; must not return (terminate_program).
    void (*terminate)(int status) = nullptr;
    // A program that answers for a fatal error instead of ending (the ODBC
    // back end fails the request with it): every reporter calls it first,
    // with the error in one line, and makes no report of its own. Must not
    // return.
    void (*take_over)(const char* text) = nullptr;
    // Shows a message to the user (show_message_text) and finishes a pending one.
    void (*show_message)(const char* text) = nullptr;
    void (*ack_message)() = nullptr;
    // Programs: make the running program current before reporting, write
    // the working-directory and trace-back lines, and enter the debugger
    // after a report when the program was compiled for it (true when it ran).
    void (*make_running_current)() = nullptr;
    void (*write_trace_back)() = nullptr;
    bool (*enter_debugger)() = nullptr;
    // Data: the transaction and the files that a report rolls back and closes.
    bool (*in_transaction)() = nullptr;
    void (*rollback_transaction)() = nullptr;
    void (*close_all_at_exit)(int report) = nullptr;
    void (*close_scroll_files)() = nullptr;
    // The I/O error details of report_io_error: the object and file lines,
    // the key, and the text of an error number.
    void (*write_io_details)(const void* object, bool with_key) = nullptr;
    const char* (*file_error_text)(int status) = nullptr;
    int (*current_io_error)() = nullptr;             // iserrno
    // Text windows: leave the exit-all state, batch and no-input modes.
    void (*end_exit_all)() = nullptr;
    bool (*batch_mode)() = nullptr;
    // Ends the batch output's line, so that a report written to standard
    // output without an error window starts a line of its own.
    void (*end_batch_line)() = nullptr;
    error_window_hooks window;
};

fatal_hooks& hooks();

// The reports' process-wide state.
struct fatal_state {
    int16_t reporting = 0;       // a report is in progress
    int16_t fault_state = 0;     // 1 after a fault, -1 when the table can no longer be read
    int16_t io_call = 0;         // a signal arrived inside a held file operation
    int16_t rollback = 0;        // the report's own rollback runs
    int16_t rolled_back = 0;     // the report rolled back a transaction
    int16_t abort_prompt = 0;    // the interrupt prompt is shown
    int16_t zero_divide_check = 0;  // 1: a division by zero is fatal
    bool window_open = false;
    bool log_open = false;
    std::string log_entry;       // the entry being built; written in one piece
    std::string log_path;        // where it goes
};
fatal_state& fatal();
void reset_fatal_state();

// The hooks every layer calls: end the run, tell the user.
[[noreturn]] void hook_terminate(int status);
void hook_message(const char* fmt, ...);

// Reporters.
[[noreturn]] void report_io_error(const char* operation, const void* object, int status, bool with_key);
// The same for an error of the operating system (errno), shown with the
// system's text: the system's numbers above 99 are not file errors.
[[noreturn]] void report_system_io_error(const char* operation, int error);
// The same for a failure that has a text of its own and no errno (a host
// name the resolver does not know): "ERROR STATUS: " and the text.
[[noreturn]] void report_io_error_text(const char* operation, const char* status);
[[noreturn]] void subscript_error(const char* field_name, long value);
[[noreturn]] void execution_error(const char* fmt, ...);
[[noreturn]] void misc_error(const char* fmt, ...);
[[noreturn]] void application_abort(const char* text);
// The zero-divide hook of the operations stack: fatal when the setting is 1.
void check_zero_divide();
// A recorded signal, acted on at a safe point (never inside the handler).
void on_signal(int sig);

// Report parts.
void open_error_log(int mode);
void close_error_log();
void error_printf(int level, const char* fmt, ...);
// A report line on the batch output (standard output), where a run
// without an error window shows its reports.
void write_report_output(const char* text);
// A line shown in the error window only (not written to the log).
void error_window_line(const char* text);
[[noreturn]] void trace_back();

}  // namespace quo
