// DO, CALL and its kin, EXIT, LINK and VERSION-NUMBER.
#include "compiler/calls.h"

#include <cstring>
#include <string>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/on_error.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/units.h"
#include "compiler/words.h"

namespace quo {

namespace {

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

// An offset of 0 for last means the list is empty. The link is written at list_entry::next even
// for entries of param_link size, so both record kinds must keep their next at the same place;
// compile_call_args walks such lists through param_link::next.
uint32_t append_entry(uint32_t& head, uint32_t& last, uint32_t size)
{
    uint32_t e = alloc_code(size);
    if (last)
        set_u24(code_at(last), list_entry::next, e);
    else
        head = e;
    last = e;
    return e;
}

bool ends_list(uint32_t t) { return is_clause_word(t) || is_statement_word(t); }

// The PARAMETERS (returning false) or RETURNING (true) list of a DO,
// matched against the called unit's list or left as expectations for it.
// `is_new`: the DO named the unit first. false after an error (the
// statement is skipped).
bool compile_call_args(uint32_t unit, bool is_new, bool returning, uint32_t& head)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    expr_state& ex = expr();
    int list_field = returning ? proc_header::returning : proc_header::params;
    // The kind bits are set once the unit has its heading. This decides how the entries of its
    // lists are read: with a heading, param_link::field is a real field; before it, field holds 1
    // for numeric or 0 for text, and subscript holds the number of elements.
    bool defined = (u16_at(code_at(unit), proc_header::unit_flags) & proc_header::kind_mask) != 0;
    // Walks the unit's list in step with the arguments, one entry for each.
    uint32_t entry = u24_at(code_at(unit), list_field);
    // The call that names a unit first leaves what it passes for the
    // heading to match; so does the first RETURNING list of a unit known
    // only from calls. A unit named before without parameters takes none.
    bool expecting = is_new || (returning && !defined && entry == 0);
    uint32_t expect_last = 0;
    uint32_t last = 0;
    if (get_token() != w.is)
        push_back_token();
    while (true) {
        uint32_t t = get_token();
        if (ends_list(t)) {
            push_back_token();
            break;
        }
        push_back_token();
        bool numeric = true;
        int occurs = 1;
        if (!returning) {
            ex.whole_array_used = false;
            // A field named without a subscript may stand for its whole array only while this is
            // set. It must be cleared on every way out, the failing one included, or later
            // expressions would accept whole arrays too.
            ex.whole_array_allowed = true;
            uint32_t chain = 0;
            if (compile_chain(chain, false)) {
                ex.whole_array_allowed = false;
                return false;
            }
            ex.whole_array_allowed = false;
            numeric = !ex.sum.alpha() || ex.sum.numeric();
            if (ex.whole_array_used) {
                const uint8_t* op = code_at(chain);
                // A whole array can be passed but not calculated with: the chain must be one
                // single push of the field. An array inside a larger expression gives more than
                // one op and message 141.
                if (u24_at(op, op_record::next) != 0 || op[op_record::opcode] != op_push_field) {
                    error_by_number(141);
                    skip_statement();
                    return false;
                }
                // An array of 12 elements counts as 12, any other argument as the 1 set above.
                occurs = u16_at(code_at(u24_at(op, op_args::push_field::field)), op_field::occurs);
            }
            uint32_t e = append_entry(head, last, list_entry::size);
            set_u24(code_at(e), list_entry::item, chain);
        } else {
            if (get_token() != tok_name) {
                error_by_number(13);
                skip_statement();
                return false;
            }
            char name[lex_token_size];
            std::strcpy(name, lex.token_text);
            uint32_t field = get_field(name, nullptr);
            if (!field) {
                skip_statement();
                return false;
            }
            int field_occurs = u16_at(code_at(field), op_field::occurs);
            ex.whole_array_allowed = true;
            ex.whole_array_used = false;
            uint32_t subscript = check_subscript(compile_subscript(), field_occurs);
            ex.whole_array_allowed = false;
            // A subscripted element counts as one value; only a field taken whole brings its full
            // number of elements.
            occurs = ex.whole_array_used ? field_occurs : 1;
            // These bits of the type word are nonzero for numeric fields, here and in the
            // comparison with the called unit's fields below.
            numeric = (u16_at(code_at(field), op_field::type_word) & 0x7800) != 0;
            uint32_t e = append_entry(head, last, param_link::size);
            set_u24(code_at(e), param_link::field, field);
            set_u24(code_at(e), param_link::subscript, subscript);
        }
        if (expecting) {
            // For a numeric value followed by a text array of 10 elements, the unit is left with
            // the entries 1, 1 and 0, 10 as field and subscript. The list head is written back
            // because append_entry changes only the local copy.
            uint32_t list = u24_at(code_at(unit), list_field);
            uint32_t x = append_entry(list, expect_last, param_link::size);
            set_u24(code_at(unit), list_field, list);
            set_u24(code_at(x), param_link::field, numeric ? 1 : 0);
            set_u24(code_at(x), param_link::subscript, static_cast<uint32_t>(occurs));
            continue;
        }
        // More arguments than the unit has entries.
        if (!entry) {
            error_by_number(110);
            skip_statement();
            return false;
        }
        const uint8_t* e = code_at(entry);
        bool entry_numeric;
        int entry_occurs;
        if (defined) {
            uint32_t field = u24_at(e, param_link::field);
            entry_numeric = (u16_at(code_at(field), op_field::type_word) & 0x7800) != 0;
            entry_occurs = u16_at(code_at(field), op_field::occurs);
        } else {
            entry_numeric = u24_at(e, param_link::field) != 0;
            entry_occurs = static_cast<int>(u24_at(e, param_link::subscript));
        }
        // Type is compared before the number of elements, so an argument wrong in both ways gets
        // message 57 only.
        if (numeric != entry_numeric) {
            error_by_number(57);
            skip_statement();
            return false;
        }
        if (occurs != entry_occurs) {
            error_by_number(140);
            skip_statement();
            return false;
        }
        entry = u24_at(e, param_link::next);
    }
    // Entries left over mean too few parameters. For RETURNING this is accepted: a caller may take
    // fewer values than the unit returns.
    if (!returning && entry && !expecting)
        error_by_number(110);
    return true;
}

}  // namespace

