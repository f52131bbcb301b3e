/*
 * Makes TCP connections and moves bytes over them, keeping connected descriptors non-blocking so
 * that waiting happens in poll. A client goes from resolve_host to connect_tcp, a server from
 * listen_tcp to accept_connection. Both then use send_all and receive_all, which try the system
 * call first and enter wait_ready only when it would block. The host name functions share one
 * override, which reaches the canonical name too.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/signals.h"

namespace quo::platform {

namespace {

std::string fixed_host;

int set_non_blocking(int fd)
{
    int fl = ::fcntl(fd, F_GETFL);
    return fl < 0 ? -1 : ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

void set_connection_options(int fd)
{
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Waits for fd to become ready for events until the deadline (0: none).
// 0 when ready, -1 with errno (ETIMEDOUT at the deadline). An interrupted
// wait goes on with the time that is left; with on_signal it is called for
// a recorded signal first (see send_all).
int wait_ready(int fd, short events, long long deadline_ms, void (*on_signal)() = nullptr)
{
    const int wake = on_signal ? signal_wake_fd() : -1;
    for (;;) {
        // The check comes before each poll. A signal arriving between the two is recorded before
        // its byte goes into the pipe, so the byte makes poll return at once and the next turn
        // finds the signal.
        if (on_signal && signal_recorded())
            on_signal();
        int timeout = -1;
        if (deadline_ms > 0) {
            long long left = deadline_ms - monotonic_ms();
            if (left <= 0) {
                errno = ETIMEDOUT;
                return -1;
            }
            // Poll takes an int, so a long wait is cut into steps of at most 1000000 ms: with
            // 2500000 ms left the loop polls up to three times, working out the rest anew each
            // time.
            timeout = left > 1000000 ? 1000000 : int(left);
        }
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int r = ::poll(p, wake >= 0 ? 2 : 1, timeout);
        // Errors and hang-ups count as ready too, since poll reports them unasked; the caller's
        // next system call then gets the actual error.
        if (r > 0 && p[0].revents)
            return 0;
        // Only the wake pipe was ready: it is emptied, or the next poll would return at once
        // again.
        if (r > 0)
            drain_signal_wake();
        if (r < 0 && errno != EINTR)
            return -1;
    }
}

}  // namespace

int resolve_host(const char* name, host_address& out, std::string* why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int code = !name || !*name ? EAI_NONAME : ::getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0 || !found) {
        if (why)
            *why = code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code ? code : EAI_NONAME);
        return -1;
    }
    // An IPv4 address first, when the host has one.
    const addrinfo* use = found;
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            use = a;
            break;
        }
    // getaddrinfo puts the canonical name in the first entry only, so it is read from there even
    // when a later entry gives the address.
    out.canonical = found->ai_canonname ? found->ai_canonname : name;
    std::memcpy(&out.address, use->ai_addr, use->ai_addrlen);
    out.length = use->ai_addrlen;
    ::freeaddrinfo(found);
    return 0;
}

int service_port(const char* service)
{
    servent entry{};
    servent* found = nullptr;
    std::vector<char> buf(4096);
    if (::getservbyname_r(service, "tcp", &entry, buf.data(), buf.size(), &found) != 0 || !found)
        return -1;
    return ntohs(uint16_t(found->s_port));
}

int connect_tcp(const host_address& host, int port, int timeout_ms)
{
    sockaddr_storage addr = host.address;
    if (addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(uint16_t(port));
    else if (addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(uint16_t(port));
    else {
        errno = EAFNOSUPPORT;
        return -1;
    }
    int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), host.length) < 0) {
        // An interrupted connect goes on in the background like one in progress, so both are
        // waited for; calling connect again would give EALREADY.
        if (errno != EINPROGRESS && errno != EINTR) {
            int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        if (wait_ready(fd, POLLOUT, monotonic_ms() + timeout_ms) < 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0 || error != 0) {
            ::close(fd);
            errno = error ? error : ECONNREFUSED;
            return -1;
        }
    }
    set_connection_options(fd);
    return fd;
}

int send_all(int fd, const void* data, size_t size, long long deadline_ms, void (*on_signal)())
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // The kernel may take only part: if it accepts 4 of 10 bytes, p moves on by 4 and 6 remain
        // for the next turn.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_ready(fd, POLLOUT, deadline_ms, on_signal) < 0)
                return -1;
            continue;
        }
        return -1;
    }
    return 0;
}

int receive_all(int fd, void* data, size_t size, long long deadline_ms)
{
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            continue;
        }
        // An orderly close sets no errno, so one is given here; bytes received before it stay in
        // the caller's buffer, uncounted.
        if (n == 0) {
            errno = ECONNRESET;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (wait_ready(fd, POLLIN, deadline_ms) < 0)
                return -1;
            continue;
        }
        return -1;
    }
    return 0;
}

long receive_available(int fd, void* data, size_t size)
{
    ssize_t n;
    do
        n = ::recv(fd, data, size, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return long(n);
}

int close_socket(int fd) { return fd < 0 ? 0 : ::close(fd); }

std::string local_host_name()
{
    if (!fixed_host.empty())
        return fixed_host;
    // Zero-filled and one byte larger than the length passed, so that the name is terminated even
    // if cut off.
    char name[256] = "";
    if (::gethostname(name, sizeof name - 1) < 0)
        return "";
    return name;
}

void set_fixed_host_name(const std::string& name) { fixed_host = name; }

std::string canonical_host_name()
{
    static std::string asked, answer;
    std::string name = local_host_name();
    if (name == asked && !answer.empty())
        return answer;
    // The plain name is stored before the lookup, so a failed lookup is remembered too: "alpha"
    // that does not resolve is answered as "alpha" from then on, until local_host_name gives
    // another name.
    asked = answer = name;
    host_address a;
    if (!name.empty() && name.find('.') == std::string::npos && resolve_host(name.c_str(), a) == 0 &&
        !a.canonical.empty())
        answer = a.canonical;
    return answer;
}

int listen_tcp(const char* address, int port, int* bound_port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t len = sizeof addr;
    // getsockname replaces the port asked for by the one bound, which matters for port 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, 16) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (bound_port)
        *bound_port = ntohs(addr.sin_port);
    return fd;
}

int accept_connection(int listen_fd, int timeout_ms)
{
    pollfd p{listen_fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r <= 0) {
        if (r == 0)
            errno = ETIMEDOUT;
        return -1;
    }
    int fd;
    do
        fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The wait loops rely on non-blocking mode, and accept4 was asked for close-on-exec only.
    set_non_blocking(fd);
    set_connection_options(fd);
    return fd;
}

}  // namespace quo::platform
