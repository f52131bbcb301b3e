// Built-in function calls through the dispatcher as the executor makes them
// (arguments pushed, one call, the result entry read), beside the same work
// done with std::string, which allocates where the dispatcher takes bytes
// from the string work area or returns a window onto its argument.
#include "base/values/stack.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <string>

using namespace quo;

namespace {

constexpr int code_abs = builtin_code("abs"), code_concat = builtin_code("concat"),
              code_sub_string = builtin_code("sub_string"), code_upper_case = builtin_code("upper_case");

const std::string first = "customer-name-field ";
const std::string second = "and its address line";

// abs(-3.5): the dispatch itself, one entry in and out.
void BM_dispatch_abs(benchmark::State& state)
{
    for (auto _ : state) {
        empty_stack();
        push_number(-3.5);
        call_builtin_function(code_abs, 1);
        benchmark::DoNotOptimize(stack().values[0].number);
    }
}
BENCHMARK(BM_dispatch_abs);

void BM_direct_fabs(benchmark::State& state)
{
    double v = -3.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(std::fabs(v));
    }
}
BENCHMARK(BM_direct_fabs);

// sub_string(first, 3, 15): a window onto the argument.
void BM_dispatch_sub_string(benchmark::State& state)
{
    for (auto _ : state) {
        empty_stack();
        push_text(first.data(), uint16_t(first.size()));
        push_number(3);
        push_number(15);
        call_builtin_function(code_sub_string, 3);
        benchmark::DoNotOptimize(stack().values[0].text);
    }
}
BENCHMARK(BM_dispatch_sub_string);

void BM_std_substr(benchmark::State& state)
{
    for (auto _ : state) {
        std::string part = first.substr(2, 13);
        benchmark::DoNotOptimize(part.data());
    }
}
BENCHMARK(BM_std_substr);

// concat(upper_case(first), second): two texts made in the work area.
void BM_dispatch_upper_concat(benchmark::State& state)
{
    for (auto _ : state) {
        empty_stack();
        push_text(first.data(), uint16_t(first.size()));
        call_builtin_function(code_upper_case, 1);
        push_text(second.data(), uint16_t(second.size()));
        call_builtin_function(code_concat, 2);
        benchmark::DoNotOptimize(stack().values[0].text);
    }
}
BENCHMARK(BM_dispatch_upper_concat);

void BM_std_upper_concat(benchmark::State& state)
{
    for (auto _ : state) {
        std::string upper = first;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string joined = upper + second;
        benchmark::DoNotOptimize(joined.data());
    }
}
BENCHMARK(BM_std_upper_concat);

}  // namespace

BENCHMARK_MAIN();
