/*
 * Compiles the statements that open, change, lock, save and audit database objects.
 * compile_database_statement picks a function by the statement word; that function emits the op,
 * reads the object, fills in the op as clauses come and stops at the next statement word without
 * accepting it. On an error the rest of the statement is skipped; object_named and object_list
 * have done so when they return 0 or false, so their callers just return. Along the way the
 * functions keep shared notes of which objects are locked and how they are used, and the order of
 * those calls matters.
 */
#include "compiler/database.h"

#include <string>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/keys.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/objects.h"
#include "compiler/on_error.h"
#include "compiler/optable_writer.h"
#include "compiler/words.h"

namespace quo {

namespace {

using D = op_args::data_statement;

// Open flags (open_block bytes 6-7).
namespace openf {
constexpr uint16_t lock = 0x0001, read_only = 0x0002, local = 0x0004, temporary = 0x0008, create = 0x0010,
                   truncate = 0x0020, append = 0x0040, private_ = 0x0080, index_on_close = 0x0100;
}
constexpr uint16_t update_lock = 0x0040;
constexpr uint16_t restore_pop = 0x0001, restore_leaving_all = 0x0002, restore_list = 0x0004;
constexpr uint16_t begin_free_locks = 0x0001, begin_leaving = 0x0002;

// The caller must return or leave its clause loop after this, as nothing of the statement is left
// to read.
void skip_with(int message)
{
    error_by_number(message);
    skip_statement();
}

// The statement's op after its debug op.
uint32_t statement_op(uint32_t word, int opcode)
{
    // The word is accepted first so that the next get_token moves past it. The caller keeps the
    // returned offset and fills in the op's fields while it reads the clauses.
    accept_token();
    emit_debug_op(word);
    return emit_op(opcode);
}

// The object a name names; 0 after the message and the statement skipped.
uint32_t object_named(uint32_t t)
{
    // A token that is no name gets message 11 here. For a name that gives no object, the statement
    // is only skipped.
    if (object_name_token(t) != tok_name) {
        skip_with(11);
        return 0;
    }
    uint32_t object = find_or_load_object(lexer().token_text);
    if (!object)
        skip_statement();
    return object;
}

bool type_in(uint32_t object, const char* letters)
{
    for (const char* l = letters; *l; ++l)
        if (object_type(object) == *l)
            return true;
    return false;
}

// A clause after the statement's own: ON ERROR, which ends the statement,
// or message 5 and the statement skipped. Either way the statement is done.
void final_clause(uint32_t op, int list_at, uint32_t t)
{
    // compile_on_error is entered with ON taken and ERROR still to be read; compile_begin pushes
    // ERROR back to reach the same state.
    if (t == words().on)
        compile_on_error(op, true, list_at);
    else
        skip_with(5);
}

// UPDATE and DELETE: the lock test unless NO-WARNING follows the object
// (the token is read again by the next call), then the record unlocked.
void note_write(uint32_t object)
{
    // The check has to come before the note, which clears the lock that the check looks for. The
    // token goes back so that the caller's clause loop meets NO-WARNING itself and passes over it.
    uint32_t t = get_token();
    push_back_token();
    if (t != words().no_warning)
        check_record_locked(object);
    note_object_lock(object, 0);
}

// [* IN|FROM | field ... IN|FROM] object: the object, with a field list at
// target+at when one was given; 0 after an error.
uint32_t object_with_list(uint32_t target, int at, uint32_t end_word, bool& listed)
{
    lexer_state& lex = lexer();
    listed = false;
    uint32_t t = get_token();
    // The asterisk means the whole record, so listed stays false and nothing is stored at
    // target+at.
    if (t == words().times_op) {
        if (get_token() != end_word) {
            skip_with(11);
            return 0;
        }
        return object_named(get_token());
    }
    if (object_name_token(t) != tok_name) {
        skip_with(11);
        return 0;
    }
    // The name is copied because the look-ahead replaces token_text. The next token tells what the
    // name was: in NAME CITY IN CUSTOMER or NAME IN CUSTOMER a name or the end word follows, so it
    // is the first field of a list; otherwise it is the object itself.
    std::string name = lex.token_text;
    uint32_t next = get_token();
    push_back_token();
    if (next == tok_name || next == end_word) {
        listed = true;
        return compile_field_list_from(target, at, name.c_str(), end_word);
    }
    uint32_t object = find_or_load_object(name.c_str());
    if (!object)
        skip_statement();
    return object;
}

// LEAVING field ...: each at the head of the list at bytes 9-11; false when
// the statement was skipped.
bool leaving_list(uint32_t op, uint32_t object)
{
    // True means that a statement word ended the list and is still current; compile_restore relies
    // on this when it takes token_code afterwards.
    lexer_state& lex = lexer();
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            return true;
        if (t != tok_name) {
            skip_with(13);
            return false;
        }
        std::string name = lex.token_text;
        uint32_t prefix = 0;
        uint32_t field = get_field(name.c_str(), &prefix);
        if (!field) {
            skip_statement();
            return false;
        }
        // A field qualified with another object, or not part of this one, gets message 81 but is
        // listed all the same, so the names after it are still checked.
        if ((prefix && prefix != object) || !fld_in_object(field, object))
            error_by_number_ctx(81, name.c_str());
        uint32_t entry = alloc_code(list_entry::size);
        set_u24(code_at(entry), list_entry::item, field);
        set_u24(code_at(entry), list_entry::next, u24_at(code_at(op), op_args::record_image::fields));
        set_u24(code_at(op), op_args::record_image::fields, entry);
    }
}

// Object names at the head of the list at bytes 4-6, while the tokens are
// names; the token after them stays current. false after an error.
bool object_list(uint32_t op, int at, bool& any)
{
    // The flag any is only set here, so the caller clears it beforehand. compile_begin can call
    // this more than once for one statement, and the names then go on the same list, newest first.
    lexer_state& lex = lexer();
    uint32_t t;
    while ((t = get_token()) == tok_name) {
        uint32_t object = find_or_load_object(lex.token_text);
        if (!object) {
            skip_statement();
            return false;
        }
        uint32_t entry = alloc_code(list_entry::size);
        set_u24(code_at(entry), list_entry::item, object);
        set_u24(code_at(entry), list_entry::next, u24_at(code_at(op), at));
        set_u24(code_at(op), at, entry);
        any = true;
    }
    push_back_token();
    return true;
}

// Clauses come in any order, so the flags are collected in a local word and written to the block
// after the last one. ON ERROR breaks out to the final checks, while a wrong clause returns before
// the flags are written.
void compile_open(uint32_t word)
{
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_open);
    uint32_t block = alloc_code(open_block::size);
    set_u24(code_at(op), D::record, block);
    uint32_t object = object_named(get_token());
    if (!object)
        return;
    set_u24(code_at(block), open_block::object, object);
    uint16_t flags = 0;
    bool permanent = false, file_is = false;
    // Ties the flag to the usage note, so that a clause going through here also marks the object
    // as written.
    auto writes = [&](uint16_t bit) {
        flags |= bit;
        add_object_usage(object, usage::written);
    };
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        if (t == w.lock) {
            flags |= openf::lock;
            add_object_usage(object, usage::open_lock);
            if (!type_in(object, "IMS"))
                warning_by_number(50);
        } else if (t == w.read_only) {
            flags |= openf::read_only;
        } else if (t == w.private_) {
            flags |= openf::private_;
        } else if (t == w.index_on_close) {
            flags |= openf::index_on_close;
        } else if (t == w.local) {
            writes(openf::local);
        } else if (t == w.append) {
            writes(openf::append);
        } else if (t == w.create) {
            writes(openf::create);
        } else if (t == w.truncate) {
            writes(openf::truncate);
        } else if (t == w.temporary) {
            // PERMANENT tests for TEMPORARY as well, so the two are caught in either order.
            // TEMPORARY brings TRUNCATE with it: 0x0008 | 0x0020 = 0x0028.
            if (permanent || (flags & (openf::read_only | openf::create | openf::append)))
                error_by_number(41);
            writes(openf::temporary | openf::truncate);
        } else if (t == w.permanent) {
            if (flags & openf::temporary)
                error_by_number(41);
            permanent = true;
            if (object_type(object) == 'M')
                comp_info("PERMANENT ignored for MEMORY files", "");
        } else if (t == w.file) {
            if (get_token() != w.is)
                push_back_token();
            uint32_t chain = 0;
            if (compile_chain(chain, false))
                return;
            // The file name may be any expression with an alpha part; a purely numeric one gets
            // message 8.
            if (expr().sum.numeric() && !expr().sum.alpha())
                error_by_number(8);
            set_u24(code_at(block), open_block::file_name, chain);
            file_is = true;
        } else if (t == w.on) {
            compile_on_error(op, true, D::error_list);
            break;
        } else {
            skip_with(5);
            return;
        }
    }
    // Tested after the loop because CREATE or TRUNCATE may follow PRIVATE. TEMPORARY satisfies the
    // test too, through the TRUNCATE bit it sets.
    if ((flags & openf::private_) && !(flags & (openf::create | openf::truncate)))
        error_by_number(41);
    // A TRUNCATE that says neither TEMPORARY nor PERMANENT: a file named by
    // FILE IS is a work file (erased when the program ends), the object's
    // own file stays.
    if ((flags & openf::truncate) && !(flags & openf::temporary) && object_type(object) != 'M' && !permanent) {
        const std::string name = area_text(u24_at(code_at(object), op_object::name));
        // TRUNCATE with FILE IS arrives here as 0x0020 and leaves as 0x0028, the same flags as
        // TEMPORARY written out. TRUNCATE alone stays 0x0020.
        if (file_is) {
            flags |= openf::temporary;
            comp_info("TEMPORARY assumed for TRUNCATE with FILE IS", name.c_str());
        } else {
            comp_info("PERMANENT assumed for TRUNCATE without FILE IS", name.c_str());
        }
    }
    set_u16(code_at(block), open_block::flags, flags);
    // A temporary file is noted as locked even without a LOCK clause, so this must come after the
    // step that may add the TEMPORARY flag.
    note_object_lock(object, (flags & (openf::lock | openf::temporary)) ? 1 : 0);
}

