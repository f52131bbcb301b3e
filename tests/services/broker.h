// A broker for the tests of the API server: it listens on 127.0.0.1 (a
// port of its own), starts quoapi as a process of its own, takes the
// connection quoapi makes and speaks the line protocol byte by byte as a
// test gives it. Every read has a deadline, so that a server that never
// answers fails the test instead of hanging it; it is never installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace quo::testing {

class test_broker {
public:
    test_broker();
    ~test_broker();
    test_broker(const test_broker&) = delete;
    test_broker& operator=(const test_broker&) = delete;

    int port() const { return port_; }

    // Starts program with args in dir (a connection of an earlier server
    // is closed first), with exactly the environment env
    // (NAME=value entries); its standard output and error go to out_file
    // and err_file.
    void start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& dir, const std::string& out_file, const std::string& err_file);
    // Takes the server's connection: false when none came.
    bool accept();
    // Sends the bytes as they are, in one write.
    bool send(const std::string& bytes);
    // The next line, LF included; what came before the deadline or the end
    // of the connection when no LF came ("" for nothing).
    std::string read_line();
    // One request line and its reply line.
    std::string request(const std::string& line);
    // A call request: its reply line, and the "ready" line after it.
    std::string call(const std::string& line, std::string* ready = nullptr);
    // True when the server closed the connection without sending more.
    bool closed_by_server();
    // Closes the connection; reset: with an RST, so that the server's next
    // send on it fails.
    void drop(bool reset = false);
    // Sends a signal to the server.
    void signal(int sig);
    // Sends a signal and waits until the server's process has taken it (it
    // is pending no more), so that another of the same kind cannot merge
    // with it: false when it stays pending.
    bool signal_taken(int sig);
    // True when every thread of the server's process sleeps in a wait.
    bool server_asleep() const;
    // Waits, as long as every wait of the broker, for a condition that the
    // server's progress makes true: false when it never was.
    template <typename Condition>
    bool wait_until(Condition condition) const
    {
        for (const long long deadline = now_ms() + 30000; !condition(); std::this_thread::yield())
            if (!running() || now_ms() >= deadline) return false;
        return true;
    }
    // The server's exit status (128 + n when signal n ended it).
    int wait_exit();
    // The same when it ends within ms; -1 while it still runs then.
    int wait_exit_within(int ms);
    bool running() const { return pid_ > 0; }

private:
    static long long now_ms();
    int listen_fd_ = -1;
    int port_ = 0;
    int fd_ = -1;
    pid_t pid_ = -1;
    int ended_ = -1;       // the exit status of a server already waited for
    std::string pending_;  // received bytes after the last line read
};

}  // namespace quo::testing
