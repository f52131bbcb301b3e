#include "data/access/memfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <random>
#include <sys/stat.h>

#include "fixtures.h"

namespace quo {
namespace {

using test::definition;

// Records: id (4-byte signed integer), group (2-byte integer), name (12
// characters). Keys: 1 id unique, 2 group with duplicates, 3 name
// descending with duplicates.
struct mem_test : ::testing::Test {
    definition def;
    int h = -1;
    std::string dir;

    void SetUp() override
    {
        dir = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        platform::set_env("TEMP", dir.c_str());
        test::build(def, 'M',
                    {{"id", int16_t(test::int_type(8)), 'N', 1, 0, 0},
                     {"grp", int16_t(test::int_type(4)), 'N', 1, 0, 0},
                     {"name", 12, 'A', 1, 0, 0}},
                    {test::key_of({"id"}), test::key_of({"grp"}, 1), test::key_of({"name"}, 1, true)});
        ASSERT_NE(def.buf, nullptr);
        h = io(am_open, amf::create, 0, const_cast<char*>("/mem/test"));
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        close_mem_files(1);
        platform::unset_env("TEMP");
    }

    int io(int op, uint32_t flags, int keyno, void* buf, int handle = -2)
    {
        return mem_file_io(op, flags, handle == -2 ? h : handle, buf, def.reclen(), nullptr, keyno, def.buf, 0);
    }
    std::vector<uint8_t> rec(int32_t id, int grp = 0, const char* name = "")
    {
        std::vector<uint8_t> r(size_t(def.reclen()), ' ');
        put_be32(r.data(), id);
        put_be16(r.data() + 4, grp);
        std::memcpy(r.data() + 6, name, std::strlen(name));
        return r;
    }
    int insert(int32_t id, int grp = 0, const char* name = "", int handle = -2)
    {
        auto r = rec(id, grp, name);
        return io(am_write, 0, 0, r.data(), handle);
    }
    // The id read, or -iserrno.
    int read(uint32_t flags, int keyno = 1, int handle = -2)
    {
        std::vector<uint8_t> r(size_t(def.reclen()));
        if (io(am_read, flags, keyno, r.data(), handle) < 0)
            return -iserrno;
        return get_be32(r.data());
    }
    int read_equal(int32_t id, int handle = -2)
    {
        auto r = rec(id);
        if (io(am_read, 0, 1, r.data(), handle) < 0)
            return -iserrno;
        return get_be32(r.data());
    }
    std::vector<int> scan(uint32_t dir_flag, int keyno = 1, int handle = -2)
    {
        std::vector<int> ids;
        io(am_start, dir_flag == amf::next ? amf::first : amf::last, keyno, nullptr, handle);
        for (int id; (id = read(dir_flag, keyno, handle)) > 0 || (id == 0 && iserrno == 0);)
            ids.push_back(id);
        return ids;
    }
};

TEST_F(mem_test, ascending_inserts_fill_leaves_without_moving_entries)
{
    for (int i = 1; i <= 64; ++i)
        ASSERT_EQ(insert(i), 0);
    EXPECT_EQ(mem_file_leaf_counts(h, 1), std::vector<int>{64});
    ASSERT_EQ(insert(65), 0);
    EXPECT_EQ(mem_file_leaf_counts(h, 1), (std::vector<int>{64, 1}));
    for (int i = 66; i <= 64 * 130; ++i)
        ASSERT_EQ(insert(i), 0);
    auto counts = mem_file_leaf_counts(h, 1);
    EXPECT_EQ(counts.size(), 130u);
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int c) { return c == 64; }));
    auto ids = scan(amf::next);
    ASSERT_EQ(ids.size(), size_t(64 * 130));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(mem_test, inserts_in_order_go_on_at_the_end_after_the_last_leaves_went)
{
    for (int i = 1; i <= 200; ++i)
        ASSERT_EQ(insert(i * 2, 7), 0);
    // The last two leaves and part of the one before go.
    for (int i = 101; i <= 200; ++i) {
        ASSERT_EQ(read_equal(i * 2), i * 2);
        ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
    }
    EXPECT_EQ(mem_file_leaf_counts(h, 1), (std::vector<int>{64, 36}));
    // The end is found again: after the last key, a duplicate of it refused,
    // and equal keys of a non-unique key in the order they came.
    for (int i = 101; i <= 150; ++i)
        ASSERT_EQ(insert(i * 2 + 1, 7), 0);
    EXPECT_EQ(insert(301, 7), -1);
    EXPECT_EQ(iserrno, 100);
    ASSERT_EQ(insert(400, 8), 0);
    std::vector<int> want;
    for (int i = 1; i <= 100; ++i)
        want.push_back(i * 2);
    for (int i = 101; i <= 150; ++i)
        want.push_back(i * 2 + 1);
    want.push_back(400);
    EXPECT_EQ(scan(amf::next), want);
    EXPECT_EQ(scan(amf::next, 2), want);
    EXPECT_EQ(mem_file_leaf_counts(h, 1), (std::vector<int>{64, 64, 23}));
}

