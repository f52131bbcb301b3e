// The DDE client over a transport of the test's own, and over the null
// transport that Linux has.
#include "base/dde.h"
#include "platform/dde.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quo {
namespace {

// A transport that keeps what it was sent and answers requests from a map.
class fake_transport final : public platform::dde_transport {
public:
    // Nonzero while the client is registered; uninitialise puts it back to 0, which a test can
    // check.
    uint32_t instance = 0;
    uintptr_t next = 1;
    // Connections made minus connections closed, so 0 means that nothing was left open.
    int open = 0;
    // Log of connect, execute, poke and request in call order, which the tests read from the back.
    std::vector<std::string> sent;
    std::string answer;
    uint32_t initialise() override { return instance = 77; }
    void uninitialise(uint32_t) override { instance = 0; }
    uintptr_t connect(uint32_t, const std::string& service, const std::string& topic) override
    {
        sent.push_back("connect " + service + "/" + topic);
        ++open;
        return next++;
    }
    void disconnect(uintptr_t) override { --open; }
    bool execute(uintptr_t, const std::string& command, uint32_t timeout) override
    {
        sent.push_back("execute " + command + " " + std::to_string(timeout));
        return true;
    }
    bool poke(uintptr_t, const std::string& item, const std::string& data, uint32_t timeout) override
    {
        sent.push_back("poke " + item + "=" + data + " " + std::to_string(timeout));
        return true;
    }
    bool request(uintptr_t, const std::string& item, std::string& data, uint32_t) override
    {
        sent.push_back("request " + item);
        data = answer;
        return true;
    }
    int last_error(uint32_t) override { return 16390; }
};

// Only the addresses matter: they serve as the identities of two programs.
int program_a, program_b;
// The hook reads this at the moment of a call, so assigning it switches the calling program.
const void* owner = &program_a;

class DdeClient : public ::testing::Test {
protected:
    fake_transport fake;
    void SetUp() override
    {
        owner = &program_a;
        set_dde_owner_hook([] { return owner; });
        platform::set_dde_transport(&fake);
    }
    void TearDown() override
    {
        // Comes first, while the fake is still installed, so that closing reaches it. The fake
        // dies with the test object and must not stay installed after that.
        reset_dde();
        platform::set_dde_transport(nullptr);
        set_dde_owner_hook(nullptr);
    }
};

TEST_F(DdeClient, ConversationsAreNumberedAndBelongToTheirProgram)
{
    // A length of 0 takes the text up to its terminator; trailing blanks are dropped.
    const int c = dde_initiate("Excel  ", 0, "Sheet1", 6);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(fake.sent.back(), "connect Excel/Sheet1");
    EXPECT_EQ(dde_initiate("   ", 0, "x", 0), 0) << "a service of blanks";
    EXPECT_EQ(dde_initiate("x", 0, "", 0), 0) << "an empty topic";
    // Fills the remaining numbers 2 to 100. ASSERT stops at a failure because the refusal of the
    // 101st depends on a full table.
    for (int n = 2; n <= max_dde_conversations; ++n) ASSERT_EQ(dde_initiate("s", 0, "t", 0), n);
    EXPECT_EQ(dde_initiate("s", 0, "t", 0), 0) << "the 101st";
    for (int n : {0, 101, -1}) EXPECT_EQ(dde_execute(n, "x", 0), 0) << n;
    owner = &program_b;
    EXPECT_EQ(dde_execute(c, "x", 0), 0) << "another program's";
    dde_terminate(c);
    EXPECT_EQ(fake.open, max_dde_conversations) << "another program cannot close it";
    dde_terminate_all();
    EXPECT_EQ(fake.open, max_dde_conversations);
    owner = &program_a;
    // Read while the registration still stands. After the last close the status is 0, although the
    // fake would still answer 16390.
    EXPECT_EQ(dde_error_status(), 16390);
    dde_terminate_all();
    EXPECT_EQ(fake.open, 0);
    EXPECT_EQ(fake.instance, 0u) << "the registration ends with the last conversation";
    EXPECT_EQ(dde_error_status(), 0);
}

TEST_F(DdeClient, TextsAreCutToTheirLimits)
{
    // Long texts are cut, not refused: 99 characters for a service, 511 for a command, 79 for an
    // item. The calls pass no timeout, so the numbers logged at the end are the client's own.
    const int c = dde_initiate(std::string(120, 's').c_str(), 0, "t", 0);
    ASSERT_EQ(c, 1);
    EXPECT_EQ(fake.sent.back(), "connect " + std::string(99, 's') + "/t");
    const std::string command(600, 'c');
    EXPECT_EQ(dde_execute(c, command.c_str(), int(command.size())), 1);
    EXPECT_EQ(fake.sent.back(), "execute " + std::string(511, 'c') + " 400000000");
    const std::string item(100, 'i');
    EXPECT_EQ(dde_poke(c, item.c_str(), 0, "data  ", 0), 1);
    EXPECT_EQ(fake.sent.back(), "poke " + std::string(79, 'i') + "=data 90000");
}

TEST_F(DdeClient, RequestedValuesLoseTabsAndEndAtALineBreak)
{
    const int c = dde_initiate("s", 0, "t", 0);
    char buffer[16];
    fake.answer = "a\tb\tc";
    ASSERT_EQ(dde_request(c, "R1C1", 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a b c");
    fake.answer = "first\r\nsecond";
    ASSERT_EQ(dde_request(c, "R1C1", 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "first");
    fake.answer = std::string(16, 'x');
    // A value that does not fit together with its terminator fails instead of being cut: 16 bytes
    // hold 15 characters.
    EXPECT_EQ(dde_request(c, "R1C1", 0, buffer, sizeof buffer), 0) << "as long as the buffer";
    fake.answer = std::string(15, 'x');
    EXPECT_EQ(dde_request(c, "R1C1", 0, buffer, sizeof buffer), 1);
}

TEST(DdeNullTransport, NothingCanBeOpened)
{
    // There is no fixture here, so no fake is installed, and the client reports each failure as 0
    // with no error status.
    EXPECT_EQ(dde_initiate("Excel", 0, "Sheet1", 0), 0);
    EXPECT_EQ(dde_error_status(), 0);
    EXPECT_EQ(dde_execute(1, "x", 0), 0);
    EXPECT_EQ(dde_poke(1, "i", 0, "d", 0), 0);
    char buffer[8];
    EXPECT_EQ(dde_request(1, "i", 0, buffer, sizeof buffer), 0);
    // Closing a number that was not opened must simply return.
    dde_terminate(1);
}

}  // namespace
}  // namespace quo
