/*
 * Checks how fields are located in record buffers, how shared fields are copied between objects,
 * and how keys are built in the work record. No object is opened here: the tests put bytes into
 * object_record, call one function and read the result from a record or from work_record. Misuse
 * ends in a thrown run_ended, with the reason in report_text. Some results depend on state kept
 * between calls, such as the subscript of the element last addressed.
 */
#include "data/fields.h"

#include "data_fixture.h"

namespace quo {
namespace {

using test::constants;

// Objects A and B share qty (3 occurrences) and code; C shares code but has
// NO-JOINS; K has a four-part key (k1, k2, k3 descending, k4).
struct fields_test : test::data_test {
    uint32_t code_f = 0, qty = 0, other = 0, k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    uint32_t a = 0, b = 0, c = 0, k = 0;

    void SetUp() override
    {
        data_test::SetUp();
        code_f = img.field("code", 4, 'A');
        qty = img.field("qty", make_type_word(tw_integer, 4, 0, true), 'N', 3);
        other = img.field("other", 2, 'A');
        a = img.object("A", 'M', "/mem/a", {code_f, qty});
        b = img.object("B", 'M', "/mem/b", {other, qty, code_f});
        c = img.object("C", 'M', "/mem/c", {code_f}, op_object::flag_no_field_joins);
        k1 = img.field("k1", make_type_word(tw_integer, 4, 0, true), 'N');
        k2 = img.field("k2", 3, 'A');
        k3 = img.field("k3", make_type_word(tw_integer, 4, 0, true), 'N');
        k4 = img.field("k4", 2, 'A');
        k = img.object("K", 'M', "/mem/k", {k1, k2, k3, k4});
        // One flag for each part says whether it is descending, here k3 alone. In the key k1 lies
        // at 0, k2 at 2, k3 at 5 and k4 at 7.
        img.key(k, {k1, k2, k3, k4}, true, {false, false, true, false});
        load();
    }
    int16_t qty_in(uint32_t object, int element)
    {
        // element counts from 0, while the subscripts given to field_data_addr count from 1.
        return get_be16(object_record(object) + rec_offs(object, qty) + 2 * element);
    }
};

TEST_F(fields_test, record_offsets_follow_the_links)
{
    EXPECT_EQ(rec_offs(a, qty), 4);
    EXPECT_EQ(rec_offs(b, qty), 2);
    // In B, other takes 2 bytes and the three occurrences of qty take 6, so code starts at 2 + 6 =
    // 8.
    EXPECT_EQ(rec_offs(b, code_f), 8);
    EXPECT_THROW(rec_offs(c, qty), test::run_ended);
    EXPECT_NE(test::report_text().find("***  MISCELLANEOUS ERROR  ***"), std::string::npos) << test::report_text();
    EXPECT_NE(test::report_text().find("Internal error in rec_offs"), std::string::npos);
}

TEST_F(fields_test, subscripts_outside_the_occurrences_end_the_run_unless_fields_are_shown)
{
    uint8_t* base = field_data_addr(nullptr, qty, 0, 0, 0);
    // The last argument is a fixed subscript, and 0 means none. Element 3 lies two elements of 2
    // bytes on, at base + 4, and the state keeps it counted from 0, as 2.
    EXPECT_EQ(field_data_addr(nullptr, qty, 0, 0, 3), base + 4);
    EXPECT_EQ(fields_state().subscript, 2);
    // Here the subscript comes from a number in the program: 2 gives base + 2.
    EXPECT_EQ(field_data_addr(nullptr, qty, 0, constants::number(2), 0), base + 2);
    // The values just outside the valid range of 1 to 3.
    for (int bad : {0, 4}) {
        test::report_text().clear();
        EXPECT_THROW(field_data_addr(nullptr, qty, 0, constants::number(bad), 0), test::run_ended) << bad;
        EXPECT_NE(test::report_text().find("SUBSCRIPTED VALUE: " + std::to_string(bad)), std::string::npos)
            << test::report_text();
        // Clears what this fatal report left behind before the next value causes another.
        reset_fatal_state();
    }
    fields_state().subscript_check_off = 1;
    // With the check off, a subscript out of range falls back to the first element instead of
    // addressing past the field.
    EXPECT_EQ(field_data_addr(nullptr, qty, 0, constants::number(4), 0), base);
    EXPECT_EQ(fields_state().subscript, 0);
    // The switch is global, so it is put back.
    fields_state().subscript_check_off = 0;
}

TEST_F(fields_test, joins_copy_one_element_or_whole_records)
{
    // element 3 of qty, assigned in its value place (A's record), reaches B only there
    uint8_t* third = field_data_addr(nullptr, qty, 0, 0, 3);
    put_be16(third, 77);
    put_be16(object_record(b) + rec_offs(b, qty), 5);
    // The element is not passed: join_field relies on the field_data_addr call before it. In B the
    // 77 lands at 2 + 2 * 2 = 6, and the 5 in the first element stays.
    join_field(qty, 0);
    EXPECT_EQ(qty_in(b, 2), 77);
    EXPECT_EQ(qty_in(b, 0), 5);
    // a record read into B reaches A, but not C with NO-JOINS
    std::memcpy(object_record(b) + rec_offs(b, code_f), "WXYZ", 4);
    std::memcpy(object_record(c), "cccc", 4);
    join_record(b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(object_record(a)), 4), "WXYZ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(object_record(c)), 4), "cccc");
    // The whole of qty moved with the record, so A's first element is now B's 5.
    EXPECT_EQ(qty_in(a, 0), 5);
    // a field list names what moves, and reaches NO-JOINS objects too
    std::memcpy(object_record(b) + rec_offs(b, code_f), "LIST", 4);
    join_field_list(b, img.field_list({code_f}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(object_record(c)), 4), "LIST");
}

TEST_F(fields_test, movekeys_fills_the_parts_not_given)
{
    uint32_t ref = img.key_ref(k, 0, 1, {constants::number(12), constants::text("abc")}, 2);
    // Two of four parts are given. Read forward, the rest must sort before every match, so k4 gets
    // zero bytes and the descending k3 gets 9999, the highest four-digit value.
    movekeys(op(ref));
    const uint8_t* key = work_record();
    EXPECT_EQ(get_be16(key + 0), 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key + 2), 3), "abc");
    EXPECT_EQ(get_be16(key + 5), 9999);            // descending: highest when reading forward
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key + 7), 2), std::string(2, '\0')); // lowest
    // backwards the other way round
    ref = img.key_ref(k, key_ref::key_previous, 1, {constants::number(12)}, 1);
    movekeys(op(ref));
    // Read backwards, the missing parts must sort after every match: k2 gets the highest bytes,
    // and the descending k3 the lowest number, -9999.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key + 2), 3), std::string(3, '\xFF'));
    EXPECT_EQ(get_be16(key + 5), -9999);
}

TEST_F(fields_test, fill_key_copies_leading_parts_from_the_record)
{
    uint8_t* rec = object_record(k);
    put_be16(rec, 3);
    std::memcpy(rec + 2, "xyz", 3);
    put_be16(rec + 5, 8);
    std::memcpy(rec + 7, "qq", 2);
    fill_key(k, 2, true);
    EXPECT_EQ(get_be16(work_record()), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(work_record() + 2), 3), "xyz");
    // Only two parts are copied. The record's 8 and "qq" are passed over, and the other parts are
    // filled as for a forward read.
    EXPECT_EQ(get_be16(work_record() + 5), 9999);
    EXPECT_EQ(work_record()[7], 0);
    // k1 stands in the list twice but is counted once.
    EXPECT_EQ(count_chain_names(img.list({k1, k2, k1, k3})), 3);
}

}  // namespace
}  // namespace quo
