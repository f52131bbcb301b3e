// The expression compiler: operands, operators and the operator stack.
#include "compiler/expr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/dates.h"
#include "base/helpers.h"
#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/fields.h"
#include "compiler/functions.h"
#include "compiler/lexer.h"
#include "compiler/optable_writer.h"
#include "compiler/words.h"

namespace quo {

// Turns infix expressions and conditions into chains of op records in postfix order.
// compile_operand emits the push of a value and compile_operator handles what follows it; they
// call each other until a token that cannot continue the expression is pushed back. Between them
// push_operator keeps a precedence stack and putop emits what it pops. A level gives a nested
// expression its own stack base, chain, flags and pending conditions, while the value summary is
// shared by all levels. Callers push a level, compile, call finish_expression, read first_op and
// pop the level, in that order.
uint32_t code_area_op_get(uint32_t op, int position, int width)
{
    const uint8_t* p = code_at(op);
    return width == 8 ? p[position] : width == 16 ? u16_at(p, position) : u24_at(p, position);
}

// Any width other than 8 or 16 writes 24 bits, the size used for the offsets that link ops to each
// other.
void code_area_op_set(uint32_t op, int position, int width, uint32_t value)
{
    uint8_t* p = code_at(op);
    if (width == 8)
        set_u8(p, position, value);
    else if (width == 16)
        set_u16(p, position, value);
    else
        set_u24(p, position, value);
}

uint32_t code_area_save_literal(const void* bytes, uint32_t n) { return save_bytes(bytes, n); }

const uint8_t* code_area_literal(uint32_t literal) { return code_at(literal); }

namespace {

// The single expression state. Its hooks adapt the compiler to the tool using it: emit_op and
// field_operand are called without a test and must be set, while the optional operand hooks are
// tested first and simply switch their syntax off when absent.
expr_state g_expr;

uint32_t emit(int opcode) { return g_expr.hooks.emit_op(opcode); }

bool is_comparison(uint32_t t)
{
    const word_codes& w = words();
    return t == w.equals || t == w.greater_op || t == w.greater_eq || t == w.less_op || t == w.less_eq ||
           t == w.not_equal || t == w.bang_equal || t == w.greater || t == w.greater_than || t == w.less ||
           t == w.less_than;
}

bool is_arithmetic(uint32_t t)
{
    const word_codes& w = words();
    return t == w.plus || t == w.minus || t == w.times_op || t == w.percent || t == w.slash;
}

// Precedence: a lower number binds tighter; -1 for a code that is no operator.
int precedence(uint32_t t)
{
    const word_codes& w = words();
    // The bracket has the lowest number so that the popping loop in push_operator reaches its test
    // for an open bracket whatever operator comes in, and stops there.
    if (t == w.lparen)
        return 1;
    if (t == opc_unary_minus)
        return 2;
    if (t == w.times_op || t == w.slash || t == w.percent)
        return 3;
    if (t == w.plus || t == w.minus)
        return 4;
    if (is_comparison(t) || t == w.like || t == w.between || t == opc_between_and || t == w.in)
        return 5;
    if (t == opc_in_separator)
        return 6;
    if (t == w.not_)
        return 7;
    if (t == w.and_)
        return 8;
    if (t == w.or_)
        return 9;
    if (t == w.rparen)
        return 10;
    // Large enough to pop every operator left on the level.
    if (t == opc_end)
        return 9999;
    return -1;
}

// The compare code of a comparison word.
uint16_t comparison_code(uint32_t t)
{
    const word_codes& w = words();
    if (t == w.equals)
        return cmp_equal;
    if (t == w.greater_op || t == w.greater || t == w.greater_than)
        return cmp_greater;
    if (t == w.greater_eq)
        return cmp_equal | cmp_greater;
    if (t == w.less_op || t == w.less || t == w.less_than)
        return cmp_less;
    if (t == w.less_eq)
        return cmp_equal | cmp_less;
    if (t == w.not_equal || t == w.bang_equal)
        return cmp_greater | cmp_less;
    if (t == w.like)
        return cmp_equal | cmp_like;
    // The left value is kept on the run-time stack, because the upper bound still has to be
    // compared with it.
    if (t == w.between)
        return cmp_equal | cmp_greater | cmp_keep_left;
    // Zero means that this is no comparison; putop relies on that to go on to its other cases.
    return 0;
}

// NOT costs no op: the comparison is emitted already reversed. Under inversion the three bits in
// 0x7000 are flipped and the low three kept, so 0x3000 becomes 0x4000 and 0x3001 becomes 0x4001.
uint16_t compare_code(uint16_t code)
{
    const expr_level& lvl = current_level();
    if (lvl.flags & lvl_inverted)
        code = static_cast<uint16_t>((~code & 0x7000) | (code & 7));
    if (lvl.flags & lvl_ascii)
        code |= cmp_ascii;
    else if (lvl.flags & lvl_collate)
        code |= cmp_collate;
    // Switched on by compile_if_then_else while its condition is compiled.
    if (g_expr.value_comparisons)
        code |= cmp_value;
    return code;
}

// Conditions still without a parent form a list, newest first, linked through the same parent
// field that later receives the real parent. The level holds only the head.
void push_pending(uint32_t op)
{
    expr_level& lvl = current_level();
    op_put24(op, op_args::compare::parent, lvl.pending);
    lvl.pending = op;
}

// Returns 0 when no condition is waiting.
uint32_t pop_pending()
{
    expr_level& lvl = current_level();
    uint32_t op = lvl.pending;
    if (op)
        lvl.pending = op_get24(op, op_args::compare::parent);
    return op;
}

uint32_t emit_compare(uint16_t code)
{
    uint32_t op = emit(op_compare);
    op_put16(op, op_args::compare::code, compare_code(code));
    return op;
}

bool inverted() { return (current_level().flags & lvl_inverted) != 0; }

// Emits the operator on top of the stack; `next` is the token that pops it.
void putop(uint32_t next)
{
    const word_codes& w = words();
    uint32_t t = g_expr.opstack[g_expr.top];
    uint32_t op = 0;
    int logic = 0;
    if (uint16_t code = comparison_code(t)) {
        op = emit_compare(code);
    } else if (t == w.in) {
        // In a set, each compare followed by another value keeps the left operand for the next
        // compare: x IN (1 2 3) keeps x after 1 and 2, and the compare with 3 uses it up.
        op = emit_compare(next == opc_in_separator ? cmp_equal | cmp_keep_left : cmp_equal);
    } else if (t == opc_between_and) {
        // The lower bound was emitted when this AND was pushed. Now come the upper compare and the
        // op joining the two; under inversion both compares are reversed and the join becomes OR.
        uint32_t upper = emit_compare(cmp_equal | cmp_less);
        if (diag().error_count == 0)
            push_pending(upper);
        op = emit(inverted() ? op_or : op_and);
        logic = 1;
    } else if (t == w.and_) {
        // De Morgan's rule: NOT (a AND b) is emitted as the reversed a OR the reversed b, and OR
        // below changes to AND in the same way.
        op = emit(inverted() ? op_or : op_and);
        logic = 1;
    } else if (t == w.or_ || t == opc_in_separator) {
        op = emit(inverted() ? op_and : op_or);
        logic = 1;
    } else if (t == w.times_op) {
        emit(op_multiply);
    } else if (t == w.slash) {
        emit(op_divide);
    } else if (t == w.plus) {
        emit(op_add);
    } else if (t == w.minus) {
        emit(op_subtract);
    } else if (t == w.percent) {
        emit(op_remainder);
    } else if (t == opc_unary_minus) {
        emit(op_negate);
    } else if (t == w.not_) {
        // The flag was flipped when NOT was read; popping NOT flips it back, which ends the
        // stretch of code that is emitted inverted.
        current_level().flags ^= lvl_inverted;
    } else {
        comp_fatal("Internal compiler error in putop", "");
    }
    // Arithmetic leaves op at 0, since only conditions belong to the parent tree. After any error
    // the tree is no longer built.
    if (!op || diag().error_count != 0)
        return;
    if (logic) {
        // The two newest pending conditions get this op as their parent.
        bool is_or = op_opcode(op) == op_or;
        // For a = 1 AND b = 2 the list holds both compares; they get the AND op as parent, and the
        // AND then joins the list itself to await a parent of its own. Children of an OR are also
        // marked in their code word.
        for (int i = 0; i < 2; ++i) {
            uint32_t child = pop_pending();
            if (!child)
                break;
            op_put24(child, op_args::compare::parent, op);
            if (is_or)
                op_put16(child, op_args::compare::code,
                        op_get16(child, op_args::compare::code) | cmp_parent_or);
        }
    }
    push_pending(op);
}

int error_skip_clause(int n)
{
    error_by_number(n);
    return skip_to_clause();
}

// Makes a bare number usable as a condition by appending <> 0. The operator goes on the stack
// before the literal is emitted, so the compare itself appears only when a later token pops it.
// Clearing lvl_plain_value keeps the same value from being tested twice, and text is refused.
int emit_nonzero_test()
{
    if (g_expr.sum.alpha())
        return error_skip_clause(22);
    if (push_operator(words().not_equal))
        return -1;
    static const uint8_t zero[2] = {0, 0};
    uint32_t op = emit(op_push_literal);
    op_put24(op, op_args::push_literal::value, save_literal(zero, 2));
    op_put16(op, op_args::push_literal::type_word, 0x2020);
    expr_level& lvl = current_level();
    lvl.flags |= lvl_compared;
    lvl.flags &= ~lvl_plain_value;
    g_expr.sum = expr_summary{};
    g_expr.sum.digits = 1;
    return 0;
}

int compile_operand(int mode);
int compile_operator(int mode);

// Takes the next token when it is the word; otherwise pushes it back.
bool next_token_is(uint32_t word)
{
    if (get_token() == word)
        return true;
    push_back_token();
    return false;
}

// EXISTS (SELECT ...) as a value; ANY, SOME or ALL (SELECT ...) as the right
// operand of a comparison.
int compile_sub_query_operand(uint32_t t)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    int kind = t == w.exists ? subq_exists : t == w.all ? subq_all : subq_any;
    // ANY, SOME and ALL make sense only to the right of a comparison, which lvl_compared records;
    // EXISTS stands alone.
    if (kind != subq_exists && !(current_level().flags & lvl_compared)) {
        comp_error("EXISTS required", lex.token_text);
        return skip_to_clause();
    }
    if (get_token() != w.lparen)
        return error_skip_clause(0);
    if (get_token() != w.select) {
        comp_error("SELECT statement expected", lex.token_text);
        return skip_to_clause();
    }
    if (g_expr.hooks.sub_query(kind))
        return -1;
    if (get_token() != w.rparen)
        return error_skip_clause(22);
    return 0;
}

// Compiles the right side of IN with the opening bracket as current token. The set becomes a run
// of equality compares joined by OR: x IN (1 2) emits compare, compare, or.
int compile_value_set()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t open = lex.token_code;
    if (open != w.lbrace && open != w.lparen) {
        comp_error("Sets must be enclosed in {} or ()", lex.token_text);
        return skip_to_clause();
    }
    expr_level& lvl = current_level();
    if (open == w.lparen && g_expr.hooks.sub_query) {
        if (get_token() == w.select) {
            lvl.flags &= ~lvl_value_set;
            if (push_operator(w.in) || g_expr.hooks.sub_query(subq_in))
                return -1;
            if (get_token() != w.rparen) {
                comp_error(") missing", lex.token_text);
                return skip_to_clause();
            }
            return 0;
        }
        // The token was not SELECT, so it is the first value of an ordinary list and must be read
        // again by the loop.
        push_back_token();
    }
    lvl.flags |= lvl_arith;
    int values = 0;
    uint32_t t;
    while (true) {
        t = get_token();
        if (t == w.comma)
            continue;  // a token only in the back-end mode (compiler/select.h)
        // A statement word also ends the list, so that a missing bracket is reported here instead
        // of swallowing the next statement.
        if (t == w.rbrace || t == w.rparen || is_statement_word(t))
            break;
        push_back_token();
        // Pushed ahead of the next IN, the separator pops the previous compare and tells putop
        // that another value follows.
        if (values > 0 && push_operator(opc_in_separator))
            return -1;
        // Must be cleared before compile_operand, which would otherwise take the value itself for
        // another set.
        current_level().flags &= ~lvl_value_set;
        if (push_operator(w.in))
            return -1;
        // A value is a single operand; arithmetic inside the set needs brackets of its own.
        if (compile_operand(emode_value))
            return -1;
        ++values;
    }
    if (values == 0) {
        comp_error("Invalid set of values", lex.token_text);
        return skip_to_clause();
    }
    // Either closing bracket ends the loop, so the pairing is checked afterwards.
    if (open == w.lbrace && t != w.rbrace) {
        comp_error("} missing", lex.token_text);
        return skip_to_clause();
    }
    if (open == w.lparen && t != w.rparen) {
        comp_error(") missing", lex.token_text);
        return skip_to_clause();
    }
    return 0;
}