TEST_F(mem_test, descending_inserts_fill_leaves_from_the_front)
{
    for (int i = 64 * 3; i >= 1; --i)
        ASSERT_EQ(insert(i), 0);
    EXPECT_EQ(mem_file_leaf_counts(h, 1), (std::vector<int>{64, 64, 64}));
}

TEST_F(mem_test, insert_into_a_full_leaf_moves_its_upper_half)
{
    for (int i = 1; i <= 64; ++i)
        ASSERT_EQ(insert(i * 10), 0);
    ASSERT_EQ(insert(15), 0); // between the first two entries
    EXPECT_EQ(mem_file_leaf_counts(h, 1), (std::vector<int>{33, 32}));
    auto ids = scan(amf::next);
    EXPECT_EQ(ids.size(), 65u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(mem_test, random_inserts_read_in_key_order_both_ways)
{
    std::vector<int> ids(20000);
    for (int i = 0; i < int(ids.size()); ++i)
        ids[size_t(i)] = i * 3 + 1;
    std::mt19937 rng(7);
    std::shuffle(ids.begin(), ids.end(), rng);
    for (int id : ids)
        ASSERT_EQ(insert(id, id % 7, std::to_string(id % 100).c_str()), 0);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(scan(amf::next), ids);
    std::vector<int> back(ids.rbegin(), ids.rend());
    EXPECT_EQ(scan(amf::previous), back);
    // every record can be found by its key; a missing key is 111
    for (int id : {1, 4, 30001, 59998})
        EXPECT_EQ(read_equal(id), id);
    EXPECT_EQ(read_equal(2), -111);
}

TEST_F(mem_test, duplicates_read_back_in_insertion_order)
{
    // group 5 gets ids 10, 3, 7 in that order
    for (int id : {10, 1, 3, 2, 7})
        ASSERT_EQ(insert(id, id == 10 || id == 3 || id == 7 ? 5 : 1), 0);
    auto g = scan(amf::next, 2);
    EXPECT_EQ(g, (std::vector<int>{1, 2, 10, 3, 7}));
    auto back = scan(amf::previous, 2);
    EXPECT_EQ(back, (std::vector<int>{7, 3, 10, 2, 1}));
}

TEST_F(mem_test, descending_text_key_reads_in_reverse_order)
{
    insert(1, 0, "apple");
    insert(2, 0, "pear");
    insert(3, 0, "banana");
    EXPECT_EQ(scan(amf::next, 3), (std::vector<int>{2, 3, 1}));
}

TEST_F(mem_test, unique_key_refuses_a_duplicate_and_keeps_no_trace)
{
    ASSERT_EQ(insert(5, 1), 0);
    EXPECT_EQ(insert(5, 2), -1);
    EXPECT_EQ(iserrno, 100);
    EXPECT_EQ(scan(amf::next, 2), std::vector<int>{5}); // not left in the other keys
    ASSERT_EQ(insert(6, 2), 0);
    EXPECT_EQ(test::recno_of_pos(), 2); // the refused record's number was given back
}

TEST_F(mem_test, start_modes_position_around_a_key)
{
    for (int id : {10, 20, 30})
        insert(id);
    struct {
        uint32_t start;
        int32_t key;
        uint32_t read;
        int expect;
    } cases[] = {
        {0, 20, amf::next, 20},            // at or after
        {0, 25, amf::next, 30},
        {amf::before, 20, amf::previous, 10}, // strictly before
        {amf::previous, 20, amf::previous, 20}, // at or before
        {amf::previous, 25, amf::previous, 20},
        {amf::after, 20, amf::next, 30},   // strictly after
        {amf::after, 30, amf::next, -110},
        {0, 35, amf::next, -110},
        {0, 35, amf::previous, 30},
        {amf::before, 5, amf::previous, -110},
    };
    for (auto& c : cases) {
        auto r = rec(c.key);
        ASSERT_EQ(io(am_start, c.start, 1, r.data()), 0) << c.key;
        EXPECT_EQ(read(c.read), c.expect) << "start " << c.start << " key " << c.key;
    }
    auto r = rec(25);
    EXPECT_EQ(io(am_start, amf::current, 1, r.data()), -1);
    EXPECT_EQ(iserrno, 111);
    r = rec(30);
    EXPECT_EQ(io(am_start, amf::current, 1, r.data()), 0);
    EXPECT_EQ(read(amf::next), 30);
    EXPECT_EQ(read(amf::first), 10);
    EXPECT_EQ(read(amf::last), 30);
    EXPECT_EQ(read(amf::next), -110);
    EXPECT_EQ(read(amf::previous), 30); // after the end: the last record
}

// Each start mode against an ordered model, on keys of every width the
// search compares differently: one word of 4 bytes (id) and of 8 (a wide
// integer, negative ones among them, and an 8-character text), and byte
// by byte (the 2-byte group), on trees of three levels holding many
// duplicates.
TEST_F(mem_test, starts_find_the_bounds_of_keys_of_every_width)
{
    definition wide;
    test::build(wide, 'M', {{"big", int16_t(test::int_type(18)), 'N', 1, 0, 0}, {"code", 8, 'A', 1, 0, 0}},
                {test::key_of({"big"}, 1), test::key_of({"code"}, 1)});
    ASSERT_NE(wide.buf, nullptr);
    const int w = mem_file_io(am_open, amf::create, 0, const_cast<char*>("/mem/wide"), wide.reclen(), nullptr, 0,
                              wide.buf, 0);
    ASSERT_GE(w, 0);
    auto wide_io = [&](int op, uint32_t flags, int keyno, uint8_t* r) {
        return mem_file_io(op, flags, w, r, wide.reclen(), nullptr, keyno, wide.buf, 0);
    };
    // A wide record of value v: big is v times a large odd number, code its
    // digits, so that both order as v does.
    auto wide_rec = [&](int v) {
        std::vector<uint8_t> r(size_t(wide.reclen()), ' ');
        const uint64_t big = uint64_t(int64_t(v) * 1000000007LL);
        for (int i = 0; i < 8; ++i)
            r[size_t(i)] = uint8_t(big >> (56 - 8 * i));
        const std::string digits = std::to_string(v + 20000000);  // 8 digits
        std::memcpy(r.data() + wide.offset(1), digits.data(), 8);
        return r;
    };
    auto wide_value = [&](const uint8_t* r, int keyno) {
        if (keyno == 2)
            return std::stoi(std::string(reinterpret_cast<const char*>(r) + wide.offset(1), 8)) - 20000000;
        int64_t big = 0;
        for (int i = 0; i < 8; ++i)
            big = int64_t(uint64_t(big) << 8 | r[size_t(i)]);
        return int(big / 1000000007LL);
    };

    std::mt19937 rng(5);
    std::multiset<int> ids, groups, values;
    for (int i = 0; i < 12000; ++i) {
        const int id = int(rng() % 40000) * 2 - 40000, grp = int(rng() % 3000) - 1500, v = int(rng() % 4000) - 2000;
        if (insert(id, grp) == 0) {  // a duplicate id is refused, its group with it
            ids.insert(id);
            groups.insert(grp);
        }
        auto r = wide_rec(v);
        ASSERT_EQ(wide_io(am_write, 0, 0, r.data()), 0);
        values.insert(v);
    }

    // The value read after a start, nothing when the start or read found none.
    auto after_start = [&](bool on_wide, int keyno, int probe, uint32_t start, uint32_t direction) -> std::optional<int> {
        if (on_wide) {
            auto r = wide_rec(probe);
            if (wide_io(am_start, start, keyno, r.data()) < 0 || wide_io(am_read, direction, keyno, r.data()) < 0)
                return std::nullopt;
            return wide_value(r.data(), keyno);
        }
        auto r = rec(probe, probe);
        if (io(am_start, start, keyno, r.data()) < 0 || io(am_read, direction, keyno, r.data()) < 0)
            return std::nullopt;
        return keyno == 1 ? int(get_be32(r.data())) : int(get_be16(r.data() + 4));
    };
    auto expected = [](const std::multiset<int>& model, int probe, uint32_t start) -> std::optional<int> {
        if (start == 0 || start == amf::after) {
            auto it = start == 0 ? model.lower_bound(probe) : model.upper_bound(probe);
            return it == model.end() ? std::nullopt : std::optional<int>(*it);
        }
        auto it = start == amf::previous ? model.upper_bound(probe) : model.lower_bound(probe);
        return it == model.begin() ? std::nullopt : std::optional<int>(*std::prev(it));
    };
    struct {
        const char* key;
        bool on_wide;
        int keyno;
        const std::multiset<int>& model;
        int low, high, step;
    } keys[] = {
        {"id (4 bytes)", false, 1, ids, -40003, 40003, 37},
        {"group (2 bytes)", false, 2, groups, -1502, 1502, 7},
        {"big (8 bytes)", true, 1, values, -2002, 2002, 9},
        {"code (8 characters)", true, 2, values, -2002, 2002, 9},
    };
    const std::pair<uint32_t, uint32_t> modes[] = {
        {0, amf::next}, {amf::after, amf::next}, {amf::previous, amf::previous}, {amf::before, amf::previous}};
    for (const auto& k : keys)
        for (int probe = k.low; probe <= k.high; probe += k.step)
            for (auto [start, direction] : modes)
                ASSERT_EQ(after_start(k.on_wide, k.keyno, probe, start, direction), expected(k.model, probe, start))
                    << k.key << " probe " << probe << " start " << start;
}

TEST_F(mem_test, empty_key_and_unknown_handles)
{
    EXPECT_EQ(read(amf::next), -110);
    EXPECT_EQ(read(amf::first), -110);
    EXPECT_EQ(io(am_start, amf::first, 1, nullptr), -1);
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(read(amf::current), -112);
    EXPECT_EQ(io(am_delete, 0, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 112);
    EXPECT_EQ(io(am_read, amf::next, 1, nullptr, 999), -1);
    EXPECT_EQ(iserrno, 101);
    EXPECT_EQ(io(am_open, 0, 0, const_cast<char*>("/mem/none"), 0), -1);
    EXPECT_EQ(iserrno, 2);
    EXPECT_EQ(io(am_begin, 0, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 102);
}

TEST_F(mem_test, delete_reuses_numbers_and_reads_on_from_the_gap)
{
    for (int id = 1; id <= 200; ++id)
        insert(id);
    ASSERT_EQ(read_equal(50), 50);
    ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
    EXPECT_EQ(read(amf::next), 51); // the record that followed the deleted one
    EXPECT_EQ(read(amf::current), 51);
    ASSERT_EQ(read_equal(50), -111);
    // the freed number comes back with the next write
    ASSERT_EQ(insert(1000), 0);
    EXPECT_EQ(test::recno_of_pos(), 50);
    am_info_rec info{};
    ASSERT_EQ(io(am_info, 0, 0, &info), 0);
    EXPECT_EQ(info.count, 200);
    EXPECT_EQ(info.reclen, def.reclen());
    // delete everything, in an order that empties leaves in the middle first
    for (int id = 100; id <= 200; ++id) {
        if (read_equal(id) == id) {
            ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
        }
    }
    for (int id = 1; id < 100; ++id) {
        if (read_equal(id) == id) {
            ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
        }
    }
    EXPECT_EQ(scan(amf::next), std::vector<int>{1000});
    ASSERT_EQ(read_equal(1000), 1000);
    ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
    EXPECT_EQ(read(amf::next), -110);
    EXPECT_EQ(mem_file_leaf_counts(h, 1), std::vector<int>{});
    ASSERT_EQ(insert(7), 0);
    EXPECT_EQ(scan(amf::next), std::vector<int>{7});
}

TEST_F(mem_test, handles_stay_on_their_records_across_changes)
{
    int other = io(am_open, 0, 0, const_cast<char*>("/mem/test"));
    ASSERT_GE(other, 0);
    ASSERT_NE(other, h);
    for (int id = 0; id < 1000; id += 10)
        insert(id);
    ASSERT_EQ(read_equal(500), 500);          // this handle on 500
    ASSERT_EQ(read_equal(200, other), 200);   // the other on 200
    // the other handle inserts around both (splitting leaves) and removes
    // the neighbours of 500
    for (int id = 1; id < 1000; id += 2)
        ASSERT_EQ(insert(id, 0, "", other), 0);
    for (int id : {499, 501, 503}) {
        ASSERT_EQ(read_equal(id, other), id);
        ASSERT_EQ(io(am_delete, 0, 0, nullptr, other), 0);
    }
    EXPECT_EQ(read(amf::current), 500);
    EXPECT_EQ(read(amf::next), 505);
    EXPECT_EQ(read(amf::previous), 500);
    EXPECT_EQ(read(amf::previous), 497);
    // a record deleted under a handle: the handle stands before its successor
    ASSERT_EQ(read_equal(700), 700);
    ASSERT_EQ(read_equal(700, other), 700);
    ASSERT_EQ(io(am_delete, 0, 0, nullptr, other), 0);
    EXPECT_EQ(read(amf::current), -112);
    EXPECT_EQ(read(amf::next), 701);
    ASSERT_EQ(io(am_close, 0, 0, nullptr, other), 0);
}

TEST_F(mem_test, rewrite_moves_changed_keys_and_undoes_a_duplicate)
{
    for (int id : {1, 2, 3})
        insert(id, id, "n");
    ASSERT_EQ(read_equal(2), 2);
    auto r = rec(20, 9, "z");
    ASSERT_EQ(io(am_rewrite, 0, 0, r.data()), 0);
    EXPECT_EQ(scan(amf::next), (std::vector<int>{1, 3, 20}));
    EXPECT_EQ(scan(amf::next, 2), (std::vector<int>{1, 3, 20}));
    EXPECT_EQ(scan(amf::next, 3), (std::vector<int>{20, 1, 3}));
    ASSERT_EQ(read_equal(20), 20);
    r = rec(3, 1, "a"); // id 3 exists: refused, the old record stays
    EXPECT_EQ(io(am_rewrite, 0, 0, r.data()), -1);
    EXPECT_EQ(iserrno, 100);
    EXPECT_EQ(scan(amf::next), (std::vector<int>{1, 3, 20}));
    EXPECT_EQ(scan(amf::next, 2), (std::vector<int>{1, 3, 20}));
    EXPECT_EQ(scan(amf::next, 3), (std::vector<int>{20, 1, 3}));
}

TEST_F(mem_test, positions_name_records_by_number)
{
    for (int id : {5, 6, 7})
        insert(id);
    ASSERT_EQ(read_equal(6), 6);
    ASSERT_EQ(io(am_get_pos, 0, 0, nullptr), 0);
    rec_pos six = global_pos;
    ASSERT_EQ(read(amf::first), 5);
    global_pos = six;
    ASSERT_EQ(io(am_goto_pos, 0, 0, nullptr), 0);
    EXPECT_EQ(read(amf::current), 6);
    EXPECT_EQ(read(amf::next), 7);
    int32_t missing = 99;
    std::memcpy(global_pos.bytes, &missing, 4);
    EXPECT_EQ(io(am_set_pos, 0, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 111);
    EXPECT_EQ(read(amf::next), 5); // the position was lost: reading starts again
}

TEST_F(mem_test, records_past_the_cache_live_in_a_private_spill_file)
{
    // 40-byte records: a cache of 400
    definition wide;
    test::build(wide, 'M', {{"id", int16_t(test::int_type(8)), 'N', 1, 0, 0}, {"pad", 36, 'A', 1, 0, 0}},
                {test::key_of({"id"})});
    ASSERT_EQ(wide.reclen(), 40);
    int w = mem_file_io(am_open, amf::create, 0, const_cast<char*>("/mem/wide"), 40, nullptr, 0, wide.buf, 0);
    ASSERT_GE(w, 0);
    EXPECT_EQ(mem_file_cache_capacity(w), 400);
    auto put = [&](int id) {
        std::vector<uint8_t> r(40, 'x');
        put_be32(r.data(), id);
        std::snprintf(reinterpret_cast<char*>(r.data()) + 4, 36, "record %d", id);
        return mem_file_io(am_write, 0, w, r.data(), 40, nullptr, 0, wide.buf, 0);
    };
    for (int id = 1; id <= 400; ++id)
        ASSERT_EQ(put(id), 0);
    EXPECT_STREQ(mem_file_spill_name(w), ""); // all still in the cache
    ASSERT_EQ(put(401), 0);
    std::string spill = mem_file_spill_name(w);
    ASSERT_FALSE(spill.empty());
    EXPECT_EQ(spill.rfind(dir + "/MEM", 0), 0u) << spill;
    struct stat st {};
    ASSERT_EQ(::stat(spill.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int id = 402; id <= 3000; ++id)
        ASSERT_EQ(put(id), 0);
    // every record reads back whole, in both directions, through the spill file
    std::vector<uint8_t> r(40);
    ASSERT_EQ(mem_file_io(am_start, amf::first, w, nullptr, 40, nullptr, 1, wide.buf, 0), 0);
    for (int id = 1; id <= 3000; ++id) {
        ASSERT_EQ(mem_file_io(am_read, amf::next, w, r.data(), 40, nullptr, 1, wide.buf, 0), 0);
        ASSERT_EQ(get_be32(r.data()), id);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 4), "record " + std::to_string(id));
    }
    ASSERT_EQ(mem_file_io(am_start, amf::last, w, nullptr, 40, nullptr, 1, wide.buf, 0), 0);
    for (int id = 3000; id >= 1; --id) {
        ASSERT_EQ(mem_file_io(am_read, amf::previous, w, r.data(), 40, nullptr, 1, wide.buf, 0), 0);
        ASSERT_EQ(get_be32(r.data()), id);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 4), "record " + std::to_string(id));
    }
    // closing a handle closes the spill file but keeps it for a reopen
    ASSERT_EQ(mem_file_io(am_close, 0, w, nullptr, 40, nullptr, 0, wide.buf, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(spill));
    w = mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/wide"), 40, nullptr, 0, wide.buf, 0);
    ASSERT_GE(w, 0);
    put_be32(r.data(), 17);
    ASSERT_EQ(mem_file_io(am_read, 0, w, r.data(), 40, nullptr, 1, wide.buf, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 4), "record 17");
    // erasing the file removes its spill file
    ASSERT_EQ(mem_file_io(am_erase, 0, 0, const_cast<char*>("/mem/wide"), 40, nullptr, 0, wide.buf, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(spill));
}

TEST_F(mem_test, spilled_records_changed_on_their_way_to_the_spill_file_keep_the_change)
{
    // 18-byte records: a cache of 400, so that most of 3000 records are
    // written out, many of them still on their way when they are read.
    for (int id = 1; id <= 3000; ++id)
        ASSERT_EQ(insert(id, id % 50), 0);
    for (int id : {1, 700, 2500}) {
        ASSERT_EQ(read_equal(id), id);
        auto r = rec(id, id % 50, "changed");
        ASSERT_EQ(io(am_rewrite, 0, 0, r.data()), 0);
    }
    for (int id = 3001; id <= 4000; ++id)  // the changed records go out again
        ASSERT_EQ(insert(id, id % 50), 0);
    // Closing the handle writes what was on its way; a new handle reads it.
    const std::string spill = mem_file_spill_name(h);
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    for (int id : {1, 700, 2500}) {  // record n at (n - 1) times the record length
        std::ifstream in(spill, std::ios::binary);
        std::string bytes(size_t(def.reclen()), '\0');
        in.seekg((id - 1) * def.reclen());
        ASSERT_TRUE(in.read(bytes.data(), def.reclen()));
        EXPECT_EQ(bytes.substr(6, 7), "changed") << id;
    }
    h = io(am_open, 0, 0, const_cast<char*>("/mem/test"));
    ASSERT_GE(h, 0);
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(io(am_start, amf::first, 1, nullptr), 0);
    for (int id = 1; id <= 4000; ++id) {
        ASSERT_EQ(io(am_read, amf::next, 1, r.data()), 0);
        ASSERT_EQ(get_be32(r.data()), id);
        const bool changed = id == 1 || id == 700 || id == 2500;
        ASSERT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 6, 7) == "changed", changed) << id;
    }
}

// Records read back in the order they were written come from the spill
// file a block at a time; what the block holds must stay what the records
// are: records changed and written out again while the block holds them,
// records still on their way to the file as the block is read, and a file
// emptied and filled again.
TEST_F(mem_test, records_read_back_in_blocks_stay_as_they_were_last_written)
{
    std::vector<uint8_t> r(size_t(def.reclen()));
    const auto name_of = [&] { return std::string(reinterpret_cast<const char*>(r.data()) + 6, 7); };
    const int other = io(am_open, 0, 0, const_cast<char*>("/mem/test"));
    ASSERT_GE(other, 0);
    const auto change = [&](int id) {
        ASSERT_EQ(read_equal(id, other), id);
        auto c = rec(id, id % 50, "changed");
        ASSERT_EQ(io(am_rewrite, 0, 0, c.data(), other), 0);
    };
    const auto read_run = [&](int from, int to) {  // misses that follow each other
        for (int id = from; id <= to; ++id)
            ASSERT_EQ(read_equal(id, other), id);
    };
    for (int id = 1; id <= 6000; ++id)
        ASSERT_EQ(insert(id, id % 50, "first"), 0);
    // 18-byte records: a cache of 400, a block of about 3,600.
    ASSERT_EQ(io(am_start, amf::first, 1, nullptr), 0);
    for (int id = 1; id <= 6000; ++id) {
        ASSERT_EQ(io(am_read, amf::next, 1, r.data()), 0);
        ASSERT_EQ(get_be32(r.data()), id);
        ASSERT_EQ(name_of(), id == 1000 || id == 2000 ? "changed" : "first  ") << id;
        if (id == 100) {  // the block read from here on holds 1000 and 2000
            change(1000);
            change(2000);
            read_run(3000, 3399);  // which go out of the cache, written again
        }
    }
    // Two records flushed towards the file, still on their way as a block
    // that holds them is read, then written; read back from the block.
    read_run(10, 409);  // the block now ends before 4000
    change(4001);
    change(4000);
    read_run(1000, 1399);  // from the block: 4000 and 4001 flushed as they leave the cache
    read_run(3700, 3720);  // a block over them
    for (int id = 6001; id <= 6400; ++id)
        ASSERT_EQ(insert(id, id % 50, "first"), 0);
    for (int id : {4000, 4001}) {
        r = rec(id);
        ASSERT_EQ(io(am_read, 0, 1, r.data()), 0);
        EXPECT_EQ(name_of(), "changed") << id;
    }
    // Emptied and filled again: nothing of the first records is read back.
    ASSERT_EQ(io(am_close, 0, 0, nullptr, other), 0);
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = io(am_open, amf::create, 0, const_cast<char*>("/mem/test"));
    ASSERT_GE(h, 0);
    for (int id = 1; id <= 6000; ++id)
        ASSERT_EQ(insert(id, id % 50, "second"), 0);
    ASSERT_EQ(io(am_start, amf::first, 1, nullptr), 0);
    for (int id = 1; id <= 6000; ++id) {
        ASSERT_EQ(io(am_read, amf::next, 1, r.data()), 0);
        ASSERT_EQ(name_of(), "second ") << id;
    }
}

TEST_F(mem_test, definition_check_on_open)
{
    // the same layout opens; a second field of another length does not
    EXPECT_GE(io(am_open, 0, 0, const_cast<char*>("/mem/test")), 0);
    definition other;
    test::build(other, 'M',
                {{"id", int16_t(test::int_type(8)), 'N', 1, 0, 0},
                 {"grp", int16_t(test::int_type(8)), 'N', 1, 0, 0},
                 {"name", 12, 'A', 1, 0, 0}},
                {test::key_of({"id"})});
    EXPECT_EQ(mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/test"), other.reclen(), nullptr, 0, other.buf, 0), -1);
    EXPECT_EQ(iserrno, 105);
    // fewer keys are allowed
    definition fewer;
    test::build(fewer, 'M',
                {{"id", int16_t(test::int_type(8)), 'N', 1, 0, 0},
                 {"grp", int16_t(test::int_type(4)), 'N', 1, 0, 0},
                 {"name", 12, 'A', 1, 0, 0}},
                {test::key_of({"id"})});
    EXPECT_GE(mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/test"), fewer.reclen(), nullptr, 0, fewer.buf, 0), 0);
    // a create with another layout while handles are open is refused (17)
    EXPECT_EQ(mem_file_io(am_open, amf::create, 0, const_cast<char*>("/mem/test"), other.reclen(), nullptr, 0,
                          other.buf, 0),
              -1);
    EXPECT_EQ(iserrno, 17);
    EXPECT_EQ(mem_file_io(am_open, amf::create, 0, const_cast<char*>(""), other.reclen(), nullptr, 0, other.buf, 0),
              -1);
    EXPECT_EQ(iserrno, 105);
}

TEST_F(mem_test, create_of_an_existing_file_empties_it_and_erase_keeps_an_open_one)
{
    insert(1);
    insert(2);
    EXPECT_EQ(is_mem_file("/mem/test"), 1);
    ASSERT_GE(io(am_open, amf::create, 0, const_cast<char*>("/mem/test")), 0);
    EXPECT_EQ(scan(amf::next), std::vector<int>{});
    insert(3);
    ASSERT_EQ(io(am_erase, 0, 0, const_cast<char*>("/mem/test")), 0);
    EXPECT_EQ(is_mem_file("/mem/test"), 1); // handles remain: it stays, empty
    EXPECT_EQ(scan(amf::next), std::vector<int>{});
    close_mem_files(0);
    ASSERT_EQ(mem_file_io(am_erase, 0, 0, const_cast<char*>("/mem/test"), 0, nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(is_mem_file("/mem/test"), 0);
    EXPECT_EQ(mem_file_io(am_erase, 0, 0, const_cast<char*>("/mem/test"), 0, nullptr, 0, def.buf, 0), -1);
    EXPECT_EQ(iserrno, 2);
}

// A record shorter than the free list's link: every call touches exactly
// the caller's bytes (a buffer of the record's size, no more), also when a
// freed number is used again.
TEST_F(mem_test, a_one_byte_record_is_read_and_written_in_its_own_bytes)
{
    definition tiny;
    test::build(tiny, 'M', {{"c", 1, 'A', 1, 0, 0}}, {test::key_of({"c"}, 1)});
    ASSERT_NE(tiny.buf, nullptr);
    ASSERT_EQ(tiny.reclen(), 1);
    const int t = mem_file_io(am_open, amf::create, 0, const_cast<char*>("/mem/tiny"), 1, nullptr, 0, tiny.buf, 0);
    ASSERT_GE(t, 0);
    auto tio = [&](int op, uint32_t flags, std::vector<uint8_t>* r) {
        return mem_file_io(op, flags, t, r ? r->data() : nullptr, 1, nullptr, 1, tiny.buf, 0);
    };
    for (char c : std::string("BAC")) {
        std::vector<uint8_t> r{uint8_t(c)};
        ASSERT_EQ(tio(am_write, 0, &r), 0);
    }
    std::vector<uint8_t> r{'A'};
    ASSERT_EQ(tio(am_read, 0, &r), 0);
    ASSERT_EQ(tio(am_delete, 0, nullptr), 0);
    r = {'D'};
    ASSERT_EQ(tio(am_write, 0, &r), 0); // takes the freed number
    r = {'E'};
    ASSERT_EQ(tio(am_rewrite, 0, &r), 0);
    am_info_rec info{};
    ASSERT_EQ(mem_file_io(am_info, 0, t, &info, 1, nullptr, 0, tiny.buf, 0), 0);
    EXPECT_EQ(info.reclen, 1);
    std::string order;
    ASSERT_EQ(tio(am_start, amf::first, nullptr), 0);
    while (tio(am_read, amf::next, &r) == 0)
        order += char(r[0]);
    EXPECT_EQ(order, "BCE");
}

TEST_F(mem_test, temporary_names_count_up)
{
    char a[40], b[40];
    ASSERT_EQ(io(am_temp_name, 0, 0, a), 0);
    ASSERT_EQ(io(am_temp_name, 0, 0, b), 0);
    EXPECT_EQ(std::string(a).rfind("/mem/tmp", 0), 0u);
    EXPECT_NE(std::string(a), std::string(b));
}

// Random inserts, deletes and rewrites checked against an ordered model,
// with a small record so that the spill file and node splits and merges all
// take part.
TEST_F(mem_test, random_changes_match_an_ordered_model)
{
    std::mt19937 rng(11);
    std::map<int, int> model; // id -> group
    for (int step = 0; step < 30000; ++step) {
        int id = int(rng() % 4000);
        int op = int(rng() % 10);
        if (op < 6) {
            int grp = int(rng() % 50);
            int r = insert(id, grp);
            ASSERT_EQ(r == 0, !model.count(id)) << step;
            if (r == 0)
                model[id] = grp;
        } else if (op < 8) {
            int got = read_equal(id);
            ASSERT_EQ(got == id, model.count(id) == 1) << step;
            if (got == id) {
                ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
                model.erase(id);
            }
        } else {
            if (read_equal(id) != id)
                continue;
            int nid = int(rng() % 4000);
            int grp = int(rng() % 50);
            auto r = rec(nid, grp);
            int res = io(am_rewrite, 0, 0, r.data());
            bool ok = nid == id || !model.count(nid);
            ASSERT_EQ(res == 0, ok) << step;
            if (ok) {
                model.erase(id);
                model[nid] = grp;
            }
        }
        if (step % 5000 == 4999) {
            std::vector<int> want;
            for (auto& [k, v] : model)
                want.push_back(k);
            ASSERT_EQ(scan(amf::next), want);
            std::multimap<int, int> by_group;
            for (auto& [k, v] : model)
                by_group.emplace(v, k);
            auto got = scan(amf::next, 2);
            ASSERT_EQ(got.size(), by_group.size());
            // within a group the order is insertion order; check groups only
            size_t i = 0;
            for (auto& [g, k] : by_group) {
                ASSERT_EQ(model[got[i]], g);
                ++i;
            }
        }
    }
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// Under an installation's collation text keys order by its weights: here
// 'a' and 'b' trade places.
TEST_F(mem_test, text_keys_follow_the_collation)
{
    close_mem_files(1);
    collation_state& c = collation();
    c.state = 256;
    for (int i = 0; i < 256; ++i) {
        c.classes[i] = uint8_t(i ? 1 : 0);
        c.weights[i] = uint8_t(i);
        c.order[i] = uint8_t(i);
    }
    std::swap(c.weights['a'], c.weights['b']);
    test::definition collated;
    test::build(collated, 'M',
                {{"id", int16_t(test::int_type(8)), 'N', 1, 0, 0},
                 {"grp", int16_t(test::int_type(4)), 'N', 1, 0, 0},
                 {"name", 12, 'A', 1, 0, 0}},
                {test::key_of({"id"}), test::key_of({"grp"}, 1), test::key_of({"name"}, 1, true)});
    std::swap(def.buf, collated.buf);
    h = io(am_open, amf::create, 0, const_cast<char*>("/mem/collated"));
    ASSERT_GE(h, 0);
    insert(1, 0, "a");
    insert(2, 0, "b");
    insert(3, 0, "c");
    EXPECT_EQ(scan(amf::next, 3), (std::vector<int>{3, 1, 2})); // descending: c, a, b
    EXPECT_EQ(scan(amf::previous, 3), (std::vector<int>{2, 1, 3}));
    reset_collation();
}

}  // namespace
}  // namespace quo
