// The list-format writer quolst: an enquiry's extracted rows laid out as a
// listing. It reads the extraction header into a column per field
// (lst_field), reads the enquiry's list section with the compiler's lexer
// and expression compiler, lays the columns out, then writes one line per
// row, with page headings, suppressed repeats, subtotals and totals (or
// labels side by side) to the screen, a spool file or an HTML file.
//
// Parts: lst_main.cpp (start-up, header, record loop, exit), lst_section.cpp
// (clauses and list expressions), lst_layout.cpp (widths, columns,
// headings, detail lines, labels), lst_totals.cpp (totals, subtotals,
// unique records), lst_html.cpp (the HTML forms of the lines).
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
struct lst_subtotal;

// Flags of a column.
namespace lstf {
inline constexpr uint16_t totalled = 0x0001;
inline constexpr uint16_t subtotalled = 0x0002;
inline constexpr uint16_t hidden = 0x0004;         // suppress, and every field set with total or sub_total
inline constexpr uint16_t sort_key = 0x0020;
inline constexpr uint16_t titled = 0x0040;         // field title given
inline constexpr uint16_t inline_subtotal = 0x0080; // shows its subtotal on the unique-record line
inline constexpr uint16_t calculated = 0x0100;     // made by set
inline constexpr uint16_t set_total = 0x0200;      // made by set total
inline constexpr uint16_t set_subtotal = 0x0400;   // made by set sub_total
inline constexpr uint16_t extracted = 0x2000;
inline constexpr uint16_t descending = 0x4000;
inline constexpr uint16_t repeat_blank = 0x8000;   // unchanged in its unique set: left blank on this line
}  // namespace lstf

// Options of the whole list.
namespace lsto {
inline constexpr uint16_t totals = 0x0001;
inline constexpr uint16_t subtotals = 0x0002;
inline constexpr uint16_t within = 0x0004;
inline constexpr uint16_t title_line = 0x0008;
inline constexpr uint16_t field_title = 0x0010;
inline constexpr uint16_t sorted = 0x0020;
inline constexpr uint16_t unique_record = 0x0040;
inline constexpr uint16_t labels = 0x0080;
inline constexpr uint16_t no_headings = 0x1000;
inline constexpr uint16_t screen = 0x4000;
}  // namespace lsto

inline constexpr int lst_title_lines = 9;
inline constexpr int lst_title_size = 40;
inline constexpr int lst_line_size = 2048;
inline constexpr int lst_most_sets = 50;

// One column known to the list: an extracted field's occurrence or a
// calculated field, chained in creation order (the record order).
struct lst_field {
    lst_field* next = nullptr;
    const char* name = nullptr;     // at most 30 characters
    int16_t offset = 0;             // of this occurrence in the record
    int16_t count = 1;              // occurrences of the extracted field
    int16_t occurrence = 1;         // which one this is
    uint16_t type = 0;              // to read and total the value
    uint16_t display_type = 0;      // to format it
    char kind = 0;
    char display_kind = 0;          // set by display type, 0 none
    int16_t size = 0;               // element size
    int16_t display_width = 0;
    int16_t title_width = 0;
    int16_t column = 0;             // start in the output line (0-based); the value's, once laid out
    int16_t title_column = 0;       // where its column titles start
    const char* picture = nullptr;  // the expanded picture of a numeric display pic
    bool picture_width = false;     // display pic set the display width
    uint16_t flags = 0;
    work_op* calculation = nullptr; // set total / set sub_total: the chain that computes it
    lst_subtotal* subtotal = nullptr;
    char titles[lst_title_lines][lst_title_size] = {};
    double total = 0;
    char link_text[80] = {};        // the drill-down template of an extracted column
};

// A field set: new page, unique, unique record and with breaks.
using lst_field_set = std::vector<lst_field*>;

struct lst_subtotal {
    lst_subtotal* next = nullptr;
    lst_field* field = nullptr;
    std::vector<double> numbers;    // within boundaries of a numeric break field
    std::vector<std::string> texts; // of a text one, blank-padded to its length
    int16_t value_count = 0;
    int16_t range_index = 0;
    lst_field_set breaks;
    double accumulator = 0;
};

// An op list: the chain of one group of statements.
enum lst_list_kind : int16_t { lst_detail = 0, lst_title = 1, lst_total_calc = 2, lst_subtotal_calc = 3 };
struct lst_oplist {
    work_op* chain = nullptr;
    lst_list_kind kind = lst_detail;
};

