// Programs that run programs: a COMMAND of /bin/true through the engine
// beside posix_spawn and waitpid of the same program, and a CALL of a small
// 4GL program run in the engine itself.
#include "base/optable/optable.h"
#include "base/type_word.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/testing/op_builder.h"
#include "platform/env.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace quo;
using namespace quo::testing;

namespace {

const std::filesystem::path bench_dir = std::filesystem::temp_directory_path() / "quo_programs_bench";

// A table whose main unit's body is one statement, loaded as the engine
// loads it; the body's first op.
uint32_t load_statement(const std::function<void(op_builder&, chain&)>& build)
{
    std::filesystem::create_directories(bench_dir);
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    chain body;
    build(b, body);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::string path = b.write(bench_dir.string(), "parent");
    register_engine_hooks();
    options().batch_mode = true;
    auto* top = new program_ctx;
    top->top = top;
    top->chain_head = top;
    top->running_library = top;
    top->current_dir = bench_dir.string();
    rs().top = top;
    set_current_program(top);
    load_program(path, true, false);
    return body.first;
}

void BM_command_true(benchmark::State& state)
{
    static const uint32_t body = load_statement([](op_builder& b, chain& c) {
        b.run_op(c, op_command, b.text_value("/bin/true"), {}, {}, run_block::no_xterm);
    });
    for (auto _ : state) execute_ops(body);
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_command_true)->Iterations(1000)->UseRealTime();

// What any start of a program by argument vector costs at least.
void BM_posix_spawn_waitpid(benchmark::State& state)
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid;
        posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
        int status;
        waitpid(pid, &status, 0);
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_posix_spawn_waitpid)->Iterations(1000)->UseRealTime();

// CALL 'child' of a child that assigns one field: loaded, run and unloaded
// each time, in the engine.
void BM_call_in_engine(benchmark::State& state)
{
    static const uint32_t body = [] {
        std::filesystem::create_directories(bench_dir);
        op_builder child;
        const uint32_t unit = child.unit("main");
        const uint32_t n = child.field("n", make_type_word(tw_integer, 4, 0), 'N');
        chain c;
        child.assign(c, n, child.value(1));
        child.set_chain(unit, proc_header::detail_chain, c);
        child.write(bench_dir.string(), "child");
        platform::set_env("QUOPATH", bench_dir.c_str());
        return load_statement([](op_builder& b, chain& c) { b.run_op(c, op_call, b.text_value("child")); });
    }();
    for (auto _ : state) execute_ops(body);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_call_in_engine);

}  // namespace

BENCHMARK_MAIN();