// The clauses are gathered into local offsets first and the op is emitted only after the last one,
// so a statement given up on an error leaves no op behind. The unit itself is declared before the
// clauses, since the argument lists are matched against it.
void compile_do()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    uint16_t flags = 0;
    uint32_t t = get_token();
    if (t == w.next) {
        flags |= do_next;
        t = get_token();
    } else if (t == w.local) {
        flags |= do_local;
        t = get_token();
    }
    // A reserved word is reported as one and taken for the unit's name.
    if (t != tok_name && !reserved_word_as_name(false, false)) {
        error_by_number(12);
        skip_statement();
        return;
    }
    // Has to be asked before declare_unit, after which the name always exists.
    bool is_new = !unit_exists(lex.token_text);
    uint32_t unit = declare_unit(lex.token_text, false);
    if (flags & do_next)
        give_link_slot(unit);
    uint32_t modes = 0, modes_last = 0, initial = 0, params = 0, returning = 0;
    bool seen_params = false, seen_returning = false;
    int mode_words = 0;
    // Adds a mode unless it is listed already, judged by the first 30 characters of its name. A
    // duplicate is no error and is not counted. Once INITIAL-MODE has been given no mode may
    // follow, and false tells the caller to leave the statement.
    auto add_mode = [&](const char* name) {
        if (initial) {
            error_by_number(0);
            skip_statement();
            return false;
        }
        uint32_t mode = find_mode(name);
        for (uint32_t e = modes; e; e = u24_at(code_at(e), list_entry::next))
            if (std::strncmp(text_at(u24_at(code_at(u24_at(code_at(e), list_entry::item)), mode_record::name)),
                             text_at(u24_at(code_at(mode), mode_record::name)), 30) == 0)
                return true;
        uint32_t e = append_entry(modes, modes_last, list_entry::size);
        set_u24(code_at(e), list_entry::item, mode);
        ++mode_words;
        return true;
    };
    auto after_initial = [&]() {
        if (initial) {
            error_by_number(0);
            skip_statement();
            return true;
        }
        return false;
    };
    while (true) {
        t = get_token();
        if (is_statement_word(t))
            break;
        if (t == w.sub_screen) {
            if (after_initial())
                return;
            flags |= do_sub_screen;
        } else if (t == w.parameters || t == w.returning) {
            bool ret = t == w.returning;
            // Each of the two lists may appear once, in either order.
            bool& seen = ret ? seen_returning : seen_params;
            if (seen) {
                error_by_number(41);
                skip_statement();
                return;
            }
            seen = true;
            if (!compile_call_args(unit, is_new, ret, ret ? returning : params))
                return;
        } else if (t == w.prev || t == w.previous) {
            if (!add_mode("prev"))
                return;
        } else if (t == w.search) {
            // Stands for five modes. After PREV, which has listed prev already, it adds just the
            // other four, and mode_words becomes 5.
            for (const char* m : {"find", "next", "prev", "next-scr", "prev-scr"})
                if (!add_mode(m))
                    return;
        } else if (t == w.show) {
            if (after_initial())
                return;
            flags |= do_show;
            // SHOW is kept twice, as a flag and as a mode of the list, because the flag may be
            // withdrawn once all modes are known.
            if (!add_mode("~-show"))
                return;
        } else if (t == w.once || t == w.same) {
            if (after_initial())
                return;
            flags |= t == w.once ? do_once : do_same;
        } else if (t == w.initial_mode) {
            if (initial) {
                error_by_number(41);
                skip_statement();
                return;
            }
            if (get_token() != w.is)
                push_back_token();
            // Whatever token comes next is taken as the name of the mode, reserved or not.
            get_token();
            initial = alloc_code(list_entry::size);
            set_u24(code_at(initial), list_entry::item, find_mode(lex.token_text));
        } else if (t == tok_name || t > tok_raw) {
            if (!add_mode(lex.token_text))
                return;
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
    const uint8_t* rec = code_at(unit);
    bool defined = (u16_at(rec, proc_header::unit_flags) & proc_header::kind_mask) != 0;
    // Left-out PARAMETERS can be checked only against a unit that has its heading; one known from
    // calls alone is passed over.
    if (!seen_params && defined && u24_at(rec, proc_header::params))
        error_by_number(110);
    // The flag holds only when SHOW is the single mode. With SHOW and one other mode the count is
    // 2 and the flag goes, while the mode stays in the list.
    if (mode_words > 1)
        flags &= ~do_show;
    // Only a warning: the modes are still stored in the op.
    if (u16_at(rec, proc_header::link_slot) && !(flags & do_local) && (modes || initial))
        comp_warning("Cannot pass screen modes to shared library routines", "");
    emit_debug_op(w.do_);
    bool with_args = seen_params || seen_returning;
    uint32_t op = emit_op(with_args ? op_do_args : op_do);
    uint8_t* o = code_at(op);
    set_u24(o, op_args::do_unit::unit, unit);
    set_u16(o, op_args::do_unit::flags, flags);
    set_u24(o, op_args::do_unit::modes, modes);
    set_u24(o, op_args::do_unit::initial_mode, initial);
    // The two list places belong to op_do_args; the plain op_do is written without them.
    if (with_args) {
        set_u24(o, op_args::do_unit::params, params);
        set_u24(o, op_args::do_unit::returning, returning);
    }
    // DO ... SAME may insert, update and delete the called screen's records.
    if ((flags & do_same) && !defined)
        set_u16(code_at(unit), proc_header::screen_flags, u16_at(code_at(unit), proc_header::screen_flags) | 0x4000);
    else if ((flags & do_same) && u24_at(code_at(unit), proc_header::primary_object))
        add_object_usage(u24_at(code_at(unit), proc_header::primary_object),
                         usage::written | usage::deleted | usage::updated);
}

// One routine for all three kinds, which differ in their op and in the clauses they accept. The op
// is emitted first and points to a block; flags and lists are collected in locals and stored in
// the block at the end.
void compile_run_program()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    // Read before accept_token moves on, since the kind and the debug op both depend on it.
    uint32_t word = lex.token_code;
    accept_token();
    // Single bits, so that the table below can name several kinds at once: 7 allows all three.
    enum { is_command = 1, is_call = 2, is_query = 4 };
    // Any word other than the three tested counts as a query, which covers its synonyms.
    int kind = word == w.command ? is_command : (word == w.call || word == w.spl) ? is_call : is_query;
    uint32_t block = alloc_code(17);
    emit_debug_op(word);
    uint32_t op = emit_op(kind == is_command ? op_command : kind == is_call ? op_call : op_query);
    set_u24(code_at(op), op_args::run_program::block, block);
    uint32_t chain = 0;
    if (compile_chain(chain, false))
        return;
    // A numeric expression cannot name a program. The message does not stop the statement, so its
    // clauses are still compiled.
    if (expr().sum.numeric())
        error_by_number(51);
    set_u24(code_at(block), run_block::program, chain);
    // One flag clause: its word, the bit it sets, the kinds that may have it, and the flags that
    // must not be set already.
    struct run_clause {
        uint32_t word_codes::*word;
        uint16_t flag;
        int allowed;
        uint16_t conflicts;
    };
    // Conflicts are entered on both sides, so the order of the clauses does not matter. WAIT
    // (0x0200) followed by BATCH fails on 0x0201, and BATCH (0x0010) followed by WAIT fails on
    // 0x0011. A new clause needs its bit added to the masks of the clauses it excludes. No mask
    // holds its own bit, so a repeated clause is accepted.
    static const run_clause clauses[] = {
        {&word_codes::no_wait, 0x0001, 7, 0x0210},    {&word_codes::background, 0x0001, 7, 0x0210},
        {&word_codes::spool, 0x0002, is_query, 0},    {&word_codes::pause, 0x0004, is_command, 0x0060},
        {&word_codes::no_pause, 0x0008, is_query, 0}, {&word_codes::batch, 0x0010, 7, 0x0201},
        {&word_codes::no_refresh, 0x0020, is_command, 0x0004},
        {&word_codes::no_xterm, 0x0040, is_command, 0x0004},
        {&word_codes::leave_files_open, 0x0080, is_call, 0},
        {&word_codes::external, 0x0100, is_call | is_command, 0},
        {&word_codes::wait, 0x0200, 7, 0x0011},
    };
    uint16_t flags = 0;
    bool seen_returning = false;
    uint32_t params = 0, params_last = 0, returning = 0, returning_last = 0;
    while (true) {
        uint32_t t = get_token();
        // PAUSE directly after a COMMAND's clauses is its clause.
        if (is_statement_word(t) && !(kind == is_command && t == w.pause))
            break;
        const run_clause* rc = nullptr;
        for (const run_clause& c : clauses)
            if (w.*c.word == t)
                rc = &c;
        if (rc) {
            // PAUSE is also a statement word, and such a word stays the current token until it is
            // accepted; without this the loop would meet it again.
            if (t == w.pause)
                accept_token();
            // NO-WAIT, BACKGROUND and BATCH make up 0x0011. None of them goes with RETURNING; this
            // catches them after it, and the RETURNING branch catches them before it.
            if (!(rc->allowed & kind) || (flags & rc->conflicts) ||
                (seen_returning && (rc->flag & 0x0011)))
                error_by_number(41);
            flags |= rc->flag;
        } else if (t == w.parameters) {
            if (get_token() != w.is)
                push_back_token();
            // Values of any type are passed as their text, a whole array
            // element by element.
            while (!ends_list(get_token())) {
                push_back_token();
                uint32_t item = 0;
                expr_state& ex = expr();
                ex.whole_array_used = false;
                ex.whole_array_allowed = true;
                const bool failed = compile_chain(item, false);
                ex.whole_array_allowed = false;
                if (failed)
                    return;
                // The same rule as for DO: a whole array has to be the only op of its chain.
                if (ex.whole_array_used &&
                    (u24_at(code_at(item), op_record::next) != 0 || code_at(item)[op_record::opcode] != op_push_field)) {
                    error_by_number(141);
                    skip_statement();
                    return;
                }
                uint32_t e = append_entry(params, params_last, list_entry::size);
                set_u24(code_at(e), list_entry::item, item);
            }
            // The word that ended the list is a clause or a statement of its own, so the main loop
            // must read it again.
            push_back_token();
        } else if (t == w.home) {
            if (get_token() != w.is)
                push_back_token();
            uint32_t home = 0;
            if (compile_chain(home, false))
                return;
            if (expr().sum.numeric())
                error_by_number(51);
            set_u24(code_at(block), run_block::home, home);
        } else if (t == w.returning) {
            if (kind != is_call || seen_returning || (flags & 0x0011))
                error_by_number(41);
            seen_returning = true;
            if (get_token() != w.is)
                push_back_token();
            // The list has no closing word; the first token that is not a name ends it and is
            // pushed back.
            while (get_token() == tok_name) {
                char name[lex_token_size];
                std::strcpy(name, lex.token_text);
                uint32_t field = get_field(name, nullptr);
                if (!field) {
                    skip_statement();
                    return;
                }
                // A whole array takes one returned value per element.
                expr().whole_array_allowed = true;
                uint32_t subscript = check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
                expr().whole_array_allowed = false;
                uint32_t e = append_entry(returning, returning_last, param_link::size);
                set_u24(code_at(e), param_link::field, field);
                set_u24(code_at(e), param_link::subscript, subscript);
            }
            push_back_token();
        } else if (t == w.maximum_parameters || t == w.max_parameters || t == w.max_params) {
            if (get_token() != w.is)
                push_back_token();
            uint32_t operand = 0;
            if (compile_num_operand(operand, 999) == 0)
                set_u24(code_at(block), run_block::max_params, operand);
        } else if (t == w.on) {
            // Its statements follow the op; the statement ends with them.
            compile_on_error(op, true, 0, op_args::run_program::error_end);
            // Leaves the loop but not the routine, as the flags and lists gathered so far still
            // have to go into the block.
            break;
        } else {
            error_by_number(5);
            skip_statement();
            break;
        }
    }
    // LEAVE-FILES-OPEN overrides EXTERNAL in either order, which is why this waits until all
    // clauses are read.
    if (flags & 0x0080)
        flags &= ~0x0100;
    // A CALL that does not leave the files open gives up the locks known to the compiler.
    if (kind == is_call && !(flags & 0x0080))
        clear_object_locks();
    uint8_t* b = code_at(block);
    set_u16(b, run_block::flags, flags);
    set_u24(b, run_block::params, params);
    set_u24(b, run_block::returning, returning);
}

