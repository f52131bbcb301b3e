// The statement executor on a loop of arithmetic and assignments, beside
// the same loop as plain C++ on doubles kept in big-endian integer fields.
#include "base/fatal.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/testing/op_builder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace quo;
using namespace quo::testing;

namespace {

constexpr int iterations = 10000;
// Operations run per pass of the loop: the WHILE condition (3), the
// assignment sum = sum + i * 2 (6) and the step i = i + 1 (4).
constexpr int ops_per_pass = 13;

const uint16_t number_type = make_type_word(tw_integer, 14, 4, true);

struct loop_table {
    uint32_t body = 0;
    uint32_t sum = 0;
    uint32_t i = 0;
};

// WHILE i < n: sum = sum + i * 2; i = i + 1 — loaded as the engine loads it.
loop_table load_loop()
{
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    loop_table t;
    t.i = b.field("i", number_type, 'N');
    t.sum = b.field("sum", number_type, 'N');
    chain body, cond, loop, step;
    b.assign(body, t.i, b.value(0));
    b.assign(body, t.sum, b.value(0));
    b.push(cond, t.i);
    b.number(cond, iterations);
    b.compare(cond, cmp_less);
    chain add;
    b.push(add, t.sum);
    b.push(add, t.i);
    b.number(add, 2);
    b.emit(add, op_multiply);
    b.emit(add, op_add);
    b.assign(loop, t.sum, add);
    chain inc;
    b.push(inc, t.i);
    b.number(inc, 1);
    b.emit(inc, op_add);
    b.assign(loop, t.i, inc);
    b.while_op(body, cond, loop, step);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    t.body = body.first;

    const auto dir = std::filesystem::temp_directory_path();
    const std::string path = b.write(dir.string(), "quo_executor_bench");
    register_engine_hooks();
    start_top_program();
    load_program(path, true, false);
    std::filesystem::remove(path);
    return t;
}

void BM_executor_arithmetic_loop(benchmark::State& state)
{
    static const loop_table t = load_loop();
    for (auto _ : state) {
        execute_ops(t.body);
        benchmark::DoNotOptimize(rs().data);
    }
    state.counters["ops/s"] = benchmark::Counter(double(state.iterations()) * iterations * ops_per_pass,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_executor_arithmetic_loop);

// The same loop in C++: each value read from and stored into its field's
// stored form, as the executor does, but without dispatch or the stack.
void BM_cpp_same_loop(benchmark::State& state)
{
    uint8_t i_field[8], sum_field[8];
    for (auto _ : state) {
        store_field_number(0, number_type, i_field);
        store_field_number(0, number_type, sum_field);
        for (;;) {
            double i, sum;
            load_field_number(i_field, number_type, &i);
            if (!(i < iterations)) break;
            load_field_number(sum_field, number_type, &sum);
            store_field_number(sum + i * 2, number_type, sum_field);
            store_field_number(i + 1, number_type, i_field);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum_field);
    }
    state.counters["ops/s"] = benchmark::Counter(double(state.iterations()) * iterations * ops_per_pass,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_cpp_same_loop);

}  // namespace

BENCHMARK_MAIN();
