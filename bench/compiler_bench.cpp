// Compile speed: generated programs compiled in process, from the lexer to
// the finished code and data areas (no preprocessor and no file written),
// reported as source lines per second: one of 10,000 lines in units of
// fifty, and programs of 100, 1,000 and 10,000 small units.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/program.h"
#include "compiler/state.h"

namespace {

void no_output(const char*, ...) {}

// Units of fifty fields and statements of every common kind, repeated up
// to the line count.
std::string generate_program(int lines)
{
    std::string text;
    int line = 0;
    int unit = 0;
    while (line < lines) {
        text += "procedure unit" + std::to_string(unit) + " parameters p1 pic 9(5) p2 pic x(20)\n";
        ++line;
        for (int f = 0; f < 10 && line < lines; ++f, ++line)
            text += "define u" + std::to_string(unit) + "f" + std::to_string(f) + " pic s9(7)v99\n";
        for (int s = 0; s < 40 && line < lines; s += 8) {
            std::string a = "u" + std::to_string(unit) + "f" + std::to_string(s % 10);
            std::string b = "u" + std::to_string(unit) + "f" + std::to_string((s + 3) % 10);
            text += "set " + a + " = " + b + " * 2 + p1 - (" + a + " / 3)\n";
            text += "if " + a + " > 10 and " + b + " between 1 and 500 or not (p1 in {1, 2, 3})\n";
            text += "    set " + b + " += 1\n";
            text += "else\n";
            text += "    set p2 = 'text of a literal'\n";
            text += "end-if\n";
            text += "while " + a + " < 100\n    set " + a + " += 7\nend-while\n";
            line += 9;
        }
        text += "end\n";
        ++line;
        ++unit;
    }
    text = "procedure main\ndo unit0 parameters 1, 'x'\nend\n" + text;
    return text;
}

// Compiles text at every iteration; its rate in source lines per second.
void compile_text(benchmark::State& state, const std::string& text, int lines)
{
    char name[] = "/tmp/quocmp_benchXXXXXX";
    int fd = ::mkstemp(name);
    std::ofstream(name) << text;
    ::close(fd);
    quo::install_compiler_hooks();
    quo::diag().output = no_output;
    for (auto _ : state) {
        quo::reset_lexer_state();
        quo::diag().error_count = 0;
        quo::open_source(name);
        quo::reset_areas();
        quo::compile_program();
        quo::close_source();
        if (quo::diag().error_count)
            state.SkipWithError("the generated program has errors");
    }
    ::unlink(name);
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_compile_program(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    compile_text(state, generate_program(lines), lines);
}
BENCHMARK(BM_compile_program)->Arg(10000)->Unit(benchmark::kMillisecond);

// A program of many small units, each calling the next one (a unit not yet
// declared) and one further back: the names the compiler looks up grow
// with the units, the work of each line does not. (10,000 of them fill
// most of the operations table.)
std::string generate_units(int units)
{
    std::string text = "procedure main\ndefine n type number\nset n = 0\ndo u0 parameters 1\nend\n";
    for (int k = 0; k < units; ++k) {
        text += "procedure u" + std::to_string(k) + " parameters a type number\n";
        text += "set n = n * 2 + a\n";
        text += "if n < 100\n";
        if (k + 1 < units) text += "    do u" + std::to_string(k + 1) + " parameters a + 1\n";
        text += "    do u" + std::to_string(k * 7 % (k + 1)) + " parameters n\n";
        text += "end-if\n";
        text += "end\n";
    }
    return text;
}

void BM_compile_units(benchmark::State& state)
{
    const std::string text = generate_units(int(state.range(0)));
    compile_text(state, text, int(std::count(text.begin(), text.end(), '\n')));
}
BENCHMARK(BM_compile_units)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
