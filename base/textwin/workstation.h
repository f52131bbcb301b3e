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

// Opens a manual at a topic: a compiled help file (.chm) in the viewer of
// such files when one is installed (xchm, at the topic's context number),
// else the HTML manual of the same name with the desktop's viewer, at the
// topic's anchor ("#topic-N"). An empty name is the default manual.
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

// The windows of the program started last without waiting come forward
// (flag 0 asks the front end's thread to do it); 0 when there is none.
int raise_child_window(int flag);
// 0 within five seconds of starting a program without waiting (the start is
// then forgotten), else 1: the front end gives the focus to a control only
// when the program has had time to show its window.
int child_start_settled();

struct workstation_state {
    std::string help_dir;    // fixed on first use
    long long sleep_due = 0;  // the end of the sleep that is running, 0 none
};
workstation_state& workstation();
void reset_workstation_state();

// The clock of sleeps and of the front ends' own timers (tests replace it;
// null puts the monotonic clock back).
long long timer_now_ms();
void set_timer_clock(long long (*clock)());
// What every round of a front end's message loop does besides its
// messages: the signals recorded meanwhile go to their handlers, and a due
// alarm fires.
void run_pump_duties();
// The main window's timer 0 expired: the alarm flag of a waiting get_key is
// set and the alarm's timer callback runs.
void handle_main_timer();

}  // namespace quo
