// The relational method against real databases: the embedded SQLite
// database (through SQLite's C interface), the same file through the SQLite
// ODBC driver as a data source, and a PostgreSQL server when
// scripts/with-postgres.sh (or a developer's own settings) gives one. Every
// test runs on all three.
#include "data/access/rdbms_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "base/bytes.h"
#include "base/settings.h"
#include "data/access/am_support.h"
#include "data/access/memfile.h"
#include "data/access/odbc.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "other_session.h"
#include "postgres_source.h"
#include "rdbms_fixtures.h"

namespace quo {
namespace {

enum class backend { sqlite, sqlite_odbc, postgres };

std::string env(const char* name) { return platform::env_or_empty(name); }

bool postgres_configured() { return !env("QUO_TEST_PGSOCKET").empty() && !env("QUO_TEST_PGPORT").empty(); }

uint16_t number(int digits, int decimals = 0, bool is_signed = true)
{
    return make_type_word(tw_integer, digits, decimals, is_signed);
}

struct item {
    std::string code;
    int grp = 0;
    int seq = 0;
    std::string name{};
    double amount = 0;
    int due = 0;
    bool operator==(const item&) const = default;
};

std::ostream& operator<<(std::ostream& o, const item& i)
{
    return o << "{" << i.code << "," << i.grp << "," << i.seq << "," << i.name << "," << i.amount << "," << i.due << "}";
}

// Records: code char(8), grp 2-byte integer, seq 4-byte integer, name
// text(40), amount with 2 decimals, due date. Keys: 1 code unique, 2 grp
// and seq with duplicates, 3 name descending with duplicates.
struct rdbms_live : ::testing::TestWithParam<backend> {
    std::string root;
    std::string owner;
    std::string file;
    std::string table;  // as the database's client names it
    test::definition def;
    std::vector<std::string> saved_env_names{"QUOLAN", "QUODATABASE", "ODBCINI", "QUOMAXROWARRAY", "QUOMINROWARRAY"};
    std::vector<std::pair<std::string, std::string>> saved_env;
    int h = -1;

    void SetUp() override
    {
        for (auto& n : saved_env_names)
            saved_env.push_back({n, env(n.c_str())});
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        owner.clear();
        for (char c : name)
            if (std::isalnum(static_cast<unsigned char>(c)))
                owner += char(std::tolower(static_cast<unsigned char>(c)));
        owner = (GetParam() == backend::sqlite ? "s" : GetParam() == backend::sqlite_odbc ? "o" : "p") +
                owner.substr(0, 40);
        root = test::scratch_dir(("rdbms-" + owner).c_str());
        platform::set_env("QUOLAN", root.c_str());
        platform::unset_env("QUOMAXROWARRAY");
        platform::unset_env("QUOMINROWARRAY");
        reset_install_roots();
        if (GetParam() == backend::postgres) {
            if (!postgres_configured())
                GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh "
                                "(as .ci/run does) to include them";
            std::string ini = root + "/odbc.ini";
            std::ofstream(ini) << "[quotest]\nDriver=" << postgres_driver() << "\nServername="
                               << env("QUO_TEST_PGSOCKET") << "\nPort=" << env("QUO_TEST_PGPORT")
                               << "\nDatabase=" << env("QUO_TEST_PGDATABASE") << "\nUsername=" << env("QUO_TEST_PGUSER")
                               << "\n";
            platform::set_env("ODBCINI", ini.c_str());
            platform::set_env("QUODATABASE", "odbc.quotest");
        } else if (GetParam() == backend::sqlite_odbc) {
            if (test::sqlite_driver_leak_checked)
                GTEST_SKIP() << "the SQLite ODBC driver leaves its settings allocated when it is unloaded";
            std::string driver = find_sqlite_driver();
            if (driver.empty())
                GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
            if (driver.front() == '{')
                driver = driver.substr(1, driver.size() - 2);
            std::filesystem::create_directories(root + "/data");
            std::string ini = root + "/odbc.ini";
            std::ofstream(ini) << "[quolite]\nDriver=" << driver << "\nDatabase=" << root
                               << "/data/quolan.db\nTimeout=1\n";
            platform::set_env("ODBCINI", ini.c_str());
            platform::set_env("QUODATABASE", "odbc.quolite");
        } else {
            platform::unset_env("QUODATABASE");
        }
        reset_rdbms_state();
        reset_odbc_state();
        odbc().lock_timeout_ms = 300;
        file = "/data/" + owner + "/items";
        table = owner + "_items";
        table_key_desc k3 = test::key_of({"name"}, 1, true);
        test::build(def, 'I',
                    {{"code", 8, 'A', 1, 0, 0},
                     {"grp", int16_t(number(4)), 'N', 1, 0, 0},
                     {"seq", int16_t(number(8)), 'N', 1, 0, 0},
                     {"name", 40, 'A', 1, 0, 0},
                     {"amount", int16_t(number(7, 2)), 'N', 1, 0, 0},
                     {"due", int16_t(number(5, 0, false)), 'D', 1, 0, 0}},
                    {test::key_of({"code"}), test::key_of({"grp", "seq"}, 1), k3}, file.c_str());
        ASSERT_NE(def.buf, nullptr);
        if (odbc_connect(nullptr) < 0)
            GTEST_SKIP() << "cannot connect: " << odbc().last_message;
        h = create();
        ASSERT_GE(h, 0) << iserrno << " " << odbc().last_message;
    }
    void TearDown() override
    {
        reset_rdbms_state();
        reset_odbc_state();
        for (auto& [n, v] : saved_env)
            v.empty() ? platform::unset_env(n.c_str()) : platform::set_env(n.c_str(), v.c_str());
        reset_install_roots();
    }

    static std::string postgres_driver()
    {
        for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"})
            if (std::filesystem::exists(p))
                return p;
        return "PostgreSQL ANSI";
    }
    bool sqlite() const { return GetParam() != backend::postgres; }
    std::string connection_for_other_session() const
    {
        if (GetParam() == backend::postgres)
            return "DSN=quotest";
        return "DRIVER=" + find_sqlite_driver() + ";Database=" + root + "/data/quolan.db";
    }
    std::string database_client(const std::string& sql)
    {
        if (sqlite())
            return test::run_client({"sqlite3", root + "/data/quolan.db", sql}, root + "/client.out");
        return test::run_client({"psql", "-h", env("QUO_TEST_PGSOCKET"), "-p", env("QUO_TEST_PGPORT"), "-U",
                           env("QUO_TEST_PGUSER"), "-d", env("QUO_TEST_PGDATABASE"), "-At", "-c", sql},
                          root + "/client.out");
    }

