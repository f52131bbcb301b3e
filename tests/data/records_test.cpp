#include "data/records.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "data/access/memfile.h"
#include "data/access/plainfile.h"
#include "data/audit.h"
#include "data/get.h"
#include "data_fixture.h"
#include "base/dates.h"
#include "base/login.h"
#include "platform/clock.h"

namespace quo {
namespace {

using test::constants;
using test::last_report;

// CUSTOMER: a memory file of cust_no (4-byte integer), name (10) and city
// (6); key 1 cust_no, key 2 city with duplicates.
struct customer_test : test::data_test {
    uint32_t cust_no = 0, name = 0, city = 0, cust = 0, empty = 0;

    void SetUp() override
    {
        data_test::SetUp();
        cust_no = img.field("cust_no", make_type_word(tw_integer, 8, 0, true), 'N');
        name = img.field("name", 10, 'A');
        city = img.field("city", 6, 'A');
        cust = img.object("CUSTOMER", 'M', "/mem/customer", {cust_no, name, city});
        img.key(cust, {cust_no});
        img.key(cust, {city}, false);
        img.key(cust, {city, name}, false);
        uint32_t e_no = img.field("e_no", make_type_word(tw_integer, 8, 0, true), 'N');
        empty = img.object("EMPTY", 'M', "/mem/empty", {e_no});
        img.key(empty, {e_no});
        load();
        ASSERT_EQ(open_object(cust, 0, openm::create, 0, 1, 0), 0);
        ASSERT_EQ(open_object(empty, 0, openm::create, 0, 1, 0), 0);
    }

