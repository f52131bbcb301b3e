// A file server for the tests of the remote file server client: it speaks
// the protocol of data/access/remote_wire.h on 127.0.0.1 and serves one
// directory through the system's own drivers (T, t, E, C, S), with each I
// and D file a SQLite file of its own (isam_store), with real
// transactions. It runs as a thread of a client test or as the program
// quo_test_server for whole runs of quospl; it is never installed.
//
// Names the client sends are read inside the root: an absolute name from
// the root, a relative one from the connection's working directory (which
// starts at the root); a ".." never leaves the root. Its install root, the
// answer of request 23 for QUOLAN, is "/quolan" unless set.
//
// Faults are set per connection (by its number, from 1) and let the tests
// see what the client does with a server that misbehaves.
//
// As a thread of a client test it shares the access methods' process-wide
// state (iserrno, the global position, the held section) with the client,
// which waits for each reply: one of the two works at a time, and what the
// server leaves in that state is its own, not a delivery to the client.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quo::testing {

struct connection_faults {
    int drop_after = 0;        // close the connection once this request (from 1) is read,
    int drop_op = 0;           // or the first request of this operation...
    bool drop_done = false;    // ...having carried it out first (without a reply)
    int reset_after = 0;       // reset the connection once this request is answered
    int mutate_request = 0;    // the reply to this request (from 1; the level check counts) is changed
    std::function<void(std::vector<uint8_t>& reply)> mutate;  // on the reply's bytes, header first
    int late_request = 0;      // the reply to this request is held back...
    int late_ms = -1;          // ...this long (negative: until the client goes away)
    int16_t level = 1;         // the answer to the level check
    int16_t lock_state = 0;    // the answer to request 24: the database's state,
    int16_t lock_own = 0;      // the server's own state,
    std::string lock_reason;   // and the reason
};

struct server_options {
    std::string root;                     // the directory served
    std::vector<std::string> logins;      // the logins accepted; empty: any
    std::string install_root = "/quolan";
    connection_faults faults;             // for every connection...
    std::map<int, connection_faults> per_connection;  // ...unless its number has its own
};

// What the server saw of one connection.
struct seen_connection {
    std::vector<uint8_t> hello;           // the handshake's bytes as they came
    uint16_t greeting = 0;
    std::string login, host;
    std::vector<int> requests;            // the operation of each request
    std::vector<uint16_t> flags;          // and its header's flags
    std::vector<int> request_bytes;       // the bytes of each request and of its reply
    std::vector<int> reply_bytes;         // (0: none was sent)
    bool ended = false;
};

class test_file_server {
public:
    explicit test_file_server(server_options options);
    ~test_file_server();
    test_file_server(const test_file_server&) = delete;
    test_file_server& operator=(const test_file_server&) = delete;

    // The port it listens on (127.0.0.1).
    int port() const { return port_; }
    // Serves on a thread of its own until stop.
    void start();
    void stop();
    // Serves on the calling thread until stop (from another thread) or
    // until stdin ends when watch_stdin is set.
    void run(bool watch_stdin = false);

    std::vector<seen_connection> seen();
    const server_options& options() const { return options_; }

private:
    struct connection;
    void serve_loop(bool watch_stdin);
    bool greet(connection& c);
    bool serve_request(connection& c);
    void end_connection(connection& c);

    server_options options_;
    int listen_fd_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex seen_mutex_;
    std::vector<seen_connection> seen_;
};

}  // namespace quo::testing
