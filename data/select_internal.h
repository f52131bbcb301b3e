// What the files of the SELECT engine share and nothing else uses: reading
// the compiled records, evaluating chains in the select condition context,
// the SELECT information window and the steps that one file carries out for
// another.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/objects.h"
#include "data/select.h"

namespace quo {
namespace sel {

// A record of the current program's code area.
inline const uint8_t* at(uint32_t offset) { return current_data()->code + offset; }

inline int item_bytes(const sel_item* i) { return int(i->element_size) * (i->occurs ? i->occurs : 1); }
inline bool is_text(const sel_item* i) { return (i->type_word & 0x7800) == 0; }

// Evaluates a computed item's expression into its place in the buffer.
void compute_item(select_rec* s, sel_item* item, uint8_t* buffer);

// Whether the relational database in use can read keys backwards (any of
// the kinds this build connects to).
bool database_reads_backwards();
// Whether text key parts of this object are kept in byte order while a
// sort order is loaded: such parts serve no order and stop no read.
bool byte_order_text(const sel_node* node, const sel_item* part);

// The SELECT information window: lines one per row, OK asked for when full.
bool info_on();
void info_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info_close();

// Creation (select.cpp) and planning (select_plan.cpp).
void plan_select(select_rec* s);
int field_offset_in(uint32_t object, uint32_t field);

// Fetching (select_fetch.cpp).
// The row is complete: computed items, WHERE, counting, group step and
// scroll log. 1 delivered, 0 rejected (or not the end of a group).
int finish_row(select_rec* s, bool counting);
// Copies an object's record (in the work record) into the select buffer.
void store_node_record(select_rec* s, sel_node* n, const uint8_t* record);
// Key ranges and conditions of one node on a record: see select_fetch.cpp.
bool node_conditions_hold(select_rec* s, sel_node* n, const uint8_t* record);
bool first_node_ranges_hold(select_rec* s, sel_node* n, const uint8_t* record);
// Rows straight from the objects (or the UNION's members), without the
// sort file or the scroll log.
int fetch_plain(select_rec* s, int direction);
void clear_node_values(select_rec* s, sel_node* n);

// Sort files and the scroll log (select_sort.cpp).
int read_sort_file(select_rec* s, int direction);
int read_scroll_log(select_rec* s, int direction);
void add_to_scroll_log(select_rec* s);
void erase_sort_file(select_rec* s);
// Rewrites the select buffer's row over the sort file's current record
// (am_rewrite) or deletes that record (am_delete): 0, or -1 with iserrno.
int change_sort_row(select_rec* s, int op);

// Values (select_values.cpp).
// The group step: 0 a row is emitted, -1 not yet.
int group_step(select_rec* s, bool at_end);
// Before reading goes on: the current buffer takes the last row read when
// the group step delivered the row before it (select_rec::carry_row).
void carry_last_row(select_rec* s);
// The end of a group: the items computed from aggregates, then HAVING.
// 0 the group's row is emitted, -1 not.
int emit_group(select_rec* s);
// The one row of a select with aggregates and no GROUP BY that read no
// rows: 0 emitted (its HAVING holds), -1 not.
int emit_empty_group(select_rec* s);
void zero_aggregates(select_rec* s);
void free_aggregates(select_rec* s);
// 1 when two values of an item differ (collated over its element size).
bool item_values_differ(const sel_item* i, const uint8_t* a, const uint8_t* b);

// The fatal ends of the engine.
[[noreturn]] void fetch_io_error(select_rec* s, const char* operation, uint32_t object, int error);

}  // namespace sel
}  // namespace quo
