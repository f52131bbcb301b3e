// SELECT: the clause compiled into a select_def with its satellites (FROM
// objects, field entries, ORDER BY and GROUP BY lists, conditions,
// aggregates, join rings and key ranges; base/optable/records.h), the
// SELECT ... END-SELECT block (op 75 with its BEFORE, DETAIL and AFTER
// sections), UNION, the select a SCREEN with a PRIMARY object is given, and
// RE-SELECT. The compiler plans nothing: the SELECT engine (data/select.h)
// chooses the reading order and the keys from what these records say.
#pragma once

#include <cstdint>

namespace quo {

struct expr_summary;

// The back-end mode (compiler().sql_mode): the ODBC back end compiles the
// SQL text of a request with this compiler. Then commas are tokens that may
// stand between the items of the SELECT, FROM, GROUP BY and ORDER BY lists
// and between arguments; a SELECT item may be followed by a column name (AS
// and a name or a quoted text, or the name or text alone) that becomes its
// field; an expression item without one, and a field selected again, are
// named "Calc<n>"; a FROM table may be followed by an alias the same way;
// ':' names no host field; no object is registered with the lock analysis;
// and tables and columns resolve through the back end's routines here.
struct sql_select_hooks {
    // A table of FROM or an object prefix: its op_object, made when the
    // image has none of the name (left without a dictionary index when the
    // dictionary has none). 0 after a diagnostic.
    uint32_t (*find_or_add_object)(const char* name) = nullptr;
    // A FROM table followed by an alias: the op_object of the alias.
    uint32_t (*define_object_alias)(const char* table, const char* alias) = nullptr;
    // The op_field of a column name; 0 after a diagnostic.
    uint32_t (*column_field)(const char* name) = nullptr;
    // A new field for a SELECT item's column name, typed from the item's
    // expression; 0 after a diagnostic.
    uint32_t (*define_result_field)(const char* name, const expr_summary& sum) = nullptr;
    // After the clauses, before the entries are bound: every column of the
    // select checked against its FROM list.
    void (*resolve_sql_columns)(uint32_t select_def) = nullptr;
};
sql_select_hooks& sql_hooks();

// Everything back to the start of a program.
void reset_select_compile_state();

// The statement compilers of the dispatcher (the word is the current token).
void compile_select_block();
void compile_reselect();

// One SELECT clause whose word SELECT was read: is_screen for the clause of
// a SCREEN heading, parenthesised when it follows "(", union_head for a later
// UNION member, screen_name the unit's name text for a screen's select. The
// select_def (for a UNION its head), 0 when none could be made.
uint32_t compile_select(bool is_screen, bool parenthesised, uint32_t union_head, uint32_t screen_name);

// The select of a SCREEN with a PRIMARY object: made after the clause,
// completed at the end of the heading or of a look-up screen's clauses
// (conv_primary, nothing when none was made); the heading's WHEN goes
// into its WHERE (conv_primary_when 1, true when taken). The select the
// compiler was on before is current again afterwards.
void make_primary_select();
void conv_primary();
bool conv_primary_when(bool with_when);
// The select being compiled (or whose block is compiled), 0 none.
uint32_t current_select();

// Field operands of expressions inside a SELECT clause become SELECT field
// pushes (op 76); 0, or 1 after an error (the statement skipped).
int resolve_select_field(const char* name);
// An aggregate function compiled by the expression compiler: its sel_aggr,
// 0 after an error.
uint32_t put_aggr(uint32_t function_code, uint32_t argument_chain, bool distinct);
// Whether a select delivers a field (with an object prefix: from that
// object); the two-argument form asks the current unit's select.
bool field_in_select(uint32_t select, uint32_t object, uint32_t field);
bool field_in_select(uint32_t field, uint32_t object);

}  // namespace quo
