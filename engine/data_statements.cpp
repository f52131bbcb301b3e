#include "engine/data_statements.h"

#include "data/access/am.h"
#include "data/audit.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/select_sync.h"
#include "engine/code.h"
#include "engine/data_link.h"
#include "engine/executor.h"
#include "engine/record_edits.h"

#include <cerrno>

namespace quo {

namespace {

using D = op_args::data_statement;

constexpr int max_chain = 65536;

// The ON ERROR end and error-number list of a statement (0 when it has none).
struct error_block {
    uint32_t end = 0;
    uint32_t list = 0;
};
error_block error_block_of(const uint8_t* op, int end_at = D::error_end, int list_at = D::error_list)
{
    return {u24_at(op, end_at), u24_at(op, list_at)};
}

// The common end of a statement with an ON ERROR end (see the header).
uint32_t finish_statement(uint32_t offset, int result, const error_block& e, const char* name, uint32_t object,
                          bool list_takes_121 = true)
{
    if (result >= 0) return e.end ? e.end : offset;
    const int error = iserrno ? iserrno : errno;
    if (e.end && (list_takes_121 || error != 121) && match_on_error(e.list)) return offset;
    report_object_error(name, object, -1, false);
    return offset;
}

// True when the object's record holds the field (its links were checked
// when the table was loaded).
bool holds_field(uint32_t object, uint32_t field)
{
    for (uint32_t l = u24_at(code_at(object, op_object::size), op_object::first_field); l;) {
        const uint8_t* link = code_at(l, op_obj_field::size);
        if (u24_at(link, op_obj_field::field) == field) return true;
        l = u24_at(link, op_obj_field::next_of_object);
    }
    return false;
}

// Chains the data layer follows from an operand, checked before it does.
// The fields of a field list are fields of the statement's object: the
// data layer finds each one's place in the record from its links.
void check_field_list(uint32_t list, uint32_t object)
{
    for (int guard = 0; list; list = u24_at(code_at(list, field_list_entry::size), field_list_entry::next)) {
        if (++guard > max_chain) ops_table_error();
        const uint32_t field = u24_at(code_at(list, field_list_entry::size), field_list_entry::field);
        if (!field || !holds_field(object, field)) ops_table_error();
    }
}
void check_list(uint32_t list)
{
    for (int guard = 0; list; list = u24_at(code_at(list, list_entry::size), list_entry::next))
        if (++guard > max_chain) ops_table_error();
}
void check_object_list(uint32_t list)
{
    check_list(list);
    for (; list; list = u24_at(code_at(list, list_entry::size), list_entry::next))
        checked_object(u24_at(code_at(list, list_entry::size), list_entry::item));
}

// A key_ref operand (GET, POSITION): its object, field list and key values.
const uint8_t* checked_key_ref(uint32_t ref)
{
    const uint8_t* k = code_at(ref, key_ref::size);
    const uint32_t object = checked_object(u24_at(k, key_ref::object));
    check_field_list(u24_at(k, key_ref::fields), object);
    check_list(u24_at(k, key_ref::values));
    return k;
}

// The statement's object at an operand position.
uint32_t object_at(const uint8_t* op, int at) { return checked_object(u24_at(op, at)); }

// The object prefix of STRING: the op keeps only the low 16 bits of its
// offset, which must name exactly one of the objects holding the field.
uint32_t string_object(uint32_t field, uint16_t low_bits)
{
    if (!low_bits) return 0;
    uint32_t found = 0;
    int guard = 0;
    for (uint32_t l = u24_at(code_at(field, op_field::size), op_field::first_link); l; ++guard) {
        if (guard > max_chain) ops_table_error();
        const uint8_t* link = code_at(l, op_obj_field::size);
        const uint32_t object = u24_at(link, op_obj_field::object);
        if ((object & 0xFFFF) == low_bits) {
            if (found && found != object) ops_table_error();
            found = object;
        }
        l = u24_at(link, op_obj_field::next_of_field);
    }
    if (!found) ops_table_error();
    return checked_object(found);
}

}  // namespace

uint32_t run_open(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const error_block e = error_block_of(op);
    const uint8_t* block = code_at(u24_at(op, D::record), open_block::size);
    const uint32_t object = object_at(block, open_block::object);
    // The failure of an OPEN without an error block is reported by the
    // open itself, named for what it did ("OPEN", "OPEN (CREATE/TRUNCATE)").
    rs().io_op = nullptr;
    info_of(object).saved_pos = rec_pos{};
    const int r = open_object_quiet(object, u24_at(block, open_block::file_name), u16_at(block, open_block::flags), 0,
                                    e.end ? 1 : 0);
    return finish_statement(offset, r, e, "OPEN", object);
}

uint32_t run_close(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const uint16_t flags = u16_at(op, D::flags);
    rs().io_op = "CLOSE";
    if (u24_at(op, D::record) == 0) {
        if (flags & close_local)
            close_program_objects(0);
        else
            close_all_at_exit(0);
        return offset;
    }
    const uint32_t object = object_at(op, D::record);
    const error_block e = error_block_of(op);
    const int r = (flags & close_remove) ? erase_object_file(object) : close_object(object, 0);
    return finish_statement(offset, r, e, "CLOSE", object);
}

// A POSITION has no error block: a start that finds nothing leaves its
// error for file_status and the next GET.
uint32_t run_position(uint32_t offset)
{
    const uint8_t* key = checked_key_ref(u24_at(op_at(offset), D::record));
    rs().io_op = "POSITION";
    do_position(key);
    return offset;
}

uint32_t run_get(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const error_block e = error_block_of(op);
    const uint8_t* key = checked_key_ref(u24_at(op, D::record));
    if (u16_at(key, key_ref::flags) & key_ref::key_lookup) {
        rs().io_op = "LOOKUP";
        movekeys(key);
        const int r = lookup_record(key);
        if (r < 0 && !e.end) return offset;
        return finish_statement(offset, r, e, "LOOKUP", u24_at(key, key_ref::object));
    }
    // do_get reports the failures the error block does not take itself,
    // named for the GET's mode: a failure it returns is handled.
    rs().io_op = "GET";
    const int r = do_get(key, e.end ? 1 : 0, e.list);
    if (r < 0) return offset;
    return e.end ? e.end : offset;
}

uint32_t run_insert(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const uint32_t object = object_at(op, D::record);
    rs().io_op = "INSERT";
    return finish_statement(offset, insert_in_select(object), error_block_of(op), "INSERT", object, false);
}

uint32_t run_update(uint32_t offset)
{
    using U = op_args::update;
    const uint8_t* op = op_at(offset);
    const uint32_t object = object_at(op, U::object);
    const uint32_t fields = u24_at(op, U::fields);
    check_field_list(fields, object);
    rs().io_op = "UPDATE";
    const int r = update_in_select(object, u16_at(op, U::flags) & recm::lock, fields);
    return finish_statement(offset, r, error_block_of(op, U::error_end, U::error_list), "UPDATE", object, false);
}

uint32_t run_delete(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const uint32_t object = object_at(op, D::record);
    rs().io_op = "DELETE";
    return finish_statement(offset, delete_in_select(object), error_block_of(op), "DELETE", object, false);
}

uint32_t run_unlock(uint32_t offset)
{
    using U = op_args::unlock;
    const uint8_t* op = op_at(offset);
    rs().io_op = "UNLOCK";
    if (u24_at(op, U::object))
        unlock_object(object_at(op, U::object));
    else if (u16_at(op, U::flags) & unlock_local)
        unlock_all_objects();
    else
        unlock_all_programs();
    return offset;
}

uint32_t run_begin_work(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const uint32_t list = u24_at(op, D::record);
    check_object_list(list);
    rs().io_op = "BEGIN WORK";
    return finish_statement(offset, begin_transaction(list, u16_at(op, D::flags)), error_block_of(op), "BEGIN WORK", 0);
}

uint32_t run_commit_work(uint32_t offset)
{
    rs().io_op = "COMMIT WORK";
    return finish_statement(offset, commit_transaction(), error_block_of(op_at(offset)), "COMMIT WORK", 0);
}

uint32_t run_rollback_work(uint32_t offset)
{
    rs().io_op = "ROLLBACK WORK";
    return finish_statement(offset, rollback_transaction(), error_block_of(op_at(offset)), "ROLLBACK WORK", 0);
}

uint32_t run_audit(uint32_t offset)
{
    using A = op_args::audit;
    const uint8_t* op = op_at(offset);
    const uint32_t list = u24_at(op, A::objects);
    check_object_list(list);
    rs().io_op = "AUDIT";
    if (u16_at(op, A::off))
        audit_off(list);
    else
        audit_on(list, u24_at(op, A::file));
    return offset;
}

uint32_t run_lock_method(uint32_t offset)
{
    set_lock_wait_mode(s16_at(op_at(offset), op_args::lock_method::method));
    return offset;
}

uint32_t run_serial(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    const error_block e = error_block_of(op);
    const uint32_t block = u24_at(op, D::record);
    checked_key_ref(u24_at(code_at(block, serial_block::size), serial_block::key));
    if (serial_next(block, e.end != 0, e.list) != 0) return offset;
    return e.end ? e.end : offset;
}

uint32_t run_string(uint32_t offset)
{
    using S = op_args::string_op;
    const uint8_t* op = op_at(offset);
    const uint32_t field = u24_at(op, S::field);
    code_at(field, op_field::size);
    string_edit(field, u24_at(op, S::subscript), u24_at(op, S::clauses), string_object(field, u16_at(op, S::object_low16)));
    return offset;
}

uint32_t run_copy_fields(uint32_t offset)
{
    using C = op_args::copy_fields;
    const uint8_t* op = op_at(offset);
    const uint32_t target = u24_at(op, C::left), source = u24_at(op, C::right);
    copy_record_fields(target ? checked_object(target) : 0, source ? checked_object(source) : 0);
    return offset;
}

uint32_t run_record_image(uint32_t offset)
{
    using R = op_args::record_image;
    const uint8_t* op = op_at(offset);
    const uint32_t object = object_at(op, R::object);
    const uint32_t list = u24_at(op, R::fields);
    check_list(list);
    switch (op[op_record::opcode]) {
    case op_initialise: init_record(object, list); break;
    case op_save: save_record(object, u16_at(op, R::flags) & 1); break;
    default: restore_record(object, list, u16_at(op, R::flags)); break;
    }
    return offset;
}

}  // namespace quo
