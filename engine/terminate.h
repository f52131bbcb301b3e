// Termination and unloading. terminate_program is the single way out of a
// run: the engine's main, every fatal report, the interrupt and termination
// signals and the front end's window close end here. It ends a run in
// stages, so that a failure during termination resumes at the next stage.
//
// For a child program run in the same process, or a request of the API
// server mode, it unwinds the run and returns to the point that started it
// by throwing program_exit; the engine's main catches the same exception at
// the end of a run and returns the status as the process's exit status.
// Nothing else may catch it.
#pragma once

#include <cstdint>

namespace quo {

// The one non-local return of a terminating program.
struct program_exit {
    int status;
};

struct termination_state {
    int16_t terminating = 0;
    int16_t stage = 0;
    int status = 0;                 // the status termination was first given
    int16_t memory_fault = 0;       // a memory-access fault: no database is closed
    int16_t child_jump_allowed = 1; // cleared when the front end closes the engine
    int16_t request_guard = 0;      // armed by the API server mode around a request
    int16_t first_sigterm_seen = 0;
    int catchers = 0;               // engine_main and resume points that catch program_exit
    int16_t data_chains = 0;        // expressions of data operations running (data_chain_scope)
    unsigned long long kept_signals = 0;  // met inside them: bit n-1 for signal n
    unsigned long long kept_twice = 0;    // and those met twice
    // A service's own handling of the termination signal (the API server
    // mode), in place of the engine's wind-down.
    void (*on_terminate_signal)(int sig) = nullptr;
};
termination_state& termination();
void reset_termination();

[[noreturn]] void terminate_program(int status);
[[noreturn]] void terminate_from_gui(int status);
void free_programs();
void unload_program();
int release_file_handle();
void install_signal_handlers();
// A recorded signal, acted on at a safe point of the executor.
void act_on_signal(int sig);

// An expression that a data operation runs for its statement (a key value,
// a condition, a subscript: base/values/stack.h's run_chain) lies inside
// that operation, which a run's end must not cut in half: a signal met
// there is kept, and recorded again when the outermost such expression
// ends, for the executor's next operation outside the data operation.
struct data_chain_scope {
    data_chain_scope() { ++termination().data_chains; }
    ~data_chain_scope();
    data_chain_scope(const data_chain_scope&) = delete;
    data_chain_scope& operator=(const data_chain_scope&) = delete;
};

}  // namespace quo
