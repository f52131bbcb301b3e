#include "base/fatal.h"

#include "platform/charset.h"

#include "base/login.h"
#include "base/settings.h"
#include "platform/clock.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace quo {

namespace {

fatal_hooks the_hooks;
fatal_state the_state;
int log_fd = -1;

const char* const title_io = "***  I/O ERROR  ***\n";
const char* const title_subscript = "***  SUBSCRIPTING ERROR  ***\n";
const char* const title_execution = "***  PROGRAM EXECUTION ERROR  ***\n";
const char* const title_misc = "***  MISCELLANEOUS ERROR  ***\n";
const char* const title_abort = "***  APPLICATION ABORT  ***\n";
const char* const title_zero_divide = "***  ZERO DIVIDE  ***\n";
const char* const title_terminated = "***  PROGRAM ABNORMALLY TERMINATED  ***\n";

bool in_batch() { return the_hooks.batch_mode && the_hooks.batch_mode(); }

// The error window, or the batch output when no window is registered.
void window_open()
{
    if (the_hooks.window.open) the_hooks.window.open();
    else if (the_hooks.end_batch_line) the_hooks.end_batch_line();
    the_state.window_open = true;
}
void window_text(const char* text)
{
    if (!the_state.window_open) return;
    if (the_hooks.window.write_line)
        the_hooks.window.write_line(text);
    else
        write_report_output(text);
}
void window_close()
{
    if (the_state.window_open && the_hooks.window.close) the_hooks.window.close();
    the_state.window_open = false;
}

void vreport_line(int level, const char* fmt, va_list ap)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::string line(size_t(level < 0 ? 0 : level), '\t');
    line += text;
    const bool room = !(the_hooks.window.at_last_line && the_hooks.window.at_last_line());
    if (the_state.window_open && (in_batch() || room)) window_text(line.c_str());
    if (the_state.log_open) the_state.log_entry += line;
}

// The error in one line to the program that takes reports over, when one
// does; it does not come back.
void offer_take_over(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void offer_take_over(const char* fmt, ...)
{
    if (!the_hooks.take_over) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    the_hooks.take_over(text);
    hook_terminate(-1);
}

// A report begins: a second one while one is made ends the run at once.
void begin_report()
{
    if (the_state.reporting) hook_terminate(-1);
    the_state.reporting = 1;
    open_error_log(1);
}

void common_start(const char* title)
{
    begin_report();
    error_printf(0, "%s", title);
}

// A report of its title and the caller's formatted line.
[[noreturn]] void report_formatted(const char* title, const char* fmt, va_list ap)
{
    if (the_hooks.take_over) {
        char text[1024];
        std::vsnprintf(text, sizeof text, fmt, ap);
        offer_take_over("%s", text);
    }
    common_start(title);
    vreport_line(0, fmt, ap);
    error_printf(0, "\n");
    trace_back();
}

std::string now_text()
{
    const std::time_t t = platform::current_time();
    char buf[64];
    const std::tm tm = platform::local_time(t);
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &tm);
    return buf;
}

}  // namespace

fatal_hooks& hooks() { return the_hooks; }

void write_report_output(const char* text)
{
    platform::write_text(stdout, text);
    std::fflush(stdout);
}
fatal_state& fatal() { return the_state; }

void reset_fatal_state()
{
    if (log_fd >= 0) close(log_fd);
    log_fd = -1;
    the_state = fatal_state();
}

void hook_terminate(int status)
{
    if (the_hooks.terminate) the_hooks.terminate(status);
    std::fflush(nullptr);
    std::exit(status);
}

void hook_message(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (the_hooks.show_message) {
        the_hooks.show_message(text);
    } else {
        std::fprintf(stdout, "%s\n", text);
        std::fflush(stdout);
    }
}

void error_printf(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vreport_line(level, fmt, ap);
    va_end(ap);
}

void error_window_line(const char* text) { window_text(text); }

void open_error_log(int mode)
{
    if (the_hooks.make_running_current) the_hooks.make_running_current();
    if (the_hooks.end_exit_all) the_hooks.end_exit_all();
    the_state.rolled_back = 0;
    if (!the_state.rollback && the_state.fault_state >= 0) {
        if (the_hooks.in_transaction && the_hooks.in_transaction()) {
            the_state.rolled_back = 1;
            window_open();
            window_text("*** Rolling back current transaction ***\n");
        }
        the_state.rollback = 1;
        if (the_state.rolled_back && the_hooks.rollback_transaction) the_hooks.rollback_transaction();
        the_state.rollback = 0;
    }
    if (!the_state.io_call && the_state.fault_state == 0) {
        if (the_hooks.close_all_at_exit) the_hooks.close_all_at_exit(1);
        close_error_log();
    }
    if (the_hooks.close_scroll_files) the_hooks.close_scroll_files();
    if (mode < 0) return;
    if (the_hooks.ack_message) the_hooks.ack_message();

    // The log is appended to, never truncated; created owner-only, never
    // through a symbolic link. The entry is written in one write when the
    // report ends, so that entries of concurrent runs do not interleave.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    std::string path = found_roots().shared_lib + "error.log";
    log_fd = ::open(path.c_str(), flags, 0600);
    if (log_fd < 0) {
        hook_message("Can't open error log file '%s' (errno=%d)", path.c_str(), errno);
        path = found_roots().install_lib + "error.log";
        log_fd = ::open(path.c_str(), flags, 0600);
    }
    the_state.log_entry.clear();
    the_state.log_open = log_fd >= 0;
    if (the_state.log_open) {
        the_state.log_path = path;
        the_state.log_entry = std::string(48, '=') + "\n";
        the_state.log_entry += "USER: " + std::string(get_login_name()) + ", TTY: , TIME: " + now_text();
    }
    window_open();
}

