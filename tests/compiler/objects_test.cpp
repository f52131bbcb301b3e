// Data objects: the OBJECT statement and the objects, keys and fields a
// program takes from its dictionaries, read back from the records they make.
#include <string>
#include <utility>
#include <vector>

#include "compiler/objects.h"
#include "compiler/state.h"
#include "dictionary_fixture.h"

namespace quo::testing {
namespace {

// These helpers read the compiled records straight from the code area, following offsets until one
// is 0. The tests can then compare whole records and key lists as plain values.
class ObjectTest : public DictionaryCompileTest {
protected:
    bool said(const std::string& text) const { return diag_text().find(text) != std::string::npos; }
    const char* text(uint32_t off) const { return reinterpret_cast<const char*>(code_at(off)); }
    // Gives 0 when the program has no such object.
    uint32_t object(const char* name) const { return find_program_object(name); }
    uint16_t flags(uint32_t o) const { return u16_at(code_at(o), op_object::flags); }
    // The object's record in order: field name and offset.
    std::vector<std::pair<std::string, int>> record(uint32_t o) const
    {
        // Walks the object's chain of field links. The offset stands in the link and the name in
        // the field record, since one field can belong to several objects at different places.
        std::vector<std::pair<std::string, int>> out;
        for (uint32_t l = u24_at(code_at(o), op_object::first_field); l; l = u24_at(code_at(l), op_obj_field::next_of_object))
            out.emplace_back(text(u24_at(code_at(u24_at(code_at(l), op_obj_field::field)), op_field::name)),
                             u16_at(code_at(l), op_obj_field::offset));
        return out;
    }
    // The keys: flags and parts ("name" or "name desc").
    std::vector<std::pair<int, std::vector<std::string>>> keys(uint32_t o) const
    {
        // The key's flags are kept as the bare number, so that a test compares all the bits
        // together. The parts come in the order of their chain, which is their order in the key.
        std::vector<std::pair<int, std::vector<std::string>>> out;
        for (uint32_t k = u24_at(code_at(o), op_object::first_key); k; k = u24_at(code_at(k), op_key::next)) {
            std::vector<std::string> parts;
            for (uint32_t p = u24_at(code_at(k), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next))
                parts.push_back(std::string(text(u24_at(code_at(u24_at(code_at(p), op_key_field::field)), op_field::name))) +
                                (u16_at(code_at(p), op_key_field::descending) ? " desc" : ""));
            out.emplace_back(u16_at(code_at(k), op_key::flags), parts);
        }
        return out;
    }
    using record_t = std::vector<std::pair<std::string, int>>;
    using keys_t = std::vector<std::pair<int, std::vector<std::string>>>;

