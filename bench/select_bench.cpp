// SELECT loops of a 4GL program over 1,000,000 rows in the embedded SQLite
// file, beside SQLite's own C interface running the same query on the same
// file: a keyed range of 10,000 rows, and a GROUP BY of a field that is no
// key with COUNT and SUM (100 groups). The same loops on a memory object.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/values/storage.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_text.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/testing/op_builder.h"
#include "platform/env.h"

using namespace quo;
using namespace quo::testing;

namespace {

// Both fill loops, the C insert loop and the 4GL while loop, run k from 0 to rows - 1, so the
// range that starts at 500000 lies wholly inside the table. The full scan and the GROUP BY
// benchmarks also use this figure as their item count.
constexpr int rows = 1000000;
// The group is k * 37 % 100. As 37 and 100 have no common factor, 100 consecutive keys give 100
// different groups, so a group holds 10,000 of the 1,000,000 rows and the tests for exactly this
// number of groups hold.
constexpr int groups = 100;
constexpr int range_from = 500000, range_rows = 10000;

const uint16_t key_type = make_type_word(tw_integer, 8, 0, true);
const uint16_t grp_type = make_type_word(tw_integer, 4, 0, true);
const uint16_t amount_type = make_type_word(tw_integer, 9, 2, true);
// The totals need more room than one amount: amounts repeat 0 to 249.75 over 1000 rows, which add
// up to 124,875, so the whole table comes to 124,875,000 and the range of 10,000 rows to
// 1,248,750.
const uint16_t total_type = make_type_word(tw_integer, 14, 2, true);

// The scratch installation: the embedded database under its data folder.
struct install {
    std::string dir;
    // The process id in the name keeps two runs at the same time out of each other's directory.
    // The environment is changed before reset_install_roots is called, and the_install() has to
    // run before anything that opens the database.
    install()
    {
        dir = (std::filesystem::temp_directory_path() / ("quo-select-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir + "/data");
        platform::set_env("QUOLAN", dir.c_str());
        platform::set_env("TEMP", dir.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
    }
    ~install() { std::filesystem::remove_all(dir); }
    std::string database() const { return dir + "/data/quolan.db"; }
};
// A function-local static: the directory is made on the first call and removed by the destructor
// at normal process exit, so the programs and the table share it for the whole run.
install& the_install()
{
    static install i;
    return i;
}

// The table made by the relational method (so that its columns and index
// are the method's own), then filled through SQLite's C interface.
std::string make_table()
{
    the_install();
    table_obj_desc obj{"item", 'I', ' ', 0};
    std::vector<table_field_desc> fields{{"k", int16_t(key_type), 'N', 1, 0, 0},
                                         {"grp", int16_t(grp_type), 'N', 1, 0, 0},
                                         {"amount", int16_t(amount_type), 'N', 1, 0, 0}};
    table_key_desc key{};
    key.parts[0] = {"k", 0};
    uint8_t* def = define_file("/data/bench/items", &obj, fields.data(), int(fields.size()), &key, 1);
    // Opening with the create flag makes the table. The handle is closed at once, because the rows
    // are inserted through a separate connection below.
    const int h = file_io(am_open, amf::create, -1, const_cast<char*>("/data/bench/items"), 0, nullptr, 0, def);
    if (h >= 0) file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
    std::free(def);
    // The name depends on the kind of the current odbc() state, so it is fetched before that state
    // is reset. The resets in turn come before SQLite opens the same file directly.
    const std::string table = table_name_for(odbc().kind, "/data/bench/items", 0);
    reset_rdbms_state();
    reset_odbc_state();
    sqlite3* db = nullptr;
    sqlite3_open(the_install().database().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "insert into " + table + " (k, grp, amount) values (?,?,?)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // One transaction around the whole fill. Without it SQLite would commit after each insert, and
    // a million commits would dominate the set-up time.
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int64(st, 1, i);
        // For i = 1003 the product is 37111, so grp is 11, and the amount below is 3 * 0.25 =
        // 0.75. The largest product, 999999 * 37 = 36,999,963, still fits an int.
        sqlite3_bind_int64(st, 2, (i * 37) % groups);
        sqlite3_bind_double(st, 3, (i % 1000) * 0.25);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound to it, so this ends the
        // loop body.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    // The statement is finalized before the close, since sqlite3_close refuses a connection that
    // still has statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return table;
}

// The million rows are inserted once per process, on the first call. Callers also use it just to
// make sure the table exists before they open it.
const std::string& table_name()
{
    static const std::string t = make_table();
    return t;
}

// The 4GL side: one object and the two loops, each the DETAIL chain of a
// unit of its own.
struct program {
    uint32_t range_unit = 0, group_unit = 0;
    uint32_t total = 0, count = 0;
};

// A numeric field whose database column has its own name (the table is
// made by a run-time definition of the same names).
uint32_t field_of(op_builder& b, const char* name, uint16_t tw)
{
    const uint32_t f = b.field(name, tw, 'N');
    set_u24(b.at(f), op_field::column_name, b.text(name));
    return f;
}

// Builds one program with three units, writes it to a file and loads it. The letter chooses the
// object: 'M' is the memory object, which the main unit fills, and otherwise the object is the
// database table. The two SELECT units are built the same way for both, so their times can be
// compared.
program load(char letter)
{
    op_builder b;
    program p;
    const uint32_t main_unit = b.unit("main");
    p.range_unit = b.unit("range");
    p.group_unit = b.unit("grouped");
    const uint32_t k = field_of(b, "k", key_type);
    const uint32_t grp = field_of(b, "grp", grp_type);
    const uint32_t amount = field_of(b, "amount", amount_type);
    p.total = field_of(b, "total", total_type);
    p.count = field_of(b, "count", total_type);
    const uint32_t c = field_of(b, "c", total_type);
    const uint32_t s = field_of(b, "s", total_type);
    const uint32_t item = b.object("item", letter, letter == 'M' ? "items" : "/data/bench/items", {k, grp, amount});
    b.key(item, {k});

    // A memory object is filled by the program itself.
    chain fill;
    if (letter == 'M') {
        b.open_op(fill, item, 0x0010 | 0x0020);
        // k serves both as the loop counter and as the key field of the row that is inserted, so
        // no separate counter is needed.
        b.assign(fill, k, b.value(0));
        chain cond, loop;
        b.push(cond, k);
        b.number(cond, rows);
        b.compare(cond, cmp_less);
        chain g;
        // Operands are pushed before their operator: k, 37, multiply, 100, remainder. This gives
        // the same group as the C loop that fills the table.
        b.push(g, k);
        b.number(g, 37);
        b.emit(g, op_multiply);
        b.number(g, groups);
        b.emit(g, op_remainder);
        b.assign(loop, grp, g);
        chain a;
        b.push(a, k);
        b.number(a, 1000);
        b.emit(a, op_remainder);
        b.number(a, 0.25);
        b.emit(a, op_multiply);
        b.assign(loop, amount, a);
        // The insert follows the assignments of grp and amount and comes before k is raised.
        // Raising k earlier would store a row with the group and amount of the previous key.
        b.insert_op(loop, item);
        chain inc;
        b.push(inc, k);
        b.number(inc, 1);
        b.emit(inc, op_add);
        b.assign(loop, k, inc);
        b.while_op(fill, cond, loop);
    }
    b.set_chain(main_unit, proc_header::detail_chain, fill);

    // SELECT k, amount FROM item WHERE k BETWEEN 500000 AND 509999:
    // total = total + amount
    {
        chain body;
        // The total is cleared inside the unit, so that repeated runs of the benchmark loop do not
        // add up.
        b.assign(body, p.total, b.value(0));
        const uint32_t def = b.select_def();
        const uint32_t f = b.from(def, item);
        const uint32_t ek = b.entry(def, k, f, sel_field::flag_selected);
        const uint32_t ea = b.entry(def, amount, f, sel_field::flag_selected);
        chain where;
        b.push_entry(where, ek);
        const uint32_t low = b.number(where, range_from);
        const uint32_t ge = b.compare(where, cmp_equal | cmp_greater);
        b.push_entry(where, ek);
        // The upper bound is inclusive: 500000 + 10000 - 1 = 509999, which makes exactly 10,000
        // keys.
        const uint32_t high = b.number(where, range_from + range_rows - 1);
        const uint32_t le = b.compare(where, cmp_equal | cmp_less);
        const uint32_t both = b.emit(where, op_and);
        // The two comparisons are tied to the AND that joins them. Their offsets, like those of
        // the two literals, were kept from the calls above for this and for the ranges below.
        b.link_parent(ge, both);
        b.link_parent(le, both);
        b.where(def, where);
        // The bounds are given a second time, as a range on the entry of k, and refer to the same
        // two literals as the WHERE. A change of the condition has to be made in both places.
        b.ranges(ek, {{{low, 0x3000}, {high, 0x5000}}});
        chain detail;
        chain add;
        b.push(add, p.total);
        b.push_entry(add, ea);
        b.emit(add, op_add);
        b.assign(detail, p.total, add);
        b.select_op(body, def, detail);
        b.set_chain(p.range_unit, proc_header::detail_chain, body);
    }
    // SELECT grp, c = COUNT(*), s = SUM(amount) FROM item GROUP BY grp:
    // count = count + 1; total = total + s
    {
        chain body;
        b.assign(body, p.total, b.value(0));
        b.assign(body, p.count, b.value(0));
        const uint32_t def = b.select_def();
        const uint32_t f = b.from(def, item);
        const uint32_t eg = b.entry(def, grp, f, sel_field::flag_selected);
        // amount is needed as the argument of SUM and is not a selected column, hence the
        // different flag from the entry of grp.
        const uint32_t ea = b.entry(def, amount, f, sel_field::flag_aggregate_arg);
        chain arg;
        b.push_entry(arg, ea);
        const uint32_t count_aggr = b.aggregate(def, sel_aggr::count, {});
        const uint32_t sum_aggr = b.aggregate(def, sel_aggr::sum, arg);
        const uint32_t flags = sel_field::flag_selected | sel_field::flag_computed | sel_field::flag_aggregate;
        // The count and the sum come from no table, so their entries have 0 in place of the FROM
        // entry. Their values come from the expression chains attached below.
        const uint32_t ec = b.entry(def, c, 0, uint16_t(flags));
        const uint32_t es = b.entry(def, s, 0, uint16_t(flags));
        chain vc, vs;
        b.push_aggregate(vc, count_aggr);
        b.push_aggregate(vs, sum_aggr);
        set_u24(b.at(ec), sel_field::expression, vc.first);
        set_u24(b.at(es), sel_field::expression, vs.first);
        b.group_by(def, {eg});
        chain detail;
        chain inc;
        b.push(inc, p.count);
        b.number(inc, 1);
        b.emit(inc, op_add);
        // The detail chain runs once per group, so count ends at 100, the figure run_unit compares
        // with.
        b.assign(detail, p.count, inc);
        chain add;
        b.push(add, p.total);
        b.push_entry(add, es);
        b.emit(add, op_add);
        b.assign(detail, p.total, add);
        b.select_op(body, def, detail);
        b.set_chain(p.group_unit, proc_header::detail_chain, body);
    }
    // The letter is part of the file name, so the database program and the memory program do not
    // overwrite each other's file.
    const std::string path = b.write(the_install().dir, std::string("select_bench_") + letter);
    register_engine_hooks();
    start_top_program();
    load_program(path, true, false);
    // The memory object is filled here, while the program is being loaded and thus before a timed
    // loop starts. For the database program the main chain stays empty.
    if (letter == 'M') execute_ops(u24_at(rs().code + main_unit, proc_header::detail_chain));
    return p;
}

// Reads the field as total_type, so it suits fields declared with that type, such as total and
// count. The field's op holds an offset into the run's data, not the value itself.
double value_of(uint32_t field)
{
    double v;
    load_field_number(rs().data + u24_at(rs().code + field, op_field::value), total_type, &v);
    return v;
}

// The unit is an offset that is added to the current rs().code on each pass, so p has to belong to
// the program that is loaded at that time.
void run_unit(benchmark::State& state, const program& p, uint32_t unit, double expected_count, bool check_count)
{
    for (auto _ : state) {
        execute_ops(u24_at(rs().code + unit, proc_header::detail_chain));
        benchmark::DoNotOptimize(rs().data);
    }
    // Checked once after the loop. The grouped unit clears count at its start, so this sees the
    // last pass. The range unit does not set count and passes false.
    if (check_count && value_of(p.count) != expected_count) state.SkipWithError("wrong number of groups");
}

const program& database_program()
{
    // The table must exist before the program that reads it is loaded and run.
    table_name();
    static const program p = load('I');
    return p;
}

void BM_4gl_range_sqlite(benchmark::State& state)
{
    const program& p = database_program();
    run_unit(state, p, p.range_unit, 0, false);
    state.SetItemsProcessed(state.iterations() * range_rows);
}

void BM_4gl_group_by_sqlite(benchmark::State& state)
{
    const program& p = database_program();
    run_unit(state, p, p.group_unit, groups, true);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The relational method alone: the start and the reads on the key that a
// SELECT makes, through file_io: the 10,000 rows of the range, and every
// row (the reading of the GROUP BY).
struct method_table {
    table_obj_desc obj{"item", 'I', ' ', 0};
    std::vector<table_field_desc> fields{{"k", int16_t(key_type), 'N', 1, 0, 0},
                                         {"grp", int16_t(grp_type), 'N', 1, 0, 0},
                                         {"amount", int16_t(amount_type), 'N', 1, 0, 0}};
    uint8_t* def = nullptr;
    int h = -1;
    method_table()
    {
        table_name();
        table_key_desc key{};
        key.parts[0] = {"k", 0};
        // obj and fields are passed by pointer and kept as members, because read() takes the
        // record length and the field offsets from them after this call.
        def = define_file("/data/bench/items", &obj, fields.data(), int(fields.size()), &key, 1);
        h = file_io(am_open, 0, -1, const_cast<char*>("/data/bench/items"), 0, nullptr, 0, def);
    }
    ~method_table()
    {
        // The close still needs the definition, so def is freed after it.
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
        std::free(def);
    }
    // Reads from the key on, at most limit rows; the sum of the amounts.
    double read(int from, int limit)
    {
        std::vector<uint8_t> r(size_t(obj.reclen));
        // Only the key field of the record is set, since the start positions by key number 1,
        // which consists of k alone.
        store_field_number(from, key_type, r.data() + fields[0].offset);
        file_io(am_start, 0, h, r.data(), 0, nullptr, 1, def);
        double total = 0;
        // The limit is tested before the read, so the range benchmark ends after k = 509999
        // without fetching one row more. The reads have no upper key bound; the limit is what ends
        // the range. A non-zero status ends the loop early.
        for (int i = 0; i < limit && file_io(am_read, amf::next, h, r.data(), 0, nullptr, 1, def) == 0; ++i) {
            double v;
            load_field_number(r.data() + fields[2].offset, amount_type, &v);
            total += v;
        }
        return total;
    }
};

void BM_method_range(benchmark::State& state)
{
    method_table t;
    for (auto _ : state) benchmark::DoNotOptimize(t.read(range_from, range_rows));
    state.SetItemsProcessed(state.iterations() * range_rows);
}

void BM_method_scan(benchmark::State& state)
{
    method_table t;
    for (auto _ : state) benchmark::DoNotOptimize(t.read(0, rows));
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same queries through SQLite's C interface on the same file.
struct direct {
    sqlite3* db = nullptr;
    direct()
    {
        table_name();
        sqlite3_open(the_install().database().c_str(), &db);
    }
    ~direct() { sqlite3_close(db); }
};

void BM_sqlite_range(benchmark::State& state)
{
    direct d;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "select k, amount from " + table_name() + " where k between ? and ? order by k";
    // Prepared once outside the timed loop, so the figures hold the stepping and the column reads
    // but not the parsing of the SQL.
    sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        double total = 0;
        sqlite3_bind_int64(st, 1, range_from);
        sqlite3_bind_int64(st, 2, range_from + range_rows - 1);
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            total += sqlite3_column_double(st, 1);
        }
        // Makes the statement ready to run from the first row again in the next pass.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * range_rows);
}

void BM_sqlite_group_by(benchmark::State& state)
{
    direct d;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "select grp, count(*), sum(amount) from " + table_name() + " group by grp order by grp";
    sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr);
    int found = 0;
    for (auto _ : state) {
        // Counted afresh in each pass, so the check after the loop compares the groups of the last
        // pass with 100.
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++found;
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (found != groups) state.SkipWithError("wrong number of groups");
    state.SetItemsProcessed(state.iterations() * rows);
}

const program& memory_program()
{
    // The static makes the load, and with it the filling of the object with a million rows, happen
    // once, outside the timed loop of the first benchmark that needs it.
    static const program p = load('M');
    return p;
}

void BM_4gl_range_memory(benchmark::State& state)
{
    const program& p = memory_program();
    run_unit(state, p, p.range_unit, 0, false);
    state.SetItemsProcessed(state.iterations() * range_rows);
}

void BM_4gl_group_by_memory(benchmark::State& state)
{
    const program& p = memory_program();
    run_unit(state, p, p.group_unit, groups, true);
    state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace

BENCHMARK(BM_4gl_range_sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_method_range)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sqlite_range)->Unit(benchmark::kMillisecond);
// One pass already handles a million rows, so the count is fixed at 1. For the range benchmarks
// the library chooses the number of iterations itself.
BENCHMARK(BM_4gl_group_by_sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_method_scan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_sqlite_group_by)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_4gl_range_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_4gl_group_by_memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
