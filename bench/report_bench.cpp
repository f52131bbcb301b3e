// Report output: 200,000 lines of five items printed by print_line into a
// text spool and into a basic XML report, beside fprintf writing the same
// text to a file. The items are a text field, a number with a picture, a
// whole number, a second text and a counter, as a listing prints them;
// the program is compiled in process and loaded as the engine loads it,
// and its REPORT, PRINT and REPORT FINISH ops are run by the report
// statements themselves.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/optable/optable.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/state.h"
#include "engine/code.h"
#include "engine/engine_main.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "platform/env.h"
#include "screens/entries.h"
#include "screens/report_statements.h"

using namespace quo;

namespace {

constexpr int lines = 200000;

const std::string& scratch()
{
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("quo-report-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(d + "/rep");
        platform::set_env("QUOLAN", d.c_str());
        platform::set_env("REPORTDIR", (d + "/rep").c_str());
        reset_install_roots();
        messages_state().batch_mode = true;
        return d;
    }();
    return dir;
}

void no_output(const char*, ...) {}

struct report_program {
    std::vector<uint32_t> ops;  // REPORT, the five PRINT items, REPORT FINISH
    uint32_t counter = 0;       // the field of the fifth item
};

report_program compile_and_load(const std::string& name, bool xml)
{
    const std::string source = scratch() + "/" + name + ".spl";
    std::ofstream(source) << "define cust pic x(10)\ndefine amount pic 9(6).99\ndefine qty pic 9(6)\n"
                             "define code pic x(12)\ndefine n pic 9(6)\nprocedure main\n"
                             "set cust = 'ACME LTD'\nset amount = 1234.5\nset qty = 42\nset code = 'A-100-XZ'\n"
                             "report no-message width 80"
                          << (xml ? "" : " no-xml")
                          << "\nprint cust amount pic zzz,zz9.99 qty code n\nreport finish\nend\n";
    install_compiler_hooks();
    diag().output = no_output;
    compiler_state& cs = compiler();
    cs.program_name = "report_bench";
    cs.source_name = source;
    cs.op6_name = scratch() + "/" + name + ".op6";
    cs.opt.use_dictionary = false;
    reset_lexer_state();
    diag().error_count = 0;
    open_source(source.c_str());
    reset_areas();
    compile_program();
    close_source();
    report_program p;
    if (diag().error_count)
        return p;
    write_op_table();
    static bool engine_ready = false;
    if (!engine_ready) {
        register_engine_hooks();
        register_screens();
        start_top_program();
        engine_ready = true;
    }
    load_program(cs.op6_name, true, false);
    // One run of the whole program sets the values (and writes a one-line
    // report); then the report ops are run on their own.
    const uint32_t unit = u24_at(rs().code, op_table_header::main_unit);
    const uint32_t chain = u24_at(rs().code + unit, proc_header::detail_chain);
    execute_ops(chain);
    for (uint32_t op = chain; op; op = u24_at(rs().code + op, op_record::next)) {
        const unsigned code = rs().code[op + op_record::opcode];
        if (code == op_report || code == op_print_line || code == op_report_finish)
            p.ops.push_back(op);
    }
    for (uint32_t f = u24_at(rs().code, op_table_header::first_field); f; f = u24_at(rs().code + f, op_field::next))
        if (std::string(code_text(u24_at(rs().code + f, op_field::name))) == "n")
            p.counter = f;
    return p;
}

void run_report(benchmark::State& state, bool xml)
{
    platform::set_env("QUOXMLREPORTS", xml ? "spool" : "no");
    const report_program p = compile_and_load(xml ? "report_xml" : "report_text", xml);
    if (p.ops.size() != 7 || !p.counter) {
        state.SkipWithError("the program does not compile");
        return;
    }
    const uint16_t tw = u16_at(rs().code + p.counter, op_field::type_word);
    for (auto _ : state) {
        run_screen_statement(p.ops[0]);
        for (int i = 0; i < lines; ++i) {
            store_field_number(double(i), tw, field_address(p.counter, 0, 0));
            for (int item = 1; item <= 5; ++item)
                run_screen_statement(p.ops[size_t(item)]);
        }
        run_screen_statement(p.ops[6]);
        for (const auto& e : std::filesystem::directory_iterator(scratch() + "/rep"))
            std::filesystem::remove(e.path());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_print_line_text_spool(benchmark::State& state) { run_report(state, false); }
void BM_print_line_basic_xml(benchmark::State& state) { run_report(state, true); }

// The same lines written by fprintf to a file.
void BM_fprintf_same_text(benchmark::State& state)
{
    const std::string name = scratch() + "/fprintf.txt";
    for (auto _ : state) {
        std::FILE* f = std::fopen(name.c_str(), "w");
        for (int i = 0; i < lines; ++i)
            std::fprintf(f, "%-10s %10s %6d %-12s %6d\n", "ACME LTD", "  1,234.50", 42, "A-100-XZ", i);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

BENCHMARK(BM_print_line_text_spool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_print_line_basic_xml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fprintf_same_text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
