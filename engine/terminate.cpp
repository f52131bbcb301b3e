#include "engine/terminate.h"

#include "base/alarm.h"
#include "base/dde.h"
#include "base/fatal.h"
#include "base/locale.h"
#include "base/paths.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "data/objects.h"
#include "data/access/db_handle.h"
#include "data/access/remote.h"
#include "data/records.h"
#include "engine/builtins/env_builtins.h"
#include "engine/calls.h"
#include "engine/data_link.h"
#include "engine/file_map.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "platform/signals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

termination_state the_state;

// The status as the result file holds it: written only into an empty file
// that the starter created, never through a symbolic link.
void write_result_file(int status)
{
    const std::string& path = options().result_file;
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d", status);
        if (::write(fd, text, size_t(n)) != n) {
        }
    }
    ::close(fd);
}

[[noreturn]] void end_process(int status)
{
    if (the_state.catchers > 0) throw program_exit{status};
    std::fflush(nullptr);
    std::exit(status);
}

// Unwinds every activation of the run; units sharing a window free it once.
void unwind_activations()
{
    run_state& r = rs();
    if (!r.current) set_current_program(r.top);
    if (engine().write_run_stats && !options().run_stats_file.empty()) engine().write_run_stats();
    void* freed = nullptr;
    for (activation* a = r.current_activation; a;) {
        activation* previous = a->previous;
        if (a->window && a->window != freed && engine().close_window) {
            engine().close_window(a);
            freed = a->window;
        }
        if (a->program && a->program != r.current) set_current_program(a->program);
        pop_activation(a);
        a = previous;
    }
    r.current_activation = nullptr;
    if (r.top) r.top->current_activation = nullptr;
    set_current_program(r.top);
}

// Input stops being interactive and quiet, and no input time-out is left:
// neither the minutes of -t (or QUOTIMEOUT) nor one armed by a wait, whose
// alarm is given back as the wait's own end would.
void wind_down_input()
{
    message_state& m = messages_state();
    m.no_input_mode = 1;
    m.quiet_mode = true;
    options().input_timeout = 0;
    national().input_timeout = 0;
    entry_state& e = entry();
    if (e.hook_saved) {
        set_alarm_hook(e.saved_hook);
        set_alarm(e.saved_alarm);
        e.hook_saved = false;
        e.saved_hook = nullptr;
        e.saved_alarm = 0;
    }
    e.timeout = 0;
}

}  // namespace

termination_state& termination() { return the_state; }
void reset_termination() { the_state = termination_state(); }

void terminate_program(int status)
{
    termination_state& t = the_state;
    if (t.terminating) {
        if (t.stage >= 4) end_process(t.status);
        // A fatal report of the clean-up itself (a transaction left open
        // and rolled back) is the end of a run that was ending well.
        if (status < 0 && t.status == 0) t.status = status;
        ++t.stage;
    } else {
        t.terminating = 1;
        t.stage = 0;
        t.status = status;
        stack().default_compare_flags = 0;
        if (hooks().ack_message) hooks().ack_message();
    }
    for (; t.stage <= 4; ++t.stage) {
        switch (t.stage) {
        case 0:  // unwinding; a child in this process returns to its caller
            if (rs().top && fatal().fault_state >= 0) {
                unwind_activations();
                const bool back_to_caller = rs().top->caller && t.child_jump_allowed;
                if (fatal().fault_state == 0 && (back_to_caller || t.request_guard)) {
                    fatal().reporting = 0;
                    t.terminating = 0;
                    rs().child_status = -2;
                    throw program_exit{-2};
                }
            }
            break;
        case 1:  // every program of the run is unloaded
            if (fatal().fault_state >= 0) free_programs();
            break;
        case 2: exit_hook(); break;
        case 3:  // databases and the network
            if (!t.memory_fault) close_all_databases();
            net_cleanup();
            break;
        case 4:  // the screen, then the result file
            if (engine().end_screen) engine().end_screen();
            write_result_file(t.status);
            break;
        }
    }
    end_process(t.status);
}

void terminate_from_gui(int status)
{
    the_state.child_jump_allowed = 0;
    on_signal(SIGTERM);
    terminate_program(status);
}

