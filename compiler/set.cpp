// SET and STRING.
#include "compiler/set.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/optable_writer.h"
#include "compiler/report.h"
#include "compiler/words.h"

namespace quo {

namespace {

// Report-setting targets (op 74 kinds).
enum setting_kind : int { set_field = 0, set_font = 1, set_pitch = 2, set_point = 3, set_page = 4, set_drill = 5 };

// Returns 0 so that compile_set can end with "return skip_with(n)", 0 being its result when it has
// no op to hand back. The other callers ignore the value and return a result of their own.
int skip_with(int n)
{
    error_by_number(n);
    skip_statement();
    return 0;
}

// The object of "object.*" or "*"; false when the text has another form.
bool object_of_star(const char* text, uint32_t& object, bool& found)
{
    // With a dot, only the text after the first one is compared: "customer.*" leaves "*". Without
    // a dot the whole text must be "*". For other text, such as "customer.name", the result is
    // false and both out parameters stay untouched.
    const char* dot = std::strchr(text, '.');
    const char* after = dot ? dot + 1 : text;
    if (std::strcmp(after, "*") != 0)
        return false;
    // Object 0 stands for a bare "*"; compile_object_copy relies on it to see that a side names no
    // object.
    object = 0;
    found = true;
    if (dot) {
        std::string name(text, std::min<size_t>(size_t(dot - text), 30));
        object = find_or_load_object(name.c_str());
        if (!object) {
            found = false;
            // Still true, since the text did have the star form. The caller must end the statement
            // on found == false and not try the same token as a field name.
            return true;
        }
        if (!(u16_at(code_at(object), op_object::flags) & op_object::flag_no_field_joins))
            error_by_number(123);
    }
    return true;
}

// SET object.* = object.*: 1 when the current token began this form.
int compile_object_copy()
{
    // A 0 comes back only before a further token is read, so compile_set can go on with the
    // current token as a field. A 1 means the statement has been dealt with, errors included.
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t left = 0;
    bool found = false;
    if (!object_of_star(lex.token_text, left, found))
        return 0;
    if (!found) {
        skip_statement();
        return 1;
    }
    uint32_t t = get_token();
    if (t != w.equals && t != w.to) {
        skip_with(0);
        return 1;
    }
    get_token();
    uint32_t right = 0;
    if (!object_of_star(lex.token_text, right, found)) {
        skip_with(131);
        return 1;
    }
    if (!found) {
        skip_statement();
        return 1;
    }
    // One side may be a bare "*", but not both. "a.* = a.*" gets the second message. Neither error
    // leaves the function, so the op is emitted all the same.
    if (!left && !right)
        comp_error("Left and/or right side must refer to an object", "");
    else if (left == right)
        comp_error("Objects are the same", "");
    emit_debug_op(w.set);
    uint32_t op = emit_op(op_copy_fields);
    set_u24(code_at(op), op_args::copy_fields::left, left);
    set_u24(code_at(op), op_args::copy_fields::right, right);
    return 1;
}

// The current value of the target, first in a compound assignment's chain.
bool push_current_value(int kind, uint32_t field, uint32_t object, uint32_t subscript, uint16_t tw)
{
    // Puts the left operand of a compound assignment into the open expression level, ahead of the
    // operator from compile_assigned_value. The page number and the drill-down level are read by
    // op_builtin, function 63 or 160.
    if (kind == set_page || kind == set_drill) {
        uint32_t op = emit_op(op_builtin);
        set_u16(code_at(op), op_args::builtin::function, kind == set_page ? 63 : 160);
        return true;
    }
    // The font, pitch and point defaults have no op here that reads them back, so a compound
    // operator on them is refused.
    if (kind != set_field) {
        skip_with(0);
        return false;
    }
    uint32_t op = emit_op(op_push_field);
    uint8_t* rec = code_at(op);
    set_u24(rec, op_args::push_field::object, object);
    set_u16(rec, op_args::push_field::type_word, tw);
    set_u24(rec, op_args::push_field::field, field);
    set_u24(rec, op_args::push_field::subscript, subscript);
    return true;
}

}  // namespace

void check_literal(uint32_t chain, uint16_t target)
{
    // Only a chain of one op is looked at: "5" is checked, while "2 + 3" has a next op and passes
    // without a check.
    if (!chain || op_get24(chain, op_record::next) != 0)
        return;
    int opcode = op_opcode(chain);
    if (opcode != op_push_literal && opcode != op_push_dated)
        return;
    uint16_t tw = static_cast<uint16_t>(op_get16(chain, op_args::push_literal::type_word));
    if (tw & tw_numeric) {
        // A numeric literal for an alpha target gets no warning here.
        if (!(target & tw_numeric))
            return;
        double v = 0;
        load_value_number(literal_at(op_get24(chain, op_args::push_literal::value)), tw, &v);
        if ((tw & tw_signed) && !(target & tw_signed))
            warning_by_number(48);
        // A zero value is exempt however it is written. Otherwise one excess is enough: a literal
        // with two decimals for a field with one gives 108, even if its digits fit.
        if (v != 0 && (type_digits(tw) > type_digits(target) || type_decimals(tw) > type_decimals(target)))
            warning_by_number(108);
    } else if (!(target & tw_numeric) && tw > target) {
        // For two texts the type words are compared as plain numbers, the larger being the longer
        // text; equal words pass.
        warning_by_number(108);
    }
}

bool assignment_operator(uint32_t token, uint32_t& compound)
{
    const word_codes& w = words();
    // The second of each pair goes back through `compound`. For "=" and TO it is 0, which callers
    // read as "no operator", so the result false alone says that the token is no assignment.
    const std::pair<uint32_t, uint32_t> operators[] = {
        {w.plus_eq, w.plus}, {w.minus_eq, w.minus}, {w.times_eq, w.times_op},
        {w.slash_eq, w.slash}, {w.percent_eq, w.percent}, {w.equals, 0}, {w.to, 0},
    };
    for (const auto& [word, op] : operators) {
        if (token == word) {
            compound = op;
            return true;
        }
    }
    return false;
}

bool compile_assigned_value(uint32_t compound)
{
    const word_codes& w = words();
    if (!compound)
        return compile_expression() == 0;
    // The parentheses keep the right side whole: with x = 4, "x *= 2 + 3" compiles as x * (2 + 3)
    // = 20 and not as 4 * 2 + 3 = 11. The && order is the order of emission and stops at the first
    // failure.
    return push_operator(compound) == 0 && push_operator(w.lparen) == 0 && compile_expression() == 0 &&
           push_operator(w.rparen) == 0;
}

uint32_t compile_set(int for_flag)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    expr_state& ex = expr();
    accept_token();
    // Both flags live in the shared expression state, so they are cleared before the target is
    // read; a leftover whole_array_used would turn a plain assignment into op_assign_array.
    ex.whole_array_allowed = false;
    ex.whole_array_used = false;
    uint32_t t = get_token();
    int kind = set_field;
    uint32_t field = 0, object = 0, subscript = 0;
    // Type word used for a report setting, which has no field; a field target replaces it with its
    // own. The compound check and merge_summary below read it.
    uint16_t target = 0x2100;
    // These words are recognized before field_name_token sees the token. In a FOR none of them
    // counts, so the token must pass as a field name or end in message 13.
    const bool set_word = !for_flag && (t == w.page_no || t == w.page_number || t == w.drill_down_level ||
                                        t == w.default_ || t == w.times_op);
    if (!set_word)
        t = field_name_token(t);
    if (t == tok_name) {
        // Tried before get_field, because "object.*" also arrives as a name token.
        if (!for_flag && compile_object_copy())
            return 0;
        char name[lex_token_size];
        std::strcpy(name, lex.token_text);
        field = get_field(name, &object);
        if (!field) {
            skip_statement();
            return 0;
        }
        target = u16_at(code_at(field), op_field::type_word) & 0x7FFF;
        int occurs = u16_at(code_at(field), op_field::occurs);
        if (!for_flag && occurs > 1)
            ex.whole_array_allowed = true;
        subscript = check_subscript(compile_subscript(), occurs);
        // The permission covers only the target's subscript and is withdrawn before the value is
        // compiled. whole_array_used stays set and picks the op further down.
        ex.whole_array_allowed = false;
    } else if (!for_flag && (t == w.page_no || t == w.page_number)) {
        kind = set_page;
    } else if (!for_flag && t == w.drill_down_level) {
        kind = set_drill;
        comp_warning("Obsolete function", lex.token_text);
    } else if (!for_flag && t == w.default_) {
        t = get_token();
        if (t == w.font)
            kind = set_font;
        else if (t == w.pitch)
            kind = set_pitch;
        else if (t == w.point)
            kind = set_point;
        else
            return skip_with(0);
    } else if (!for_flag && t == w.times_op) {
        // A bare "*" comes as the multiplication token, and its text is enough for
        // compile_object_copy to take over the statement.
        compile_object_copy();
        return 0;
    } else {
        return skip_with(13);
    }
    uint32_t compound = 0;
    if (!assignment_operator(get_token(), compound))
        return skip_with(0);
    emit_debug_op(w.set);
    uint32_t op;
    bool whole_array = kind == set_field && ex.whole_array_used;
    if (kind != set_field) {
        op = emit_op(op_report_setting);
        set_u16(code_at(op), op_args::report_setting::kind, kind);
    } else if (whole_array) {
        if (compound)
            return skip_with(22);
        op = emit_op(op_assign_array);
        set_u24(code_at(op), op_args::assign_array::field, field);
        set_u24(code_at(op), op_args::assign_array::object, object);
    } else {
        op = emit_op(op_assign);
        set_u24(code_at(op), op_args::assign::field, field);
        set_u24(code_at(op), op_args::assign::subscript, subscript);
        set_u24(code_at(op), op_args::assign::object, object);
    }
    // The value's ops collect at a level of their own, so that they form a separate chain and do
    // not follow the assignment op in the statement chain.
    push_expr_level();
    if (compound && !(target & tw_numeric)) {
        // The level is popped on this early way out too, to keep pushes and pops in balance.
        pop_expr_level();
        return skip_with(22);
    }
    bool ok = (!compound || push_current_value(kind, field, object, subscript, target)) &&
              compile_assigned_value(compound);
    if (ok) {
        // The target joins the operand types as one more operand. If the summary then holds both
        // numeric and alpha, value and target do not match, which is message 23.
        merge_summary(target, 'N');
        if (ex.sum.numeric() && ex.sum.alpha()) {
            error_by_number(23);
            skip_to_clause();
            ok = false;
        }
    }
    ok = ok && finish_expression() == 0;
    // Read before the pop, which closes the level that holds the chain.
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    set_u24(code_at(op), op_args::assign::value, chain);
    // The op was emitted before the value was compiled, so it is handed back even when the value
    // failed.
    if (!ok)
        return op;
    // Left out for compound operators, whose chain starts with the target's current value, and for
    // report settings, which have no field to compare with.
    if (!compound && kind == set_field)
        check_literal(chain, target);
    if (kind != set_field) {
        if (get_token() == w.on) {
            if (get_token() != tok_name)
                error_by_number(117);
            else
                set_u24(code_at(op), op_args::report_setting::report, find_report(lex.token_text));
        } else {
            push_back_token();
        }
    }
    return op;
}

