// The SELECT engine: the run-time select of a compiled select_def
// (base/optable/records.h). new_select resolves the FROM objects into object
// nodes and the fields the select touches into items, plans the order in
// which the objects are read and the key each one is read by, lays out the
// select buffer (the row), opens the objects and opens the select.
// fetch_select then delivers rows: the objects are read as nested loops in
// plan order, each positioned on its key from the joins to earlier objects
// and the ranges of the WHERE, its reads stopped as soon as the key leaves
// them; rows that need an order the keys do not give, DISTINCT, UNION with
// order or de-duplication, and grouped rows go through a sort file (a
// memory file). Statements see the row through push_sel_field and
// push_aggr, and load_sel_row copies it into the objects' records.
//
// Every select belongs to the program that made it (its data_program) and
// is freed with it; sort files and their spill files go with the select.
// Relational objects are read like every other kind, by start and read on
// the chosen key: the WHERE, the joins, the order, grouping, DISTINCT and
// UNION all run here, so that the same data gives the same rows on every
// kind of object.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/optable/records.h"
#include "data/access/am.h"

namespace quo {

struct scroll_log;

// The flag word of a select_rec: the definition's flags (select_def::flag_*)
// in the low 16 bits, with two of this engine's own among them, and the
// run-state bits above.
namespace selr {
constexpr uint32_t group_changed = 0x00000020;  // the plain aggregates restart at the next group step
constexpr uint32_t first_pending = 0x00008000;  // set at creation and every opening: no row read yet
constexpr uint32_t row_invalid = 0x00010000;    // the current row must be read again
constexpr uint32_t after_last = 0x00020000;     // the forward end was met
constexpr uint32_t before_first = 0x00040000;   // the backward end was met
constexpr uint32_t ends = after_last | before_first;
constexpr uint32_t sort_required = 0x00080000;  // the rows must go through a sort file
constexpr uint32_t sorted = 0x00100000;         // the rows come from the sort file
constexpr uint32_t log_restarted = 0x00200000;  // the scroll log was restarted on the current row
constexpr uint32_t held_elsewhere = 0x00400000; // another select held the object's position first
constexpr uint32_t repositioned = 0x00800000;   // the next fetch starts from the current field values
constexpr uint32_t reverse = 0x02000000;        // the reading direction is turned
constexpr uint32_t skip_current = 0x04000000;   // the next start goes strictly past the current row
constexpr uint32_t distinct_by_key = 0x08000000;// DISTINCT follows from the key order
constexpr uint32_t grouped = 0x10000000;        // GROUP BY or aggregates: rows pass the group step
// Kept by the scrolled screens (a FOR UPDATE select, select_def's 0x0080,
// reloads a row by re-reading its object's current record):
constexpr uint32_t restart_at_end = 0x01000000; // the next end report starts the select again at its first row
constexpr uint32_t found_by_find = 0x20000000;  // positioned by a find
}  // namespace selr

// What get_sel_status answers.
enum sel_status : int {
    sel_no_current_row = -2,  // the row must be read again, or none has been read since opening
    sel_before_first = -1,    // the start was met reading backwards
    sel_positioned = 0,
    sel_after_last = 1,
};

// fetch_select directions.
namespace seld {
constexpr int next = 1, previous = 2, first = 16, last = 32;
}

// Item flags: the entry's flags (sel_field::flag_*) in the low 16 bits, and
// the engine's own.
namespace seli {
constexpr uint32_t selected = sel_field::flag_selected;
constexpr uint32_t computed = sel_field::flag_computed;
constexpr uint32_t from_aggregates = sel_field::flag_aggregate;
constexpr uint32_t outside = sel_field::flag_outer;
constexpr uint32_t descending = sel_field::flag_descending;   // descending order item
constexpr uint32_t equals_ring_next = sel_field::flag_copy;
constexpr uint32_t fixed = sel_field::flag_fixed;             // equal to one value for the whole select
constexpr uint32_t host = sel_field::flag_host;               // the program's own field
constexpr uint32_t carried = 0x1000;                          // carried in the sort record
constexpr uint32_t descending_part = 0x2000;                  // a descending key part
constexpr uint32_t joined_part = 0x10000;                     // key part given by a join to an earlier object
constexpr uint32_t equal_check = 0x20000;                     // must equal its partner of an earlier object
constexpr uint32_t buffer_place = 0x40000;                    // has a place of its own in the select buffer
}  // namespace seli

// Node flags: the FROM entry's flags (sel_object::flag_*) and these.
namespace seln {
constexpr uint32_t whole_record = sel_object::flag_all_fields;
constexpr uint32_t backwards = 0x2000;     // the key is read backwards
constexpr uint32_t one_row = 0x4000;       // a unique key fully given: at most one row
constexpr uint32_t equal_checks = 0x8000;  // some item must equal an earlier object's
}  // namespace seln

// One bound of a range, its value taken when its object is positioned.
struct sel_bound {
    uint32_t value_op = 0;     // the op that gives the value (11, 65, 87 or 76)
    uint16_t condition = 0;    // range_bound::cond_*
    bool is_number = false;
    double number = 0;
    std::string text;          // a text value, or the fixed prefix of a LIKE pattern
    std::string upper;         // a LIKE pattern as an upper limit: the prefix padded with the highest character
};
// One alternative of a range list: every bound holds.
struct sel_range {
    std::vector<sel_bound> bounds;
    // The tightest lower and upper bounds among them (indexes, -1 none),
    // found when the values are taken.
    int low = -1, high = -1;
};

struct sel_node;

// One value the select touches.
struct sel_item {
    sel_item* next = nullptr;            // of the select, in creation order
    sel_item* next_of_object = nullptr;
    sel_item* ring = this;               // the next item of its equality ring
    sel_item* next_computed = nullptr;
    sel_item* next_condition = nullptr;  // of its node's condition chain
    sel_node* node = nullptr;            // the object node it is read from (null: computed or host)
    uint32_t entry = 0;                  // its sel_field (0 for an item made for a key part or a sort column)
    uint32_t field = 0;                  // op_field
    uint32_t expression = 0;             // a computed item's chain
    uint32_t host_object = 0;            // a host item's object, 0 its own place
    std::vector<sel_range> ranges;       // the alternatives (OR)
    int current_range = -1;              // the alternative in use, -1 none
    int16_t rec_offset = -1;             // in its object's record
    int16_t buf_offset = -1;             // in the select buffer
    int16_t sort_offset = -1;            // in the sort record
    uint32_t flags = 0;
    uint16_t type_word = 0;
    uint16_t element_size = 0;
    uint16_t occurs = 1;
    char kind = 'A';
    bool ranges_loaded = false;          // the bounds' values are taken
};

struct sel_order {
    sel_order* next = nullptr;
    sel_item* item = nullptr;
};

// One FROM object.
struct sel_node {
    sel_node* next = nullptr;            // read order
    sel_node* prev = nullptr;
    sel_node* leader = nullptr;          // the first node of its outer-join group
    uint32_t from = 0;                   // its sel_object record
    uint32_t object = 0;                 // op_object
    uint32_t field_list = 0;             // the fields read (a field_list_entry chain), 0 the whole record
    sel_item* items = nullptr;           // read from this object
    std::vector<sel_item*> key_parts;    // the chosen key's parts, in key order
    sel_item* conditions = nullptr;
    int16_t position = -2;               // key part to position from; pos_none, pos_exhausted
    std::vector<uint8_t> key_buffer;     // key part values of the current record
    int16_t key_length = 0;              // bytes of the leading parts used for positioning
    int16_t key = 0;                     // chosen key number, 0 none
    int16_t named_index = 0;             // the index the program named (ON INDEX), 0 free choice
    int16_t from_position = 0;           // in the FROM list
    uint32_t flags = 0;
    int16_t state = 0;                   // positioning state
    int16_t exact_parts = 0;
    int16_t first_read = 0;
    int16_t restart = 0;
    int16_t record_offset = -1;          // of a whole record in the select buffer
    int32_t estimate = 999;              // records, for planning
    bool group_rows = false;             // a leader: its group gave a row since it was restarted
    uint16_t group = 1;
    uint16_t parent_group = 0;
    int16_t reclen = 0;
    char type_letter = 0;
    static constexpr int16_t pos_none = -2;       // read on without positioning
    static constexpr int16_t pos_exhausted = -1;  // no more records
};

// One aggregate's value slot.
struct aggr_slot {
    uint32_t def = 0;                    // its sel_aggr
    uint16_t function = 0;               // sel_aggr::avg ...
    uint16_t type_word = 0;
    bool distinct = false;
    std::vector<uint8_t> value;          // a double, or text; none for COUNT
    int32_t count = 0;
    int16_t length = 0;                  // current text length; the type word for numbers
    std::set<std::string, bool (*)(const std::string&, const std::string&)> seen{distinct_less};
                                         // DISTINCT: the values of this run
    // Texts of DISTINCT values compare as group breaks do (through the
    // collation); numbers are kept as the bytes of their double.
    static bool distinct_less(const std::string& a, const std::string& b);
};

struct select_rec {
    select_rec* previous = nullptr;      // the program's select chain, newest first
    select_rec* next = nullptr;
    uint32_t def = 0;                    // the select_def
    sel_node* nodes = nullptr;           // in plan order once planned
    sel_item* items = nullptr;           // in creation order
    sel_item* computed = nullptr;
    sel_order* group_by = nullptr;
    sel_order* order_by = nullptr;       // the same list as group_by when the definition says so
    std::vector<aggr_slot> aggregates;   // by aggregate number
    std::vector<uint8_t> buffers[2];     // the select buffer, and the previous row of a grouped select
    uint8_t* buffer = nullptr;           // the current one of the two
    int32_t row_count = 0;
    uint32_t flags = 0;
    int16_t object_count = 0;
    int16_t record_length = 0;           // of a sort record and a scroll log entry
    int16_t buffer_length = 0;
    // Sort file.
    int16_t sort_handle = -1;
    int16_t sort_open_flags = 0;
    std::vector<uint8_t> sort_def;       // its definition, in the operations table's layout
    std::vector<uint8_t> group_def;      // a grouped select's: the file its groups are written to
    bool group_file = false;             // the sort file holds the groups (group_def)
    std::string sort_name;
    int32_t last_write = 0;
    rec_pos sort_pos{};                  // the position of the last sort record read
    scroll_log* log = nullptr;
    select_rec* union_part = nullptr;    // the UNION member being read
    uint32_t union_member = 0;           // its select_def
    uint32_t last_use = 0;               // of the sort file handle
    // The order the rows are planned and sorted in: the ORDER BY list, or
    // for a grouped select its GROUP BY list first. When a grouped select
    // is ordered by other fields than it groups by, the groups are sorted
    // again by ORDER BY when they are made (regroup_reorders).
    std::vector<sel_item*> sort_key;
    bool regroup_reorders = false;
    bool group_emitted = false;          // the one row of aggregates without GROUP BY over no rows
    // A grouped select delivered the row before the last one read: the
    // current buffer takes the last row again before reading goes on, so
    // that the objects that are not read again keep their values in it.
    bool carry_row = false;
};

// Routines of the layers above that the engine calls.
struct select_hooks {
    // Pushes the value of one operand op (11, 65, 87, 76) on the operations
    // stack without following its next link. Registered by the engine.
    void (*push_operand)(uint32_t op) = nullptr;
    // The screens' row filters: 0 keep the row, -1 drop it. The default
    // keeps every row.
    int (*row_filter)(select_rec* select) = nullptr;
    // The select of the running screen (its long sorts show the progress
    // window, whose Cancel stops them), null when none.
    select_rec* (*screen_select)() = nullptr;
};
select_hooks& sel_hooks();

// Process-wide state of the engine.
struct select_state {
    select_rec* current = nullptr;       // the select whose row push_sel_field reads
    int info_level = 0;                  // the SELECT information window: 0 off, 1 on, -1 every order tried
    bool exhaustive_plan = false;        // plan every order (no pruning, no greedy search): tests
    size_t groups_in_memory = 20000;     // groups held while grouping without a sort of the rows
    int32_t write_sequence = 0;          // sort file writes, process-wide
};
select_state& sel_state();
void reset_select_state();

// Creation and freeing.
// sort_columns: a screen's data grid order, {field, ascending} pairs.
struct sort_column {
    uint32_t field = 0;
    int ascending = 1;
};
select_rec* new_select(uint32_t def, const std::vector<sort_column>* sort_columns, bool quiet);
void free_select(select_rec* select);
void free_all_selects();
sel_item* add_sel_item(select_rec* select, uint32_t field, sel_node* node);
int in_ring(const sel_item* a, const sel_item* b);
int is_sel_field(uint32_t def, uint32_t field);
int has_selects();
void close_sort_files();

// Rows.
int fetch_select(select_rec* select, int direction);
int test_sel_row(select_rec* select, int take_over);

// Opening, sort files, scroll log and direction.
int open_select(select_rec* select, int rerun, int reverse, int quiet);
int reverse_select(select_rec* select, int flip, int reposition, int filter);
void mark_sel_current(select_rec* select);
int sel_reread(uint32_t object, select_rec* select, int lock, int load);
void resync_sel_position(uint32_t object, select_rec* select);
int get_sel_status(const select_rec* select);

// Evaluates a condition chain in the select condition context: texts
// compared through the sort order unless the comparison names its mode.
// The stack must then hold the one result ("Internal error in operations
// table - aborting" otherwise); true when it is not 0. The EXTRACT loop
// tests its conditions so too.
bool select_condition_holds(uint32_t chain);

// Values, grouping and aggregates.
void push_sel_field(uint32_t entry, uint32_t subscript);
void push_aggr(uint32_t aggregate);
void proc_aggr(select_rec* select, aggr_slot& slot);
void run_sel_aggrs(select_rec* select, uint32_t first_aggregate);
void reset_sel_aggrs(select_rec* select, uint32_t first_aggregate, int all);
void load_sel_row(select_rec* select);
int cmp_sel_field(select_rec* select, uint32_t entry, const uint8_t* value);

// The objects of a select hold the previous row while AFTER groups run:
// they have no current record of their own meanwhile.
void mark_sel_objects(select_rec* select);
void unmark_sel_objects(select_rec* select);

// For freeing a file handle (close_lru_file): the current program's select
// whose sort file handle is open and was used least recently (its stamp in
// *stamp), and the closing of that handle.
select_rec* lru_sort_file(uint32_t* stamp);
void close_sort_file(select_rec* select);

}  // namespace quo
