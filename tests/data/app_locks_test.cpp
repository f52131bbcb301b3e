// Application locks (DB2) as the record operations take them: an object
// whose definition asks for them keeps its rows in a memory file here,
// while the Application Lock table goes to the relational method on the
// dry-run connection of the DB2 kind, whose statements are recorded.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/login.h"
#include "data/access/memfile.h"
#include "data/access/db2_recorder.h"
#include "data/access/rdbms_applock.h"
#include "data/get.h"
#include "data_fixture.h"

namespace quo {
namespace {

using test::db2_recorder;

const uint8_t* program_code = nullptr;
size_t program_size = 0;

// The object's rows are a memory file; everything else of letter I (the
// Application Lock table) is the relational method's.
int rows_or_rdbms(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                  const uint8_t* def, intptr_t extra)
{
    // A definition lying inside the image is the test's own object. The lock flag is dropped here,
    // so the locks that the tests see are application locks, not the memory file's.
    if (def >= program_code && def < program_code + program_size)
        return mem_file_io(op, flags & ~amf::lock, handle, buffer, reclen, keys, keyno, def, extra);
    return rdbms_io(op, flags, handle, buffer, reclen, keys, keyno, def, extra);
}

struct app_locks_test : test::data_test {
    uint32_t items = 0;
    std::vector<std::string> shown;
    int sleeps = 0;

    void SetUp() override
    {
        data_test::SetUp();
        db2_recorder::install();
        platform::set_env("QUOLAN", dir.c_str());
        reset_install_roots();
        login().login_name = "jo";
        // The hooks capture nothing, so they reach the running test through this static pointer.
        // It is set anew for each test, as each has its own fixture object.
        static app_locks_test* self;
        self = this;
        lock_wait().show = [](const char* text) { self->shown.push_back(text); };
        lock_wait().clear = [] {};
        // Another session lets go of the row while this one waits.
        lock_wait().sleep = [](int) {
            // Ends the refusal during the first wait, so that the next try for the lock row
            // succeeds and the wait loop ends.
            ++self->sleeps;
            db2_recorder::refuse_inserts = false;
            return 0;
        };
        set_am_driver('I', rows_or_rdbms);
        uint32_t no = img.field("item_no", 4, 'A');
        items = img.object("ITEMS", 'I', dir + "/sales/items", {no});
        img.key(items, {no});
        // Asks for application locks in the definition itself. It is set before load and the open.
        img.at(items)[op_object::app_lock] = 1;
        load();
        // Must be set before the open below: with the range still empty, ITEMS itself would go to
        // rdbms_io.
        program_code = img.code.data();
        program_size = img.code.size();
        ASSERT_EQ(open_object(items, 0, openm::create, 0, 1, 0), 0) << iserrno;
        for (const char* k : {"A001", "A002"}) {
            std::memcpy(object_record(items), k, 4);
            ASSERT_EQ(insert_record(items, 0, nullptr), 0);
        }
        // Places the object before its first row, so the first read of next in a test gets A001.
        ASSERT_EQ(start_object(items, getm::first, work_record(), 0), 0);
        // Drops what the preparation recorded, so the counts in the tests start from zero.
        db2_recorder::statements.clear();
    }
    void TearDown() override
    {
        // The hooks are replaced because they point into this fixture, and the recorder is removed
        // after the lock table is closed, so that whatever the close sends still meets the
        // recorder.
        set_am_driver('I', nullptr);
        lock_wait() = lock_wait_hooks{};
        reset_data_state();
        close_app_lock();
        db2_recorder::remove();
        reset_login();
        platform::unset_env("QUOLAN");
        data_test::TearDown();
    }
    static int count(const std::string& head) { return db2_recorder::count(head); }
};

TEST_F(app_locks_test, a_locked_read_takes_the_rows_lock_and_an_unlock_gives_it_back)
{
    ASSERT_EQ(read_object(items, recm::next | recm::lock, nullptr, 0), 0) << iserrno;
    EXPECT_EQ(count("insert into quolan_sysinfo.applock0"), 1);
    EXPECT_EQ(info_of(items).lock_flags & app_locked, app_locked);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(object_record(items)), 4), "A001");
    const app_lock_state& st = *info_of(items).app_lock;
    // The lock row names the table by the last two parts of its path: dir/sales/items gives
    // "sales" at the start of the record and "items" in the table field. The row's key A001
    // follows in the key field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(st.record.data()), 5), "sales");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(st.record.data()) + app_lock_field::table, 5), "items");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(st.record.data()) + app_lock_field::key, 4), "A001");
    EXPECT_TRUE(shown.empty());

    unlock_object(items);
    EXPECT_EQ(info_of(items).lock_flags & app_locked, 0);
    const auto& statements = db2_recorder::statements;
    // The list is not cleared between the read and the unlock, so one match covers both.
    EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                            [](const std::string& s) { return s.find("and app_rowid=?") != std::string::npos; }),
              1)
        << "the lock row is read by its key to be deleted";
}

TEST_F(app_locks_test, a_row_that_another_session_holds_is_waited_for)
{
    db2_recorder::refuse_inserts = true;
    ASSERT_EQ(read_object(items, recm::next | recm::lock, nullptr, 0), 0) << iserrno;
    // The first insert is refused, the message is shown, the sleep hook lifts the refusal and the
    // second insert succeeds: one message, one sleep, two inserts.
    EXPECT_EQ(shown, std::vector<std::string>{"WAITING FOR ITEMS (App. Lock)"});
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(count("insert into quolan_sysinfo.applock0"), 2);
    EXPECT_EQ(info_of(items).lock_flags & app_locked, app_locked);
}

TEST_F(app_locks_test, a_delete_locks_its_row_first_and_the_end_closes_the_table)
{
    ASSERT_EQ(read_object(items, recm::next, nullptr, 0), 0);
    EXPECT_EQ(count("insert"), 0) << "a read without lock takes none";
    ASSERT_EQ(delete_record(items), 0) << iserrno;
    EXPECT_EQ(count("insert into quolan_sysinfo.applock0"), 1);
    EXPECT_EQ(info_of(items).lock_flags & app_locked, 0) << "released with the delete";
    // The lock table stays open after the lock is released. Checking this first gives the last
    // expectation its meaning, since the handle must go from open to closed.
    ASSERT_GE(app_lock_handle(), 0);
    close_all_at_exit(1);
    EXPECT_LT(app_lock_handle(), 0);
}

}  // namespace
}  // namespace quo
