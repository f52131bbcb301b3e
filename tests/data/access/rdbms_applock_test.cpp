// Application locks of DB2, with the statements handed to a recorder.
#include "data/access/rdbms_applock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/login.h"
#include "base/settings.h"
#include "data/access/db2_recorder.h"
#include "platform/env.h"

namespace quo {
namespace {

// Thrown by a terminate hook in place of ending the process, so that a fatal error comes back to
// the test that expects it.
struct ended {
    std::string text;
};

struct app_lock_test : ::testing::Test {
    void SetUp() override
    {
        test::db2_recorder::install();
        // The installation (and the error log of a report) in the build tree.
        platform::set_env("QUOLAN", (std::string(QUO_BINARY_DIR) + "/test-scratch/applock").c_str());
        reset_install_roots();
        login().login_name = "jo";
    }
    void TearDown() override
    {
        // The lock is closed while the recorder is still installed, so that any statement the
        // close sends goes to the recorder.
        close_app_lock();
        test::db2_recorder::remove();
        reset_login();
        // A test may have set hooks that throw or swallow messages; the default ones go back so
        // that no later test meets them.
        hooks() = fatal_hooks{};
        platform::unset_env("QUOLAN");
        reset_install_roots();
    }
    int inserts() const { return test::db2_recorder::count("insert into quolan_sysinfo.applock0"); }
};

TEST_F(app_lock_test, a_row_is_locked_once_per_object_until_all_are_released)
{
    app_lock_state st;
    const uint8_t row1[8] = {0, 0, 0, 0, 0, 0, 0x12, 0xAB}, row2[8] = {0, 0, 0, 0, 0, 0, 0, 7};
    ASSERT_EQ(app_lock_row("/data/sales/custmast", st, row1, "key one"), 0);
    EXPECT_EQ(inserts(), 1);
    // The row identity is kept as 16 upper-case hex digits, two a byte: the last bytes 0x12 and
    // 0xAB give the final "12AB".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st.record.data()) + app_lock_field::rowid, 16), "00000000000012AB");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st.record.data()), 5), "sales");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st.record.data()) + app_lock_field::table, 8), "custmast");
    EXPECT_EQ(app_lock_row("/data/sales/custmast", st, row1, "key one"), 0);
    EXPECT_EQ(inserts(), 1);
    ASSERT_EQ(app_lock_row("/data/sales/custmast", st, row2, "key two"), 0);
    EXPECT_EQ(inserts(), 2);
    // The record has room for the latest row only, here row2, ending in 07; the row locked before
    // it moves to the held list.
    EXPECT_EQ(st.held, std::vector<std::string>{"00000000000012AB"});
    EXPECT_EQ(app_lock_row("/data/sales/custmast", st, row1, "key one"), 0);  // still held
    EXPECT_EQ(inserts(), 2);

    app_unlock_all("/data/sales/custmast", st);
    EXPECT_TRUE(st.held.empty());
    // The release forgot row1, so locking it takes a new insert, the third.
    ASSERT_EQ(app_lock_row("/data/sales/custmast", st, row1, "key one"), 0);
    EXPECT_EQ(inserts(), 3);
}

TEST_F(app_lock_test, a_row_another_session_holds_is_refused_with_107)
{
    app_lock_state st;
    const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    test::db2_recorder::refuse_inserts = true;
    EXPECT_EQ(app_lock_row("/data/sales/custmast", st, row, ""), -1);
    EXPECT_EQ(iserrno, 107);
    // The refused row must not stay in the record, where the next call for it would take it as
    // already locked.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st.record.data()) + app_lock_field::rowid, 16), std::string(16, '0'));
}

TEST_F(app_lock_test, only_db2_keeps_them)
{
    odbc().kind = dbk::sqlite;
    // Throwing leaves open_app_lock at the point where it would have ended the program.
    hooks().terminate = [](int) { throw ended{}; };
    hooks().show_message = [](const char*) {};
    EXPECT_THROW(open_app_lock(), ended);
}

}  // namespace
}  // namespace quo
