// GET LAST on a relational table that cannot be read backwards: a memory
// file stands in for the table, refusing every backward start and read.
#include "data/access/memfile.h"
#include "data/get.h"
#include "data_fixture.h"

namespace quo {
namespace {

using test::constants;

int forward_only(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                 const uint8_t* def, intptr_t extra)
{
    // Refuses both the start and the read when one of the backward flags is set, so GET LAST has
    // to find its row with forward calls alone.
    if ((op == am_read || op == am_start) && (flags & (amf::previous | amf::last | amf::before))) {
        iserrno = 102;
        return -1;
    }
    return mem_file_io(op, flags & ~amf::lock, handle, buffer, reclen, keys, keyno, def, extra);
}

// ITEMS: code (6 characters), qty (4 digits); key 1 code, key 2 grp + qty.
struct get_last_test : test::data_test {
    uint32_t code_f = 0, grp = 0, qty = 0, items = 0;
    void SetUp() override
    {
        data_test::SetUp();
        set_am_driver('I', forward_only);
        // In the record, code lies at 0, grp at 6 and qty, four bytes, at 8, which are the offsets
        // used below.
        code_f = img.field("code", 6, 'A');
        grp = img.field("grp", 2, 'A');
        qty = img.field("qty", make_type_word(tw_integer, 6, 0, true), 'N');
        items = img.object("ITEMS", 'I', "/mem/items", {code_f, grp, qty});
        img.key(items, {code_f});
        img.key(items, {grp, qty}, false);
        load();
        ASSERT_EQ(open_object(items, 0, openm::create, 0, 1, 0), 0);
        int q = 1;
        for (const char* c : {"AA1", "AB1", "AB5", "ABZ", "AC0", "B"}) {
            uint8_t* r = object_record(items);
            // Blanks code and grp, so that a short code is padded to its six characters. The
            // number is stored separately.
            std::memset(r, ' ', 8);
            std::memcpy(r, c, std::strlen(c));
            std::memcpy(r + 6, c[0] == 'A' ? "G1" : "G2", 2);
            // qty rises in steps of 37 with the rows, from 37 for AA1 to 222 for B.
            put_be32(r + 8, q * 37);
            ++q;
            ASSERT_EQ(insert_record(items, 0, nullptr), 0);
        }
    }
    void TearDown() override
    {
        // The driver is global, and the next test must not find the forward-only one.
        set_am_driver('I', nullptr);
        data_test::TearDown();
    }
    std::string code_now() { return std::string(reinterpret_cast<char*>(object_record(items)), 3); }
    int qty_now() { return get_be32(object_record(items) + 8); }
};

TEST_F(get_last_test, the_last_record_of_a_text_prefix_is_found_by_probing)
{
    // "AB" is only the start of the six-character code, which the prefix flag allows. AB1, AB5 and
    // ABZ match, and ABZ sorts last.
    uint32_t ref = img.key_ref(items, getm::last | getm::last_in_prefix, 1, {constants::text("AB")}, 1);
    ASSERT_EQ(do_get(op(ref), 0, 0), 0) << test::last_report().operation;
    EXPECT_EQ(code_now(), "ABZ");
    ref = img.key_ref(items, getm::last | getm::last_in_prefix, 1, {constants::text("AD")}, 1);
    // No code starts with AD. AC0 and B are its neighbours, and neither may be returned as the
    // last of the prefix.
    EXPECT_EQ(do_get(op(ref), 1, 0), -1);
    EXPECT_EQ(iserrno, 111);
}

TEST_F(get_last_test, the_last_record_of_a_numeric_range)
{
    // group G1 holds qty 37, 74, 111, 148, 185: its last is 185
    uint32_t ref = img.key_ref(items, getm::last, 2, {constants::text("G1")}, 1);
    ASSERT_EQ(do_get(op(ref), 0, 0), 0) << test::last_report().operation << " " << test::last_report().error;
    // The file's highest qty is 222, but that row belongs to G2, so the search has to stay inside
    // the given group.
    EXPECT_EQ(qty_now(), 185);
    EXPECT_EQ(code_now(), "AC0");
    // the whole file's last record: no part given
    ref = img.key_ref(items, getm::last, 1);
    ASSERT_EQ(do_get(op(ref), 0, 0), 0);
    // With no part given the range is the whole file, and the short code comes back padded with
    // blanks.
    EXPECT_EQ(code_now(), "B  ");
}

TEST_F(get_last_test, probes_lie_between_their_bounds)
{
    uint8_t out[6];
    key_between(code_f, out, reinterpret_cast<const uint8_t*>("AB1   "), reinterpret_cast<const uint8_t*>("AB\xFF\xFF\xFF\xFF"), 0, false);
    // The common "AB" is kept and the third character chosen between the bounds. Plain halving of
    // '1' (0x31) and 0xFF would give 0x98, but the probe takes '9'.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "AB9");
    key_between(code_f, out, reinterpret_cast<const uint8_t*>("AAAAAA"), reinterpret_cast<const uint8_t*>("AAAAAE"), 0, false);
    // Here the bounds differ in the last character alone, and 'C' is halfway between 'A' and 'E'.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "AAAAAC");
    uint8_t lo[4], hi[4], mid[4];
    uint16_t tw = make_type_word(tw_integer, 6, 0, true);
    store_field_number(10, tw, lo);
    store_field_number(100000, tw, hi);
    key_between(qty, mid, lo, hi, 0, false);
    double v;
    load_field_number(mid, tw, &v);
    // The bounds are 10 and 100000, so the first probe stays close to the low one: 10 + 10 = 20.
    EXPECT_EQ(v, 20); // low plus ten units at the first probe
    key_between(qty, mid, lo, hi, 16, false);
    load_field_number(mid, tw, &v);
    // The same bounds halved: (10 + 100000) / 2 = 50005.
    EXPECT_EQ(v, 50005); // the middle from the 16th probe on
}

}  // namespace
}  // namespace quo
