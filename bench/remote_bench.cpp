// The remote file server client through the test file server, beside a
// plain C++ ping-pong of the same bytes over the same loopback connection
// kind: 10,000 keyed writes, then 10,000 keyed reads of random keys, on an
// indexed file of the server. The ping-pong's requests and replies have
// the sizes the client and the server sent for one write and one read, so
// that the ratio is what the client, the protocol's checks and the server's
// own work cost beyond the round trips.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/fatal.h"
#include "base/login.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/rdbms_io.h"
#include "data/access/remote.h"
#include "platform/env.h"
#include "platform/sockets.h"
#include "remote/server/isam_store.h"
#include "remote/server/test_server.h"

using namespace quo;

namespace {

constexpr int rows = 10000;
constexpr int reclen = 40;

struct scratch {
    std::string dir;
    scratch()
    {
        dir = (std::filesystem::temp_directory_path() / ("quo-remote-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir + "/srv");
        platform::set_env("QUOLAN", dir.c_str());
        platform::set_fixed_host_name("bench.local");
        reset_install_roots();
    }
    ~scratch() { std::filesystem::remove_all(dir); }
};

void fill(char* rec, int i)
{
    std::memset(rec, ' ', reclen);
    std::snprintf(rec, reclen, "%06d name of row %d", i, i);
    rec[std::strlen(rec)] = ' ';
}

key_desc code_key()
{
    key_desc k{};
    k.nparts = 1;
    k.parts[0] = {0, 6, kpt::chars};
    return k;
}

// The sizes of one write's and one read's request and reply, as the test
// server saw them in the last run.
struct exchange_sizes {
    int write_request = 0, write_reply = 0, read_request = 0, read_reply = 0;
} sizes;

void BM_remote_keyed_writes_and_reads(benchmark::State& state)
{
    scratch s;
    testing::server_options o;
    o.root = s.dir + "/srv";
    testing::test_file_server server(o);
    server.start();
    platform::set_env("QUOSERVERPORT", std::to_string(server.port()).c_str());
    platform::set_env("QUOSERVER", "localhost");
    reset_remote_state();
    hooks().terminate = [](int) { std::abort(); };
    if (server_connect(nullptr) < 0) {
        state.SkipWithError("no connection");
        return;
    }
    key_desc key = code_key();
    std::mt19937 random(7);
    std::vector<int> order(rows);
    for (int i = 0; i < rows; ++i)
        order[size_t(i)] = int(random() % rows);
    char rec[reclen + 1];
    for (auto _ : state) {
        char name[] = "items";
        int h = rdbms_io(am_open, amf::create, 0, name, reclen, &key, 1, nullptr, 0);
        for (int i = 0; i < rows; ++i) {
            fill(rec, i);
            if (rdbms_io(am_write, 0, h, rec, reclen, &key, 1, nullptr, 0) < 0)
                state.SkipWithError("write failed");
        }
        for (int i : order) {
            std::snprintf(rec, 7, "%06d", i);
            if (rdbms_io(am_read, 0, h, rec, reclen, &key, 1, nullptr, 0) < 0)
                state.SkipWithError("read failed");
        }
        rdbms_io(am_close, 0, h, nullptr, reclen, &key, 1, nullptr, 0);
    }
    state.SetItemsProcessed(state.iterations() * 2 * rows);
    auto seen = server.seen();
    const auto& c = seen.back();
    for (size_t i = 0; i < c.requests.size(); ++i) {
        if (c.requests[i] == am_write) {
            sizes.write_request = c.request_bytes[i];
            sizes.write_reply = c.reply_bytes[i];
        } else if (c.requests[i] == am_read) {
            sizes.read_request = c.request_bytes[i];
            sizes.read_reply = c.reply_bytes[i];
        }
    }
    reset_remote_state();
    server.stop();
}
BENCHMARK(BM_remote_keyed_writes_and_reads)->Unit(benchmark::kMillisecond);

// The same exchanges as bytes only: a client sends a request of a write's
// size and waits for a reply of its size, 10,000 times, then the same for
// reads; an echo thread answers each.
void BM_cpp_ping_pong_same_bytes(benchmark::State& state)
{
    if (!sizes.write_request) {
        state.SkipWithError("run BM_remote_keyed_writes_and_reads first");
        return;
    }
    int port = 0;
    int listener = platform::listen_tcp("127.0.0.1", 0, &port);
    std::thread echo([&] {
        int fd = platform::accept_connection(listener, -1);
        std::vector<uint8_t> buf(4096);
        for (;;) {
            uint8_t first;
            if (platform::receive_all(fd, &first, 1, 0) < 0)
                break;
            // the first byte tells the two kinds apart: 0 a write, 1 a read
            int in = first ? sizes.read_request : sizes.write_request;
            int out = first ? sizes.read_reply : sizes.write_reply;
            if (platform::receive_all(fd, buf.data(), size_t(in - 1), 0) < 0 ||
                platform::send_all(fd, buf.data(), size_t(out), 0) < 0)
                break;
        }
        platform::close_socket(fd);
    });
    platform::host_address a;
    platform::resolve_host("127.0.0.1", a);
    int fd = platform::connect_tcp(a, port, 5000);
    std::vector<uint8_t> request(4096, 0), reply(4096);
    for (auto _ : state) {
        for (int kind = 0; kind < 2; ++kind) {
            request[0] = uint8_t(kind);
            int in = kind ? sizes.read_request : sizes.write_request;
            int out = kind ? sizes.read_reply : sizes.write_reply;
            for (int i = 0; i < rows; ++i)
                if (platform::send_all(fd, request.data(), size_t(in), 0) < 0 ||
                    platform::receive_all(fd, reply.data(), size_t(out), 0) < 0)
                    state.SkipWithError("ping-pong failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * rows);
    state.counters["request_bytes"] = sizes.write_request;
    state.counters["reply_bytes"] = sizes.write_reply;
    platform::close_socket(fd);
    echo.join();
    platform::close_socket(listener);
}
BENCHMARK(BM_cpp_ping_pong_same_bytes)->Unit(benchmark::kMillisecond);

// The server's own share: the same writes and reads on the test server's
// indexed store, called directly.
void BM_server_store_same_work(benchmark::State& state)
{
    scratch s;
    testing::isam_store store;
    std::vector<key_desc> keys{code_key()};
    std::mt19937 random(7);
    std::vector<int> order(rows);
    for (int i = 0; i < rows; ++i)
        order[size_t(i)] = int(random() % rows);
    uint8_t rec[reclen + 1];
    for (auto _ : state) {
        int f = store.open(s.dir + "/srv/items", reclen, keys, true);
        for (int i = 0; i < rows; ++i) {
            fill(reinterpret_cast<char*>(rec), i);
            if (store.write(f, rec) < 0)
                state.SkipWithError("write failed");
        }
        for (int i : order) {
            char value[8];
            std::snprintf(value, sizeof value, "%06d", i);
            if (store.read(f, 0, 1, reinterpret_cast<uint8_t*>(value), rec) < 0)
                state.SkipWithError("read failed");
        }
        store.close(f);
    }
    state.SetItemsProcessed(state.iterations() * 2 * rows);
}
BENCHMARK(BM_server_store_same_work)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
