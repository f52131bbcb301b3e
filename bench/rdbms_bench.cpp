// The relational method on the embedded SQLite database beside the same
// work done with SQLite's own C interface: 100,000 inserts (one
// transaction) and 100,000 reads by a unique key of random rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "bench/ratios.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "platform/env.h"

using namespace quo;

namespace {

// Measures the same inserts and unique-key reads through three routes: the file_io method, the
// ODBC driver manager, and SQLite called directly. bench_table and direct_db each build and later
// remove their own database, filled with the same values for a given row number. The read
// benchmarks load and commit the rows before their timed loop, then draw one shared key sequence
// from random_keys. They count the rows found, and a shortfall marks the benchmark as failed. main
// hands pairs of benchmark names to run_with_ratios, which prints one time over the other.
constexpr int rows = 100000;

// Records: code char(8) (key 1, unique), grp 4-byte integer, name
// text(30), amount with 2 decimals.
struct bench_table {
    table_obj_desc obj{"item", 'I', ' ', 0};
    // A type word is stored here as int16_t, so fill casts it back to uint16_t before use. The
    // largest amount, 99999 * 0.25 = 24999.75, fits the nine digits with two decimals.
    std::vector<table_field_desc> fields{{"code", 8, 'A', 1, 0, 0},
                                         {"grp", int16_t(make_type_word(tw_integer, 8, 0, true)), 'N', 1, 0, 0},
                                         {"name", 30, 'A', 1, 0, 0},
                                         {"amount", int16_t(make_type_word(tw_integer, 9, 2, true)), 'N', 1, 0, 0}};
    table_key_desc key{};
    // Owned by this object and released with std::free in the destructor; the helpers therefore
    // take the table by reference.
    uint8_t* def = nullptr;
    std::string dir;
    bench_table()
    {
        // The process id keeps simultaneous runs apart. Within one run every bench_table gets the
        // same path, and the destructor empties it for the next one.
        dir = (std::filesystem::temp_directory_path() / ("quo-rdbms-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        platform::set_env("QUOLAN", dir.c_str());
        // An inherited value must not choose the database; only the PostgreSQL branch below sets
        // it again.
        platform::unset_env("QUODATABASE");
        // With QUO_BENCH_POSTGRES set, inside scripts/with-postgres.sh, the
        // method's benchmarks run on its PostgreSQL cluster instead.
        if (!platform::env_or_empty("QUO_BENCH_POSTGRES").empty()) {
            const std::string ini = dir + "/odbc.ini";
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before ODBCINI points to it. The section name must agree with
            // odbc.quobench below and with DSN=quobench in BM_odbc_keyed_read.
            std::ofstream(ini) << "[quobench]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so\nServername="
                               << platform::env_or_empty("QUO_TEST_PGSOCKET")
                               << "\nPort=" << platform::env_or_empty("QUO_TEST_PGPORT")
                               << "\nDatabase=" << platform::env_or_empty("QUO_TEST_PGDATABASE")
                               << "\nUsername=" << platform::env_or_empty("QUO_TEST_PGUSER") << "\n";
            platform::set_env("ODBCINI", ini.c_str());
            platform::set_env("QUODATABASE", "odbc.quobench");
        }
        // Comes after the environment changes above and before the definition is made.
        reset_install_roots();
        key.parts[0] = {"code", 0};
        // Takes pointers to obj and fields; the record length and field offsets are read from them
        // only after this call. The single key defined here is the one reads name as key number 1.
        def = define_file("/data/bench/items", &obj, fields.data(), int(fields.size()), &key, 1);
    }
    // The method's state is reset first, while the definition and the database directory still
    // exist; only then are those two removed.
    ~bench_table()
    {
        reset_rdbms_state();
        reset_odbc_state();
        std::free(def);
        std::filesystem::remove_all(dir);
    }
    // For am_open, buf carries the file name and h is -1; for reads and writes it carries the
    // record.
    int io(int op, uint32_t flags, int h, void* buf, int keyno = 0)
    {
        return file_io(op, flags, h, buf, 0, nullptr, keyno, def);
    }
    // Creates the table (with the given open flags besides create) and
    // writes every row inside a transaction that is left open: the handle,
    // or -1 when the table cannot be made.
    int create_and_write(uint32_t flags)
    {
        // The name must be the one given to define_file. The cast only satisfies the void*
        // parameter.
        int h = io(am_open, amf::create | flags, -1, const_cast<char*>("/data/bench/items"));
        if (h < 0)
            return -1;
        std::vector<uint8_t> r(size_t(obj.reclen));
        // The caller has to end this transaction, and the two insert benchmarks do so at different
        // points relative to the close.
        io(am_begin, 0, h, nullptr);
        for (int i = 0; i < rows; ++i) {
            fill(r, i);
            io(am_write, 0, h, r.data());
        }
        return h;
    }
    // Builds the complete record for row i, for writing and also for reading, where the code
    // selects the row. method_reads calls it for every key, so its cost is part of the timed read.
    void fill(std::vector<uint8_t>& r, int i)
    {
        // Spaces pad the text fields: the 17 characters of the name leave 13 blanks in its 30.
        std::memset(r.data(), ' ', r.size());
        char code[16];
        // Row 42 becomes K0000042, exactly 8 characters, so the copy below fills the field and
        // leaves the terminating zero out.
        std::snprintf(code, sizeof code, "K%07d", i);
        std::memcpy(r.data() + fields[0].offset, code, 8);
        put_be32(r.data() + fields[1].offset, i % 97);
        std::memcpy(r.data() + fields[2].offset, "a name of an item", 17);
        // Multiples of 0.25 are exact in binary and need at most two decimals: row 3 gives 0.75.
        store_field_number(i * 0.25, uint16_t(fields[3].type_word), r.data() + fields[3].offset);
    }
};

// The fixed seed gives every read benchmark the same sequence. Keys may repeat, but each lies in 0
// to rows - 1 and so names an inserted row.
std::vector<int> random_keys()
{
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    std::vector<int> keys(rows);
    for (auto& k : keys)
        k = pick(gen);
    return keys;
}

// Opening, creating, committing and closing are timed along with the inserts; setting up and
// removing the scratch directory is not.
void BM_rdbms_insert(benchmark::State& state)
{
    bench_table t;
    for (auto _ : state) {
        int h = t.create_and_write(0);
        if (h < 0) {
            state.SkipWithError("cannot create the table");
            return;
        }
        t.io(am_commit, 0, h, nullptr);
        t.io(am_close, 0, h, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Buffered inserts go to the database as parameter arrays; the index is
// made at the close.
void BM_rdbms_buffered_insert(benchmark::State& state)
{
    bench_table t;
    // Set before the table is opened, and unset after the loop so that later benchmarks in this
    // process do not inherit it.
    platform::set_env("QUOMAXROWARRAY", "500");
    for (auto _ : state) {
        int h = t.create_and_write(0x80000);
        if (h < 0) {
            state.SkipWithError("cannot create the table");
            return;
        }
        // The close comes before the commit, the reverse of BM_rdbms_insert, so that the index
        // made at the close belongs to the work being committed. The handle is gone by then, hence
        // the -1.
        t.io(am_close, 0, h, nullptr);
        t.io(am_commit, 0, -1, nullptr);
    }
    platform::unset_env("QUOMAXROWARRAY");
    state.SetItemsProcessed(state.iterations() * rows);
}

// The timed loops of the keyed reads, each a function of its own so that
// callgrind can count their instructions alone
// (--toggle-collect='*_reads*').
[[gnu::noinline]] long method_reads(bench_table& t, int h, std::vector<uint8_t>& r, const std::vector<int>& keys)
{
    // The callgrind pattern matches on _reads, which the BM_ functions ending in _read do not
    // contain; a renamed loop must keep that part.
    long found = 0;
    for (int k : keys) {
        t.fill(r, k);
        if (t.io(am_read, 0, h, r.data(), 1) == 0)
            ++found;
    }
    return found;
}

void BM_rdbms_keyed_read(benchmark::State& state)
{
    bench_table t;
    std::vector<uint8_t> r(size_t(t.obj.reclen));
    int h = t.create_and_write(0);
    if (h < 0) {
        state.SkipWithError("cannot create the table");
        return;
    }
    t.io(am_commit, 0, h, nullptr);
    auto keys = random_keys();
    long found = 0;
    for (auto _ : state)
        found += method_reads(t, h, r, keys);
    // One missing key in any iteration makes the sum fall short, so a fast but failing read cannot
    // pass as a result.
    if (found != long(state.iterations()) * rows)
        state.SkipWithError("a key was not found");
    t.io(am_close, 0, h, nullptr);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same reads made straight through the driver manager on the
// method's table, the leanest way the driver allows: one statement prepared
// once, its key and columns bound once, then execute, fetch and close for
// every read. On SQLite it is the floor of the ODBC road (the SQLite ODBC
// driver on the same file), which the embedded database no longer takes;
// on PostgreSQL what the method adds is the difference between this and
// BM_rdbms_keyed_read.
[[gnu::noinline]] long driver_reads(SQLHSTMT st, char* key, const char* code, const std::vector<int>& keys)
{
    long found = 0;
    for (int k : keys) {
        std::snprintf(key, 16, "K%07d", k);
        // Closes the cursor of the previous read, without which the statement could not be
        // executed again. The prepared statement and its bindings survive, and on the first pass
        // there is nothing to close.
        SQLFreeStmt(st, SQL_CLOSE);
        // key and code are the buffers bound by the caller: execute sends the new key from one,
        // and fetch puts the row's code in the other.
        if (SQL_SUCCEEDED(SQLExecute(st)) && SQL_SUCCEEDED(SQLFetch(st)) && std::memcmp(code, key, 8) == 0)
            ++found;
    }
    return found;
}

void BM_odbc_keyed_read(benchmark::State& state)
{
    bench_table t;
    int h = t.create_and_write(0);
    if (h < 0) {
        state.SkipWithError("cannot create the table");
        return;
    }
    // The driver opens a second connection, which sees the rows only once they are committed.
    t.io(am_commit, 0, h, nullptr);
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version to be set before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The native case opens the database file the method has just filled under t.dir; otherwise
    // the data source written by bench_table's constructor is used.
    std::string connection = odbc().native ? "DRIVER=" + find_sqlite_driver() + ";Database=" + t.dir +
                                                 "/data/quolan.db;Timeout=1"
                                           : "DSN=quobench";
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS, nullptr,
                                        0, nullptr, SQL_DRIVER_NOPROMPT))) {
        state.SkipWithError("cannot connect through the driver");
        return;
    }
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    // The method's file /data/bench/items is the table bench_items. The order of the columns here
    // fixes the numbers in the SQLBindCol calls.
    const char* sql = "select \"code\",\"grp\",\"name\",\"amount\",\"rowid\" from \"bench_items\" where \"code\"=?";
    if (!SQL_SUCCEEDED(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
        state.SkipWithError("cannot prepare");
        return;
    }
    // The text buffers have one byte more than their columns, for the terminating zero. The driver
    // writes to these addresses at each fetch, so r must outlive the use of the statement.
    struct result {
        char code[9];
        SQLLEN code_ind;
        SQLBIGINT grp;
        SQLLEN grp_ind;
        char name[31];
        SQLLEN name_ind;
        double amount;
        SQLLEN amount_ind;
        SQLBIGINT rowid;
        SQLLEN rowid_ind;
    } r{};
    char key[16];
    // With no length pointer the driver takes key as a zero-terminated string. It reads the buffer
    // at execution, so driver_reads changes the key without binding again.
    SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, key, sizeof key, nullptr);
    SQLBindCol(st, 1, SQL_C_CHAR, r.code, sizeof r.code, &r.code_ind);
    SQLBindCol(st, 2, SQL_C_SBIGINT, &r.grp, 8, &r.grp_ind);
    SQLBindCol(st, 3, SQL_C_CHAR, r.name, sizeof r.name, &r.name_ind);
    SQLBindCol(st, 4, SQL_C_DOUBLE, &r.amount, 8, &r.amount_ind);
    SQLBindCol(st, 5, SQL_C_SBIGINT, &r.rowid, 8, &r.rowid_ind);
    auto keys = random_keys();
    long found = 0;
    for (auto _ : state)
        found += driver_reads(st, key, r.code, keys);
    // ODBC wants this order: the connection must be disconnected before its handle is freed, and
    // freed before its environment.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (found != long(state.iterations()) * rows)
        state.SkipWithError("a key was not found");
    t.io(am_close, 0, h, nullptr);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same table made with the C interface: the row identity, the columns
// and the unique index.
struct direct_db {
    sqlite3* db = nullptr;
    std::string path;
    direct_db()
    {
        path = (std::filesystem::temp_directory_path() / ("quo-sqlite-bench-" + std::to_string(::getpid()) + ".db"))
                   .string();
        // Clears a leftover from an earlier process with the same id; a file that does not exist
        // is no error.
        std::filesystem::remove(path);
        // The library as the method sets it up for the process, whichever
        // benchmark runs first.
        configure_sqlite_library();
        sqlite3_open(path.c_str(), &db);
        // The settings the ODBC driver and the method give their connection.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // In WAL mode this setting spares a disk sync at each commit.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses while a statement is unfinalized, so users of db finalize theirs
    // first. The two side files may already be gone, which does no harm.
    ~direct_db()
    {
        sqlite3_close(db);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
    }
    // Dropping the old table lets the insert benchmark repeat. The unique index exists before the
    // rows, so each insert also pays for maintaining it.
    void create()
    {
        sqlite3_exec(db, "drop table if exists items", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "create table items (rowid integer primary key, code char(8), grp int, name varchar(30), "
                     "amount decimal(11,2))",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "create unique index itemsA0 on items (code)", nullptr, nullptr, nullptr);
    }
    void insert_all()
    {
        sqlite3_stmt* st = nullptr;
        // Prepared once for all rows, so create must have run before. The rowid is left out and
        // SQLite assigns it.
        sqlite3_prepare_v2(db, "insert into items (code, grp, name, amount) values (?,?,?,?)", -1, &st, nullptr);
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        char code[16];
        for (int i = 0; i < rows; ++i) {
            std::snprintf(code, sizeof code, "K%07d", i);
            // SQLITE_STATIC makes SQLite use code in place; it must stay unchanged until the step
            // is done, and the next snprintf comes only after the reset.
            sqlite3_bind_text(st, 1, code, 8, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, i % 97);
            sqlite3_bind_text(st, 3, "a name of an item", 17, SQLITE_STATIC);
            sqlite3_bind_double(st, 4, i * 0.25);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
    }
};

void BM_sqlite_insert(benchmark::State& state)
{
    direct_db d;
    for (auto _ : state) {
        d.create();
        d.insert_all();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Fetches every selected column but the rowid, so that the work resembles a read of a whole
// record.
[[gnu::noinline]] long direct_reads(sqlite3_stmt* st, const std::vector<int>& keys)
{
    char code[16], name[31];
    long found = 0;
    for (int k : keys) {
        std::snprintf(code, sizeof code, "K%07d", k);
        sqlite3_bind_text(st, 1, code, 8, SQLITE_STATIC);
        // Result columns count from 0 and parameters from 1: the rowid is column 0, which puts
        // code at 1.
        if (sqlite3_step(st) == SQLITE_ROW && std::memcmp(sqlite3_column_text(st, 1), code, 8) == 0) {
            ++found;
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 2));
            std::memcpy(name, sqlite3_column_text(st, 3), size_t(sqlite3_column_bytes(st, 3)));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 4));
        }
        // Needed after a miss as well as a hit, because SQLite rejects a new binding on a
        // statement that has been stepped and not reset.
        sqlite3_reset(st);
    }
    return found;
}

void BM_sqlite_keyed_read(benchmark::State& state)
{
    direct_db d;
    d.create();
    d.insert_all();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.db, "select rowid, code, grp, name, amount from items where code = ?", -1, &st, nullptr);
    auto keys = random_keys();
    long found = 0;
    for (auto _ : state)
        found += direct_reads(st, keys);
    // Must come before d goes out of scope and closes the connection.
    sqlite3_finalize(st);
    if (found != long(state.iterations()) * rows)
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace

// One iteration already covers all 100,000 rows, so each reported time is for the full set.
BENCHMARK(BM_rdbms_insert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_rdbms_buffered_insert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_sqlite_insert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_rdbms_keyed_read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_odbc_keyed_read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_sqlite_keyed_read)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The names must equal the registered function names; a pair with a benchmark that did not
    // run, for instance because of a filter, is left out. With 300 ms for the first and 200 ms for
    // the second the line shows 1.50.
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_rdbms_insert", "BM_sqlite_insert"},
                                        {"BM_rdbms_buffered_insert", "BM_sqlite_insert"},
                                        {"BM_rdbms_keyed_read", "BM_sqlite_keyed_read"},
                                        {"BM_odbc_keyed_read", "BM_sqlite_keyed_read"},
                                        {"BM_rdbms_keyed_read", "BM_odbc_keyed_read"}});
}
