#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>
#include <unistd.h>

extern char** environ;

namespace quo::platform {

namespace {

// Processes watched by a thread: the thread reaps the process, so a later
// wait takes the status from here instead of from the system.
struct watched_process {
    bool done = false;
    int status = 0;
    int error = 0;  // errno of the thread's wait when it failed
};

struct process_table {
    std::mutex lock;
    std::condition_variable ended;
    std::map<int, watched_process> watched;
    std::string opener;  // "" = xdg-open
};
// Never destroyed: a watching thread may still end its wait while the
// process exits and runs the static destructors.
process_table& table = *new process_table;

int spawn(const char* file, const char* const* argv, const char* const* envp, bool search, int input_fd = -1,
          int output_fd = -1, const int* pass = nullptr, int pass_count = 0, const spawn_setup* setup = nullptr)
{
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    int rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    posix_spawn_file_actions_init(&actions);
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    if (output_fd >= 0) {
        // Standard output and error go to the caller's pipe.
        posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, output_fd, 2);
    }

    // A started program takes interrupts and broken pipes the ordinary way,
    // whatever this process does with them while it waits.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (setup) {
        // Files named by the caller: opened in the child, so that a name
        // that cannot be opened fails the start with its errno.
        if (setup->input_file)
            posix_spawn_file_actions_addopen(&actions, 0, setup->input_file, O_RDONLY, 0);
        if (setup->output_file) {
            posix_spawn_file_actions_addopen(&actions, 1, setup->output_file, O_WRONLY | O_APPEND, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (setup->directory)
            posix_spawn_file_actions_addchdir_np(&actions, setup->directory);
        if (setup->new_session)
            flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attr, flags);
    // Descriptors passed on go to 3, 4, ...: each first to a number above
    // every one involved, so that no move overwrites one still to be made.
    int high = std::max({3 + pass_count, input_fd + 1, output_fd + 1});
    for (int i = 0; i < pass_count; ++i)
        high = std::max(high, pass[i] + 1);
    for (int i = 0; i < pass_count; ++i)
        posix_spawn_file_actions_adddup2(&actions, pass[i], high + i);
    for (int i = 0; i < pass_count; ++i)
        posix_spawn_file_actions_adddup2(&actions, high + i, 3 + i);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Standard input, output and error (and what is passed on) only: no
    // other descriptor leaks.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3 + pass_count);
#endif

    pid_t pid = 0;
    auto args = const_cast<char* const*>(argv);
    auto env = envp ? const_cast<char* const*>(envp) : environ;
    rc = search ? posix_spawnp(&pid, file, &actions, &attr, args, env)
                : posix_spawn(&pid, file, &actions, &attr, args, env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    {
        // A watched process of the same id that nobody waited for is gone.
        std::lock_guard<std::mutex> guard(table.lock);
        table.watched.erase(pid);
    }
    return pid;
}

int wait_watched(std::unique_lock<std::mutex>& guard, std::map<int, watched_process>::iterator it, int* status,
                 int timeout_ms)
{
    auto done = [&] { return it->second.done; };
    if (timeout_ms < 0)
        table.ended.wait(guard, done);
    else if (!table.ended.wait_for(guard, std::chrono::milliseconds(timeout_ms), done))
        return 0;
    int pid = it->first;
    int error = it->second.error;
    if (status) *status = it->second.status;
    table.watched.erase(it);
    if (error) {
        errno = error;
        return -1;
    }
    return pid;
}

// One non-blocking look: pid when it ended, 0 while it runs, -1 on error.
int reap(int pid, int* status)
{
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid && status) *status = st;
    return r < 0 ? -1 : (r == pid ? pid : 0);
}

}  // namespace

int spawn_process(const char* path, const char* const* argv, const char* const* envp)
{
    return spawn_process_input(path, argv, envp, -1);
}

int spawn_process_input(const char* path, const char* const* argv, const char* const* envp, int input_fd)
{
    if (!path || !*path || !argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    return spawn(path, argv, envp, false, input_fd);
}

int spawn_process_output(const char* path, const char* const* argv, const char* const* envp, int* read_fd)
{
    if (!path || !*path || !argv || !argv[0] || !read_fd) {
        errno = EINVAL;
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const int pid = spawn(path, argv, envp, false, -1, fds[1]);
    const int saved = errno;
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        errno = saved;
        return -1;
    }
    *read_fd = fds[0];
    return pid;
}

int spawn_process_passing(const char* path, const char* const* argv, const char* const* envp, const int* fds,
                          int count, int output_fd)
{
    if (!path || !*path || !argv || !argv[0] || count < 0 || (count && !fds)) {
        errno = EINVAL;
        return -1;
    }
    return spawn(path, argv, envp, false, -1, output_fd, fds, count);
}

int spawn_process_with(const char* path, const char* const* argv, const char* const* envp, const spawn_setup& setup)
{
    if (!path || !*path || !argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    return spawn(path, argv, envp, setup.search_path, -1, -1, nullptr, 0, &setup);
}

int open_document(const char* name, const char* const* envp)
{
    if (!name || !*name) {
        errno = EINVAL;
        return -1;
    }
    const std::string opener = document_opener();
    const char* argv[] = {opener.c_str(), name, nullptr};
    return spawn(opener.c_str(), argv, envp, true);
}

std::string document_opener()
{
    std::lock_guard<std::mutex> guard(table.lock);
    return table.opener.empty() ? "xdg-open" : table.opener;
}

void set_document_opener(const std::string& program)
{
    std::lock_guard<std::mutex> guard(table.lock);
    table.opener = program;
}

int wait_any_process(const int* pids, int count, int* status)
{
    while (true) {
        std::vector<struct pollfd> fds;
        bool any = false;
        for (int i = 0; i < count; ++i) {
            if (pids[i] <= 0)
                continue;
            const int r = reap(pids[i], status);
            if (r != 0)
                return r;
            any = true;
            const int fd = static_cast<int>(syscall(SYS_pidfd_open, pids[i], 0));
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
        }
        if (!any) {
            errno = ECHILD;
            return -1;
        }
        if (fds.empty()) {
            // Kernels without process descriptors: look again every 10 ms.
            struct timespec step = {0, 10 * 1000 * 1000};
            if (nanosleep(&step, nullptr) < 0)
                return -1;
            continue;
        }
        const int n = poll(fds.data(), fds.size(), -1);
        const int saved = errno;
        for (const struct pollfd& p : fds)
            close(p.fd);
        if (n < 0) {
            errno = saved;
            return -1;
        }
    }
}

int wait_process(int pid, int* status, int timeout_ms)
{
    if (pid <= 0) {
        errno = ECHILD;
        return -1;
    }
    {
        std::unique_lock<std::mutex> guard(table.lock);
        auto it = table.watched.find(pid);
        if (it != table.watched.end()) return wait_watched(guard, it, status, timeout_ms);
    }

    if (timeout_ms < 0) {
        int st = 0;
        if (waitpid(pid, &st, 0) < 0) return -1;
        if (status) *status = st;
        return pid;
    }
    int r = reap(pid, status);
    if (r != 0 || timeout_ms == 0) return r;

    // A process descriptor becomes readable when the process ends, so the
    // wait needs no polling.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        struct pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, timeout_ms);
        int saved = errno;
        close(fd);
        if (n < 0) {
            errno = saved;
            return -1;
        }
        return reap(pid, status);
    }
    if (errno != ENOSYS) return -1;

    // Kernels without process descriptors: look again every 10 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        struct timespec step = {0, 10 * 1000 * 1000};
        if (nanosleep(&step, nullptr) != 0) return -1;
        if ((r = reap(pid, status)) != 0) return r;
    }
    return 0;
}

int signal_child(int pid, int sig)
{
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return ::kill(pid, sig);
}

int watch_process(int pid, void (*on_end)(int pid))
{
    if (pid <= 0) {
        errno = ECHILD;
        return -1;
    }
    {
        std::lock_guard<std::mutex> guard(table.lock);
        table.watched[pid] = watched_process{};
    }
    // The thread takes no signals: they belong to the program's own thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int result = 0;
    try {
        std::thread([pid, on_end] {
            int tid = static_cast<int>(syscall(SYS_gettid));
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), getpriority(PRIO_PROCESS, 0) + 5);
            int st = 0, error = 0;
            while (waitpid(pid, &st, 0) < 0) {
                if (errno != EINTR) {
                    error = errno;
                    break;
                }
            }
            // The status is there for a wait only once on_end has run, so
            // that a wait that returns finds the thread's work done.
            if (on_end) on_end(pid);
            {
                std::lock_guard<std::mutex> guard(table.lock);
                auto it = table.watched.find(pid);
                if (it != table.watched.end()) it->second = watched_process{true, st, error};
            }
            table.ended.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        std::lock_guard<std::mutex> guard(table.lock);
        table.watched.erase(pid);
        errno = e.code().value() ? e.code().value() : EAGAIN;
        result = -1;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return result;
}

}  // namespace quo::platform
