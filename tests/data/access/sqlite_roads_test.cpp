// The embedded database's two roads: SQLite's C interface (the default)
// and the SQLite ODBC driver (the same file as a data source). Both store
// what the method writes alike and read the same records from values other
// programs stored in its columns, and a scan on either sees the table as it
// was when its statement ran.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_text.h"
#include "other_session.h"
#include "rdbms_fixtures.h"

namespace quo {
namespace {

enum class road { native, driver };

uint16_t number(int digits, int decimals = 0, bool is_signed = true)
{
    return make_type_word(tw_integer, digits, decimals, is_signed);
}

struct sqlite_roads : ::testing::Test {
    std::string root, driver, file = "/data/roads/items";
    std::string table;
    test::definition def;
    std::vector<std::pair<std::string, std::string>> saved;

    void SetUp() override
    {
        for (const char* n : {"QUOLAN", "QUODATABASE", "ODBCINI"})
            saved.emplace_back(n, platform::env_or_empty(n));
        if (test::sqlite_driver_leak_checked)
            GTEST_SKIP() << "the SQLite ODBC driver leaves its settings allocated when it is unloaded";
        driver = find_sqlite_driver();
        if (driver.empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        if (driver.front() == '{')
            driver = driver.substr(1, driver.size() - 2);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = test::scratch_dir(("sqlite-roads-" + test).c_str());
        std::filesystem::create_directories(root + "/data");
        platform::set_env("QUOLAN", root.c_str());
        reset_install_roots();
        std::ofstream(root + "/odbc.ini") << "[quolite]\nDriver=" << driver << "\nDatabase=" << root
                                          << "/data/quolan.db\nTimeout=1\n";
        platform::set_env("ODBCINI", (root + "/odbc.ini").c_str());
        // A whole number key, a whole number, an amount, a date, a date and
        // time, a time of day and a text.
        test::build(def, 'I',
                    {{"id", int16_t(number(8)), 'N', 1, 0, 0},
                     {"whole", int16_t(number(9)), 'N', 1, 0, 0},
                     {"money", int16_t(number(9, 2)), 'N', 1, 0, 0},
                     {"day", int16_t(number(5, 0, false)), 'D', 1, 0, 0},
                     {"at", int16_t(number(10, 0)), 'J', 1, 0, 0},
                     {"clock", int16_t(number(6, 0, false)), 'T', 1, 0, 0},
                     {"name", 12, 'A', 1, 0, 0}},
                    {test::key_of({"id"})}, file.c_str());
        ASSERT_NE(def.buf, nullptr);
        use(road::native);
        const int h = io(am_open, amf::create, 0, const_cast<char*>(file.c_str()), -1);
        ASSERT_GE(h, 0) << iserrno << " " << odbc().last_message;
        ASSERT_TRUE(odbc().native);
        io(am_close, 0, 0, nullptr, h);
        table = unquoted_name(get_table_name(file.c_str(), 0));
    }
    void TearDown() override
    {
        reset_rdbms_state();
        reset_odbc_state();
        for (auto& [n, v] : saved)
            v.empty() ? platform::unset_env(n.c_str()) : platform::set_env(n.c_str(), v.c_str());
        reset_install_roots();
    }

    void use(road r)
    {
        reset_rdbms_state();
        reset_odbc_state();
        if (r == road::native)
            platform::unset_env("QUODATABASE");
        else
            platform::set_env("QUODATABASE", "odbc.quolite");
        ASSERT_EQ(odbc_connect(nullptr), 0) << odbc().last_message;
        ASSERT_EQ(odbc().native, r == road::native);
    }
    int io(int op, uint32_t flags, int keyno, void* buf, int handle)
    {
        return test::io_def(def, op, flags, keyno, buf, handle);
    }
    std::vector<uint8_t> record(int id, int whole, double money, int day, int at, int clock, const char* name)
    {
        std::vector<uint8_t> r(size_t(def.reclen()), ' ');
        store_field_number(id, number(8), r.data() + def.offset(0));
        store_field_number(whole, number(9), r.data() + def.offset(1));
        store_field_number(money, number(9, 2), r.data() + def.offset(2));
        store_field_number(day, number(5, 0, false), r.data() + def.offset(3));
        store_field_number(at, number(10, 0), r.data() + def.offset(4));
        store_field_number(clock, number(6, 0, false), r.data() + def.offset(5));
        std::memcpy(r.data() + def.offset(6), name, std::strlen(name));
        return r;
    }
    // Every read of the table in key order on a road: the record in hex, or
    // the read's error.
    std::vector<std::string> read_all(road r)
    {
        use(r);
        std::vector<std::string> out;
        const int h = io(am_open, 0, 0, const_cast<char*>(file.c_str()), -1);
        if (h < 0)
            return {"open " + std::to_string(iserrno)};
        std::vector<uint8_t> rec(size_t(def.reclen()));
        for (int rc = io(am_start, amf::first, 1, rec.data(), h); rc == 0 || iserrno != 110;) {
            rc = io(am_read, amf::next, 1, rec.data(), h);
            if (rc < 0 && iserrno == 110)
                break;
            static const char hex[] = "0123456789abcdef";
            std::string line = rc < 0 ? "error " + std::to_string(iserrno) + " " : "";
            for (uint8_t b : rec)
                line += {hex[b >> 4], hex[b & 15]};
            out.push_back(line);
        }
        io(am_close, 0, 0, nullptr, h);
        return out;
    }
    // SQL run on the file through SQLite itself; its rows as "a|b|..." lines.
    std::vector<std::string> sql(const std::string& text)
    {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        sqlite3_open((root + "/data/quolan.db").c_str(), &db);
        sqlite3_exec(
            db, text.c_str(),
            [](void* out, int n, char** values, char**) {
                std::string line;
                for (int i = 0; i < n; ++i)
                    line += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
                static_cast<std::vector<std::string>*>(out)->push_back(line);
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(sqlite_roads, the_same_record_is_stored_alike_on_both_roads)
{
    for (road r : {road::native, road::driver}) {
        use(r);
        const int h = io(am_open, 0, 0, const_cast<char*>(file.c_str()), -1);
        ASSERT_GE(h, 0);
        auto rec = record(r == road::native ? 1 : 2, -42, 1234.56, 45000, 1700000000, 3723, "caf\xe9 noir");
        ASSERT_EQ(io(am_write, 0, 0, rec.data(), h), 0) << odbc().last_message;
        rec = record(r == road::native ? 3 : 4, 0, -0.01, 0, 0, 0, "");
        ASSERT_EQ(io(am_write, 0, 0, rec.data(), h), 0);
        io(am_close, 0, 0, nullptr, h);
    }
    const std::string columns = "quote(whole), quote(money), quote(day), quote(\"at\"), quote(clock), quote(name)";
    const auto stored = sql("select " + columns + " from \"" + table + "\" order by id");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_EQ(stored[2], stored[3]);
    EXPECT_EQ(stored[0], "-42|1234.56|'2023-03-17'|'2023-11-14 22:13:20.000'|'1900-01-01 01:02:03.000'|'café noir'");
    const auto native = read_all(road::native);
    EXPECT_EQ(native, read_all(road::driver));
    ASSERT_EQ(native.size(), 4u);
}

// Values the method never writes: texts in number and date columns, reals
// in whole-number columns, blobs, dates and times in other forms, values
// that are no dates, NULLs. Each reads as the driver reads it (a number
// from a text's digits, NULL where the text has none or is no valid date).
// A time of hours and minutes alone is not among them: the driver leaves
// its seconds at what the column's buffer held from an earlier row (the
// native road reads 0).
TEST_F(sqlite_roads, values_other_programs_stored_read_as_the_driver_reads_them)
{
    const std::vector<std::string> rows = {
        "42, 12.34, '2024-01-05', '2024-01-05 10:11:12.000', '1900-01-01 10:11:12.000', 'abc'",
        "'12abc', '1.5x', '2024/1/5', '2024-01-05T10:11:12Z', '10:11:12', 12",
        "3.7, 'abc', '', 'garbage', '24:00:00', NULL",
        "1e30, 123456.125, 20240105, 2460000.5, ' 2024-01-05 10:11:59', 'caf\xc3\xa9'",
        "NULL, NULL, NULL, NULL, NULL, 'abcdefghijklmnopqrstuvwxyz'",
        "' 5', '  2.5 ', '1899-12-31', '1850-01-01 00:00:00', '2024-01-05 25:00:00', ''",
        "x'3132', 9223372036854775807, 'abc', '12/31/1999 10:11:12 PM', '2024-01-05 10:11:12 AM', x'414243'",
        "'0x10', '.5', '01/05/2024', '20240105101112', '7:8:9 pm', 'x'",
        "'010', '-0', '02/30/2024', '2024-02-29 23:59:59.999', '2023-02-29 00:00:00', 3.25",
        "-0.5, -7, '2079-06-07', '2079-06-06 23:59:59', '10:11', ' lead'",
        "'-', '1e3', 'x2024-01-05', '10:11:12 2024-01-05', '2024-01-05 10:60:00', '  '",
        "'9999999999999999999', '-12.9', '2024-02-29', '2024-13-01 00:00:00', '12:00:00 am', 'tab\there'",
    };
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(sql("insert into \"" + table + "\" (id, whole, money, day, \"at\", clock, name) values (" +
                        std::to_string(i + 1) + ", " + rows[i] + ")")
                        .empty());
    ASSERT_EQ(sql("select count(*) from \"" + table + "\"").at(0), std::to_string(rows.size()));
    const auto native = read_all(road::native);
    const auto through_driver = read_all(road::driver);
    ASSERT_EQ(native.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(native[i], through_driver.at(i)) << "row " << i + 1 << ": " << rows[i];
}

// A scan on either road gives the rows its statement found when it ran,
// whatever the program writes meanwhile; a lock taken while another session
// has committed since the scan's statement ran waits for nobody.
TEST_F(sqlite_roads, a_scan_goes_on_as_its_statement_found_the_table)
{
    std::vector<std::vector<std::string>> seen;
    for (road r : {road::native, road::driver}) {
        sql("delete from \"" + table + "\"");
        for (int i = 1; i <= 40; i += 2)
            sql("insert into \"" + table + "\" (id, whole, name) values (" + std::to_string(i) + ", 0, 'old')");
        use(r);
        const int h = io(am_open, 0, 0, const_cast<char*>(file.c_str()), -1);
        ASSERT_GE(h, 0);
        std::vector<uint8_t> rec(size_t(def.reclen()));
        std::vector<std::string> ids;
        ASSERT_EQ(io(am_start, amf::first, 1, rec.data(), h), 0);
        for (int n = 0; io(am_read, amf::next, 1, rec.data(), h) == 0; ++n) {
            double id;
            load_field_number(rec.data() + def.offset(0), number(8), &id);
            ids.push_back(std::to_string(int(id)));
            if (n == 2) {
                // Rows ahead of the scan, written by the program.
                for (int k : {8, 10, 12}) {
                    auto w = record(k, 1, 0, 0, 0, 0, "new");
                    ASSERT_EQ(io(am_write, 0, 0, w.data(), h), 0);
                }
                // Another session commits, then the program locks a row.
                test::other_session other("DRIVER=" + driver + ";Database=" + root + "/data/quolan.db");
                ASSERT_TRUE(other.ok);
                ASSERT_TRUE(other.exec("insert into \"" + table + "\" (id, whole, name) values (14, 2, 'other')"));
                ASSERT_EQ(io(am_read, amf::current | amf::lock, 1, rec.data(), h), 0) << iserrno;
                ASSERT_EQ(io(am_release, 0, 0, nullptr, h), 0);
            }
        }
        EXPECT_EQ(iserrno, 110);
        io(am_close, 0, 0, nullptr, h);
        seen.push_back(ids);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_GE(seen[0].size(), 20u);
}

}  // namespace
}  // namespace quo
