// The dictionaries on the embedded database: their eight tables are
// relational tables of the installation's SQLite file, reached through the
// relational method as every program reaches them.
#include "data/dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "platform/env.h"

namespace quo {
namespace {

struct ended {
    int status;
};

struct dictionary_on_sqlite : ::testing::Test {
    std::string root;
    std::string location;
    void SetUp() override
    {
        if (find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        root = std::string(QUO_BINARY_DIR) + "/test-scratch/dict-sqlite-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        platform::set_env("QUOLAN", root.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        reset_rdbms_state();
        reset_odbc_state();
        hooks().terminate = [](int status) { throw ended{status}; };
        hooks().show_message = [](const char*) {};
        location = root + "dicts/main/";
    }
    void TearDown() override
    {
        reset_dictionaries();
        reset_rdbms_state();
        reset_odbc_state();
        hooks() = fatal_hooks{};
        platform::unset_env("QUOLAN");
        reset_install_roots();
    }
    void make_tables()
    {
        for (int t = 0; t < dict_table_count; ++t) {
            std::string name = location + dict_letters(dict_table(t)) + "4";
            int h = file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)));
            ASSERT_GE(h, 0) << name << " " << iserrno;
            file_io(am_close, 0, h, nullptr, 0, nullptr, 0, dict_definition(dict_table(t)));
        }
    }
    void add_object(const char* name, int id)
    {
        std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), ' ');
        std::memcpy(r.data(), name, std::strlen(name));
        put_be16(r.data() + 30, id);
        std::string file = location + "O4";
        uint8_t* def = dict_definition(dict_object_table);
        int h = file_io(am_open, 0, 0, file.data(), 0, nullptr, 0, def);
        ASSERT_GE(h, 0) << iserrno;
        ASSERT_EQ(file_io(am_write, 0, h, r.data(), 0, nullptr, 0, def), 0) << iserrno;
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
    }
};

TEST_F(dictionary_on_sqlite, opens_and_finds_objects_in_the_installation_database)
{
    make_tables();
    add_object("customer", 17);
    add_object("invoice", 18);
    ASSERT_EQ(open_dictionary(location.c_str(), 1), 0);
    EXPECT_TRUE(std::filesystem::exists(root + "data/quolan.db"));
    std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), ' ');
    std::memcpy(r.data(), "invoice", 7);
    ASSERT_EQ(find_dict_object(-1, r.data(), 1), 0) << iserrno;
    EXPECT_EQ(get_be16(r.data() + 30), 18);
    std::memcpy(r.data(), "nothing", 7);
    EXPECT_EQ(find_dict_object(-1, r.data(), 1), -1);
}

TEST_F(dictionary_on_sqlite, a_missing_dictionary_is_reported)
{
    dictionaries().quiet = true;
    EXPECT_EQ(open_dictionary(location.c_str(), 1), -1);
    EXPECT_EQ(dictionaries().count, 0);
}

// A dictionary made by an SQL script, as docs/dictionary.md makes one: the
// demo's script, its tables named after the location "dict/". Columns
// named otherwise than the tables' definitions end the open with the
// names the table lacks (SQLite would read each as a text of its name, and
// the dictionary as an empty one); a script's own index names and column
// order are its own affair.
TEST_F(dictionary_on_sqlite, a_script_made_dictionary_needs_the_tables_own_column_names)
{
    location = root + "dict/";
    const std::string db = root + "data/quolan.db";
    const std::string script = std::string(QUO_SOURCE_DIR) + "/tests/programs/demo/dictionary.sql";
    std::filesystem::create_directories(root + "data");
    struct bad_table {
        const char* change;   // SQL run on the script's dictionary
        int mask;
        const char* message;  // "" when the open succeeds
    };
    static std::string shown;
    hooks().show_message = [](const char* text) { shown = text; };
    for (const bad_table& c : std::vector<bad_table>{
             {"", dict_mask::standard, ""},
             {"alter table dict_o4 rename column obj_name to name; alter table dict_o4 rename column obj_id to id;",
              dict_mask::standard, "Dictionary table dict_o4 ('%sO4') lacks the columns obj_name, obj_id"},
             {"alter table dict_f4 rename column fld_col_name to column_name;", dict_mask::standard,
              "Dictionary table dict_f4 ('%sF4') lacks the columns fld_col_name"},
             // A relation table is looked at only where the program opens it.
             {"alter table dict_po4 rename column prog_flags to flags;", dict_mask::standard, ""},
             {"alter table dict_po4 rename column prog_flags to flags;", dict_mask::standard | dict_mask::prog_obj,
              "Dictionary table dict_po4 ('%sPO4') lacks the columns prog_flags"},
         }) {
        reset_dictionaries();
        reset_rdbms_state();
        reset_odbc_state();
        const std::string make = "sqlite3 '" + db + "' < '" + script + "' && sqlite3 '" + db + "' '" + c.change + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << c.change;
        dictionaries().mask = c.mask;
        shown.clear();
        int status = 0;
        // Another definition's image current, as in a tool that reopens
        // the dictionary after building an object's definition.
        std::vector<uint8_t> other(4096, 0xEE);
        current_image() = {other.data(), other.data()};
        try {
            EXPECT_EQ(open_dictionary(location.c_str(), 1), 0) << c.change;
        } catch (const ended& e) {
            status = e.status;
        }
        current_image() = {};
        char want[256];
        std::snprintf(want, sizeof want, c.message, location.c_str());
        EXPECT_EQ(shown, want) << c.change;
        EXPECT_EQ(status, *c.message ? -1 : 0) << c.change;
        if (!*c.message) {
            std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), 0);
            std::memcpy(r.data(), "order_line", 10);
            ASSERT_EQ(find_dict_object(-1, r.data(), 1), 0) << iserrno;
            EXPECT_EQ(get_be16(r.data() + 30), 3);
        }
    }
}

}  // namespace
}  // namespace quo
