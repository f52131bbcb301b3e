// The client of the remote file server: the handshake, server names, the
// plain methods over the wire, and what it does with a server that
// refuses, misbehaves, goes away or stops answering.
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "data/access/rdbms_io.h"
#include "data/access/remote_wire.h"
#include "remote/remote_fixture.h"

namespace quo::testing {
namespace {

using bytes = std::vector<uint8_t>;

TEST_F(RemoteClient, TheHandshakeGoesByteForByteAndEachServerGreetsAsItIs)
{
    // The client signs in as alice, and a server whose logins lack that name refuses the
    // connection.
    options.logins = {"alice"};
    connect_default("localhost");
    EXPECT_EQ(remote().state, 1);
    EXPECT_TRUE(paths().remote_serves_all) << "relative names now take the server's directory";
    int slot = -1;
    const char* path = server_for_name("127.0.0.1:data/x", &slot);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "data/x");
    EXPECT_EQ(slot, 1);

    auto seen = server->seen();
    ASSERT_EQ(seen.size(), 2u);
    // After two fixed bytes come three strings, each behind a two-byte length with the high byte
    // first: 5 for alice, 6 for quolan, 6 for myhost.
    const bytes hello = {0x1B, 0x54, 0, 5,   'a', 'l', 'i', 'c', 'e', 0,   6,   'q', 'u',
                         'o',  'l',  'a', 'n', 0,   6,   'm', 'y', 'h', 'o', 's', 't'};
    EXPECT_EQ(seen[0].hello, hello);
    ASSERT_EQ(seen[0].requests, std::vector<int>{0x001A});
    // For slot 0 the full value is 0x10000003, and the 16-bit field on the wire keeps 0x0003, so
    // the slot number does not travel.
    EXPECT_EQ(seen[0].flags[0], 3) << "the level check's flags: the low 16 bits of (slot + 1) << 28 plus 3";
    EXPECT_EQ(seen[1].greeting, 6997);
    EXPECT_EQ(seen[1].login, "alice");
    EXPECT_EQ(remote().slots[0].host, "localhost");
    EXPECT_EQ(remote().report_host, "localhost");
}

TEST_F(RemoteClient, NamesGoToTheServerTheyNameAndNoServerMeansTenThousandAndEight)
{
    // No QUOSERVER: the first request for a server finds none to connect.
    char name[] = "x.txt";
    EXPECT_EQ(text_file_io(am_open, on(0), 0, name, 20, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 10008);
    // The failed request leaves the state at 0, and the explicit connect below fails with the same
    // number.
    EXPECT_EQ(remote().state, 0);
    EXPECT_EQ(server_connect(nullptr), -1);
    EXPECT_EQ(iserrno, 10008);

    int slot = 7;
    // The cases are one letter before the colon, nothing before it, a slash before it, no colon at
    // all, and a drive with backslashes. Each is a local name.
    for (const char* local : {"c:x", ":x", "/a/b:c", "x", "d:\\data\\x"})
        EXPECT_EQ(server_for_name(local, &slot), nullptr) << local;
    // A local name leaves the caller's slot as it was, unlike a full server table, which sets it
    // to -1.
    EXPECT_EQ(slot, 7);
    // srv1:data/x is srv1's: it is that host that is connected (and here
    // does not resolve).
    EXPECT_EQ(ends([&] { server_for_name("srv1:data/x", &slot); }), -1);
    EXPECT_NE(report_lines().find("SERVER srv1 CONNECTION (connect)"), std::string::npos) << report_lines();
    // The resolver's answer is the status, not a connection error, and no
    // connection is attempted.
    EXPECT_NE(report_lines().find("ERROR STATUS: Host name lookup failed - "), std::string::npos) << report_lines();
    EXPECT_EQ(report_lines().find("System error"), std::string::npos) << report_lines();
    // An unreachable port is retried with pauses between attempts; a name that does not resolve
    // ends the run without one.
    EXPECT_EQ(pauses(), 0);
}

// Servers are told apart by the text of the host name, not by the address it resolves to, so
// different spellings of one address fill the seven slots.
TEST_F(RemoteClient, AnEighthServerIsRefusedWithTenThousandAndNine)
{
    start_server();
    // Seven spellings of the loopback address are seven servers.
    const char* names[] = {"localhost:a", "127.0.0.1:a", "127.1:a", "127.0.1:a",
                           "2130706433:a", "0x7f000001:a", "0177.0.0.1:a"};
    for (int i = 0; i < 7; ++i) {
        int slot = -1;
        ASSERT_NE(server_for_name(names[i], &slot), nullptr);
        EXPECT_EQ(slot, i);
    }
    int slot = 0;
    iserrno = 0;
    // The path is returned even though the server is refused. The failure shows in the slot of -1
    // and in iserrno, so a caller must not rely on the pointer alone.
    EXPECT_STREQ(server_for_name("127.000.000.001:a", &slot), "a");
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(iserrno, 10009);
    EXPECT_EQ(server->seen().size(), 7u) << "the eighth is never connected";
    // A name of a server already connected finds its slot again.
    EXPECT_NE(server_for_name("127.1:b", &slot), nullptr);
    // 127.1 was the third name connected, hence slot 2; the part after the colon plays no role in
    // the match.
    EXPECT_EQ(slot, 2);
}

// A name under the local install root has that prefix exchanged for the root the server reports,
// and backslashes become slashes on the way.
TEST_F(RemoteClient, ANameUnderTheInstallRootArrivesWithTheServersRoot)
{
    connect_default("localhost");
    const std::string root = dir.string();
    EXPECT_EQ(server_file_name(0, (root + "/data/x.txt").c_str()), "/quolan/data/x.txt");
    EXPECT_EQ(server_file_name(0, (root + "\\data\\x.txt").c_str()), "/quolan/data/x.txt");
    // The text matches the root as a prefix, but the next character is no separator, so the name
    // passes unchanged.
    EXPECT_EQ(server_file_name(0, (root + "x/y").c_str()), root + "x/y") << "a longer name is not under the root";
    EXPECT_EQ(server_file_name(0, "a\\b.txt"), "a/b.txt");
    auto seen = server->seen();
    // Two names above needed the server's root; the second is served from the answer kept after
    // the first.
    EXPECT_EQ(std::count(seen[0].requests.begin(), seen[0].requests.end(), 23), 1) << "the root is asked once";
}

TEST_F(RemoteClient, PlainFilesWorkOverTheWireAsTheyDoHere)
{
    connect_default("localhost:/");
    // T: three lines written, read forwards and backwards, then by position.
    char name[] = "lines.txt";
    int h = text_file_io(am_open, amf::create, 0, name, 8, nullptr, 0, nullptr, 0);
    ASSERT_GE(h, 0) << iserrno;
    for (const char* line : {"one     ", "two     ", "three   "}) {
        char rec[9];
        std::memcpy(rec, line, 8);
        ASSERT_EQ(text_file_io(am_write, 0, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    }
    // Trailing blanks are dropped and each line ends in CR LF, so the 8 bytes of the first record
    // become five in the file. Reading pads the line to 8 again.
    EXPECT_EQ(server_file("lines.txt"), "one\r\ntwo\r\nthree\r\n");
    std::string got;
    char rec[9] = {};
    ASSERT_EQ(text_file_io(am_read, amf::first, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    got += std::string(rec, 8) + "|";
    ASSERT_EQ(text_file_io(am_read, amf::next, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    got += std::string(rec, 8) + "|";
    ASSERT_EQ(text_file_io(am_get_pos, 0, h, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    // get_pos leaves its answer in global_pos, which later calls may move, so it is copied while
    // the second line is the current one.
    rec_pos second = global_pos;
    ASSERT_EQ(text_file_io(am_read, amf::last, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    got += std::string(rec, 8) + "|";
    ASSERT_EQ(text_file_io(am_read, amf::previous, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    got += std::string(rec, 8) + "|";
    // This read returns the first line again; one more step back leaves the file at its start and
    // gives 110, the same number as reading past the end.
    EXPECT_EQ(text_file_io(am_read, amf::previous, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(text_file_io(am_read, amf::previous, h, rec, 8, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 110);
    global_pos = second;
    // goto_pos takes its target from global_pos. The position is that of line two, so the next
    // read gives line three.
    ASSERT_EQ(text_file_io(am_goto_pos, 0, h, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(text_file_io(am_read, amf::next, h, rec, 8, nullptr, 0, nullptr, 0), 0);
    got += std::string(rec, 8);
    EXPECT_EQ(got, "one     |two     |three   |two     |three   ");
    am_info_rec info{};
    ASSERT_EQ(text_file_io(am_info, 0, h, &info, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(info.reclen, 8);
    EXPECT_EQ(text_file_io(am_close, 0, h, nullptr, 8, nullptr, 0, nullptr, 0), 0);

    // S: a rewrite with a field list changes only the listed bytes.
    char seq[] = "recs.dat";
    h = seq_file_io(am_open, amf::create, 0, seq, 6, nullptr, 0, nullptr, 0);
    ASSERT_GE(h, 0);
    char a[] = "AAAAAA", b[] = "BBBBBB";
    ASSERT_EQ(seq_file_io(am_write, 0, h, a, 6, nullptr, 0, nullptr, 0), 0);
    // The rewrite carries no position of its own and changes the record that this read made
    // current.
    ASSERT_EQ(seq_file_io(am_read, amf::first, h, rec, 6, nullptr, 0, nullptr, 0), 0);
    // The pair in the middle is offset 2 and length 3, as 16-bit words with the high byte first.
    // Though b holds six Bs, the record goes from AAAAAA to AABBBA.
    const uint8_t list[] = {0, 4, 0, 2, 0, 3, 0, 0, 0, 0};  // bytes 2-4
    ASSERT_EQ(seq_file_io(am_rewrite, 0, h, b, 6, nullptr, 0, nullptr, intptr_t(list)), 0);
    EXPECT_EQ(server_file("recs.dat"), "AABBBA");
    // The server's own error comes back as the error of the call.
    EXPECT_EQ(seq_file_io(am_delete, 0, h, nullptr, 6, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    char missing[] = "no/such/file.txt";
    EXPECT_EQ(text_file_io(am_open, 0, 0, missing, 8, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "lines.txt")) << "nothing is written here";
}

TEST_F(RemoteClient, ARequestThatCannotBeSentFailsBeforeAnythingGoes)
{
    connect_default("localhost");
    char name[] = "big.dat";
    int h = seq_file_io(am_open, amf::create, 0, name, 10, nullptr, 0, nullptr, 0);
    ASSERT_GE(h, 0);
    std::vector<uint8_t> big(40000, 1);
    big[0] = 2;  // not one run: too long even encoded
    // Even positions get even values while odd ones stay 1, so no two neighbours are equal and
    // encoding runs cannot shorten the 40000 bytes.
    for (size_t i = 0; i < big.size(); i += 2)
        big[i] = uint8_t(i);
    EXPECT_EQ(seq_file_io(am_write, 0, h, big.data(), int(big.size()), nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 132);
    key_desc key{};
    key.nparts = 1;
    key.parts[0] = {8, 4, kpt::chars};  // past a record of 10 bytes
    char rec[10] = {};
    // The part starts at 8 and is 4 long, so it ends at 12, two bytes past the record. The client
    // finds this itself and sets 103.
    EXPECT_EQ(server_request('I', am_start, 0, h, rec, 10, &key, 1, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 103);
    const uint8_t list[] = {0, 4, 0, 8, 0, 4, 0, 0, 0, 0};  // bytes 8-11 of 10
    EXPECT_EQ(seq_file_io(am_rewrite, 0, h, rec, 10, nullptr, 0, nullptr, intptr_t(list)), -1);
    EXPECT_EQ(iserrno, 102);
    // Had one of the three refused calls been sent, the count would be above 2.
    EXPECT_EQ(server->seen()[0].requests.size(), 2u) << "only the level check and the open went";
}

// Two servers in one transaction: begin, commit and rollback reach both;
// a begin that one refuses rolls back the one already begun.
TEST_F(RemoteClient, ATransactionRunsOnEveryServer)
{
    connection_faults refuse_third_begin;
    // Requests on the second connection are counted from 1: level check, open, begin, write,
    // rollback, read, begin, write, commit, read, and the third begin as number 11. Adding or
    // removing a call on that server before it means changing this number.
    refuse_third_begin.mutate_request = 11;
    refuse_third_begin.mutate = [](std::vector<uint8_t>& out) {
        out.assign(6, 0);
        wire::encode_reply_header({-1, 107, 0}, out.data());
    };
    // Connections are also counted from 1, so key 2 is the one that gets slot 1.
    options.per_connection[2] = refuse_third_begin;
    start_server();
    int slots[2];
    char names[2][8] = {"items1", "items2"};  // one server here: two files
    ASSERT_NE(server_for_name("localhost:items", &slots[0]), nullptr);
    ASSERT_NE(server_for_name("127.0.0.1:items", &slots[1]), nullptr);
    key_desc key{};
    key.nparts = 1;
    key.parts[0] = {0, 4, kpt::chars};
    int h[2];
    for (int i = 0; i < 2; ++i) {
        // The flags from on() choose the server, so later calls must pair each handle with the
        // slot it was opened on.
        h[i] = rdbms_io(am_open, on(slots[i]) | amf::create, 0, names[i], 8, &key, 1, nullptr, 0);
        ASSERT_GE(h[i], 0) << iserrno;
    }
    auto write_both = [&] {
        for (int i = 0; i < 2; ++i) {
            char rec[] = "AAAA1234";
            ASSERT_EQ(rdbms_io(am_write, on(slots[i]), h[i], rec, 8, &key, 1, nullptr, 0), 0) << iserrno;
        }
    };
    // Answers whether a first record can be read, not how many there are: a sum of 2 below means
    // that both files hold something.
    auto rows_on = [&](int i) {
        char rec[9] = {};
        return rdbms_io(am_read, on(slots[i]) | amf::first, h[i], rec, 8, &key, 1, nullptr, 0) == 0 ? 1 : 0;
    };
    ASSERT_EQ(server_begin_all(), 0);
    EXPECT_TRUE(servers_in_transaction());
    write_both();
    ASSERT_EQ(server_rollback_all(), 0);
    EXPECT_FALSE(servers_in_transaction());
    EXPECT_EQ(rows_on(0) + rows_on(1), 0);
    ASSERT_EQ(server_begin_all(), 0);
    write_both();
    ASSERT_EQ(server_commit_all(), 0);
    EXPECT_EQ(rows_on(0) + rows_on(1), 2);

    EXPECT_EQ(server_begin_all(), -1);
    EXPECT_EQ(iserrno, 107);
    EXPECT_FALSE(servers_in_transaction());
    auto seen = server->seen();
    EXPECT_EQ(seen[0].requests.back(), am_rollback) << "the first server's begin is rolled back";
    // The server that refused gets no rollback, so its last request is still the begin.
    EXPECT_EQ(seen[1].requests.back(), am_begin);
}

}  // namespace
}  // namespace quo::testing
