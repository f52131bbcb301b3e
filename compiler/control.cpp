// IF, WHILE, REPEAT, FOR, SWITCH and EXTRACT.
#include "compiler/control.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/keys.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/set.h"
#include "compiler/words.h"

namespace quo {

namespace {

// A unit heading ends a list of statements too, whatever the end words asked for. When an END is
// forgotten, the nested blocks stop there and report it, and the next unit is not read as part of
// the statement.
bool is_end(uint32_t t, std::initializer_list<uint32_t> ends)
{
    if (is_unit_heading(t))
        return true;
    for (uint32_t e : ends)
        if (t == e)
            return true;
    return false;
}

// Statements into the current chain until an end word; the word stays current.
uint32_t compile_inline(std::initializer_list<uint32_t> ends)
{
    // The end word is left unaccepted, so a caller may test the returned code or, like end_block,
    // call get_token and meet the same word again. Whoever closes the statement has to accept it.
    uint32_t t;
    while (!is_end(t = get_token(), ends))
        compile_statement();
    return t;
}

// A block at a level of its own; its chain.
uint32_t compile_block(std::initializer_list<uint32_t> ends)
{
    // The new level gives the statements a chain of their own instead of adding them to the
    // enclosing one. Its head has to be read before the pop, which brings back the outer level.
    // flow_ended is cleared because a statement that ended the flow inside the block says nothing
    // about what follows the loop.
    push_expr_level();
    compile_inline(ends);
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    program().flow_ended = false;
    return chain;
}

void optional_word(uint32_t word)
{
    if (get_token() == word)
        accept_token();
    else
        push_back_token();
}

uint32_t last_op() { return current_level().last_op; }

// Jump ops of one statement, linked through their targets until the end.
void add_jump(uint32_t& jumps)
{
    // The target field of an unresolved jump holds the previous jump, and 0 marks the first one.
    // With jumps at 100 and then 140, op 100 holds 0, op 140 holds 100 and jumps is 140.
    uint32_t j = emit_op(op_jump);
    set_u24(code_at(j), op_args::jump::target, jumps);
    jumps = j;
}

void resolve_jumps(uint32_t jumps, uint32_t target)
{
    // The link to the next jump sits in the field being filled, so it is read before the target
    // overwrites it. For the list 140, 100 and the target 180, both ops end up holding 180, and
    // the loop stops at the 0 that op 100 held.
    while (jumps) {
        uint32_t next = u24_at(code_at(jumps), op_args::jump::target);
        set_u24(code_at(jumps), op_args::jump::target, target);
        jumps = next;
    }
}

// The branches lie one after another in the enclosing chain, and a jump closes each branch that
// another one follows. A target is the last op emitted so far, the one ahead of the place to go on
// from, because the op at that place does not exist yet. IF, ELSE-IF, ELSE gives two jumps: the
// first op_if skips to jump 1, the second to jump 2, and both jumps are resolved to the last op of
// the ELSE branch.
void compile_if()
{
    const word_codes& w = words();
    program_state& ps = program();
    enter_conditional();
    uint32_t saved_accepts = ps.accept_chain;
    uint32_t jumps = 0;
    uint32_t last_if = 0;
    uint32_t t = lexer().token_code;
    while (t == w.if_ || t == w.else_if) {
        accept_token();
        // From the second pass on there is a branch to close. Its jump must be added first, since
        // last_op then names that jump and a false condition passes over it into this branch.
        if (last_if) {
            add_jump(jumps);
            set_u24(code_at(last_if), op_args::if_op::skip_to, last_op());
        }
        emit_debug_op(t);
        uint32_t op = emit_op(op_if);
        uint32_t chain = 0;
        compile_chain(chain, true);
        set_u24(code_at(op), op_args::if_op::condition, chain);
        optional_word(w.then);
        push_lock_scope();
        t = compile_inline({w.else_if, w.else_, w.end, w.end_if});
        pop_lock_scope();
        ps.flow_ended = false;
        // The next branch starts from the fields accepted before the IF, because what this branch
        // accepts has not been accepted when another branch runs.
        ps.accept_chain = saved_accepts;
        last_if = op;
    }
    if (t == w.else_) {
        add_jump(jumps);
        set_u24(code_at(last_if), op_args::if_op::skip_to, last_op());
        emit_debug_op(t);
        push_lock_scope();
        accept_token();
        t = compile_inline({w.end, w.end_if});
        pop_lock_scope();
        ps.flow_ended = false;
    } else {
        // With no ELSE the last branch needs no jump: it runs on into what follows, and a false
        // condition goes on from the same place.
        set_u24(code_at(last_if), op_args::if_op::skip_to, last_op());
    }
    if (t != w.end && t != w.end_if) {
        comp_error("END-IF missing", "");
    } else {
        accept_token();
        resolve_jumps(jumps, last_op());
        emit_debug_op(w.end_if);
    }
    --ps.cond_depth;
    settle_lock_scope(0);
    ps.accept_chain = saved_accepts;
}

// Plain END closes a block as well as the block's own word. Anything else is reported but left
// unaccepted, so a heading that cut the block short is still there to be read.
void end_block(uint32_t end_word, const char* missing)
{
    uint32_t t = get_token();
    if (t == words().end || t == end_word)
        accept_token();
    else
        comp_error(missing, "");
}

// A loop raises the conditional and loop depths and keeps the accepted
// fields of before the loop; the statement word is accepted and marked.
struct loop_scope {
    uint32_t saved_accepts;
    explicit loop_scope(uint32_t word)
    {
        program_state& ps = program();
        enter_conditional();
        ++ps.loop_depth;
        saved_accepts = ps.accept_chain;
        accept_token();
        emit_debug_op(word);
    }
    // Runs when the compile function returns, after its end word and last debug op, so the whole
    // statement is compiled at the raised depths.
    ~loop_scope()
    {
        program_state& ps = program();
        --ps.cond_depth;
        --ps.loop_depth;
        ps.accept_chain = saved_accepts;
    }
};

// The op is emitted before its parts are compiled, and their offsets are filled in afterwards. The
// body hangs from op_while as a chain of its own and does not follow it in the enclosing chain.
void compile_while()
{
    const word_codes& w = words();
    loop_scope scope(w.while_);
    uint32_t op = emit_op(op_while);
    uint32_t chain = 0;
    compile_chain(chain, true);
    set_u24(code_at(op), op_args::while_op::condition, chain);
    optional_word(w.detail);
    uint32_t body = compile_block({w.end, w.end_while});
    set_u24(code_at(op), op_args::while_op::body, body);
    end_block(w.end_while, "END-WHILE missing");
    emit_debug_op(w.end_while);
}

// The statements before and after UNTIL become two chains on either side of the condition. With
// nothing after the condition, the second block ends at once at the END.
void compile_repeat()
{
    const word_codes& w = words();
    loop_scope scope(w.repeat);
    uint32_t op = emit_op(op_repeat);
    set_u24(code_at(op), op_args::repeat_op::before, compile_block({w.end, w.end_repeat, w.until}));
    program().accept_chain = scope.saved_accepts;
    if (get_token() == w.until) {
        accept_token();
        emit_debug_op(w.until);
        uint32_t chain = 0;
        compile_chain(chain, true);
        set_u24(code_at(op), op_args::repeat_op::condition, chain);
        optional_word(w.detail);
        set_u24(code_at(op), op_args::repeat_op::after, compile_block({w.end, w.end_repeat}));
    } else {
        comp_error("UNTIL missing", "");
    }
    end_block(w.end_repeat, "END-REPEAT missing");
    emit_debug_op(w.end_repeat);
}

// op 10 of the FOR's loop field, as the initial assignment names it.
void emit_loop_field(uint32_t assign)
{
    const uint8_t* a = code_at(assign);
    uint32_t field = u24_at(a, op_args::assign::field);
    uint32_t op = emit_op(op_push_field);
    uint8_t* rec = code_at(op);
    // Object and subscript come from the assignment, so a subscripted loop field is read at the
    // element that the assignment sets. The type word comes from the field's own record, without
    // its top bit.
    set_u24(rec, op_args::push_field::object, u24_at(code_at(assign), op_args::assign::object));
    set_u16(rec, op_args::push_field::type_word, u16_at(code_at(field), op_field::type_word) & 0x7FFF);
    set_u24(rec, op_args::push_field::field, field);
    set_u24(rec, op_args::push_field::subscript, u24_at(code_at(assign), op_args::assign::subscript));
}

void compile_for()
{
    const word_codes& w = words();
    program_state& ps = program();
    uint32_t assign = compile_set(1);
    if (!assign)
        return;
    bool down = false;
    uint32_t t = get_token();
    if (t == w.down) {
        down = true;
        t = get_token();
    }
    if (t != w.to) {
        error_by_number(0);
        skip_statement();
        return;
    }
    emit_debug_op(w.while_);
    uint32_t loop = emit_op(op_while);

    // The condition chain is loop field, limit, compare. The limit is not put aside beforehand; it
    // is worked out as part of the test.
    push_expr_level();
    emit_loop_field(assign);
    bool ok = compile_expression() == 0;
    if (ok && expr().sum.alpha()) {
        error_by_number(23);
        ok = false;
    }
    ok = ok && finish_expression() == 0;
    if (ok) {
        uint32_t cmp = emit_op(op_compare);
        set_u16(code_at(cmp), op_args::compare::code, down ? cmp_equal | cmp_greater : cmp_equal | cmp_less);
    }
    // The level is popped even after an error, so that the levels are balanced before the return.
    set_u24(code_at(loop), op_args::while_op::condition, current_level().first_op);
    pop_expr_level();
    if (!ok)
        return;

    push_expr_level();
    emit_loop_field(assign);
    uint32_t step = 0;
    ok = push_operator(down ? w.minus : w.plus) == 0 && push_operator(w.lparen) == 0;
    if (ok) {
        if (get_token() == w.step) {
            reset_summary();
            ok = compile_operand_or_end(emode_value) == 0;
            if (ok && expr().sum.alpha()) {
                error_by_number(23);
                ok = false;
            }
        } else {
            push_back_token();
            emit_number_literal(1, 0x2020);
        }
    }
    ok = ok && push_operator(w.rparen) == 0;
    step = current_level().first_op;
    ok = ok && finish_expression() == 0;
    pop_expr_level();
    if (!ok)
        return;

    optional_word(w.detail);
    // The depths are raised only here, once the header has compiled, so the returns above have
    // nothing to undo.
    enter_conditional();
    ++ps.loop_depth;
    uint32_t saved_accepts = ps.accept_chain;
    uint32_t body = compile_block({w.end, w.end_for});

    // The increment is compiled after the body but kept apart from it, in the loop's step chain.
    // It takes its target from the initial assignment, sharing the subscript chain; only the value
    // differs.
    push_expr_level();
    emit_debug_op(w.set);
    uint32_t inc = emit_op(op_assign);
    uint8_t* rec = code_at(inc);
    const uint8_t* a = code_at(assign);
    set_u24(rec, op_args::assign::field, u24_at(a, op_args::assign::field));
    set_u24(rec, op_args::assign::subscript, u24_at(a, op_args::assign::subscript));
    set_u24(rec, op_args::assign::object, u24_at(a, op_args::assign::object));
    set_u24(rec, op_args::assign::value, step);
    set_u24(code_at(loop), op_args::while_op::step, current_level().first_op);
    pop_expr_level();
    set_u24(code_at(loop), op_args::while_op::body, body);

    end_block(w.end_for, "END-FOR missing");
    --ps.cond_depth;
    --ps.loop_depth;
    ps.flow_ended = false;
    ps.accept_chain = saved_accepts;
    emit_debug_op(w.end_for);
}

// Collects values up to the first clause or statement word, which is pushed back. A value of the
// wrong kind gets message 103 but is still added, so the rest of the list is checked in the same
// pass.
void compile_case_values(uint32_t case_op, bool alpha_switch)
{
    lexer_state& lex = lexer();
    while (true) {
        uint32_t t = get_token();
        if (is_clause_word(t) || is_statement_word(t)) {
            push_back_token();
            return;
        }
        uint32_t value = 0;
        uint16_t tw = 0;
        int32_t mode = 0;
        if (t == tok_number || t == tok_date || t == tok_time) {
            if (alpha_switch)
                error_by_number(103);
            tw = static_cast<uint16_t>((lex.type_word & ~0x5000) | tw_integer);
            value = save_number_literal(lex.value, tw);
        } else if (t == tok_alpha) {
            if (!alpha_switch)
                error_by_number(103);
            tw = lex.type_word;
            value = save_bytes(lex.token_text, lex.type_word);
        } else if (t != tok_eof && find_mode_value(lex.token_text, mode)) {
            // A named mode value is stored as its number in four bytes, highest first. It counts
            // as numeric and so does not fit an alpha SWITCH.
            if (alpha_switch)
                error_by_number(103);
            uint8_t stored[4];
            put_be32(stored, mode);
            tw = mode == -1 ? 0x2500 : 0x2100;
            value = save_bytes(stored, 4);
        } else {
            error_by_number(47);
            continue;
        }
        // The 8 bytes are two 3-byte offsets and a 2-byte type word. The entry goes in at the
        // head, so CASE 1 2 3 is stored as 3, 2, 1.
        uint32_t entry = alloc_code(8);
        set_u24(code_at(entry), case_value::next, u24_at(code_at(case_op), op_args::case_op::values));
        set_u24(code_at(entry), case_value::value, value);
        set_u16(code_at(entry), case_value::type_word, tw);
        set_u24(code_at(case_op), op_args::case_op::values, entry);
    }
}

// op_switch points at the first op_case and an op_case at the next one, which makes a list of
// tests beside the chain. The branches themselves lie inline and are closed by jumps as in
// compile_if.
void compile_switch()
{
    const word_codes& w = words();
    program_state& ps = program();
    accept_token();
    optional_word(w.on);
    uint16_t flags = 0;
    uint32_t t = get_token();
    if (t == w.ascii)
        flags = cmp_ascii;
    else if (t == w.collate)
        flags = cmp_collate;
    else
        push_back_token();
    enter_conditional();
    uint32_t saved_accepts = ps.accept_chain;
    emit_debug_op(w.switch_);
    uint32_t op = emit_op(op_switch);
    set_u16(code_at(op), op_args::switch_op::flags, flags);
    uint32_t chain = 0;
    compile_chain(chain, false);
    set_u24(code_at(op), op_args::switch_op::expression, chain);
    // A copy, because the branches compile expressions of their own. The length decides which
    // values a CASE may have: above 0 the SWITCH is alpha.
    const expr_summary sum = expr().sum;
    if (sum.numeric() && sum.alpha())
        error_by_number(23);
    bool alpha = sum.length > 0;
    uint32_t jumps = 0;
    uint32_t prev_case = 0;
    t = get_token();
    while (t == w.case_) {
        accept_token();
        if (prev_case)
            add_jump(jumps);
        optional_word(w.of);
        emit_debug_op(w.case_);
        uint32_t c = emit_op(op_case);
        set_u24(code_at(prev_case ? prev_case : op), prev_case ? op_args::case_op::next_case : op_args::switch_op::first_case, c);
        // Puts back the summary of the SWITCH expression, which statements of the previous branch
        // may have replaced, before the values are compiled.
        expr().sum = sum;
        compile_case_values(c, alpha);
        push_lock_scope();
        t = compile_inline({w.case_, w.else_, w.end, w.end_switch});
        pop_lock_scope();
        ps.flow_ended = false;
        ps.accept_chain = saved_accepts;
        prev_case = c;
    }
    if (t == w.else_) {
        add_jump(jumps);
        // Here jumps stands for the jump just added, not for the list: no match goes on after that
        // op, at the ELSE branch. Resolving the list later changes where the jump leads, but not
        // the op that no_match names.
        set_u24(code_at(op), op_args::switch_op::no_match, jumps);
        emit_debug_op(w.else_);
        push_lock_scope();
        accept_token();
        t = compile_inline({w.end, w.end_switch});
        ps.flow_ended = false;
        pop_lock_scope();
        ps.accept_chain = saved_accepts;
    } else {
        // Gives no_match an op of its own to name. Without it, a SWITCH with no CASE would have
        // its own op as the last one and point at itself.
        emit_op(op_placeholder);
        set_u24(code_at(op), op_args::switch_op::no_match, last_op());
    }
    if (t != w.end && t != w.end_switch) {
        comp_error("END-SWITCH missing", "");
        --ps.cond_depth;
        settle_lock_scope(0);
        return;
    }
    accept_token();
    resolve_jumps(jumps, last_op());
    emit_debug_op(w.end_switch);
    --ps.cond_depth;
    settle_lock_scope(0);
}

// EXTRACT: the head with the object and its clauses, then DETAIL, BEFORE
// and AFTER sections.
uint32_t compile_extract_section(uint32_t word)
{
    const word_codes& w = words();
    // Works like compile_block, but the section also ends at a word that starts another one, and
    // its debug op is emitted inside the level so that it belongs to the section's chain.
    push_expr_level();
    emit_debug_op(word);
    compile_inline({w.end, w.end_extract, w.before, w.after, w.detail});
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    program().flow_ended = false;
    return chain;
}

// The key fields of an object's index, in key order.
std::vector<uint32_t> index_fields(uint32_t object, int index)
{
    std::vector<uint32_t> out;
    for (uint32_t k = u24_at(code_at(object), op_object::first_key); k; k = u24_at(code_at(k), op_key::next)) {
        if (code_at(k)[op_key::index_number] != index)
            continue;
        for (uint32_t p = u24_at(code_at(k), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next))
            out.push_back(u24_at(code_at(p), op_key_field::field));
    }
    return out;
}

void compile_break_group(uint32_t block, uint32_t key)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t word = lex.token_code;
    bool before = word == w.before;
    uint32_t object = u24_at(code_at(key), key_ref::object);
    std::vector<uint32_t> keys = index_fields(object, code_at(key)[key_ref::index_number]);
    uint32_t group = alloc_code(9);
    int list = before ? extract_block::before : extract_block::after;
    uint32_t last = 0;
    // Groups are added at the tail and keep the order of the source, while the fields of a group
    // go in at the head and end up reversed.
    for (uint32_t g = u24_at(code_at(block), list); g; g = u24_at(code_at(g), break_group::next))
        last = g;
    set_u24(code_at(last ? last : block), last ? break_group::next : list, group);
    accept_token();
    bool check = !keys.empty();
    std::vector<uint32_t> named;
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        // These words may stand anywhere among the fields. They turn off the warning about key
        // order, not the error for a field outside the object.
        if (t == w.no_warning || t == w.no_title || t == w.no_warnings) {
            check = false;
            continue;
        }
        uint32_t field = t == tok_name ? get_field(lex.token_text, nullptr) : 0;
        if (!field) {
            error_by_number(13);
            skip_statement();
            break;
        }
        uint32_t entry = alloc_code(list_entry::size);
        set_u24(code_at(entry), list_entry::next, u24_at(code_at(group), break_group::fields));
        set_u24(code_at(entry), list_entry::item, field);
        set_u24(code_at(group), break_group::fields, entry);
        if (named.size() < 16)
            named.push_back(field);
        if (!fld_in_object(field, object))
            comp_error("Field not contained in EXTRACTed object", lex.token_text);
    }
    if (check) {
        // Break fields must lead the key: walk the key parts while they are named.
        for (uint32_t k : keys) {
            // Parts that were named are struck out with 0, in whatever order they were named, and
            // the first part not named ends the walk. With the key A, B, C, naming B and A strikes
            // out both; naming A and C strikes out A, stops at B and leaves C for the warning.
            auto it = std::find(named.begin(), named.end(), k);
            if (it == named.end())
                break;
            *it = 0;
        }
        for (uint32_t f : named)
            if (f)
                comp_warning("Field is not a leading key field",
                             reinterpret_cast<const char*>(code_at(u24_at(code_at(f), op_field::name))));
    }
    set_u24(code_at(group), break_group::chain, compile_extract_section(word));
}

