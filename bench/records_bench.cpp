// Record statements of a 4GL program beside the access method doing the
// same work: a loop of INSERTs, then one of GET ... KEY IS ... LOCK and
// UPDATE of every record in another order, on a memory object and on an
// indexed object of the embedded database (in one transaction). The 4GL
// side is compiled by the compiler in process, written, loaded as the
// engine loads a table and run by the executor; the other side calls the
// access method (as bench/memfile_bench.cpp and bench/rdbms_bench.cpp do)
// with a record of the same layout.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/optable/optable.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/program.h"
#include "compiler/optable_writer.h"
#include "compiler/state.h"
#include "data/access/filedef.h"
#include "data/access/memfile.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "platform/env.h"

using namespace quo;

namespace {

constexpr int memory_rows = 100000;
constexpr int database_rows = 20000;
// The order of the inserts and of the reads: i * 7919 and i * 13 + 7 run
// through every key once (both are prime to the counts).
int insert_key(int i, int rows) { return int((long(i) * 7919) % rows); }
int read_key(int i, int rows) { return int((long(i) * 13 + 7) % rows); }

// A scratch installation: the embedded database lives under it.
const std::string& scratch()
{
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("quo-records-bench-" + std::to_string(::getpid())))
                            .string();
        std::filesystem::create_directories(d);
        platform::set_env("QUOLAN", d.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        return d;
    }();
    return dir;
}

std::string program_text(const char* type, const std::string& file, int rows, bool transaction)
{
    const std::string n = std::to_string(rows);
    return std::string("object item type ") + type + " file '" + file + "'\n" +
           "    record code pic 9(8) qty pic 9(8) descr pic x(20) end-record\n"
           "    key code unique\n"
           "define i pic 9(8)\n"
           "procedure main\n"
           "open item create truncate\n" +
           (transaction ? "begin work\n" : "") +
           "set i = 0\n"
           "while i < " + n + "\n"
           "    set code = i * 7919 % " + n + "\n"
           "    set qty = i\n"
           "    set descr = 'a name of an item'\n"
           "    insert item\n"
           "    set i = i + 1\n"
           "end-while\n"
           "set i = 0\n"
           "while i < " + n + "\n"
           "    get item key is (i * 13 + 7) % " + n + " lock\n"
           "    set qty = qty + 1\n"
           "    update item\n"
           "    set i = i + 1\n"
           "end-while\n" +
           (transaction ? "commit work\n" : "") +
           "close item\n"
           "end\n";
}

void no_output(const char*, ...) {}

// Compiles the text into name.op6 in the scratch directory and loads it as
// the current program; the main unit's chain.
uint32_t compile_and_load(const std::string& name, const std::string& text)
{
    const std::string source = scratch() + "/" + name + ".spl";
    std::ofstream(source) << text;
    install_compiler_hooks();
    diag().output = no_output;
    compiler_state& cs = compiler();
    cs.program_name = "records_bench";
    cs.source_name = source;
    cs.op6_name = scratch() + "/" + name + ".op6";
    cs.opt.use_dictionary = false;
    reset_lexer_state();
    diag().error_count = 0;
    open_source(source.c_str());
    reset_areas();
    compile_program();
    close_source();
    if (diag().error_count) return 0;
    write_op_table();
    static bool engine_ready = false;
    if (!engine_ready) {
        register_engine_hooks();
        start_top_program();
        engine_ready = true;
    }
    load_program(cs.op6_name, true, false);
    const uint32_t unit = u24_at(rs().code, op_table_header::main_unit);
    return u24_at(rs().code + unit, proc_header::detail_chain);
}

void run_4gl(benchmark::State& state, const char* type, const std::string& file, int rows, bool transaction)
{
    const uint32_t body = compile_and_load(std::string("records_") + type, program_text(type, file, rows, transaction));
    if (!body) {
        state.SkipWithError("the program does not compile");
        return;
    }
    for (auto _ : state) execute_ops(body);
    state.SetItemsProcessed(state.iterations() * rows * 2);
}

void BM_4gl_memory(benchmark::State& state) { run_4gl(state, "memory", scratch() + "/mem_items", memory_rows, false); }
void BM_4gl_database(benchmark::State& state) { run_4gl(state, "indexed", "/data/bench/items", database_rows, true); }

// The same record for the access method: code and qty 4-byte integers of 8
// digits, name 20 characters, key code.
struct layer_table {
    table_obj_desc obj;
    table_field_desc fields[3] = {{"code", int16_t(make_type_word(tw_integer, 8, 0)), 'N', 1, 0, 0},
                                  {"qty", int16_t(make_type_word(tw_integer, 8, 0)), 'N', 1, 0, 0},
                                  {"name", 20, 'A', 1, 0, 0}};
    table_key_desc key{};
    uint8_t* def = nullptr;
    std::vector<uint8_t> record;
    layer_table(char type, const char* file) : obj{"item", type, ' ', 0}
    {
        key.parts[0] = {"code", 0};
        def = define_file(file, &obj, fields, 3, &key, 1);
        record.resize(size_t(obj.reclen));
    }
    ~layer_table() { std::free(def); }
    int io(int op, uint32_t flags, int h, void* buf, int keyno = 0)
    {
        if (obj.type_letter == 'M') return mem_file_io(op, flags, h, buf, obj.reclen, nullptr, keyno, def, 0);
        return file_io(op, flags, h, buf, 0, nullptr, keyno, def);
    }
    // The inserts, then each record read by its key with a lock, changed
    // and rewritten; false when an operation failed.
    bool run(const char* file, int rows, bool transaction)
    {
        int h = io(am_open, amf::create, -1, const_cast<char*>(file));
        if (h < 0) return false;
        if (transaction) io(am_begin, 0, h, nullptr);
        uint8_t* r = record.data();
        for (int i = 0; i < rows; ++i) {
            put_be32(r + fields[0].offset, insert_key(i, rows));
            put_be32(r + fields[1].offset, i);
            std::memcpy(r + fields[2].offset, "a name of an item   ", 20);
            if (io(am_write, 0, h, r) < 0) return false;
        }
        for (int i = 0; i < rows; ++i) {
            put_be32(r + fields[0].offset, read_key(i, rows));
            if (io(am_read, amf::lock, h, r, 1) < 0) return false;
            put_be32(r + fields[1].offset, get_be32(r + fields[1].offset) + 1);
            if (io(am_rewrite, amf::current, h, r, 1) < 0) return false;
        }
        if (transaction) io(am_commit, 0, h, nullptr);
        io(am_close, 0, h, nullptr);
        return true;
    }
};

void run_layer(benchmark::State& state, char type, const std::string& file, int rows, bool transaction)
{
    scratch();
    layer_table t(type, file.c_str());
    for (auto _ : state)
        if (!t.run(file.c_str(), rows, transaction)) {
            state.SkipWithError("an access-method operation failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * rows * 2);
}

void BM_layer_memory(benchmark::State& state) { run_layer(state, 'M', scratch() + "/layer_items", memory_rows, false); }
void BM_layer_database(benchmark::State& state) { run_layer(state, 'I', "/data/bench/layer", database_rows, true); }

// The access method first: once the engine has loaded a program, its
// memory files are the current set.
BENCHMARK(BM_layer_memory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_layer_database)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_4gl_memory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_4gl_database)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reset_rdbms_state();
    reset_odbc_state();
    std::filesystem::remove_all(scratch());
    return 0;
}
