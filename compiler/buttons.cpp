// CHECK-BOX and RADIO-BUTTON, the accept-kind statements of form-entry
// screens beside ACCEPT: a check box switches a field between two values,
// a radio button statement offers one button per value. Both join the
// unit's accept chain as ACCEPT does.
#include "compiler/buttons.h"

#include <cstring>

#include "compiler/accept.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/unit_info.h"
#include "compiler/words.h"

namespace quo {

namespace {

void optional_is() { skip_optional(words().is); }

// The placement rules both statements share.
void check_placement(bool radio)
{
    // A broken rule is only reported here. The callers go on compiling, so later mistakes in the
    // same statement still get their messages.
    if (in_conditional_code())
        error_by_number(20);
    max_opt_ver(5);
    // A unit with a CONFIRM gets message 36 alone; the remaining rules are not looked at.
    if (unit_has_confirm()) {
        error_by_number(36);
    } else {
        const bool screen_detail = in_screen_unit() && in_detail_section();
        // A review unit refuses a radio button with message 142, whereas a check box there gets
        // the same number as a warning, after the screen tests.
        if (radio && in_review_unit()) {
            error_by_number(142);
        } else {
            // In the detail section of a screen the unit must also carry the entry_form flag, or
            // message 143 follows; outside such a section the message is 54.
            if (screen_detail && !(current_unit_word(proc_header::entry_flags) & proc_header::entry_form))
                error_by_number(143);
            else if (!screen_detail)
                error_by_number(54);
            if (!radio && in_review_unit())
                warning_by_number(142);
        }
    }
}

// An alphanumeric expression into a place of a block: 0 after message 51.
uint32_t text_value(int kind)
{
    optional_is();
    uint32_t chain = 0;
    // compile_text_chain returns 0 for success. After a failure the place in the block gets 0, the
    // same as a clause that was never given.
    return compile_text_chain(chain, kind) == 0 ? chain : 0;
}

// Links a new accept-kind op into the unit's accept chain (after a CONFIRM
// as well); the chain head before it.
uint32_t link_button(uint32_t op)
{
    program_state& ps = program();
    // The old head has to be read before it is replaced: the caller stores it in its block as the
    // link to the earlier statements, and a BEFORE block is compiled with it as the head.
    const uint32_t previous = ps.accept_chain;
    ps.accept_chain = op;
    return previous;
}

}  // namespace

uint32_t compile_sub_block(uint32_t head, bool set_head, uint32_t open_word, uint32_t end_word, uint32_t target_block,
                           int target_at)
{
    // A repeated block is reported but still compiled, so its statements are consumed and its
    // chain replaces the first one.
    if (u24_at(code_at(target_block), target_at))
        error_by_number(41);
    // Without set_head the block is compiled against the current accept chain, which by then
    // begins with the caller's own op. BEFORE passes the head from ahead of that op, so the button
    // is not part of the chain its block sees.
    const uint32_t chain =
        compile_clause_block(open_word, end_word, set_head ? head : program().accept_chain, "END missing");
    set_u24(code_at(target_block), target_at, chain);
    return chain;
}

// The op and its block exist, and are linked into the accept chain, before the field is read.
// Clauses then fill places of the block in any order, and a place that is still 0 counts as not
// given.
void compile_check_box()
{
    using C = check_box_block;
    const word_codes& w = words();
    accept_token();
    check_placement(false);
    const uint32_t block = alloc_code(C::size);
    emit_debug_op(w.check_box);
    const uint32_t op = emit_op(op_check_box);
    set_u24(code_at(op), op_args::accept::block, block);
    set_u24(code_at(block), C::previous, link_button(op));
    uint32_t object = 0;
    const uint32_t field = expect_field(&object);
    // Without a field there is nothing to check subscripts or values against, so the clauses are
    // not compiled; the op stays in the chain.
    if (!field)
        return;
    set_u24(code_at(block), C::field, field);
    set_u24(code_at(block), C::object, object);
    if (in_detail_or_after())
        set_u16(code_at(block), C::flags, button_detail);
    set_u24(code_at(block), C::subscript,
            check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs)));
    uint32_t t;
    // The statement word that ends the loop stays the current token, which the END test at the
    // bottom relies on.
    while (!is_statement_word(t = get_token())) {
        uint8_t* rec = code_at(block);
        if (t == w.validations) {
            compile_sub_block(0, false, t, w.end_validations, block, C::validations);
        } else if (t == w.before_check_box) {
            compile_sub_block(u24_at(rec, C::previous), true, t, w.end_before_check_box, block, C::before);
        } else if (t == w.at_sign) {
            // A second position is reported, yet it is compiled and overwrites the first.
            if (u24_at(rec, C::row) || u24_at(rec, C::column))
                error_by_number(41);
            uint8_t position[6] = {};
            // Compiled into a local buffer so that a failed position leaves the block as it was.
            // The six bytes are two 24-bit operands, row and then column, which must lie side by
            // side in the block.
            if (compile_coordinates(position, true) == 0) {
                check_review_position(position, true);
                std::memcpy(code_at(block) + C::row, position, 6);
            }
        } else if (t == w.when) {
            if (u24_at(rec, C::when))
                error_by_number(41);
            uint32_t chain = 0;
            if (compile_condition_chain(chain) == 0)
                set_u24(code_at(block), C::when, chain);
        } else if (t == w.default_) {
            // Unlike a repeated WHEN, which replaces the first, a repeated DEFAULT or VALUES ends
            // the clause loop.
            if (u24_at(rec, C::default_value)) {
                error_by_number(41);
                skip_to_clause();
                break;
            }
            optional_is();
            set_u24(code_at(block), C::default_value, compile_field_value(field, 35));
        } else if (t == w.values) {
            if (u24_at(rec, C::checked) || u24_at(rec, C::unchecked)) {
                error_by_number(41);
                skip_to_clause();
                break;
            }
            optional_is();
            // The order is that of the source: the first value is the checked one, the second the
            // unchecked one.
            set_u24(code_at(block), C::checked, compile_field_value(field, 35));
            set_u24(code_at(block), C::unchecked, compile_field_value(field, 35));
        } else if (t == w.title) {
            set_u24(code_at(block), C::title, text_value('D'));
        } else if (t == w.help || t == w.tool_tip) {
            // HELP and TOOL-TIP share one place, so the later of the two wins without a message.
            set_u24(code_at(block), C::help, text_value('H'));
        } else if (t == w.read_only) {
            // Added with an OR, since button_detail may already be set in the same word.
            set_u16(code_at(block), C::flags, u16_at(rec, C::flags) | button_read_only);
        } else {
            error_by_number(5);
            skip_statement();
            break;
        }
    }
    const uint8_t* rec = code_at(block);
    // A position that was given but failed to compile also ends up here, as its places are still
    // 0.
    if (!u24_at(rec, C::row) || !u24_at(rec, C::column))
        error_by_number(65);
    // The END word is optional. It is consumed only if it ended the loop; another statement word
    // is left for the next statement.
    if (lexer().token_code == w.end_check_box)
        accept_token();
}

