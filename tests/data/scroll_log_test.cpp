/*
 * Exercises the scroll log, a list of row positions that lets a program step back and forth over
 * rows it has read. Three of the tests drive the log directly with made-up positions and check its
 * storage, its limits and its cutting. The last attaches a log to an open object, so that reads
 * fill it and stepping turns entries back into records. An entry is addressed by the zero-based
 * index in current, which the tests set by hand before reading.
 */
#include "data/scroll_log.h"

#include <filesystem>
#include <sys/stat.h>

#include "data/access/memfile.h"
#include "data/get.h"
#include "data_fixture.h"

namespace quo {
namespace {

// The bytes pointer refers to this object's own p, so a temporary serves only until the end of the
// call it is passed to. The bytes after the number stay zero, so equal numbers give equal entries.
struct pos_of {
    rec_pos p{};
    explicit pos_of(int n) { std::memcpy(p.bytes, &n, 4); }
    const uint8_t* bytes = p.bytes;
};

int number_in(const rec_pos& p)
{
    int n;
    std::memcpy(&n, p.bytes, 4);
    return n;
}

struct scroll_test : test::data_test {
    void SetUp() override
    {
        data_test::SetUp();
        uint32_t f = img.field("n", make_type_word(tw_integer, 8, 0, true), 'N');
        object = img.object("ROWS", 'M', "/mem/rows", {f});
        img.key(object, {f});
        load();
    }
    uint32_t object = 0;
};

TEST_F(scroll_test, positions_stay_in_memory_up_to_119_then_move_to_a_spill_file)
{
    scroll_log* log = new_scroll_log(18);
    ASSERT_NE(log, nullptr);
    for (int i = 1; i <= 119; ++i)
        ASSERT_EQ(put_scroll_log(log, pos_of(i).bytes, 0), 0);
    EXPECT_TRUE(log->spill_name.empty());
    ASSERT_EQ(put_scroll_log(log, pos_of(120).bytes, 0), 0);
    ASSERT_FALSE(log->spill_name.empty());
    EXPECT_EQ(log->spill_name.rfind(dir + "/SL", 0), 0u) << log->spill_name;
    EXPECT_EQ(log->memory, nullptr);
    // every entry reads back, from the start
    log->current = -1;
    rec_pos p;
    // Each read moves first and then fetches: from -1, a step of 1 lands on entry 0, which holds
    // 1.
    for (int i = 1; i <= 120; ++i) {
        ASSERT_EQ(read_scroll_entry(log, &p, 1), 0);
        ASSERT_EQ(number_in(p), i);
    }
    EXPECT_EQ(read_scroll_entry(log, &p, 1), 1); // past the end
    // a private file
    struct stat st {};
    ASSERT_EQ(::stat(log->spill_name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // closed to free a descriptor, it opens again without losing entries
    close_scroll_files();
    log->current = 10;
    // A step of 0 reads in place; index 10 holds the eleventh position.
    ASSERT_EQ(read_scroll_entry(log, &p, 0), 0);
    EXPECT_EQ(number_in(p), 11);
    std::string spill = log->spill_name;
    // a spill file that cannot be opened again: one message, and -1
    static std::vector<std::string> shown;
    shown.clear();
    hooks().show_message = [](const char* text) { shown.push_back(text); };
    // The file must be closed before the rename, since an open descriptor would go on reading it
    // under its new name.
    close_scroll_files();
    std::filesystem::rename(spill, spill + ".away");
    EXPECT_EQ(read_scroll_entry(log, &p, 0), -1);
    EXPECT_EQ(shown, std::vector<std::string>{"Can't re-open scroll log (errno=2)"});
    // Put back under its own name so that freeing the log can delete it, as checked below.
    std::filesystem::rename(spill + ".away", spill);
    free_scroll_log(log);
    EXPECT_FALSE(std::filesystem::exists(spill));
}

TEST_F(scroll_test, long_entries_spill_from_the_first_and_the_start_is_10004)
{
    scroll_log* log = new_scroll_log(36);
    char entry[36] = "first";
    ASSERT_EQ(put_scroll_log(log, entry, 0), 0);
    EXPECT_FALSE(log->spill_name.empty());
    char out[36];
    log->current = 0;
    EXPECT_EQ(read_scroll_entry(log, out, -1), -1);
    EXPECT_EQ(iserrno, 10004);
    // a reversed log steps the other way
    log->reversed = 1;
    log->current = 1;
    // With one entry, index 1 is just past the end; reversed, a step of 1 goes down to index 0.
    ASSERT_EQ(read_scroll_entry(log, out, 1), 0);
    EXPECT_STREQ(out, "first");
    free_scroll_log(log);
}

TEST_F(scroll_test, finding_a_position_cuts_the_log_or_empties_it)
{
    scroll_log* log = new_scroll_log(18);
    for (int i = 1; i <= 5; ++i)
        put_scroll_log(log, pos_of(i).bytes, 0);
    // Position 3 sits at index 2; entries 4 and 5 after it are dropped, leaving three.
    EXPECT_EQ(find_in_scroll_log(log, pos_of(3).bytes), 0);
    EXPECT_EQ(log->current, 2);
    EXPECT_EQ(log->count, 3);
    EXPECT_EQ(find_in_scroll_log(log, pos_of(9).bytes), -1);
    EXPECT_EQ(log->count, 0);
    free_scroll_log(log);
}

TEST_F(scroll_test, stepping_skips_rows_that_have_gone)
{
    ASSERT_EQ(open_object(object, 0, openm::create, 0, 1, 0), 0);
    for (int i = 1; i <= 5; ++i) {
        put_be32(object_record(object), i);
        ASSERT_EQ(insert_record(object, 0, nullptr), 0);
    }
    obj_info& oi = info_of(object);
    // Attached before the first read, because do_get itself appends each position.
    oi.log = new_scroll_log(18);
    uint32_t first = img.key_ref(object, getm::first), next = img.key_ref(object, getm::next);
    ASSERT_EQ(do_get(op(first), 0, 0), 0);
    for (int i = 2; i <= 5; ++i)
        ASSERT_EQ(do_get(op(next), 0, 0), 0);
    ASSERT_EQ(oi.log->count, 5);
    // another handle deletes row 4
    int other = mem_file_io(am_open, 0, 0, const_cast<char*>("/mem/rows"), 0, nullptr, 0, object_rec(object), 0);
    ASSERT_GE(other, 0);
    uint8_t r[4];
    put_be32(r, 4);
    ASSERT_EQ(mem_file_io(am_read, 0, other, r, 4, nullptr, 1, object_rec(object), 0), 0);
    ASSERT_EQ(mem_file_io(am_delete, 0, other, nullptr, 4, nullptr, 1, object_rec(object), 0), 0);
    // From index 4 (row 5) the step meets row 4 at index 3, finds it gone and goes on to index 2.
    ASSERT_EQ(step_scroll_log(object, nullptr, getm::previous), 0);
    EXPECT_EQ(get_be32(object_record(object)), 3); // row 4 skipped
    rec_pos zero{};
    oi.log->current = 3;
    rec_pos p;
    ASSERT_EQ(read_scroll_entry(oi.log, &p, 0), 0);
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0); // its entry zeroed
    // The check above left the log at index 3, so it is set back to row 3 before stepping forward.
    oi.log->current = 2;
    ASSERT_EQ(step_scroll_log(object, nullptr, getm::next), 0);
    EXPECT_EQ(get_be32(object_record(object)), 5); // and skipped silently
    free_scroll_log(oi.log);
    oi.log = nullptr;
}

}  // namespace
}  // namespace quo
