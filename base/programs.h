// Starting programs: the compiler on demand, child engines, the tools,
// outside converters and editors, and documents or addresses that the
// desktop opens with their own program.
//
// A program is found along a semicolon-separated path and started with its
// argument vector (platform/process.h): arguments reach it exactly as given,
// and no shell ever reads them. A document or an address (a name with an
// extension that is not an executable program, an absolute name that is not
// one, or a name that begins with a scheme and ':') goes to the desktop's
// opener as its one argument.
//
// A wait gives the system's wait status: the exit code shifted left 8 bits,
// or the number of the signal that ended the program in the low 7 bits.
#pragma once

#include <string>

namespace quo {

struct program_start_state {
    int last_process = -1;         // the last program started, -1 when none
    bool wait_mark = false;        // set by run_and_wait for the start it makes
    int waited_process = 0;        // the program being waited for, 0 otherwise
    long long no_wait_start_ms = 0;  // when a program was started without waiting, 0 otherwise
    bool raise_timer = false;      // the timer that raises the main window again is pending
    int wait_step_ms = 1000;       // the front end's messages are pumped after each step of a wait
    // Called before a program is started: the data layer writes what its
    // files keep in memory, so that the program reads them whole.
    void (*before_start)() = nullptr;
};

program_start_state& program_starts();
// Back to the start (for tests).
void reset_program_start_state();

// Starts name with argv (argv[0] first, null-terminated) and env (none: this
// process's environment), without waiting unless run_and_wait asked. The
// process id, or -1 with errno.
int start_program(const char* name, const char* const* argv, const char* const* env);
// Starts and waits, with interrupts ignored meanwhile: the wait status, -1
// when the program cannot be started.
int run_and_wait(const char* name, const char* const* argv, const char* const* env);
int run_program_wait(const char* name, const char* const* argv, const char* const* env);
int run_and_wait_tty(const char* name, const char* const* argv, const char* const* env);

// Waits for process handle, pumping the front end's messages after each
// step; stores the wait status, brings the main window forward and returns
// handle. -1 with errno: ECHILD for the handle -1 or no such program, EINTR
// when a signal came (the caller waits again). flags is not used.
int wait_program(int handle, int* status_out, int flags);
// wait_program for the last program started, which is then forgotten.
int wait_last_program(int* status_out);
// Watches a program started without waiting from a thread of its own, which
// brings the main window forward when the program ends.
int watch_program(int process);

// Looks for name along path (';' between directories; none or empty:
// "/quolan/bin;/quolan/lbin;/quolan/zaq;."), then in the install bin
// directory, the install root's and the shared root's "lbin", and the
// directories CUS and ZAQ name. A name holding a '/' (or a '\\', read as
// one) is a path taken as it is, never sought. 1 and the full name in out
// (at least max_path + 1 bytes) when found, else 0.
int find_program(const char* name, const char* path, char* out);
// One directory of that last list: 1 and the name in out when dir/name exists.
int try_program_dir(const char* dir, const char* name, char* out);

// run_and_wait of argv[0] with this process's environment; when it cannot
// start, "Can't execute '%s'" is shown and acknowledged. The result.
int run_command(const char* const* argv);
// start_program of argv[0] with this process's environment; "Can't execute
// '%s'" when it cannot start. 0 or -1.
int start_command(const char* const* argv);
// An interactive outside program: interrupts off, the screen handed over,
// run and waited for, the screen drawn again, interrupts back on. The wait
// status, or -1 after "Can't execute '%s'".
int run_screen_command(const char* const* argv);
// The same for programs that want a terminal of their own: started in the
// desktop's terminal emulator (x-terminal-emulator -e argv...).
// run_screen_tty hands the screen over and waits, as run_screen_command
// does; it looks for the program first ("Can't execute" naming it when it is
// not there) and gives the terminal the full name it found.
int start_command_tty(const char* const* argv);
int run_screen_tty(const char* const* argv);
// The same with an argument count in front (argv need not end in null).
int start_command_argv(int argc, const char* const* argv);
int run_screen_argv(int argc, const char* const* argv);
int start_command_tty_argv(int argc, const char* const* argv);
int run_screen_tty_argv(int argc, const char* const* argv);

// The editor the tools start on a file: EDIT, taken whole as one program's
// name (never split into words, never read by a shell), else the
// installation's bin/quowp when it is there, else "sensible-editor".
std::string editor_program();
// Runs the editor on path in a terminal of its own and waits for it
// (run_screen_tty): the wait status, or -1 after "Can't execute".
int run_editor(const char* path);

// The command interpreter: COMSPEC, else SHELL, else "/bin/sh".
std::string command_interpreter();

// The raise timer's callback: brings the main window forward once more and
// stops the timer.
void raise_front_end();

}  // namespace quo