    int io(int op, uint32_t flags, int keyno, void* buf, int handle = -2)
    {
        return test::io_def(def, op, flags, keyno, buf, handle == -2 ? h : handle);
    }
    int create(uint32_t extra = 0) { return io(am_open, amf::create | extra, 0, const_cast<char*>(file.c_str()), -1); }
    int open(uint32_t flags = 0) { return io(am_open, flags, 0, const_cast<char*>(file.c_str()), -1); }

    std::vector<uint8_t> rec(const item& i)
    {
        std::vector<uint8_t> r(size_t(def.reclen()), ' ');
        std::memcpy(r.data() + def.offset(0), i.code.data(), std::min<size_t>(8, i.code.size()));
        put_be16(r.data() + def.offset(1), i.grp);
        put_be32(r.data() + def.offset(2), i.seq);
        std::memcpy(r.data() + def.offset(3), i.name.data(), std::min<size_t>(40, i.name.size()));
        store_field_number(i.amount, number(7, 2), r.data() + def.offset(4));
        store_field_number(i.due, number(5, 0, false), r.data() + def.offset(5));
        return r;
    }
    item unrec(const std::vector<uint8_t>& r)
    {
        item i;
        auto text = [&](int f, int n) {
            std::string s(reinterpret_cast<const char*>(r.data() + def.offset(f)), size_t(n));
            while (!s.empty() && (s.back() == ' ' || s.back() == 0))
                s.pop_back();
            return s;
        };
        i.code = text(0, 8);
        i.grp = get_be16(r.data() + def.offset(1));
        i.seq = get_be32(r.data() + def.offset(2));
        i.name = text(3, 40);
        load_field_number(r.data() + def.offset(4), number(7, 2), &i.amount);
        double due = 0;
        load_field_number(r.data() + def.offset(5), number(5, 0, false), &due);
        i.due = int(due);
        return i;
    }
    int insert(const item& i, int handle = -2)
    {
        auto r = rec(i);
        return io(am_write, 0, 0, r.data(), handle);
    }
    static item grid(int grp, int seq)
    {
        char code[24];
        std::snprintf(code, sizeof code, "C%02d%02d", grp, seq);
        return {code, grp, seq, "name " + std::string(1, char('a' + (grp * 7 + seq) % 26)), grp * 10.25 + seq, 40000 + seq};
    }
    void fill_grid(int groups, int per_group)
    {
        for (int g = 1; g <= groups; ++g)
            for (int s = 1; s <= per_group; ++s)
                ASSERT_EQ(insert(grid(g, s)), 0) << iserrno << " " << odbc().last_message;
    }
    // Reads in one direction until the end; the (grp, seq) pairs read, and
    // the error that ended the reads.
    std::vector<std::pair<int, int>> scan(uint32_t dir, int keyno, int* end_error = nullptr)
    {
        std::vector<std::pair<int, int>> out;
        std::vector<uint8_t> r(size_t(def.reclen()));
        while (io(am_read, dir, keyno, r.data()) == 0) {
            item i = unrec(r);
            out.push_back({i.grp, i.seq});
        }
        if (end_error)
            *end_error = iserrno;
        return out;
    }
    // Reads the record with this code by key 1; the item, or an empty code
    // with the error in grp.
    item read_code(const std::string& code, uint32_t flags = 0)
    {
        auto r = rec({code});
        if (io(am_read, flags, 1, r.data()) < 0)
            return {"", iserrno};
        return unrec(r);
    }
};

INSTANTIATE_TEST_SUITE_P(databases, rdbms_live,
                         ::testing::Values(backend::sqlite, backend::sqlite_odbc, backend::postgres),
                         [](const auto& info) {
                             return info.param == backend::sqlite        ? "sqlite"
                                    : info.param == backend::sqlite_odbc ? "sqlite_odbc"
                                                                         : "postgres";
                         });

// What reads from a start in one direction give until the end: each row's
// key as key_text gives it, then the error that ended the reads, and the
// ids of the rows (the 2-byte field at id_at) sorted, since rows of equal
// keys may come in any order.
struct range_result {
    std::vector<std::string> keys;
    std::vector<int> ids;
    bool operator==(const range_result&) const = default;
};

// A new table of the method and a new memory file, of the same fields and
// keys, filled and read alike; both closed, and the memory file erased, at
// the end.
struct table_and_memory {
    test::definition table, memory;
    std::string memory_name;
    int th = -1, mh = -1;