void compile_close(uint32_t word)
{
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_close);
    uint32_t t = get_token();
    // CLOSE ALL drops the lock notes of all objects. It takes LOCAL and no other clause; even ON
    // ERROR gets message 41 here.
    if (t == w.all) {
        clear_object_locks();
        t = get_token();
        if (t == w.local) {
            set_u16(code_at(op), D::flags, close_local);
            max_opt_ver(5);
            t = get_token();
        }
        if (!is_statement_word(t))
            skip_with(41);
        return;
    }
    uint32_t object = object_named(t);
    if (!object)
        return;
    set_u24(code_at(op), D::record, object);
    note_object_lock(object, 0);
    while (!is_statement_word(t = get_token())) {
        // AND is only a link word: REMOVE must follow, and t is set to it so that the code below
        // handles AND REMOVE and REMOVE alike.
        if (t == w.and_) {
            if (get_token() != w.remove) {
                skip_with(0);
                return;
            }
            t = w.remove;
        }
        if (t != w.remove) {
            final_clause(op, D::error_list, t);
            return;
        }
        set_u16(code_at(op), D::flags, u16_at(code_at(op), D::flags) | close_remove);
    }
}

void compile_insert(uint32_t word)
{
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_insert);
    uint32_t t = get_token();
    if (t == w.into)
        t = get_token();
    uint32_t object = object_named(t);
    if (!object)
        return;
    set_u24(code_at(op), D::record, object);
    if (object_type(object) == 'C')
        error_by_number(50);
    note_object_lock(object, 0);
    while (!is_statement_word(t = get_token())) {
        if (t != w.lock) {
            final_clause(op, D::error_list, t);
            break;
        }
        // The loop goes on after this message, so an ON ERROR that follows LOCK is still compiled.
        error_by_number(130);
    }
    add_object_usage(object, usage::written);
}

