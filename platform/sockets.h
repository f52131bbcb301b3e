// TCP connections, for the remote file server client and its test server.
//
// Names are resolved with getaddrinfo (canonical names included). A
// connection is made without blocking, with a time-out of its own, and then
// kept in non-blocking mode: every send and receive waits with poll, so that
// a peer that stops answering ends a wait at its deadline and a signal that
// interrupts the wait does not end it. Sends never raise SIGPIPE: a peer
// that has closed gives EPIPE. Connections carry SO_KEEPALIVE and
// TCP_NODELAY (a request and its reply are small and answer each other).
#pragma once

#include <cstddef>
#include <string>
#include <sys/socket.h>

namespace quo::platform {

// A resolved host: its canonical name and its first TCP address.
struct host_address {
    std::string canonical;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// Resolves a host name or a numeric address. 0, or -1 when it resolves
// neither way; then why, when given, gets the resolver's own text (such as
// "Name or service not known").
int resolve_host(const char* name, host_address& out, std::string* why = nullptr);

// The port of a TCP service of the services database, or -1 when it has none.
int service_port(const char* service);

// Connects to the address at port, giving up after timeout_ms. The
// descriptor, or -1 with errno (ETIMEDOUT when the time ran out).
int connect_tcp(const host_address& host, int port, int timeout_ms);

// Sends every byte, waiting while the connection is full, at most until the
// deadline (monotonic milliseconds; 0: none). 0, or -1 with errno. With
// on_signal the wait also wakes for a signal (signals.h) and calls it while
// one is recorded, so that a peer that stops reading cannot keep the
// program from acting on it; the send goes on when it returns.
int send_all(int fd, const void* data, size_t size, long long deadline_ms, void (*on_signal)() = nullptr);

// Receives exactly size bytes, at most until the deadline (monotonic
// milliseconds; 0: none). 0, or -1 with errno: ETIMEDOUT at the deadline,
// ECONNRESET when the peer closed the connection first.
int receive_all(int fd, void* data, size_t size, long long deadline_ms);

// Receives what has come, at most size bytes, without waiting: the count
// (above 0), 0 when the peer closed the connection, or -1 with errno
// (EAGAIN when nothing has come yet).
long receive_available(int fd, void* data, size_t size);

// Closes a connection (a negative descriptor is left alone). 0, or -1 with errno.
int close_socket(int fd);

// This machine's host name (gethostname), or the fixed one.
std::string local_host_name();
// This machine's name as others know it: its canonical name when it
// resolves. A name that already has its domain is taken as it is; the
// answer is kept, so that a slow name service is asked once.
std::string canonical_host_name();
// Fixes the answer of local_host_name for tests; "" returns to the real one.
void set_fixed_host_name(const std::string& name);

// A listening socket on the numeric address and port (0: any free port),
// with the port it got in bound_port. The descriptor, or -1 with errno.
int listen_tcp(const char* address, int port, int* bound_port);

// Takes the next connection of a listening socket, waiting at most
// timeout_ms (negative: without end). The connection, in the same mode as
// connect_tcp's, or -1 with errno (ETIMEDOUT when none came).
int accept_connection(int listen_fd, int timeout_ms);

}  // namespace quo::platform
