// What debugging information costs a running program: the executor's loop
// of arithmetic and assignments built plainly, built as quocmp -d builds it
// (a statement mark before every statement) and run free, and run with the
// debugger's trace file writing a listing line for every statement.
#include "base/login.h"
#include "base/textwin/screen.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "engine/debug/debugger.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/testing/op_builder.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

namespace {

constexpr int iterations = 10000;
const uint16_t number_type = make_type_word(tw_integer, 14, 4, true);

struct loaded_loop {
    program_ctx* program = nullptr;
    uint32_t body = 0;
};

// WHILE i < n: sum = sum + i * 2; i = i + 1, each statement marked when the
// table carries debug information, loaded as the engine loads a table.
loaded_loop load_loop(bool debug, const char* name)
{
    op_builder b;
    if (debug) b.flags |= op_table_header::flag_debug;
    const uint32_t main_unit = b.unit("main");
    const uint32_t i = b.field("i", number_type, 'N');
    const uint32_t sum = b.field("sum", number_type, 'N');
    auto mark = [&](chain& c, uint16_t verb) {
        if (debug) b.statement(c, verb);
    };
    chain body, cond, loop;
    mark(body, VERB_SET);
    b.assign(body, i, b.value(0));
    mark(body, VERB_SET);
    b.assign(body, sum, b.value(0));
    b.push(cond, i);
    b.number(cond, iterations);
    b.compare(cond, cmp_less);
    chain add;
    b.push(add, sum);
    b.push(add, i);
    b.number(add, 2);
    b.emit(add, op_multiply);
    b.emit(add, op_add);
    mark(loop, VERB_SET);
    b.assign(loop, sum, add);
    chain inc;
    b.push(inc, i);
    b.number(inc, 1);
    b.emit(inc, op_add);
    mark(loop, VERB_SET);
    b.assign(loop, i, inc);
    mark(body, VERB_WHILE);
    b.while_op(body, cond, loop);
    b.set_chain(main_unit, proc_header::detail_chain, body);

    const std::string path = b.write(std::filesystem::temp_directory_path().string(), name);
    register_engine_hooks();
    loaded_loop l;
    l.program = new program_ctx;
    l.program->top = l.program;
    l.program->chain_head = l.program;
    l.program->running_library = l.program;
    rs().top = l.program;
    set_current_program(l.program);
    load_program(path, true, false);
    std::filesystem::remove(path);
    l.body = body.first;
    return l;
}

void run_loop(benchmark::State& state, const loaded_loop& l)
{
    rs().top = l.program;
    set_current_program(l.program);
    for (auto _ : state) {
        execute_ops(l.body);
        benchmark::DoNotOptimize(rs().data);
    }
    state.counters["passes/s"] =
        benchmark::Counter(double(state.iterations()) * iterations, benchmark::Counter::kIsRate);
}

void BM_loop_plain_table(benchmark::State& state)
{
    static const loaded_loop l = load_loop(false, "quo_debug_bench_plain");
    run_loop(state, l);
}
BENCHMARK(BM_loop_plain_table);

// Compiled with -d, not being debugged: one test per statement mark.
void BM_loop_debug_table_run_free(benchmark::State& state)
{
    static const loaded_loop l = load_loop(true, "quo_debug_bench_free");
    run_loop(state, l);
}
BENCHMARK(BM_loop_debug_table_run_free);

// Compiled with -d, the trace file open: every statement is listed and
// written to the file.
void BM_loop_debug_table_traced(benchmark::State& state)
{
    static const loaded_loop l = [] {
        loaded_loop loop = load_loop(true, "quo_debug_bench_traced");
        login().security_level = 9;
        messages_state().batch_mode = false;
        messages_state().no_input_mode = 0;
        auto* env = new debug_env;
        const std::string trace = (std::filesystem::temp_directory_path() / "quo_debug_bench.log").string();
        env->trace_fd = platform::open_own_log_file(trace, false);
        ::unlink(trace.c_str());  // the open file takes the lines; nothing stays behind
        loop.program->debug_state = env;
        return loop;
    }();
    debugger().mode = debug_mode::visit;
    run_loop(state, l);
}
BENCHMARK(BM_loop_debug_table_traced);

}  // namespace

BENCHMARK_MAIN();