// {d 'y-m-d'}, {t 'h:m:s'}, {ts 'y-m-d h:m:s'}: op 65.
int split_date(const char*& p, int& year, int& month, int& day)
{
    // Any run of non-digits separates the parts, and missing parts stay 0: "2024-03-07" gives
    // 2024, 3 and 7. The pointer is left after the last digit read, so the caller can test for
    // trailing text.
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        while (*p && !(*p >= '0' && *p <= '9'))
            ++p;
        while (*p >= '0' && *p <= '9')
            parts[i] = parts[i] * 10 + (*p++ - '0');
    }
    year = parts[0];
    month = parts[1];
    day = parts[2];
    return 0;
}

// Reads {kind 'text'} after the opening brace. A bad date or time is reported but a value is still
// emitted, so that compilation continues behind the literal.
int compile_escape_literal()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    if (t != tok_name && t != w.date && t != w.time)
        return error_by_number(0), skip_statement();
    char kind_word[10];
    // Copied because reading the next token overwrites token_text; 9 characters are just enough
    // for "timestamp".
    std::strncpy(kind_word, lex.token_text, 9);
    kind_word[9] = '\0';
    int kind;  // 0 date, 1 time, 2 timestamp
    if (!std::strcmp(kind_word, "d") || !std::strcmp(kind_word, "date"))
        kind = 0;
    else if (!std::strcmp(kind_word, "t") || !std::strcmp(kind_word, "time"))
        kind = 1;
    else if (!std::strcmp(kind_word, "ts") || !std::strcmp(kind_word, "timestamp"))
        kind = 2;
    else {
        comp_error("Conversion not supported for this data type", lex.token_text);
        return skip_statement();
    }
    if (get_token() != tok_alpha)
        return error_by_number(0), skip_statement();
    const char* p = lex.token_text;
    uint16_t tw = 0x2100;
    double value = 0;
    // The kind of the expression so far, taken before this literal is merged in; it decides below
    // which form a timestamp gets.
    uint16_t summary_kind = g_expr.sum.kind;
    if (kind == 0) {
        int y, m, d;
        split_date(p, y, m, d);
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!y || !m || !d || *p)
            error_by_number(45);
        value = date_to_day(d, m, y);
        tw = 0x2080;
        summary_kind = 'D';
    } else {
        int day = 0;
        if (kind == 2) {
            int y, m, d;
            const char* q = p;
            while (*q && *q != ' ' && *q != '\t')
                ++q;
            std::string date_part(p, q);
            const char* dp = date_part.c_str();
            split_date(dp, y, m, d);
            // A timestamp may have an all-zero date, which leaves day at 0, but a partly given
            // date is an error.
            if (y || m || d) {
                if (!y || !m || !d)
                    error_by_number(45);
                else
                    day = date_to_day(d, m, y);
            }
            p = q;
            while (*p == ' ' || *p == '\t')
                ++p;
        }
        // A fraction of a second is cut off: 10:20:30.5 is read as 10:20:30.
        std::string time_part(p, std::strcspn(p, "."));
        int32_t secs = time_part.empty() ? 0 : parse_time(time_part);
        if (secs < 0) {
            error_by_number(100);
            secs = 0;
        }
        if (kind == 1) {
            value = secs;
            summary_kind = 'T';
        } else if (summary_kind == 'D') {
            value = day;
            tw = 0x2080;
        } else if (summary_kind == 'T') {
            // Days outside 25568 to 49710, or a time of 86400 seconds or more, give 0 instead of a
            // count.
            value = secs;
        } else if (secs >= 86400 || day < 25568 || day >= 49711) {
            value = 0;
        } else {
            // Day 25568 at 01:00:00 gives 1 * 86400 + 3600 = 90000. For kind 'J' the zone offset
            // is then taken off, except from a value of 86400 or less.
            value = double(day - 25567) * 86400 + secs;
            if (summary_kind == 'J' && value >= 86401)
                value -= zone_offset();
        }
    }
    uint32_t op = emit(op_push_dated);
    op_put24(op, op_args::push_dated::value, save_number_literal(value, tw));
    op_put16(op, op_args::push_dated::type_word, tw);
    op_put16(op, op_args::push_dated::kind, summary_kind);
    if (get_token() != w.rbrace)
        return error_by_number(0), skip_statement();
    merge_summary(tw, summary_kind);
    return 0;
}

