// The ODBC back end through its test client (a real quodbc process over
// the shared area), beside the same work done in this process: the same
// SELECT compiled by the back end's compiler and read by the SELECT engine,
// the same query through sqlite3's C interface, and an eventfd ping-pong
// that moves the same bytes between two processes as the back end's
// replies do. 100,000 rows of four fields on the embedded SQLite database:
// all of them, a range of 10,000 by the key, and the Columns list of 50
// tables of ten fields.
#include <benchmark/benchmark.h>
#include <crypt.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/login.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "bench/ratios.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "data/dictionary_rows.h"
#include "data/select.h"
#include "data/table_permissions.h"
#include "engine/engine_main.h"
#include "platform/env.h"
#include "platform/shared_area.h"
#include "services/odbc/backend.h"
#include "services/odbc/catalog.h"
#include "services/odbc/query.h"
#include "services/odbc_peer.h"

using namespace quo;
using namespace quo::odbc_wire;
using quo::testing::dict_row;

namespace {

// Reads the same rows by four routes: a client of a separate back end process, the back end's
// query code called here, SQLite itself, and a bare exchange of messages of the same size. All of
// them rest on one scratch installation, made on first use, with its dictionary, permissions and
// item rows. The back end connection and the in-process engine are also set up once and then
// shared. Row counts are checked on the first three routes, so a failed query shows up as an error
// and not as a fast time.
constexpr int rows = 100000;
const char* const all_rows_sql = "SELECT code, grp, name, amount FROM item";
// Codes are zero-padded to seven digits, so text order is number order and the range holds rows
// 50,000 to 59,999.
const char* const range_sql = "SELECT code, grp, name, amount FROM item WHERE code >= 'k0050000' AND code < 'k0060000'";
// SQLite is asked for the table by its name in the database, while the back end finds it as item
// through the dictionary.
const char* const all_rows_sqlite = "SELECT code, grp, name, amount FROM bench_item";
const char* const range_sqlite =
    "SELECT code, grp, name, amount FROM bench_item WHERE code >= 'k0050000' AND code < 'k0060000' ORDER BY code";
// The pattern t% takes in t00 to t49 but not item, and the last % takes every column: 50 tables of
// ten give 500 rows.
const char* const columns_arguments = ",,t%,%";

// These type words go into both the dictionary and the file definition; the two must agree for the
// stored numbers to be read back correctly.
const uint16_t n8 = make_type_word(tw_integer, 8, 0, true);
const uint16_t money = make_type_word(tw_integer, 9, 2, true);

// The installation: users, passwords, permissions, a dictionary of the
// item table and 50 tables of ten fields, and the item rows.
struct installation {
    // dict ends in a slash because the dictionary file names are appended to it directly.
    std::string dir, dict;
    // The order matters: the environment and roots are set before any file is created, and the
    // tables are filled before the access state is reset.
    installation()
    {
        dir = (std::filesystem::temp_directory_path() / ("quo-odbc-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir + "/lib");
        std::filesystem::create_directories(dir + "/sysinfo");
        dict = dir + "/dict/";
        platform::set_env("QUOLAN", dir.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        std::ofstream(dir + "/lib/quouser") << "bench:9:::::::::\n";
        // crypt_data is a large structure, so it lives on the heap, and crypt_r needs it zeroed
        // before its first use.
        auto data = std::make_unique<crypt_data>();
        std::memset(data.get(), 0, sizeof(crypt_data));
        std::ofstream(dir + "/lib/quopasswd") << "bench:" << ::crypt_r("bench", "$6$bench$", data.get()) << "\n";
        std::filesystem::permissions(dir + "/lib/quopasswd", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::owner_write);
        make_dictionary();
        make_permissions();
        fill_items();
        reset_rdbms_state();
        reset_odbc_state();
    }
    ~installation() { std::filesystem::remove_all(dir); }

    // Collects the rows of all dictionary tables in one list, then creates each table's file and
    // writes to it the rows that belong there.
    void make_dictionary()
    {
        using namespace quo::testing;
        // The item record is laid out by hand: 8 bytes of code, 4 of grp, 30 of name and 6 of
        // amount, at offsets 0, 8, 12 and 42, for a length of 48.
        std::vector<dict_row> r = {field_row("code", 1, 8, 'A', 8, 1, "code"),
                                   field_row("grp", 2, n8, 'N', 4, 1, "grp"),
                                   field_row("name", 3, 30, 'A', 30, 1, "name"),
                                   field_row("amount", 4, money, 'N', 6, 1, "amount"),
                                   object_row("item", 1, 48, 'I', "bench/item"),
                                   record_row(1, 1, 0), record_row(1, 2, 8), record_row(1, 3, 12), record_row(1, 4, 42),
                                   key_row(1, 1, 0, {1})};
        // Ten fields numbered 101 to 110, defined once and shared by all 50 tables.
        for (int f = 1; f <= 10; ++f)
            r.push_back(field_row(("c-" + std::to_string(f)).c_str(), 100 + f, 10, 'A', 10, 1,
                                  ("c_" + std::to_string(f)).c_str()));
        for (int t = 0; t < 50; ++t) {
            char name[8];
            std::snprintf(name, sizeof name, "t%02d", t);
            // Tables are numbered from 10 to 59, clear of item's number 1. Ten fields of ten bytes
            // make the length 100.
            r.push_back(object_row(name, 10 + t, 100, 'I', (std::string("bench/") + name).c_str()));
            for (int f = 1; f <= 10; ++f)
                r.push_back(record_row(10 + t, 100 + f, (f - 1) * 10));
            // The key of each table is field 101, its first column.
            r.push_back(key_row(10 + t, 1, 0, {101}));
        }
        for (int t = 0; t < dict_table_count; ++t) {
            std::string file = dict + dict_letters(dict_table(t)) + "4";
            int h = file_io(am_open, amf::create, 0, file.data(), 0, nullptr, 0, dict_definition(dict_table(t)));
            for (dict_row& row : r)
                if (row.table() == dict_table(t))
                    file_io(am_write, 0, h, row.data(), 0, nullptr, 0, dict_definition(row.table()));
            file_io(am_close, 0, h, nullptr, 0, nullptr, 0, dict_definition(dict_table(t)));
        }
    }

    void make_permissions()
    {
        std::string path = dir + "/sysinfo/DBPERM0";
        uint8_t* def = define_dbperm(path.c_str());
        int h = file_io(am_open, amf::create, 0, path.data(), 0, nullptr, 0, def);
        uint8_t rec[dbperm::record_size];
        // Blanks first, so that the parts of the record not set below hold spaces and not stray
        // bytes.
        std::memset(rec, ' ', sizeof rec);
        rec[dbperm::user] = '*';
        rec[dbperm::database] = '*';
        rec[dbperm::rec_type] = 'G';
        rec[dbperm::object] = '*';
        file_io(am_write, 0, h, rec, 0, nullptr, 0, def);
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
        std::free(def);
    }

    // Writes the rows through the access method, so they are stored just as the engine will read
    // them. define_file also fills in the record length and field offsets, which start as 0 here,
    // so they are read after that call.
    void fill_items()
    {
        table_obj_desc object{"item", 'I', ' ', 0};
        table_field_desc fields[] = {{"code", 8, 'A', 1, 0, 0},
                                     {"grp", int16_t(n8), 'N', 1, 0, 0},
                                     {"name", 30, 'A', 1, 0, 0},
                                     {"amount", int16_t(money), 'N', 1, 0, 0}};
        table_key_desc key{{{"code", 0}}, 0};
        std::string file = "bench/item";
        uint8_t* def = define_file(file.c_str(), &object, fields, 4, &key, 1);
        int h = file_io(am_open, amf::create, 0, file.data(), 0, nullptr, 0, def);
        // One transaction covers all 100,000 writes, ended by the commit before the close.
        file_io(am_begin, 0, h, nullptr, 0, nullptr, 0, def);
        std::vector<uint8_t> rec(size_t(object.reclen), ' ');
        for (int i = 0; i < rows; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "k%07d", i);
            std::memcpy(rec.data() + fields[0].offset, code, 8);
            // The group cycles through 0 to 99.
            store_field_number(double(i % 100), n8, rec.data() + fields[1].offset);
            // The buffer is reused from row to row. The name takes 13 + 8 = 21 of its 30 bytes,
            // and the rest must be blank.
            std::memset(rec.data() + fields[2].offset, ' ', 30);
            std::memcpy(rec.data() + fields[2].offset, "name of item ", 13);
            std::memcpy(rec.data() + fields[2].offset + 13, code, 8);
            // Steps of 1.25 fit two decimals exactly: row 3 holds 3.75 and the last row
            // 124,998.75.
            store_field_number(i * 1.25, money, rec.data() + fields[3].offset);
            file_io(am_write, 0, h, rec.data(), 0, nullptr, 0, def);
        }
        file_io(am_commit, 0, h, nullptr, 0, nullptr, 0, def);
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
        std::free(def);
    }
};

installation& install()
{
    static installation i;
    return i;
}

// A connected back end.
quo::testing::odbc_peer& peer()
{
    // Started and logged in once, then kept through a pointer that is never deleted, so all client
    // benchmarks use the same connection.
    static quo::testing::odbc_peer* p = [] {
        // The installation has to be complete before the back end process starts on it.
        installation& i = install();
        auto* peer = new quo::testing::odbc_peer;
        std::vector<std::string> env = {"QUOLAN=" + i.dir, "QUODICT=" + i.dict, "PATH=/usr/bin:/bin"};
        peer->start(std::string(QUO_BINARY_DIR) + "/bin/quodbc", quo::testing::odbc_peer::form::descriptors, env,
                    i.dir + "/quodbc.out");
        // A refused login is reported but does not stop the run; the row checks then mark the
        // benchmarks as failed.
        if (!peer->log_in("DSN=bench;UID=bench;PWD=bench"))
            std::fprintf(stderr, "odbc_bench: the back end refused the connection\n");
        return peer;
    }();
    return *p;
}

// The back end's query code in this process, on the same dictionary.
void in_process()
{
    // The static's initialiser runs the setup once, however often this is called. The login name
    // is set directly because no login takes place in this process, and the dictionaries are open
    // before the query code is initialised.
    static bool done = [] {
        install();
        register_engine_hooks();
        install_odbc_fatal_hooks();
        login().login_name = "bench";
        open_dictionaries(install().dict.c_str(), 1);
        init_odbc_queries();
        return true;
    }();
    (void)done;
}

// Rows through the client: Execute (or a catalog request), then Fetch to
// the end.
int64_t client_rows(const char* text, int code = req_execute)
{
    quo::testing::odbc_peer& p = peer();
    // The reply carries the number of the new statement, which the later requests must name.
    int st = p.request(req_new_statement, 0).id;
    p.request(code, st, text);
    int64_t n = 0;
    // The loop stops at the first nonzero code, whether it means the end or an error; check tells
    // them apart by the count.
    while (p.request(req_fetch, st).code == 0)
        ++n;
    // Without the drop, each iteration would leave one more statement open in the back end.
    p.request(req_drop, st);
    return n;
}

// The same SELECT compiled and read in this process; the row length in
// *width.
int64_t engine_rows(const char* sql, int* width = nullptr)
{
    in_process();
    odbc_statement st;
    st.sql = sql;
    int64_t n = 0;
    // If either step fails, the count stays 0 and the caller's check reports it.
    if (compile_odbc_query(st) == 0 && start_odbc_query(st) == 0) {
        const uint8_t* row = nullptr;
        int length = 0;
        while (fetch_odbc_row(st, row, length) == 0) {
            benchmark::DoNotOptimize(row[0]);
            ++n;
        }
        // Taken before the query is closed, while the select is still there.
        if (width)
            *width = st.select->buffer_length;
    }
    close_odbc_query(st, true);
    return n;
}

int64_t sqlite_rows(const char* sql)
{
    sqlite3* db = nullptr;
    // Each call opens, prepares and closes, so those costs are part of the measured time, as
    // compiling is for the engine.
    sqlite3_open_v2((install().dir + "/data/quolan.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// count round trips of a 6-byte request and a reply of width bytes
// between this process and a child, over the shared area and its three
// eventfd semaphores, as the client and the back end make them.
void ping_pong(int64_t count, int width)
{
    platform::shared_area area;
    // Created before the fork, so that parent and child share the same area and semaphores.
    platform::create_shared_fds(area, area_size);
    const int pid = ::fork();
    // The child answers count requests and leaves through _exit. A normal exit would run the
    // destructor of the static installation and delete the directory the parent is still using.
    if (pid == 0) {
        uint8_t request[area_size], reply[area_size];
        std::memset(reply, 'r', sizeof reply);
        for (int64_t i = 0; i < count; ++i) {
            platform::wait_shared_semaphore_for(area, request_ready, -1);
            std::memcpy(request, area.view, header_size);
            // A reply overwrites the area the request came in, so the child copies the request out
            // first and writes once it has been given the turn.
            platform::wait_shared_semaphore_for(area, write_turn, -1);
            put_header(reply, 0, 0, width);
            std::memcpy(area.view, reply, size_t(header_size + width));
            platform::post_shared_semaphore(area, reply_ready);
        }
        ::_exit(0);
    }
    uint8_t reply[area_size];
    for (int64_t i = 0; i < count; ++i) {
        put_header(area.view, req_fetch, 1, 0);
        platform::post_shared_semaphore(area, request_ready);
        // The turn is given together with the request, since the parent has nothing left to read
        // from the area at that point.
        platform::post_shared_semaphore(area, write_turn);
        platform::wait_shared_semaphore_for(area, reply_ready, -1);
        // The child does not write again until the next request, so the reply can be copied out
        // undisturbed. Header and width together must fit in area_size.
        std::memcpy(reply, area.view, size_t(header_size + width));
        benchmark::DoNotOptimize(reply[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    platform::detach_shared_area(area);
}

// Measured once, on the smaller range query; the full query selects the same four columns, so its
// rows have the same width.
int query_width()
{
    static int width = [] {
        int w = 0;
        engine_rows(range_sql, &w);
        return w;
    }();
    return width;
}

// A wrong count marks the benchmark as failed, with both numbers in the message.
void check(benchmark::State& state, int64_t got, int64_t wanted)
{
    if (got != wanted)
        state.SkipWithError(("rows: " + std::to_string(got) + " of " + std::to_string(wanted)).c_str());
}

void BM_odbc_all_rows(benchmark::State& state)
{
    // Called ahead of the loop to keep process start and login out of the time.
    peer();
    for (auto _ : state)
        check(state, client_rows(all_rows_sql), rows);
}
void BM_engine_all_rows(benchmark::State& state)
{
    for (auto _ : state)
        check(state, engine_rows(all_rows_sql), rows);
}
void BM_sqlite_all_rows(benchmark::State& state)
{
    install();
    for (auto _ : state)
        check(state, sqlite_rows(all_rows_sqlite), rows);
}
void BM_pingpong_all_rows(benchmark::State& state)
{
    const int width = query_width();
    // One round trip per row and one more for the final Fetch that finds no row.
    for (auto _ : state)
        ping_pong(rows + 1, width);
}

void BM_odbc_key_range(benchmark::State& state)
{
    peer();
    for (auto _ : state)
        check(state, client_rows(range_sql), 10000);
}
void BM_engine_key_range(benchmark::State& state)
{
    for (auto _ : state)
        check(state, engine_rows(range_sql), 10000);
}
void BM_sqlite_key_range(benchmark::State& state)
{
    install();
    for (auto _ : state)
        check(state, sqlite_rows(range_sqlite), 10000);
}
void BM_pingpong_key_range(benchmark::State& state)
{
    const int width = query_width();
    for (auto _ : state)
        ping_pong(10000 + 1, width);
}

void BM_odbc_columns(benchmark::State& state)
{
    peer();
    for (auto _ : state)
        check(state, client_rows(columns_arguments, req_columns), 500);
}
void BM_engine_columns(benchmark::State& state)
{
    in_process();
    uint8_t row[area_size];
    for (auto _ : state) {
        // The catalog request is set up again in each pass, as the rows are used up by reading to
        // the end.
        set_up_catalog(req_columns, columns_arguments);
        int64_t n = 0;
        // Returns the length of the row, or a negative number when there are no more.
        while (next_catalog_row(row) >= 0)
            ++n;
        check(state, n, 500);
    }
}
void BM_pingpong_columns(benchmark::State& state)
{
    in_process();
    uint8_t row[area_size];
    set_up_catalog(req_columns, columns_arguments);
    // The first row's length stands for all 500.
    const int width = next_catalog_row(row);
    for (auto _ : state)
        ping_pong(500 + 1, width);
}

}  // namespace

// Iteration counts are fixed, and smaller for the larger results: 1 for all rows, 5 for the range,
// 10 for the column list.
BENCHMARK(BM_odbc_all_rows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_engine_all_rows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_sqlite_all_rows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_pingpong_all_rows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_odbc_key_range)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_engine_key_range)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_sqlite_key_range)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_pingpong_key_range)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_odbc_columns)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_engine_columns)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_pingpong_columns)->Unit(benchmark::kMillisecond)->Iterations(10);

// Sets the client's time against the engine alone, the bare message exchange and SQLite, which
// shows how much of it goes to the query and how much to moving replies between processes.
int main(int argc, char** argv)
{
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_odbc_all_rows", "BM_engine_all_rows"},
                                        {"BM_odbc_all_rows", "BM_pingpong_all_rows"},
                                        {"BM_odbc_all_rows", "BM_sqlite_all_rows"},
                                        {"BM_engine_all_rows", "BM_sqlite_all_rows"},
                                        {"BM_odbc_key_range", "BM_engine_key_range"},
                                        {"BM_odbc_key_range", "BM_pingpong_key_range"},
                                        {"BM_odbc_key_range", "BM_sqlite_key_range"},
                                        {"BM_odbc_columns", "BM_engine_columns"},
                                        {"BM_odbc_columns", "BM_pingpong_columns"}});
}
