// Column filters, highlight rules and customisation filters of a scrolled
// screen. The data grid hands its filters over (base/textwin/grid_handover.h)
// and queues -35; the screen's customisation can carry fixed filters. Each
// becomes a filter_node on the screen's activation, and every row the paging,
// the aggregates, the export and the select's re-positioning take from the
// select is tested against them here: the select's own conditions never
// change.
//
// Column filters drop the rows that fail them, or, with row marking, keep
// every row and mark those that pass (or fail); customisation filters
// always drop. Highlight rules only colour a column's cells.
//
// Filter bits of the activation's flag word (activation::flags).
#pragma once

#include <cstdint>
#include <string>

#include "screens/filter_node.h"

namespace quo {

struct activation;
struct select_rec;

namespace filter_flag {
inline constexpr uint32_t dropped = 0x1000;      // dropped after a Cancel: no rows until the select restarts
inline constexpr uint32_t suspended = 0x2000;    // no timing, no Cancel, no highlights, no row marks
inline constexpr uint32_t marking = 0x4000;      // rows are marked, not dropped
inline constexpr uint32_t mark_passes = 0x8000;  // with marking: mark the rows that pass
inline constexpr uint32_t row_marked = 0x10000;  // the row just tested is marked
}  // namespace filter_flag

// A column of the screen that can be sorted, filtered or aggregated: an
// ACCEPT of a field without subscript (its id the accept block's offset),
// or a DISPLAY item that shows one field without subscript (its id the
// display record's offset). A column is found by that id or by its op's
// offset, the id of the grid column's object.
struct grid_column {
    uint32_t op = 0;           // the op 25 or 26
    uint32_t field = 0;        // its op_field
    int32_t id = 0;
    bool accept = false;
    int case_rule = 0;         // 1 upper case, 2 lower case (accept fields)
};
// By column id, or by field name (as the customisation names it).
bool find_grid_column(uint32_t unit, int32_t column_id, const char* field_name, grid_column& out);
// The column's title: the customised title or text, else the ACCEPT's
// title or the DISPLAY item's text.
std::string grid_column_title(const grid_column& column);
// The field is read by the select: one of its items, or a field of an
// object it reads.
bool select_reads_field(const select_rec* select, uint32_t field);

// The hand-over's filters and highlight rules onto the current activation
// (its row marking from highlight_mode), then the select from its first row.
void apply_column_filters();
// Makes, replaces or removes (operator word 0 or below) one node of the
// current activation: a column filter or highlight rule (no field name) or
// a customisation filter (by field name).
void set_filter_node(int32_t column_id, const char* field_name, int16_t op, const std::string& values, int16_t highlight,
                     uint32_t text_colour, uint32_t background_colour);
// The filters of the unit's customisation onto the current activation.
void apply_custom_filters();

// The next (direction 1) or previous (2) row of the select that passes the
// filters, loaded into the records: 0 when a row came, -1 at the end, on an
// error, after a Cancel or when the filters were dropped.
int fetch_filtered_row(select_rec* select, int direction);
// The row in the records against the filters of the select's screen: 0
// keep it, -1 drop it; sets or clears its row mark.
int check_row_filters(select_rec* select);
// -1 when an active filter of the list fails, else 0.
int test_filter_list(filter_list& list);
// 1 when the current row satisfies the node, else 0.
int test_filter_node(filter_node& node);
// Pushes value n of the node, in the field's kind.
void push_filter_value(filter_node& node, int n);
// The colours of a column's highlight rule that the current row satisfies
// (the last one in list order): false when none, or while filters are
// suspended.
bool highlight_colours(int32_t column_id, uint16_t& text_colour, uint16_t& background_colour);

// A colour 0x00BBGGRR as a colour code with 5 bits a channel.
uint32_t rgb555(uint32_t colour);

// Rows between two pumps of the front end's messages during a long scan (a
// timed filtered fetch, the aggregates, an export), so that the progress
// window moves and its Cancel is seen.
inline constexpr int rows_per_pump = 64;

// The progress window's Cancel and the long scans (screen_code(),
// base/textwin/screen.h). poll_cancel also takes an interrupt signal that
// came during a long scan as a Cancel.
bool cancel_requested();
void set_cancel_requested(bool on);
int16_t& long_op_active();
bool poll_cancel();
// A long scan while it lives: long_op_active is 1, and once take_interrupt
// has been called the interrupt key is taken as a Cancel (its handler only
// records it) instead of asking whether to end the program; both as they
// were afterwards. (Changing the handler costs two system calls, so a scan
// that ends soon never does.)
class long_scan {
public:
    long_scan();
    ~long_scan();
    void take_interrupt();
    long_scan(const long_scan&) = delete;
    long_scan& operator=(const long_scan&) = delete;

private:
    int16_t saved_active_;
    bool handler_set_ = false;
    void (*saved_handler_)(int) = nullptr;
};

}  // namespace quo
