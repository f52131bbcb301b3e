// The remote file server client. Data files may live on another machine,
// whose file server performs the access methods' operations on its own
// files: every file when QUOSERVER=host[:directory] names a default server,
// a file named host:path on that host's server, never a file whose name
// starts with ':' (local only). Each operation is one exchange over TCP
// (data/access/remote_wire.h); its result and error are what a local file
// would give.
//
// The access methods send a call here when the default server serves every
// file or the call's flags carry a server number (bits 28-30), and the call
// is not marked local only (remote_call below).
//
// The client trusts the network: the server is told the operator's login
// name and is not asked to prove who it is. It connects only to the hosts
// the operator named and checks every reply before using it; a reply that
// does not fit its request, a broken connection or a server that stops
// answering (QUOSERVERTIMEOUT seconds, 60 by default) end the run with the
// fatal I/O report "SERVER READ" or "SERVER WRITE", so that an operation
// whose answer was lost is never taken as done.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "data/access/am.h"

namespace quo {

constexpr int max_servers = 7;

struct server_slot {
    std::string host;          // at most 39 characters; the canonical name when it resolves
    int socket = -1;           // -1 never connected (free), -2 failed or closed (not retried)
    int16_t level = 0;         // the level the server answered
    bool in_transaction = false;  // a begin was answered and no commit or rollback since
    bool root_known = false;   // the server's install root has been asked
    std::string server_root;   // its QUOLAN with a '/' after it ("" when it gave none)
    std::set<int16_t> open_handles;  // the server's handles of the files this client holds open
};

// The database lock state the default server reported (query_server_trans).
struct server_lock_state {
    int16_t state = 0;         // 0 open, 1 locked, 2 read only
    int16_t own = 0;           // not 0: this terminal holds the lock
    char reason[61] = "";
    int16_t noticed_state = 0; // the two states when the last notice was shown
    int16_t noticed_own = 0;
};

struct remote_state {
    server_slot slots[max_servers];
    int16_t state = -1;        // -1 not decided yet, 0 no default server, 1 the default server serves every file
    int current = 0;           // the slot of the request in progress
    std::string report_host;   // the default server's host, shown before the working directory in reports
    server_lock_state lock;
    // Seams: the pause between connection attempts (the data layer installs
    // sleep_seconds; none: no pause) and the time-out of one attempt.
    int (*sleep)(int seconds) = nullptr;
    int connect_timeout_ms = 5000;
};

// One record of static storage, reached inline by every access method's
// remote rule.
namespace detail {
inline remote_state the_remote;
}  // namespace detail
inline remote_state& remote() { return detail::the_remote; }
// Closes every connection and forgets everything (for tests).
void reset_remote_state();

// Sends one request and takes its reply (see remote_wire.h for the bodies).
// letter is the caller's request letter; buffer the record, or the name for
// open, erase, change directory and exists; length its size; keys and
// keyno the key descriptions (for open keyno is their count); field_list
// the rewrite's field list (a chain in the definition's image, or big-endian
// pairs after a 2-byte head without a definition) and def the file's
// op_object, whose fields make the field lists of reads. The reply's result,
// with errno and iserrno set from its error.
int server_request(int letter, int op, uint32_t flags, int handle, void* buffer, int length, const key_desc* keys,
                   int keyno, intptr_t field_list, const uint8_t* def);

// The remote rule of the access methods: when the call is for a server,
// sends it and answers true with the result in result; false when the call
// is local, or when its local operation must run as well (shut down, or a
// call that no longer has a server).
bool forward_call(int letter, int op, uint32_t flags, int handle, void* buffer, int length, const key_desc* keys,
                  int keyno, const uint8_t* def, intptr_t extra, int& result);
// Whether a call of these flags is for a server.
inline bool call_for_server(uint32_t flags)
{
    return !(flags & amf::local_only) && ((flags & amf::server_bits) || remote().state == 1);
}
inline bool remote_call(int letter, int op, uint32_t flags, int handle, void* buffer, int length,
                        const key_desc* keys, int keyno, const uint8_t* def, intptr_t extra, int& result)
{
    if (!call_for_server(flags))
        return false;
    return forward_call(letter, op, flags, handle, buffer, length, keys, keyno, def, extra, result);
}

// Connects a server given as host[:directory] ("" or null: QUOSERVER). The
// slot, or -1 with errno and iserrno 10008 (no server named) or 10009 (all
// slots in use). A failure once a connection was attempted is fatal.
int server_connect(const char* address);

// For a name host:path (a host of at least two characters, so that a drive
// letter is not taken for a host): the slot of that host's server, connected
// when it is not yet, and the path after the ':'. Null for any other name.
// When no slot is free the path is given with slot -1 and iserrno 10009.
const char* server_for_name(const char* name, int* slot);
// The same among the servers already connected only; null when none is.
const char* connected_server_for_name(const char* name, int* slot);

// The server form of a file name: a name under the local install root gets
// the server's install root in its place; every '\' becomes '/'.
std::string server_file_name(int slot, const char* name);

// Transactions on every connected server (the default server's slot 0 is
// left to the ordinary calls when it serves every file). Begin rolls back
// what it began at the first failure; commit and rollback give the last
// failure. 0, or -1 with iserrno.
int server_begin_all();
int server_commit_all();
int server_rollback_all();

// The default server serves every file.
bool server_serves_all();
// Some server is connected.
bool servers_connected();
// Some server has a transaction open.
bool servers_in_transaction();
// The server of slot provides the relational database itself: its I and D
// files go to the relational method.
bool server_provides_rdbms(int slot);
// The slot a call's flags name (bits 28-30, less one; 0 when they are 0).
int server_slot_of(uint32_t flags);
// The default server reported its database locked or read only, and this
// terminal does not hold the lock.
bool database_locked();

// Asks the default server for its database lock state (request 24) and
// keeps the answer in remote().lock, cleared first.
void query_server_trans();

// The default server's working directory (request 20), "" when it gives none.
std::string server_working_dir();

// Change directory on the server a path names (the default server for a
// plain path): 0, or -1 with iserrno.
int server_change_dir(const char* path);

// Ends the network at termination: every connection still open is closed.
void net_cleanup();

// Sends close all (21) to every connected server, which closes the
// connections.
void server_close_all();

}  // namespace quo
