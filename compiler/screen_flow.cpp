// CONFIRM, OPTION, RE-ENTER and BACK-TO-DETAIL: the statements that shape
// the flow of a SCREEN or MENU unit.
#include "compiler/screen_flow.h"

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

// Compiles the statements that steer a screen or menu into ops; CONFIRM and OPTION keep their
// operands in a block that the op points to. A clause loop stores each result in the block at
// once, until a statement word stops it; that word stays current until accept_token takes it.
// Nested statements are compiled at an expression level of their own, whose first op becomes the
// block's chain. The handlers share the program state: the depth of conditional code, the chain of
// ACCEPTs and the mark that flow has ended.
void optional_is() { skip_optional(words().is); }

// An alphanumeric expression that is not translated (a file name).
int compile_alpha_chain(uint32_t& chain)
{
    // expr().sum describes the chain just compiled, so it can be read only after compile_chain. A
    // failed compile and a numeric result both give error 51 and set chain to 0, and callers store
    // the chain only when 0 is returned.
    if (compile_chain(chain, false) != 0 || expr().sum.numeric()) {
        chain = 0;
        return error_by_number(51);
    }
    return 0;
}

bool is_confirm_block_word(uint32_t t)
{
    const word_codes& w = words();
    return t == w.before || t == w.confirmed || t == w.not_confirmed || t == w.after;
}

// The CONFIRM's clauses that exclude one another.
enum confirm_mark : uint8_t { mark_auto = 1, mark_position = 2, mark_no_prompt = 4, mark_prompt = 8 };

void confirm_clauses(uint32_t block)
{
    using C = confirm_block;
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint8_t marks = 0;
    // A clause in conflict with one given before is reported and applied.
    auto clause = [&marks](uint8_t mark, uint8_t conflicts) {
        // A clause lists its own bit among the conflicts when it may not be repeated. AUTO
        // followed by PROMPT: marks is 1, PROMPT's conflicts are 1 + 4 + 8 = 13, 1 & 13 is not
        // zero, so error 41 is given and marks becomes 9.
        if (marks & conflicts)
            error_by_number(41);
        marks |= mark;
    };
    auto add_flags = [block](uint16_t bits) {
        set_u16(code_at(block), C::flags, u16_at(code_at(block), C::flags) | bits);
    };
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.auto_) {
            clause(mark_auto, mark_position | mark_prompt | mark_no_prompt | mark_auto);
            add_flags(C::flag_auto);
        } else if (t == w.at_sign) {
            clause(mark_position, mark_auto | mark_position);
            uint8_t position[6] = {};
            if (compile_coordinates(position, true) == 0)
                for (int i = 0; i < 6; ++i)
                    code_at(block)[C::row + i] = position[i];
        } else if (t == w.no_window) {
            add_flags(C::flag_no_window);
        } else if (t == w.window) {
            add_flags(C::flag_window);
        } else if (t == w.no_prompt) {
            clause(mark_no_prompt, mark_auto | mark_no_prompt | mark_prompt);
            add_flags(C::flag_no_prompt);
        } else if (t == w.prompt) {
            clause(mark_prompt, mark_auto | mark_no_prompt | mark_prompt);
            optional_is();
            if (get_token() != tok_alpha) {
                error_by_number(8);
                skip_statement();
                return;
            }
            set_u16(code_at(block), C::prompt, save_text_item(lex.token_text, 'D'));
        } else if (t == w.default_) {
            clause(0, mark_auto);
            optional_is();
            // Each answer has two spellings, stored as one letter, so the block does not show
            // which was written. Any other word gives error 0 and is pushed back, to be read as
            // the next clause.
            const uint32_t answer = get_token();
            if (answer == w.yes || answer == w.local_yes) {
                set_u16(code_at(block), C::default_answer, 'Y');
            } else if (answer == w.no || answer == w.local_no) {
                set_u16(code_at(block), C::default_answer, 'N');
            } else {
                error_by_number(0);
                push_back_token();
            }
        } else if (t == w.when) {
            if (u24_at(code_at(block), C::when))
                error_by_number(41);
            uint32_t chain = 0;
            if (compile_condition_chain(chain) == 0)
                set_u24(code_at(block), C::when, chain);
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
}

}  // namespace