// The stored form of a numeric literal: an integer (the form the run time
// reads fastest), or for a literal of more than 18 digits, which a 64-bit
// integer cannot hold, an 8-byte float, so that it keeps its value instead
// of being stored as 0.
uint16_t number_literal_type(uint16_t token_type, bool negative)
{
    // Digits and decimals count together: 12 digits with 8 decimals make 20 and are stored as a
    // float, while exactly 18 still fit the integer form.
    const bool wide = type_digits(token_type) + type_decimals(token_type) > 18;
    return static_cast<uint16_t>((token_type & 0x87FF) | (wide ? tw_float : tw_integer) | (negative ? tw_signed : 0));
}

// Emits one op with three separate chains hung on it: the condition and the two values. The type
// reported outwards has to cover both values, since which one is used is known only at run time.
int compile_if_then_else()
{
    const word_codes& w = words();
    max_opt_ver(4);
    if (get_token() != w.lparen)
        return error_by_number(0), skip_statement();
    uint32_t op = emit(op_if_then_else);
    // The summary is shared by all levels and compile_chain resets it, so the enclosing
    // expression's part is kept here and merged again at the end.
    expr_summary outer = g_expr.sum;
    // Restored rather than cleared afterwards, because the call may stand inside the condition of
    // another one.
    bool old_values = g_expr.value_comparisons;
    g_expr.value_comparisons = true;
    uint32_t chain = 0;
    int bad = compile_chain(chain, true);
    g_expr.value_comparisons = old_values;
    if (bad)
        return -1;
    op_put24(op, op_args::if_then_else::condition, chain);
    expr_summary result{};
    for (int field : {op_args::if_then_else::when_true, op_args::if_then_else::when_false}) {
        push_expr_level();
        // This bracket pair is not in the source; closing it makes push_operator emit all the
        // operators of the value.
        if (push_operator(w.lparen)) {
            pop_expr_level();
            return -1;
        }
        g_expr.sum = expr_summary{};
        bool ok = compile_operand_or_end(emode_value) == 0 && push_operator(w.rparen) == 0 &&
                  finish_expression() == 0;
        uint32_t value_chain = current_level().first_op;
        pop_expr_level();
        if (!ok)
            return -1;
        op_put24(op, field, value_chain);
        // A plain number does not override a more specific kind; if both values have one, that of
        // the second remains.
        if (g_expr.sum.kind != 'N')
            result.kind = g_expr.sum.kind;
        result.digits = std::max(result.digits, g_expr.sum.digits);
        result.decimals = std::max(result.decimals, g_expr.sum.decimals);
        result.length = std::max(result.length, g_expr.sum.length);
    }
    if (get_token() != w.rparen)
        return error_by_number(0), skip_statement();
    g_expr.sum = outer;
    if (result.kind != 'N')
        g_expr.sum.kind = result.kind;
    g_expr.sum.digits = std::max(g_expr.sum.digits, result.digits);
    g_expr.sum.decimals = std::max(g_expr.sum.decimals, result.decimals);
    g_expr.sum.length = std::max(g_expr.sum.length, result.length);
    return 0;
}

