// A server that refuses, answers what was not asked, goes away or stops
// answering: the run ends with the fatal report, status -1 (255 as an exit
// status), and nothing of a bad reply reaches the caller.
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "data/access/remote_wire.h"
#include "remote/remote_fixture.h"

namespace quo::testing {
namespace {

using bytes = std::vector<uint8_t>;

// A reply as a server would send it, uncompressed unless encoded is given.
bytes reply_of(int16_t result, int16_t error, const bytes& body, int16_t length)
{
    // The header takes the length as given while the body is appended whole, so the two can be
    // made to disagree. A negative length marks the body as encoded, with the count as its
    // absolute value.
    bytes out(wire::reply_header_size);
    wire::encode_reply_header({result, error, length}, out.data());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
bytes reply_of(int16_t result, int16_t error, const bytes& body)
{
    // Here the length is the body's real size, which makes an unencoded reply whose header is
    // true.
    return reply_of(result, error, body, int16_t(body.size()));
}

// A sound reply to a read of such a record carries 18 bytes of position and 20 of data, 38 in all.
constexpr int reclen = 20;

// Brings each test to the same point on the wire, so that the call under test is request 4.
// Another request inside open_file would shift the numbers the tests below rely on.
class BadReplies : public RemoteClient {
protected:
    // Connects the default server and makes f.txt with one record: the
    // level check is request 1, the open 2, the write 3.
    int open_file()
    {
        platform::set_env("QUOSERVER", "localhost");
        server_connect(nullptr);
        char name[] = "f.txt";
        int h = text_file_io(am_open, amf::create, 0, name, reclen, nullptr, 0, nullptr, 0);
        char rec[reclen + 1] = "hello";
        text_file_io(am_write, 0, h, rec, reclen, nullptr, 0, nullptr, 0);
        return h;
    }
};

// Every row gets a new server and a cleared client, has one reply replaced, and must end in the
// same report. The buffer and the global position are filled with marker bytes beforehand, so that
// data taken from the bad reply would show.
TEST_F(BadReplies, EachEndsTheRunWithServerReadAndDeliversNothing)
{
    // Positions of the replies are 0x77 bytes: none may reach the global
    // position. (The server, a thread of this process, moves the global
    // position itself as it serves the request; what it leaves is its own.)
    const bytes pos(18, 0x77);
    auto with_pos = [&](int extra) {
        bytes b = pos;
        b.resize(18 + size_t(extra), 'x');
        return b;
    };
    struct row {
        const char* what;
        // The number of the request whose reply is replaced: 4 is the row's own call after
        // open_file, 2 is the first request after the level check.
        int request;
        bytes reply;
        // Null when the fault strikes before there is an open file to call on.
        int (*call)(int handle, char* buffer);
        bool under_root = false;  // without a call: an open of a name under the install root
    };
    auto read_first = [](int h, char* buf) { return text_file_io(am_read, amf::first, h, buf, reclen, nullptr, 0, nullptr, 0); };
    auto write_one = [](int h, char* buf) { return text_file_io(am_write, 0, h, buf, reclen, nullptr, 0, nullptr, 0); };
    auto info = [](int h, char* buf) { return text_file_io(am_info, 0, h, buf, reclen, nullptr, 0, nullptr, 0); };
    auto key_info = [](int h, char* buf) { return text_file_io(am_info, 0, h, buf, reclen, nullptr, 1, nullptr, 0); };
    auto lock_state = [](int, char*) { return query_server_trans(), 0; };
    auto temp_name = [](int h, char* buf) { return text_file_io(am_temp_name, 0, h, buf, reclen, nullptr, 0, nullptr, 0); };
    // Nine parts of 6 bytes make the 54 that follow the 4 leading bytes, so the body's size agrees
    // with its count and the count alone is at fault.
    bytes key9 = {0, 0, 0, 9};
    key9.resize(4 + 54, 0);
    bytes key_outside = {0, 0, 0, 1, 0, 16, 0, 8, 0, 0};  // bytes 16-23 of a record of 20
    // The text does have its closing zero, so it is refused for its 61 characters and not for a
    // missing end.
    bytes long_reason = {0, 2};
    long_reason.resize(2 + 61, 'r');
    long_reason.push_back(0);
    // In encoded bodies 0x80 opens a run, followed by a count and the byte to repeat. 0x80 0x14
    // stops before that byte, and 0x80 0xFF 0x41 would unpack to 255 bytes where a read has room
    // for 38. The length -32768 is a case apart because its positive value does not fit in 16
    // bits.
    const row rows[] = {
        {"a read one byte short", 4, reply_of(0, 0, with_pos(reclen - 1)), read_first},
        {"a read one byte long", 4, reply_of(0, 0, with_pos(reclen + 1)), read_first},
        {"a length past any body", 4, reply_of(0, 0, {}, 0x7FFF), read_first},
        {"a run cut short", 4, reply_of(0, 0, {0x80, 0x14}, -2), read_first},
        {"a run past the record", 4, reply_of(0, 0, {0x80, 0xFF, 0x41}, -3), read_first},
        {"a length of -32768", 4, reply_of(0, 0, {}, int16_t(-32768)), read_first},
        {"a write's position of 17 bytes", 4, reply_of(0, 0, bytes(17, 0)), write_one},
        {"a body for a start", 4, reply_of(0, 0, {1}), [](int h, char* buf) {
             return text_file_io(am_start, amf::first, h, buf, reclen, nullptr, 0, nullptr, 0);
         }},
        {"information of 9 bytes", 4, reply_of(0, 0, bytes(9, 0)), info},
        {"a key of nine parts", 4, reply_of(0, 0, key9), key_info},
        {"a key part outside the record", 4, reply_of(0, 0, key_outside), key_info},
        {"a temporary name longer than the buffer", 4, reply_of(0, 0, bytes(reclen + 1, 'n')), temp_name},
        {"a temporary name without its end", 4, reply_of(0, 0, bytes(reclen, 'n')), temp_name},
        {"a reason without its end", 4, reply_of(0, 0, {0, 2, 'a', 'b'}), lock_state},
        {"a reason of 61 characters", 4, reply_of(0, 0, long_reason), lock_state},
        {"an open handle below -1", 2, reply_of(-5, 0, {}), nullptr},
        {"a relative install root", 2, reply_of(0, 0, {'q', 'u', 'o', 0}), nullptr, true},
        {"a success that is not 0", 4, reply_of(3, 0, with_pos(reclen)), read_first},
        // A read ends at 110: a failure without a reason is no end of file.
        {"a read that failed without a reason", 4, reply_of(-1, 0, {}), read_first},
        {"an open of another file that answers with the handle of f.txt", 4, reply_of(0, 0, {}),
         [](int, char*) {
             // The reply names handle 0, which f.txt already holds; accepting it would leave two
             // open files sharing one handle.
             char other[] = "g.txt";
             return text_file_io(am_open, amf::create, 0, other, reclen, nullptr, 0, nullptr, 0);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A slot that has failed stays failed, so without this the next row could not connect.
        reset_remote_state();
        options.per_connection.clear();
        options.faults = connection_faults{};
        options.faults.mutate_request = r.request;
        bytes reply = r.reply;
        // The server runs this on its own thread, so the lambda keeps its own copy of the reply.
        options.faults.mutate = [reply](bytes& out) { out = reply; };
        start_server();
        char buffer[64];
        // The buffer is longer than a record, so a write past the 20 bytes asked for would also
        // disturb the pattern.
        std::memset(buffer, 'Z', sizeof buffer);
        rec_pos before;
        std::memset(before.bytes, 0xAB, sizeof before.bytes);
        rec_pos sent;
        std::memset(sent.bytes, 0x77, sizeof sent.bytes);
        int status = ends([&] {
            if (!r.call) {
                // request 2 is the open: of a name under the install root,
                // whose server form asks for the server's root first
                platform::set_env("QUOSERVER", "localhost");
                server_connect(nullptr);
                std::string name = r.under_root ? (dir / "f.txt").string() : "f.txt";
                text_file_io(am_open, amf::create, 0, name.data(), reclen, nullptr, 0, nullptr, 0);
                return;
            }
            int h = open_file();
            // Set after open_file, because the write in it brings back a position of its own.
            global_pos = before;
            r.call(h, buffer);
        });
        EXPECT_EQ(status, -1);
        EXPECT_NE(report_lines().find("I/O OPERATION: SERVER READ"), std::string::npos) << report_lines();
        EXPECT_NE(report_lines().find("Protocol error"), std::string::npos) << report_lines();
        // -2 marks a slot whose connection has failed.
        EXPECT_EQ(remote().slots[0].socket, -2);
        if (r.call) {
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'Z'));
            // Compared with the bytes sent and not with the value set before the call, since the
            // server's thread may have moved the position meanwhile.
            EXPECT_NE(std::memcmp(global_pos.bytes, sent.bytes, sizeof sent.bytes), 0);
        }
        reset_remote_state();
        server.reset();
    }
}

// For a write, a result of -1 with error 0 is reported to the caller as 102. The same reply to a
// read ends the run, as a row of the table above shows.
TEST_F(BadReplies, AFailureWithoutAnErrorNumberIsOneHundredAndTwo)
{
    // open_file uses up requests 1 to 3, so this is the write made below.
    options.faults.mutate_request = 4;
    options.faults.mutate = [](bytes& out) { out = reply_of(-1, 0, {}); };
    start_server();
    int h = open_file();
    char buffer[reclen + 1] = "again";
    EXPECT_EQ(text_file_io(am_write, 0, h, buffer, reclen, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    EXPECT_EQ(remote().slots[0].socket >= 0, true) << "a failure is an answer, not a fault";
}

// Each row fails at a different stage of connecting: signing in, the level check, or reaching the
// port at all. The report must name that stage.
TEST_F(RemoteClient, ARefusalOrAServerThatCannotBeReachedEndsTheRunAtItsStage)
{
    struct row {
        const char* what;
        std::function<void(server_options&)> setup;
        const char* report;
        int pauses;
    } rows[] = {
        {"a login the server does not know", [](server_options& o) { o.logins = {"bob"}; },
         "SERVER localhost CONNECTION (user validation)", 0},
        {"a level with other bits", [](server_options& o) { o.faults.level = 5; },
         "SERVER localhost CONNECTION (CHECK SERVER LEVEL)", 0},
        {"nobody listening", nullptr, "SERVER localhost CONNECTION (connect)", 16},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears what the previous row's setup changed; the root is lost with it and has to be set
        // again.
        options = server_options{};
        options.root = (dir / "srv").string();
        if (r.setup)
            r.setup(options);
        start_server();
        if (!r.setup) {
            // the port of a server that has gone
            int port = server->port();
            server.reset();
            platform::set_env("QUOSERVERPORT", std::to_string(port).c_str());
        }
        platform::set_env("QUOSERVER", "localhost");
        EXPECT_EQ(ends([] { server_connect(nullptr); }), -1);
        EXPECT_NE(report_lines().find(r.report), std::string::npos) << report_lines();
        // The first 5 of the 21 attempts follow one another directly, which leaves 16 pauses. The
        // other two rows do reach a server, and its refusal is not retried.
        EXPECT_EQ(pauses(), r.pauses) << "21 attempts, a pause before each of the last 16";
        EXPECT_EQ(remote().slots[0].socket, -2);
        reset_remote_state();
        server.reset();
    }
}

TEST_F(RemoteClient, ADroppedConnectionEndsTheRunAndIsNotTriedAgain)
{
    options.faults.drop_after = 3;  // the write
    connect_default("localhost");
    char name[] = "f.txt";
    int h = text_file_io(am_open, amf::create, 0, name, reclen, nullptr, 0, nullptr, 0);
    char rec[reclen + 1] = "hello";
    // The request itself goes out; the loss is noticed while waiting for the reply, so the report
    // says SERVER READ.
    EXPECT_EQ(ends([&] { text_file_io(am_write, 0, h, rec, reclen, nullptr, 0, nullptr, 0); }), -1);
    EXPECT_NE(report_lines().find("I/O OPERATION: SERVER READ"), std::string::npos) << report_lines();
    EXPECT_EQ(remote().slots[0].socket, -2);
    // The slot stays failed: nothing reconnects it.
    EXPECT_EQ(text_file_io(am_write, 0, h, rec, reclen, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 125);
    EXPECT_EQ(text_file_io(am_shutdown, 0, h, rec, reclen, nullptr, 0, nullptr, 0), -1) << "the local shut down runs";
    // One connection in all: neither of the two calls after the failure opened another.
    EXPECT_EQ(server->seen().size(), 1u);
}

TEST_F(RemoteClient, AWriteAfterTheServerWentAwayIsServerWriteWithoutSigpipe)
{
    options.faults.reset_after = 2;  // the open is answered, then the connection is reset
    connect_default("localhost");
    char name[] = "f.txt";
    int h = text_file_io(am_open, amf::create, 0, name, reclen, nullptr, 0, nullptr, 0);
    ASSERT_GE(h, 0);
    // Waits until the server's thread has recorded the end of the connection. Without this the
    // write could leave before the reset and fail as SERVER READ instead.
    for (;;) {
        auto seen = server->seen();
        if (seen.back().ended)
            break;
        std::this_thread::yield();
    }
    char rec[reclen + 1] = "hello";
    // Writing to a connection that was reset raises SIGPIPE, which by default kills the process
    // before a report can be made; a status of -1 shows that the client ended the run itself.
    EXPECT_EQ(ends([&] { text_file_io(am_write, 0, h, rec, reclen, nullptr, 0, nullptr, 0); }), -1);
    EXPECT_NE(report_lines().find("I/O OPERATION: SERVER WRITE"), std::string::npos) << report_lines();
}

TEST_F(RemoteClient, AServerThatStopsAnsweringEndsTheRunAtTheTimeOut)
{
    // Request 3 is the write, after the level check and the open, and its answer is what gets held
    // back.
    options.faults.late_request = 3;
    platform::set_env("QUOSERVERTIMEOUT", "1");
    connect_default("localhost");
    char name[] = "f.txt";
    int h = text_file_io(am_open, amf::create, 0, name, reclen, nullptr, 0, nullptr, 0);
    char rec[reclen + 1] = "hello";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ends([&] { text_file_io(am_write, 0, h, rec, reclen, nullptr, 0, nullptr, 0); }), -1);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The bounds sit around the one second set above: a client that gives up at once fails the
    // first, one that ignores the setting fails the second.
    EXPECT_GE(took.count(), 900);
    EXPECT_LT(took.count(), 5000);
    EXPECT_NE(report_lines().find("SERVER READ"), std::string::npos) << report_lines();
    EXPECT_NE(report_lines().find("Connection timed out"), std::string::npos) << report_lines();
}

// Replies changed at random, the same each run: each is taken as a valid
// reply or ends the run with the report; none is a crash.
TEST_F(BadReplies, MutatedRepliesGiveAValidReplyOrTheReport)
{
    constexpr int rounds = 400;
    std::mt19937 random(20240611);
    for (int i = 1; i <= rounds; ++i) {
        connection_faults f;
        f.mutate_request = 4;
        // The seed is drawn here, and each reply has a generator of its own, so the changes do not
        // depend on when the server's thread makes them.
        unsigned seed = random();
        f.mutate = [seed](bytes& out) {
            std::mt19937 r(seed);
            switch (r() % 4) {
            case 0:  // a few bytes flipped
                // The value is 1 to 255, never 0, so each xor really alters its byte.
                for (unsigned k = 0, n = 1 + r() % 4; k < n; ++k)
                    out[r() % out.size()] ^= uint8_t(1 + r() % 255);
                break;
            case 1:  // the body cut
                // The modulus is the body's size plus one: anything from no body to the whole of
                // it may stay, and an empty body does not divide by zero.
                out.resize(wire::reply_header_size + r() % (out.size() - wire::reply_header_size + 1));
                break;
            case 2:  // another length
                // Bytes 4 and 5 of the header hold the length, after two bytes each for the result
                // and the error.
                wire::put_u16(out.data() + 4, uint16_t(r()));
                break;
            default:  // a body of random bytes, perhaps called encoded
                out.resize(wire::reply_header_size + r() % 64);
                for (size_t k = wire::reply_header_size; k < out.size(); ++k)
                    out[k] = uint8_t(r() % 3 ? 0x80 : r());
                wire::put_u16(out.data() + 4,
                              uint16_t((r() % 2 ? 1 : -1) * int(out.size() - wire::reply_header_size)));
                break;
            }
            // as many bytes as the header's length says, so that the client
            // never waits for bytes that do not come
            int16_t len = wire::get_s16(out.data() + 4);
            // Widened to int before the sign is changed, so -32768 gives 32768 and, with the
            // header, 32774 bytes.
            size_t want = wire::reply_header_size + size_t(len < 0 ? -int(len) : len);
            if (want <= 40000 && out.size() < want)
                out.resize(want, 0x20);
        };
        // One server takes all the rounds and each makes one connection, so round i meets the
        // faults stored for connection i. Both loops therefore count from 1.
        options.per_connection[i] = f;
    }
    start_server();
    int reports = 0, answers = 0;
    for (int i = 1; i <= rounds; ++i) {
        reset_remote_state();
        // Set after the reset in each round; the replacement returns at once, so no pause takes
        // real time.
        remote().sleep = [](int) { return 0; };
        char buffer[reclen];
        int result = 0;
        int status = ends([&] {
            int h = open_file();
            result = text_file_io(am_read, amf::first, h, buffer, reclen, nullptr, 0, nullptr, 0);
        });
        // Status 0 means the calls returned to the test. Then the read either worked or failed
        // with an error number set.
        if (status == 0) {
            ++answers;
            EXPECT_TRUE(result == 0 || (result == -1 && iserrno != 0)) << "round " << i;
        } else {
            ++reports;
            EXPECT_EQ(status, -1);
            EXPECT_NE(report_lines().find("SERVER READ"), std::string::npos) << "round " << i << report_lines();
        }
    }
    EXPECT_EQ(reports + answers, rounds);
    // More than 200 of the 400 replies must be refused, so the test cannot pass with changes that
    // the client hardly notices.
    EXPECT_GT(reports, rounds / 2);
}

}  // namespace
}  // namespace quo::testing
