// The copy utility on the embedded SQLite database beside the sqlite3 shell
// doing the same work, each a whole process: 1,000,000 records of five
// fields loaded from a delimited file (format P) into an indexed object
// beside .import of the same file into a table that then gets its unique
// index; the table written out again beside .mode csv; and one table
// copied into another (the utility's insert-select) beside sqlite3 running
// the statement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/settings.h"
#include "bench/ratios.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/user.h"

using namespace quo;
namespace fs = std::filesystem;

namespace {

// Keys run from 1 to this count in the delimited file, so the unique index meets no duplicate
// within one load.
constexpr int records = 1000000;

// A scratch installation: the operator registered, a dictionary of two
// objects (bulk, bulk2: k the unique key, name, qty with 2 decimals, city,
// amount) on the embedded database, and the delimited file.
struct copy_scene {
    fs::path root;
    std::string db, csv, dict;
    copy_scene()
    {
        // The process id keeps two runs at the same time in separate directories. The last part of
        // this path also becomes the prefix of the table names that table() builds.
        root = fs::temp_directory_path() / ("quocopybench" + std::to_string(::getpid()));
        fs::create_directories(root / "lib");
        fs::create_directories(root / "data");
        std::ofstream(root / "lib" / "quouser") << platform::os_user_name().value_or("unknown")
                                                << ":9:E:bench::::::4:\n";
        // The dictionary is written by this process itself and not by a child, so its own
        // environment has to name the scratch root before the roots are reset and make_dictionary
        // runs.
        platform::set_env("QUOLAN", root.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        db = (root / "data" / "quolan.db").string();
        // The closing slash is needed because make_dictionary appends file names directly to this
        // string.
        dict = (root / "dict").string() + "/";
        make_dictionary();
        csv = (root / "bulk.csv").string();
        std::ofstream out(csv);
        // Record 12345, for example, is written as 12345,"name 2372",123.45,"city 26",345. The
        // quantity stays at or below 999.99, which the stream's default six significant digits
        // write in full. The stream closes when the constructor returns, so the file is complete
        // before a benchmark starts a child.
        for (int i = 1; i <= records; ++i)
            out << i << ",\"name " << i % 9973 << "\"," << (i % 100000) / 100.0 << ",\"city " << i % 97 << "\","
                << i % 1000 << "\n";
    }
    ~copy_scene() { fs::remove_all(root); }

    // The definition is looked up from table, so h must be the handle that was opened for that
    // same table.
    void put(dict_table table, int h, dict_record& row)
    {
        file_io(am_write, 0, h, row.data(), 0, nullptr, 0, dict_definition(table));
    }
    // Creates a file for each dictionary table but fills just four of them. Numbers tie the rows
    // together: obj_id 1 and 2 are the objects, fld_id 1 to 5 the fields both objects share, and
    // the record and key rows refer to these.
    void make_dictionary()
    {
        fs::create_directories(dict);
        for (int t = 0; t < dict_table_count; ++t) {
            const dict_table table = dict_table(t);
            std::string file = dict + dict_letters(table) + "4";
            const int h = file_io(am_open, amf::create, 0, file.data(), 0, nullptr, 0, dict_definition(table));
            if (table == dict_object_table)
                for (int id : {1, 2}) {
                    dict_record o(table);
                    o.set_text("obj_name", id == 1 ? "bulk" : "bulk2").set_number("obj_id", id);
                    // The record size is the sum of the field sizes below, 4 + 20 + 4 + 12 + 4 =
                    // 44, and has to change with them.
                    o.set_number("obj_recsize", 44).set_text("obj_file", id == 1 ? "bulk" : "bulk2");
                    o.set_text("obj_type", "I").set_text("obj_version", " ");
                    put(table, h, o);
                }
            struct field {
                const char* name;
                int desc, size;
                const char* type;
            };
            // The order counts: a field's position here gives its fld_id, its place in the record,
            // and its column in the delimited file.
            const field fields[] = {{"k", 0x2100, 4, "N"}, {"name", 20, 20, "A"}, {"qty", 0x20C2, 4, "N"},
                                    {"city", 12, 12, "A"}, {"amount", 0x20A0, 4, "N"}};
            if (table == dict_field_table)
                for (int i = 0; i < 5; ++i) {
                    dict_record f(table);
                    f.set_text("fld_name", fields[i].name).set_number("fld_id", i + 1);
                    f.set_number("fld_desc", fields[i].desc).set_number("fld_size", fields[i].size);
                    f.set_text("fld_type", fields[i].type).set_number("fld_occurs", 1);
                    put(table, h, f);
                }
            if (table == dict_record_table)
                for (int id : {1, 2})
                    for (int i = 0, offset = 0; i < 5; offset += fields[i].size, ++i) {
                        // The loop adds the size of the field just written before it moves to the
                        // next, so the offsets come out as 0, 4, 24, 28 and 40.
                        dict_record r(table);
                        r.set_number("obj_id", id).set_number("fld_id", i + 1).set_number("rec_offset", offset);
                        put(table, h, r);
                    }
            if (table == dict_key_table)
                for (int id : {1, 2}) {
                    dict_record k(table);
                    k.set_number("obj_id", id).set_number("index_no", 1).set_number("num_fields", 1);
                    // Field 1 is k, the first entry of the field list.
                    k.set_number("k_fld_id", 1);
                    put(table, h, k);
                }
            file_io(am_close, 0, h, nullptr, 0, nullptr, 0, dict_definition(table));
        }
        reset_rdbms_state();
        reset_odbc_state();
    }

    // A program run in the scene's directory with its environment; its
    // status.
    int run(std::vector<std::string> args)
    {
        std::vector<std::string> env_text = {"QUOLAN=" + root.string(), "QUODICT=" + dict, "PATH=/usr/bin:/bin",
                                             "TMP=" + root.string()};
        // These arrays hold pointers into args and env_text, so neither may be changed or
        // destroyed before the spawn.
        std::vector<const char*> argv, env;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        for (const std::string& e : env_text)
            env.push_back(e.c_str());
        env.push_back(nullptr);
        // The working directory belongs to the whole process. It is switched just around the
        // spawn, so that the child starts in the root, and is put back before the wait.
        const std::string cwd = fs::current_path();
        fs::current_path(root);
        const int pid = platform::spawn_process(argv[0], argv.data(), env.data());
        fs::current_path(cwd);
        int status = 0;
        platform::wait_process(pid, &status, -1);
        return status;
    }
    std::string quocopy() const { return std::string(QUO_BINARY_DIR) + "/bin/quocopy"; }
    // For a root ending in quocopybench4242, "bulk" gives "quocopybench4242_bulk", with the double
    // quotes that SQL uses around a name.
    std::string table(const char* file) const { return "\"" + root.filename().string() + "_" + file + "\""; }
};

// Built at the first call, which each benchmark makes before its timed loop, so the setup is not
// measured. The database then stays for the whole run: the unload, the CSV output and both table
// copies read what the loads put into bulk, so the loads must be registered first.
copy_scene& scene()
{
    static copy_scene s;
    return s;
}

// No key is declared here, because both sqlite3 benchmarks create the unique index after the rows
// are in.
const char* const compared_columns = "(k integer, name text, qty decimal(8,2), city text, amount integer)";

void BM_quocopy_load(benchmark::State& state)
{
    copy_scene& s = scene();
    for (auto _ : state)
        if (s.run({s.quocopy(), "-b", "-t", "-p", "-", s.csv, "bulk"}) != 0)
            state.SkipWithError("quocopy failed");
}
// Real time is needed because the work is done in a child process, whose processor time is not
// this process's. A fixed single iteration stops the library from repeating a million-record run.
BENCHMARK(BM_quocopy_load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same with a transaction of 10,000 records (-c 10000) in place of the
// default 100: the commits of SQLite are most of the difference.
void BM_quocopy_load_c10000(benchmark::State& state)
{
    copy_scene& s = scene();
    for (auto _ : state)
        if (s.run({s.quocopy(), "-b", "-t", "-p", "-c", "10000", "-", s.csv, "bulk"}) != 0)
            state.SkipWithError("quocopy failed");
}
BENCHMARK(BM_quocopy_load_c10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_sqlite3_import(benchmark::State& state)
{
    copy_scene& s = scene();
    // The shell runs its arguments in order. The table must exist before .import, which would
    // otherwise take the first record as column names, and .mode csv must come first so that
    // commas separate the fields.
    for (auto _ : state)
        s.run({"/usr/bin/sqlite3", s.db, "drop table if exists imported", std::string("create table imported ") + compared_columns,
               ".mode csv", ".import " + s.csv + " imported", "create unique index imported_k on imported (k)"});
}
BENCHMARK(BM_sqlite3_import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_quocopy_unload(benchmark::State& state)
{
    copy_scene& s = scene();
    // Here "-" and the path stand in the target's place; in the loads they stand in the source's.
    for (auto _ : state)
        if (s.run({s.quocopy(), "-b", "-t", "-p", "bulk", "-", (s.root / "out.csv").string()}) != 0)
            state.SkipWithError("quocopy failed");
}
BENCHMARK(BM_quocopy_unload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_sqlite3_csv_out(benchmark::State& state)
{
    copy_scene& s = scene();
    // .output has to precede the select, or the rows would go to standard output. The select reads
    // the same stored table as the unload.
    for (auto _ : state)
        s.run({"/usr/bin/sqlite3", "-csv", s.db, ".output " + (s.root / "out2.csv").string(),
               "select f_1, f_2, f_3, f_4, f_5 from " + s.table("bulk")});
}
BENCHMARK(BM_sqlite3_csv_out)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_quocopy_insert_select(benchmark::State& state)
{
    copy_scene& s = scene();
    for (auto _ : state)
        if (s.run({s.quocopy(), "-b", "-t", "bulk", "bulk2"}) != 0)
            state.SkipWithError("quocopy failed");
}
BENCHMARK(BM_quocopy_insert_select)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_sqlite3_insert_select(benchmark::State& state)
{
    copy_scene& s = scene();
    // The source is the table that quocopy filled, not imported, so both sides copy the same rows.
    for (auto _ : state)
        s.run({"/usr/bin/sqlite3", s.db, "drop table if exists copied", std::string("create table copied ") + compared_columns,
               "insert into copied select f_1, f_2, f_3, f_4, f_5 from " + s.table("bulk"),
               "create unique index copied_k on copied (k)"});
}
BENCHMARK(BM_sqlite3_insert_select)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Each pair names a quocopy benchmark and then its sqlite3 counterpart, and the strings must
    // match the function names above. The one import serves both loads.
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_quocopy_load", "BM_sqlite3_import"},
                                        {"BM_quocopy_load_c10000", "BM_sqlite3_import"},
                                        {"BM_quocopy_unload", "BM_sqlite3_csv_out"},
                                        {"BM_quocopy_insert_select", "BM_sqlite3_insert_select"}});
}