// Reads the head clause by clause into a block of 18 bytes, six 3-byte offsets for the key, the
// BEFORE and AFTER lists, DETAIL, FINISH and WHEN, and then the sections. Clauses may come in any
// order, so ALL and KEY both test for the other, and the direction is settled after the last
// clause.
void compile_extract()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    program_state& ps = program();
    enter_conditional();
    ++ps.loop_depth;
    ++ps.extract_depth;
    uint32_t saved_accepts = ps.accept_chain;
    accept_token();
    uint32_t block = alloc_code(18);
    emit_debug_op(w.extract);
    uint32_t op = emit_op(op_extract);
    set_u24(code_at(op), op_args::one_record::record, block);
    // Undoes the raised depths and puts back the accepted fields. A return added below has to go
    // through it too.
    auto leave = [&] {
        --ps.cond_depth;
        --ps.loop_depth;
        --ps.extract_depth;
        ps.accept_chain = saved_accepts;
    };
    key_clauses k;
    k.ref = alloc_code(key_ref::size);
    uint32_t key = k.ref;
    set_u24(code_at(block), extract_block::key, key);
    init_key_ref(key);
    if (get_token() != tok_name) {
        error_by_number(11);
        skip_statement();
        return leave();
    }
    uint32_t object = find_or_load_object(lex.token_text);
    if (!object) {
        skip_statement();
        return leave();
    }
    set_u24(code_at(key), key_ref::object, object);
    note_object_lock(object, 0);
    char type = static_cast<char>(code_at(object)[op_object::file_type]);
    bool all = false;
    auto values = [key] { return u24_at(code_at(key), key_ref::values) != 0; };
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        if (t == w.next) {
            compile_next_prev(k);
        } else if (t == w.previous || t == w.prev) {
            if (type == 'I' || type == 'D')
                warning_by_number(122);
            compile_next_prev(k);
        } else if (t == w.key) {
            if (all)
                error_by_number(41);
            if (compile_key_is(k) < 0)
                return leave();
        } else if (t == w.index || t == w.on) {
            // compile_on_index is entered with ON already taken but INDEX still to be read.
            if (t == w.index)
                push_back_token();
            compile_on_index(k);
        } else if (t == w.all) {
            all = true;
            if (values())
                error_by_number(41);
        } else if (t == w.finish || t == w.finished || t == w.when || t == w.where) {
            bool finish = t == w.finish || t == w.finished;
            if (finish) {
                uint32_t next = get_token();
                if (next != w.when && next != w.where)
                    push_back_token();
            }
            int slot = finish ? extract_block::finish : extract_block::when;
            // A second FINISH ends the head. A second WHEN is reported but still compiled, so that
            // its condition is consumed and the clauses after it can be read.
            if (u24_at(code_at(block), slot)) {
                error_by_number(41);
                if (finish) {
                    skip_statement();
                    break;
                }
            }
            uint32_t chain = 0;
            if (compile_chain(chain, true) == 0)
                set_u24(code_at(block), slot, chain);
        } else if (t == w.lock) {
            set_u16(code_at(key), key_ref::flags, u16_at(code_at(key), key_ref::flags) | key_ref::key_lock);
            add_object_usage(object, usage::read_locked);
            if (type != 'I' && type != 'M' && type != 'S')
                error_by_number(50);
            note_object_lock(object, 1);
        } else {
            error_by_number(5);
            skip_statement();
            break;
        }
    }
    uint16_t flags = u16_at(code_at(key), key_ref::flags);
    if ((flags & (key_ref::key_same | key_ref::key_different)) && !values())
        comp_warning("No starting key given", "");
    // Without a direction NEXT is assumed. The flags are stored ahead of check_same_diff so that
    // the key holds the direction by then; key_lookup is added only after that check.
    if (!(flags & (key_ref::key_next | key_ref::key_previous)))
        flags |= key_ref::key_next;
    set_u16(code_at(key), key_ref::flags, flags);
    check_same_diff(k);
    set_u16(code_at(key), key_ref::flags, u16_at(code_at(key), key_ref::flags) | key_ref::key_lookup);
    bool seen_detail = false;
    while (true) {
        uint32_t t = get_token();
        if (t == w.end || t == w.end_extract || is_unit_heading(t))
            break;
        if (t == w.before || t == w.after) {
            compile_break_group(block, key);
        } else {
            // Statements right after the head form the DETAIL section even without the word. A
            // section stops at DETAIL, so a second one comes back to this loop and gets message
            // 41.
            if (t == w.detail)
                accept_token();
            if (seen_detail)
                error_by_number(41);
            seen_detail = true;
            set_u24(code_at(block), extract_block::detail, compile_extract_section(w.detail));
        }
        ps.accept_chain = saved_accepts;
    }
    end_block(w.end_extract, "END-EXTRACT missing");
    emit_debug_op(w.end_extract);
    leave();
}

}  // namespace

// The statement word must still be unaccepted on entry, as the compile functions take it
// themselves. A word not tested here goes to compile_extract, so a new control word needs its test
// above the last else.
void compile_control_statement(uint32_t word)
{
    const word_codes& w = words();
    if (word == w.if_)
        compile_if();
    else if (word == w.while_)
        compile_while();
    else if (word == w.repeat)
        compile_repeat();
    else if (word == w.for_)
        compile_for();
    else if (word == w.switch_)
        compile_switch();
    else
        compile_extract();
}

}  // namespace quo