    table_and_memory(const std::string& file, const std::string& memory_file, std::vector<table_field_desc> fields,
                     std::vector<table_key_desc> keys)
        : memory_name(memory_file)
    {
        test::build(table, 'I', fields, keys, file.c_str());
        test::build(memory, 'M', fields, keys, memory_name.c_str());
        if (table.buf)
            th = test::io_def(table, am_open, amf::create, 0, const_cast<char*>(file.c_str()));
        if (memory.buf)
            mh = mem_file_io(am_open, amf::create, 0, memory_name.data(), reclen(), nullptr, 0, memory.buf, 0);
    }
    ~table_and_memory()
    {
        if (th >= 0)
            test::io_def(table, am_close, 0, 0, nullptr, th);
        if (mh >= 0) {
            mem_file_io(am_close, 0, mh, nullptr, reclen(), nullptr, 0, memory.buf, 0);
            mem_file_io(am_erase, 0, 0, memory_name.data(), reclen(), nullptr, 0, memory.buf, 0);
        }
    }
    int reclen() const { return table.reclen(); }
    int offset(int field) const { return table.offset(field); }
    // One call on the memory file or on the table.
    int call(bool in_memory, int op, uint32_t flags, int keyno, std::vector<uint8_t>& r)
    {
        return in_memory ? mem_file_io(op, flags, mh, r.data(), reclen(), nullptr, keyno, memory.buf, 0)
                         : test::io_def(table, op, flags, keyno, r.data(), th);
    }
    range_result read_range(bool in_memory, uint32_t start, uint32_t dir, int keyno, std::vector<uint8_t> r,
                            const std::function<std::string(const uint8_t*)>& key_text, int id_at)
    {
        range_result out;
        if (call(in_memory, am_start, start, keyno, r) == 0)
            while (call(in_memory, am_read, dir | (start & amf::exact_parts), keyno, r) == 0) {
                out.keys.push_back(key_text(r.data()));
                out.ids.push_back(get_be16(r.data() + id_at));
            }
        out.keys.push_back("end " + std::to_string(iserrno));
        std::sort(out.ids.begin(), out.ids.end());
        return out;
    }
};

std::vector<std::pair<int, int>> pairs(int g_from, int s_from, int g_to, int s_to, int per_group, bool forward)
{
    std::vector<std::pair<int, int>> out;
    int g = g_from, s = s_from;
    for (;;) {
        out.push_back({g, s});
        if (g == g_to && s == s_to)
            break;
        if (forward) {
            if (++s > per_group) {
                s = 1;
                ++g;
            }
        } else if (--s < 1) {
            s = per_group;
            --g;
        }
    }
    return out;
}

TEST_P(rdbms_live, a_created_table_has_the_row_identity_its_columns_and_one_index_per_key)
{
    ASSERT_EQ(insert({"A1", 1, 1, "first", 1.5, 100}), 0);
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = -1;
    std::string indexes, columns;
    if (sqlite()) {
        columns = database_client("select sql from sqlite_master where type='table' and name='" + table + "'");
        EXPECT_NE(columns.find("\"rowid\" integer primary key"), std::string::npos) << columns;
        for (const char* c : {"\"code\" char(8)", "\"grp\" int", "\"seq\" int", "\"name\" varchar(40)",
                              "\"amount\" decimal(10,2)", "\"due\" date"})
            EXPECT_NE(columns.find(c), std::string::npos) << c << " in " << columns;
        indexes = database_client("select sql from sqlite_master where type='index' and tbl_name='" + table +
                                  "' order by name");
        // Index names are the table's name, 'A' and a count.
        std::string index = table;
        EXPECT_EQ(indexes, "CREATE UNIQUE INDEX \"" + index + "A0\" on \"" + table + "\" (\"code\" )\n" +
                               "CREATE INDEX \"" + index + "A1\" on \"" + table + "\" (\"grp\",\"seq\" )\n" +
                               "CREATE INDEX \"" + index + "A2\" on \"" + table + "\" (\"name\" desc )\n");
    } else {
        columns = database_client("select column_name||' '||data_type||coalesce(' '||collation_name,'') from "
                                  "information_schema.columns where table_name='" + table + "' order by ordinal_position");
        EXPECT_EQ(columns, "rowid bigint\ncode character C\ngrp integer\nseq integer\nname character varying C\n"
                           "amount numeric\ndue date\n");
        indexes = database_client("select indexdef from pg_indexes where tablename='" + table + "' order by indexname");
        std::string index = table.substr(0, 59);
        EXPECT_EQ(indexes, "CREATE UNIQUE INDEX \"" + index + "A0\" ON public." + table + " USING btree (code)\n" +
                               "CREATE INDEX \"" + index + "A1\" ON public." + table + " USING btree (grp, seq)\n" +
                               "CREATE INDEX \"" + index + "A2\" ON public." + table + " USING btree (name DESC)\n" +
                               "CREATE UNIQUE INDEX " + table + "_pkey ON public." + table + " USING btree (rowid)\n");
    }
    // The row as the client sees it: no trailing blanks, the date as a date.
    std::string row = database_client("select \"rowid\", code, name, amount, due from \"" + table + "\"");
    EXPECT_EQ(row, sqlite() ? "1|A1|first|1.5|1900-04-11\n" : "1|A1      |first|1.50|1900-04-11\n");
}

TEST_P(rdbms_live, keyed_reads_run_in_key_order_with_one_part_fewer_after_each_statement)
{
    fill_grid(3, 6);
    // Forwards from (2, 4): grp = 2 and seq >= 4, then grp > 2.
    auto start = rec({"", 2, 4});
    ASSERT_EQ(io(am_start, 0, 2, start.data()), 0);
    int end = 0;
    EXPECT_EQ(scan(amf::next, 2, &end), pairs(2, 4, 3, 6, 6, true));
    EXPECT_EQ(end, 110);
    EXPECT_GE(rdbms_slot(h)->nodes.size(), 2u);

    // Backwards from strictly before (2, 4): grp = 2 and seq < 4, then grp < 2.
    ASSERT_EQ(io(am_start, amf::before, 2, start.data()), 0);
    EXPECT_EQ(scan(amf::previous, 2, &end), pairs(2, 3, 1, 1, 6, false));
    EXPECT_EQ(end, 110);

    // A partial count of 1 bounds the scan by the first part.
    ASSERT_EQ(io(am_start, 1u << 24, 2, start.data()), 0);
    EXPECT_EQ(scan(amf::next | (1u << 24), 2), pairs(2, 4, 2, 6, 6, true));

    // From the first and the last row.
    ASSERT_EQ(io(am_start, amf::first, 2, start.data()), 0);
    EXPECT_EQ(scan(amf::next, 2), pairs(1, 1, 3, 6, 6, true));
    ASSERT_EQ(io(am_start, amf::last, 2, start.data()), 0);
    EXPECT_EQ(scan(amf::previous, 2), pairs(3, 6, 1, 1, 6, false));
}

TEST_P(rdbms_live, a_long_scan_reads_every_row_once_in_key_order)
{
    // Longer than the first fetch arrays and result pages, with the arrays
    // growing to their maximum on the way.
    platform::set_env("QUOMAXROWARRAY", "50");
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    reset_rdbms_state();
    h = open();
    ASSERT_GE(h, 0);
    ASSERT_EQ(io(am_begin, 0, 0, nullptr), 0);
    fill_grid(4, 80);
    ASSERT_EQ(io(am_commit, 0, 0, nullptr), 0);
    auto start = rec({"", 1, 3});
    ASSERT_EQ(io(am_start, 0, 2, start.data()), 0);
    int end = 0;
    EXPECT_EQ(scan(amf::next, 2, &end), pairs(1, 3, 4, 80, 80, true));
    EXPECT_EQ(end, 110);
    EXPECT_EQ(rdbms_slot(h)->fetch_size, 50);
    ASSERT_EQ(io(am_start, amf::last, 2, start.data()), 0);
    EXPECT_EQ(scan(amf::previous, 2), pairs(4, 80, 1, 1, 80, false));
    // Bounded by the first part over several pages, and an exact read of
    // the first part read on.
    auto in_two = rec({"", 2, 3});
    ASSERT_EQ(io(am_start, 1u << 24, 2, in_two.data()), 0);
    EXPECT_EQ(scan(amf::next | (1u << 24), 2), pairs(2, 3, 2, 80, 80, true));
    ASSERT_EQ(io(am_start, amf::before | amf::previous | (1u << 24), 2, in_two.data()), 0);
    EXPECT_EQ(scan(amf::previous | (1u << 24), 2), pairs(2, 2, 2, 1, 80, false));
}

TEST_P(rdbms_live, exact_reads_descending_keys_and_changes_of_direction)
{
    fill_grid(2, 5);
    EXPECT_EQ(read_code("C0204"), grid(2, 4));
    EXPECT_EQ(read_code("C0299").grp, 111);
    EXPECT_EQ(read_code("C02").grp, 111);

    // Key 3 is descending: the first row has the highest name.
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(io(am_read, amf::first, 3, r.data()), 0);
    std::string previous = unrec(r).name;
    int rows = 1;
    while (io(am_read, amf::next, 3, r.data()) == 0) {
        EXPECT_LE(unrec(r).name, previous);
        previous = unrec(r).name;
        ++rows;
    }
    EXPECT_EQ(rows, 10);

    // next, next, previous gives the row before the current one.
    auto start = rec({"", 1, 3});
    ASSERT_EQ(io(am_start, 0, 2, start.data()), 0);
    ASSERT_EQ(io(am_read, amf::next, 2, r.data()), 0);
    ASSERT_EQ(io(am_read, amf::next, 2, r.data()), 0);
    EXPECT_EQ(unrec(r), grid(1, 4));
    ASSERT_EQ(io(am_read, amf::previous, 2, r.data()), 0);
    EXPECT_EQ(unrec(r), grid(1, 3));
    EXPECT_EQ(io(am_read, amf::next, 1, r.data()), -1);
    EXPECT_EQ(iserrno, 10000);
}

TEST_P(rdbms_live, reads_by_row_identity_with_a_lock_and_positions)
{
    fill_grid(1, 5);
    std::vector<uint8_t> r(size_t(def.reclen()));
    EXPECT_EQ(read_code("C0102"), grid(1, 2));
    ASSERT_EQ(io(am_get_pos, 0, 0, nullptr), 0);
    rec_pos at_two = global_pos;
    EXPECT_EQ(read_code("C0105"), grid(1, 5));
    global_pos = at_two;
    ASSERT_EQ(io(am_goto_pos, 0, 2, r.data()), 0);
    EXPECT_EQ(unrec(r), grid(1, 2));
    // Reading on from the position follows the key.
    ASSERT_EQ(io(am_read, amf::next, 2, r.data()), 0);
    EXPECT_EQ(unrec(r), grid(1, 3));

    // The current row again, with lock: the method's own transaction holds
    // the lock until the release.
    EXPECT_EQ(rdbms().transaction, 0);
    ASSERT_EQ(io(am_read, amf::current | amf::lock, 2, r.data()), 0);
    EXPECT_EQ(unrec(r), grid(1, 3));
    EXPECT_EQ(rdbms().transaction, -1);
    EXPECT_TRUE(rdbms_slot(h)->flags & rsf::row_locked);
    ASSERT_EQ(io(am_release, 0, 0, nullptr), 0);
    EXPECT_EQ(rdbms().transaction, 0);
    EXPECT_EQ(io(am_release, 0, 0, nullptr), -1);

    // A keyed read with lock, then an update of the locked row.
    auto key = rec({"C0104"});
    ASSERT_EQ(io(am_read, amf::lock, 1, key.data()), 0);
    item changed = grid(1, 4);
    changed.name = "changed";
    changed.amount = -12.75;
    auto cr = rec(changed);
    ASSERT_EQ(io(am_rewrite, 0, 0, cr.data()), 0);
    ASSERT_EQ(io(am_release, 0, 0, nullptr), 0);
    EXPECT_EQ(read_code("C0104"), changed);
    EXPECT_EQ(io(am_reread, 0, 0, r.data()), 0);
    EXPECT_EQ(unrec(r), changed);
}

TEST_P(rdbms_live, a_row_locked_by_another_session_is_waited_for_and_then_reported_locked)
{
    fill_grid(1, 3);
    EXPECT_EQ(read_code("C0102"), grid(1, 2));
    test::other_session other(connection_for_other_session());
    ASSERT_TRUE(other.ok);
    if (sqlite())
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    else {
        other.autocommit(false);
        ASSERT_TRUE(other.exec("select code from \"" + table + "\" where code='C0102' for update"));
    }
    auto start = platform::monotonic_ms();
    EXPECT_EQ(read_code("C0102", amf::lock).grp, 107);
    // The wait is the lock time-out (300 ms here), not more.
    auto waited = platform::monotonic_ms() - start;
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 3000);
    // The lock that could not be had leaves no transaction of the method's
    // own behind: what the program changes next is committed as it goes.
    EXPECT_EQ(rdbms().transaction, 0);
    EXPECT_EQ(read_code("C0103"), grid(1, 3));  // reading without lock goes on
    if (GetParam() == backend::postgres) {
        ASSERT_EQ(insert(grid(1, 9)), 0);
        EXPECT_EQ(database_client("select count(*) from \"" + table + "\" where code='C0109'"), "1\n");
    }
    if (sqlite())
        other.exec("ROLLBACK");
    else
        SQLEndTran(SQL_HANDLE_DBC, other.dbc, SQL_ROLLBACK);
    EXPECT_EQ(read_code("C0102", amf::lock), grid(1, 2));
    EXPECT_EQ(io(am_release, 0, 0, nullptr), 0);
}

TEST_P(rdbms_live, transactions_explicit_and_implicit)
{
    ASSERT_EQ(io(am_begin, 0, 0, nullptr), 0);
    ASSERT_EQ(insert(grid(1, 1)), 0);
    ASSERT_EQ(io(am_rollback, 0, 0, nullptr), 0);
    EXPECT_EQ(read_code("C0101").grp, 111);

    ASSERT_EQ(io(am_begin, 0, 0, nullptr), 0);
    ASSERT_EQ(insert(grid(1, 1)), 0);
    // A failing statement inside the transaction does not end it.
    EXPECT_EQ(insert(grid(1, 1)), -1);
    EXPECT_EQ(iserrno, 100);
    ASSERT_EQ(insert(grid(1, 2)), 0);
    ASSERT_EQ(io(am_commit, 0, 0, nullptr), 0);
    EXPECT_EQ(read_code("C0101"), grid(1, 1));
    EXPECT_EQ(read_code("C0102"), grid(1, 2));

    // A begin ends the method's own transaction by committing it.
    ASSERT_EQ(io(am_read, amf::lock, 1, rec({"C0101"}).data()), 0);
    EXPECT_EQ(rdbms().transaction, -1);
    ASSERT_EQ(io(am_begin, 0, 0, nullptr), 0);
    EXPECT_EQ(rdbms().transaction, 1);
    ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0);
    ASSERT_EQ(io(am_rollback, 0, 0, nullptr), 0);
    EXPECT_EQ(read_code("C0101"), grid(1, 1));
}