// The shared block takes the field and the clauses; every value gets a radio_value of its own.
// With three values there are three ops: the first is emitted here at the start, the other two
// when their values are met, and all three point to the one block.
void compile_radio_button()
{
    using R = radio_block;
    using V = radio_value;
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    check_placement(true);
    const uint32_t block = alloc_code(R::size);
    emit_debug_op(w.radio_button);
    uint32_t op = emit_op(op_radio_button);
    set_u24(code_at(op), op_args::accept::radio_group, block);
    set_u24(code_at(block), R::first_op, op);
    // Only the first op enters the accept chain; the ops of later values are reached through the
    // statement.
    set_u24(code_at(block), R::previous, link_button(op));
    uint32_t object = 0;
    const uint32_t field = expect_field(&object);
    if (!field)
        return;
    set_u24(code_at(block), R::field, field);
    set_u24(code_at(block), R::object, object);
    if (in_detail_or_after())
        set_u16(code_at(block), R::flags, button_detail);
    set_u24(code_at(block), R::subscript,
            check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs)));
    // Coordinates come ahead of the value they belong to, so they wait here until that value gets
    // its record.
    uint8_t pending[6] = {};
    int values = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        uint8_t* rec = code_at(block);
        if (t == w.read_only) {
            set_u16(rec, R::flags, u16_at(rec, R::flags) | button_read_only);
        } else if (t == w.before_radio_button) {
            compile_sub_block(u24_at(rec, R::previous), true, t, w.end_before_radio_button, block, R::before);
        } else if (t == w.validations) {
            compile_sub_block(0, false, t, w.end_validations, block, R::validations);
        } else if (t == w.help || t == w.tool_tip) {
            set_u24(code_at(block), R::help, text_value('H'));
        } else if (t == w.default_) {
            if (u24_at(rec, R::default_value)) {
                error_by_number(41);
                skip_to_clause();
                break;
            }
            optional_is();
            set_u24(code_at(block), R::default_value, compile_field_value(field, 35));
        } else if (t == w.when) {
            if (u24_at(rec, R::when))
                error_by_number(41);
            uint32_t chain = 0;
            if (compile_condition_chain(chain) == 0)
                set_u24(code_at(block), R::when, chain);
        } else if (t == w.at_sign) {
            if (compile_coordinates(pending, true) == 0)
                check_review_position(pending, false);
        } else {
            // A value, its button and its title. The values and titles are
            // compiled at the level of the statement, so that its ops 84
            // stand together in the chain.
            push_back_token();
            const uint32_t value = alloc_code(V::size);
            std::memcpy(code_at(value), pending, 6);
            // Cleared so that a position serves one value only. A later value without coordinates
            // keeps 0 for both, which is allowed; the first value must have them.
            std::memset(pending, 0, sizeof pending);
            if (values++ == 0) {
                if (!u24_at(code_at(value), V::row) || !u24_at(code_at(value), V::column))
                    error_by_number(65);
            } else {
                // The first value uses the op emitted at the start of the statement, so only the
                // second and later ones need a new op.
                op = emit_op(op_radio_button);
                set_u24(code_at(op), op_args::accept::radio_group, block);
            }
            set_u24(code_at(op), op_args::accept::block, value);
            set_u24(code_at(value), V::value, compile_field_value(field, 35));
            const uint32_t word = get_token();
            if (word != w.title && word != w.value_title) {
                comp_error("TITLE expected", lex.token_text);
                // The token may begin the next value or clause, so it goes back to the loop. The
                // value without a title has been counted and keeps its op.
                push_back_token();
                continue;
            }
            set_u24(code_at(value), V::title, text_value('D'));
        }
    }
    if (!values)
        comp_error("No values specified for RADIO-BUTTON", "");
    if (lex.token_code == w.end_radio_button)
        accept_token();
}

}  // namespace quo
