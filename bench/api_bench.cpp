// The API server beside a plain C++ loopback echo of the same bytes: a
// broker of the benchmark's own sends 20,000 pings, then 20,000 calls of
// add(a=1,b=2), one at a time, each waiting for its reply; the echo thread
// answers the same requests with the same reply bytes in the same writes
// (one for a ping's reply, two for a call's reply and its "ready"), from
// a process of its own as quoapi is. The ratio is what quoapi's reading,
// dispatch, call of a 4GL unit and reply cost beyond the round trips
// between two processes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratios.h"
#include "platform/sockets.h"
#include "platform/user.h"

using namespace quo;

namespace {

constexpr int requests = 20000;
const std::string ping = "ping\n", ping_reply = "status=0\n";
const std::string call = "call add(a=1,b=2)\n", call_reply = "status=0 (sum=\"3\")\n", ready = "ready\n";

namespace fs = std::filesystem;

// Starts a program with its arguments and environment in dir: its process.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir)
{
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (std::string& s : a) argv.push_back(s.data());
    for (std::string& s : e) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An installation with tests/programs/api/apitest compiled and a
// configuration naming this broker; quoapi serving it, connected.
struct served_program {
    fs::path root;
    int listener = -1, port = 0, fd = -1;
    pid_t server = -1;

    served_program()
    {
        char pattern[] = "/tmp/quo-api-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "lib");
        const std::string bin = QUO_BINARY_DIR "/bin";
        fs::create_symlink(bin + "/quopp", root / "bin" / "quopp");
        std::ofstream(root / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":9:E:bench::::::4:\n";
        fs::copy_file(QUO_SOURCE_DIR "/tests/programs/api/apitest.spl", root / "apitest.spl");
        const std::vector<std::string> env = {"QUOLAN=" + root.string(), "PATH=/usr/bin:/bin", "TMP=" + root.string()};
        if (wait_for(spawn({bin + "/quocmp", "-ln", "apitest.spl"}, env, root)) != 0) return;
        listener = platform::listen_tcp("127.0.0.1", 0, &port);
        std::ofstream(root / "lib" / "quoapi.conf") << "[Dataset]\nbroker=b\n[Broker.b]\nHost=127.0.0.1, Port=" << port
                                                   << "\n[Services]\nprogram=apitest\n";
        server = spawn({bin + "/quoapi", "apitest"}, env, root);
        fd = platform::accept_connection(listener, 20000);
    }
    ~served_program()
    {
        if (fd >= 0) platform::send_all(fd, "terminate\n", 10, 0);
        platform::close_socket(fd);
        wait_for(server);
        platform::close_socket(listener);
        fs::remove_all(root);
    }
};

// One request and its reply of exactly reply.size() bytes.
bool exchange(int fd, const std::string& request, const std::string& reply)
{
    std::string got(reply.size(), '\0');
    return platform::send_all(fd, request.data(), request.size(), 0) == 0 &&
           platform::receive_all(fd, got.data(), got.size(), 0) == 0 && got == reply;
}

void run_requests(benchmark::State& state, int fd, const std::string& request, const std::string& reply)
{
    for (auto _ : state)
        for (int i = 0; i < requests; ++i)
            if (!exchange(fd, request, reply)) {
                state.SkipWithError("a reply did not come as expected");
                return;
            }
    state.SetItemsProcessed(state.iterations() * requests);
}

void BM_quoapi_pings(benchmark::State& state)
{
    served_program p;
    if (p.fd < 0) return state.SkipWithError("quoapi did not connect");
    run_requests(state, p.fd, ping, ping_reply);
}
BENCHMARK(BM_quoapi_pings)->Unit(benchmark::kMillisecond);

void BM_quoapi_calls(benchmark::State& state)
{
    served_program p;
    if (p.fd < 0) return state.SkipWithError("quoapi did not connect");
    run_requests(state, p.fd, call, call_reply + ready);
}
BENCHMARK(BM_quoapi_calls)->Unit(benchmark::kMillisecond);

// The echo: a process of its own, as the server is, that reads each
// request line and answers with the server's reply in the server's writes.
void run_echo(benchmark::State& state, const std::string& request, const std::vector<std::string>& writes)
{
    int port = 0;
    const int listener = platform::listen_tcp("127.0.0.1", 0, &port);
    const pid_t echo = fork();
    if (echo == 0) {
        const int fd = platform::accept_connection(listener, -1);
        std::string line(request.size(), '\0');
        while (platform::receive_all(fd, line.data(), line.size(), 0) == 0)
            for (const std::string& w : writes)
                if (platform::send_all(fd, w.data(), w.size(), 0) != 0) break;
        _exit(0);
    }
    platform::host_address a;
    platform::resolve_host("127.0.0.1", a);
    const int fd = platform::connect_tcp(a, port, 5000);
    std::string reply;
    for (const std::string& w : writes) reply += w;
    run_requests(state, fd, request, reply);
    platform::close_socket(fd);
    wait_for(echo);
    platform::close_socket(listener);
}

void BM_cpp_echo_pings(benchmark::State& state) { run_echo(state, ping, {ping_reply}); }
BENCHMARK(BM_cpp_echo_pings)->Unit(benchmark::kMillisecond);

void BM_cpp_echo_calls(benchmark::State& state) { run_echo(state, call, {call_reply, ready}); }
BENCHMARK(BM_cpp_echo_calls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::run_with_ratios(argc, argv, {{"BM_quoapi_pings", "BM_cpp_echo_pings"}, {"BM_quoapi_calls", "BM_cpp_echo_calls"}});
}