// Compiles one operand and emits its push. The order of the tests matters: a pending set comes
// first, then literals, then mode names and special words, which must be tried before the general
// function call, and a field name is the last resort. Returns non-zero after an error, when the
// input has already been skipped.
int compile_operand(int mode)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    // A function's name that the program gave one of its fields (reported
    // where it was defined) is that field, unless its arguments follow.
    if (is_operand_word(t) && t != tok_eof && t > tok_raw && next_char_on_line() != '(' &&
        program_field(lex.token_text) && reserved_word_as_name(true, true))
        t = tok_name;
    if (is_operand_word(t) && t != tok_eof)
        t = named_constant();
    expr_level& lvl = current_level();
    int result = 0;
    int32_t mode_value = 0;
    if (lvl.flags & lvl_value_set) {
        result = compile_value_set();
    } else if (t == tok_alpha) {
        // With translation in effect the text is saved as a numbered text item and the op refers
        // to that number, instead of holding a literal.
        if ((lex.prev_state & prev_translate) && g_expr.hooks.translate_texts) {
            uint32_t op = emit(op_push_text_item);
            op_put16(op, op_args::text_item::item, save_text_item(lex.token_text, 71));
            op_put16(op, op_args::text_item::length, lex.type_word);
        } else {
            emit_text_literal(lex.token_text, lex.type_word);
        }
        merge_summary(lex.type_word, 'A');
    } else if (t == tok_number) {
        uint16_t tw = number_literal_type(lex.type_word, false);
        emit_number_literal(lex.value, tw);
        merge_summary(tw, 'N');
    } else if (t == tok_date || t == tok_time) {
        uint16_t tw = static_cast<uint16_t>((lex.type_word & 0x87FF) | tw_integer);
        uint16_t kind = t == tok_date ? 'D' : 'T';
        uint32_t op = emit(op_push_dated);
        op_put24(op, op_args::push_dated::value, save_number_literal(lex.value, tw));
        op_put16(op, op_args::push_dated::type_word, tw);
        op_put16(op, op_args::push_dated::kind, kind);
        merge_summary(tw, kind);
    } else if (t != tok_eof && g_expr.hooks.mode_value && lex.token_text[0] &&
               (t == tok_name || t > tok_raw) && g_expr.hooks.mode_value(lex.token_text, mode_value)) {
        uint8_t stored[4];
        put_be32(stored, mode_value);
        uint16_t tw = mode_value == -1 ? 0x2500 : 0x2100;
        uint32_t op = emit(op_push_mode);
        op_put24(op, op_args::push_literal::value, save_literal(stored, 4));
        op_put16(op, op_args::push_literal::type_word, tw);
        // Reserves room for at least 8 digits whatever the mode's value.
        if (g_expr.sum.digits < 8)
            g_expr.sum.digits = 8;
    } else if (t == w.if_then_else && g_expr.hooks.if_then_else) {
        result = compile_if_then_else();
    } else if (g_expr.hooks.sub_query && (t == w.exists || t == w.any || t == w.some || t == w.all)) {
        result = compile_sub_query_operand(t);
    } else if (g_expr.hooks.input_value && t == w.input) {
        result = g_expr.hooks.input_value();
    } else if (is_operand_word(t) && t != tok_eof && t > tok_raw) {
        // Reached only by words that none of the special branches above claimed.
        result = compile_function_call(t);
    } else if (t == w.lparen && g_expr.hooks.sub_query && next_token_is(w.select)) {
        result = g_expr.hooks.sub_query(subq_value);
        if (!result && get_token() != w.rparen)
            result = error_skip_clause(22);
    } else if (t == w.lparen) {
        // The comparison state outside the brackets is set aside, so that the test after the
        // closing bracket sees only what happened inside; it is put back afterwards.
        uint32_t saved = lvl.flags & lvl_compared;
        lvl.flags &= ~lvl_compared;
        if (push_operator(w.lparen) || compile_operand_or_end(mode))
            return -1;
        if (get_token() != w.rparen)
            return error_skip_clause(22);
        expr_level& now = current_level();
        // In (a OR b) the OR leaves both flags set, so a bare b gets its <> 0 before the bracket
        // closes. In (a + b) > 3 nothing inside sets lvl_compared, and the sum stays a number.
        if ((now.flags & lvl_plain_value) && (now.flags & lvl_compared) && emit_nonzero_test())
            return -1;
        current_level().flags |= saved;
        if (push_operator(w.rparen))
            return -1;
    } else if (t == w.minus) {
        if (get_token() == tok_number) {
            // A minus directly before a number is folded into the literal: -5 is stored as one
            // signed value, while -x needs a negate op and a numeric operand.
            uint16_t tw = number_literal_type(lex.type_word, true);
            emit_number_literal(-lex.value, tw);
            merge_summary(tw, 'N');
        } else {
            push_back_token();
            if (push_operator(opc_unary_minus) || compile_operand_or_end(mode | emode_numeric))
                return -1;
        }
    } else if (t == w.not_) {
        // Both flags together mean that a condition is expected but only a bare value has been
        // seen so far, so NOT x is completed to a test against zero.
        lvl.flags |= lvl_plain_value | lvl_compared;
        if (push_operator(w.not_))
            return -1;
        // Flipped after the push, so that operators popped by the push are still emitted under the
        // inversion they were read with.
        current_level().flags ^= lvl_inverted;
        result = compile_operand_or_end(mode);
    } else if (t == w.lbrace) {
        result = compile_escape_literal();
    } else if (t > tok_raw && t != tok_eof && g_expr.hooks.word_operand && g_expr.hooks.word_operand(t, result)) {
        // the tool's own operand
    } else if (field_name_token(t) == tok_name) {
        result = g_expr.hooks.field_operand(lex.token_text);
    } else {
        error_by_number(13);
        skip_statement();
        return -1;
    }
    if (result)
        return result;
    // The summary covers everything since the last AND or OR, so a mixture of text and number
    // shows up at whichever operand comes second.
    if (((mode & emode_numeric) && g_expr.sum.alpha()) || (g_expr.sum.alpha() && g_expr.sum.numeric())) {
        error_by_number(23);
        skip_to_clause();
        return -1;
    }
    return 0;
}