void compile_update(uint32_t word)
{
    using U = op_args::update;
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_update);
    bool listed = false;
    uint32_t object = object_with_list(op, U::fields, w.in, listed);
    if (!object)
        return;
    set_u24(code_at(op), U::object, object);
    if (!type_in(object, "IMSD"))
        error_by_number(50);
    // Leaves the record noted as unlocked. A LOCK clause in the loop below notes it as locked
    // again, so the two must stay in this order.
    note_write(object);
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.no_warning)
            continue;
        if (t == w.lock) {
            set_u16(code_at(op), U::flags, u16_at(code_at(op), U::flags) | update_lock);
            note_object_lock(object, 1);
        } else {
            final_clause(op, U::error_list, t);
            break;
        }
    }
    add_object_usage(object, usage::updated);
}

void compile_delete(uint32_t word)
{
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_delete);
    uint32_t t = get_token();
    if (t == w.from)
        t = get_token();
    uint32_t object = object_named(t);
    if (!object)
        return;
    set_u24(code_at(op), D::record, object);
    // Narrower than UPDATE: objects of type S or D can be updated, but get message 50 here.
    if (!type_in(object, "IM"))
        error_by_number(50);
    note_write(object);
    while (!is_statement_word(t = get_token())) {
        if (t != w.no_warning) {
            final_clause(op, D::error_list, t);
            break;
        }
    }
    add_object_usage(object, usage::deleted);
}

