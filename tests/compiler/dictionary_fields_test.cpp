// Fields a program takes from the data dictionary: a name no DEFINE made is
// looked up in the open dictionaries; LIKE copies a dictionary field; a
// DEFINE of a dictionary field's name is warned about. The dictionary's
// tables stand on memory files here, as the data layer's tests keep them.
#include <cstring>
#include <filesystem>

#include "base/fatal.h"
#include "compile_fixture.h"
#include "dictionary_fixture.h"
#include "compiler/fields.h"
#include "data/access/am.h"
#include "data/access/memfile.h"
#include "data/dictionary.h"

namespace quo::testing {
namespace {

// Builds one dictionary on memory files, compiles small programs against it and reads the
// resulting field records back from the code area. The fixture creates the tables, writes two
// field rows directly and only then opens the dictionary. Each test compiles, finds records by
// name through global() and checks them against the numbers in those rows. The driver slot 'I',
// the memory files and the open dictionaries outlive a single test object, so teardown has to undo
// them.
int column(dict_table table, const char* name) { return dict_table_column(table, name); }

class DictionaryFieldTest : public CompileTest {
protected:
    std::string location;

    void SetUp() override
    {
        CompileTest::SetUp();
        location = std::string(QUO_BINARY_DIR) + "/test-scratch/compiler-dict/";
        std::filesystem::remove_all(location);
        std::filesystem::create_directories(location);
        set_am_driver('I', tables_on_memory_files);
        for (int t = 0; t < dict_table_count; ++t) {
            // A table's file is its letters plus "4", which is how add_field can reopen the field
            // table as "F4" without the create flag.
            std::string name = location + dict_letters(dict_table(t)) + "4";
            int h = mem_file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)), 0);
            ASSERT_GE(h, 0);
            mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
        }
        add_field("cust_no", 17, 0x20A0, 'N', 1, "", 0);
        add_field("cust_name", 18, 20, 'A', 1, "CNAME", 1);
        // The dictionary is opened last, when its tables exist and both rows are written.
        ASSERT_EQ(open_dictionary(location.c_str(), 1), 0);
    }
    void TearDown() override
    {
        // Dictionaries go first, while their driver and files are still there; the driver slot is
        // cleared after the files are closed.
        reset_dictionaries();
        close_mem_files(1);
        set_am_driver('I', nullptr);
        std::filesystem::remove_all(location);
        CompileTest::TearDown();
    }

    void add_field(const char* name, int id, int desc, char type, int occurs, const char* col, int flags)
    {
        // The record starts zeroed because names are copied without a terminator: a name shorter
        // than its column ends at the zero fill. Numbers go in as big-endian 16-bit values.
        std::vector<uint8_t> r(size_t(dict_record_size(dict_field_table)), 0);
        std::memcpy(r.data() + column(dict_field_table, "fld_name"), name, std::strlen(name));
        put_be16(r.data() + column(dict_field_table, "fld_id"), id);
        put_be16(r.data() + column(dict_field_table, "fld_desc"), desc);
        r[column(dict_field_table, "fld_type")] = uint8_t(type);
        put_be16(r.data() + column(dict_field_table, "fld_occurs"), occurs);
        std::memcpy(r.data() + column(dict_field_table, "fld_col_name"), col, std::strlen(col));
        put_be16(r.data() + column(dict_field_table, "fld_flags"), flags);
        std::string file = location + "F4";
        int h = mem_file_io(am_open, 0, 0, file.data(), 0, nullptr, 0, dict_definition(dict_field_table), 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(mem_file_io(am_write, 0, h, r.data(), 0, nullptr, 0, dict_definition(dict_field_table), 0), 0);
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    }

    uint32_t global(const char* name) const
    {
        // Follows the field chain from the table header; links are 24-bit offsets and 0 ends the
        // chain. Offset 0 is the header itself, so returning 0 can mean "no such field".
        for (uint32_t f = u24_at(code(), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next))
            if (!std::strcmp(reinterpret_cast<const char*>(code_at(u24_at(code_at(f), op_field::name))), name))
                return f;
        return 0;
    }
};