// An expression item of a title or label line.
struct lst_title_item {
    int16_t position = 0;
    uint16_t type = 0;
    char kind = 'N';
    const char* picture = nullptr;  // expanded, for format_picture; null: format_value
    int16_t line = 0;               // 0-based heading line
};

// The command line, the files, the extraction file and the report are the
// writer_run_state's.
struct lst_state : writer_run_state {
    lst_state() { program = "quolst"; }

    // The columns.
    int record_length = 0;          // the extraction record length
    int full_length = 0;            // with the calculated fields
    lst_field* fields = nullptr;
    lst_field** tail = &fields;
    uint16_t options = 0;

    // The section.
    std::vector<lst_oplist> lists;
    std::vector<lst_title_item*> items;
    std::vector<lst_field_set> unique_sets, page_sets;
    lst_field_set unique_record_set;
    int set_count = 0;
    lst_subtotal* subtotals = nullptr;
    std::vector<std::unique_ptr<lst_subtotal>> subtotal_store;
    std::vector<lst_field*> order;  // the field order clause, completed by the layout
    std::vector<lst_field*> sort_fields;  // the sort clause's keys, in order
    int title_line_count = 1;
    int field_title_lines = 0;
    int heading_lines = 2;
    int label_width = 80, labels_across = 1;
    bool in_expression = false;      // total and sub_total are operands
    bool section_open = false;
    // The last plain field reference compiled (its format is a title item's).
    lst_field* last_field_ref = nullptr;
    bool ref_only = false;

    // The output.
    char heading[lst_title_lines][lst_line_size + 1] = {};
    std::string line;                // the output line
    std::vector<drill_link*> line_links;
    bool links_set = false;          // some line_links entry is not null
    std::vector<writer_link> links;
    bool heading_mark = false;
    bool headings_written = false;   // HTML: once, at the first line
    char labels[lst_title_lines][lst_line_size + 1] = {};
    int label_slot = 0;
    int page = 0;
    bool first_row = true;
    bool row_dropped = false;        // unique-record mode: the row is not printed
    std::vector<int> html_columns;   // the value columns, ascending (k = index + 1)
    html_row row;                    // -H: the cells of the line being built
    std::vector<int> row_cells;      // their column numbers k

    // The rows.
    uint8_t* buffers[2] = {};
    uint8_t* handled = nullptr;      // unique-record mode: the row the last detail line handled
    int current = 0;                 // the current buffer; the other is the previous
    int last_read = 0;
    int first_error_line = 0;
};

lst_state& lst();
void reset_lst_state();

// The exit routine: closes what is open and ends the run with code
// (quolst's main catches what it throws).
[[noreturn]] void lst_exit(int code);
// The message text of a number of the writer's range.
const char* lmsg(int number);
// Shows the formatted message, acknowledged, and ends the run with -1.
[[noreturn]] void lst_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The buffers of the row being handled and of the one before it.
inline uint8_t* lst_current() { return lst().buffers[lst().current]; }
inline uint8_t* lst_previous() { return lst().buffers[1 - lst().current]; }
// The row the values of a line come from: the previous one in unique-record mode.
uint8_t* lst_value_row();

// lst_main.cpp
int lst_main(int argc, char** argv);
// A signal that came meanwhile ends the run with its number.
void lst_act_on_signal();
lst_field* lst_find_field(const char* name);

// lst_section.cpp
void lst_read_section();
void lst_run_oplist(const work_op* chain);
void lst_detail_calculations();
void lst_title_calculations();
void install_lst_evaluator();

enum class lst_line_kind { heading, detail, subtotal, total };

// lst_layout.cpp
void lst_layout();
void lst_open_output();
void lst_put_line(const char* text);
void lst_page_heading();
void lst_detail_line();
void lst_put_label(bool final);
bool lst_format_value(lst_field* f, const double* value, int column, bool bold);
bool lst_field_changed(const lst_field* f);
void lst_clear_line();
// Writes the output line: to the report, or as an HTML line of the kind.
void lst_write_line(lst_line_kind kind = lst_line_kind::detail);
bool lst_hidden(const lst_field* f);

// lst_totals.cpp
void lst_accumulate();
void lst_test_breaks();
void lst_reset_subtotals(lst_subtotal* from, bool with_first);
void lst_final_subtotals();
void lst_total_lines();
void lst_set_total_lines();

// lst_html.cpp: the HTML forms of the list's lines.
void lst_html_open();
void lst_html_line(const std::string& text, int heading_line, lst_line_kind kind);
void lst_html_cell(int column, const std::string& value, bool numeric, bool bold);
void lst_html_span(const std::string& text, bool left);
void lst_html_close();
void lst_html_columns();

}  // namespace quo
