// The tools' run-time definitions of dictionary objects: the records a
// compiled program holds for the object, its failures in the tools' terms,
// the caller's compiler state left alone, and records written and read
// back through the definition program.
#include "dictionary_fixture.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "base/bytes.h"
#include "compiler/areas.h"
#include "compiler/fields.h"
#include "compiler/object_defs.h"
#include "data/objects.h"
#include "data/get.h"
#include "data/records.h"

namespace quo::testing {
namespace {

// The put functions are made public because the lambdas of the table of broken dictionaries call
// them through an ObjectDefs pointer, which protected access would not allow.
class ObjectDefs : public DictionaryCompileTest {
public:
    using DictionaryCompileTest::put_key;
    using DictionaryCompileTest::put_object;
    using DictionaryCompileTest::put_record;

protected:
    void TearDown() override
    {
        // The definitions go before the base fixture takes down what they were built from. One
        // test has already ended them by then, so a second call must do no harm.
        end_object_defs();
        DictionaryCompileTest::TearDown();
    }

    // cust (id 7, indexed): c_no 2 bytes, c_name 10, c_qty 3 occurrences of
    // 4 bytes; key 1 c_no unique, key 2 c_name (duplicates allowed) then c_no
    // descending.
    int customers(int recsize = 24)
    {
        int d = make_dictionary();
        // The default size fits the layout exactly: 2 bytes for c_no, 10 for c_name from offset 2,
        // and 3 * 4 for c_qty from offset 12, which makes 24.
        put_object(d, "cust", 7, recsize, 'I', "dcust");
        put_field(d, "c_no", 1, 0x2080, 'N', 2);
        put_field(d, "c_name", 2, 10, 'A', 10, 1, "cname");
        put_field(d, "c_qty", 3, 0x20A2, 'N', 4, 3);
        put_record(d, 7, 1, 0);
        put_record(d, 7, 2, 2);
        put_record(d, 7, 3, 12);
        put_key(d, 7, 1, 0, {1});
        // The last argument has one character for each key part: the blank leaves c_name
        // ascending, the Y makes c_no descending.
        put_key(d, 7, 2, 1, {2, 1}, " Y");
        return d;
    }

