// The report-format writer quorpt: an enquiry's extracted rows run through
// the enquiry's report section, a small report program. Page settings and
// work fields, then command groups (report header and footer, page header
// and footer, before and after a change of fields, detail) of print, skip,
// need, page, if, while, for, switch and set statements, with aggregate
// functions in footer groups. The output goes to the screen, a spool file
// or an HTML file.
//
// Parts: rpt_main.cpp (start-up, header, record loop, exit),
// rpt_section.cpp (settings, work fields, groups and their statements),
// rpt_run.cpp (evaluation, printing, pages, aggregates, HTML lines).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "query/html_output.h"
#include "query/work_ops.h"
#include "query/writer.h"
#include "query/xtr_file.h"
#include "screens/report_desc.h"

namespace quo {

struct win_rec;

inline constexpr int rpt_most_columns = 300;  // the widest report line

// One extracted column or work field; chained newest first.
struct rpt_field {
    rpt_field* next = nullptr;
    const char* name = nullptr;  // at most 30 characters
    int16_t count = 1;           // occurrences (one entry for all)
    uint16_t type = 0;
    int16_t size = 0;            // element size
    char kind = 0;
    char second_kind = 0;        // '1' for money
    int32_t offset = 0;          // in the record buffer
    uint16_t flags = 0;
    char link_text[80] = {};     // the drill-down template of an extracted column
};
namespace rptf {
inline constexpr uint16_t extracted = 0x0001;
inline constexpr uint16_t descending = 0x0002;
}  // namespace rptf

// Options of the report.
namespace rpto {
inline constexpr uint16_t screen = 0x0001;
inline constexpr uint16_t width = 0x0002;
inline constexpr uint16_t depth = 0x0004;
inline constexpr uint16_t sorted = 0x0008;
inline constexpr uint16_t in_group = 0x0010;
inline constexpr uint16_t page_group = 0x0040;
inline constexpr uint16_t margin = 0x0080;
}  // namespace rpto

// A before or after group: its fields, its statements and (after) the
// aggregates of its footer.
struct rpt_break {
    std::vector<rpt_field*> fields;
    work_op* chain = nullptr;
    aggr_entry** aggregate_list = nullptr;  // after: the head of its aggregates
};
// Where a break group's chain and aggregates were compiled to, until the
// section ends and the nodes stand still.
struct rpt_break_cell {
    bool after = false;
    size_t index = 0;
    work_op** chain = nullptr;
    aggr_entry** aggregates = nullptr;
};

// Flags of a print item.
namespace rpti {
inline constexpr uint16_t font_mask = 0x000F;
inline constexpr uint16_t computed_column = 0x0100;
inline constexpr uint16_t sub_script = 0x0200;
inline constexpr uint16_t super_script = 0x0400;
inline constexpr uint16_t italic = 0x0800;
inline constexpr uint16_t dim = 0x1000;
inline constexpr uint16_t bold = 0x2000;
inline constexpr uint16_t underline = 0x4000;
inline constexpr uint16_t line_end = 0x8000;
}  // namespace rpti

struct rpt_print_item {
    int16_t column = 0;              // constant, 0 none
    work_op* column_chain = nullptr; // a computed column
    work_op* value = nullptr;
    uint16_t type = 0;               // its picture's, 0: the expression's own
    char kind = 0;
    const char* picture = nullptr;   // expanded, for format_number
    uint16_t flags = 0;
    int16_t html_index = 0;          // -H: the column's number k in the column list, 0 none
};

// switch [on] [ascii|collate] E, case v ... statements ..., else, end_switch.
struct rpt_switch {
    work_op* value = nullptr;
    bool numeric = false;
    bool ascii = false;
    struct choice {
        std::vector<double> numbers;
        std::vector<std::string> texts;
        work_op* body = nullptr;
    };
    std::vector<choice> cases;
    work_op* otherwise = nullptr;
};

enum rpt_group : int { grp_none = -1, grp_report_header, grp_report_footer, grp_page_header, grp_page_footer, grp_detail, grp_before, grp_after };

// The command line, the files, the extraction file and the report are the
// writer_run_state's.
struct rpt_state : writer_run_state {
    rpt_state() { program = "quorpt"; }

    // The fields.
    int extraction_length = 0;
    int record_length = 0;    // with the work fields
    rpt_field* fields = nullptr;
    uint16_t options = 0;
    std::vector<rpt_field*> sort_fields;
    int16_t default_font = 0;

    // The groups.
    work_op* report_header = nullptr;
    work_op* report_footer = nullptr;
    work_op* page_header = nullptr;
    work_op* page_footer = nullptr;
    work_op* detail = nullptr;
    std::vector<rpt_break> befores, afters;
    std::vector<rpt_break_cell> break_cells;
    std::vector<std::unique_ptr<rpt_switch>> switches;
    aggr_entry* report_footer_aggregates = nullptr;
    aggr_entry* page_footer_aggregates = nullptr;
    aggr_entry** aggregates = nullptr;  // the list of the footer-type group opened last
    bool report_header_prints = false;   // a print before any page statement in the report header
    bool report_header_open = false;
    std::vector<int> html_columns;       // constant columns of before, after and detail prints

    // The output.
    int column = 1;                      // 1-based
    bool html_pending = false;
    bool page_change = false;
    bool first_page = true;
    bool report_header_running = false;
    bool page_header_running = false;
    bool first_groups_running = false;   // the report header or the first row's before groups
    bool html_heading = false;
    std::vector<char> cells_done;        // -H: the columns of the list that got a cell on this line
    std::vector<writer_link> links;

    // The rows.
    uint8_t* buffers[2] = {};
    int current = 0;
    int32_t next_record = 0;
    int last_read = 0;
    int first_error_line = 0;
};

rpt_state& rpt();

int rpt_main(int argc, char** argv);
[[noreturn]] void rpt_exit(int code);
const char* rmsg(int number);
[[noreturn]] void rpt_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void rpt_act_on_signal();

inline uint8_t* rpt_current() { return rpt().buffers[rpt().current]; }
inline uint8_t* rpt_previous() { return rpt().buffers[1 - rpt().current]; }

rpt_field* rpt_find_field(const char* name, bool quiet = false);

// rpt_section.cpp
void rpt_read_section();

// rpt_run.cpp
void install_rpt_evaluator();
void rpt_run_chain(const work_op* chain);
bool rpt_break_of(const std::vector<rpt_field*>& set);
void rpt_open_output();
void rpt_newlines(int n);
void rpt_new_page(bool no_header, bool no_footer);
void rpt_page_header();
void rpt_page_footer();
void rpt_html_line();
void proc_aggr(aggr_entry* a);
void empty_aggregates(aggr_entry* list);
void rpt_close_output();

}  // namespace quo
