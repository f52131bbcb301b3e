// The report statements at run time: REPORT (op 36) starts a report, PRINT
// (27) puts items on its current line, REPORT SECTION (30) moves a FULL-XML
// report between sections, SKIP (38), NEED (39) and PAGE (37) move through
// lines and pages, REPORT FINISH (40) ends a report and SET's report
// settings (74) change its fonts, pitch, point and page number. Each
// program keeps one report_desc per report number while the report runs,
// its current report and its current unnamed report; the print column is
// shared by all reports of the process.
//
// Operations take a report record of the current program's code area, 0
// for the current unnamed report.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct program_ctx;
struct report_desc;

struct report_run_state {
    int print_column = 1;  // the current print column of every report
};
report_run_state& report_run();
void reset_report_run_state();

// 0, or -1 on a failure when quiet_fail (errno kept).
int start_report(uint32_t report, bool announce, bool quiet_fail, bool defining);
void finish_report(uint32_t report);
void enter_report_section(uint32_t report, uint32_t name, uint16_t flags, uint32_t fg, uint32_t bg, uint32_t scale,
                          uint32_t style_class);
void print_line(uint32_t report, uint32_t item);
void skip_report_lines(uint32_t report, uint32_t operand, bool to_line);
void need_report_lines(uint32_t report, uint32_t operand);
void new_report_page(uint32_t report, bool no_header, bool no_footer, bool automatic);
void report_page_footer(uint32_t report, bool no_footer, bool automatic);
void report_page_header(uint32_t report, bool no_header, bool automatic);

// The report op at an offset: the op after which execution continues.
uint32_t run_report_statement(uint32_t op);
// Finishes every report of a program that is unloaded.
void unload_reports(program_ctx* program);
// Closes the file of a program's report in progress around a run of
// another program in this process; it is opened again by name when used.
void close_report_files(program_ctx* program);

// The started report of a record of the current program (0: the current
// report), null when it is not started.
report_desc* find_report_desc(uint32_t report);
// The file a report writes to, for spool_file_name (report -1: the
// current one): the printer's output file when it prints directly (with
// to_file set), else its spool file; null when it is not started.
const char* report_output_name(int report, bool* to_file);

// Registers the report ops, the report part of unloading, the report
// built-in functions and the mail functions.
void register_reports();

}  // namespace quo
