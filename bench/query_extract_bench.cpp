// quosql's enquiries over 1,000,000 rows of an indexed object on the
// embedded SQLite database (the whole table, a WHERE on a column no key
// holds, a GROUP BY of five groups, an ORDER BY of a text no key holds) and
// a correlated EXISTS over 2,000 orders and their 100,000 lines, each
// beside the sqlite3 shell running the same query to /dev/null and the
// SQLite C interface running it and writing the same "|"-separated lines.
// quosql runs as a process with -e (rows to standard output, sent to
// /dev/null), as a user runs it; its time includes its start, the
// dictionary and the writing of the rows, the shell's its start too.
#include "bench/ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/bytes.h"
#include "base/settings.h"
#include "compiler/object_defs.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

// Names in items are (i * 7919) % 1000003, so they stay distinct only while this count is below
// the prime 1000003; the ids must also fit the seven digits of 9(7).
constexpr int rows = 1000000;
// Their product, 2000 * 50 = 100,000, is the number of rows put in line. The fill marks the line
// at remainder 7 within an order, so an order needs at least eight lines for the EXISTS to find
// anything.
constexpr int orders = 2000, lines_per_order = 50;

// The enquiries over items, each with its SQL on the table (TABLE stands
// for the table's name).
struct query {
    // One word serves as the stem of the .enq file, the key sql_of searches for and the argument
    // of ITEMS_BENCHMARKS, so it must be a valid part of an identifier and be spelled alike in all
    // three.
    const char* name;
    const char* enquiry;
    const char* sql;
};
// A column is called f_ and its field id in the dictionary: name is field 2, hence f_2, and grp is
// field 6, hence f_6. With qty filled as i % 1000, the WHERE on 7 returns 1,000 of the million
// rows.
const query queries[] = {
    {"all", "select id, name from items", "select f_1, f_2 from TABLE"},
    {"where", "select id, name from items where qty = 7", "select f_1, f_2 from TABLE where f_3 = 7"},
    {"grouped", "select grp, count(*), sum(qty) from items group by grp",
     "select f_6, count(*), sum(f_3) from TABLE group by f_6"},
    {"ordered", "select id, name from items order by name", "select f_1, f_2 from TABLE order by f_2"},
};

struct installation {
    fs::path root;
    // Held with the double quotes already around it, so it can be spliced into SQL as it stands.
    std::string table;  // the table the relational method made for items
    std::string ord, line;  // and for ord and line
};

// A row of a dictionary table, column by column.
struct row {
    quo::dict_table table;
    std::vector<uint8_t> bytes;
    // The record starts as zeros at its full size, so a column that is never set is written as
    // zeros.
    explicit row(quo::dict_table t) : table(t), bytes(size_t(quo::dict_record_size(t)), 0) {}
    // Copies the characters without a terminator and leaves the rest of the column zero; v must
    // not be longer than the column. Returning the row lets the calls be chained.
    row& text(const char* column, const std::string& v)
    {
        std::memcpy(bytes.data() + quo::dict_column_offset(table, column), v.data(), v.size());
        return *this;
    }
    // Element picks a two-byte slot in a column that repeats: the key of line puts field 4 at
    // element 0 and field 5 at element 1, two bytes further on.
    row& number(const char* column, int v, int element = 0)
    {
        quo::put_be16(bytes.data() + quo::dict_column_offset(table, column) + 2 * element, v);
        return *this;
    }
};