// Reads the token after an operand and either pushes an operator and compiles the right side, or
// pushes the token back and ends. The mode limits the choice: emode_value forbids comparisons and
// logic, emode_compared a second comparison, and emode_modifier demands a comparison next.
int compile_operator(int mode)
{
    const word_codes& w = words();
    uint32_t t = get_token();
    bool after_not = false;
    if (t == w.not_) {
        if (push_operator(w.not_))
            return -1;
        // For a NOT = 5 the flag makes the compare come out as unequal; when NOT is popped after
        // it, the flag is flipped back.
        current_level().flags ^= lvl_inverted;
        after_not = true;
        t = get_token();
    }
    expr_level& lvl = current_level();
    bool modifier = (mode & emode_modifier) != 0;
    if (t == w.collate || t == w.ascii) {
        if (after_not || (mode & (emode_modifier | emode_value | emode_compared)))
            return error_skip_clause(22);
        // Only recorded here; compare_code adds it to the comparisons emitted later on this level.
        lvl.flags |= t == w.collate ? lvl_collate : lvl_ascii;
        return compile_operator(mode | emode_modifier);
    }
    if (is_comparison(t) || t == w.between) {
        if (mode & (emode_value | emode_compared))
            return error_skip_clause(22);
        // Remembering the comparison is what refuses a = b = c: the second sign finds
        // emode_compared set.
        mode = (mode & ~emode_modifier) | emode_compared;
        lvl.flags &= ~lvl_plain_value;
        lvl.flags |= t == w.between ? lvl_arith | lvl_compared | lvl_between : lvl_compared;
        if (t != w.between)
            lvl.flags &= ~lvl_arith;
        if (push_operator(t))
            return -1;
        return compile_operand_or_end(mode);
    }
    // Must come before the general AND below. In x BETWEEN 1 AND 5 AND y = 2 the first AND finds
    // lvl_between set and introduces the upper bound; it clears the flag, so the second one is
    // logical.
    if (t == w.and_ && (lvl.flags & lvl_between)) {
        if (after_not)
            return error_skip_clause(22);
        lvl.flags &= ~lvl_between;
        if (push_operator(opc_between_and))
            return -1;
        return compile_operand_or_end(mode);
    }
    if (t == w.in) {
        if (mode & emode_compared)
            return error_skip_clause(22);
        // Where only a value is wanted, IN ends the expression and is left for the caller.
        if (mode & emode_value) {
            push_back_token();
            return 0;
        }
        mode |= emode_compared;
        lvl.flags &= ~lvl_plain_value;
        // No operator is pushed yet: lvl_value_set sends the next compile_operand to
        // compile_value_set, which pushes one IN for each value.
        lvl.flags |= lvl_compared | lvl_value_set;
        return compile_operand_or_end(mode);
    }
    if (t == w.like) {
        if (g_expr.sum.numeric())
            return error_skip_clause(23);
        if (mode & (emode_value | emode_compared))
            return error_skip_clause(22);
        if (modifier)
            return error_skip_clause(21);
        mode |= emode_compared;
        lvl.flags &= ~lvl_plain_value;
        lvl.flags |= lvl_compared | lvl_arith;
        if (push_operator(t))
            return -1;
        return compile_operand_or_end(mode);
    }
    if (t == w.and_ || t == w.or_) {
        if ((mode & emode_value) || after_not)
            return error_skip_clause(22);
        if (modifier)
            return error_skip_clause(21);
        if (g_expr.sum.numeric() && g_expr.sum.alpha())
            return error_skip_clause(23);
        // Completes the left side first: qty AND b = 1 becomes qty <> 0 AND b = 1.
        if (((lvl.flags & lvl_plain_value) || !(lvl.flags & lvl_compared)) && emit_nonzero_test())
            return -1;
        // Each side of AND and OR is typed by itself, so a text comparison may follow a numeric
        // one, and a new comparison is allowed again.
        g_expr.sum = expr_summary{};
        mode &= ~emode_compared;
        expr_level& now = current_level();
        // The next operand counts as a bare value until a comparison clears lvl_plain_value.
        now.flags |= lvl_plain_value | lvl_compared;
        now.flags &= ~(lvl_arith | 0x0100);
        if (push_operator(t))
            return -1;
        return compile_operand_or_end(mode);
    }
    if (is_arithmetic(t)) {
        if (g_expr.sum.alpha())
            return error_skip_clause(23);
        if (after_not)
            return error_skip_clause(22);
        if (modifier)
            return error_skip_clause(21);
        // A quotient can have decimals that its operands lack, so the summary promises at least 4.
        if (t == w.slash && g_expr.sum.decimals < 4)
            g_expr.sum.decimals = 4;
        lvl.flags |= lvl_arith;
        if (push_operator(t))
            return -1;
        return compile_operand_or_end(mode);
    }
    // Anything else ends the expression.
    if (after_not)
        return error_skip_clause(22);
    if (modifier)
        return error_skip_clause(21);
    // A finished comparison yields a truth value, so its operands' type no longer matters and the
    // result is one digit.
    if ((lvl.flags & lvl_compared) && !(lvl.flags & lvl_plain_value)) {
        g_expr.sum = expr_summary{};
        g_expr.sum.digits = 1;
    }
    push_back_token();
    return 0;
}

}  // namespace