// Compiles statements up to the next block word, END or unit heading and leaves that word for
// compile_confirm to judge. The debug op comes after the new level is opened, so it belongs to the
// block's own chain.
uint32_t compile_confirm_block(uint32_t verb)
{
    const word_codes& w = words();
    program_state& ps = program();
    reset_lock_scopes();
    enter_conditional();
    push_expr_level();
    emit_debug_op(verb);
    uint32_t t;
    while (!(is_unit_heading(t = get_token()) || is_confirm_block_word(t) || t == w.end || t == w.end_confirm))
        compile_statement();
    const uint32_t chain = current_level().first_op;
    pop_expr_level();
    --ps.cond_depth;
    // A RE-ENTER or BACK-TO-DETAIL inside the block sets this mark, but it holds only for the rest
    // of that block; the code after it can still be reached.
    ps.flow_ended = false;
    return chain;
}

void compile_confirm()
{
    using C = confirm_block;
    const word_codes& w = words();
    program_state& ps = program();
    accept_token();
    const uint32_t block = alloc_code(C::size);
    emit_debug_op(w.confirm);
    const uint32_t op = emit_op(op_confirm);
    set_u24(code_at(op), op_args::confirm::block, block);
    if (in_conditional_code())
        error_by_number(20);
    if (unit_has_confirm())
        error_by_number(37);
    if (ps.current_unit)
        set_u24(code_at(ps.current_unit), proc_header::confirm_op, op);
    // The head of the ACCEPT chain as it stands before the blocks, so an ACCEPT inside one of them
    // cannot become the target. It is 0 when there was no ACCEPT.
    set_u24(code_at(block), C::back_target, ps.accept_chain);
    confirm_clauses(block);

    bool any_block = false;
    while (true) {
        uint32_t t = get_token();
        if (t == w.end || t == w.end_confirm) {
            accept_token();
            return;
        }
        // The next unit's heading is left for the caller. Without blocks the missing END-CONFIRM
        // is only a warning; once a block was compiled it is error 25.
        if (is_unit_heading(t)) {
            if (any_block)
                error_by_number(25);
            else
                comp_warning("END-CONFIRM missing from CONFIRM", "");
            return;
        }
        // Statements that follow the clauses with no block word in front form the CONFIRMED block,
        // and their first word is not accepted because compile_statement still has to read it. For
        // CONFIRM, a statement, AFTER: the first pass fills confirmed, the second fills after.
        int at = C::confirmed;
        uint32_t verb = w.confirmed;
        if (is_confirm_block_word(t)) {
            accept_token();
            verb = t;
            at = t == w.before ? C::before : t == w.after ? C::after : t == w.not_confirmed ? C::not_confirmed : C::confirmed;
        }
        if (u24_at(code_at(block), at))
            error_by_number(41);
        const uint32_t chain = compile_confirm_block(verb);
        set_u24(code_at(block), at, chain);
        any_block = true;
    }
}

