// The COMPILATION SUMMARY of a file and the opcode statistics file.
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/program_entries.h"
#include "compiler/state.h"
#include "platform/files.h"

namespace quo {

namespace {

// The -x level that also writes the opcode statistics.
constexpr int statistics_level = 99;

// One line of the summary, at column 5 of the output.
void summary_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void summary_line(const char* format, ...)
{
    char text[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (diag().output)
        diag().output("\n    %s", text);
}

// quocmp.out in the current directory: "op=%d, cnt=%d" for every opcode
// emitted in this run, written to a new file that replaces the old one.
void write_opcode_counts()
{
    const compiler_state& cs = compiler();
    std::string text;
    char line[40];
    for (int op = 0; op < 255; ++op) {
        if (cs.opcode_counts[op] == 0)
            continue;
        std::snprintf(line, sizeof line, "op=%d, cnt=%u\n", op, cs.opcode_counts[op]);
        text += line;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (platform::replace_file("quocmp.out", text, int(0666 & ~mask)) != 0)
        show_compiler_message("Count not create quocmp.out");
}

}  // namespace

void compilation_summary(long seconds)
{
    const compiler_state& cs = compiler();
    const diag_state& dg = diag();
    const lexer_state& lex = lexer();
    const uint8_t* header = code_at(0);
    summary_line("COMPILATION SUMMARY");
    summary_line("%s", "");
    if (dg.error_count)
        summary_line("Errors found = %d", dg.error_count);
    else
        summary_line("No errors found%s", cs.opt.test_compile ? " - test compile only" : "");
    if (uint32_t main_unit = u24_at(header, op_table_header::main_unit))
        summary_line("Initial screen = \"%s\"",
                     reinterpret_cast<const char*>(code_at(u24_at(code_at(main_unit), proc_header::name))));
    if (seconds < 1)
        seconds = 1;
    summary_line("Elapsed time = %ld seconds", seconds);
    long tenths = long(lex.line_count) * 600 / seconds;
    summary_line("Average lines processed per minute = %ld.%ld", tenths / 10, tenths % 10);
    char version[80];
    int n = std::snprintf(version, sizeof version, "Operations table version = 6.%d", cs.minor_version);
    if (cs.minor_version != op_table_header::min_version)
        std::snprintf(version + n, sizeof version - size_t(n), " (base version = 6.%d)", op_table_header::min_version);
    summary_line("%s", version);
    summary_line("TOTAL:");
    summary_line("Fields = %u", u16_at(header, op_table_header::field_count));
    summary_line("Objects = %u", u16_at(header, op_table_header::object_count));
    summary_line("Screens = %u", u16_at(header, op_table_header::unit_count));
    summary_line("Source Lines = %d", int(lex.line_count));
    summary_line("Source Words = %d", int(lex.token_count));
    // The sizes of the table written; a test compile writes none.
    if (dg.error_count == 0 && cs.table_total) {
        summary_line("SIZES:");
        summary_line("Operations Table = %ld", long(cs.table_total));
        summary_line("Data = %ld", long(u32_at(header, op_table_header::data_size)));
    }
    if (cs.opt.diag_level == statistics_level && dg.error_count == 0)
        write_opcode_counts();
}

}  // namespace quo
