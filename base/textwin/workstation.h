// Workstation services beside the screen objects: registry values named by
// one path text, help manuals, sleeping and message pumping while the one
// thread serves the user interface, and bringing the window of a program
// started without waiting to the front.
#pragma once

#include <string>

namespace quo {

// Registry values by path: /ROOT/key/.../value, '/' or '\' separating the
// steps, ROOT one of HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS in any case.
// read_registry gives the characters placed, the terminator counted (0 when
// nothing was read); the others 1 or 0.
int read_registry(const char* path, char* buffer, int length);
int write_registry(const char* path, const char* text);
int delete_registry(const char* path);

// Opens a manual at a topic with the desktop's viewer.
void gui_open_help(const char* name, int topic);
// The path of the manual that gui_open_help opens for a name, or "" when
// neither it nor the default manual exists.
std::string find_manual(const char* name);

// Waits n seconds while messages keep flowing.
int sleep_seconds(int n);
// Dispatches what is queued; the application's exit result when the quit
// message was met, else 0.
int pump_messages();
void flush_messages();
int gui_put_key(int key);

int raise_child_window(int flag);
int child_start_settled();

// What the program-start routines note: the process of the program started
// last without waiting (0 none), and the time at which a program was started
// and waited for (0 none).
struct child_program_state {
    int process_without_wait = 0;
    long long start_ms = 0;
    std::string help_dir;             // fixed on first use
};
child_program_state& child_programs();
void reset_workstation_state();

// The clock of sleeps, timers and the settling of started programs (tests
// replace it; null puts the monotonic clock back).
long long timer_now_ms();
void set_timer_clock(long long (*clock)());
// For the front ends' pumps: the earliest due time of the alarm and of a
// running sleep (0: none), and each step's duties: a due alarm fires and a
// recorded signal is acted on.
long long next_timer_due_ms();
void run_due_timers();
// The main window's timer 0 expired: the alarm flag of a waiting get_key is
// set and the alarm fires.
void handle_main_timer();

}  // namespace quo
