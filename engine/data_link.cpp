#include "engine/data_link.h"

#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/builtins/data_builtins.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/run_state.h"
#include "engine/select_loops.h"

#include <cstdint>
#include <map>
#include <set>

namespace quo {

namespace {

// Chains of the table are followed at most this far: a table whose links
// run in a circle is malformed.
constexpr int max_chain = 65536;

uint32_t element_bytes(const uint8_t* field)
{
    const uint32_t occurs = u16_at(field, op_field::occurs);
    return uint32_t(u16_at(field, op_field::element_size)) * (occurs ? occurs : 1);
}

// A field the data layer reaches from an object (held by its record or a
// part of one of its keys): its record lies in the code area and an element
// holds a value of its type (checked_field), its texts end inside the code
// area, and it is no unit's local field, whose value would lie in an
// activation instead of the data area.
void check_object_field(uint32_t field)
{
    const uint8_t* f = checked_field(field);
    if (s16_at(f, op_field::origin) == op_field::origin_local) ops_table_error();
    code_text(u24_at(f, op_field::name));
    code_text(u24_at(f, op_field::column_name));
}

// The data layer and the access methods follow an object's records without
// checking them: every one is checked here, once, before the program's
// data_program is made. The key descriptions take a part's place and length
// as 16-bit signed numbers, so a key part must lie in the first 32767 bytes
// of the record.
void check_objects(const program_ctx* p)
{
    std::set<uint32_t> links;  // every field link of every object
    std::set<uint32_t> fields;
    int guard = 0;
    for (uint32_t o = u24_at(p->code, op_table_header::first_object); o; ++guard) {
        if (guard > max_chain) ops_table_error();
        const uint8_t* rec = code_at(o, op_object::size);
        code_text(u24_at(rec, op_object::name));
        code_text(u24_at(rec, op_object::file_name));
        const uint32_t size = u16_at(rec, op_object::record_size);
        data_at(u24_at(rec, op_object::record), size);
        std::map<uint32_t, uint32_t> held;  // field -> its offset in this object's record
        for (uint32_t l = u24_at(rec, op_object::first_field); l;) {
            if (++guard > max_chain) ops_table_error();
            const uint8_t* link = code_at(l, op_obj_field::size);
            if (u24_at(link, op_obj_field::object) != o) ops_table_error();
            const uint32_t field = u24_at(link, op_obj_field::field);
            // Field 0 is the relational method's 4-byte row identity.
            if (field) check_object_field(field);
            const uint32_t bytes = field ? element_bytes(code_at(field, op_field::size)) : 4;
            const uint32_t offset = u16_at(link, op_obj_field::offset);
            if (offset + bytes > size) ops_table_error();
            links.insert(l);
            if (field) {
                fields.insert(field);
                held.emplace(field, offset);
            }
            l = u24_at(link, op_obj_field::next_of_object);
        }
        for (uint32_t k = u24_at(rec, op_object::first_key); k; k = u24_at(code_at(k, op_key::size), op_key::next)) {
            if (++guard > max_chain) ops_table_error();
            for (uint32_t part = u24_at(code_at(k, op_key::size), op_key::first_part); part;
                 part = u24_at(code_at(part, op_key_field::size), op_key_field::next)) {
                if (++guard > max_chain) ops_table_error();
                const uint32_t field = u24_at(code_at(part, op_key_field::size), op_key_field::field);
                check_object_field(field);
                fields.insert(field);
                // A part the record does not hold is reported when the key
                // descriptions are built.
                const auto h = held.find(field);
                if (h != held.end() && h->second + u16_at(code_at(field, op_field::size), op_field::element_size) >
                                           uint32_t(INT16_MAX))
                    ops_table_error();
            }
        }
        o = u24_at(rec, op_object::next);
    }
    // A field's links are walked from the field: each must be one of the
    // links checked above, and the field's own place must lie in the data
    // area.
    for (uint32_t field : fields) {
        const uint8_t* f = code_at(field, op_field::size);
        data_at(u24_at(f, op_field::value), element_bytes(f));
        for (uint32_t l = u24_at(f, op_field::first_link); l;) {
            if (++guard > max_chain || !links.count(l)) ops_table_error();
            l = u24_at(code_at(l, op_obj_field::size), op_obj_field::next_of_field);
        }
    }
}

}  // namespace

uint32_t checked_value_field(uint32_t field)
{
    const uint8_t* f = checked_field(field);
    const uint32_t bytes = element_bytes(f);
    const uint32_t value = u24_at(f, op_field::value);
    if (s16_at(f, op_field::origin) == op_field::origin_local) {
        // A unit's local field: its place is in the running activation.
        const activation* a = rs().current_activation;
        if (!a || value > a->locals.size() || bytes > a->locals.size() - value) ops_table_error();
    } else {
        data_at(value, bytes);
    }
    int guard = 0;
    for (uint32_t l = u24_at(f, op_field::first_link); l;) {
        if (++guard > max_chain) ops_table_error();
        const uint8_t* link = code_at(l, op_obj_field::size);
        if (u24_at(link, op_obj_field::field) != field) ops_table_error();
        const uint32_t object = checked_object(u24_at(link, op_obj_field::object));
        if (u16_at(link, op_obj_field::offset) + bytes > u16_at(code_at(object, op_object::size), op_object::record_size))
            ops_table_error();
        l = u24_at(link, op_obj_field::next_of_field);
    }
    return field;
}

uint32_t checked_object(uint32_t object)
{
    const uint8_t* rec = code_at(object, op_object::size);
    const data_program* d = current_data();
    const uint16_t number = u16_at(rec, op_object::object_number);
    if (!d || number >= d->object_offsets.size() || d->object_offsets[number] != object) ops_table_error();
    return object;
}

void attach_data_program(program_ctx* p)
{
    detach_data_program(p);
    check_objects(p);
    p->object_info = new_data_program(p->code, p->data.empty() ? nullptr : p->data.data(),
                                      u24_at(p->code, op_table_header::first_object));
    if (rs().current == p) set_current_data(p->object_info);
}

void detach_data_program(program_ctx* p)
{
    if (!p->object_info) return;
    free_data_program(p->object_info);
    p->object_info = nullptr;
    if (rs().current && rs().current != p) set_current_data(rs().current->object_info);
}

void register_data_link()
{
    register_data_hooks();
    data_engine_hooks& h = data_hooks();
    h.statement_name = [] { return rs().io_op; };
    h.no_index_check = [] { return options().no_index_check != 0; };
    // A local field of a unit lives in its activation's storage.
    h.param_frame = [] {
        activation* a = rs().current_activation;
        if (!a || a->locals.empty()) ops_table_error();
        return a->locals.data();
    };
    set_on_error_matcher([](uint32_t list, int) { return match_on_error(list) != 0; });
    register_data_builtins();
    register_select_engine();
}

}  // namespace quo
