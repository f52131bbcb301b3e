// quosql's enquiries over 1,000,000 rows of an indexed object on the
// embedded SQLite database (the whole table, a WHERE on a column no key
// holds, a GROUP BY of five groups, an ORDER BY of a text no key holds),
// beside the sqlite3 shell running the same query to /dev/null and the
// SQLite C interface reading the same table and writing the same
// "|"-separated lines. quosql runs as a process with -e (rows to standard
// output, sent to /dev/null), as a user runs it; its time includes its
// start, the dictionary and the writing of the rows; the shell's includes
// its start too.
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

constexpr int rows = 1000000;

// Each query as an enquiry and as SQL on the table, with the columns the
// C interface writes (c whole numbers, then texts).
struct query {
    const char* name;
    const char* enquiry;
    const char* sql;  // after "select "; TABLE stands for the table
};
const query queries[] = {
    {"all", "select id, name from items", "f_1, f_2 from TABLE"},
    {"where", "select id, name from items where qty = 7", "f_1, f_2 from TABLE where f_3 = 7"},
    {"grouped", "select grp, count(*), sum(qty) from items group by grp",
     "f_4, count(*), sum(f_3) from TABLE group by f_4"},
    {"ordered", "select id, name from items order by name", "f_1, f_2 from TABLE order by f_2"},
};

std::string sql_of(const query& q, const std::string& table)
{
    std::string s = std::string("select ") + q.sql;
    s.replace(s.find("TABLE"), 5, table);
    return s;
}

struct installation {
    fs::path root;
    std::string table;  // the table the relational method made for items
};

// A row of a dictionary table, column by column.
struct row {
    quo::dict_table table;
    std::vector<uint8_t> bytes;
    explicit row(quo::dict_table t) : table(t), bytes(size_t(quo::dict_record_size(t)), 0) {}
    row& text(const char* column, const std::string& v)
    {
        std::memcpy(bytes.data() + quo::dict_column_offset(table, column), v.data(), v.size());
        return *this;
    }
    row& number(const char* column, int v, int element = 0)
    {
        quo::put_be16(bytes.data() + quo::dict_column_offset(table, column) + 2 * element, v);
        return *this;
    }
};

const installation& install()
{
    static const installation made = [] {
        installation i;
        char pattern[] = "/tmp/query_benchXXXXXX";
        i.root = ::mkdtemp(pattern);
        for (const char* d : {"bin", "lib", "data", "dict"})
            fs::create_directories(i.root / d);
        for (const char* p : {"quosql", "quopp"})
            fs::create_symlink(fs::path(QUO_BINARY_DIR) / "bin" / p, i.root / "bin" / p);
        std::ofstream(i.root / "lib" / "quouser") << quo::platform::os_user_name().value_or("unknown")
                                                   << ":9:E:bench::::::4:\n";
        ::setenv("QUOLAN", i.root.c_str(), 1);
        ::unsetenv("QUODATABASE");
        fs::current_path(i.root);
        quo::reset_install_roots();
        quo::init_settings();
        // items (1): id 9(7) key 1, name x(10), qty 9(3), grp 9(1).
        const std::string location = (i.root / "dict").string() + "/";
        std::vector<row> rows_of_dictionary;
        rows_of_dictionary.push_back(std::move(row(quo::dict_object_table)
                                                   .text("obj_name", "items")
                                                   .number("obj_id", 1)
                                                   .number("obj_recsize", 18)
                                                   .text("obj_file", "items")
                                                   .text("obj_type", "I")
                                                   .text("obj_version", " ")));
        struct field {
            const char* name;
            int id, desc, size, offset;
            const char* type;
        };
        for (const field& f : {field{"id", 1, 0x20E0, 4, 0, "N"}, field{"name", 2, 10, 10, 4, "A"},
                               field{"qty", 3, 0x2060, 2, 14, "N"}, field{"grp", 4, 0x2020, 2, 16, "N"}}) {
            rows_of_dictionary.push_back(std::move(row(quo::dict_field_table)
                                                       .text("fld_name", f.name)
                                                       .number("fld_id", f.id)
                                                       .number("fld_desc", f.desc)
                                                       .text("fld_type", f.type)
                                                       .number("fld_size", f.size)
                                                       .number("fld_occurs", 1)));
            rows_of_dictionary.push_back(
                std::move(row(quo::dict_record_table).number("obj_id", 1).number("fld_id", f.id).number("rec_offset", f.offset)));
        }
        rows_of_dictionary.push_back(std::move(
            row(quo::dict_key_table).number("obj_id", 1).number("index_no", 1).number("key_flags", 0).number("num_fields", 1).number("k_fld_id", 1)));
        for (int t = 0; t < quo::dict_table_count; ++t) {
            std::string file = location + quo::dict_letters(quo::dict_table(t)) + "4";
            int h = quo::file_io(quo::am_open, quo::amf::create, 0, file.data(), 0, nullptr, 0,
                                 quo::dict_definition(quo::dict_table(t)));
            for (row& r : rows_of_dictionary)
                if (r.table == quo::dict_table(t))
                    quo::file_io(quo::am_write, 0, h, r.bytes.data(), 0, nullptr, 0, quo::dict_definition(r.table));
            quo::file_io(quo::am_close, 0, h, nullptr, 0, nullptr, 0, quo::dict_definition(quo::dict_table(t)));
        }
        // The table, made by the relational method as quosql opens it.
        quo::open_dictionaries(location.c_str(), 1);
        quo::begin_object_defs();
        const uint32_t def = quo::build_object_def("items");
        quo::object_defs_program();
        quo::open_object(def, 0, 0x0010, 0, 1, 0);
        quo::close_object(def, 0);
        quo::end_object_defs();
        quo::close_dictionaries();
        quo::reset_rdbms_state();
        quo::reset_odbc_state();
        std::string owner = i.root.filename().string();
        for (char& c : owner)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        i.table = "\"" + owner + "_items\"";
        sqlite3* db = nullptr;
        sqlite3_open((i.root / "data" / "quolan.db").c_str(), &db);
        const std::string fill = "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                                 std::to_string(rows) + ") insert into " + i.table +
                                 " (f_1, f_2, f_3, f_4) select i, printf('N%09d', (i * 7919) % 1000003), i % 1000, i % 5 from n";
        char* error = nullptr;
        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &error);
        if (error) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(1);
        }
        sqlite3_close(db);
        for (const query& q : queries)
            std::ofstream(i.root / (std::string(q.name) + ".enq")) << q.enquiry << "\n";
        return i;
    }();
    return made;
}

