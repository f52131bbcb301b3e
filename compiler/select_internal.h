// What the SELECT compiler's files share: the module state, the record
// accessors and the routines one file calls in another (select.cpp the
// clause and the block, select_fields.cpp the field entries, the SELECT
// list and aggregates, select_from.cpp the FROM list, joins and binding,
// key_ranges.cpp the join rings and key ranges, select_union.cpp UNION,
// PRIMARY screens and RE-SELECT).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/optable/optable.h"
#include "base/type_word.h"
#include "compiler/areas.h"

namespace quo::selc {

// The aggregate chain of the SELECT list and HAVING: its aggregates are
// accumulated by the select's own grouping, not by a section.
inline constexpr uint32_t select_list_aggrs = 0xFFFFFFFFu;

// The part of the state that one clause sets up and gives back: saved when a
// select_def is made and restored before its UNION is compiled, and around
// a SELECT block.
struct clause_state {
    uint32_t section_aggrs = 0;   // the aggregates of the AFTER section being compiled, newest first
    bool aggregates_allowed = false;
    bool inside_aggregate = false;
    bool only_aggregates = false; // HAVING
    bool item_aggregate = false;  // the SELECT item being compiled used an aggregate
    bool item_plain_name = false; // ... and it begins with a plain field name
    bool inside_select = false;   // field operands become SELECT fields
};

struct select_compile_state {
    uint32_t current = 0;           // the select_def being compiled, or whose block is
    uint32_t section_aggrs = 0;
    bool only_aggregates = false;
    bool item_aggregate = false;
    bool item_plain_name = false;
    uint16_t join_groups = 0;       // the join-group counter of the FROM list being read
    uint32_t primary_select = 0;    // made by make_primary_select, until conv_primary
    uint32_t before_primary = 0;    // the select current before it
    int generated_names = 0;        // back-end mode: the last "Calc<n>" given
};
select_compile_state& sc();
clause_state save_clause();
void restore_clause(const clause_state& saved);

// Record fields by name.
inline uint16_t flags_of(uint32_t entry) { return u16_at(code_at(entry), sel_field::flags); }
inline void add_flags(uint32_t entry, uint16_t bits) { set_u16(code_at(entry), sel_field::flags, flags_of(entry) | bits); }
inline uint32_t field_of(uint32_t entry) { return u24_at(code_at(entry), sel_field::field); }
inline uint32_t bound_to(uint32_t entry) { return u24_at(code_at(entry), sel_field::object); }
inline uint32_t ring_next(uint32_t entry) { return u24_at(code_at(entry), sel_field::ring_next); }
inline uint32_t next_entry(uint32_t entry) { return u24_at(code_at(entry), sel_field::next); }
inline uint32_t first_entry(uint32_t def) { return u24_at(code_at(def), select_def::first_field); }
inline uint32_t first_from(uint32_t def) { return u24_at(code_at(def), select_def::first_object); }
inline uint32_t next_from(uint32_t from) { return u24_at(code_at(from), sel_object::next); }
inline uint32_t object_of(uint32_t from) { return u24_at(code_at(from), sel_object::object); }
inline uint16_t from_flags(uint32_t from) { return u16_at(code_at(from), sel_object::flags); }
inline uint16_t select_flags(uint32_t def) { return u16_at(code_at(def), select_def::flags); }
inline void add_select_flags(uint32_t def, uint16_t bits)
{
    set_u16(code_at(def), select_def::flags, select_flags(def) | bits);
}
inline const char* field_name(uint32_t field) { return area_text(u24_at(code_at(field), op_field::name)); }
inline const char* object_name(uint32_t object) { return area_text(u24_at(code_at(object), op_object::name)); }
inline bool no_field_joins(uint32_t object)
{
    return object && (u16_at(code_at(object), op_object::flags) & op_object::flag_no_field_joins);
}
inline bool host_or_computed(uint32_t entry)
{
    return (flags_of(entry) & (sel_field::flag_host | sel_field::flag_computed)) != 0;
}
inline bool is_numeric_field(uint32_t field) { return is_numeric_type(u16_at(code_at(field), op_field::type_word)); }

// A text cut to fit a buffer of size bytes.
inline void copy_cut(char* to, size_t size, const char* from)
{
    size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The diagnostic-level lines of option -x 1, each on a line of its own.
bool diag_lines_on();
void diag_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Back-end mode: the name that may follow a SELECT item (its column name)
// or a FROM table (its alias): AS and a name or a quoted text, or the name
// or text alone; 30 characters at most, "" when none (AS without one is
// error missing_error).
std::string sql_name_after(int missing_error);

// A name "object.field" split at its first ".": the prefix (30 characters at
// most, empty when none) and the field part.
void split_prefix(const char* name, std::string& prefix, std::string& field);
// Joins an object prefix and its field (or "*") that the source writes as
// separate words into the text in buffer.
void join_qualified_name(char* buffer, int capacity);

// Field entries and the SELECT list.
uint32_t add_field(uint32_t from, const char* name);
// The entry of a field found already (the second half of add_field).
uint32_t entry_of_field(uint32_t from, uint32_t field, bool host, uint32_t prefix_object);
uint32_t find_select_field(const char* name, bool may_add);
void compile_select_list();
uint32_t entry_by_number(uint32_t def, int number);

// The FROM list, joins and binding.
uint32_t find_from_object(const char* name, bool look_outward);
// The FROM entry of an object, appended when the select has none.
uint32_t from_entry_of(uint32_t object);
void compile_from();
void finish_select_fields(bool union_mode, bool quiet);
void build_object_fields(uint32_t from);
bool same_ring(uint32_t a, uint32_t b);
// Splices b's ring into a's, right after a.
void splice_ring(uint32_t a, uint32_t b);

// Join rings and key ranges of every entry (after the clauses).
void find_field_joins(uint32_t entry, uint32_t where);
void build_key_ranges(uint32_t entry, uint32_t where);
void key_range_passes(uint32_t def);

// UNION, after the word UNION.
void compile_union(uint32_t union_head);

}  // namespace quo::selc
