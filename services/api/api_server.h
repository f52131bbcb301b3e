// The API server mode of the runtime engine (quoapi): it reads its data
// set's settings from lib/quoapi.conf, connects to the broker over TCP
// (it listens on nothing), loads its one program, runs the program's
// "api-server-init" unit when it has one, and then serves the broker's
// request lines one at a time until the broker closes the connection or
// asks it to terminate.
//
// A fatal error of the engine while the jump stage is set (loading, the
// initialisation, a who or call request) comes back to the stage's resume
// point instead of ending the process: a failed load or initialisation
// leaves the server in a failed state that prefixes every reply with its
// failure line; a failed request answers "Fatal application error".
//
// The process ends through terminate_program: -1 when the start-up or a
// send on the connection fails, the loop's result otherwise, the signal's
// number for a termination signal while no call runs.
#pragma once

namespace quo {

// The start-up, the request loop and the end; never returns.
[[noreturn]] void api_server_start();
// 0 after terminate or when the connection ended, -1 when loading or
// initialising the program failed, 15 when a request was refused because
// the server is shutting down.
int api_request_loop();
// The public units of the loaded program, in the op image's order.
void list_public_procedures();
// The termination signal: the end at once when no call runs (or a second
// time); during a call the call finishes and is answered, the next request
// is refused, and the process ends with 0 if 60 seconds pass first.
void api_on_terminate_signal(int sig);
// The main window's close request: 1 lets it close (the server already
// shuts down), 0 refuses it after acting as the termination signal.
int api_close_request();

}  // namespace quo