// Builds the installation on the first call and hands the same one to later callers. The steps
// depend on each other: environment, dictionary files, tables made from the dictionary, then rows
// inserted straight into those tables.
const installation& install()
{
    static const installation made = [] {
        installation i;
        char pattern[] = "/tmp/query_benchXXXXXX";
        // mkdtemp writes the chosen name over the X's, which is why the pattern is a local array
        // and not a literal.
        i.root = ::mkdtemp(pattern);
        for (const char* d : {"bin", "lib", "data", "dict"})
            fs::create_directories(i.root / d);
        for (const char* p : {"quosql", "quopp"})
            fs::create_symlink(fs::path(QUO_BINARY_DIR) / "bin" / p, i.root / "bin" / p);
        std::ofstream(i.root / "lib" / "quouser") << quo::platform::os_user_name().value_or("unknown")
                                                   << ":9:E:bench::::::4:\n";
        ::setenv("QUOLAN", i.root.c_str(), 1);
        ::unsetenv("QUODATABASE");
        // The forked children inherit this directory, and the .enq files are written into it, so
        // quosql can be given an enquiry by its bare name.
        fs::current_path(i.root);
        quo::reset_install_roots();
        quo::init_settings();
        // items (1): id 9(7) key 1, name x(10), qty 9(3), grp 9(1).
        // ord (2): ordno 9(7) key 1, name x(10).
        // line (3): ordno 9(7), seq 9(3), qty 9(3); key 1 ordno, seq.
        const std::string location = (i.root / "dict").string() + "/";
        std::vector<row> rows_of_dictionary;
        struct object {
            const char* name;
            int id, size;
        };
        for (const object& o : {object{"items", 1, 18}, object{"ord", 2, 14}, object{"line", 3, 8}})
            rows_of_dictionary.push_back(std::move(row(quo::dict_object_table)
                                                       .text("obj_name", o.name)
                                                       .number("obj_id", o.id)
                                                       .number("obj_recsize", o.size)
                                                       .text("obj_file", o.name)
                                                       .text("obj_type", "I")
                                                       .text("obj_version", " ")));
        struct field {
            const char* name;
            int id, desc, size;
            const char* type;
        };
        // Fields are defined once and shared by id: name belongs to items and ord, qty to items
        // and line, ordno to ord and line. So f_2 and f_4 occur in more than one table.
        for (const field& f : {field{"id", 1, 0x20E0, 4, "N"}, field{"name", 2, 10, 10, "A"},
                               field{"qty", 3, 0x2060, 2, "N"}, field{"ordno", 4, 0x20E0, 4, "N"},
                               field{"seq", 5, 0x2060, 2, "N"}, field{"grp", 6, 0x2020, 2, "N"}})
            rows_of_dictionary.push_back(std::move(row(quo::dict_field_table)
                                                       .text("fld_name", f.name)
                                                       .number("fld_id", f.id)
                                                       .number("fld_desc", f.desc)
                                                       .text("fld_type", f.type)
                                                       .number("fld_size", f.size)
                                                       .number("fld_occurs", 1)));
        struct placed {
            int object, field, offset;
        };
        // Each offset is the sum of the sizes before it: in items, name follows the 4 bytes of id,
        // qty is at 4 + 10 = 14 and grp at 16, ending at the record size of 18.
        for (const placed& p : {placed{1, 1, 0}, placed{1, 2, 4}, placed{1, 3, 14}, placed{1, 6, 16}, placed{2, 4, 0}, placed{2, 2, 4},
                                placed{3, 4, 0}, placed{3, 5, 4}, placed{3, 3, 6}})
            rows_of_dictionary.push_back(std::move(row(quo::dict_record_table)
                                                       .number("obj_id", p.object)
                                                       .number("fld_id", p.field)
                                                       .number("rec_offset", p.offset)));
        // The keys: items and ord by their numbers, line by its order and
        // sequence.
        struct key {
            int object;
            std::vector<int> fields;
        };
        for (const key& k : {key{1, {1}}, key{2, {4}}, key{3, {4, 5}}}) {
            row r(quo::dict_key_table);
            r.number("obj_id", k.object).number("index_no", 1).number("key_flags", 0);
            r.number("num_fields", static_cast<int>(k.fields.size()));
            for (size_t f = 0; f < k.fields.size(); ++f)
                r.number("k_fld_id", k.fields[f], static_cast<int>(f));
            rows_of_dictionary.push_back(std::move(r));
        }
        // Each dictionary table gets its own file, created even if no row belongs to it. The whole
        // list is scanned for each table, so rows of different tables may be added in any order.
        for (int t = 0; t < quo::dict_table_count; ++t) {
            std::string file = location + quo::dict_letters(quo::dict_table(t)) + "4";
            int h = quo::file_io(quo::am_open, quo::amf::create, 0, file.data(), 0, nullptr, 0,
                                 quo::dict_definition(quo::dict_table(t)));
            for (row& r : rows_of_dictionary)
                if (r.table == quo::dict_table(t))
                    quo::file_io(quo::am_write, 0, h, r.bytes.data(), 0, nullptr, 0, quo::dict_definition(r.table));
            quo::file_io(quo::am_close, 0, h, nullptr, 0, nullptr, 0, quo::dict_definition(quo::dict_table(t)));
        }
        // The tables, made by the relational method as quosql opens them.
        quo::open_dictionaries(location.c_str(), 1);
        // The definitions are built from the open dictionaries and must last until the objects
        // have been opened and closed, so both are ended only after the loop.
        quo::begin_object_defs();
        std::vector<uint32_t> defs;
        for (const char* name : {"items", "ord", "line"})
            defs.push_back(quo::build_object_def(name));
        quo::object_defs_program();
        for (uint32_t def : defs) {
            // Opened and closed at once, because only the making of the table is wanted; the
            // inserts below need it to exist.
            quo::open_object(def, 0, 0x0010, 0, 1, 0);
            quo::close_object(def, 0);
        }
        quo::end_object_defs();
        quo::close_dictionaries();
        quo::reset_rdbms_state();
        quo::reset_odbc_state();
        // The table names start with the scratch directory's own name in lower case:
        // query_benchAb3XyZ would give query_benchab3xyz_items.
        std::string owner = i.root.filename().string();
        // The cast keeps the argument of tolower in range, since a negative char would be
        // undefined there.
        for (char& c : owner)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        i.table = "\"" + owner + "_items\"";
        i.ord = "\"" + owner + "_ord\"";
        i.line = "\"" + owner + "_line\"";
        sqlite3* db = nullptr;
        sqlite3_open((i.root / "data" / "quolan.db").c_str(), &db);
        // Gives a WITH clause that yields 1 to n. Such a clause belongs to a single statement, so
        // each insert below starts with its own.
        auto numbers = [](int n) {
            return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(n) +
                   ") ";
        };
        // Each order has 50 lines of quantities below 48; every third order
        // has one of 49 among them.
        const std::string per = std::to_string(lines_per_order);
        // Item 1 gets the name N000007919, qty 1 and grp 1; the multiplier scatters the names, so
        // ORDER BY name can't profit from the insertion order. For line row 108, 107 / 50 + 1 is
        // order 3 and 107 % 50 = 7 makes it seq 8; as 3 divides the order, its qty is 49. Other
        // quantities are at most 47, so just 666 of the 2,000 orders pass the test for more than
        // 48.
        const std::string fill =
            numbers(rows) + "insert into " + i.table +
            " (f_1, f_2, f_3, f_6) select i, printf('N%09d', (i * 7919) % 1000003), i % 1000, i % 5 from n;" + numbers(orders) +
            "insert into " + i.ord + " (f_4, f_2) select i, printf('C%05d', i) from n;" +
            numbers(orders * lines_per_order) + "insert into " + i.line + " (f_4, f_5, f_3) select (i - 1) / " + per +
            " + 1, (i - 1) % " + per + " + 1, case when (i - 1) % " + per + " = 7 and ((i - 1) / " + per +
            " + 1) % 3 = 0 then 49 else (i * 7919) % 48 end from n";
        char* error = nullptr;
        // Runs the three inserts in turn and stops at the first that fails. The program then ends,
        // since timings over partly filled tables would mean nothing.
        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &error);
        if (error) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(1);
        }
        sqlite3_close(db);
        for (const query& q : queries)
            std::ofstream(i.root / (std::string(q.name) + ".enq")) << q.enquiry << "\n";
        // Kept apart from the queries array because its SQL names two tables, while sql_of fills
        // in only one.
        std::ofstream(i.root / "exists.enq")
            << "select ordno, name from ord\n"
               "where exists (select qty from line where line.ordno = ord.ordno and qty > 48)\n";
        return i;
    }();
    return made;
}