// Emits the op first and adds the status only if something other than a new statement follows, so
// a plain EXIT keeps no status.
void compile_exit()
{
    program().flow_ended = true;
    accept_token();
    emit_debug_op(words().exit);
    uint32_t op = emit_op(op_exit);
    // Only a look ahead: the token goes back for the operand, or for the next statement.
    uint32_t t = get_token();
    push_back_token();
    if (!is_statement_word(t)) {
        uint32_t operand = 0;
        if (compile_num_operand(operand, -1) == 0) {
            if (operand == 0) {
                // An explicit 0 stays distinguishable from no status.
                static const uint8_t zero[2] = {0, 0};
                // The literal gets an expression level of its own, so that it does not join the
                // ops of the statement. The operand becomes the offset of that op with
                // operand_expr_bit set, which is never 0. The offset has to be taken before the
                // level is popped.
                push_expr_level();
                uint32_t lit = emit_op(op_push_literal);
                set_u24(code_at(lit), op_args::push_literal::value, save_bytes(zero, 2));
                set_u16(code_at(lit), op_args::push_literal::type_word, 0x2020);
                operand = current_level().first_op | operand_expr_bit;
                pop_expr_level();
            }
            set_u24(code_at(op), op_args::exit_op::status, operand);
        }
    }
    settle_lock_scope(1);
}