void unload_program()
{
    program_ctx* p = rs().current;
    if (!p) return;
    if (engine().reset_debug_env && p->debug_state) engine().reset_debug_env(p);
    dde_terminate_all();
    if (engine().unload_data && !the_state.memory_fault && fatal().fault_state == 0) engine().unload_data(p);
    if (engine().unload_screens) engine().unload_screens(p);
    // After a fault nothing is closed: the program's objects are left as they are.
    if (!the_state.memory_fault && fatal().fault_state == 0)
        detach_data_program(p);
    else
        p->object_info = nullptr;
    p->screen_info.clear();
    p->link_slots.clear();
    p->library_links.clear();
    p->report_info.clear();
    p->data.clear();
    p->code_copy.clear();
    set_program_code(p, nullptr, 0);
    release_map_entry(p->op6_map);
    p->op6_map = nullptr;
    p->nls = nullptr;
    release_map_entry(p->nls_map);
    p->nls_map = nullptr;
}

void free_programs()
{
    program_ctx* top = rs().top;
    if (!top) return;
    // A child program in this process closes only its own objects (each
    // program's are closed as it is unloaded); the caller's stay as CLOSE
    // ALL left them. A transaction it left open is rolled back and reported.
    if (!the_state.memory_fault && fatal().fault_state == 0 && (!top->caller || in_transaction()))
        close_all_at_exit(1);
    program_ctx* p = top->chain_head ? top->chain_head : top;
    while (p) {
        program_ctx* next = p->next;
        set_current_program(p);
        unload_program();
        if (p != top) delete p;
        p = next;
    }
    top->next = nullptr;
    top->chain_head = top;
    top->running_library = top;
    set_current_program(top);
    // Without a default file server the first server's connection ends
    // here (a caller of a child run in this process connects it again for
    // its next file there, its objects having been closed for the call).
    if (remote().state == 0) server_request('I', am_close_all, 0, 0, nullptr, 0, nullptr, 0, 0, nullptr);
    if (top->caller) top->argv.clear();
    top->returned_values.clear();
    restore_program_env(top);
}

// A file handle for a report or temporary file: the least recently used
// data file of any program is closed (its position kept for its next use).
int release_file_handle()
{
    close_lru_file(0, 0);
    return 0;
}

void install_signal_handlers()
{
    // Recorded signals are acted on by the executor between operations and
    // by every wait's pump: both hand them to act_on_signal. Either may end
    // the run, so neither is acted on at a held section's end.
    set_signal_handler(SIGINT, act_on_signal, signal_breaks_held | signal_unwinds);
    set_signal_handler(SIGTERM, act_on_signal, signal_unwinds);
    // A fault cannot be returned from: one fixed line, then the end of the process.
    platform::end_on_fault_signals("***  PROGRAM ABNORMALLY TERMINATED  *** (fault signal)\n");
    stack().zero_divide_hook = check_zero_divide;
}

void act_on_signal(int sig)
{
    if (sig == 0) return;
    if (the_state.data_chains > 0) {
        const unsigned long long bit = 1ull << (sig - 1);
        if ((the_state.kept_signals & bit) || platform::take_repeated_signal(sig)) the_state.kept_twice |= bit;
        the_state.kept_signals |= bit;
        return;
    }
    if (sig == SIGTERM && the_state.on_terminate_signal) {
        the_state.on_terminate_signal(sig);
        return;
    }
    // The first termination signal lets the run wind down by itself: input
    // stops being interactive and the time-out is off; the next one ends it.
    // A second that came while the first was still recorded (it waits past
    // a data operation) is the second all the same.
    if (sig == SIGTERM && !the_state.first_sigterm_seen) {
        the_state.first_sigterm_seen = 1;
        wind_down_input();
        if (engine().stop_input) engine().stop_input();
        if (!platform::take_repeated_signal(SIGTERM)) return;
    }
    // The second ends the process, as closing the window does: a child run
    // in this process does not hand the end back to its caller.
    if (sig == SIGTERM) the_state.child_jump_allowed = 0;
    on_signal(sig);
}

data_chain_scope::~data_chain_scope()
{
    termination_state& t = the_state;
    if (--t.data_chains > 0 || !t.kept_signals) return;
    // A signal kept twice is recorded twice, which marks it repeated.
    for (int sig = 1; sig <= 64; ++sig) {
        const unsigned long long bit = 1ull << (sig - 1);
        if (t.kept_signals & bit) platform::record_signal(sig);
        if (t.kept_twice & bit) platform::record_signal(sig);
    }
    t.kept_signals = t.kept_twice = 0;
}

}  // namespace quo