expr_state& expr() { return g_expr; }

void reset_expr_state() { g_expr = expr_state{}; }

// Between programs the tool's hooks and the debug setting stay, whereas reset_expr_state drops
// them too.
void reset_expr_program()
{
    expr_hooks hooks = g_expr.hooks;
    bool debug = g_expr.debug;
    g_expr = expr_state{};
    g_expr.hooks = hooks;
    g_expr.debug = debug;
}

void push_expr_level()
{
    if (g_expr.level + 1 >= expr_max_levels)
        fatal_by_number(28);
    expr_level& lvl = g_expr.levels[++g_expr.level];
    lvl = expr_level{};
    // Operators below this base belong to the enclosing expression, and push_operator never pops
    // them.
    lvl.stack_base = g_expr.top;
}

// Also discards operators that an error left on the level. Whatever the caller needs from the
// level, such as first_op, must be read before this call.
void pop_expr_level()
{
    g_expr.top = current_level().stack_base;
    --g_expr.level;
}

void reset_summary() { g_expr.sum = expr_summary{}; }

// The maxima are taken separately, so 5 digits with 0 decimals and 2 digits with 4 decimals give 5
// and 4. For text the type word is the length itself. A number never replaces a kind already set.
void merge_summary(uint16_t type_word, uint16_t kind)
{
    expr_summary& s = g_expr.sum;
    if (kind != 'N' && kind != 0)
        s.kind = kind;
    if (type_word & tw_numeric) {
        s.digits = std::max<int16_t>(s.digits, static_cast<int16_t>(type_digits(type_word)));
        s.decimals = std::max<int16_t>(s.decimals, static_cast<int16_t>(type_decimals(type_word)));
    } else {
        s.length = std::max<int16_t>(s.length, static_cast<int16_t>(type_word));
    }
}

