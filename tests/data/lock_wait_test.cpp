// The wait for a locked record as the user sees it, through the scripted
// front end: the message line, one-second sleeps that pump the messages,
// and the question after ten seconds.
#include <fstream>

#include "base/textwin/hooks.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "data/access/plainfile.h"
#include "data_fixture.h"
#include "frontend/scripted/scripted_front_end.h"
#include "platform/clock.h"

namespace quo {
namespace {

// Milliseconds for the timer clock. They move only when a scripted step adds to them, so the ten
// seconds pass without real waiting.
long long fake_ms = 0;
long long fake_clock() { return fake_ms; }

// The holder is a second handle on the orders file, opened below the object layer; its lock is
// what the program's read_object() runs into.
struct lock_wait_test : test::data_test {
    scripted_front_end fe;
    uint32_t orders = 0;
    int holder = -1;
    std::string path;

    void SetUp() override
    {
        data_test::SetUp();
        reset_text_windows();
        install_front_end(&fe);
        register_text_windows();
        fake_ms = 100000;
        set_timer_clock(&fake_clock);
        platform::set_fixed_time(1000000);
        path = dir + "/orders.dat";
        // Two 4-byte records holding the big-endian numbers 1 and 2.
        std::ofstream(path, std::ios::binary) << std::string("\0\0\0\1\0\0\0\2", 8);
        uint32_t f = img.field("ord_no", make_type_word(tw_integer, 8, 0, true), 'N');
        orders = img.object("ORDERS", 'S', path, {f});
        img.key(orders, {f});
        load();
        holder = seq_file_io(am_open, 0, 0, path.data(), 4, nullptr, 0, nullptr, 0);
        // The holder passes record 1 unlocked and locks record 2. The program then reads record 1,
        // which leaves the locked record as its next one.
        char r[4];
        seq_file_io(am_read, amf::next, holder, r, 4, nullptr, 0, nullptr, 0);
        ASSERT_EQ(seq_file_io(am_read, amf::next | amf::lock, holder, r, 4, nullptr, 0, nullptr, 0), 0);
        ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    }
    void TearDown() override
    {
        seq_file_io(am_close, 0, holder, nullptr, 0, nullptr, 0, nullptr, 0);
        set_timer_clock(nullptr);
        platform::set_fixed_time(0);
        reset_text_windows();
        install_front_end(nullptr);
        data_test::TearDown();
    }
    // One second passes in a sleep.
    void second(std::vector<std::string>* status = nullptr)
    {
        // The step is only queued here and runs once the program waits in the front end, so a
        // status vector must outlive that read. Both clocks advance together, by 1000 ms and by 1
        // second.
        fe.run([this, status] {
            fake_ms += 1000;
            platform::set_fixed_time(platform::current_time() + 1);
            if (status)
                status->push_back(fe.status_text);
        });
    }
};

TEST_F(lock_wait_test, the_message_line_shows_the_wait_and_no_gives_up)
{
    // The whole script is queued before the read: ten seconds, a look at the question, then the
    // answer.
    std::vector<std::string> status;
    for (int i = 0; i < 10; ++i)
        second(&status);
    std::string question;
    std::string log;
    fe.run([&] {
        question = fe.screen_text();
        for (auto& l : fe.log())
            log += l + "\n";
    });
    // Yes is selected at first, as the other test's lone enter shows, so one step right reaches
    // No.
    fe.key(key::right).key(key::enter); // No
    EXPECT_EQ(read_object(orders, recm::next, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 107);
    ASSERT_EQ(status.size(), 10u);
    EXPECT_EQ(status.front(), "WAITING FOR ORDERS");
    EXPECT_NE(question.find("Retry lock?"), std::string::npos) << question;
    EXPECT_NE(log.find("Retry Confirmation"), std::string::npos) << log;
    EXPECT_EQ(fe.status_text, "");
    EXPECT_TRUE(fe.script_done());
}

TEST_F(lock_wait_test, yes_waits_again_until_the_record_is_free)
{
    for (int i = 0; i < 10; ++i)
        second();
    fe.key(key::enter); // Yes
    second();
    // This sleep both passes a second and frees the record, so the try after it succeeds with
    // record 2.
    fe.run([&] {
        fake_ms += 1000;
        seq_file_io(am_release, 0, holder, nullptr, 4, nullptr, 0, nullptr, 0);
    });
    EXPECT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    EXPECT_EQ(get_be32(object_record(orders)), 2);
    EXPECT_EQ(fe.status_text, "");
}

}  // namespace
}  // namespace quo
