// A row of the embedded database that another session holds locked: a
// program that does not wait (LOCKING-METHOD NO-WAIT) has its answer, 107,
// without waiting in the database or on the message line; a program that
// waits shows "WAITING FOR" and tries again after each second until the
// other session lets go.
#include <filesystem>
#include <string>
#include <vector>

#include "data/access/odbc.h"
#include "data/access/other_session.h"
#include "data/access/rdbms_io.h"
#include "data_fixture.h"

namespace quo {
namespace {

std::vector<std::string> shown;
std::function<void()> on_sleep;

struct rdbms_lock_wait : test::data_test {
    uint32_t items = 0;
    void SetUp() override
    {
        if (find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        data_test::SetUp();
        platform::unset_env("QUODATABASE");
        reset_rdbms_state();
        reset_odbc_state();
        // A wait for the database's own lock time-out would outlast the test.
        odbc().lock_timeout_ms = 3600 * 1000;
        shown.clear();
        on_sleep = nullptr;
        lock_wait().show = [](const char* text) { shown.push_back(text); };
        lock_wait().clear = [] {};
        lock_wait().sleep = [](int) {
            if (on_sleep)
                on_sleep();
            return 0;
        };
        uint32_t no = img.field("item_no", make_type_word(tw_integer, 8, 0, true), 'N');
        items = img.object("ITEMS", 'I', dir + "/items", {no});
        img.key(items, {no});
        load();
        ASSERT_EQ(open_object(items, 0, openm::create, 0, 1, 0), 0) << iserrno;
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        lock_wait() = lock_wait_hooks{};
        reset_data_state();
        reset_rdbms_state();
        reset_odbc_state();
        data_test::TearDown();
    }
    std::string database() const
    {
        return "DRIVER=" + find_sqlite_driver() + ";Database=" + dir + "/data/quolan.db;Timeout=1";
    }
};

TEST_F(rdbms_lock_wait, a_program_that_does_not_wait_has_107_at_once)
{
    test::other_session other(database());
    ASSERT_TRUE(other.ok);
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    set_lock_wait_mode(1);
    EXPECT_EQ(insert_record(items, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 107);
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(rdbms_lock_wait, a_program_that_waits_tries_again_until_the_lock_is_gone)
{
    odbc().lock_timeout_ms = 0;
    odbc_apply_lock_wait();
    test::other_session other(database());
    ASSERT_TRUE(other.ok);
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    int sleeps = 0;
    on_sleep = [&] {
        if (++sleeps == 2)
            other.exec("ROLLBACK");
    };
    set_lock_wait_mode(0);
    EXPECT_EQ(insert_record(items, 0, nullptr), 0) << iserrno;
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"WAITING FOR ITEMS"});
}

}  // namespace
}  // namespace quo
