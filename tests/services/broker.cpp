/*
 * Plays the broker's side for a server under test: it listens on a loopback port, spawns the
 * program, takes its connection and trades lines with it. A run goes start, accept, requests, then
 * a wait for the exit. One child and one connection are held at a time; start drops the old
 * connection but does not end the old child, whose exit must be collected first. Received bytes
 * gather in pending_, and ended_ keeps the status once the child is reaped.
 */
#include "services/broker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/sockets.h"

namespace quo::testing {

namespace {

// A reply comes at once; a long wait is a fault of the server.
constexpr long long wait_ms = 30000;

// An exit code stands as it is and a death by signal gets 128 added, as in a shell: a server that
// exits with 15 gives 15, one killed by SIGKILL gives 137.
int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

// Port 0 lets the system pick a free port, which port_ then holds for the configuration.
test_broker::test_broker() { listen_fd_ = platform::listen_tcp("127.0.0.1", 0, &port_); }

test_broker::~test_broker()
{
    if (fd_ >= 0) ::close(fd_);
    platform::close_socket(listen_fd_);
    // Only a child not yet reaped is killed: kill with pid -1 would reach every process the user
    // may signal. The wait leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait_exit();
    }
}

void test_broker::start(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const std::string& dir, const std::string& out_file,
                        const std::string& err_file)
{
    // A new server: the last one's connection is done with.
    drop();
    pending_.clear();
    ended_ = -1;
    std::vector<std::string> arg_text = {program};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = env;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

bool test_broker::accept()
{
    // The server may end before it connects: then no connection comes.
    const long long deadline = platform::monotonic_ms() + wait_ms;
    // Waiting in slices of 100 ms lets a server that ends unconnected be noticed early; its status
    // is kept for a later wait_exit, as a child can be reaped only once.
    while (fd_ < 0 && platform::monotonic_ms() < deadline) {
        fd_ = platform::accept_connection(listen_fd_, 100);
        int status = 0;
        if (fd_ < 0 && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            ended_ = status_of(status);
            return false;
        }
    }
    return fd_ >= 0;
}

bool test_broker::send(const std::string& bytes)
{
    return fd_ >= 0 && platform::send_all(fd_, bytes.data(), bytes.size(), platform::monotonic_ms() + wait_ms) == 0;
}

std::string test_broker::read_line()
{
    const long long deadline = platform::monotonic_ms() + wait_ms;
    for (;;) {
        // One read may bring several lines: when a reply and its ready line come together, the
        // first goes out and the other stays for the next call.
        const size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            std::string line = pending_.substr(0, lf + 1);
            pending_.erase(0, lf + 1);
            return line;
        }
        const long long left = deadline - platform::monotonic_ms();
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
        char buffer[65536];
        const long n = platform::receive_available(fd_, buffer, sizeof buffer);
        if (n <= 0 && !(n < 0 && errno == EAGAIN)) break;
        if (n > 0) pending_.append(buffer, size_t(n));
    }
    // On a close, an error or the deadline the unfinished text goes out without a line feed, empty
    // if there was none.
    std::string rest;
    rest.swap(pending_);
    return rest;
}

std::string test_broker::request(const std::string& line)
{
    send(line + "\n");
    return read_line();
}

std::string test_broker::call(const std::string& line, std::string* ready)
{
    const std::string reply = request(line);
    const std::string next = read_line();
    if (ready) *ready = next;
    return reply;
}

bool test_broker::closed_by_server() { return read_line().empty() && pending_.empty(); }

void test_broker::drop(bool reset)
{
    if (fd_ < 0) return;
    if (reset) {
        // Linger on with time zero makes close send a reset instead of an orderly end.
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd_);
    fd_ = -1;
}

void test_broker::signal(int sig)
{
    if (pid_ > 0) ::kill(pid_, sig);
}

long long test_broker::now_ms() { return platform::monotonic_ms(); }

namespace {

// A line of a status file of /proc, after its name ("" when there is none).
std::string status_line(const std::string& file, const std::string& name)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    return "";
}

}  // namespace

bool test_broker::signal_taken(int sig)
{
    signal(sig);
    // Signal 15 is bit 14, mask 4000 in hexadecimal. It may be pending for one thread or for the
    // whole process, so both sets of each thread are read.
    const unsigned long long bit = 1ull << (sig - 1);
    return wait_until([&] {
        unsigned long long pending = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error))
            for (const char* set : {"SigPnd", "ShdPnd"})
                pending |= std::strtoull(status_line(task.path() / "status", set).c_str(), nullptr, 16);
        return !(pending & bit);
    });
}

bool test_broker::server_asleep() const
{
    std::error_code error;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
        const std::string state = status_line(task.path() / "status", "State");
        const size_t letter = state.find_first_not_of(" \t");
        if (letter == std::string::npos || state[letter] != 'S') return false;
        any = true;
    }
    return any;
}

int test_broker::wait_exit_within(int ms)
{
    if (pid_ <= 0) return ended_;
    // The descriptor turns readable when the child ends but does not reap it, so wait_exit can
    // still collect the status. After a timeout pid_ stays set and the wait can be repeated.
    const int fd = int(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, ms) > 0;
    ::close(fd);
    return ended ? wait_exit() : -1;
}

int test_broker::wait_exit()
{
    if (pid_ <= 0) return ended_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    ended_ = status_of(status);
    return ended_;
}

}  // namespace quo::testing