void compile_string()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    emit_debug_op(w.string);
    // Emitted before the target is known; its operands are filled in as the parts of the statement
    // are read.
    uint32_t op = emit_op(op_string);
    if (field_name_token(get_token()) != tok_name) {
        skip_with(13);
        return;
    }
    char name[lex_token_size];
    std::strcpy(name, lex.token_text);
    uint32_t object = 0;
    uint32_t field = get_field(name, &object);
    if (!field) {
        skip_statement();
        return;
    }
    set_u24(code_at(op), op_args::string_op::field, field);
    set_u16(code_at(op), op_args::string_op::object_low16, static_cast<int>(object & 0xFFFF));
    // The op keeps 16 bits of the prefix: they must tell its object from the
    // other objects that hold the field, and from no prefix at all.
    if (object) {
        // Walks every object that holds the field. Offsets 0x012345 and 0x022345 both keep 0x2345,
        // and 0x030000 would keep 0, the same as no prefix. One clash is reported and ends the
        // walk.
        for (uint32_t l = u24_at(code_at(field), op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field)) {
            uint32_t other = u24_at(code_at(l), op_obj_field::object);
            if ((other != object && (other & 0xFFFF) == (object & 0xFFFF)) || (object & 0xFFFF) == 0) {
                comp_error("Object prefix cannot be told from another object holding the field", name);
                break;
            }
        }
    }
    if (u16_at(code_at(field), op_field::type_word) & tw_numeric) {
        comp_error("Field must be alpha-numeric", name);
        skip_statement();
        return;
    }
    set_u24(code_at(op), op_args::string_op::subscript,
            check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs)));
    uint32_t last = 0;
    // One expression at a level of its own: an alpha text (message 51 for a
    // number) or a numeric position (message 10 for a text).
    auto part = [](uint32_t& chain, bool text) {
        // The summary is shared state, so it is read right after the chain that filled it. A wrong
        // type is reported but still returns true, and the clauses after it are read; false means
        // that the expression itself failed.
        if (compile_chain(chain, false))
            return false;
        const expr_summary& s = expr().sum;
        if (text && s.numeric())
            error_by_number(51);
        if (!text && s.alpha() && !s.numeric())
            error_by_number(10);
        return true;
    };
    while (true) {
        uint32_t t = get_token();
        // The statement ends at the next statement word, which is left for the caller.
        if (is_statement_word(t))
            return;
        int kind;
        if (t == w.inserting)
            kind = 1;
        else if (t == w.replacing)
            kind = 2;
        else if (t == w.deleting)
            kind = 3;
        else if (t == w.appending || t == w.append)
            kind = 4;
        else {
            skip_with(0);
            return;
        }
        uint32_t clause = alloc_code(14);
        set_u16(code_at(clause), string_clause::kind, kind);
        // Clauses are linked at the tail, which keeps them in source order; the first one hangs on
        // the op itself.
        if (last)
            set_u24(code_at(last), string_clause::next, clause);
        else
            set_u24(code_at(op), op_args::string_op::clauses, clause);
        last = clause;
        uint32_t chain = 0;
        // DELETING carries no text and goes straight to its position.
        if (kind != 3) {
            if (!part(chain, true))
                return;
            set_u24(code_at(clause), string_clause::text, chain);
        }
        t = get_token();
        if (kind == 4) {
            // APPENDING takes no position, so AT is an error here. Any other token is put back and
            // read as the start of the next clause.
            if (t == w.at) {
                skip_with(0);
                return;
            }
            push_back_token();
            continue;
        }
        // DELETING may leave AT out, as in "deleting 3 to 5". For the other kinds the missing AT
        // is reported, and the position is read all the same.
        if (t != w.at) {
            if (kind != 3)
                comp_error("AT required", lex.token_text);
            push_back_token();
        }
        if (!part(chain, false))
            return;
        set_u24(code_at(clause), string_clause::position, chain);
        t = get_token();
        if (t == w.to) {
            // Only DELETING has an end position. Elsewhere TO is reported and its expression read
            // and dropped, so that the next clause starts at the right token.
            if (kind != 3)
                error_by_number(0);
            if (!part(chain, false))
                return;
            if (kind == 3)
                set_u24(code_at(clause), string_clause::end_position, chain);
        } else {
            push_back_token();
        }
    }
}

}  // namespace quo
