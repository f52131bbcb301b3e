// Compiling against data dictionaries whose eight tables stand on memory
// files, as the data layer's tests keep them: each dictionary a scratch
// location, opened in the order made, with rows put into its tables.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "compile_fixture.h"
#include "data/access/am.h"
#include "data/access/memfile.h"
#include "data/dictionary.h"

namespace quo::testing {

inline int tables_on_memory_files(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys,
                                  int keyno, const uint8_t* def, intptr_t extra)
{
    return mem_file_io(op, flags, handle, buffer, reclen, keys, keyno, def, extra);
}

// The offset of a column of a dictionary table, from its definition.
inline int dict_table_column(dict_table table, const char* name)
{
    const uint8_t* def = dict_definition(table);
    for (uint32_t l = u24_at(def, op_object::first_field); l; l = u24_at(def + l, op_obj_field::next_of_object))
        if (!std::strcmp(reinterpret_cast<const char*>(def + u24_at(def + u24_at(def + l, op_obj_field::field), op_field::name)), name))
            return u16_at(def + l, op_obj_field::offset);
    ADD_FAILURE() << name;
    return 0;
}

// One row of a dictionary table, filled column by column.
class dict_row {
public:
    explicit dict_row(dict_table table) : table_(table), bytes_(size_t(dict_record_size(table)), 0) {}
    dict_row& text(const char* column, const std::string& value)
    {
        std::memcpy(bytes_.data() + dict_table_column(table_, column), value.data(), value.size());
        return *this;
    }
    dict_row& number(const char* column, int value, int element = 0)
    {
        put_be16(bytes_.data() + dict_table_column(table_, column) + 2 * element, value);
        return *this;
    }
    dict_table table() const { return table_; }
    uint8_t* data() { return bytes_.data(); }

private:
    dict_table table_;
    std::vector<uint8_t> bytes_;
};

class DictionaryCompileTest : public CompileTest {
protected:
    std::vector<std::string> locations;

    void SetUp() override
    {
        CompileTest::SetUp();
        set_am_driver('I', tables_on_memory_files);
    }
    void TearDown() override
    {
        reset_dictionaries();
        close_mem_files(1);
        set_am_driver('I', nullptr);
        for (const std::string& l : locations)
            std::filesystem::remove_all(l);
        locations.clear();
        CompileTest::TearDown();
    }

    // A fresh start inside a test: dictionaries closed, compiler state reset.
    void again()
    {
        TearDown();
        SetUp();
    }

    // A new empty dictionary, opened after the ones made before; its index.
    int make_dictionary()
    {
        std::string location = std::string(QUO_BINARY_DIR) + "/test-scratch/compiler-dict-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                               std::to_string(locations.size()) + "/";
        std::filesystem::remove_all(location);
        std::filesystem::create_directories(location);
        for (int t = 0; t < dict_table_count; ++t) {
            std::string name = location + dict_letters(dict_table(t)) + "4";
            int h = mem_file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)), 0);
            EXPECT_GE(h, 0);
            mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
        }
        EXPECT_EQ(open_dictionary(location.c_str(), 1), 0);
        locations.push_back(location);
        return int(locations.size()) - 1;
    }

    void put(int dictionary, dict_row row)
    {
        std::string file = locations[size_t(dictionary)] + dict_letters(row.table()) + "4";
        uint8_t* def = dict_definition(row.table());
        int h = mem_file_io(am_open, 0, 0, file.data(), 0, nullptr, 0, def, 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(mem_file_io(am_write, 0, h, row.data(), 0, nullptr, 0, def, 0), 0);
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    }

    // The rows of the four tables an object's description is made of.
    void put_object(int d, const char* name, int id, int recsize, char type, const char* file = "", char filler = ' ')
    {
        put(d, dict_row(dict_object_table)
                   .text("obj_name", name)
                   .number("obj_id", id)
                   .number("obj_recsize", recsize)
                   .text("obj_file", file)
                   .text("obj_type", std::string(1, type))
                   .text("obj_version", " ")
                   .text("obj_filler1", std::string(1, filler)));
    }
    void put_field(int d, const char* name, int id, int desc, char type, int size, int occurs = 1, const char* column = "")
    {
        put(d, dict_row(dict_field_table)
                   .text("fld_name", name)
                   .number("fld_id", id)
                   .number("fld_desc", desc)
                   .text("fld_type", std::string(1, type))
                   .number("fld_size", size)
                   .number("fld_occurs", occurs)
                   .text("fld_col_name", column));
    }
    void put_record(int d, int object, int field, int offset)
    {
        put(d, dict_row(dict_record_table).number("obj_id", object).number("fld_id", field).number("rec_offset", offset));
    }
    // key_flags: 1 duplicates allowed, 2 database-only, 4 compressed.
    void put_key(int d, int object, int index, int flags, std::vector<int> fields, const std::string& desc = "")
    {
        dict_row row(dict_key_table);
        row.number("obj_id", object).number("index_no", index).number("key_flags", flags).number("num_fields",
                                                                                              int(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
            row.number("k_fld_id", fields[i], int(i));
        row.text("k_desc_flag", desc);
        put(d, row);
    }
};

}  // namespace quo::testing