    // A dictionary object "cust" (id 7, type M): no 4 digits, name 10, code 2.
    int customer_dictionary(char type = 'M')
    {
        int d = make_dictionary();
        // The offsets 0, 2 and 12 follow from the lengths 2, 10 and 4, which add up to the size
        // 16. The layout check compares these, so a changed field length needs the later offsets
        // and the size changed too.
        put_object(d, "cust", 7, 16, type, "custfile", 'Y');
        put_field(d, "c_no", 1, 0x2080, 'N', 2);
        put_field(d, "c_name", 2, 10, 'A', 10);
        put_field(d, "c_code", 3, 4, 'A', 4);
        put_record(d, 7, 1, 0);
        put_record(d, 7, 2, 2);
        put_record(d, 7, 3, 12);
        put_key(d, 7, 1, 0, {1});
        return d;
    }
};

TEST_F(ObjectTest, ARecordOfItsOwnTakesItsPlacesInTheDataArea)
{
    ASSERT_TRUE(compile("object cust type memory file 'cust'\n"
                        "  record a pic x(10) b pic 9(8) c pic x end-record\n"
                        "  key a unique key b c desc compress db-index-only\n"
                        "object nxt type text record z pic x end-record\n"
                        "procedure main\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t o = object("cust");
    ASSERT_NE(o, 0u);
    // "9(8)" takes 4 bytes here, not 8: b starts at 10 and c at 14.
    EXPECT_EQ(record(o), (record_t{{"a", 0}, {"b", 10}, {"c", 14}}));
    // The size is the bare sum 10 + 4 + 1 and stays odd; only the buffer is rounded up.
    EXPECT_EQ(u16_at(code_at(o), op_object::record_size), 15);
    // -1 marks an object that comes from no dictionary.
    EXPECT_EQ(s16_at(code_at(o), op_object::dict_index), -1);
    EXPECT_EQ(code_at(o)[op_object::file_type], 'M');
    EXPECT_STREQ(text(u24_at(code_at(o), op_object::file_name)), "cust");
    EXPECT_EQ(flags(o), op_object::flag_whole_record);
    // UNIQUE gives the first key the flag 1. The second key is not unique, and its two options
    // together make 6.
    EXPECT_EQ(keys(o), (keys_t{{1, {"a"}}, {6, {"b", "c desc"}}}));
    // The buffer is rounded up to even: the next record starts 16 bytes on.
    uint32_t buffer = u24_at(code_at(o), op_object::record);
    // Only a lower bound is tested, so other data may lie between the two buffers.
    EXPECT_GE(u24_at(code_at(object("nxt")), op_object::record), buffer + 16);
    // Every field's value place is its place in the record.
    uint32_t b = u24_at(code_at(u24_at(code_at(o), op_object::first_field)), op_obj_field::next_of_object);
    EXPECT_EQ(u24_at(code_at(u24_at(code_at(b), op_obj_field::field)), op_field::value), buffer + 10);
    EXPECT_EQ(u16_at(code(), op_table_header::object_count), 2);
    // Objects are numbered from 0, so the second one has number 1 while the count is 2.
    EXPECT_EQ(u16_at(code_at(object("nxt")), op_object::object_number), 1);
}

TEST_F(ObjectTest, ClausesAndTheirErrors)
{
    // One faulty source and a piece of the diagnostics it must give. A source may stand in two
    // rows: the 5000-byte record is reported both for its size and for having no fields.
    struct row {
        const char* source;
        const char* message;  // "" none
    };
    const row rows[] = {
        {"object 5", "ERROR  Object name expected"},
        {"object o type memory record f pic x(5000) end-record key f", "ERROR  Record size for object is invalid"},
        {"object o type memory record f pic x(5000) end-record key f", "ERROR  No fields defined for object"},
        {"object o type blue record f pic x end-record", "ERROR  Invalid TYPE"},
        {"object o type text file cust record f pic x end-record", "ERROR  Alpha-literal expected"},
        {"object o type external separator ';;' record f pic x end-record", "Invalid alpha literal string"},
        {"object o type text field-joins no-field-joins record f pic x end-record", "Duplicate or incompatible"},
        {"object o type text no-rowid no-rowid record f pic x end-record", "Duplicate or incompatible"},
        {"object o type text lock record f pic x end-record", "ERROR  Invalid clause - 'lock'"},
        {"object o type memory record f pic x end-record", "ERROR  No keys defined for object"},
        {"object o type text record f pic x end-record key f", "ERROR  File cannot have keys"},
        {"define f pic x\nobject o type memory key f record f end-record", "Field not contained in object"},
        {"object o type memory record f pic x f end-record key f", "Field already defined in record - 'f'"},
        {"define f pic x\nobject o type text record f pic x end-record", "Field name already exists or defined - 'f'"},
        {"object o type text record f pic x", "END-RECORD missing"},
        {"object o type memory record f pic x occurs 2 end-record key f", "Key field cannot be an array - 'f'"},
        {"object o type memory record a pic x b pic x c pic x d pic x e pic x f pic x g pic x h pic x i pic x "
         "end-record key a b c d e f g h i",
         "ERROR  Incorrect number of fields in key"},
        {"object o type memory record f pic x db-column-name 'same' g pic x db-column-name 'same' end-record "
         "key f",
         "WARNING  DB column name used by another field in object - 'g'"},
        {"object o like nothing", "Object not defined in dictionary - 'nothing'"},
        {"object o like o", "Defining object as itself - 'o'"},
        {"object o type text record f pic x end-record\nobject o type text", "Object already defined or referenced"},
        {"object o type memory record f pic x end-record key f\nobject p like o like o", "Duplicate or incompatible"},
    };
    for (const row& r : rows) {
        again();
        // The result of compile is not tested, because the rows differ in weight: one of them
        // gives only a warning.
        compile(std::string(r.source) + "\nprocedure main\nend\n");
        EXPECT_TRUE(said(r.message)) << r.source << "\n" << diag_text();
    }
    // The seventeenth key.
    std::string many = "object o type memory record f pic x end-record";
    // Sixteen keys are allowed, so the last turn adds the one too many.
    for (int i = 0; i < 17; ++i)
        many += " key f";
    again();
    compile(many + "\nprocedure main\nend\n");
    EXPECT_TRUE(said("line 1: ERROR  Too many keys defined")) << diag_text();
    // The key beyond the limit is dropped, and the object stays with the sixteen before it.
    EXPECT_EQ(keys(object("o")).size(), 16u);
}

TEST_F(ObjectTest, FlagsSeparatorAndTypeLetters)
{
    // Several words can share a letter, as INDEXED and ISAM do. The case of the letter matters:
    // 'T' is TEXT and 't' is FIXED-LENGTH-TEXT.
    const std::pair<const char*, char> types[] = {
        {"c-isam-dat", 'C'}, {"data-base-sequential", 'D'}, {"db-sequential", 'D'}, {"fixed-length-text", 't'},
        {"indexed", 'I'},    {"isam", 'I'},                 {"memory", 'M'},        {"pipe", 'N'},
        {"csv", 'P'},        {"prn", 'P'},                  {"sequential", 'S'},    {"text", 'T'},
        {"external", 'E'},
    };
    for (auto [word, letter] : types) {
        again();
        // One source serves every type, although a text file may not have a key. Such an error is
        // of no interest here: the object is made all the same, and only its type letter is read.
        compile(std::string("object o type is ") + word + " record f pic x end-record key f\nprocedure main\nend\n");
        EXPECT_EQ(code_at(object("o"))[op_object::file_type], letter) << word;
    }
    again();
    ASSERT_TRUE(compile("object e type external version 'v' record f pic x end-record no-rowid no-field-joins\n"
                        "object s type external separator ';' record g pic x end-record\nprocedure main\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // Object e names no separator, so this is the default for an external file.
    EXPECT_EQ(code_at(object("e"))[op_object::separator], '|');
    EXPECT_EQ(code_at(object("e"))[op_object::version_char], 'v');
    // All the bits are compared, so a flag set without its clause fails the test too. Together
    // they are 0x0072.
    EXPECT_EQ(flags(object("e")), 0x0010 | 0x0040 | 0x0020 | 0x0002);
    EXPECT_EQ(code_at(object("s"))[op_object::separator], ';');
    // A field that only a NO-FIELD-JOINS record holds works in that record.
    EXPECT_EQ(u24_at(code_at(u24_at(code_at(u24_at(code_at(object("e")), op_object::first_field)), op_obj_field::field)),
                     op_field::value),
              u24_at(code_at(object("e")), op_object::record));
}

TEST_F(ObjectTest, ABadObjectStatementIsReportedOnceAndTheNextStatementCompiles)
{
    // A reserved word as the name, an object named twice: each statement is
    // skipped with its record layout, and the declarations after it stand.
    const char* heads[] = {"object log type memory file 'lf'", "object o type text record a pic x end-record\nobject o"};
    for (const char* head : heads) {
        again();
        // The head decides how the statement goes wrong; the record and key that follow must be
        // skipped with it. If the compiler took them up again as statements, they would give
        // errors of their own.
        compile(std::string(head) + " record code pic x(2) qty pic 9(4) end-record key code unique\n"
                "object item type memory record icode pic x(2) end-record key icode\n"
                "define total2 pic 9(4)\n"
                "procedure main\nset total2 = 1\nset icode = 'a'\nend\n");
        // The statements after the bad one use total2 and icode, so a count of exactly 1 also
        // shows that both were declared.
        EXPECT_EQ(errors(), 1) << head << "\n" << diag_text();
        EXPECT_NE(object("item"), 0u) << head;
    }
}

TEST_F(ObjectTest, LikeCopiesAProgramObject)
{
    // compile still returns true although "object c like c" is an error: an ERROR is only
    // reported, whereas the FATAL cases in the tests below make it return false.
    ASSERT_TRUE(compile("object a type memory file 'af' no-field-joins record f pic x(4) g pic 9(4) end-record "
                        "key f\nobject b like a field-joins\nobject c like c\nprocedure main\nend\n"));
    EXPECT_TRUE(said("Defining object as itself - 'c'")) << diag_text();
    uint32_t a = object("a"), b = object("b");
    EXPECT_EQ(record(b), (record_t{{"f", 0}, {"g", 4}}));
    EXPECT_EQ(u24_at(code_at(b), op_object::like), a);
    EXPECT_STREQ(text(u24_at(code_at(b), op_object::file_name)), "af");
    // FIELD-JOINS on b takes back the NO-FIELD-JOINS copied from a, so only the whole-record flag
    // remains.
    EXPECT_EQ(flags(b), op_object::flag_whole_record);
    // The layout is copied but not the storage: each object has a buffer of its own.
    EXPECT_NE(u24_at(code_at(b), op_object::record), u24_at(code_at(a), op_object::record));
    // The key copies share the source's parts; the fields now live in b.
    ASSERT_EQ(keys(b), keys(a));
    // The same offset, not merely equal contents: changing the parts of one key would change the
    // other's as well.
    EXPECT_EQ(u24_at(code_at(u24_at(code_at(b), op_object::first_key)), op_key::first_part),
              u24_at(code_at(u24_at(code_at(a), op_object::first_key)), op_key::first_part));
    uint32_t f = u24_at(code_at(u24_at(code_at(b), op_object::first_field)), op_obj_field::field);
    // The field record is shared by a and b and has a single value place. After LIKE that place is
    // in b's buffer, although the field still counts as part of both objects.
    EXPECT_EQ(u24_at(code_at(f), op_field::value), u24_at(code_at(b), op_object::record));
    EXPECT_TRUE(fld_in_object(f, a));
    EXPECT_TRUE(fld_in_object(f, b));
}

TEST_F(ObjectTest, ADictionaryObjectLoadsItsDescriptionKeysAndFields)
{
    customer_dictionary('I');
    // The program reads by the key field c_no and sets c_name; c_code is never mentioned.
    ASSERT_TRUE(compile("procedure main\nget cust key is 5\nset c_name = 'x'\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t o = object("cust");
    ASSERT_NE(o, 0u);
    EXPECT_EQ(s16_at(code_at(o), op_object::dict_index), 0);
    EXPECT_EQ(u16_at(code_at(o), op_object::dict_object_id), 7);
    EXPECT_EQ(u16_at(code_at(o), op_object::record_size), 16);
    // The dictionary's 'Y' takes effect for this indexed object. The memory object further down
    // has the same 'Y' and gets 0.
    EXPECT_EQ(code_at(o)[op_object::app_lock], 1);
    EXPECT_STREQ(text(u24_at(code_at(o), op_object::file_name)), "custfile");
    EXPECT_EQ(keys(o), (keys_t{{1, {"c_no"}}}));
    // Only what the program uses is attached, and the record is marked so.
    EXPECT_EQ(record(o), (record_t{{"c_no", 0}, {"c_name", 2}}));
    EXPECT_EQ(flags(o), op_object::flag_no_rowid_or_partial);

    // Written records take the whole layout.
    again();
    customer_dictionary('M');
    // An INSERT writes the whole record, so c_code is attached although no statement names it.
    ASSERT_TRUE(compile("procedure main\ninsert cust\nend\n"));
    EXPECT_EQ(record(object("cust")), (record_t{{"c_no", 0}, {"c_name", 2}, {"c_code", 12}}));
    // The mask picks the four bits that the flags test sets together; other bits are not looked at
    // here.
    EXPECT_EQ(flags(object("cust")) & 0x0072, op_object::flag_whole_record);
    EXPECT_EQ(code_at(object("cust"))[op_object::app_lock], 0);

    // A program object of a dictionary object's name is refused.
    again();
    // The dictionary is searched even for an object the program defines itself, so its names are
    // taken.
    customer_dictionary();
    compile("object cust type text record q pic x end-record\nprocedure main\nend\n");
    EXPECT_TRUE(said("ERROR  Object contained in dictionary - 'cust'")) << diag_text();
    // LIKE of a dictionary object takes its description, keys and layout.
    again();
    customer_dictionary();
    ASSERT_TRUE(compile("object mine like cust\nprocedure main\ninsert mine\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_EQ(keys(object("mine")), (keys_t{{1, {"c_no"}}}));
    // INSERT on the copy brings in the whole layout as well, under the program's own name for the
    // object.
    EXPECT_EQ(record(object("mine")).size(), 3u);
}

TEST_F(ObjectTest, DictionaryKeysInOrder)
{
    int d = customer_dictionary();
    // The parts are given by field id, so {3, 2} is c_code then c_name, and the Y in the first
    // place makes c_code descending.
    put_key(d, 7, 2, 0x0003, {3, 2}, "Y ");
    ASSERT_TRUE(compile("procedure main\nget cust first\nend\n"));
    // Bit 0 means the opposite on the two sides: in the dictionary it allows duplicates, in the
    // program it marks a unique key. Bit 1 is carried over. So the dictionary's 0 becomes 1 and
    // its 3 becomes 2; further down, 2 becomes 3.
    EXPECT_EQ(keys(object("cust")), (keys_t{{1, {"c_no"}}, {2, {"c_code desc", "c_name"}}}));

    struct row {
        // Index 0 stands for an object without any key.
        int index, flags;
        std::vector<int> fields;
        const char* message;
    };
    const row rows[] = {
        {0, 0, {}, "FATAL  Can't access key info. for object - 'cust'"},
        {2, 0, {9}, "FATAL  dict_error: keys corrupt in object - 'cust'"},
        {2, 0, {4}, "FATAL  dict_error: key field not in record for object - 'cust'"},
    };
    for (const row& r : rows) {
        again();
        int e = make_dictionary();
        put_object(e, "cust", 7, 16, 'M');
        put_field(e, "c_no", 1, 0x2080, 'N', 2);
        // The field "loose" exists but is not put into the record, which separates the third row
        // from the second, where field 9 does not exist at all.
        put_field(e, "loose", 4, 0x2080, 'N', 2);
        put_record(e, 7, 1, 0);
        if (r.index) {
            // A sound first key comes before the faulty one, so the fault is found while later
            // keys are being read.
            put_key(e, 7, 1, 0, {1});
            put_key(e, 7, r.index, r.flags, r.fields);
        }
        // These faults are fatal: the compile stops instead of going on with a half-known object.
        EXPECT_FALSE(compile("procedure main\nget cust first\nend\n"));
        EXPECT_TRUE(said(r.message)) << r.message << "\n" << diag_text();
    }
    // A database-only index after the normal ones; not before them.
    again();
    d = customer_dictionary();
    // The database-only index follows the normal one, which is the order the compiler accepts. The
    // next case turns the order round.
    put_key(d, 7, 2, 0x0002, {2});
    ASSERT_TRUE(compile("procedure main\nget cust first\nend\n"));
    EXPECT_EQ(keys(object("cust")), (keys_t{{1, {"c_no"}}, {3, {"c_name"}}}));
    again();
    d = make_dictionary();
    put_object(d, "cust", 7, 2, 'M');
    put_field(d, "c_no", 1, 0x2080, 'N', 2);
    put_record(d, 7, 1, 0);
    put_key(d, 7, 1, 0x0002, {1});
    put_key(d, 7, 2, 0, {1});
    EXPECT_FALSE(compile("procedure main\nget cust first\nend\n"));
    EXPECT_TRUE(said("FATAL  dict_err: DB-only index preceeds normal index - 'cust'")) << diag_text();
    // A subscripted key field.
    again();
    d = make_dictionary();
    put_object(d, "cust", 7, 4, 'M');
    // Two occurrences of 2 bytes fill the record size 4 exactly, so the only thing wrong is an
    // array used as a key part.
    put_field(d, "c_no", 1, 0x2080, 'N', 2, 2);
    put_record(d, 7, 1, 0);
    put_key(d, 7, 1, 0, {1});
    EXPECT_FALSE(compile("procedure main\nget cust first\nend\n"));
    EXPECT_TRUE(said("FATAL  dict_error: key field is subscripted in object - 'cust'")) << diag_text();
}

TEST_F(ObjectTest, BrokenDictionaryLayoutsEndTheCompile)
{
    // Each row spoils one thing in a record of c_no (2 bytes) and c_name (10 bytes), which is
    // right with offset 2 and size 12. Offset 3 leaves a gap after c_no, size 13 is one more than
    // 2 + 10, and field id 9 has no definition. The last three rows pair a type word with a type
    // letter that does not fit it.
    struct row {
        int recsize;
        int offset;       // of the second field
        int desc;         // its type word
        char type;
        int field_id;     // its id in the record table
        const char* message;
    };
    const row rows[] = {
        {12, 3, 10, 'A', 2, "dict_err: rec offsets invalid for object cust"},
        {13, 2, 10, 'A', 2, "dict_err: record size wrong for object 'cust'"},
        {12, 2, 10, 'A', 9, "Record info. corrupt for object cust"},
        {12, 2, 0x2081, 'D', 2, "dict_err: definition of field 'c_name' invalid"},
        {12, 2, 0x2080, 'A', 2, "dict_err: definition of field 'c_name' invalid"},
        {12, 2, 10, 'Q', 2, "dict_err: definition of field 'c_name' invalid"},
    };
    for (const row& r : rows) {
        again();
        int d = make_dictionary();
        put_object(d, "cust", 7, r.recsize, 'M');
        put_field(d, "c_no", 1, 0x2080, 'N', 2);
        // The length goes with the type word, so that a row fails for the pairing it tests and not
        // for a wrong length.
        put_field(d, "c_name", 2, r.desc, r.type, r.desc == 10 ? 10 : 2);
        put_record(d, 7, 1, 0);
        put_record(d, 7, r.field_id, r.offset);
        put_key(d, 7, 1, 0, {1});
        // INSERT is used because it needs the whole layout; a partial use would not attach every
        // field.
        EXPECT_FALSE(compile("procedure main\ninsert cust\nend\n")) << r.message;
        EXPECT_TRUE(said(r.message)) << r.message << "\n" << diag_text();
    }
    // Option -c leaves the offsets and the size unchecked.
    again();
    int d = make_dictionary();
    put_object(d, "cust", 7, 20, 'M');
    put_field(d, "c_no", 1, 0x2080, 'N', 2);
    // Doubly wrong for the check: the field starts at 4 instead of 0, and 4 + 2 is not the size
    // 20.
    put_record(d, 7, 1, 4);
    put_key(d, 7, 1, 0, {1});
    compiler().opt.layout_check = false;
    EXPECT_TRUE(compile("procedure main\ninsert cust\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // The dictionary's offset is taken as it stands; the compiler does not move the field to 0.
    EXPECT_EQ(record(object("cust")), (record_t{{"c_no", 4}}));
}

TEST_F(ObjectTest, AFieldOfAnEarlierDictionaryWins)
{
    // Describes c_name in the first dictionary. The second always has it with type word 10 and no
    // column name, so the rows stand for an equal definition, another column name only, and
    // another type word.
    struct row {
        int desc;
        const char* column;
        const char* message;  // "" none
    };
    const row rows[] = {
        {10, "", ""},
        {10, "OTHER", "WARNING  Different column name between dictionaries - 'c_name'"},
        {12, "", "ERROR  Dictionary field definitions are different - 'c_name'"},
    };
    for (const row& r : rows) {
        again();
        // Made first, and so the earlier of the two dictionaries. It holds only the field and no
        // object.
        int user = make_dictionary();
        put_field(user, "c_name", 2, r.desc, 'A', r.desc, 1, r.column);
        int main = customer_dictionary();
        (void)main;
        // INSERT attaches all of cust's fields, which brings the two definitions of c_name
        // together.
        compile("procedure main\ninsert cust\nend\n");
        if (*r.message)
            EXPECT_TRUE(said(r.message)) << diag_text();
        else
            EXPECT_EQ(diag_text(), "") << diag_text();
    }
    // A program field of a dictionary field's name cannot join a record.
    again();
    customer_dictionary();
    // Even an equal definition, the same 10 characters, is refused: the program's field has its
    // own storage and cannot also lie in the record.
    compile("define c_name pic x(10)\nprocedure main\ninsert cust\nend\n");
    EXPECT_TRUE(said("ERROR  Defined field is present in Object/s - 'c_name'")) << diag_text();
}

// Objects are found by name over their first 30 characters and chained in
// the order they are made, defined or loaded from the dictionary; a name
// defined twice is reported and its first object kept.
TEST_F(ObjectTest, ObjectsAreFoundByNameAndChainedInTheirOrder)
{
    customer_dictionary();
    // The name is 4 characters longer than what is kept of it. The INSERT below uses a third
    // spelling, the 30 characters and "zz", which must reach the same object.
    const std::string long_name(34, 'o'), kept(30, 'o');
    ASSERT_TRUE(compile("object " + long_name + " type memory file 'lf' record lf pic x(4) end-record key lf\n"
                        "object a type memory file 'af' record af pic x(4) end-record key af\n"
                        "object a type memory file 'ag' record ag pic x(4) end-record key ag\n"
                        "procedure main\ninsert cust\ninsert " + kept + "zz\ninsert a\nend\n"));
    EXPECT_TRUE(said("Object already defined or referenced - 'a'")) << diag_text();
    // The duplicate "a" is the only error, so the cut names and the INSERTs through them passed
    // without one.
    EXPECT_EQ(errors(), 1) << diag_text();
    std::vector<std::string> chain;
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(code_at(o), op_object::next))
        chain.push_back(text(u24_at(code_at(o), op_object::name)));
    // The dictionary's object comes last because it is loaded only when the procedure first uses
    // it. The name in the record is the cut one, and the second "a" left no entry.
    EXPECT_EQ(chain, (std::vector<std::string>{kept, "a", "cust"}));
    EXPECT_EQ(object(long_name.c_str()), u24_at(code_at(0), op_table_header::first_object));
    EXPECT_EQ(object((kept + "x").c_str()), object(kept.c_str()));
    // The file name shows which of the two definitions was kept.
    EXPECT_STREQ(text(u24_at(code_at(object("a")), op_object::file_name)), "af");
    // The refused duplicate used up no number: the objects are 0, 1 and 2.
    EXPECT_EQ(u16_at(code_at(object("cust")), op_object::object_number), 2);
    EXPECT_EQ(object("nothing"), 0u);
}

TEST_F(ObjectTest, AnUnknownObjectIsReportedOnce)
{
    // The same unknown name stands in two statements. Each gives one error on its own line, so the
    // total is 2: the first report neither silences the second nor brings further errors after it.
    compile("procedure main\ninsert nothing\nget nothing first\nend\n");
    EXPECT_TRUE(said("line 2: ERROR  Object not defined in dictionary - 'nothing'")) << diag_text();
    EXPECT_TRUE(said("line 3: ERROR  Object not defined in dictionary - 'nothing'")) << diag_text();
    EXPECT_EQ(errors(), 2) << diag_text();
}

}  // namespace
}  // namespace quo::testing
