// The expression compiler: infix expressions and conditions to chains of
// operations that the executor evaluates on its value stack. An
// operator-precedence parser with an explicit operator stack. Conditions
// compile without a NOT operation: NOT inverts the comparisons and swaps AND
// and OR below it, and every comparison under AND or OR names its boolean
// parent so that the executor can short-circuit. The nesting levels also
// carry the statement blocks of the control-flow statements: every operation
// emitted is linked into the chain of the current level.
//
// The compiler, the ODBC back end and the query tools share this code; each
// installs its own op emitter and operand compilers in `expr_hooks`.
#pragma once

#include <cstdint>

#include "base/optable/ops.h"
#include "base/verbs.h"

namespace quo {

inline constexpr int expr_max_levels = 200;
inline constexpr int expr_max_operators = 200;

// Level flags.
inline constexpr uint32_t lvl_between = 0x0008;      // BETWEEN waits for its AND
inline constexpr uint32_t lvl_value_set = 0x0010;    // the next operand is the value set of IN
inline constexpr uint32_t lvl_inverted = 0x0020;     // inside NOT
inline constexpr uint32_t lvl_plain_value = 0x0040;  // the operand so far is a plain value in a condition
inline constexpr uint32_t lvl_compared = 0x0080;     // a comparison was compiled
inline constexpr uint32_t lvl_arith = 0x0200;        // arithmetic, a value set, BETWEEN or LIKE
inline constexpr uint32_t lvl_ascii = 0x4000;
inline constexpr uint32_t lvl_collate = 0x8000;

// Modes of compile_operand_or_end.
inline constexpr int emode_condition = 0;
inline constexpr int emode_numeric = 1;      // a numeric operand is required (after unary minus)
inline constexpr int emode_value = 2;        // a value: no comparison, AND or OR
inline constexpr int emode_compared = 4;     // this condition has its comparison
inline constexpr int emode_modifier = 0x10000;  // ASCII or COLLATE waits for its operator

struct expr_level {
    uint32_t first_op = 0;
    uint32_t last_op = 0;
    uint32_t pending = 0;  // comparisons and AND/OR ops without a parent, newest first
    int stack_base = -1;
    uint32_t flags = 0;
};

// What the expression so far is: kind letter, digits, decimals, text length.
struct expr_summary {
    uint16_t kind = 'N';
    int16_t digits = 0;
    int16_t decimals = 0;
    int16_t length = 0;
    bool numeric() const { return digits > 0 || decimals > 0; }
    bool alpha() const { return length > 0; }
};

// The compiler's own access to an operation's fields and literals: its
// records in the code area (the defaults of expr_hooks).
uint32_t code_area_op_get(uint32_t op, int position, int width);
void code_area_op_set(uint32_t op, int position, int width, uint32_t value);
uint32_t code_area_save_literal(const void* bytes, uint32_t n);
const uint8_t* code_area_literal(uint32_t literal);

// Sub-query operand kinds handed to expr_hooks::sub_query.
enum sub_query_kind : int { subq_value = 0, subq_all = 1, subq_any = 2, subq_in = 3, subq_exists = 4 };

// The caller's parts: the op emitter and the operand compilers.
struct expr_hooks {
    // Appends one operation to the current level's chain; its offset.
    uint32_t (*emit_op)(int opcode) = nullptr;
    // A name in operand position: emits its push; 0, or non-zero after an
    // error (the statement has been skipped).
    int (*field_operand)(const char* name) = nullptr;
    // A name argument of a built-in (argument kinds 4 to 9): the offset the
    // argument op carries, 0 when the name is not found.
    uint32_t (*name_argument)(int kind, const char* name) = nullptr;
    // The value of a mode word (its mode_record, or -1 for show); false when
    // the word names no mode. None: no mode values.
    bool (*mode_value)(const char* word, int32_t& value) = nullptr;
    // An aggregate of a SELECT: the record op 24 carries, 0 after an error.
    // None: aggregates are not allowed.
    uint32_t (*put_aggregate)(uint32_t function_code, uint32_t argument_chain, bool distinct) = nullptr;
    // Every field of an operation that the expression compiler writes or
    // reads after emit_op placed it (the next link, a comparison's parent
    // and compare code, a literal, a chain, a built-in's code and argument
    // count) goes through op_get and op_set, by its op_args position and
    // width in bits (8, 16 or 24); literal bytes through save_literal and
    // literal_at. The defaults are the compiler's code area, so that a tool
    // that keeps operations of its own in memory replaces only these.
    uint32_t (*op_get)(uint32_t op, int position, int width) = code_area_op_get;
    void (*op_set)(uint32_t op, int position, int width, uint32_t value) = code_area_op_set;
    uint32_t (*save_literal)(const void* bytes, uint32_t n) = code_area_save_literal;
    const uint8_t* (*literal_at)(uint32_t literal) = code_area_literal;
    // A sub-query operand: EXISTS (SELECT ...), ANY, SOME or ALL (SELECT
    // ...) after a comparison, IN (SELECT ...) and (SELECT ...) as a value.
    // Entered with SELECT as the current token; compiles the block up to its
    // ")" exclusive, emits its operation and merges its column's type. 0, or
    // non-zero after an error. None: a SELECT there is "Illegal use of
    // SELECT statement".
    int (*sub_query)(int kind) = nullptr;
    // An INPUT clause in operand position (the word INPUT is current). 0, or
    // non-zero after an error. None: INPUT is no operand.
    int (*input_value)() = nullptr;
    // A word of the tool's language in operand position that is an operand
    // of the tool's own (the list writer's TOTAL OF and SUB_TOTAL OF): true
    // when the tool took the word, with 0 in result, or non-zero after an
    // error. None, or false: the word is what it is to the compiler.
    bool (*word_operand)(uint32_t code, int& result) = nullptr;
    bool translate_texts = true;  // TRANSLATE literals become text items
    bool if_then_else = true;     // if_then_else is known
};

struct expr_state {
    expr_level levels[expr_max_levels];
    int level = -1;
    uint32_t opstack[expr_max_operators] = {};
    int top = -1;
    expr_summary sum;
    bool inside_select = false;
    bool aggregates_allowed = false;
    bool inside_aggregate = false;
    bool value_comparisons = false;
    bool whole_array_allowed = false;
    bool whole_array_used = false;
    bool debug = false;          // -d: statement marks and long op 13
    uint32_t last_statement_op = 0;
    expr_hooks hooks;
};

expr_state& expr();
// Everything back to the start, the hooks included.
void reset_expr_state();
// The per-program part: levels, stack, summary and switches; the hooks stay.
void reset_expr_program();

inline expr_level& current_level() { return expr().levels[expr().level]; }

// An operation's fields through the hooks.
inline uint32_t op_get24(uint32_t op, int position) { return expr().hooks.op_get(op, position, 24); }
inline uint32_t op_get16(uint32_t op, int position) { return expr().hooks.op_get(op, position, 16); }
inline int op_opcode(uint32_t op) { return static_cast<int>(expr().hooks.op_get(op, op_record::opcode, 8)); }
inline void op_put24(uint32_t op, int position, uint32_t value) { expr().hooks.op_set(op, position, 24, value); }
inline void op_put16(uint32_t op, int position, uint32_t value) { expr().hooks.op_set(op, position, 16, value); }
inline void op_put8(uint32_t op, int position, uint32_t value) { expr().hooks.op_set(op, position, 8, value); }
inline uint32_t save_literal(const void* bytes, uint32_t n) { return expr().hooks.save_literal(bytes, n); }
inline const uint8_t* literal_at(uint32_t literal) { return expr().hooks.literal_at(literal); }

void push_expr_level();
void pop_expr_level();
void reset_summary();
void merge_summary(uint16_t type_word, uint16_t kind);

int compile_condition();
int compile_expression();
int compile_expr_after_name(const char* name);
int finish_expression();
int compile_operand_or_end(int mode);

// Compiles an expression at a level of its own into `chain`; with
// want_condition a condition. 0 or non-zero.
int compile_chain(uint32_t& chain, bool want_condition);

// An alphanumeric expression at a level of its own (message 51 when it is
// not); a chain of one literal becomes a text item of the kind, so that it
// can be translated. 0 or non-zero.
int compile_text_chain(uint32_t& chain, int kind);

// The numeric-operand rule: a whole number 0..8388607 in the operand, or an
// expression chain marked by bit 23.
int compile_operand24(uint32_t& out, int32_t limit, int& literal, double& value);
int compile_num_operand(uint32_t& out, int32_t limit);

uint32_t compile_subscript();
uint32_t check_subscript(uint32_t subscript, int occurs);

// True for a chain of one op of that opcode.
bool lone_op(uint32_t chain, int opcode);

// Emits an op 81 statement mark with the verb code (only with -d).
void emit_debug_op(uint32_t verb_code);

// Operator codes of the operator stack beside verb codes: the numbers the
// verb table keeps free for them, and the end of the expression.
inline constexpr uint32_t opc_unary_minus = VERB_UNARY_MINUS;
inline constexpr uint32_t opc_between_and = VERB_BETWEEN_AND;
inline constexpr uint32_t opc_in_separator = VERB_IN_SEPARATOR;
inline constexpr uint32_t opc_end = 0x7FFFFFFF;

int push_operator(uint32_t token);

// Stores a literal number in the stored form of a binary integer type word
// and saves it in the code area; its offset.
uint32_t save_number_literal(double value, uint16_t type_word);
// Emits op 11 pushing a literal number or text.
uint32_t emit_number_literal(double value, uint16_t type_word);
uint32_t emit_text_literal(const char* text, int length);

}  // namespace quo