TEST_F(DictionaryFieldTest, UsedWithoutDefine)
{
    // compile() returns true although 'missing' is reported, so its result does not mean the
    // program was free of errors.
    ASSERT_TRUE(compile("procedure main\nset cust_no = 5\nset cust_name = 'abc'\nset missing = 1\nend\n"));
    EXPECT_NE(diag_text().find("Field not defined - 'missing'"), std::string::npos) << diag_text();
    uint32_t no = global("cust_no");
    uint32_t name = global("cust_name");
    ASSERT_NE(no, 0u);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(u16_at(code_at(no), op_field::type_word), 0x20A0);
    EXPECT_EQ(code_at(no)[op_field::type_letter], 'N');
    EXPECT_EQ(u16_at(code_at(no), op_field::dict_id), 17);
    // Origin 0 goes with the one open dictionary; a field the program DEFINEs itself has -1, as
    // the next test shows.
    EXPECT_EQ(s16_at(code_at(no), op_field::origin), 0);
    EXPECT_EQ(u16_at(code_at(no), op_field::element_size), 4);
    EXPECT_EQ(u16_at(code_at(name), op_field::flags), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(code_at(u24_at(code_at(name), op_field::column_name))), "CNAME");
}

TEST_F(DictionaryFieldTest, LikeAndDefineOfADictionaryName)
{
    ASSERT_TRUE(compile("define mine like cust_name\ndefine cust_no pic 9\nprocedure main\nset mine = 'x'\nend\n"));
    EXPECT_NE(diag_text().find("WARNING  Defined field is present in Object/s - 'cust_no'"), std::string::npos)
        << diag_text();
    uint32_t mine = global("mine");
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(u16_at(code_at(mine), op_field::type_word), 20);
    EXPECT_EQ(code_at(mine)[op_field::type_letter], 'A');
    // LIKE carries over the dictionary id, 18, and notes the source in like_origin, while origin
    // stays -1 because the field belongs to the program.
    EXPECT_EQ(u16_at(code_at(mine), op_field::dict_id), 18);
    EXPECT_EQ(s16_at(code_at(mine), op_field::like_origin), 0);
    EXPECT_EQ(s16_at(code_at(mine), op_field::origin), -1);
}

TEST_F(DictionaryFieldTest, DrillBackTextSpeaksOfTheProgramsName)
{
    std::vector<uint8_t> d(size_t(dict_record_size(dict_doc_table)), 0);
    put_be16(d.data() + column(dict_doc_table, "doc_type"), 5);
    // Id 18 is cust_name's, which ties this line of text to that field.
    put_be16(d.data() + column(dict_doc_table, "doc_id"), 18);
    const char* line = "show %cust_name% and %other%";
    std::memcpy(d.data() + column(dict_doc_table, "doc_line"), line, std::strlen(line));
    std::string file = location + "D4";
    int h = mem_file_io(am_open, 0, 0, file.data(), 0, nullptr, 0, dict_definition(dict_doc_table), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(mem_file_io(am_write, 0, h, d.data(), 0, nullptr, 0, dict_definition(dict_doc_table), 0), 0);
    mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);

    ASSERT_TRUE(compile("define mine like cust_name\ndefine plain pic x(3)\nprocedure main\nend\n"));
    // Only the copied field's own name is replaced: %cust_name% becomes %mine%, while %other%
    // stays. The field 'plain' has no dictionary field behind it, so its offset remains 0.
    default_drill_back(global("mine"));
    default_drill_back(global("plain"));
    EXPECT_STREQ(reinterpret_cast<const char*>(code_at(u24_at(code_at(global("mine")), op_field::drill_back))),
                 "show %mine% and %other%");
    EXPECT_EQ(u24_at(code_at(global("plain")), op_field::drill_back), 0u);
}

TEST_F(DictionaryFieldTest, StorageAtTheEndOfTheProgram)
{
    ASSERT_TRUE(compile("procedure main\nset cust_no = 5\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // A field that came in by use alone must still have been given storage when the compile ends.
    EXPECT_NE(u24_at(code_at(global("cust_no")), op_field::value), 0u);
}

}  // namespace
}  // namespace quo::testing
