// Report definitions and the statements that write reports: REPORT (which
// defines and starts a report), REPORT FINISH, REPORT SECTION, SKIP, NEED,
// PAGE, and the parts of PRINT that belong to the statement as a whole (its
// report, section, line end and the report's bounds). A program has one
// unnamed report record per REPORT statement without NAME and one record per
// report name, made at the name's first mention and defined by exactly one
// REPORT statement.
#pragma once

#include <cstdint>

namespace quo {

struct display_statement_state;

// The dispatcher's entry for REPORT: REPORT FINISH, REPORT SECTION or the
// definition.
void compile_report();
void compile_report_section();
void compile_skip();
void compile_need();
void compile_page();

// The report record of a name, made (marked referenced but not defined)
// when there is none; with no name a new unnamed record.
uint32_t find_report(const char* name);

// After the last item of a PRINT statement: the line end, the report and
// section of every item, and the bounds of the report.
void finish_print_statement(const display_statement_state& st);

// At the end of a compilation without errors: every report named but never
// defined is an error.
void check_reports_defined();

}  // namespace quo