// New records go to the front of the list, numbered by how many were there before. After three
// libraries the list reads 2, 1, 0, so a number gives the order of the LINK statements and not the
// place in the list.
uint32_t add_link_library(const char* name)
{
    max_opt_ver(6);
    uint8_t* header = code_at(0);
    uint16_t count = 0;
    for (uint32_t r = u24_at(header, op_table_header::first_link); r; r = u24_at(code_at(r), link_record::next)) {
        // Names are compared exactly, letter case included; a name already listed returns its
        // record and adds nothing.
        if (!std::strcmp(text_at(u24_at(code_at(r), link_record::name)), name))
            return r;
        ++count;
    }
    uint32_t rec = alloc_code(8);
    // The old head has to be taken before the header is pointed at the new record.
    set_u24(code_at(rec), link_record::next, u24_at(code_at(0), op_table_header::first_link));
    set_u16(code_at(rec), link_record::number, count);
    set_u24(code_at(rec), link_record::name, save_string(name));
    set_u24(code_at(0), op_table_header::first_link, rec);
    return rec;
}

// Takes any number of quoted names after an optional TO, up to the next statement word.
void compile_link()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    if (get_token() != w.to)
        push_back_token();
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            return;
        if (t != tok_alpha) {
            // Only the wrong token is dropped; the names after it are still added.
            error_by_number(8);
            continue;
        }
        // Paths use '/'; the extension is the table's own.
        std::string name(lex.token_text);
        for (char& c : name)
            if (c == '\\')
                c = '/';
        // A dot counts as the start of an extension only when it comes after the last slash:
        // lib/tools.x becomes lib/tools, while lib.1/tools stays whole. Because this is done
        // before the list is searched, spellings that differ only in slashes or extension share
        // one record.
        size_t slash = name.find_last_of('/');
        size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            name.erase(dot);
        add_link_library(name.c_str());
    }
}

