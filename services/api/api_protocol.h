// The API server's line protocol with its broker, over one TCP connection:
// the broker sends one request line, the server answers with one reply
// line, and a call request is followed by a second line "ready".
//
// A request line is the bytes up to an LF: CR bytes are dropped wherever
// they stand, every other byte below 32 becomes a blank, and at most 16383
// characters are kept (a longer line is answered "Request too long").
// Bytes after the LF wait in the input buffer for the next request; a line
// runs only once its LF has come.
//
// Requests, by their first word (any case): call NAME(PARAM=VALUE, ...),
// who, check-compatible (version=...), terminate, ping.
#pragma once

#include "engine/terminate.h"
#include "services/api/api_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The results of a request handler for the request loop.
enum class api_next { more, end_loop };

// One request line into buffer (at most max - 1 characters): 0, or -1 when
// the peer closed the connection, the socket failed, or the server is
// shutting down and its idle limit was reached.
int api_read_request(int max, char* buffer);
// Sends text on the connection: 0, or -1 (a null text too).
int api_send_reply(const char* text, int length);
// Sends the reply buffer, or ends the process with -1 when it cannot.
void api_send_or_end(const char* text, int length);
void api_send_or_end(const char* text);
// Appends text to the reply buffer while it has room; what is left over
// sets the overflow flag and is dropped.
void reply_append(const char* text);
void reply_append(const std::string& text);
// Clears the reply buffer and its overflow flag.
void reply_clear();
// The text with every '"' written twice.
std::string doubled_quotes(const std::string& text);

// Handles one request line: the loop goes on or ends (terminate).
api_next api_dispatch(const char* line);
void api_who_reply();
void api_check_compatible(const char* text);
void api_call_request(const char* text);
// The parameter text of a call into the program's argument vector: 0 when
// it is ready, -1 after an error reply was put into the reply buffer.
int api_parse_call_params(uint32_t unit, const char* text);
// The engine's return_to_server hook: the returned values of a called unit
// as the reply "status=N (name="value",...)".
void api_return_values(uint32_t unit, const std::vector<std::string>& values);

// Runs f at a resume point of the jump stage given: false when a fatal
// error of the engine came back to it (terminate_program's jump), true
// when f ended by itself. The stage is 0 again afterwards. An end of the
// whole run goes on up to the main.
template <typename F>
bool api_guarded(int16_t stage, F f)
{
    api_state& s = api();
    termination_state& t = termination();
    s.jump_stage = stage;
    t.request_guard = 1;
    ++t.catchers;
    try {
        f();
    } catch (const program_exit&) {
        --t.catchers;
        s.jump_stage = 0;
        t.request_guard = 0;
        if (t.terminating) throw;
        return false;
    }
    --t.catchers;
    s.jump_stage = 0;
    t.request_guard = 0;
    return true;
}

}  // namespace quo
