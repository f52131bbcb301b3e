// The built-in function table, the named constants and function calls.
#include "compiler/functions.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/words.h"

namespace quo {

namespace {

// Compiles the operand words of an expression that are named constants or built-in function calls.
// Both are found by verb code in maps built once from static tables. A constant rewrites the
// lexer's current token into a literal, while a call checks its arguments against the kinds in the
// function's row and emits them before its own op. Aggregates instead pass their argument chain to
// the put_aggregate hook. The shared expression summary is saved around the arguments, and the
// call's result is then merged into it.
struct named_value {
    const char* word;
    double number;        // numeric constants
    uint16_t type_word;   // 0: alpha constant
    const char* text;     // alpha constants
    int text_length;
};

// A type_word of 0 sends named_constant to the alpha branch, so a numeric row needs a nonzero one.
// Among the colours, silver is 32768 + 24 x 1024 + 24 x 32 + 24 = 58136.
const named_value named_constants[] = {
    {"true", 1, 0x4020, nullptr, 0}, {"false", 0, 0x4020, nullptr, 0},
    {"zero", 0, 0x4020, nullptr, 0}, {"zeros", 0, 0x4020, nullptr, 0},
    {"yes", 0, 0, "Y", 1}, {"no", 0, 0, "N", 1},
    // The empty text: one NUL byte.
    {"space", 0, 0, "", 1}, {"spaces", 0, 0, "", 1},
    // Colours: 0x8000 + red x 1024 + green x 32 + blue, 5 bits each.
    {"aqua", 33791, 0x4080, nullptr, 0}, {"black", 32768, 0x4080, nullptr, 0},
    {"blue", 32799, 0x4080, nullptr, 0}, {"fushia", 64543, 0x4080, nullptr, 0},
    {"gray", 49680, 0x4080, nullptr, 0}, {"grey", 49680, 0x4080, nullptr, 0},
    {"green", 33280, 0x4080, nullptr, 0}, {"lime", 33760, 0x4080, nullptr, 0},
    {"maroon", 49152, 0x4080, nullptr, 0}, {"navy", 32784, 0x4080, nullptr, 0},
    {"olive", 49664, 0x4080, nullptr, 0}, {"purple", 49168, 0x4080, nullptr, 0},
    {"red", 64512, 0x4080, nullptr, 0}, {"silver", 58136, 0x4080, nullptr, 0},
    {"teal", 33296, 0x4080, nullptr, 0}, {"white", 65535, 0x4080, nullptr, 0},
    {"yellow", 65504, 0x4080, nullptr, 0},
    // Box sides.
    {"box_top", 1, 0x4080, nullptr, 0}, {"box_left", 2, 0x4080, nullptr, 0},
    {"box_right", 4, 0x4080, nullptr, 0}, {"box_bottom", 8, 0x4080, nullptr, 0},
    {"double_box_top", 16, 0x4080, nullptr, 0}, {"double_box_left", 32, 0x4080, nullptr, 0},
    {"double_box_right", 64, 0x4080, nullptr, 0}, {"double_box_bottom", 128, 0x4080, nullptr, 0},
    // Menu tree icons.
    {"folder_icon", 1, 0x4080, nullptr, 0}, {"report_folder_icon", 2, 0x4080, nullptr, 0},
    {"admin_folder_icon", 3, 0x4080, nullptr, 0}, {"screen_icon", 4, 0x4080, nullptr, 0},
    {"report_icon", 5, 0x4080, nullptr, 0}, {"transaction_icon", 6, 0x4080, nullptr, 0},
    {"admin_icon", 7, 0x4080, nullptr, 0}, {"period_end_icon", 8, 0x4080, nullptr, 0},
    {"question_icon", 9, 0x4080, nullptr, 0}, {"blank_icon", 10, 0x4080, nullptr, 0},
    {"favourites_folder_icon", 11, 0x4080, nullptr, 0}, {"locked-folder-icon", 12, 0x4080, nullptr, 0},
    {"red_folder_icon", 15, 0x4080, nullptr, 0}, {"green_folder_icon", 16, 0x4080, nullptr, 0},
    {"blue_folder_icon", 17, 0x4080, nullptr, 0}, {"enquiry_folder_icon", 18, 0x4080, nullptr, 0},
};

// Rows and constants by verb code, first row of a code winning.
struct operand_words {
    std::unordered_map<uint32_t, const builtin_function*> functions;
    std::unordered_map<uint32_t, const named_value*> constants;
};

// Built on the first call and kept, with the maps pointing at the table rows, not at copies. A
// word for which find_verb returns 0 is left out, and emplace keeps an earlier entry, so row order
// matters.
const operand_words& operand_tables()
{
    static const operand_words tables = [] {
        operand_words t;
        for (const builtin_function& f : builtin_functions)
            if (uint32_t code = find_verb(f.word))
                t.functions.emplace(code, &f);
        for (const named_value& c : named_constants)
            if (uint32_t code = find_verb(c.word))
                t.constants.emplace(code, &c);
        return t;
    }();
    return tables;
}

// The aggregate functions: a call of one compiles into an aggregate of the
// SELECT, never into a run-time call.
bool is_aggregate(const builtin_function& f)
{
    switch (f.code) {
    case builtin_code("average"):
    case builtin_code("count"):
    case builtin_code("max"):
    case builtin_code("min"):
    case builtin_code("sum"):
        return true;
    default:
        return false;
    }
}

// DISTINCT is taken by count, sum and average.
bool takes_distinct(const builtin_function& f)
{
    return f.code == builtin_code("count") || f.code == builtin_code("sum") || f.code == builtin_code("average");
}

// The argument chain of a kind-3 or kind-5 position gives the result type.
struct call_result {
    uint16_t type_word = 0;
    uint16_t kind = 0;
    bool set = false;
};

// Packs digits from bit 5 and decimals into the low five bits. Digits are capped at 31 to fit
// their field, and decimals give way when the two exceed 18 together: 12 digits with 8 decimals
// become 12 and 6, giving 0x4186, or 0x4586 with the 0x0400 bit that kinds D and T go without.
void result_from_argument(call_result& r, const expr_summary& s)
{
    if (s.numeric()) {
        int digits = std::min<int>(s.digits, 31);
        int decimals = s.decimals;
        if (digits + decimals > 18)
            decimals = std::max(0, 18 - digits);
        r.type_word = static_cast<uint16_t>((digits << 5) | 0x4000 | decimals);
        if (s.kind != 'D' && s.kind != 'T')
            r.type_word |= 0x0400;
    } else {
        r.type_word = static_cast<uint16_t>(s.length);
    }
    r.kind = s.kind;
    r.set = true;
}

// Reports message n, skips the rest of the statement and returns -1, so a caller can return the
// result directly and need not skip again.
int fail_skip(int n)
{
    error_by_number(n);
    skip_statement();
    return -1;
}

// The argument list; the argument count, or -1 after an error.
int compile_function_args(const builtin_function& f, bool aggregate, bool& distinct, uint32_t& aggregate_arg,
                          call_result& result)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    bool is_count = f.code == builtin_code("count");
    distinct = false;
    aggregate_arg = 0;
    // Without a parenthesis the token belongs to what follows and goes back. A missing required
    // argument is reported, yet the result is 0 and the call compiles on without arguments.
    if (get_token() != w.lparen) {
        if (!is_count && f.args[0] != 0 && f.args[0] != arg_report)
            error_by_number(55);
        push_back_token();
        return 0;
    }
    uint32_t t = get_token();
    if (is_count && (t == w.times_op || t == w.rparen)) {
        if (t == w.times_op && get_token() != w.rparen)
            return fail_skip(56);
        return 0;
    }
    if (t == w.rparen) {
        if (f.args[0] != 0 && f.args[0] != arg_report)
            return fail_skip(56);
        return 0;
    }
    if (t == w.distinct || t == w.unique) {
        // Reported, and the call compiles on as one without DISTINCT.
        if (!takes_distinct(f))
            comp_error("DISTINCT invalid for this function", lex.token_text);
        else
            distinct = true;
    } else {
        // COUNT takes an argument only after DISTINCT, so COUNT(name) is an error. For other
        // functions this token starts the first argument and is read again in the loop.
        if (is_count)
            return fail_skip(56);
        push_back_token();
    }
    if (push_operator(w.lparen))
        return -1;
    int count = 0;
    int position = 0;
    // Indexed by argument kind, for arg_any, arg_field and arg_typed_field only; those three must
    // stay below 8.
    bool first_of_kind[8] = {true, true, true, true, true, true, true, true};
    bool kind_numeric[8] = {};
    expr_summary typed{};
    int typed_args = 0;
    while (true) {
        t = get_token();
        if (t == w.rparen)
            break;
        if (t == w.comma)
            continue;  // a token only in the back-end mode (compiler/select.h)
        if (is_statement_word(t))
            return fail_skip(56);
        // A kind of 0 ends the row, so one argument too many fails here. A negative kind repeats,
        // since position moves on only for positive ones: with kinds 3, -3 a call takes one
        // argument or more, and the check after the loop accepts the -3 left over.
        int16_t kind = f.args[position];
        if (kind == 0) {
            return fail_skip(56);
        }
        int k = kind < 0 ? -kind : kind;
        expr_summary arg{};
        uint32_t chain = 0;
        if (k <= arg_any) {
            push_back_token();
            if (compile_chain(chain, false))
                return -1;
            arg = expr().sum;
        } else {
            // A name argument stands for the named item itself, not its value, so it is looked up
            // instead of compiled as an expression. Clearing the summary keeps earlier arguments
            // out of this one's type.
            reset_summary();
            if (t != tok_name)
                return fail_skip(56);
            uint32_t found = expr().hooks.name_argument ? expr().hooks.name_argument(k, lex.token_text) : 0;
            if (!found) {
                skip_statement();
                return -1;
            }
            uint8_t stored[4];
            put_be32(stored, static_cast<int32_t>(found));
            // All three opcodes are filled in through the push_literal offsets, so their records
            // must keep the same layout for these members.
            int opcode = k == arg_object ? op_push_object_name : k == arg_report ? op_push_literal : op_push_field_name;
            uint32_t op = expr().hooks.emit_op(opcode);
            op_put24(op, op_args::push_literal::value, save_literal(stored, 4));
            op_put16(op, op_args::push_literal::type_word, 0x2100);
            arg = expr().sum;
            if (get_token() == w.lbracket) {
                comp_error("Subscripting not allowed here", lex.token_text);
                skip_statement();
                return -1;
            }
            push_back_token();
        }
        // Numeric wins when a summary claims to be both, and an argument that is neither passes
        // the two kind checks below.
        bool numeric = arg.numeric();
        bool alpha = arg.alpha() && !numeric;
        if (((k == arg_numeric || k == arg_numeric_field) && alpha) ||
            ((k == arg_alpha || k == arg_alpha_field) && numeric))
            return fail_skip(57);
        if (k == arg_any || k == arg_field || k == arg_typed_field) {
            // The first argument of a kind decides whether later ones of that kind must be
            // numeric. Each kind is tracked separately, so a numeric arg_any does not bind an
            // arg_field.
            if (first_of_kind[k]) {
                first_of_kind[k] = false;
                kind_numeric[k] = numeric;
            } else if (kind_numeric[k] != numeric) {
                return fail_skip(57);
            }
        }
        if (aggregate) {
            // DISTINCT needs a chain of exactly one op that pushes a field, so SUM(DISTINCT a + 1)
            // is refused because its chain holds more than that.
            if (distinct) {
                // One field: pushed as a SELECT field inside the clause,
                // as the program's field in an AFTER section.
                if (!chain || op_get24(chain, op_record::next) != 0 ||
                    (op_opcode(chain) != op_push_field && op_opcode(chain) != op_push_select_field)) {
                    comp_error("DISTINCT only applies to fields", "");
                    skip_statement();
                    return -1;
                }
                if (op_get24(chain, op_args::push_field::subscript)) {
                    comp_error("DISTINCT field cannot be subscripted", "");
                    skip_statement();
                    return -1;
                }
            }
            aggregate_arg = chain;
        } else if (k <= arg_any) {
            // An expression argument joins the call's code as one block op holding its separate
            // chain; a name argument has already emitted its op above.
            uint32_t op = expr().hooks.emit_op(op_block);
            op_put24(op, op_args::block::chain, chain);
        }
        // The arguments of a kind-3 or kind-5 position give the result its
        // type: the kind of the first, the digits, decimals and length of all.
        if ((k == arg_any || k == arg_typed_field) && !is_count &&
            f.code != builtin_code("format_picture")) {
            // Only the sizes are merged, each separately: 5 digits without decimals and 3 digits
            // with 2 decimals give 5 digits and 2 decimals. The kind stays that of the first
            // argument.
            if (!typed_args) {
                typed = arg;
            } else {
                typed.digits = std::max(typed.digits, arg.digits);
                typed.decimals = std::max(typed.decimals, arg.decimals);
                typed.length = std::max(typed.length, arg.length);
            }
            ++typed_args;
        }
        ++count;
        if (kind > 0)
            ++position;
    }
    if (push_operator(w.rparen))
        return -1;
    if (typed_args)
        result_from_argument(result, typed);
    // A positive kind still waiting means a missing argument, except for arg_report, which may be
    // left out. A repeating kind may stop after any number.
    int16_t left = f.args[position];
    if (left > 0 && left != arg_report)
        return fail_skip(56);
    return count;
}

}  // namespace