void compile_version_number()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    // Read raw, so that a number with several dots such as 1.2.3 can arrive as one piece of text.
    uint32_t t = get_raw_token();
    if (t == w.is)
        t = get_raw_token();
    if (t != tok_raw && t != tok_alpha && t != tok_number) {
        error_by_number(138);
        skip_statement();
        return;
    }
    // Unquoted text with anything but digits and dots draws a warning and is stored all the same;
    // quoted text is not checked.
    if (t == tok_raw && std::strspn(lex.token_text, "0123456789.") != std::strlen(lex.token_text))
        warning_by_number(138);
    uint32_t rec = alloc_code(9);
    set_u24(code_at(rec), version_record::text, save_string(lex.token_text));
    std::string source = lex.source_name;
    // The size test keeps a lone quote, which is both first and last character, from being cut to
    // a negative length.
    if (source.size() >= 2 && source.front() == '"' && source.back() == '"')
        source = source.substr(1, source.size() - 2);
    set_u24(code_at(rec), version_record::source, save_string(source.c_str()));
    uint8_t* header = code_at(0);
    // Added at the end, so the records stay in source order, unlike the LINK list.
    uint32_t last = 0;
    for (uint32_t r = u24_at(header, op_table_header::version_record); r; r = u24_at(code_at(r), version_record::next))
        last = r;
    if (last)
        set_u24(code_at(last), version_record::next, rec);
    else
        set_u24(code_at(0), op_table_header::version_record, rec);
}

}  // namespace quo