    // Records refer to each other by offset into the definitions' own code area, not the
    // compiler's. The base is fetched anew on each call, and offset 0 stands for "none".
    uint8_t* rec(uint32_t offset) { return object_defs_code() + offset; }
    std::string text(uint32_t offset) { return reinterpret_cast<const char*>(rec(offset)); }
};

TEST_F(ObjectDefs, AnIndexedObjectIsTheRecordsAProgramHolds)
{
    customers();
    uint32_t o = build_object_def("cust");
    ASSERT_NE(o, 0u) << object_def_message();
    EXPECT_EQ(text(u24_at(rec(o), op_object::name)), "cust");
    EXPECT_EQ(text(u24_at(rec(o), op_object::file_name)), "dcust");
    EXPECT_EQ(rec(o)[op_object::file_type], 'I');
    EXPECT_EQ(u16_at(rec(o), op_object::record_size), 24);
    EXPECT_EQ(u16_at(rec(o), op_object::dict_object_id), 7);
    // The index counts dictionaries from 0, and this test has only one.
    EXPECT_EQ(s16_at(rec(o), op_object::dict_index), 0);
    EXPECT_NE(u24_at(rec(o), op_object::record), 0u);

    // The whole record in dictionary order, each field with its place.
    struct expected {
        const char* name;
        int offset, occurs, dict_id;
        const char* column;
    };
    const expected fields[] = {{"c_no", 0, 1, 1, ""}, {"c_name", 2, 1, 2, "cname"}, {"c_qty", 12, 3, 3, ""}};
    // The object does not point at its fields directly. It heads a chain of link records, each
    // with the field's offset in this object, the field record and the way back to the object.
    uint32_t link = u24_at(rec(o), op_object::first_field);
    for (const expected& e : fields) {
        ASSERT_NE(link, 0u) << e.name;
        uint32_t f = u24_at(rec(link), op_obj_field::field);
        EXPECT_EQ(text(u24_at(rec(f), op_field::name)), e.name);
        EXPECT_EQ(u16_at(rec(link), op_obj_field::offset), e.offset) << e.name;
        EXPECT_EQ(u24_at(rec(link), op_obj_field::object), o) << e.name;
        EXPECT_EQ(u16_at(rec(f), op_field::occurs), e.occurs) << e.name;
        EXPECT_EQ(u16_at(rec(f), op_field::dict_id), e.dict_id) << e.name;
        EXPECT_EQ(s16_at(rec(f), op_field::origin), 0) << e.name;
        // A field's value place is an address in the object's buffer: for c_qty it is the start of
        // the record plus 12.
        EXPECT_EQ(u24_at(rec(f), op_field::value), u24_at(rec(o), op_object::record) + e.offset) << e.name;
        // Without a column name of its own a field has offset 0 here, which must not be read as
        // text.
        uint32_t column = u24_at(rec(f), op_field::column_name);
        EXPECT_EQ(column ? text(column) : "", e.column) << e.name;
        link = u24_at(rec(link), op_obj_field::next_of_object);
    }
    // The chain ends after the third field, so nothing beyond the dictionary's record was linked.
    EXPECT_EQ(link, 0u);

    // key_flags bit 0 allows duplicates: key 1 is unique, key 2 is not; the
    // parts in dictionary order, the second descending.
    uint32_t k1 = u24_at(rec(o), op_object::first_key);
    ASSERT_NE(k1, 0u);
    EXPECT_EQ(rec(k1)[op_key::index_number], 1);
    EXPECT_EQ(u16_at(rec(k1), op_key::flags), op_key::flag_unique);
    uint32_t k2 = u24_at(rec(k1), op_key::next);
    ASSERT_NE(k2, 0u);
    EXPECT_EQ(u16_at(rec(k2), op_key::flags), 0);
    uint32_t p1 = u24_at(rec(k2), op_key::first_part);
    uint32_t p2 = u24_at(rec(p1), op_key_field::next);
    EXPECT_EQ(text(u24_at(rec(u24_at(rec(p1), op_key_field::field)), op_field::name)), "c_name");
    EXPECT_EQ(u16_at(rec(p1), op_key_field::descending), 0);
    EXPECT_EQ(text(u24_at(rec(u24_at(rec(p2), op_key_field::field)), op_field::name)), "c_no");
    EXPECT_EQ(u16_at(rec(p2), op_key_field::descending), 1);
    EXPECT_EQ(u24_at(rec(k2), op_key::next), 0u);
}

TEST_F(ObjectDefs, EachBuildIsAnObjectOfItsOwnUnderTheNextNumber)
{
    customers();
    uint32_t a = build_object_def("cust");
    // The second argument names the new object, while its description still comes from "cust".
    uint32_t b = build_object_def("cust", "other");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(u16_at(rec(a), op_object::object_number), 0);
    EXPECT_EQ(u16_at(rec(b), op_object::object_number), 1);
    EXPECT_EQ(text(u24_at(rec(b), op_object::name)), "other");
    // Two builds from one dictionary object share neither the buffer nor the field records, so a
    // value set in one cannot show up in the other.
    EXPECT_NE(u24_at(rec(a), op_object::record), u24_at(rec(b), op_object::record));
    uint32_t fa = u24_at(rec(u24_at(rec(a), op_object::first_field)), op_obj_field::field);
    uint32_t fb = u24_at(rec(u24_at(rec(b), op_object::first_field)), op_obj_field::field);
    EXPECT_NE(fa, fb);
    // The table header lies at offset 0 of the area and starts the chain of objects, which runs in
    // the order of their numbers.
    EXPECT_EQ(u24_at(object_defs_code(), op_table_header::first_object), a);
    EXPECT_EQ(u24_at(rec(a), op_object::next), b);

    // A copy differs from a second build: it gets a number and a place in the chain, but keeps the
    // field chain of its source, so both objects lead to the same field records.
    uint32_t c = copy_object_def(a);
    EXPECT_EQ(u16_at(rec(c), op_object::object_number), 2);
    EXPECT_EQ(u24_at(rec(b), op_object::next), c);
    EXPECT_EQ(u24_at(rec(c), op_object::first_field), u24_at(rec(a), op_object::first_field));
    data_program* p = object_defs_program();
    // The program made from the area holds both builds and the copy.
    EXPECT_EQ(p->objects.size(), 3u);
}

TEST_F(ObjectDefs, WhatTheDictionaryCannotDescribeGivesNoneAndItsFault)
{
    struct broken {
        const char* what;
        // Adds the faulty object "bad" to a dictionary that already holds a sound "cust". The
        // first row adds nothing, so "bad" is simply not found.
        void (*spoil)(ObjectDefs* t, int d);
        dict_fault fault;
    };
    const broken cases[] = {
        {"missing", [](ObjectDefs*, int) {}, dict_fault::not_found},
        {"size 0", [](ObjectDefs* t, int d) { t->put_object(d, "bad", 9, 0, 'T'); }, dict_fault::record_size},
        {"size 5000", [](ObjectDefs* t, int d) { t->put_object(d, "bad", 9, 5000, 'T'); }, dict_fault::record_size},
        {"no key",
         [](ObjectDefs* t, int d) {
             // The record is sound, but an indexed object must have at least one key.
             t->put_object(d, "bad", 9, 2, 'I');
             t->put_record(d, 9, 1, 0);
         },
         dict_fault::no_keys},
        {"record entry without field",
         [](ObjectDefs* t, int d) {
             t->put_object(d, "bad", 9, 2, 'T');
             // No field has the id 44, so the record entry leads nowhere.
             t->put_record(d, 9, 44, 0);
         },
         dict_fault::record_corrupt},
        {"key field outside the record",
         [](ObjectDefs* t, int d) {
             t->put_object(d, "bad", 9, 2, 'I');
             t->put_record(d, 9, 1, 0);
             // Field 2, c_name, is in the dictionary but not in this object's record, which holds
             // field 1 alone. That is a different fault from a key part whose field does not
             // exist, as in the next row.
             t->put_key(d, 9, 1, 0, {2});
         },
         dict_fault::key_not_in_record},
        {"key part without field",
         [](ObjectDefs* t, int d) {
             t->put_object(d, "bad", 9, 2, 'I');
             t->put_record(d, 9, 1, 0);
             t->put_key(d, 9, 1, 0, {45});
         },
         dict_fault::keys_corrupt},
    };
    for (const broken& c : cases) {
        again();
        int d = customers();
        c.spoil(this, d);
        begin_object_defs();
        // A good object is built first, so that there is a chain and a numbering which the failed
        // build could damage.
        uint32_t good = build_object_def("cust");
        ASSERT_NE(good, 0u) << c.what;
        EXPECT_EQ(build_object_def("bad"), 0u) << c.what;
        EXPECT_EQ(object_def_fault(), c.fault) << c.what << ": " << object_def_message();
        // Nothing of the failed build stays: the next one is object 1.
        EXPECT_EQ(u24_at(rec(good), op_object::next), 0u) << c.what;
        // A failure does not end the definitions: the next build works without another
        // begin_object_defs.
        uint32_t next = build_object_def("cust");
        ASSERT_NE(next, 0u) << c.what;
        EXPECT_EQ(u16_at(rec(next), op_object::object_number), 1) << c.what;
    }
}

TEST_F(ObjectDefs, TheCallersCompilerStateIsKept)
{
    customers();
    alloc_code(op_table_header::size);
    // The caller's own area is given some contents, and their offset is planted in the field
    // tables. A build that wrote into the compiler's state, or cleared it, would change one of the
    // values compared below.
    uint32_t own = alloc_code(17);
    const uint32_t code_break = areas().code_break;
    const uint8_t* code = areas().code;
    fields().globals["mine"] = own;
    fields().objects["mine"] = own;
    fields().last_object = own;
    // A count other than 0 shows both mistakes: resetting the caller's errors and adding to them.
    diag().error_count = 2;
    ASSERT_NE(build_object_def("cust"), 0u);
    // The failing path must restore the state as well.
    EXPECT_EQ(build_object_def("nothing"), 0u);
    EXPECT_EQ(areas().code, code);
    EXPECT_EQ(areas().code_break, code_break);
    EXPECT_EQ(fields().globals.size(), 1u);
    EXPECT_EQ(fields().objects, (std::unordered_map<std::string, uint32_t>{{"mine", own}}));
    EXPECT_EQ(fields().last_object, own);
    EXPECT_EQ(diag().error_count, 2);
    // The reason for the failure is kept for object_def_message and does not reach the caller's
    // diagnostics.
    EXPECT_TRUE(diag_text().empty()) << diag_text();
}

// Records written through the definition program, on a memory object, and
// read back by key.
TEST_F(ObjectDefs, RecordsAreWrittenAndReadThroughTheDefinition)
{
    int d = make_dictionary();
    put_object(d, "parts", 3, 6, 'M', "/mem/defs_parts");
    put_field(d, "p_no", 1, 0x2080, 'N', 2);
    put_field(d, "p_name", 2, 4, 'A', 4);
    put_record(d, 3, 1, 0);
    put_record(d, 3, 2, 2);
    put_key(d, 3, 1, 0, {1});
    uint32_t o = build_object_def("parts");
    ASSERT_NE(o, 0u) << object_def_message();
    // Called for its effect, with the result unused: the data calls below take the offset o and
    // need the program that holds it.
    object_defs_program();
    ASSERT_EQ(open_object_quiet(o, 0, openm::create, 0, 1), 0);
    // One buffer serves both directions: the inserts take the record from it, and the reads
    // further down put theirs into it.
    uint8_t* r = object_record(o);
    // Inserted out of order, so that the order read back can only come from the key.
    for (int n : {3, 1, 2}) {
        put_be16(r, n);
        // Fills p_name with exactly 4 bytes, such as "n3" and two blanks; the terminating null is
        // not copied.
        std::memcpy(r + 2, (std::string("n") + char('0' + n) + "  ").data(), 4);
        ASSERT_EQ(insert_record(o, 0, nullptr), 0) << n;
    }
    std::string names;
    start_object(o, 16, nullptr, 0);
    // Any result other than 0 ends the loop, so a failed read shows up as names missing from the
    // string.
    while (read_object(o, recm::next, nullptr, 0) == 0)
        names += std::string(reinterpret_cast<char*>(r + 2), 2);
    EXPECT_EQ(names, "n1n2n3");
    end_object_defs();
    // Ending the definitions also takes their program away as the current one.
    EXPECT_EQ(current_data(), nullptr);
}

}  // namespace
}  // namespace quo::testing
