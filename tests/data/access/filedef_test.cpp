/*
 * Builds definition buffers with define_file, mostly through test::build, and checks what other
 * code reads from them. Records in a buffer refer to each other by 24-bit offsets from its start,
 * so the tests follow those offsets with u24_at instead of pointers. The same buffer then feeds
 * build_keydesc, which derives key descriptions, and file_io, which picks an access method by the
 * definition's letter. Error texts and the method table are checked on their own; the error tests
 * set the global iserrno first because the result depends on it.
 */
#include "data/access/filedef.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "fixtures.h"

namespace quo {
namespace {

using test::definition;

TEST(filedef, define_file_builds_the_records_of_a_data_object)
{
    definition d;
    test::build(d, 'T',
                {{"code", 6, 'A', 1, 0, 0}, {"qty", int16_t(test::int_type(4)), 'N', 3, 0, 0}, {"note", 5, 'S', 1, 0, 0}},
                {test::key_of({"code"}), test::key_of({"qty", "code"}, 1 | 4, true)}, "data/file.txt");
    ASSERT_NE(d.buf, nullptr);
    const uint8_t* o = d.buf;
    // A four-digit integer takes 2 bytes and qty occurs three times, so the record is 6 + 6 + 5 =
    // 17 bytes.
    EXPECT_EQ(u16_at(o, op_object::record_size), 6 + 2 * 3 + 5);
    EXPECT_EQ(d.reclen(), 17);
    EXPECT_EQ(u16_at(o, op_object::flags), op_object::flag_whole_record);
    EXPECT_EQ(u8_at(o, op_object::file_type), 'T');
    EXPECT_STREQ(reinterpret_cast<const char*>(d.buf + u24_at(o, op_object::file_name)), "data/file.txt");
    // fields in order, with their record offsets written back
    EXPECT_EQ(d.offset(0), 0);
    // qty starts after the 6 bytes of code, and note after qty's three elements: 6 + 3 * 2 = 12.
    EXPECT_EQ(d.offset(1), 6);
    EXPECT_EQ(d.offset(2), 12);
    uint32_t link = u24_at(o, op_object::first_field);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(link, 0u);
        uint32_t f = u24_at(d.buf + link, op_obj_field::field);
        // define_file writes def_offset back into the caller's field descriptions, which is how a
        // field's record is found without walking the chain.
        EXPECT_EQ(int32_t(f), d.fields[size_t(i)].def_offset);
        EXPECT_EQ(u16_at(d.buf + link, op_obj_field::offset), d.offset(i));
        // The link names its field and the field names its link, so either can be reached from the
        // other.
        EXPECT_EQ(u24_at(d.buf + f, op_field::first_link), link);
        EXPECT_EQ(s16_at(d.buf + f, op_field::origin), -1);
        // Without a column name of its own, a field shares the stored text of its name.
        EXPECT_EQ(u24_at(d.buf + f, op_field::name), u24_at(d.buf + f, op_field::column_name));
        link = u24_at(d.buf + link, op_obj_field::next_of_object);
    }
    // Offset 0 is the object record itself, so it can serve as the end of a chain.
    EXPECT_EQ(link, 0u);
    // keys: index numbers from 1, flags, parts
    uint32_t k1 = u24_at(o, op_object::first_key);
    uint32_t k2 = u24_at(d.buf + k1, op_key::next);
    EXPECT_EQ(u8_at(d.buf + k1, op_key::index_number), 1);
    // Key flags of 0 mean unique. The second key's 1 allows duplicates and leaves flag_unique off,
    // so only flag_compress remains.
    EXPECT_EQ(u16_at(d.buf + k1, op_key::flags), op_key::flag_unique);
    EXPECT_EQ(u8_at(d.buf + k2, op_key::index_number), 2);
    EXPECT_EQ(u16_at(d.buf + k2, op_key::flags), op_key::flag_compress);
    uint32_t part = u24_at(d.buf + k2, op_key::first_part);
    EXPECT_EQ(int32_t(u24_at(d.buf + part, op_key_field::field)), d.fields[1].def_offset);
    EXPECT_EQ(u16_at(d.buf + part, op_key_field::descending), 1);