// Checks the place and makes the block, reads the clauses in any order, then settles what depends
// on several clauses together. A screen's OPTION goes on with its own statements; a menu's ends
// after the clauses.
void compile_option()
{
    using O = option_block;
    const word_codes& w = words();
    program_state& ps = program();
    lexer_state& lex = lexer();
    accept_token();
    const int kind = current_unit_kind();
    const bool screen = kind == proc_header::kind_screen;
    if (in_conditional_code())
        error_by_number(20);
    // A screen's OPTION belongs in DETAIL of a unit that is not a review unit; a menu's only has
    // to be in DETAIL. A screen OPTION outside DETAIL falls to the second test and gives error 53.
    if (in_detail_section() && screen) {
        if (in_review_unit())
            error_by_number(142);
        else if (!(current_unit_word(proc_header::entry_flags) & proc_header::entry_form))
            comp_warning("Statement requires FORM-ENTRY screen", "");
        set_u16(code_at(ps.current_unit), proc_header::entry_flags,
                current_unit_word(proc_header::entry_flags) | 0x0010);
        max_opt_ver(5);
    } else if (!in_detail_section() || (!screen && kind != proc_header::kind_menu)) {
        error_by_number(53);
    }
    if (unit_has_confirm())
        error_by_number(36);
    // A menu's OPTION is compiled with an empty ACCEPT chain. A screen keeps the chain, so a
    // RE-ENTER among its statements can find the ACCEPTs before it.
    const uint32_t saved_head = ps.accept_chain;
    if (!screen)
        ps.accept_chain = 0;
    if (kind == proc_header::kind_menu)
        ++ps.menu_options;
    // The destructor puts the chain back on whichever return is taken, including those in the
    // middle of the clause loop after an error.
    struct restore_head {
        uint32_t saved;
        bool screen;
        ~restore_head()
        {
            if (!screen)
                program().accept_chain = saved;
        }
    } restore{saved_head, screen};

    const uint32_t block = alloc_code(O::size);
    emit_debug_op(w.option);
    const uint32_t op = emit_op(op_option);
    set_u24(code_at(op), op_args::option::block, block);
    set_u16(code_at(op), op_args::option::block_length, static_cast<int>(O::size));
    uint32_t text = 0;
    if (compile_text_chain(text, 'O') == 0)
        set_u24(code_at(block), O::text, text);

    // Looks the block up again at each use, so no pointer into the code area is kept across the
    // calls that compile operands and chains.
    auto rec = [block]() { return code_at(block); };
    auto add_flag = [&rec](uint8_t bits) { rec()[O::flags] = static_cast<uint8_t>(rec()[O::flags] | bits); };
    auto add_style = [&rec, &add_flag](uint16_t bits) {
        set_u16(rec(), O::styles, u16_at(rec(), O::styles) | bits);
        add_flag(O::flag_styles);
    };
    // A numeric operand of a clause: message 10 for a literal that is
    // negative, has decimals or exceeds limit (0: none).
    auto operand = [&rec](int at, int32_t limit, double* literal_value = nullptr) {
        uint32_t out = 0;
        int literal = 0;
        double value = 0;
        if (compile_operand24(out, limit, literal, value) != 0)
            return false;
        set_u24(rec(), at, out);
        // -1 stands for a value not known while compiling, a field or an expression, so callers
        // test for value >= 0 before they use it.
        if (literal_value)
            *literal_value = literal && !(out & operand_expr_bit) ? value : -1;
        return true;
    };
    auto seen = [](bool& given) {
        if (given)
            error_by_number(41);
        given = true;
    };
    bool when_given = false, position_given = false, to_given = false, colour_given = false, bitmap_given = false;
    bool hot_key_given = false, text_position_given = false, security_given = false, scale_given = false;
    bool log_given = false, icon_given = false, default_given = false, help_given = false;
    bool pushed_given = false, focus_given = false, greyed_given = false, hover_given = false;
    // Held in locals until all clauses are read, because where the colours go depends on whether
    // BITMAP is given too.
    uint32_t fg = 0, bg = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.when) {
            seen(when_given);
            uint32_t chain = 0;
            if (compile_condition_chain(chain) == 0)
                set_u24(rec(), O::when, chain);
        } else if (t == w.underline) {
            add_style(O::style_underline);
        } else if (t == w.bold) {
            add_style(O::style_bold);
        } else if (t == w.italic) {
            add_style(O::style_italic);
        } else if (t == w.no_aspect_ratio) {
            add_style(O::style_no_aspect_ratio);
        } else if (t == w.absolute_coordinates || t == w.hidden) {
            add_style(t == w.hidden ? O::style_hidden : O::style_absolute);
            max_opt_ver(7);
        } else if (t == w.hot_key) {
            seen(hot_key_given);
            optional_is();
            add_style(O::style_hot_key);
            max_opt_ver(7);
            double value = -1;
            // The operand has no upper limit here, so a literal outside 1 to 24 only warns: 30 is
            // stored and warned about, 24 passes, and a field gives -1 and is not checked.
            if (operand(O::hot_key, 0, &value) && value >= 0 && (value < 1 || value > 24))
                comp_warning("Unsupported hot key value", lex.token_text);
        } else if (t == w.text_position) {
            seen(text_position_given);
            const uint32_t next = get_token();
            if (next != w.at && next != w.is)
                push_back_token();
            add_flag(O::flag_sizes);
            operand(O::text_position, 19);
        } else if (t == w.security) {
            seen(security_given);
            if (get_token() != w.level)
                push_back_token();
            optional_is();
            // The level is kept in 16 bits, so only a whole literal from 0 to 65535 is taken.
            // 70000 or 2.5 gives error 10 and the rest of the statement is skipped.
            if (get_token() != tok_number || lex.value != static_cast<int>(lex.value) || lex.value < 0 ||
                lex.value > 65535) {
                error_by_number(10);
                skip_statement();
                return;
            }
            set_u16(rec(), O::security, static_cast<int>(lex.value));
        } else if (t == w.scale) {
            seen(scale_given);
            optional_is();
            add_flag(O::flag_sizes);
            double value = -1;
            if (operand(O::scale, 0, &value) && value >= 0) {
                add_flag(O::flag_literal_scale);
                set_u16(rec(), O::scale_value, static_cast<int>(value));
            }
        } else if (t == w.log) {
            seen(log_given);
            // LOG without a text shares the OPTION's own text chain, the same offset in both
            // fields. A literal after LOG is pushed back so that compile_text_chain reads it as
            // the start of a separate chain.
            uint32_t chain = u24_at(rec(), O::text);
            if (get_token() == tok_alpha) {
                push_back_token();
                compile_text_chain(chain, 'O');
            } else {
                push_back_token();
            }
            set_u24(rec(), O::log, chain);
        } else if (t == w.icon) {
            seen(icon_given);
            optional_is();
            add_flag(O::flag_icon);
            operand(O::icon, 99);
        } else if (t == w.at_sign) {
            seen(position_given);
            uint8_t position[6] = {};
            if (compile_coordinates(position, true) == 0)
                for (int i = 0; i < 6; ++i)
                    rec()[O::row + i] = position[i];
        } else if (t == w.to) {
            seen(to_given);
            if (get_token() != w.at_sign) {
                error_by_number(0);
                skip_to_clause();
                continue;
            }
            add_flag(O::flag_to);
            uint8_t position[6] = {};
            if (compile_coordinates(position, true) == 0)
                for (int i = 0; i < 6; ++i)
                    rec()[O::to_row + i] = position[i];
        } else if (t == w.colour) {
            seen(colour_given);
            compile_colour_clause(fg, &bg, false, false);
        } else if (t == w.bitmap) {
            if (colour_given)
                error_by_number(41);
            seen(bitmap_given);
            add_flag(O::flag_bitmap);
            uint32_t chain = 0;
            if (compile_alpha_chain(chain) == 0)
                set_u24(rec(), O::bitmap, chain);
            ps.menu_bitmaps = true;
        } else if (t == w.bitmap_pushed || t == w.bitmap_focus || t == w.bitmap_greyed || t == w.bitmap_hover) {
            int at = O::bitmap_pushed;
            bool* given = &pushed_given;
            if (t == w.bitmap_focus) {
                at = O::bitmap_focus;
                given = &focus_given;
            } else if (t == w.bitmap_greyed) {
                at = O::bitmap_greyed;
                given = &greyed_given;
            } else if (t == w.bitmap_hover) {
                at = O::bitmap_hover;
                given = &hover_given;
                add_style(O::style_bitmap_hover);
            }
            seen(*given);
            uint32_t chain = 0;
            if (compile_alpha_chain(chain) == 0)
                set_u24(rec(), at, chain);
            ps.menu_bitmaps = true;
        } else if (t == w.default_button) {
            seen(default_given);
            optional_is();
            add_flag(O::flag_default_button);
            operand(O::default_button, 0);
        } else if (t == w.help || t == w.tool_tip) {
            // Both words fill the same field and share one mark, so giving HELP and TOOL-TIP
            // together is error 41.
            seen(help_given);
            optional_is();
            uint32_t chain = 0;
            if (compile_text_chain(chain, 'H') == 0)
                set_u24(rec(), O::help, chain);
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
    // Tested after the loop because HIDDEN may follow any other clause. A hidden OPTION needs no
    // position and is put at row 1, column 1; a visible one without a position is error 65.
    if (!position_given) {
        if (u16_at(rec(), O::styles) & O::style_hidden) {
            set_u24(rec(), O::row, 1);
            set_u24(rec(), O::column, 1);
        } else {
            error_by_number(65);
        }
    }
    if (colour_given) {
        // Without a bitmap the two colours take the places of the bitmap chains, and flag_colours
        // tells which meaning the fields have. With a bitmap just the foreground is kept, in a
        // field of its own.
        if (bitmap_given) {
            set_u24(rec(), O::bitmap_colour, fg);
        } else {
            set_u24(rec(), O::bitmap, fg);
            set_u24(rec(), O::bitmap_pushed, bg);
            add_flag(O::flag_colours);
        }
    }
    if (!screen)
        return;

    // A screen's OPTION runs its own statements.
    if (get_token() == w.detail)
        accept_token();
    else
        push_back_token();
    // What is opened here is closed below in reverse order. The chain is read before
    // pop_expr_level, and the END-OPTION debug op follows the pop, so it lands in the enclosing
    // chain.
    enter_conditional();
    push_expr_level();
    push_lock_scope();
    while (!(is_unit_heading(t = get_token()) || t == w.end || t == w.end_option))
        compile_statement();
    if (t == w.end || t == w.end_option)
        accept_token();
    else
        comp_error("END-OPTION missing", "");
    pop_lock_scope();
    set_u24(rec(), O::block, current_level().first_op);
    pop_expr_level();
    emit_debug_op(w.end_option);
    --ps.cond_depth;
    ps.flow_ended = false;
}

