// Compile speed: a generated program of 10,000 lines compiled in process,
// from the lexer to the finished code and data areas (no preprocessor and
// no file written), reported as source lines per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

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

void BM_compile_program(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string text = generate_program(lines);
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
BENCHMARK(BM_compile_program)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
