// The API server's process-wide state: one record for the whole run (the
// broker connection, the buffers of a request and its reply, the jump
// stage and the flags the termination signal shares with a running call),
// and the clock of its waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// A unit of the loaded program that a call request may name: a PROCEDURE
// marked API. The list keeps the op image's order until a call finds an
// entry, which then moves to the front.
struct public_proc_entry {
    uint32_t unit = 0;   // its proc_header in the top program's code area
    std::string name;    // its name as stored (at most 30 characters)
};

inline constexpr int api_reply_size = 32787;   // one reply of at most 32786 characters
inline constexpr int api_input_size = 16384;   // received bytes; a line of at most 16383
inline constexpr int api_name_max = 259;       // the data set name and directory
inline constexpr int api_version_max = 263;    // a negotiated protocol version

struct api_state {
    std::string host = "localhost";   // the broker
    int port = 6800;
    int idle_limit = 300;             // seconds of failed reads while shutting down
    const char* program_name = "quoapi";
    std::string version = "1.0";      // negotiated by check-compatible
    std::string dataset;              // option -a
    std::string dataset_dir;          // the working directory's last part, lower case
    std::string service_program;      // the matching service line's program, as written
    bool verbose = false;             // -v: start-up messages on standard error
    int close_hook_switch = 0;        // -x

    int socket = -1;
    char* reply = nullptr;            // api_reply_size bytes
    int reply_length = 0;
    bool overflow = false;            // a reply_append dropped characters
    char* input = nullptr;            // api_input_size bytes
    int pending = 0;                  // received bytes not yet taken

    int16_t jump_stage = 0;           // 1 loading, who and call; 2 api-server-init
    int32_t in_call = 0;
    int32_t shutting_down = 0;
    int failed_state = 0;             // 1 the program did not load, 2 its initialisation failed
    int result = 0;                   // the request loop's result
    std::vector<public_proc_entry> public_procs;

    int time_scale = 1;               // the waits run this many times faster (tests)
    long long alarm_due = 0;          // the shutting-down alarm (timer clock), 0 none
};

api_state& api();
// Back to the start, the buffers freed and the connection closed (for tests).
void reset_api_state();
// The reply and input buffers: 0, or -1 with errno when they cannot be had.
int api_alloc_buffers();

// The waits of the server, n of its seconds long: the connection's
// retries, the idle wait, terminate's pause and a failed server's. They
// pump (signals, the alarm) as sleep_seconds does.
void api_sleep(int seconds);
// A second of the server's waits in real milliseconds (at least 1).
long long api_second_ms();
// The front end's sleep of the server: ms of the timer clock, cut short
// when a signal arrives.
void api_sleep_ms(long long ms);
// Reads QUOAPITIMESCALE (a whole number, tests only) and, when it asks for
// faster waits, puts the scaled timer clock in place.
void api_set_time_scale();

}  // namespace quo