int compile_operand_or_end(int mode)
{
    if (int bad = compile_operand(mode))
        return bad;
    return compile_operator(mode);
}

// Needs a level pushed by the caller and must be followed by finish_expression, since the last
// operators, including an added test against zero, are still on the stack when it returns.
int compile_condition()
{
    reset_summary();
    current_level().flags = lvl_plain_value;
    if (int bad = compile_operand_or_end(emode_condition))
        return bad;
    if (current_level().flags & lvl_plain_value)
        return emit_nonzero_test();
    return 0;
}

int compile_expression()
{
    reset_summary();
    current_level().flags = 0;
    return compile_operand_or_end(emode_value);
}

// For callers that have already consumed the field name and go on with whatever follows it.
int compile_expr_after_name(const char* name)
{
    reset_summary();
    current_level().flags = 0;
    if (int bad = g_expr.hooks.field_operand(name))
        return bad;
    return compile_operator(emode_value);
}

// Emits the remaining operators and checks that the level is balanced. Its stack base is restored
// on every path, so the level can be popped even after an error.
int finish_expression()
{
    expr_level& lvl = current_level();
    if (lvl.flags & lvl_between) {
        comp_error("AND missing from BETWEEN test", "");
        lvl.flags &= ~lvl_between;
    }
    int bad = push_operator(opc_end);
    expr_level& now = current_level();
    // After the end marker has popped everything, only the marker itself may lie above the base;
    // anything more is an unclosed bracket.
    if (!bad && g_expr.top <= now.stack_base + 1) {
        if (now.flags & lvl_inverted)
            comp_fatal("Internal compiler error - invertion", "");
        g_expr.top = now.stack_base;
        // The last waiting condition is the root of the tree, which is marked by a parent of 0.
        if (now.pending && diag().error_count == 0)
            op_put24(now.pending, op_args::compare::parent, 0);
        return 0;
    }
    now.flags &= ~lvl_inverted;
    g_expr.top = now.stack_base;
    if (!bad) {
        error_by_number(21);
        skip_statement();
    }
    return -1;
}

// Before the new operator goes on the stack, those that bind as tightly or tighter are emitted: in
// a - b * c the minus waits for the product, and in a - b - c the first minus is emitted at once,
// which groups from the left. Returns 1 after an error, otherwise 0.
int push_operator(uint32_t token)
{
    const word_codes& w = words();
    int p = precedence(token);
    if (p < 0) {
        error_by_number(22);
        skip_statement();
        return 1;
    }
    bool popped_paren = false;
    int base = current_level().stack_base;
    // An opening bracket pops nothing, because what stands before it still waits for the bracket's
    // value.
    if (token != w.lparen) {
        while (g_expr.top > base && precedence(g_expr.opstack[g_expr.top]) <= p) {
            if (g_expr.opstack[g_expr.top] == w.lparen) {
                // The closing bracket removes its partner and is never stacked itself.
                if (token == w.rparen) {
                    --g_expr.top;
                    popped_paren = true;
                }
                break;
            }
            // putop reads the operator from the top of the stack, so the top may be lowered only
            // afterwards.
            putop(token);
            --g_expr.top;
        }
    }
    if (token == w.rparen) {
        if (!popped_paren) {
            error_by_number(21);
            skip_statement();
            return 1;
        }
        return 0;
    }
    if (g_expr.top + 1 >= expr_max_operators) {
        error_by_number(26);
        skip_statement();
        return 1;
    }
    g_expr.opstack[++g_expr.top] = token;
    return 0;
}

// The chain is stored even after a failure, so callers may use it only when 0 is returned.
int compile_chain(uint32_t& chain, bool want_condition)
{
    push_expr_level();
    int bad = want_condition ? compile_condition() : compile_expression();
    if (!bad)
        bad = finish_expression();
    chain = current_level().first_op;
    pop_expr_level();
    return bad;
}

int compile_text_chain(uint32_t& chain, int kind)
{
    // The summary can still be read here because it belongs to the whole state, not to the level
    // that compile_chain has popped.
    if (compile_chain(chain, false) || g_expr.sum.numeric())
        return error_by_number(51);
    // A text that is one bare literal is turned into a text item of the given kind; anything
    // computed stays a chain.
    if (op_get24(chain, op_record::next) == 0 && op_opcode(chain) == op_push_literal)
        op_to_text_item(chain, static_cast<char>(kind));
    return 0;
}

// The type word must describe a form of at most 8 bytes, the size of the buffer.
uint32_t save_number_literal(double value, uint16_t type_word)
{
    uint8_t stored[8] = {};
    uint32_t n = type_length(type_word);
    store_value_number(value, type_word, stored);
    return save_literal(stored, n);
}

uint32_t emit_number_literal(double value, uint16_t type_word)
{
    uint32_t op = emit(op_push_literal);
    op_put24(op, op_args::push_literal::value, save_number_literal(value, type_word));
    op_put16(op, op_args::push_literal::type_word, type_word);
    return op;
}

uint32_t emit_text_literal(const char* text, int length)
{
    uint32_t op = emit(op_push_literal);
    op_put24(op, op_args::push_literal::value, save_literal(text, static_cast<uint32_t>(length)));
    op_put16(op, op_args::push_literal::type_word, length);
    return op;
}

