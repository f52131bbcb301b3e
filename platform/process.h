// Starting and waiting for other programs.
//
// A program is started with posix_spawn from an argument vector and an
// environment vector; nothing is ever run through a shell command line. The
// child gets the default action for the signals this system catches or
// ignores itself, an empty signal mask, and none of our descriptors beyond
// standard input, output and error.
//
// The status that a wait gives is the system's wait status: the exit code
// shifted left 8 bits for a program that ended by itself, the signal number
// in the low 7 bits for one that a signal ended.
#pragma once

#include <string>

namespace quo::platform {

// Starts the program file path (not searched for) with argv (argv[0] first,
// null-terminated) and envp (null-terminated; null: this process's own
// environment). The new process id, or -1 with errno.
int spawn_process(const char* path, const char* const* argv, const char* const* envp);
// The same with input_fd as the program's standard input (-1: this
// process's own).
int spawn_process_input(const char* path, const char* const* argv, const char* const* envp, int input_fd);

// The same with the program's standard output and error going to a pipe
// whose reading end (close-on-exec) comes back in *read_fd; the caller
// reads it and closes it.
int spawn_process_output(const char* path, const char* const* argv, const char* const* envp, int* read_fd);

// The same with descriptors passed on: the child finds fds[0] .. fds[count-1]
// as 3, 4, ... (the caller names those numbers on its command line), and
// its standard output and error go to output_fd unless that is -1.
int spawn_process_passing(const char* path, const char* const* argv, const char* const* envp, const int* fds,
                          int count, int output_fd);

// Where a program started by spawn_process_with takes its standard input
// and output from, and how it stands apart from this one.
struct spawn_setup {
    const char* input_file = nullptr;   // standard input opened read-only from this file
    const char* output_file = nullptr;  // standard output and error: appended to this file
    const char* directory = nullptr;    // its working directory (none: this process's)
    bool new_session = false;           // a session of its own: no terminal, no signals of ours
    bool search_path = false;           // path is looked for along PATH
};
// Starts the program as spawn_process does, set up as asked. The new
// process id, or -1 with errno (a file that cannot be opened, a directory
// that cannot be entered or a program that cannot be run fails the start).
int spawn_process_with(const char* path, const char* const* argv, const char* const* envp, const spawn_setup& setup);

// Hands a document or an address to the desktop's opener ("xdg-open", found
// along PATH) as its one argument. The opener's process id, or -1 with errno.
int open_document(const char* name, const char* const* envp);
// The opener program; tests put a script of their own in its place.
// "" returns to xdg-open.
void set_document_opener(const std::string& program);
// The opener that open_document starts, for messages.
std::string document_opener();

// Waits up to timeout_ms (negative: without limit) for process pid to end.
// pid when it ended (its wait status in *status), 0 while it still runs, or
// -1 with errno (EINTR when a signal arrived, ECHILD for no such child).
int wait_process(int pid, int* status, int timeout_ms);

// Sends sig to process pid, a program this process started (to end it
// before this one ends). 0, or -1 with errno.
int signal_child(int pid, int sig);

// Waits without limit for the first of the processes pids[0..count) to end
// (entries of 0 or less are passed over). Its pid (its wait status in
// *status), or -1 with errno: EINTR when a signal arrived, ECHILD when none
// of them is left to wait for.
int wait_any_process(const int* pids, int count, int* status);

// Watches pid from a thread of its own, at a lower priority than the
// program's: the thread waits for the end of the process, calls on_end(pid)
// (from the watching thread; on_end may be null) and then keeps the status
// for a later wait_process. 0, or -1 with errno when no thread can be
// started.
int watch_process(int pid, void (*on_end)(int pid));

}  // namespace quo::platform
