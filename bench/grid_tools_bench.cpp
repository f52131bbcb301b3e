// The data grid tools over 10,000 rows, beside SQLite on the same rows:
//
// - a filtered page-through: every row of a screen's select taken through
//   fetch_filtered_row with the column filter credit BETWEEN 100 AND 200,
//   on a memory object and on the embedded SQLite table, beside SQLite's C
//   interface stepping through the same WHERE;
// - the CSV export: the export file written cell by cell from the select's
//   rows and turned into CSV by lbin/grenmar, beside `sqlite3 -csv` writing
//   the same columns (both as whole processes where they start one).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/textwin/grid_handover.h"
#include "base/values/field_format.h"
#include "base/values/storage.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_text.h"
#include "data/select.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/testing/op_builder.h"
#include "platform/env.h"
#include "screens/grid_export.h"
#include "screens/grid_filters.h"
#include "screens/screen_state.h"

using namespace quo;
using namespace quo::testing;

namespace {

// Pages through and exports a select of 10,000 rows and times it against SQLite. Setup makes a
// scratch installation and its tables, builds and loads a small program for each kind of object,
// and keeps its open select in an activation. The engine's run state and filter list are shared by
// the whole process, so a benchmark that reads a select makes its program current and sets its own
// filter before the timed loop. Column values are formulas on the row number, so the expected row
// count is worked out without reading a table.
constexpr int rows = 10000;

const uint16_t id_type = make_type_word(tw_integer, 6, 0, true);
const uint16_t credit_type = make_type_word(tw_integer, 7, 2, true);

// 37 and 500 have no common factor, so any 500 consecutive rows take each value from 0 to 499
// once. Row 3 gives 111 and passes the filter; row 14 gives 518 % 500 = 18 and does not.
int credit_of(int i) { return (i * 37) % 500; }
const char* region_of(int i) { return i % 2 ? "south" : "north"; }

// A scratch installation under the temporary directory, with the process id in its name so that
// two runs at once do not share files. The constructor points QUOLAN and TEMP at it, and the
// destructor deletes the whole tree.
struct install {
    std::string dir;
    install()
    {
        dir = (std::filesystem::temp_directory_path() / ("quo-grid-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir + "/data");
        std::filesystem::create_directories(dir + "/lbin");
        std::filesystem::create_directories(dir + "/lib");
        std::filesystem::create_symlink(std::filesystem::path(QUO_BINARY_DIR) / "lbin" / "grenmar", dir + "/lbin/grenmar");
        platform::set_env("QUOLAN", dir.c_str());
        platform::set_env("TEMP", dir.c_str());
        platform::unset_env("QUODATABASE");
        // Comes after the environment changes, so that roots looked up from here on are taken from
        // the new directory.
        reset_install_roots();
    }
    ~install() { std::filesystem::remove_all(dir); }
    std::string database() const { return dir + "/data/quolan.db"; }
    std::string plain_database() const { return dir + "/plain.db"; }
};
// Built on the first call and destroyed at normal process exit, so the directory outlives every
// benchmark.
install& the_install()
{
    static install i;
    return i;
}

// Inserts the rows 1 to 10,000 through one prepared statement. With create false the table must
// already exist, since the insert cannot be prepared without it.
void fill_sqlite(const std::string& file, const std::string& table, bool create)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    if (create)
        sqlite3_exec(db, ("create table " + table + " (id integer primary key, credit real, region text)").c_str(),
                     nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("insert into " + table + " (id, credit, region) values (?,?,?)").c_str(), -1, &st, nullptr);
    // One transaction around all the inserts; without it SQLite would commit, and sync the file,
    // once per row.
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    for (int i = 1; i <= rows; ++i) {
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_double(st, 2, credit_of(i));
        // SQLITE_STATIC tells SQLite not to copy the text, which holds because region_of returns
        // string literals.
        sqlite3_bind_text(st, 3, region_of(i), -1, SQLITE_STATIC);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The relational method's own table for the 4GL side, and a plain one for
// SQLite's side.
void make_tables()
{
    // Must come first: file_io below is to create its table inside the scratch installation.
    the_install();
    table_obj_desc obj{"acct", 'I', ' ', 0};
    std::vector<table_field_desc> fields{{"id", int16_t(id_type), 'N', 1, 0, 0},
                                         {"credit", int16_t(credit_type), 'N', 1, 0, 0},
                                         {"region", 10, 'A', 1, 0, 0}};
    table_key_desc key{};
    key.parts[0] = {"id", 0};
    uint8_t* def = define_file("/data/bench/acct", &obj, fields.data(), int(fields.size()), &key, 1);
    // Opened with create just to bring the table into being; the rows go in later through SQLite
    // directly.
    const int h = file_io(am_open, amf::create, -1, const_cast<char*>("/data/bench/acct"), 0, nullptr, 0, def);
    if (h >= 0) file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
    std::free(def);
    // The SQL name that stands for this path in the database, needed because fill_sqlite writes to
    // the table behind the access method's back.
    const std::string table = table_name_for(odbc().kind, "/data/bench/acct", 0);
    // Drops the access method's state before a separate connection writes to the same database
    // file.
    reset_rdbms_state();
    reset_odbc_state();
    fill_sqlite(the_install().database(), table, false);
    fill_sqlite(the_install().plain_database(), "acct", true);
}

// What a built program is addressed by: offsets into its code for the screen, select definition,
// fields and accept blocks, plus the activation that holds its select. A nonzero screen also marks
// the entry as built, which load relies on.
struct grid_program {
    uint32_t screen = 0, def = 0, id = 0, credit = 0, region = 0;
    uint32_t id_col = 0, credit_col = 0, region_col = 0;
    activation act;
};

uint32_t column_field(op_builder& b, const char* name, uint16_t tw, char letter)
{
    const uint32_t f = b.field(name, tw, letter);
    set_u24(b.at(f), op_field::column_name, b.text(name));
    return f;
}

// Adds one column to the screen: an accept block that names the field and repeats its type word,
// and an accept operation in the detail chain that points to the block. Returns the block's
// offset, and it is this offset, not the field's, that filter_credit passes to name the column.
uint32_t accept_column(op_builder& b, chain& detail, uint32_t field)
{
    const uint32_t block = b.alloc(accept_block::size);
    set_u24(b.at(block), accept_block::field, field);
    set_u16(b.at(block), accept_block::type_word, u16_at(b.at(field), op_field::type_word));
    const uint32_t op = b.emit(detail, op_accept);
    set_u24(b.at(op), op_args::accept::block, block);
    set_u16(b.at(op), op_args::accept::block_length, accept_block::size);
    return block;
}

// The screen over acct, its select made and open, as the scrolled-screen
// runner leaves it; a memory object is filled by the program first.
grid_program& load(char letter)
{
    // One slot for the memory object and one for the table. They are static because the run state
    // keeps a pointer to the activation inside them.
    static grid_program programs[2];
    grid_program& p = programs[letter == 'M' ? 0 : 1];
    // A program is built, loaded and filled once; later calls get the same select back.
    if (p.screen) return p;
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    p.screen = b.unit("accounts", proc_header::kind_screen);
    p.id = column_field(b, "id", id_type, 'N');
    p.credit = column_field(b, "credit", credit_type, 'N');
    p.region = column_field(b, "region", 10, 'A');
    // The table's path has to match the one make_tables created.
    const uint32_t acct = b.object("acct", letter, letter == 'M' ? "acct" : "/data/bench/acct", {p.id, p.credit, p.region});
    b.key(acct, {p.id});
    chain detail;
    p.id_col = accept_column(b, detail, p.id);
    p.credit_col = accept_column(b, detail, p.credit);
    p.region_col = accept_column(b, detail, p.region);
    b.set_chain(p.screen, proc_header::detail_chain, detail);
    chain fill;
    if (letter == 'M') {
        b.open_op(fill, acct, 0x0010 | 0x0020);
        // The loop adds 1 before it inserts, so starting at 0 with the test id < 10000 gives ids 1
        // to 10,000: the last pass enters with 9999.
        b.assign(fill, p.id, b.value(0));
        chain cond, loop;
        b.push(cond, p.id);
        b.number(cond, rows);
        b.compare(cond, cmp_less);
        chain inc;
        b.push(inc, p.id);
        b.number(inc, 1);
        b.emit(inc, op_add);
        b.assign(loop, p.id, inc);
        // The same formula as credit_of, written in stack order: id 20 gives 740, then 240. The
        // two must agree, or the memory page-through fails its row count.
        chain c;
        b.push(c, p.id);
        b.number(c, 37);
        b.emit(c, op_multiply);
        b.number(c, 500);
        b.emit(c, op_remainder);
        b.assign(loop, p.credit, c);
        b.assign(loop, p.region, b.text_value("south"));
        b.insert_op(loop, acct);
        b.while_op(fill, cond, loop);
    }
    b.set_chain(main_unit, proc_header::detail_chain, fill);
    p.def = b.select_def();
    const uint32_t from = b.from(p.def, acct);
    for (uint32_t f : {p.id, p.credit, p.region}) b.entry(p.def, f, from, sel_field::flag_selected);
    b.finish_select(p.def);
    set_u24(b.at(p.screen), proc_header::select, p.def);
    set_u16(b.at(p.screen), proc_header::screen_flags, proc_header::screen_review | proc_header::screen_data_grid);
    // The letter in the name keeps the two program files apart.
    const std::string path = b.write(the_install().dir, std::string("grid_bench_") + letter);
    register_engine_hooks();
    start_top_program();
    load_program(path, true, false);
    // Runs the fill straight from main's detail chain. Offsets handed out by the builder are used
    // against the loaded code here, so this has to follow load_program.
    if (letter == 'M') execute_ops(u24_at(rs().code + main_unit, proc_header::detail_chain));
    p.act.unit = p.screen;
    p.act.program = rs().current;
    // The activation is put together by hand, since no screen is run to do it.
    p.act.select = new_select(p.def, nullptr, true);
    rs().current_activation = &p.act;
    return p;
}

// Each benchmark runs on its program: made current with its activation.
grid_program& current(grid_program& p)
{
    // Loading or using the other program leaves the run state pointing there, so both the program
    // and its activation are set again on each switch.
    set_current_program(p.act.program);
    rs().current_activation = &p.act;
    return p;
}
grid_program& memory_program() { return current(load('M')); }
// Makes the tables before the program that selects from them is loaded, and once only, as a second
// fill would repeat primary keys.
grid_program& database_program()
{
    static bool made = false;
    if (!made) make_tables();
    made = true;
    return current(load('I'));
}

// A page-through with credit BETWEEN 100 AND 200: every row that passes.
int page_through(grid_program& p)
{
    auto* s = static_cast<select_rec*>(p.act.select);
    // Opening again for each pass starts it from the first row.
    open_select(s, 0, 0, 1);
    // Any nonzero result ends the loop, an error as well as the end of the rows; the caller
    // notices a short count.
    int n = 0;
    while (fetch_filtered_row(s, seld::next) == 0) ++n;
    return n;
}

// The 10,000 rows are 20 full cycles of credit_of, each with the 101 values from 100 to 200, so
// this comes to 2,020.
int expected_filtered_rows()
{
    int n = 0;
    for (int i = 1; i <= rows; ++i) n += credit_of(i) >= 100 && credit_of(i) <= 200;
    return n;
}

// Replaces whatever filter an earlier benchmark left. Both bounds travel in one text, separated by
// a comma, and the entry is added before the list is applied.
void filter_credit(grid_program& p)
{
    reset_filter_list();
    add_filter_entry(int32_t(p.credit_col), 5, "100,200", 0, 0, 0);
    apply_column_filters();
}

void run_page_through(benchmark::State& state, grid_program& p)
{
    filter_credit(p);
    const int expected = expected_filtered_rows();
    for (auto _ : state)
        if (page_through(p) != expected) state.SkipWithError("wrong number of rows");
    // Counts the rows looked at, not the 2,020 that pass, so the rates of the page-throughs
    // compare directly.
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_grid_filtered_page_through_memory(benchmark::State& state) { run_page_through(state, memory_program()); }
void BM_grid_filtered_page_through_sqlite(benchmark::State& state) { run_page_through(state, database_program()); }

void BM_sqlite_where_page_through(benchmark::State& state)
{
    // Called for its side effect of making the plain database; the loaded program is not used
    // here.
    database_program();
    sqlite3* db = nullptr;
    sqlite3_open(the_install().plain_database().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // The id is the integer primary key, so SQLite can deliver this order by walking the table,
    // without a sort.
    sqlite3_prepare_v2(db, "select id, credit, region from acct where credit between 100 and 200 order by id", -1, &st,
                       nullptr);
    const int expected = expected_filtered_rows();
    for (auto _ : state) {
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Each column is fetched and kept from being optimised away, as the engine's side also
            // delivers all three.
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            ++n;
        }
        sqlite3_reset(st);
        if (n != expected) state.SkipWithError("wrong number of rows");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The export: headings, then one row of cells per row of the select in the
// grid's formats, then grenmar on the file.
void BM_grid_export_csv_memory(benchmark::State& state)
{
    grid_program& p = memory_program();
    // The list may still hold the credit range of a page-through, so it is cleared and applied
    // anew before the export.
    reset_filter_list();
    add_filter_entry(int32_t(p.credit_col), 0, "", 0, 0, 0);
    apply_column_filters();
    auto* s = static_cast<select_rec*>(p.act.select);
    const std::string cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back after the loop.
    std::filesystem::current_path(the_install().dir);
    // One exported column: the field's offset in the code, the key its cells are written under,
    // the heading, and the letter that goes with the heading and selects the format.
    struct col {
        uint32_t field;
        int key;
        const char* title;
        char kind;
    } cols[] = {{p.id, 1, "Id", 'N'}, {p.credit, 10, "Credit", 'N'}, {p.region, 20, "Region", 'A'}};
    for (auto _ : state) {
        create_export_file();
        write_export_line("<datagrid>");
        write_export_line("<row>");
        for (const col& c : cols) write_grid_cell(c.key, c.title, c.kind, false, nullptr);
        write_export_line("</row>");
        open_select(s, 0, 0, 1);
        while (fetch_filtered_row(s, seld::next) == 0) {
            start_grid_row();
            write_export_line("<row>");
            for (const col& c : cols) {
                char text[64];
                // The code holds the field's description, and its value offset leads into the data
                // area, where the fetch has just put the current row.
                const uint8_t* f = rs().code + c.field;
                const int n = format_field(text, rs().data + u24_at(f, op_field::value), u16_at(f, op_field::type_word),
                                           c.kind);
                // The text is taken by its returned length, so no terminator is needed.
                write_grid_cell(c.key, std::string(text, size_t(n)), 0, false, nullptr);
            }
            write_export_line("</row>");
        }
        write_export_line("</datagrid>");
        // Inside the timed loop, so the conversion to CSV counts towards the result.
        finish_export(true, grid_key::export_columns, nullptr);
    }
    std::filesystem::current_path(cwd);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_sqlite3_csv(benchmark::State& state)
{
    database_program();
    const std::string out = the_install().dir + "/sqlite.csv";
    const std::string database = the_install().plain_database();
    for (auto _ : state) {
        const char* argv[] = {"sqlite3", "-csv", "-header", database.c_str(),
                              "select id, credit, region from acct order by id", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output to the file, truncated each time so that every pass
        // writes it from empty.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
            state.SkipWithError("no sqlite3");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting here puts the child's whole run inside the iteration and leaves no finished
        // process behind.
        waitpid(pid, &status, 0);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_grid_filtered_page_through_memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_grid_filtered_page_through_sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sqlite_where_page_through)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_grid_export_csv_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sqlite3_csv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
