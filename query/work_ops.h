// The query tools' in-memory operations. The SQL query tool and the two
// report writers compile their expressions with the compiler's expression
// compiler, but into work_op records of their own: fixed-size operations in
// the tool's work area, linked by pointers (they never reach a file), and
// run by the small evaluator below on the runtime's value stack.
//
// This header is the one list of the tools' opcodes; each tool's compiler
// emits them and each tool's evaluator hooks read them. The opcodes up to 14,
// 18, 24 and 66 mean the same in every tool and work_eval runs them; from 15
// on each tool gives the numbers meanings of its own (the SQL query tool's
// INPUT and sub-query, the list writer's totals and title items, the report
// writer's statements), which its tool_op hook runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/builtins.h"

namespace quo {

struct aggr_entry;

enum work_opcode : uint8_t {
    wop_nop = 0,            // nothing
    wop_compare = 1,        // compare the top two values by the relation in type; branch on the outcome
    wop_true = 2,           // an AND reached in order: branch as after a true outcome
    wop_false = 3,          // an OR reached in order: branch as after a false outcome
    wop_multiply = 4,       // arithmetic of the two top values
    wop_divide = 5,
    wop_add = 6,
    wop_subtract = 7,
    wop_remainder = 8,
    wop_negate = 9,         // negate the top value
    wop_field = 10,         // push a field's value (field, subscript chain)
    wop_literal = 11,       // push a literal (literal bytes, type word, kind)
    wop_block = 12,         // run the operand chain (a sub-expression, one function argument)
    wop_builtin = 13,       // call built-in function code with count arguments
    wop_assign = 14,        // run the operand chain, pop the result into the field (SET of UPDATE)
    wop_jump = 18,          // continue with the operation in target
    wop_aggregate = 24,     // push an aggregate's value (the list writer: the field's total)
    wop_field_cell = 66,    // push the cell that names a whole field (a built-in's field argument)

    // The SQL query tool's own.
    wop_input = 25,         // an INPUT value (compile time only; becomes wop_literal once answered)
    wop_sub_query = 26,     // a sub-query operand (query, count = sub_query_kind)

    // The two writers': statements of list and report sections.
    wop_if = 15,            // run the condition chain; when it is 0 continue with the operation in target
    // The list writer's.
    wop_lst_subtotal = 25,  // push the field's subtotal accumulator (field)
    wop_lst_title_item = 26,  // run the chain and format it into the heading line (field: the title item)
    wop_lst_cell = 27,      // push the cell that names a whole field, as wop_field_cell
    // The report writer's (field: the writer's record of the statement).
    wop_while = 16,         // while the condition chain holds, run the body (subscript chain)
    wop_label = 19,         // nothing: a place a branch continues from
    wop_switch = 22,        // the switch record: its expression, cases and else
    wop_need = 25,          // need ordinal lines
    wop_skip = 26,          // skip ordinal lines
    wop_skip_to = 27,       // skip to line ordinal
    wop_page = 28,          // page; type: bit 2 no header, bit 1 no footer
    wop_print = 29,         // print one item (field: the print item)
};

struct work_op {
    work_op* next = nullptr;  // the following operation of the chain; null ends it
    uint8_t opcode = wop_nop;
    uint8_t kind = 0;         // literal: its kind letter; INPUT: its kind letter
    uint8_t count = 0;        // built-in: argument count; sub-query: its kind
    int16_t type = 0;         // type word of the value; comparison: relation and outcome bits
    int16_t ordinal = 0;      // INPUT: 1, 2, ... in the order asked (batch rewrite); need, skip: the lines
    union {
        const uint8_t* literal;  // literal: its stored bytes
        work_op* chain;          // block, assignment: the value chain
        work_op* parent;         // comparison, AND, OR: the next condition of the short-circuit chain
        uint32_t code;           // built-in: the function code
        aggr_entry* aggregate;   // aggregate value
        void* query;             // sub-query: the tool's query block
        void** cell;             // whole-field argument: a cell holding the tool's field entry
        const char* prompt;      // INPUT: the prompt text
    } operand{};
    union {
        void* field;            // field value, assignment: the tool's field entry
        work_op* target;        // jump: the operation to continue with
        const char* picture;    // INPUT: its picture text or null
    } slot{};
    union {
        work_op* chain;         // field value, assignment: the subscript chain or null
        uint32_t input_bits;    // INPUT: bits 8-9 case (1 upper, 2 lower), bits 0-7 justify length
    } subscript{};
    uint32_t handle = 0;        // the expression compiler's name for the operation
};

// The built-in codes of the aggregate functions.
inline constexpr uint32_t agg_count = builtin_code("count"), agg_sum = builtin_code("sum"),
                          agg_average = builtin_code("average"), agg_max = builtin_code("maximum"),
                          agg_min = builtin_code("minimum");

// One aggregate function call, chained on its query block or footer group
// (newest first).
struct aggr_entry {
    aggr_entry* next = nullptr;
    uint32_t function = 0;      // the verb code of count, sum, average, max or min
    int16_t distinct = 0;
    int16_t type = 0;           // result type word
    uint8_t kind = 'N';         // result kind letter ('D' for the largest of dates)
    double number = 0;          // running result of a number
    char* text = nullptr;       // running result of a text, its length in text_length
    int16_t text_length = 0;
    bool has_value = false;
    int32_t taken = 0;          // count of values taken
    work_op* argument = nullptr;  // the argument's chain; null counts rows
    void* seen = nullptr;       // DISTINCT: the tool's set of values taken in the group
};

// The work area: one store that only grows during a run, from which every
// compiled structure is taken (work ops, literals, names, query blocks).
// Pieces are 8-byte aligned and zeroed; nothing is freed one by one.
void* alloc_bss(size_t n);
inline void* alloc_bss_fwd(size_t n) { return alloc_bss(n); }
// A mark for release_bss: the current break.
void* bss_mark();
// Gives everything from the mark on back.
void release_bss(void* mark);
// Copies of bytes and texts in the work area.
uint8_t* bss_bytes(const void* bytes, size_t n);
char* bss_string(const char* text);
template <class T> T* bss_new() { return new (alloc_bss(sizeof(T))) T(); }

// What the evaluator asks of the tool.
struct eval_hooks {
    void (*push_field)(const work_op* op) = nullptr;       // wop_field
    void (*assign)(const work_op* op) = nullptr;           // wop_assign
    void (*push_aggregate)(const work_op* op) = nullptr;   // wop_aggregate
    void (*push_cell)(const work_op* op) = nullptr;        // wop_field_cell
    // Every opcode of the tool's own: runs it and returns the operation
    // evaluation goes on after (op itself, or the one a branch continues
    // from); none: the operations-table error.
    const work_op* (*tool_op)(const work_op* op) = nullptr;
};
eval_hooks& evaluator_hooks();

// Runs a chain on the value stack.
void work_eval(const work_op* chain);
// The operation evaluation goes on from after a condition at op with the
// outcome truth: up the short-circuit chain while the outcome decides the
// parent too.
const work_op* skip_condition(const work_op* op, int truth);

}  // namespace quo