// Packs an operand into 24 bits: a whole literal from 0 to 8388607 as the number itself, anything
// else as its chain offset with operand_expr_bit. A positive limit is the largest literal allowed,
// 0 sets no other maximum, a negative one lets other whole literals stay expressions, and -2 does
// so for decimals too. With limit 10 the literal 12 gives error 10. Computed values are not
// checked against the limit here.
int compile_operand24(uint32_t& out, int32_t limit, int& literal, double& value)
{
    literal = 0;
    out = 0;
    push_expr_level();
    int bad = compile_expression();
    if (!bad)
        bad = finish_expression();
    uint32_t chain = current_level().first_op;
    expr_summary sum = g_expr.sum;
    pop_expr_level();
    if (bad)
        return skip_to_clause();
    if (sum.alpha() && !sum.numeric())
        return error_by_number(8);
    if (chain && op_get24(chain, op_record::next) == 0 && op_opcode(chain) == op_push_literal &&
        (op_get16(chain, op_args::push_literal::type_word) & tw_numeric)) {
        uint16_t tw = static_cast<uint16_t>(op_get16(chain, op_args::push_literal::type_word));
        // Set for any single numeric literal, even if it ends up stored as an expression, so the
        // caller can still use its value.
        literal = 1;
        load_value_number(literal_at(op_get24(chain, op_args::push_literal::value)), tw, &value);
        if (type_decimals(tw)) {
            if (limit == -2) {
                out = chain | operand_expr_bit;
                return 0;
            }
            return error_by_number(10);
        }
        if (value >= 0 && value <= 8388607) {
            out = static_cast<uint32_t>(round_to_long(value));
            if (limit > 0 && value > limit)
                error_by_number(10);
            setbss(chain);
            return 0;
        }
        if (limit >= 0)
            return error_by_number(10);
        out = chain | operand_expr_bit;
        return 0;
    }
    out = chain | operand_expr_bit;
    return 0;
}

int compile_num_operand(uint32_t& out, int32_t limit)
{
    int literal;
    double value;
    return compile_operand24(out, limit, literal, value);
}

// Returns the subscript's chain, or 0 when there is no bracket, for the whole array [*], and after
// an error. check_subscript tells the first two apart by whole_array_used.
uint32_t compile_subscript()
{
    const word_codes& w = words();
    if (get_token() != w.lbracket) {
        push_back_token();
        return 0;
    }
    if (g_expr.whole_array_allowed) {
        // The permission holds for one subscript only and is used up here, before the subscript's
        // own expression is compiled.
        g_expr.whole_array_allowed = false;
        if (get_token() == w.times_op) {
            g_expr.whole_array_used = true;
            if (get_token() != w.rbracket)
                error_by_number(74);
            return 0;
        }
        push_back_token();
    }
    // The subscript's type must not leak into the value being subscripted, so the summary is put
    // back once it has been judged.
    expr_summary saved = g_expr.sum;
    reset_summary();
    push_expr_level();
    bool ok = push_operator(w.lparen) == 0 && compile_operand_or_end(emode_value) == 0 &&
              push_operator(w.rparen) == 0 && finish_expression() == 0;
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    bool numeric = g_expr.sum.numeric() || !g_expr.sum.alpha();
    g_expr.sum = saved;
    if (!ok)
        return 0;
    if (get_token() != w.rbracket || !numeric) {
        error_by_number(74);
        skip_statement();
        return 0;
    }
    return chain;
}

// Compares the subscript with the field's number of occurrences. Only a literal can be checked
// against the range now: with 12 occurrences, 13 gives error 77 and 1.5 gives error 74. The chain
// is returned unchanged in every case.
uint32_t check_subscript(uint32_t subscript, int occurs)
{
    if (subscript && occurs < 2) {
        error_by_number(76);
    } else if (!subscript && occurs > 1) {
        // A missing subscript on an array is accepted where the caller allows the whole array,
        // exactly as if [*] had been written.
        if (g_expr.whole_array_allowed) {
            g_expr.whole_array_allowed = false;
            g_expr.whole_array_used = true;
        } else if (!g_expr.whole_array_used) {
            error_by_number(75);
        }
    } else if (subscript) {
        if (op_get24(subscript, op_record::next) == 0 && op_opcode(subscript) == op_push_literal) {
            uint16_t tw = static_cast<uint16_t>(op_get16(subscript, op_args::push_literal::type_word));
            double v = 0;
            load_value_number(literal_at(op_get24(subscript, op_args::push_literal::value)), tw, &v);
            if (type_decimals(tw))
                error_by_number(74);
            else if (v < 1 || v > occurs)
                error_by_number(77);
        }
    }
    return subscript;
}

bool lone_op(uint32_t chain, int opcode)
{
    if (!chain)
        return false;
    return op_get24(chain, op_record::next) == 0 && op_opcode(chain) == opcode;
}

void emit_debug_op(uint32_t verb_code)
{
    if (!g_expr.debug)
        return;
    // Statement ops form a list linked both ways, so the previous op is patched to point to this
    // one as soon as it exists.
    uint32_t op = emit(op_statement);
    uint8_t stored[4];
    put_be32(stored, static_cast<int32_t>(verb_code));
    op_put24(op, op_args::statement::verb, save_literal(stored, 4));
    op_put24(op, op_args::statement::previous, g_expr.last_statement_op);
    if (g_expr.last_statement_op)
        op_put24(g_expr.last_statement_op, op_args::statement::next, op);
    g_expr.last_statement_op = op;
}

}  // namespace quo