void close_error_log()
{
    if (log_fd >= 0) {
        const std::string& e = the_state.log_entry;
        size_t done = 0;
        while (done < e.size()) {
            const ssize_t n = ::write(log_fd, e.data() + done, e.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(log_fd);
    }
    log_fd = -1;
    the_state.log_open = false;
    the_state.log_entry.clear();
}

void trace_back()
{
    window_text(("\nUSER: " + std::string(get_login_name()) + "\n").c_str());
    if (the_hooks.write_trace_back) {
        the_hooks.write_trace_back();
    } else {
        window_text("\n");
        error_printf(0, "NO ACTIVE PROCEDURE\n");
    }
    if (the_state.rolled_back) {
        window_text("\n");
        error_printf(0, "Current transaction rolled back\n");
    }
    if (the_state.window_open && the_hooks.window.write_at) the_hooks.window.write_at(0, 53, now_text().c_str());
    close_error_log();
    bool debugged = false;
    if (the_state.fault_state == 0 && the_hooks.enter_debugger) {
        the_state.reporting = 0;
        debugged = the_hooks.enter_debugger();
    }
    if (!debugged && !in_batch() && the_state.window_open && the_hooks.window.acknowledge)
        the_hooks.window.acknowledge();
    window_close();
    hook_terminate(-1);
}

void report_io_error(const char* operation, const void* object, int status, bool with_key)
{
    if (status == -1) {
        const int io = the_hooks.current_io_error ? the_hooks.current_io_error() : 0;
        status = io != 0 ? io : errno;
    }
    offer_take_over("%s - I/O error %d", operation, status);
    common_start(title_io);
    error_printf(0, "I/O OPERATION: %s\n", operation);
    if (the_hooks.file_error_text) {
        error_printf(0, "ERROR STATUS: %s\n", the_hooks.file_error_text(status));
    } else {
        error_printf(0, "ERROR STATUS: %d (%s)\n", status, status > 0 && status < 100 ? std::strerror(status) : "");
    }
    if (object && the_hooks.write_io_details) the_hooks.write_io_details(object, with_key);
    trace_back();
}

void report_system_io_error(const char* operation, int error)
{
    offer_take_over("%s - I/O error %d", operation, error);
    common_start(title_io);
    error_printf(0, "I/O OPERATION: %s\n", operation);
    error_printf(0, "ERROR STATUS: System error %d - %s\n", error, std::strerror(error));
    trace_back();
}

void report_io_error_text(const char* operation, const char* status)
{
    offer_take_over("%s - %s", operation, status);
    common_start(title_io);
    error_printf(0, "I/O OPERATION: %s\n", operation);
    error_printf(0, "ERROR STATUS: %s\n", status);
    trace_back();
}

void subscript_error(const char* field_name, long value)
{
    offer_take_over("Subscripting error - %s[%ld]", field_name, value);
    common_start(title_subscript);
    error_printf(0, "FIELD: %s\n", field_name);
    error_printf(0, "SUBSCRIPTED VALUE: %ld\n", value);
    trace_back();
}

void execution_error(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    report_formatted(title_execution, fmt, ap);
}

void misc_error(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    report_formatted(title_misc, fmt, ap);
}

void application_abort(const char* text)
{
    offer_take_over("%s", text);
    begin_report();
    // An ABORT goes to the error log only: no window, no acknowledgement.
    window_close();
    error_printf(0, "%s", title_abort);
    error_printf(0, "MESSAGE: %s\n", text);
    error_printf(0, "\n");
    trace_back();
}

void check_zero_divide()
{
    if (the_state.zero_divide_check != 1) return;
    offer_take_over("Zero divide");
    common_start(title_zero_divide);
    trace_back();
}

void on_signal(int sig)
{
    if (the_state.fault_state && !the_state.rollback) std::exit(sig);
    if (sig == SIGINT && !in_batch() && !the_state.abort_prompt) {
        the_state.abort_prompt = 1;
        const bool abort = the_hooks.window.ask_abort ? the_hooks.window.ask_abort() : true;
        the_state.abort_prompt = 0;
        if (!abort) return;
    }
    if (the_state.reporting && !the_state.rollback) hook_terminate(-1);
    the_state.reporting = 1;
    if (sig == SIGTERM) {
        open_error_log(-1);
        hook_terminate(sig);
    }
    open_error_log(1);
    error_printf(0, "%s", title_terminated);
    window_text("\n");
    const char* name = sig == 2 ? "(keyboard interrupt)" : sig == 8 ? "(floating point exception)"
                     : sig == 11 ? "(segmentation violation)" : sig == 15 ? "(killed)" : "";
    error_printf(0, "TERMINATION SIGNAL: %d %s\n", sig, name);
    if (the_state.io_call) error_printf(0, "Error in I/O call!\n");
    trace_back();
}

}  // namespace quo