void compile_unlock(uint32_t word)
{
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_unlock);
    uint32_t t = get_token();
    // LOCAL is taken only after ALL. Both branches leave t on the token after the last clause,
    // which has to be a statement word, as there is no ON ERROR here.
    if (t == w.all) {
        clear_object_locks();
        t = get_token();
        if (t == w.local) {
            set_u16(code_at(op), op_args::unlock::flags, unlock_local);
            t = get_token();
        }
    } else {
        uint32_t object = object_named(t);
        if (!object)
            return;
        set_u24(code_at(op), op_args::unlock::object, object);
        note_object_lock(object, 0);
        t = get_token();
    }
    if (!is_statement_word(t))
        skip_with(5);
}

void compile_save(uint32_t word)
{
    uint32_t op = statement_op(word, op_save);
    uint32_t object = object_named(get_token());
    if (!object)
        return;
    set_u24(code_at(op), op_args::record_image::object, object);
    // SAVE and PUSH share one op and differ only in this flag, as RESTORE and POP differ in
    // restore_pop.
    set_u16(code_at(op), op_args::record_image::flags, word == words().push ? 1 : 0);
    if (!is_statement_word(get_token()))
        skip_with(5);
}

// The fields named before FROM and those after LEAVING go into the same list field of the op.
// restore_list tells the first kind from the second, which is why giving both is an error.
void compile_restore(uint32_t word)
{
    using R = op_args::record_image;
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_restore);
    bool pop = word == w.pop;
    uint16_t flags = pop ? restore_pop : 0;
    bool listed = false;
    uint32_t object = object_with_list(op, R::fields, w.from, listed);
    if (!object)
        return;
    set_u24(code_at(op), R::object, object);
    if (listed)
        flags |= restore_list;
    uint32_t t = get_token();
    if (t == w.leaving) {
        if (listed)
            error_by_number(41);
        // LEAVING ALL belongs to POP and sets a flag instead of a list. After a list of names t is
        // taken from the lexer, because leaving_list has already read the token that ended it.
        if (get_token() == w.all) {
            if (!pop)
                error_by_number(41);
            flags |= restore_leaving_all;
            t = get_token();
        } else {
            push_back_token();
            leaving_list(op, object);
            t = lexer().token_code;
        }
    }
    set_u16(code_at(op), R::flags, flags);
    if (!is_statement_word(t))
        skip_with(5);
}

void compile_initialise(uint32_t word)
{
    using R = op_args::record_image;
    uint32_t op = statement_op(word, op_initialise);
    uint32_t object = object_named(get_token());
    if (!object)
        return;
    set_u24(code_at(op), R::object, object);
    uint32_t t = get_token();
    // LEAVING is the only clause. Its list needs no flag, since here it can only name fields to
    // leave out.
    if (t == words().leaving)
        leaving_list(op, object);
    else if (!is_statement_word(t))
        skip_with(5);
}

// BEGIN [WORK] [FREE-LOCKS] [ON object ... | LEAVING object ...] [ON ERROR].
void compile_begin(uint32_t op, bool work_read)
{
    const word_codes& w = words();
    // work_read is true when TRANSACTION BEGIN led here, a form that does not have the word WORK.
    if (!work_read && get_token() != w.work) {
        skip_with(0);
        return;
    }
    uint16_t flags = 0;
    bool any = false;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.free_locks) {
            flags |= begin_free_locks;
        } else if (t == w.leaving || t == w.on) {
            // ON starts either ON ERROR or a list of objects, so one more token is read to tell
            // them apart and is pushed back in both cases. After LEAVING no such token was read,
            // so none goes back.
            if (t == w.on && get_token() == w.error) {
                push_back_token();
                compile_on_error(op, true, D::error_list);
                break;
            }
            if (t == w.on)
                push_back_token();
            else
                flags |= begin_leaving;
            // ON and LEAVING fill the same list, and begin_leaving is what tells them apart.
            if (!object_list(op, D::record, any))
                return;
            // The list ends at the first token that is no name. If that is neither a clause word
            // nor a statement word, such as a number after the last object, message 11 is given.
            uint32_t next = get_token();
            push_back_token();
            if (!is_clause_word(next) && !is_statement_word(next)) {
                skip_with(11);
                return;
            }
        } else {
            skip_with(5);
            return;
        }
    }
    set_u16(code_at(op), D::flags, flags);
}

// COMMIT [WORK] and ROLL-BACK [WORK], [ON ERROR].
void compile_end_work(uint32_t op, bool work_read)
{
    // The word WORK is required after a bare COMMIT or ROLL-BACK, while TRANSACTION COMMIT passes
    // true and goes straight on to the optional ON ERROR.
    if (!work_read && get_token() != words().work) {
        skip_with(0);
        return;
    }
    uint32_t t = get_token();
    if (!is_statement_word(t))
        final_clause(op, D::error_list, t);
}