TEST_P(rdbms_live, database_errors_map_onto_file_errors)
{
    ASSERT_EQ(insert(grid(1, 1)), 0);
    EXPECT_EQ(insert(grid(1, 1)), -1);
    EXPECT_EQ(iserrno, 100);

    // A table that is not there.
    test::definition missing;
    test::build(missing, 'I', {{"code", 8, 'A', 1, 0, 0}}, {test::key_of({"code"})});
    EXPECT_EQ(test::io_def(missing, am_open, 0, 0, const_cast<char*>("/data/nowhere/none")), -1);
    EXPECT_EQ(iserrno, 2);
    EXPECT_EQ(test::io_def(missing, am_exists, 0, 0, const_cast<char*>("/data/nowhere/none")), -1);
    // Opened without the probe, the table is found missing at the first read.
    int unverified = test::io_def(missing, am_open, amf::no_probe, 0, const_cast<char*>("/data/nowhere/none"));
    ASSERT_GE(unverified, 0);
    EXPECT_EQ(rdbms_open_unverified(unverified), 1);
    std::vector<uint8_t> buf(8);
    EXPECT_EQ(test::io_def(missing, am_read, amf::next, 1, buf.data(), unverified), -1);
    EXPECT_EQ(iserrno, 2);
    EXPECT_EQ(rdbms_open_unverified(unverified), -1);
    test::io_def(missing, am_close, 0, 0, nullptr, unverified);
    EXPECT_EQ(io(am_exists, 0, 0, const_cast<char*>(file.c_str())), 0);

    // An update or delete of a row another session deleted meanwhile changes
    // nothing: it fails rather than losing the change.
    EXPECT_EQ(read_code("C0101"), grid(1, 1));
    test::other_session other(connection_for_other_session());
    ASSERT_TRUE(other.ok);
    ASSERT_TRUE(other.exec("delete from \"" + table + "\""));
    auto r = rec(grid(1, 1));
    EXPECT_EQ(io(am_rewrite, 0, 0, r.data()), -1);
    EXPECT_EQ(iserrno, 111);
    EXPECT_EQ(io(am_delete, 0, 0, nullptr), -1);
    EXPECT_EQ(iserrno, 111);
    std::vector<uint8_t> none(size_t(def.reclen()));
    EXPECT_EQ(io(am_delete, 0, 0, none.data()), -1);
    EXPECT_EQ(iserrno, 112);

    // Erase drops the table.
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = -1;
    ASSERT_EQ(io(am_erase, 0, 0, const_cast<char*>(file.c_str()), -1), 0);
    EXPECT_EQ(io(am_exists, 0, 0, const_cast<char*>(file.c_str()), -1), -1);
}