void run_quosql(benchmark::State& state, const char* enquiry)
{
    // Called before the loop, so that building the installation isn't timed.
    const installation& i = install();
    // putenv keeps the pointer and makes no copy, so the string must live until the exec. It is
    // set in the child alone, which leaves this process's environment as it was.
    const std::string dict = "QUODICT=" + (i.root / "dict").string() + "/";
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::putenv(const_cast<char*>(dict.c_str()));
            ::execl((i.root / "bin" / "quosql").c_str(), "quosql", "-e", enquiry, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit status has a meaning only after a normal exit, so that is tested first. A
        // failed exec arrives here as 127.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("quosql failed");
    }
}

// The C interface's run of sql: its rows as "|"-separated lines.
void run_sqlite(benchmark::State& state, const std::string& sql)
{
    const installation& i = install();
    for (auto _ : state) {
        // Opening, preparing and closing are inside the loop, so each iteration starts with an
        // empty SQLite page cache, as a newly started process does.
        sqlite3* db = nullptr;
        sqlite3_open((i.root / "data" / "quolan.db").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // The rows are still formatted as text, so that cost is counted though the output is
        // dropped.
        std::FILE* out = std::fopen("/dev/null", "w");
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The separator goes before each column but the first, so a line has none at its end.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                std::fprintf(out, c ? "|%s" : "%s", reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            std::fputs("\r\n", out);
        }
        std::fclose(out);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

// The sqlite3 shell running sql, its rows to /dev/null.
void run_shell(benchmark::State& state, const std::string& sql)
{
    const std::string db = (install().root / "data" / "quolan.db").string();
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execlp("sqlite3", "sqlite3", db.c_str(), sql.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

// Puts the quoted table name in place of the first TABLE only. A name that isn't in queries
// aborts, as it can only be a slip in the benchmarks' own list.
std::string sql_of(const char* name)
{
    for (const query& q : queries)
        if (std::strcmp(q.name, name) == 0) {
            std::string s = q.sql;
            s.replace(s.find("TABLE"), 5, install().table);
            return s;
        }
    std::abort();
}

// The argument is both pasted and quoted: all gives BM_quosql_all and the string "all". Real time
// is used because the work of quosql and the shell happens in child processes, whose CPU time
// isn't in the benchmark's own; the in-process run uses it too, to be comparable.
#define ITEMS_BENCHMARKS(name)                                                                \
    void BM_quosql_##name(benchmark::State& state) { run_quosql(state, #name); }              \
    void BM_shell_##name(benchmark::State& state) { run_shell(state, sql_of(#name)); }        \
    void BM_sqlite_##name(benchmark::State& state) { run_sqlite(state, sql_of(#name)); }      \
    BENCHMARK(BM_quosql_##name)->Unit(benchmark::kMillisecond)->UseRealTime();                \
    BENCHMARK(BM_shell_##name)->Unit(benchmark::kMillisecond)->UseRealTime();                 \
    BENCHMARK(BM_sqlite_##name)->Unit(benchmark::kMillisecond)->UseRealTime();

ITEMS_BENCHMARKS(all)
ITEMS_BENCHMARKS(where)
ITEMS_BENCHMARKS(grouped)
ITEMS_BENCHMARKS(ordered)

void BM_quosql_correlated_exists(benchmark::State& state) { run_quosql(state, "exists"); }
void BM_sqlite_correlated_exists(benchmark::State& state)
{
    // The same condition as exists.enq, written on the tables: f_4 is ordno, the link between
    // order and line, and f_3 is qty.
    const installation& i = install();
    run_sqlite(state, "select f_4, f_2 from " + i.ord + " o where exists (select f_3 from " + i.line +
                          " l where l.f_4 = o.f_4 and l.f_3 > 48)");
}

BENCHMARK(BM_quosql_correlated_exists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sqlite_correlated_exists)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The pairs refer to benchmarks by their registered names, so renaming a query or a function
    // means changing it here as well.
    const int status = quo::bench::run_with_ratios(
        argc, argv,
        {{"BM_quosql_all", "BM_shell_all"},
         {"BM_quosql_all", "BM_sqlite_all"},
         {"BM_quosql_where", "BM_shell_where"},
         {"BM_quosql_grouped", "BM_shell_grouped"},
         {"BM_quosql_ordered", "BM_shell_ordered"},
         {"BM_quosql_ordered", "BM_sqlite_ordered"},
         {"BM_quosql_correlated_exists", "BM_sqlite_correlated_exists"}});
    // With an error code remove_all reports a failure instead of throwing, so a leftover file
    // can't replace the benchmarks' status.
    std::error_code ec;
    fs::remove_all(install().root, ec);
    return status;
}
