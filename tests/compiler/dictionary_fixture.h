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
#include "data/dictionary_rows.h"

namespace quo::testing {

inline int tables_on_memory_files(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys,
                                  int keyno, const uint8_t* def, intptr_t extra)
{
    return mem_file_io(op, flags, handle, buffer, reclen, keys, keyno, def, extra);
}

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
        put(d, object_row(name, id, recsize, type, file, filler));
    }
    void put_field(int d, const char* name, int id, int desc, char type, int size, int occurs = 1, const char* column = "")
    {
        put(d, field_row(name, id, desc, type, size, occurs, column));
    }
    void put_record(int d, int object, int field, int offset) { put(d, record_row(object, field, offset)); }
    void put_key(int d, int object, int index, int flags, std::vector<int> fields, const std::string& desc = "")
    {
        put(d, key_row(object, index, flags, fields, desc));
    }
};

}  // namespace quo::testing