TEST_P(rdbms_live, buffered_inserts_go_in_arrays_and_every_failed_row_is_reported)
{
    platform::set_env("QUOMAXROWARRAY", "16");
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    reset_rdbms_state();
    // A created table with buffered inserts gets its indexes at the close.
    h = create(0x80000);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(rdbms_slot(h)->flags & rsf::buffered_inserts);
    EXPECT_EQ(rdbms_slot(h)->fetch_size, 16);
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(insert(grid(1, i)), 0) << i << " " << iserrno;
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);

    // Into the existing table, with its unique index: rows 5 and 20 of the
    // load are already there.
    h = open(0x80000);
    ASSERT_GE(h, 0);
    int failed_calls = 0;
    for (int i = 0; i < 30; ++i) {
        int seq = i == 5 ? 7 : i == 20 ? 9 : 100 + i;
        if (insert(grid(1, seq)) < 0) {
            ++failed_calls;
            EXPECT_EQ(iserrno, 100);
        }
    }
    EXPECT_EQ(failed_calls, 1);  // the first array of 16 held row 5
    // Outside a transaction each array is committed as a whole, row 5 left
    // out: no transaction stays open and another session sees the rows.
    EXPECT_FALSE(odbc_in_transaction());
    EXPECT_EQ(database_client("select count(*) from \"" + table + "\""), "55\n");
    EXPECT_EQ(flush_inserts(h), -1);
    EXPECT_EQ(iserrno, 100);
    const auto& failures = rdbms_insert_failures(h);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].row, 5);
    EXPECT_EQ(failures[1].row, 20);
    EXPECT_EQ(failures[1].error, 100);
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = open();
    ASSERT_GE(h, 0);
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(io(am_start, amf::first, 1, r.data()), 0);
    int rows = 0;
    while (io(am_read, amf::next, 1, r.data()) == 0)
        ++rows;
    EXPECT_EQ(rows, 40 + 28);
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// The same rows in a memory file and in a table: every key range over text
// keys gives the same rows in the same order, whatever blanks end the
// texts, and with texts that differ only after a blank, in case, or in a
// character of more than one byte. The database orders its texts by byte
// as the memory file does (the test database's own collation does not).
TEST_P(rdbms_live, text_key_ranges_give_the_rows_and_order_of_a_memory_file)
{
    // tag text(6) and sub text(2): key 1 (tag, sub) unique, key 2 tag
    // descending with duplicates.
    std::vector<table_field_desc> fields{{"tag", 6, 'A', 1, 0, 0},
                                         {"sub", 2, 'A', 1, 0, 0},
                                         {"id", int16_t(number(4)), 'N', 1, 0, 0}};
    std::vector<table_key_desc> keys{test::key_of({"tag", "sub"}), test::key_of({"tag"}, 1, true)};
    const std::string tfile = "/data/" + owner + "/tags";
    table_and_memory files(tfile, "/mem/tags", fields, keys);
    ASSERT_GE(files.th, 0) << iserrno << " " << odbc().last_message;
    ASSERT_GE(files.mh, 0);
    auto make = [&](const std::string& tag, const std::string& sub, int id) {
        std::vector<uint8_t> r(size_t(files.reclen()), ' ');
        std::memcpy(r.data() + files.offset(0), tag.data(), tag.size());
        std::memcpy(r.data() + files.offset(1), sub.data(), sub.size());
        put_be16(r.data() + files.offset(2), id);
        return r;
    };
    const char* tags[] = {"", " A", "A", "A B", "A  B", "A!", "AB", "a", "ab", "Z", "0", "9x", "~", "\xc3\xa9",
                          "\xc3\xa9" "a", "zz"};
    const char* subs[] = {"", "1", "x"};
    int id = 0;
    for (const char* t : tags)
        for (const char* s : subs) {
            auto r = make(t, s, ++id);
            ASSERT_EQ(files.call(false, am_write, 0, 0, r), 0) << t << "|" << s << " " << iserrno;
            ASSERT_EQ(files.call(true, am_write, 0, 0, r), 0);
        }

    auto run = [&](bool memory, uint32_t start, uint32_t dir, int keyno, const std::vector<uint8_t>& at) {
        return files.read_range(memory, start, dir, keyno, at, [&](const uint8_t* r) {
            return std::string(reinterpret_cast<const char*>(r + files.offset(0)), keyno == 1 ? 8 : 6);
        }, files.offset(2));
    };
    struct range {
        const char* tag;
        const char* sub;
        uint32_t start, dir;
        int keyno;
    } ranges[] = {
        {"A", "", 0, amf::next, 1},
        {"A", "", amf::previous, amf::previous, 1},
        {"A B", "1", amf::after, amf::next, 1},
        {"A B", "1", amf::before, amf::previous, 1},
        {"a", "", amf::first, amf::next, 1},
        {"a", "", amf::last, amf::previous, 1},
        {"A", "1", amf::after, amf::next, 1},
        {"\xc3\xa9", "", 0, amf::next, 1},
        {"A", "", 0, amf::next, 2},
        {"A", "", amf::before, amf::previous, 2},
        {"", "", amf::first, amf::next, 2},
        {"", "", amf::last, amf::previous, 2},
    };
    auto check_ranges = [&](const char* table_kind) {
        for (const auto& g : ranges) {
            auto at = make(g.tag, g.sub, 0);
            const range_result want = run(true, g.start, g.dir, g.keyno, at);
            EXPECT_GT(want.ids.size(), 2u) << g.tag << "|" << g.sub;
            const range_result got = run(false, g.start, g.dir, g.keyno, at);
            EXPECT_EQ(got.keys, want.keys) << table_kind << ": key " << g.keyno << " from " << g.tag << "|" << g.sub
                                           << " flags " << std::hex << g.start;
            EXPECT_EQ(got.ids, want.ids) << table_kind << ": key " << g.keyno << " from " << g.tag << "|" << g.sub;
        }
    };
    check_ranges("the method's table");
    if (GetParam() == backend::postgres) {
        // A table made by a site's own DDL (or a dump and restore) has texts
        // in the database's collation, a language's order: the keys still
        // order and range byte by byte.
        test::io_def(files.table, am_close, 0, 0, nullptr, files.th);
        files.th = -1;
        const std::string table_name = owner + "_tags";
        EXPECT_EQ(database_client("alter table \"" + table_name + "\" alter column \"tag\" type char(6) collate \"default\", "
                                  "alter column \"sub\" type char(2) collate \"default\""),
                  "ALTER TABLE\n");
        EXPECT_EQ(database_client("select count(*) from information_schema.columns where table_name = '" + table_name +
                                  "' and collation_name is not null"),
                  "0\n");
        files.th = test::io_def(files.table, am_open, 0, 0, const_cast<char*>(tfile.c_str()));
        ASSERT_GE(files.th, 0) << iserrno << " " << odbc().last_message;
        check_ranges("a table in the database's collation");
    }
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// A scan reads every row once however long it runs, whatever the program
// changes on the way: rows it deleted behind it do not make it skip rows
// ahead, and rows of equal keys come once each across every page.
TEST_P(rdbms_live, a_scan_that_deletes_every_row_it_reads_reaches_them_all)
{
    ASSERT_EQ(io(am_begin, 0, 0, nullptr), 0);
    fill_grid(3, 60);
    ASSERT_EQ(io(am_commit, 0, 0, nullptr), 0);
    std::vector<uint8_t> r(size_t(def.reclen()));
    // Key 3 (name, descending) holds only 26 names: long runs of equal keys.
    ASSERT_EQ(io(am_start, amf::first, 3, r.data()), 0);
    std::vector<std::string> codes;
    int deleted = 0;
    while (io(am_read, amf::next, 3, r.data()) == 0) {
        codes.push_back(unrec(r).code);
        if (unrec(r).grp != 2) {
            ASSERT_EQ(io(am_delete, 0, 0, nullptr), 0) << iserrno;
            ++deleted;
        }
    }
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(codes.size(), 180u);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end());
    EXPECT_EQ(deleted, 120);
    // What is left, from the last row backwards on key 2.
    ASSERT_EQ(io(am_start, amf::last, 2, r.data()), 0);
    EXPECT_EQ(scan(amf::previous, 2), pairs(2, 60, 2, 1, 60, false));
}