void run_quosql(benchmark::State& state, const char* enquiry)
{
    const installation& i = install();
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
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("quosql failed");
    }
}

const query& query_named(const char* name)
{
    for (const query& q : queries)
        if (std::strcmp(q.name, name) == 0)
            return q;
    std::abort();
}

// The C interface: every column of each row written as a "|"-separated line.
void run_sqlite(benchmark::State& state, const char* name)
{
    const installation& i = install();
    const std::string sql = sql_of(query_named(name), i.table);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open((i.root / "data" / "quolan.db").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        std::FILE* out = std::fopen("/dev/null", "w");
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                std::fprintf(out, c ? "|%s" : "%s", reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            std::fputs("\r\n", out);
        }
        std::fclose(out);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

// The sqlite3 shell running the query, its rows to /dev/null.
void run_shell(benchmark::State& state, const char* name)
{
    const installation& i = install();
    const std::string sql = sql_of(query_named(name), i.table);
    const std::string db = (i.root / "data" / "quolan.db").string();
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

#define QUERY_BENCHMARKS(name)                                                            \
    void BM_quosql_##name(benchmark::State& state) { run_quosql(state, #name); }          \
    void BM_shell_##name(benchmark::State& state) { run_shell(state, #name); }            \
    void BM_sqlite_##name(benchmark::State& state) { run_sqlite(state, #name); }          \
    BENCHMARK(BM_quosql_##name)->Unit(benchmark::kMillisecond)->UseRealTime();            \
    BENCHMARK(BM_shell_##name)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(BM_sqlite_##name)->Unit(benchmark::kMillisecond)->UseRealTime();

QUERY_BENCHMARKS(all)
QUERY_BENCHMARKS(where)
QUERY_BENCHMARKS(grouped)
QUERY_BENCHMARKS(ordered)

}  // namespace

int main(int argc, char** argv)
{
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_quosql_all", "BM_shell_all"},
                                        {"BM_quosql_all", "BM_sqlite_all"},
                                        {"BM_quosql_where", "BM_shell_where"},
                                        {"BM_quosql_grouped", "BM_shell_grouped"},
                                        {"BM_quosql_ordered", "BM_shell_ordered"},
                                        {"BM_quosql_ordered", "BM_sqlite_ordered"}});
}
