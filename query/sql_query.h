// The SQL query tool's compiled query: one query block (sql_query) for the
// statement and one for each sub-query, chained main block first, each with
// its FROM objects (sql_object), field entries (sql_field) and selected
// columns, its WHERE and HAVING chains, group and sort lists, aggregates and
// SET assignments. Everything is taken from the work area (query/work_ops.h)
// and lives for the run.
#pragma once

#include <cstdint>

#include "base/builtins.h"
#include "query/work_ops.h"

namespace quo {

struct sql_object;
struct sql_query;

inline constexpr int sql_name_size = 31;  // names are kept and compared over 30 characters


// f_flags
namespace fldf {
constexpr uint16_t selected = 0x0002;
constexpr uint16_t computed = 0x0004;
constexpr uint16_t has_ranges = 0x0008;
constexpr uint16_t exact = 0x0010;
constexpr uint16_t key_joined = 0x0020;
constexpr uint16_t auto_join_copies = 0x0040;
constexpr uint16_t descending = 0x0080;
constexpr uint16_t constant = 0x0100;
constexpr uint16_t in_aggregate = 0x0200;
constexpr uint16_t aggregate = 0x0400;
constexpr uint16_t outer_ref = 0x0800;
}  // namespace fldf

// o_flags
namespace objf_sql {
constexpr uint16_t outer_copy = 0x0040;
constexpr uint16_t outer_join = 0x0080;
constexpr uint16_t undeclared = 0x0100;
constexpr uint16_t whole_record = 0x0200;
constexpr uint16_t all_selected = 0x0400;
}  // namespace objf_sql

// h_flags
namespace qryf {
constexpr uint16_t selects = 0x0001;
constexpr uint16_t insert = 0x0002;
constexpr uint16_t update = 0x0004;
constexpr uint16_t del = 0x0008;
constexpr uint16_t distinct = 0x0010;
constexpr uint16_t star = 0x0020;
constexpr uint16_t no_row_yet = 0x0040;
constexpr uint16_t correlated = 0x0080;
constexpr uint16_t fixed_order = 0x0100;
constexpr uint16_t changes = insert | update | del;
}  // namespace qryf

// A key range of a field: bounds are literal operations (or none).
struct sql_range {
    sql_range* next = nullptr;
    const work_op* low = nullptr;
    const work_op* high = nullptr;
    uint8_t flags = 0;  // 1 low bound inclusive, 2 high bound inclusive
};

struct sql_field {
    char f_name[sql_name_size] = {};
    sql_field* f_next = nullptr;     // in h_fields
    sql_object* object = nullptr;
    sql_field* f_fldobj = nullptr;   // next field of the same object
    sql_field* f_join = nullptr;     // ring of fields joined by equality
    sql_field* f_selected = nullptr; // next selected column
    int16_t occurs = 1;
    uint16_t type = 0;
    int16_t size = 0;
    char letter = 0;
    char second = 0;
    int16_t dict_index = -1;         // -1 a computed column
    int16_t dict_number = 0;
    sql_range* ranges = nullptr;
    sql_range* current_range = nullptr;
    work_op* chain = nullptr;        // computed columns
    int16_t rec_offset = 0;
    int16_t out_offset = 0;
    uint16_t f_flags = 0;
    bool placed = false;             // bound to its object's record
    char doc[80] = {};
};

struct sql_key_part {
    sql_key_part* next = nullptr;
    sql_field* field = nullptr;
    uint8_t descending = 0;
};

struct sql_key {
    sql_key* next = nullptr;
    sql_key_part* parts = nullptr;
    uint8_t number = 0;
    uint8_t unique = 0;
};

struct sql_object {
    char o_name[sql_name_size] = {};   // the alias
    char dict_name[sql_name_size] = {};
    sql_object* o_next = nullptr;
    uint32_t definition = 0;           // the run-time op_object
    sql_field* fields = nullptr;       // chained by f_fldobj
    sql_key* keys = nullptr;
    uint8_t* record = nullptr;
    sql_field** insert_point = nullptr; // "object.*": where its fields enter the selected list
    int32_t records = 0;               // estimated record count
    int16_t key_length = -1;           // bytes of the chosen key fixed by joins or ranges; -1 none
    uint16_t o_flags = 0;
    int16_t forced_key = 0;            // ON INDEX
    int16_t chosen_key = 0;
    int16_t reclen = 0;
    int16_t dict_index = -1;
    int16_t from_pos = 0;
    char type = 0, version = 0, subtype = 0;
    bool descent_found = false;        // an OUTER object's inner loop produced a row
};

struct sql_list {
    sql_list* next = nullptr;
    sql_field* field = nullptr;
};

// The report writer or output the main block's rows go to.
enum class sql_output : uint8_t { list, report, lotus, external, excel };

struct sql_query {
    sql_query* parent = nullptr;
    sql_query* h_headers = nullptr;    // next block of the chain
    uint8_t* h_outbuf = nullptr;
    uint8_t* h_prev_outbuf = nullptr;
    sql_object* h_objects = nullptr;   // FROM objects; after planning in extraction order
    sql_object* insert_target = nullptr;
    sql_field* h_fields = nullptr;     // every field entry, newest first
    sql_field* h_selected = nullptr;   // selected columns in output order; hidden aggregate inputs after them
    sql_field* insert_columns = nullptr;
    sql_list* group_list = nullptr;
    work_op* where = nullptr;
    work_op* having = nullptr;
    sql_list* sort_list = nullptr;
    sql_list* saved_sort = nullptr;
    sql_list* order_list = nullptr;
    aggr_entry* aggregates = nullptr;
    work_op* set_chain = nullptr;
    char xtr_name[260] = {};
    int32_t h_numrecs = 0;
    int16_t object_count = 0;
    uint16_t h_flags = 0;
    int16_t h_xtrsize = 0;
    int16_t full_length = 0;
    int h_fd = -1;
    int sort_fd = -1;
    char sort_name[260] = {};
    int32_t sort_rows = 0;
    bool ran = false;
    uint8_t sub_kind = 0;
};

}  // namespace quo