    void set(int32_t no, const char* n = "", const char* c = "")
    {
        uint8_t* r = object_record(cust);
        std::memset(r, ' ', 20);
        put_be32(r, no);
        std::memcpy(r + 4, n, std::strlen(n));
        std::memcpy(r + 14, c, std::strlen(c));
    }
    int insert(int32_t no, const char* n = "", const char* c = "")
    {
        set(no, n, c);
        return insert_record(cust, 0, nullptr);
    }
    int32_t no() { return get_be32(object_record(cust)); }
    std::string name_now() { return std::string(reinterpret_cast<char*>(object_record(cust)) + 4, 10); }
    // A GET; the number read, or -1 with the report recorded.
    int get(uint16_t mode, std::vector<uint32_t> values = {}, int keyno = 0, int parts = 0, uint32_t object = 0)
    {
        uint32_t ref = img.key_ref(object ? object : cust, mode, keyno, values, parts);
        last_report() = test::io_report{};
        if (do_get(op(ref), 0, 0) < 0)
            return -1;
        return no();
    }
};

TEST_F(customer_test, get_in_every_mode)
{
    ASSERT_EQ(insert(30, "Carol", "Oslo"), 0);
    ASSERT_EQ(insert(10, "Alice", "Rome"), 0);
    ASSERT_EQ(insert(20, "Bob", "Oslo"), 0);
    EXPECT_EQ(get(getm::first), 10);
    EXPECT_EQ(get(getm::next), 20);
    EXPECT_EQ(get(getm::next), 30);
    EXPECT_EQ(get(getm::next), -1);
    EXPECT_EQ(last_report().operation, "GET NEXT");
    EXPECT_EQ(last_report().error, 110);
    EXPECT_EQ(get(getm::last), 30);
    EXPECT_EQ(get(getm::previous), 20);
    EXPECT_EQ(get(getm::current), 20);
    EXPECT_EQ(get(0, {constants::number(10)}), 10); // by key
    EXPECT_EQ(name_now(), "Alice     ");
    EXPECT_EQ(get(0, {constants::number(15)}), -1);
    EXPECT_EQ(last_report().operation, "GET");
    EXPECT_EQ(last_report().error, 111);
    EXPECT_TRUE(last_report().with_key);
    // by the second key: Oslo before Rome, equal cities in insertion order
    EXPECT_EQ(get(getm::first, {}, 2), 30);
    EXPECT_EQ(get(getm::next), 20);
    EXPECT_EQ(get(getm::next), 10);
    EXPECT_EQ(last_report().count, 0);
}

TEST_F(customer_test, a_failed_get_first_is_reported_as_get_next)
{
    uint32_t ref = img.key_ref(empty, getm::first);
    EXPECT_EQ(do_get(op(ref), 0, 0), -1);
    EXPECT_EQ(last_report().operation, "GET NEXT");
    EXPECT_EQ(last_report().error, 110);
    EXPECT_FALSE(last_report().with_key);
    ref = img.key_ref(empty, getm::last);
    EXPECT_EQ(do_get(op(ref), 0, 0), -1);
    EXPECT_EQ(last_report().operation, "GET PREVIOUS");
    ref = img.key_ref(empty, getm::current);
    EXPECT_EQ(do_get(op(ref), 0, 0), -1);
    EXPECT_EQ(last_report().operation, "GET CURRENT");
    EXPECT_EQ(last_report().error, 112);
    // with error handling the failure is returned, not reported
    last_report() = test::io_report{};
    ref = img.key_ref(empty, getm::first);
    EXPECT_EQ(do_get(op(ref), 1, 0), -1);
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(last_report().count, 0);
}

// The object's part of the I/O error report: its name, file, version
// character, index and the values of its key.
TEST_F(customer_test, an_io_error_report_names_the_object_its_file_and_its_key)
{
    ASSERT_EQ(insert(42, "Zed", "Oslo"), 0);
    test::report_text().clear();
    EXPECT_THROW(report_io_error("GET", op(cust), 111, true), test::run_ended);
    const std::string& text = test::report_text();
    for (const char* line : {"I/O OPERATION: GET\n", "OBJECT NAME: CUSTOMER\n", "FILE NAME: /mem/customer\n",
                             "VERSION CHAR:  \n", "INDEX NO.: 1\n", "\tKEY IS:\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // the key's values as stored are formatted (a number right-justified)
    size_t key = text.find("\tcust_no: ");
    ASSERT_NE(key, std::string::npos) << text;
    EXPECT_EQ(text.substr(key, text.find('\n', key) - key).back(), '2');
    EXPECT_NE(text.substr(key).find("42\n"), std::string::npos);
}

// The report closes every object before it shows its status (the
// relational method clears iserrno at every call), and writing its lines
// can leave errno behind (a terminal check): a database error that has no
// number of its own (-1) is still the one shown.
TEST_F(customer_test, the_report_shows_the_error_it_was_given_after_closing_everything)
{
    hooks().window.write_line = [](const char* text) {
        test::report_text() += text;
        errno = ENOTTY;
    };
    set_last_db_error(-1, "table t has no column named v");
    iserrno = -1;
    EXPECT_THROW(report_io_error("INSERT", op(cust), -1, false), test::run_ended);
    EXPECT_NE(test::report_text().find("ERROR STATUS: ODBC error -1 - table t has no column named v\n"),
              std::string::npos)
        << test::report_text();
}

TEST_F(customer_test, update_and_delete_need_a_current_record)
{
    ASSERT_EQ(insert(1, "One"), 0);
    ASSERT_EQ(insert(2, "Two"), 0);
    EXPECT_EQ(get(getm::first), 1);
    std::memcpy(object_record(cust) + 4, "Uno       ", 10);
    ASSERT_EQ(update_record(cust, 0, nullptr, 0), 0);
    EXPECT_EQ(get(0, {constants::number(2)}), 2);
    EXPECT_EQ(get(0, {constants::number(1)}), 1);
    EXPECT_EQ(name_now(), "Uno       ");
    ASSERT_EQ(delete_record(cust), 0);
    EXPECT_EQ(update_record(cust, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 112);
    EXPECT_EQ(delete_record(cust), -1);
    EXPECT_EQ(iserrno, 112);
    EXPECT_EQ(get(getm::first), 2);
    // a read next that fails at the end leaves no current record
    EXPECT_EQ(get(getm::next), -1);
    EXPECT_EQ(update_record(cust, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 112);
    // a duplicate insert is 100
    EXPECT_EQ(insert(2), -1);
    EXPECT_EQ(iserrno, 100);
}

// A positioning with a field list limits the reads and updates after it to
// the fields it selected; an update also needs the fields marked rewritable.
TEST_F(customer_test, reads_and_updates_after_a_positioning_keep_to_its_field_list)
{
    ASSERT_EQ(insert(1, "One", "Oslo"), 0);
    ASSERT_EQ(insert(2, "Two", "Rome"), 0);
    uint32_t names = img.field_list({cust_no, name});
    uint32_t pos = img.key_ref(cust, getm::first, 1, {}, 0, names);
    ASSERT_EQ(do_position(op(pos)), 0);
    ASSERT_EQ(read_object(cust, recm::next, nullptr, img.field_list({name})), 0);
    EXPECT_EQ(name_now(), "One       ");
    EXPECT_EQ(read_object(cust, recm::next, nullptr, img.field_list({name, city})), -1);
    EXPECT_EQ(iserrno, 10007);
    EXPECT_EQ(read_object(cust, recm::next, nullptr, 0), -1); // the whole record was not selected
    EXPECT_EQ(iserrno, 10007);
    ASSERT_EQ(read_object(cust, recm::next, nullptr, names), 0);
    EXPECT_EQ(no(), 2);
    std::memcpy(object_record(cust) + 4, "Dos       ", 10);
    ASSERT_EQ(update_record(cust, 0, nullptr, img.field_list({name})), 0);
    EXPECT_EQ(update_record(cust, 0, nullptr, img.field_list({city})), -1);
    EXPECT_EQ(iserrno, 10007);
    // fields selected without the rewrite mark cannot be updated
    pos = img.key_ref(cust, getm::first, 1, {}, 0, img.field_list({cust_no, name}, 0));
    ASSERT_EQ(do_position(op(pos)), 0);
    ASSERT_EQ(read_object(cust, recm::next, nullptr, 0), -1);
    ASSERT_EQ(read_object(cust, recm::next, nullptr, img.field_list({name})), 0);
    EXPECT_EQ(name_now(), "One       ");
    EXPECT_EQ(update_record(cust, 0, nullptr, img.field_list({name})), -1);
    EXPECT_EQ(iserrno, 10007);
    // reading the current record again is a positioning too: its list replaces the one before
    ASSERT_EQ(read_object_current(cust, 0, nullptr, 0), 0);
    ASSERT_EQ(read_object(cust, recm::next, nullptr, 0), 0);
    EXPECT_EQ(name_now(), "Dos       ");
}

TEST_F(customer_test, same_and_different_follow_the_key_prefix)
{
    int n = 1;
    for (const char* c : {"Oslo", "Oslo", "Oslo", "Rome", "Wien"})
        ASSERT_EQ(insert(n++, "", c), 0);
    EXPECT_EQ(get(getm::first, {}, 2), 1);
    EXPECT_EQ(get(getm::next | getm::same, {}, 0, 1), 2);
    EXPECT_EQ(get(getm::next | getm::same, {}, 0, 1), 3);
    EXPECT_EQ(get(getm::next | getm::same, {}, 0, 1), -1);
    EXPECT_EQ(last_report().operation, "GET NEXT SAME");
    EXPECT_EQ(last_report().error, 110);
    EXPECT_EQ(get(getm::first, {}, 2), 1);
    EXPECT_EQ(get(getm::next | getm::different, {}, 0, 1), 4);
    EXPECT_EQ(get(getm::next | getm::different, {}, 0, 1), 5);
    EXPECT_EQ(get(getm::last, {}, 2), 5);
    EXPECT_EQ(get(getm::previous | getm::different, {}, 0, 1), 4);
    EXPECT_EQ(get(getm::previous | getm::different, {}, 0, 1), 3);
}

TEST_F(customer_test, changing_the_key_keeps_the_current_record)
{
    for (int i = 1; i <= 5; ++i)
        insert(i, "", i % 2 ? "Odd" : "Even");
    EXPECT_EQ(get(0, {constants::number(3)}), 3);
    ASSERT_EQ(change_object_key(cust, 2), 0);
    EXPECT_EQ(get(getm::current), 3);
    EXPECT_EQ(get(getm::next), 5); // Odd: 1, 3, 5
}

TEST_F(customer_test, last_within_a_text_prefix_and_by_key_or_next)
{
    int n = 1;
    for (auto [c, nm] : {std::pair{"Oslo", "Bea"}, {"Oslo", "Dan"}, {"Orem", "Al"}, {"Rome", "Cy"}})
        ASSERT_EQ(insert(n++, nm, c), 0);
    // the last record whose city starts with "Os"
    EXPECT_EQ(get(getm::last | getm::last_in_prefix, {constants::text("Os")}, 2, 1), 2);
    EXPECT_EQ(get(getm::last | getm::last_in_prefix, {constants::text("Ox")}, 2, 1), -1);
    EXPECT_EQ(last_report().error, 111);
    // by key, else the next record of the same first part: Oslo after "C" is Dan
    EXPECT_EQ(get(getm::by_key_or_next, {constants::text("Oslo"), constants::text("C")}, 3, 1), 2);
    EXPECT_EQ(get(getm::by_key_or_next, {constants::text("Oslo"), constants::text("Bea")}, 3, 1), 1);
    EXPECT_EQ(get(getm::by_key_or_next, {constants::text("Oslo"), constants::text("E")}, 3, 1), -1);
    EXPECT_EQ(last_report().error, 110);
}

TEST_F(customer_test, a_scrolled_screen_list_starts_where_its_flags_say)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(insert(i * 10, "", i < 3 ? "Oslo" : "Rome"), 0);
    screen_list_start sc;
    sc.object = cust;
    sc.key = 1;
    EXPECT_EQ(get(0, {constants::number(30)}), 30);
    ASSERT_EQ(position_screen_list(sc, -1), 0); // keeps its place
    EXPECT_EQ(get(getm::next), 30);
    sc.list_flags = 0x10; // start at the first record
    ASSERT_EQ(position_screen_list(sc, -1), 0);
    EXPECT_EQ(get(getm::next), 10);
    sc.list_flags = 0x04; // a reverse start: from the last
    ASSERT_EQ(position_screen_list(sc, -1), 0);
    EXPECT_EQ(get(getm::previous), 50);
    // from a partial key on the city: the first Rome
    EXPECT_EQ(get(0, {constants::number(40)}), 40);
    sc = screen_list_start{};
    sc.object = cust;
    sc.key = 2;
    sc.partial_key = true;
    sc.fixed_length = 1;
    ASSERT_EQ(position_screen_list(sc, 1), 0);
    EXPECT_EQ(get(getm::next), 30);
    sc.has_select = true; // a screen with a select is left alone
    EXPECT_EQ(get(getm::next), 40);
    ASSERT_EQ(position_screen_list(sc, 1), 0);
    EXPECT_EQ(get(getm::next), 50);
}

// Application locks on DB2: taken for each record read with a lock or
// deleted, instead of the record lock, and waited for like record locks.
struct app_lock_test : customer_test {
    static inline int refusals = 0, locks = 0, unlocks = 0;
    static inline std::vector<std::string> shown;
    void SetUp() override
    {
        customer_test::SetUp();
        set_u8(img.at(cust), op_object::app_lock, 1);
        refusals = locks = unlocks = 0;
        shown.clear();
        auto& a = app_locks();
        a.is_db2 = [] { return true; };
        a.lock_row = [](uint32_t) {
            if (refusals > 0) {
                --refusals;
                iserrno = 107;
                return -1;
            }
            ++locks;
            return 0;
        };
        a.unlock_all = [](uint32_t) { ++unlocks; };
        lock_wait().sleep = [](int) { return 0; };
        lock_wait().show = [](const char* t) { shown.push_back(t); };
        lock_wait().clear = [] {};
        ASSERT_EQ(insert(1), 0);
        ASSERT_EQ(insert(2), 0);
    }
};

TEST_F(app_lock_test, reads_with_a_lock_take_the_application_lock)
{
    EXPECT_EQ(get(getm::first | getm::lock), 1);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(info_of(cust).lock_flags, app_locked);
    EXPECT_EQ(get(getm::next), 2); // the next read releases it
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(info_of(cust).lock_flags, 0);
    refusals = 2; // held elsewhere twice: the wait says so
    EXPECT_EQ(get(getm::previous | getm::lock), 1);
    EXPECT_EQ(locks, 2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "WAITING FOR CUSTOMER (App. Lock)");
    // a read by key with a lock takes it too, and no record lock
    EXPECT_EQ(get(getm::lock, {constants::number(1)}), 1);
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(info_of(cust).lock_flags, app_locked);
    // a delete without a lock takes one first and releases it after
    EXPECT_EQ(get(getm::next), 2);
    ASSERT_EQ(delete_record(cust), 0);
    EXPECT_EQ(locks, 4);
    EXPECT_EQ(info_of(cust).lock_flags, 0);
    // without DB2 nothing of this happens
    app_locks().is_db2 = [] { return false; };
    EXPECT_EQ(get(getm::first | getm::lock), 1);
    EXPECT_EQ(locks, 4);
    EXPECT_EQ(info_of(cust).lock_flags, record_locked);
}

TEST_F(customer_test, lookup_reads_through_its_own_handle)
{
    ASSERT_EQ(insert(10, "Alice", "Rome"), 0);
    ASSERT_EQ(insert(20, "Bob", "Oslo"), 0);
    EXPECT_EQ(get(getm::first), 10); // the object's own position
    uint32_t lk = img.key_ref(cust, key_ref::key_lookup, 1);
    put_be32(work_record(), 20);
    ASSERT_EQ(lookup_record(op(lk)), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work_record()) + 4, 3), "Bob");
    EXPECT_GE(info_of(cust).lookup_handle, 0);
    put_be32(work_record(), 15);
    EXPECT_EQ(lookup_record(op(lk)), -1);
    EXPECT_EQ(iserrno, 111);
    // partial: the next record must agree in the parts compared (city "Os" on key 3)
    uint32_t part = img.key_ref(cust, key_ref::key_lookup | key_ref::key_partial, 3, {constants::text("Oslo")}, 1);
    std::memcpy(work_record() + 14, "Oslo  ", 6);
    std::memcpy(work_record() + 4, "A         ", 10);
    ASSERT_EQ(lookup_record(op(part)), 0);
    EXPECT_EQ(get_be32(work_record()), 20);
    set_u24(img.at(part), key_ref::values, img.list({constants::text("Orem")}));
    std::memcpy(work_record() + 14, "Orem  ", 6);
    EXPECT_EQ(lookup_record(op(part)), -1);
    EXPECT_EQ(iserrno, 111);
    EXPECT_EQ(get(getm::next), 20); // the object's own position did not move
}

// ---- locks ------------------------------------------------------------------

// ORDERS: a sequential file of 4-byte records; another open file of the same
// file holds the lock on record 2.
struct lock_test : test::data_test {
    uint32_t ord_no = 0, orders = 0;
    std::string path;
    int holder = -1;
    static inline std::time_t clock = 0;
    static inline int sleeps = 0, release_after = -1, answer = 0;
    static inline std::vector<std::string> shown;
    static inline std::vector<std::string> asked;
    static inline int holder_fd = -1;

    void SetUp() override
    {
        data_test::SetUp();
        path = dir + "/orders.dat";
        std::ofstream(path, std::ios::binary) << std::string("\0\0\0\1\0\0\0\2\0\0\0\3", 12);
        ord_no = img.field("ord_no", make_type_word(tw_integer, 8, 0, true), 'N');
        orders = img.object("ORDERS", 'S', path, {ord_no});
        img.key(orders, {ord_no});
        load();
        holder = seq_file_io(am_open, 0, 0, path.data(), 4, nullptr, 0, nullptr, 0);
        holder_fd = holder;
        char r[4];
        seq_file_io(am_read, amf::next, holder, r, 4, nullptr, 0, nullptr, 0);
        ASSERT_EQ(seq_file_io(am_read, amf::next | amf::lock, holder, r, 4, nullptr, 0, nullptr, 0), 0);
        clock = 1000;
        sleeps = 0;
        release_after = -1;
        answer = 0;
        shown.clear();
        asked.clear();
        auto& w = lock_wait();
        w.now = [] { return clock; };
        w.sleep = [](int n) {
            clock += n;
            if (++sleeps == release_after)
                seq_file_io(am_release, 0, holder_fd, nullptr, 4, nullptr, 0, nullptr, 0);
            return 0;
        };
        w.show = [](const char* t) { shown.push_back(t); };
        w.clear = [] { shown.push_back("<clear>"); };
        w.ask = [](const char* title, const char* q) {
            asked.push_back(std::string(title) + ": " + q);
            return answer;
        };
        w.batch = [] { return false; };
    }
    void TearDown() override
    {
        seq_file_io(am_close, 0, holder, nullptr, 0, nullptr, 0, nullptr, 0);
        data_test::TearDown();
    }
    int32_t no() { return get_be32(object_record(orders)); }
};

TEST_F(lock_test, a_locked_record_waits_then_asks_and_no_gives_107)
{
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    EXPECT_EQ(no(), 1);
    EXPECT_EQ(read_object(orders, recm::next, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 107);
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0], "WAITING FOR ORDERS"); // at once
    EXPECT_EQ(sleeps, 10);                      // then one-second waits for 10 seconds
    EXPECT_EQ(asked, std::vector<std::string>{"Retry Confirmation: Retry lock?"});
    EXPECT_EQ(shown.back(), "<clear>");
}

TEST_F(lock_test, yes_waits_again_until_the_lock_is_gone)
{
    answer = 1;
    release_after = 15;
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    EXPECT_EQ(no(), 2);
    EXPECT_EQ(sleeps, 15);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(shown.back(), "<clear>");
}

TEST_F(lock_test, batch_mode_waits_without_asking_and_mode_one_does_not_wait)
{
    lock_wait().batch = [] { return true; };
    release_after = 25;
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    EXPECT_EQ(no(), 2);
    EXPECT_EQ(sleeps, 25);
    EXPECT_TRUE(asked.empty());
    // lock-wait mode 1: no wait at all
    char r[4];
    ASSERT_EQ(seq_file_io(am_read, amf::current | amf::lock, holder, r, 4, nullptr, 0, nullptr, 0), 0);
    program->lock_wait_mode = 1;
    shown.clear();
    ASSERT_EQ(read_object(orders, recm::previous, nullptr, 0), 0); // record 1
    EXPECT_EQ(read_object(orders, recm::next, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 107);
    EXPECT_TRUE(shown.empty());
}

TEST_F(lock_test, a_closed_object_comes_back_to_its_record)
{
    seq_file_io(am_release, 0, holder, nullptr, 4, nullptr, 0, nullptr, 0);
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0);
    ASSERT_EQ(close_object(orders, 1), 0);
    EXPECT_FALSE(object_open(orders));
    ASSERT_EQ(read_object(orders, recm::next, nullptr, 0), 0); // opened again, at record 2
    EXPECT_EQ(no(), 3);
}

// ---- transactions -------------------------------------------------------------

struct trans_test : customer_test {
    static inline std::vector<int> ops;
    void SetUp() override
    {
        customer_test::SetUp();
        ops.clear();
        set_am_driver('I', [](int op, uint32_t, int, void*, int, key_desc*, int, const uint8_t*, intptr_t) {
            ops.push_back(op);
            return 0;
        });
        set_db_connected_hook([] { return true; });
    }
    void TearDown() override
    {
        set_am_driver('I', nullptr);
        set_db_connected_hook(nullptr);
        customer_test::TearDown();
    }
};

TEST_F(trans_test, begin_commit_and_rollback)
{
    ASSERT_EQ(begin_transaction(0, 0), 0);
    EXPECT_EQ(in_transaction(), 1);
    ASSERT_EQ(insert(1), 0);
    EXPECT_TRUE(info_of(cust).flags & objf::in_transaction); // written: joined
    EXPECT_FALSE(info_of(empty).flags & objf::in_transaction);
    ASSERT_EQ(commit_transaction(), 0);
    EXPECT_FALSE(info_of(cust).flags & objf::in_transaction);
    EXPECT_EQ(in_transaction(), 0);
    // a list: the listed objects are in it from the start
    ASSERT_EQ(begin_transaction(img.list({cust}), 0), 0);
    EXPECT_TRUE(info_of(cust).flags & objf::in_transaction);
    // BEGIN inside a transaction rolls the first back and fails
    EXPECT_EQ(begin_transaction(0, 0), -1);
    EXPECT_EQ(iserrno, 10006);
    EXPECT_EQ(in_transaction(), 0);
    EXPECT_EQ(ops, (std::vector<int>{am_begin, am_commit, am_begin, am_rollback}));
    // a rollback leaves the objects of the transaction without a current record
    ASSERT_EQ(begin_transaction(img.list({cust}), 0), 0);
    EXPECT_EQ(get(getm::first), 1);
    ASSERT_EQ(rollback_transaction(), 0);
    EXPECT_EQ((info_of(cust).flags & objf::no_current), objf::no_current);
    EXPECT_EQ(update_record(cust, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 112);
}

TEST_F(trans_test, without_a_database_nothing_begins_and_rollback_is_122)
{
    set_db_connected_hook(nullptr);
    EXPECT_EQ(begin_transaction(0, 0), 0);
    EXPECT_EQ(in_transaction(), 0);
    transaction().state = 1;
    EXPECT_EQ(rollback_transaction(), -1);
    EXPECT_EQ(iserrno, 122);
    EXPECT_TRUE(ops.empty());
}

TEST_F(trans_test, termination_with_an_open_transaction_rolls_it_back)
{
    ASSERT_EQ(begin_transaction(0, 0), 0);
    EXPECT_THROW(close_all_at_exit(1), test::run_ended);
    EXPECT_NE(test::report_text().find("TRANSACTION active upon termination (transaction rolled back)"),
              std::string::npos)
        << test::report_text();
    EXPECT_NE(std::find(ops.begin(), ops.end(), am_rollback), ops.end());
    EXPECT_EQ(in_transaction(), 0);
}

// ---- audit ----------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

TEST_F(customer_test, audit_lines_for_insert_update_and_delete)
{
    platform::set_env("TZ", "UTC");
    reset_date_state();
    platform::set_fixed_time(5);
    std::string log = dir + "/audit.log";
    uint32_t objects = img.list({cust});
    audit_on(objects, constants::text(log));
    audit_on(objects, 0);
    std::string who = get_login_name();
    ASSERT_EQ(insert(10, "Alice", "Rome"), 0);
    EXPECT_EQ(get(0, {constants::number(10)}), 10);
    std::memcpy(object_record(cust) + 4, "Alicia    ", 10);
    ASSERT_EQ(update_record(cust, 0, nullptr, 0), 0);
    ASSERT_EQ(delete_record(cust), 0);
    auto lines = lines_of(log);
    std::vector<std::string> want = {
        "1|I|" + who + "||25567|5|CUSTOMER", "2|cust_no|10",
        "1|U|" + who + "||25567|5|CUSTOMER", "2|cust_no|10", "3|name|Alice|Alicia",
        "1|D|" + who + "||25567|5|CUSTOMER", "2|cust_no|10",
    };
    EXPECT_EQ(lines, want);
    // two AUDIT ON need two AUDIT OFF
    audit_off(objects);
    EXPECT_EQ(info_of(cust).audit, 1);
    audit_off(objects);
    EXPECT_EQ(info_of(cust).audit, 0);
    ASSERT_EQ(insert(11), 0);
    EXPECT_EQ(lines_of(log).size(), want.size());
    platform::set_fixed_time(0);
    platform::unset_env("TZ");
    reset_date_state();
}

// An update names each changed occurrence; long texts are cut to 99
// characters; a log name with a leading colon is a local file.
struct audit_test : test::data_test {};

TEST_F(audit_test, changed_occurrences_long_texts_and_a_local_log_name)
{
    uint32_t id = img.field("id", make_type_word(tw_integer, 4, 0, true), 'N');
    uint32_t tags = img.field("tags", 4, 'A', 3);
    uint32_t note = img.field("note", 120, 'A');
    uint32_t item = img.object("ITEM", 'M', "/mem/item", {id, tags, note});
    img.key(item, {id});
    load();
    ASSERT_EQ(open_object(item, 0, openm::create, 0, 1, 0), 0);
    std::string log = dir + "/items.log";
    audit_on(img.list({item}), constants::text(":" + log));
    uint8_t* r = object_record(item);
    put_be16(r, 7);
    std::memcpy(r + 2, "red bluegrey", 12);
    std::memset(r + 14, 'n', 120);
    ASSERT_EQ(insert_record(item, 0, nullptr), 0);
    ASSERT_EQ(do_get(op(img.key_ref(item, 0, 1, {constants::number(7)})), 0, 0), 0); // the before-image
    std::memcpy(r + 6, "pink", 4); // the second occurrence
    std::memcpy(r + 14, std::string(119, 'n').append("m").data(), 120);
    ASSERT_EQ(update_record(item, 0, nullptr, 0), 0);
    auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].substr(0, 4), "1|I|");
    EXPECT_EQ(lines[1], "2|id|7");
    EXPECT_EQ(lines[2].substr(0, 4), "1|U|");
    EXPECT_EQ(lines[3], "2|id|7");
    EXPECT_EQ(lines[4], "3|tags[2]|blue|pink");
    EXPECT_EQ(lines[5], "3|note|" + std::string(99, 'n') + "|" + std::string(99, 'n'));
    audit_off(0);
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// A relational table stood in for by a memory file that also delivers the
// row it last read again (operation 28).
struct unlocked_update_test : test::data_test {
    static inline std::map<int, std::vector<uint8_t>> delivered;
    uint32_t id = 0, a = 0, b = 0, table = 0;
    static int driver(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                      const uint8_t* def, intptr_t extra)
    {
        if (op == am_reread) {
            std::memcpy(buffer, delivered[handle].data(), delivered[handle].size());
            return 0;
        }
        int r = mem_file_io(op, flags & ~amf::lock, handle, buffer, reclen, keys, keyno, def, extra);
        if (r == 0 && op == am_read) {
            auto* p = static_cast<uint8_t*>(buffer);
            delivered[handle].assign(p, p + reclen);
        }
        return r;
    }
    void SetUp() override
    {
        data_test::SetUp();
        delivered.clear();
        set_am_driver('I', driver);
        id = img.field("id", make_type_word(tw_integer, 4, 0, true), 'N');
        a = img.field("a", 4, 'A');
        b = img.field("b", 4, 'A');
        table = img.object("ACCOUNT", 'I', "/mem/account", {id, a, b});
        img.key(table, {id});
        load();
        ASSERT_EQ(open_object(table, 0, openm::create, 0, 1, 0), 0);
        uint8_t* r = object_record(table);
        put_be16(r, 1);
        std::memcpy(r + 2, "aaaabbbb", 8);
        ASSERT_EQ(insert_record(table, 0, nullptr), 0);
        put_be16(r, 1);
        ASSERT_EQ(read_object_equal(table, 0, nullptr, 0), 0);
    }
    void TearDown() override
    {
        set_am_driver('I', nullptr);
        data_test::TearDown();
    }
    // Another process changes field b of the row.
    void change_b_elsewhere(const char* value)
    {
        int h = mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/account"), 0, nullptr, 0, object_rec(table), 0);
        uint8_t r[10];
        put_be16(r, 1);
        ASSERT_EQ(mem_file_io(am_read, 0, h, r, 10, nullptr, 1, object_rec(table), 0), 0);
        std::memcpy(r + 6, value, 4);
        ASSERT_EQ(mem_file_io(am_rewrite, 0, h, r, 10, nullptr, 1, object_rec(table), 0), 0);
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    }
    std::string row()
    {
        uint8_t r[10];
        put_be16(r, 1);
        int h = mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/account"), 0, nullptr, 0, object_rec(table), 0);
        mem_file_io(am_read, 0, h, r, 10, nullptr, 1, object_rec(table), 0);
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
        return std::string(reinterpret_cast<char*>(r) + 2, 8);
    }
};

TEST_F(unlocked_update_test, another_process_change_of_a_different_field_is_kept)
{
    change_b_elsewhere("BBBB");
    std::memcpy(object_record(table) + 2, "AAAA", 4); // this program changes a
    ASSERT_EQ(update_record(table, 0, nullptr, 0), 0);
    EXPECT_EQ(row(), "AAAABBBB");
    EXPECT_EQ(info_of(table).lock_flags & record_locked, 0); // the lock taken for it is released
}

TEST_F(unlocked_update_test, a_field_changed_here_and_elsewhere_is_refused)
{
    change_b_elsewhere("BBBB");
    std::memcpy(object_record(table) + 6, "xxxx", 4); // this program changes b too
    EXPECT_EQ(update_record(table, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 10011);
    EXPECT_EQ(row(), "aaaaBBBB");
    // the strict form refuses even a change to the value already there
    ASSERT_EQ(read_object_equal(table, 0, nullptr, 0), 0);
    change_b_elsewhere("cccc");
    std::memcpy(object_record(table) + 6, "cccc", 4);
    EXPECT_EQ(update_record(table, recm::strict, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 10011);
    // updating the work record itself without a lock is 10003
    std::memcpy(work_record(), object_record(table), 10);
    EXPECT_EQ(update_record(table, 0, work_record(), 0), -1);
    EXPECT_EQ(iserrno, 10003);
}

}  // namespace
}  // namespace quo