    key_desc* kd = build_keydesc(d.buf);
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(kd[0].flags, 0);
    EXPECT_EQ(kd[0].nparts, 1);
    EXPECT_EQ(kd[0].parts[0].length, 6);
    // Here the sense is reversed: the unique key has 0, and allowing duplicates adds 1 to the
    // compression bits, giving 15.
    EXPECT_EQ(kd[1].flags, 1 + 0x0E);
    EXPECT_EQ(kd[1].nparts, 2);
    EXPECT_EQ(kd[1].parts[0].start, 6);
    // A key part covers one element of a repeated field, 2 bytes and not the 6 of all three.
    EXPECT_EQ(kd[1].parts[0].length, 2);
    EXPECT_EQ(kd[1].parts[0].type, kpt::int16 + kpt::descending);
    // The descriptions belong to the caller and are freed apart from the definition, which d
    // releases itself.
    std::free(kd);
}

TEST(filedef, a_key_naming_a_missing_field_gives_no_definition)
{
    definition d;
    test::build(d, 'M', {{"code", 6, 'A', 1, 0, 0}}, {test::key_of({"nosuch"})});
    EXPECT_EQ(d.buf, nullptr);
}

TEST(filedef, key_descriptions_need_keys_and_at_most_sixteen)
{
    definition none;
    test::build(none, 'M', {{"code", 6, 'A', 1, 0, 0}}, {});
    ASSERT_NE(none.buf, nullptr);
    // A definition without keys is valid; only the key descriptions are refused.
    EXPECT_EQ(build_keydesc(none.buf), nullptr);
    definition many;
    // Seventeen keys still make a definition, so the limit lies in build_keydesc and callers must
    // check its result.
    test::build(many, 'M', {{"code", 6, 'A', 1, 0, 0}}, std::vector<table_key_desc>(17, test::key_of({"code"})));
    ASSERT_NE(many.buf, nullptr);
    EXPECT_EQ(build_keydesc(many.buf), nullptr);
}

TEST(filedef, key_part_types)
{
    EXPECT_EQ(key_part_type(make_type_word(tw_float, 5, 2), 4), kpt::flt);
    EXPECT_EQ(key_part_type(make_type_word(tw_float, 10, 2), 8), kpt::dbl);
    EXPECT_EQ(key_part_type(make_type_word(tw_integer, 4, 0, true), 2), kpt::int16);
    EXPECT_EQ(key_part_type(make_type_word(tw_integer, 8, 0, true), 4), kpt::int32);
    // An unsigned integer is compared as characters, unlike the signed one of the same length
    // above.
    EXPECT_EQ(key_part_type(make_type_word(tw_integer, 8, 0, false), 4), kpt::chars);
    // Signed integers of 6 bytes have no numeric part type here and fall back to characters too.
    EXPECT_EQ(key_part_type(make_type_word(tw_integer, 12, 0, true), 6), kpt::chars);
    EXPECT_EQ(key_part_type(20, 20), kpt::chars);
}

TEST(filedef, file_io_reaches_the_plain_methods_by_letter)
{
    std::string dir = test::scratch_dir("file_io");
    std::string name = dir + "/tab.txt";
    definition t;
    test::build(t, 'T', {{"line", 10, 'A', 1, 0, 0}}, {});
    // On open the buffer argument carries the file name, and the result is the handle for the
    // later calls.
    int fd = file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, t.buf);
    ASSERT_GE(fd, 0);
    // a record length of 0 takes the definition's (10)
    ASSERT_EQ(file_io(am_write, 0, fd, const_cast<char*>("hello     "), 0, nullptr, 0, t.buf), 0);
    char r[10];
    ASSERT_EQ(file_io(am_read, amf::first, fd, r, 0, nullptr, 0, t.buf), 0);
    EXPECT_EQ(std::string(r, 10), "hello     ");
    file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, t.buf);
    // M has a driver in am_table, yet file_io turns it away like the other three letters.
    for (char letter : {'M', 'E', 'P', 'N'}) {
        definition d;
        test::build(d, letter, {{"line", 10, 'A', 1, 0, 0}}, {});
        // A preset value shows whether the refusal sets an error code of its own.
        iserrno = 12345;
        EXPECT_EQ(file_io(am_open, 0, 0, name.data(), 0, nullptr, 0, d.buf), -1) << letter;
        EXPECT_EQ(iserrno, 12345) << letter; // untouched
    }
}

TEST(filedef, definition_buffer_places_even_requests_on_four_byte_bounds)
{
    table_obj_desc obj{"o", 'M', ' ', 0};
    table_field_desc f[] = {{"a", 3, 'A', 1, 0, 0}, {"bb", 4, 'A', 1, 0, 0}};
    definition d;
    d.buf = define_file(nullptr, &obj, f, 2, nullptr, 0);
    ASSERT_NE(d.buf, nullptr);
    // the 39-byte field records (odd requests) follow on at the end; the
    // 14-byte links (even requests) sit on multiples of 4
    uint32_t link1 = u24_at(d.buf, op_object::first_field);
    uint32_t link2 = u24_at(d.buf + link1, op_obj_field::next_of_object);
    EXPECT_EQ(link1 % 4, 0u);
    EXPECT_EQ(link2 % 4, 0u);
    // The link ends at link1 + 14, two past a multiple of 4; the odd-sized field record starts
    // right there, without padding.
    EXPECT_EQ(uint32_t(f[1].def_offset), link1 + op_obj_field::size);
}

TEST(filedef, error_texts)
{
    struct {
        int n;
        const char* text;
    } cases[] = {
        {105, "File error 105 - File definition incorrect or corrupt"},
        {140, "File error 140 - "},
        {107, "File error 107 - Record or file is locked"},
        {10011, "QUOLAN error 10011 - Record contents changed by another process"},
        {10004, "QUOLAN error 10004 - At beginning of list"},
        {2, "System error 2 - No such file or directory"},
        {-77, "error = -77"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(file_error_text(c.n), c.text) << c.n;
    // For -1 the text comes from iserrno, so leftovers of earlier calls are cleared before the
    // bare form is expected.
    iserrno = 0;
    errno = 0;
    EXPECT_STREQ(file_error_text(-1), "error = -1");
    iserrno = 111;
    EXPECT_STREQ(file_error_text(-1), "File error 111 - Record not found");
    iserrno = 0;
    // The stored code is negative, and its text shows it without the sign: -5 reads as ODBC error
    // 5.
    set_last_db_error(-5, "syntax error");
    EXPECT_STREQ(file_error_text(-5), "ODBC error 5 - syntax error");
}

TEST(filedef, the_access_method_table_is_in_letter_order)
{
    // A method added to the table must be added here in its place, and the count and end index
    // below moved.
    const char letters[] = "IMSTEPDCtN";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(am_table[i].letter, uint32_t(letters[i]));
    // A zero letter with no driver ends the table.
    EXPECT_EQ(am_table[10].letter, 0u);
    EXPECT_EQ(am_table[10].driver, nullptr);
    EXPECT_EQ(find_am_driver('Z'), nullptr);
    EXPECT_NE(find_am_driver('M'), nullptr);
}

}  // namespace
}  // namespace quo
