// The ODBC back end quodbc: one process per ODBC connection, started by the
// site's driver with the shared area and its three semaphores
// (services/odbc/wire.h). It logs the client in as a registered user, opens
// the dictionary and then answers requests until the driver disconnects:
// SQL SELECTs compiled by the system's own SELECT compiler and read by its
// SELECT engine, and catalog lists read from the dictionary, always within
// the site's table permissions.
//
// The whole process shares one record, odbc_backend(): the transport, the
// trace, the error text, the guarded region and the statements.
//
// Fatal errors: the runtime and compiler code inside the back end reports
// through the fatal hooks, which land in odbc_fail. Inside a guarded region
// (opening the dictionary, compiling and starting a query, fetching a row)
// the error text is kept and an odbc_abandon is thrown back to the region's
// start, where the request fails with the text; elsewhere the back end ends
// through tidy_up with -1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_area.h"
#include "services/odbc/wire.h"

namespace quo {

struct program_ctx;
struct select_rec;

// Thrown back to the start of a guarded region.
struct odbc_abandon {};

// One column of a result set, as Get Col Info describes it.
struct result_column {
    uint16_t type_word = 0;
    uint16_t size = 0;     // of one value
    uint16_t offset = 0;   // in the row
    char kind = 'A';
    std::string name;
};

// One statement of the connection.
struct odbc_statement {
    int16_t id = 0;
    int16_t kind = -1;          // -1 no result, 0 query, or the catalog request code
    std::string sql;
    uint32_t definition = 0;    // the compiled select_def in the statement's image
    select_rec* select = nullptr;
    program_ctx* program = nullptr;  // the statement's own image
    std::vector<result_column> columns;  // of the open query, one per element
    bool ended = false;              // the query's rows are all fetched
};

struct odbc_backend_state {
    platform::shared_area area;
    // The private message buffer: header, body and a NUL behind it.
    uint8_t buffer[odbc_wire::area_size + 1] = {};
    std::FILE* trace = nullptr;
    std::string program_path;
    std::string error_text;      // the last error, at most 199 characters
    bool guarded = false;        // inside a guarded region
    bool opening_dictionary = false;
    bool dictionary_failed = false;
    // Statements, newest first, and the id counter.
    std::vector<std::unique_ptr<odbc_statement>> statements;
    int next_id = 1;
    odbc_statement* current = nullptr;
    odbc_statement* catalog = nullptr;  // the one that took the last catalog request
};
odbc_backend_state& odbc_backend();

// The body of the private buffer, and its header fields.
inline uint8_t* message_body() { return odbc_backend().buffer + odbc_wire::header_size; }

// ---- transport --------------------------------------------------------------
// Parses the command line and attaches the shared objects; ends the back end
// with its warning box when they cannot be had.
void attach_transport(int argc, char** argv);
int read_head();
int send_message();
void frame_message(int code, int id, const void* body, int length);
// frame_message and send_message with no body.
void send_reply(int code, int id);

// ---- start, end and errors ----------------------------------------------------
int odbc_main(int argc, char** argv);
void odbc_handshake();
[[noreturn]] void tidy_up(int status);
// Writes one line to the trace (when there is one), flushed at once;
// control characters other than the line end are written as \xNN.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The fatal-error routines of the back end (see above).
[[noreturn]] void odbc_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void odbc_fail(const char* text);
void set_error_text(const char* text);
// Runs fn as a guarded region: true when it ran to its end, false when a
// fatal error abandoned it (the error text holds why).
template <typename Fn>
bool guarded(Fn fn)
{
    odbc_backend_state& b = odbc_backend();
    b.guarded = true;
    try {
        fn();
    } catch (const odbc_abandon&) {
        b.guarded = false;
        return false;
    }
    b.guarded = false;
    return true;
}
// Puts the back end's routines into the fatal hooks of the layers below.
void install_odbc_fatal_hooks();

// ---- logins ------------------------------------------------------------------
// True when password is the user's in lib/quopasswd ("login:hash" lines,
// crypt(3) hashes). A store that is missing, empty or writable by others
// refuses everyone.
bool check_password(const std::string& user, const std::string& password);

// ---- requests ------------------------------------------------------------------
void request_loop();
odbc_statement* find_statement(int id);

// ---- names -----------------------------------------------------------------------
// A name from the driver: '_' becomes '-', '^' becomes '%', '\' is dropped;
// at most 30 characters.
std::string odbc_name_in(const std::string& name);
// A name from the driver as written, '\' dropped; at most 30 characters.
// A name the dictionary holds so (with '_' of its own) is taken thus before
// odbc_name_in is tried: both '_' and '-' go out as '_', and a client must
// be able to send back every name it was given.
std::string odbc_name_as_written(const std::string& name);
// A name for the driver: '-' becomes '_', '%' becomes '^' (over at most 30).
std::string odbc_name_out(const std::string& name);
// '#' and the element number, zero-padded to the digits of the count.
std::string element_suffix(int element, int count);

}  // namespace quo