TEST_P(rdbms_live, a_read_after_the_open_goes_on_from_the_first_row_of_the_first_key)
{
    fill_grid(1, 5);
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(scan(amf::next, 1), pairs(1, 1, 1, 5, 5, true));
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// The system's texts are single bytes (ISO-8859-1): every byte 1-255 goes
// into the database and comes back as it went, the database holds it as the
// character it stands for (UTF-8 in the database file or server), and keys
// order and range exactly as in a memory file.
TEST_P(rdbms_live, every_byte_round_trips_and_orders_as_in_a_memory_file)
{
    std::vector<table_field_desc> fields{{"tag", 3, 'A', 1, 0, 0}, {"id", int16_t(number(4)), 'N', 1, 0, 0}};
    std::vector<table_key_desc> keys{test::key_of({"tag"})};
    table_and_memory files("/data/" + owner + "/bytes", "/mem/bytes", fields, keys);
    ASSERT_GE(files.th, 0) << iserrno << " " << odbc().last_message;
    ASSERT_GE(files.mh, 0);
    auto make = [&](const std::string& tag, int id) {
        std::vector<uint8_t> r(size_t(files.reclen()), ' ');
        std::memcpy(r.data() + files.offset(0), tag.data(), std::min<size_t>(tag.size(), 3));
        put_be16(r.data() + files.offset(1), id);
        return r;
    };
    auto tag_of = [](int b) { return std::string(1, char(b)) + "z"; };
    for (int b = 1; b <= 255; ++b) {
        auto r = make(tag_of(b), b);
        ASSERT_EQ(files.call(false, am_write, 0, 0, r), 0) << b << " " << iserrno;
        ASSERT_EQ(files.call(true, am_write, 0, 0, r), 0);
    }
    // Each row read back by its key holds its bytes.
    for (int b = 1; b <= 255; ++b) {
        auto r = make(tag_of(b), 0);
        ASSERT_EQ(files.call(false, am_start, amf::current, 1, r), 0) << b << " " << iserrno;
        ASSERT_EQ(files.call(false, am_read, amf::next, 1, r), 0) << b << " " << iserrno;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data() + files.offset(0)), 2), tag_of(b)) << b;
        EXPECT_EQ(get_be16(r.data() + files.offset(1)), b);
    }
    // Reads from a start in one direction give the rows of a memory file.
    auto ids_from = [&](bool memory, const std::string& at, uint32_t start, uint32_t dir) {
        std::vector<int> ids;
        auto r = make(at, 0);
        if (files.call(memory, am_start, start, 1, r) == 0)
            while (files.call(memory, am_read, dir, 1, r) == 0)
                ids.push_back(get_be16(r.data() + files.offset(1)));
        return ids;
    };
    const struct {
        const char* at;
        uint32_t start, dir;
    } ranges[] = {
        {"", amf::first, amf::next}, {"", amf::last, amf::previous}, {"\x7f", 0, amf::next},
        {"\x80", amf::before, amf::previous}, {"\xa0", amf::after, amf::next}, {"\xe9", 0, amf::next},
        {"\xff", amf::before, amf::previous}, {"\xfe\xff", amf::after, amf::next},
    };
    for (const auto& g : ranges) {
        const std::vector<int> want = ids_from(true, g.at, g.start, g.dir);
        EXPECT_FALSE(want.empty()) << std::hex << int(uint8_t(g.at[0]));
        EXPECT_EQ(ids_from(false, g.at, g.start, g.dir), want) << "from byte " << std::hex << int(uint8_t(g.at[0]));
    }
    // The database holds the character: e-acute is UTF-8 there.
    const std::string table_name = owner + "_bytes";
    if (sqlite())
        EXPECT_EQ(database_client("select hex(\"tag\") from \"" + table_name + "\" where \"id\" = 233"), "C3A97A\n");
    else
        EXPECT_EQ(database_client("select encode(convert_to(\"tag\", 'UTF8'), 'hex') from \"" + table_name +
                                  "\" where \"id\" = 233"),
                  "c3a97a\n");
    // On PostgreSQL a statement of the program's own (db_command) may hold
    // it too: the text goes in the session's UTF-8, and the row is read
    // back by its key. (SQLite takes a statement's bytes as they are.)
    if (GetParam() == backend::postgres) {
        const std::string insert = "insert into \"" + table_name + "\" (\"tag\", \"id\") values ('\xe9q', 300)";
        ASSERT_EQ(exec_sql_text(insert.c_str(), 0), 0) << odbc().last_message;
        auto r = make("\xe9q", 0);
        ASSERT_EQ(files.call(false, am_start, amf::current, 1, r), 0) << iserrno;
        ASSERT_EQ(files.call(false, am_read, amf::next, 1, r), 0) << iserrno;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data() + files.offset(0)), 2), "\xe9q");
        EXPECT_EQ(get_be16(r.data() + files.offset(1)), 300);
    }
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// Dates that other programs wrote: a NULL date and a date before 1900 read
// as day 0 (1 January 1900), and reads by a date key give those rows where
// day 0 stands in the date order, at its start, as a memory file of the
// same records does: a read by a date key gives the rows a read by any
// other key gives. Forty such rows, more than a page of results.
TEST_P(rdbms_live, null_and_early_dates_read_as_day_0_at_the_start_of_a_date_key)
{
    // id 9(4), grp 9(2), due date: key 1 id unique, key 2 due with
    // duplicates, key 3 grp and due with duplicates.
    std::vector<table_field_desc> fields{{"id", int16_t(number(4)), 'N', 1, 0, 0},
                                         {"grp", int16_t(number(2)), 'N', 1, 0, 0},
                                         {"due", int16_t(number(5, 0, false)), 'D', 1, 0, 0}};
    std::vector<table_key_desc> keys{test::key_of({"id"}), test::key_of({"due"}, 1), test::key_of({"grp", "due"}, 1)};
    table_and_memory files("/data/" + owner + "/dated", "/mem/dated", fields, keys);
    ASSERT_GE(files.th, 0) << iserrno << " " << odbc().last_message;
    ASSERT_GE(files.mh, 0);
    auto make = [&](int id, int grp, int due) {
        std::vector<uint8_t> r(size_t(files.reclen()), 0);
        put_be16(r.data() + files.offset(0), id);
        put_be16(r.data() + files.offset(1), grp);
        store_field_number(due, number(5, 0, false), r.data() + files.offset(2));
        return r;
    };
    auto due_of = [&](const uint8_t* r) {
        double due = -1;
        load_field_number(r + files.offset(2), number(5, 0, false), &due);
        return int(due);
    };
    // The program's rows, ids 1 to 30 on days from 1010; the other
    // programs' rows, ids 101 to 140: NULL, before 1900 and on 1 January
    // 1900 itself. The memory file holds them all as they read.
    for (int id = 1; id <= 30; ++id) {
        auto r = make(id, id % 3, 1000 + id * 10);
        ASSERT_EQ(files.call(false, am_write, 0, 0, r), 0) << iserrno << " " << odbc().last_message;
        ASSERT_EQ(files.call(true, am_write, 0, 0, r), 0);
    }
    std::string values;
    for (int id = 101; id <= 140; ++id) {
        const std::string due = id <= 115 ? "null" : id <= 130 ? "'18" + std::to_string(id - 31) + "-06-30'" : "'1900-01-01'";
        values += (values.empty() ? "(" : ", (") + std::to_string(id) + ", " + std::to_string(id % 3) + ", " + due + ")";
        auto r = make(id, id % 3, 0);
        ASSERT_EQ(files.call(true, am_write, 0, 0, r), 0);
    }
    EXPECT_EQ(database_client("insert into \"" + owner + "_dated\" (\"id\", \"grp\", \"due\") values " + values),
              sqlite() ? "" : "INSERT 0 40\n")
        << values;

    // Every such row reads as day 0.
    for (int id : {101, 116, 131}) {
        auto r = make(id, 0, 0);
        ASSERT_EQ(files.call(false, am_read, 0, 1, r), 0) << id << " " << iserrno;
        EXPECT_EQ(due_of(r.data()), 0) << id;
    }

    // The keys read: grp and due.
    auto run = [&](bool memory, uint32_t start, uint32_t dir, int keyno, const std::vector<uint8_t>& at) {
        return files.read_range(memory, start, dir, keyno, at, [&](const uint8_t* rec) {
            return std::to_string(get_be16(rec + files.offset(1))) + "/" + std::to_string(due_of(rec));
        }, files.offset(0));
    };
    const struct {
        uint32_t start, dir;
        int keyno, grp, due;
        size_t rows;  // that the memory file gives
    } ranges[] = {
        {amf::first, amf::next, 2, 0, 0, 70},        {amf::last, amf::previous, 2, 0, 0, 70},
        {0, amf::next, 2, 0, 0, 70},                 {amf::after, amf::next, 2, 0, 0, 30},
        {amf::before, amf::previous, 2, 0, 1050, 44}, {amf::before, amf::previous, 2, 0, 0, 0},
        {amf::first, amf::next, 3, 0, 0, 70},        {amf::last, amf::previous, 3, 0, 0, 70},
        {0, amf::next, 3, 1, 0, 47},                 {amf::before, amf::previous, 3, 1, 1040, 37},
        {amf::first, amf::next, 1, 0, 0, 70},
    };
    for (const auto& g : ranges) {
        const auto at = make(0, g.grp, g.due);
        const range_result want = run(true, g.start, g.dir, g.keyno, at);
        EXPECT_EQ(want.ids.size(), g.rows) << "key " << g.keyno << " from " << g.grp << "/" << g.due;
        const range_result got = run(false, g.start, g.dir, g.keyno, at);
        EXPECT_EQ(got.keys, want.keys) << "key " << g.keyno << " from " << g.grp << "/" << g.due << " flags " << std::hex
                                       << g.start;
        EXPECT_EQ(got.ids, want.ids) << "key " << g.keyno << " from " << g.grp << "/" << g.due;
    }
    // An exact read of day 0 finds one of them.
    auto r = make(0, 0, 0);
    ASSERT_EQ(files.call(false, am_read, 0, 2, r), 0) << iserrno;
    EXPECT_GT(get_be16(r.data() + files.offset(0)), 100);
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// Runs fn in a child process, as another program on the same database
// would: the child forgets this process's connection and locks without
// touching them, connects on its own (waiting at most 300 ms for a lock)
// and exits with fn's result; 128 and the signal when it was killed.
int in_another_process(const std::function<int()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        odbc() = odbc_state{};
        auto& r = rdbms();
        for (auto& s : r.slots)
            s = table_slot{};
        r.table_locks.clear();
        r.lock_file = -1;
        r.started = false;
        r.transaction = 0;
        odbc().lock_timeout_ms = 300;
        ::_exit(odbc_connect(nullptr) < 0 ? 99 : fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

[[noreturn]] void die_as_killed() { ::kill(::getpid(), SIGKILL); ::_exit(1); }

// An exclusive open holds its table from the open to the close, across the
// commits of the rows it writes: another process's exclusive open and its
// drop wait for it and are refused; after the close, or when the holder
// was killed, the table is free.
TEST_P(rdbms_live, an_exclusive_open_holds_its_table_until_it_closes_or_its_process_ends)
{
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = create(amf::lock);
    ASSERT_GE(h, 0) << iserrno;
    fill_grid(1, 3);
    const std::string name = file;
    auto other = [&](int op) {
        return in_another_process([&] {
            const int x = op == am_open ? open(amf::lock) : io(am_erase, 0, 0, const_cast<char*>(name.c_str()), -1);
            return x >= 0 ? 0 : iserrno == 107 ? 1 : 2;
        });
    };
    EXPECT_EQ(other(am_open), 1);
    EXPECT_EQ(other(am_erase), 1);
    EXPECT_EQ(database_client("select count(*) from \"" + table + "\""), "3\n");
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = -1;
    EXPECT_EQ(other(am_open), 0);
    EXPECT_EQ(in_another_process([&] {
                  if (open(amf::lock) >= 0)
                      die_as_killed();
                  return 2;
              }),
              128 + SIGKILL);
    // A killed session's server process may take a moment to end.
    odbc().lock_timeout_ms = 10000;
    odbc_apply_lock_wait();
    h = open(amf::lock);
    EXPECT_GE(h, 0) << iserrno;
}

// A load that dies before its close leaves its rows and none of the
// indexes it defers to the close: the first write into the table builds
// them, so that a key is refused as in any table; when the rows already
// hold a key twice, writes fail with their error until the table is loaded
// again.
TEST_P(rdbms_live, the_first_write_builds_the_indexes_a_killed_load_never_made)
{
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = -1;
    const std::string indexes = sqlite()
                                    ? "select count(*) from sqlite_master where type = 'index' and tbl_name = '" + table + "'"
                                    : "select count(*) - 1 from pg_indexes where tablename = '" + table + "'";
    auto killed_load = [&](std::vector<item> rows) {
        return in_another_process([&] {
            const int x = create(0x20000 | amf::lock);
            for (const item& i : rows)
                if (x < 0 || insert(i, x) < 0)
                    return 2;
            flush_inserts(x);  // the rows committed so far
            die_as_killed();
        });
    };
    ASSERT_EQ(killed_load({grid(1, 1), grid(1, 2)}), 128 + SIGKILL);
    EXPECT_EQ(database_client("select count(*) from \"" + table + "\""), "2\n");
    EXPECT_EQ(database_client(indexes), "0\n");
    h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(insert(grid(1, 1)), -1);
    EXPECT_EQ(iserrno, 100);
    EXPECT_EQ(insert(grid(1, 3)), 0);
    EXPECT_EQ(database_client(indexes), "3\n");
    ASSERT_EQ(io(am_close, 0, 0, nullptr), 0);
    h = -1;

    ASSERT_EQ(killed_load({grid(1, 1), grid(1, 1)}), 128 + SIGKILL);
    h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(insert(grid(1, 4)), -1);
    EXPECT_EQ(iserrno, ise::index_unbuildable);
    EXPECT_EQ(database_client("select count(*) from \"" + table + "\""), "2\n");
}

// A date after 6 June 2079 is no date a date field holds: its row fails
// the read, where it would have been another date, and a scan goes on
// after it; a date before 1900 reads as day 0, as a NULL one does. A time
// field takes a timestamp's time of day.
TEST_P(rdbms_live, a_value_the_field_cannot_hold_fails_its_read_and_the_scan_goes_on)
{
    fill_grid(1, 5);
    test::other_session other(connection_for_other_session());
    ASSERT_TRUE(other.ok);
    const std::pair<const char*, const char*> dates[] = {
        {"C0102", "2100-01-01"}, {"C0103", "2079-06-07"}, {"C0104", "1899-12-31"}, {"C0105", "2079-06-06"}};
    for (const auto& [code, date] : dates)
        ASSERT_TRUE(other.exec("update \"" + table + "\" set due = '" + date + "' where code = '" + code + "'"));
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(io(am_start, amf::first, 1, r.data()), 0);
    std::vector<std::string> seen;
    while (io(am_read, amf::next, 1, r.data()) == 0 || iserrno == ise::value_out_of_range)
        seen.push_back(iserrno ? "error " + std::to_string(iserrno) : unrec(r).code + " " + std::to_string(unrec(r).due));
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(seen, (std::vector<std::string>{"C0101 40001", "error 10013", "error 10013", "C0104 0", "C0105 65535"}));
    EXPECT_EQ(read_code("C0103").grp, ise::value_out_of_range);

    test::definition times;
    test::build(times, 'I', {{"code", 8, 'A', 1, 0, 0}, {"at", int16_t(number(6, 0, false)), 'T', 1, 0, 0}},
                {test::key_of({"code"})}, (file + "t").c_str());
    const int th = test::io_def(times, am_open, amf::create, 0, const_cast<char*>((file + "t").c_str()));
    ASSERT_GE(th, 0);
    std::vector<uint8_t> t(size_t(times.reclen()), ' ');
    std::memcpy(t.data(), "T1", 2);
    store_field_number(3600, number(6, 0, false), t.data() + times.offset(1));
    ASSERT_EQ(test::io_def(times, am_write, 0, 0, t.data(), th), 0);
    ASSERT_TRUE(other.exec("update \"" + table + "t\" set \"at\" = '2024-05-01 10:30:15'"));
    ASSERT_EQ(test::io_def(times, am_read, amf::first, 1, t.data(), th), 0);
    double at = 0;
    load_field_number(t.data() + times.offset(1), number(6, 0, false), &at);
    EXPECT_EQ(at, 10 * 3600 + 30 * 60 + 15);
    test::io_def(times, am_close, 0, 0, nullptr, th);
}

}  // namespace
}  // namespace quo