void compile_work(uint32_t word)
{
    const word_codes& w = words();
    // Unlike compile_transaction, this leaves the lock notes as they are.
    int opcode = word == w.begin ? op_begin : word == w.commit ? op_commit : op_rollback;
    uint32_t op = statement_op(word, opcode);
    if (opcode == op_begin)
        compile_begin(op, false);
    else
        compile_end_work(op, false);
}

void compile_transaction(uint32_t word)
{
    const word_codes& w = words();
    // Two words are accepted, TRANSACTION here and the second one in statement_op, and the debug
    // op carries TRANSACTION. The lock notes are dropped for BEGIN, COMMIT and ROLL-BACK alike, so
    // a lock noted earlier no longer counts for a later UPDATE or DELETE.
    accept_token();
    clear_object_locks();
    uint32_t t = get_token();
    if (t != w.begin && t != w.commit && t != w.roll_back) {
        skip_with(0);
        return;
    }
    int opcode = t == w.begin ? op_begin : t == w.commit ? op_commit : op_rollback;
    uint32_t op = statement_op(word, opcode);
    if (opcode == op_begin)
        compile_begin(op, true);
    else
        compile_end_work(op, true);
}

void compile_lock_method(uint32_t word)
{
    const word_codes& w = words();
    accept_token();
    uint32_t op = emit_op(op_lock_method);
    emit_debug_op(word);
    uint32_t t = get_token();
    if (t == w.is)
        t = get_token();
    // The number is stored in the op, so whatever runs the op depends on it: 0 waits with a
    // timeout, 1 does not wait and 2 waits.
    int method;
    if (t == w.wait)
        method = 2;
    else if (t == w.wait_with_timeout)
        method = 0;
    else if (t == w.no_wait)
        method = 1;
    else {
        skip_with(0);
        return;
    }
    set_u16(code_at(op), op_args::lock_method::method, method);
    if (!is_statement_word(get_token()))
        skip_with(5);
}

void compile_audit(uint32_t word)
{
    using A = op_args::audit;
    const word_codes& w = words();
    uint32_t op = statement_op(word, op_audit);
    uint32_t t = get_token();
    // With neither ON nor OFF the statement counts as ON, and the token is pushed back because it
    // may be the first object.
    bool off = t == w.off;
    if (off)
        set_u16(code_at(op), A::off, 1);
    else if (t != w.on)
        push_back_token();
    bool any = false;
    if (!object_list(op, A::objects, any))
        return;
    // OFF may stand without objects, while ON needs at least one.
    if (!off && !any) {
        skip_with(11);
        return;
    }
    t = get_token();
    // A file can be named only when auditing is switched on, and as in compile_open its name must
    // not be purely numeric.
    if (t == w.to) {
        if (off) {
            skip_with(5);
            return;
        }
        uint32_t chain = 0;
        if (compile_chain(chain, false))
            return;
        if (expr().sum.numeric() && !expr().sum.alpha())
            error_by_number(8);
        set_u24(code_at(op), A::file, chain);
        t = get_token();
    }
    if (!is_statement_word(t))
        skip_with(5);
}

}  // namespace

// SAVE and PUSH, RESTORE and POP, and the three work words share a function, which tells them
// apart by word. The last else takes whatever was not tested, so a new statement needs its test
// above it.
void compile_database_statement(uint32_t word)
{
    const word_codes& w = words();
    if (word == w.open)
        compile_open(word);
    else if (word == w.close)
        compile_close(word);
    else if (word == w.insert)
        compile_insert(word);
    else if (word == w.update)
        compile_update(word);
    else if (word == w.delete_)
        compile_delete(word);
    else if (word == w.unlock)
        compile_unlock(word);
    else if (word == w.save || word == w.push)
        compile_save(word);
    else if (word == w.restore || word == w.pop)
        compile_restore(word);
    else if (word == w.initialise)
        compile_initialise(word);
    else if (word == w.transaction)
        compile_transaction(word);
    else if (word == w.begin || word == w.commit || word == w.roll_back)
        compile_work(word);
    else if (word == w.locking_method)
        compile_lock_method(word);
    else if (word == w.audit)
        compile_audit(word);
    else if (word == w.get)
        compile_get();
    else if (word == w.position)
        compile_position();
    else
        compile_serial();
}

}  // namespace quo