void compile_re_enter()
{
    const word_codes& w = words();
    program_state& ps = program();
    lexer_state& lex = lexer();
    accept_token();
    // A SELECT block raises extract_depth while its sections are compiled, so a RE-ENTER out of
    // such a loop is refused.
    if (ps.extract_depth > 0)
        error_by_number(63);
    uint32_t t = get_token();
    uint32_t target = 0;
    if (t == tok_name) {
        char name[lex_token_size];
        // A copy, because token_text belongs to the lexer and changes as more tokens are read.
        std::snprintf(name, sizeof name, "%s", lex.token_text);
        uint32_t object = 0;
        const uint32_t field = get_field(name, &object);
        if (!field) {
            skip_statement();
            return;
        }
        check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
        target = find_accept(ps.accept_chain, field, object, false);
        t = get_token();
    } else {
        target = find_accept(ps.accept_chain, 0, 0, false);
    }
    if (!target)
        error_by_number(70);
    uint16_t mode = 0;
    if (t == w.optional) {
        mode = 1;
        t = get_token();
    } else if (t == w.auto_) {
        mode = 2;
        t = get_token();
    }
    // One mode word at most: with OPTIONAL AUTO the mode is 1, and AUTO, not being a statement
    // word, gives error 0.
    if (!is_statement_word(t)) {
        error_by_number(0);
        skip_statement();
    }
    emit_debug_op(w.re_enter);
    const uint32_t op = emit_op(op_re_enter);
    set_u16(code_at(op), op_args::re_enter::mode, mode);
    // The op before the ACCEPT, in one of the chains still open: execution
    // goes on after it, with the ACCEPT.
    uint32_t before = 0;
    // Ops link forward only, so the chains are walked from the outermost level inward for the op
    // whose next is the target. In A, B, ACCEPT the walk passes A, whose next is B, and stops with
    // B.
    for (int level = 0; target && !before && level <= expr().level; ++level)
        for (uint32_t o = expr().levels[level].first_op; o && !before; o = u24_at(code_at(o), op_record::next))
            if (u24_at(code_at(o), op_record::next) == target)
                before = o;
    if (target && !before && diag().error_count == 0)
        comp_fatal("Internal compiler error - re-enter", "");
    set_u24(code_at(op), op_args::re_enter::resume, before);
    ps.flow_ended = true;
}

void compile_back_to_detail()
{
    const word_codes& w = words();
    accept_token();
    const int kind = current_unit_kind();
    if (program().section != section_after || (kind != proc_header::kind_screen && kind != proc_header::kind_menu))
        comp_error("Statement only valid in AFTER section of SCREEN/MENU", "");
    emit_debug_op(w.back_to_detail);
    emit_op(op_back_to_detail);
    program().flow_ended = true;
}

}  // namespace quo