const builtin_function* find_builtin(uint32_t verb_code)
{
    const auto& t = operand_tables().functions;
    auto it = t.find(verb_code);
    return it == t.end() ? nullptr : it->second;
}

uint32_t named_constant()
{
    lexer_state& lex = lexer();
    const auto& t = operand_tables().constants;
    auto it = t.find(lex.token_code);
    if (it == t.end())
        return lex.token_code;
    const named_value& c = *it->second;
    if (c.type_word) {
        lex.value = c.number;
        lex.type_word = c.type_word;
        lex.token_code = tok_number;
    } else {
        // The terminator comes from the cleared bytes, as strlen leaves it out of the copy. Two
        // bytes are enough only for texts of at most one character.
        std::memset(lex.token_text, 0, 2);
        std::memcpy(lex.token_text, c.text, std::strlen(c.text));
        lex.type_word = static_cast<uint16_t>(c.text_length);
        lex.token_code = tok_alpha;
    }
    lex.prev_state = lex.token_code;
    return lex.token_code;
}

// Returns 0 with the call emitted and its type merged into the expression summary, or 1 after an
// error, with the summary as it was before the call.
int compile_function_call(uint32_t verb_code)
{
    lexer_state& lex = lexer();
    expr_state& ex = expr();
    if (verb_code == words().char_)
        comp_warning("CHAR function is replaced by STR", "");
    const builtin_function* f = find_builtin(verb_code);
    if (!f)
        comp_fatal("Function not implemented", lex.token_text);
    bool aggregate = is_aggregate(*f);
    bool old_inside = ex.inside_aggregate;
    if (aggregate) {
        // Aggregates do not nest: SUM(MAX(a)) fails at the inner call. The flag stays set on this
        // path because the outer call restores it.
        if (ex.inside_aggregate) {
            error_by_number(106);
            skip_statement();
            return 1;
        }
        // Where aggregates are not allowed the call is reported and still
        // compiled, so that its argument list is checked too.
        if (!ex.aggregates_allowed || !ex.hooks.put_aggregate)
            error_by_number(91);
        ex.inside_aggregate = true;
    }
    // The arguments are summed up in a fresh summary; otherwise their sizes and kinds would mix
    // with those of the operands already read.
    expr_summary saved = ex.sum;
    reset_summary();
    bool distinct = false;
    uint32_t aggregate_arg = 0;
    call_result result;
    int count = compile_function_args(*f, aggregate, distinct, aggregate_arg, result);
    // Restored before the count is tested, so that an error does not leave later expressions
    // marked as inside an aggregate.
    ex.inside_aggregate = old_inside;
    if (count < 0) {
        ex.sum = saved;
        return 1;
    }
    if (aggregate) {
        // Without a SELECT to hold it the aggregate has no record: an error
        // is reported (no table is written) and the expression goes on.
        uint32_t record = ex.hooks.put_aggregate ? ex.hooks.put_aggregate(verb_code, aggregate_arg, distinct) : 0;
        uint32_t op = ex.hooks.emit_op(op_push_aggregate);
        op_put24(op, op_args::one_record::record, record);
    } else {
        uint32_t op = ex.hooks.emit_op(op_builtin);
        op_put16(op, op_args::builtin::function, f->code);
        op_put8(op, op_args::builtin::arg_count, static_cast<unsigned>(count));
        if (ex.debug) {
            uint8_t stored[4];
            put_be32(stored, static_cast<int32_t>(verb_code));
            op_put24(op, op_args::builtin::verb, save_literal(stored, 4));
        }
    }
    uint16_t type_word = f->result_type;
    uint16_t kind = f->kind;
    // The table row has priority, and a zero in it is filled from the arguments, type and kind
    // separately: a row with kind 'N' and type 0 takes only the type word from them.
    if (result.set && (!type_word || !kind)) {
        if (!type_word)
            type_word = result.type_word;
        if (!kind)
            kind = result.kind;
    }
    // The order matters: merging before the restore would put the result into the arguments'
    // summary, which is then overwritten. A kind still unknown counts as 'N'.
    ex.sum = saved;
    merge_summary(type_word, kind ? kind : 'N');
    return 0;
}

}  // namespace quo
