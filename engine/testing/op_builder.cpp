#include "engine/testing/op_builder.h"

#include "base/values/storage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quo::testing {

op_builder::op_builder() : code(op_table_header::size, 0), data(2, 0) {}

uint32_t op_builder::alloc(uint32_t size)
{
    const uint32_t off = uint32_t(code.size());
    code.resize(code.size() + size, 0);
    return off;
}

uint32_t op_builder::text(const std::string& s)
{
    const uint32_t off = alloc(uint32_t(s.size() + 1));
    std::memcpy(at(off), s.c_str(), s.size() + 1);
    return off;
}

uint32_t op_builder::bytes_in_code(const void* p, uint32_t n)
{
    const uint32_t off = alloc(n);
    std::memcpy(at(off), p, n);
    return off;
}

uint32_t op_builder::data_alloc(uint32_t size)
{
    if (size % 2 == 0) {
        if (data.size() % 2) data.push_back(0);
        if (data.size() % 4 == 2) data.resize(data.size() + 2, 0);
    }
    const uint32_t off = uint32_t(data.size());
    data.resize(data.size() + size, 0);
    return off;
}

uint32_t op_builder::unit(const std::string& name, uint16_t kind)
{
    const uint32_t u = alloc(proc_header::size);
    set_u24(at(u), proc_header::name, text(name));
    set_u16(at(u), proc_header::unit_flags, kind);
    set_u16(at(u), proc_header::unit_number, units_++);
    set_u16(at(u), proc_header::review_lines, 1);
    if (last_unit_) set_u24(at(last_unit_), proc_header::next, u);
    else first_unit_ = u;
    last_unit_ = u;
    if (!main_ || name == "main") main_ = u;
    return u;
}

void op_builder::set_main(uint32_t unit) { main_ = unit; }

uint32_t op_builder::field(const std::string& name, uint16_t tw, char letter, uint16_t occurs)
{
    const uint32_t f = alloc(op_field::size);
    const uint32_t elem = type_length(tw);
    set_u24(at(f), op_field::name, text(name));
    set_u16(at(f), op_field::occurs, occurs);
    set_u16(at(f), op_field::type_word, tw);
    set_u16(at(f), op_field::element_size, int(elem));
    set_u8(at(f), op_field::type_letter, uint8_t(letter));
    set_u16(at(f), op_field::dict_id, 0xFFFF);
    set_u16(at(f), op_field::field_number, fields_++);
    set_u16(at(f), op_field::origin, op_field::origin_program);
    set_u16(at(f), op_field::like_origin, 0xFFFF);
    const uint32_t value = data_alloc(elem * occurs);
    set_u24(at(f), op_field::value, value);
    init_field(data.data() + value, tw, letter, occurs);
    if (last_field_) set_u24(at(last_field_), op_field::next, f);
    else set_u24(at(0), op_table_header::first_field, f);
    last_field_ = f;
    return f;
}

uint32_t op_builder::local_field(uint32_t unit, const std::string& name, uint16_t tw, char letter, uint16_t occurs)
{
    const uint32_t f = alloc(op_field::size);
    const uint32_t elem = type_length(tw);
    set_u24(at(f), op_field::name, text(name));
    set_u16(at(f), op_field::occurs, occurs);
    set_u16(at(f), op_field::type_word, tw);
    set_u16(at(f), op_field::element_size, int(elem));
    set_u8(at(f), op_field::type_letter, uint8_t(letter));
    set_u16(at(f), op_field::dict_id, 0xFFFF);
    set_u16(at(f), op_field::field_number, fields_++);
    set_u16(at(f), op_field::origin, op_field::origin_local);
    set_u16(at(f), op_field::like_origin, 0xFFFF);
    uint32_t size = u16_at(at(unit), proc_header::local_size);
    if (size == 0) size = 2;
    set_u24(at(f), op_field::value, size);
    set_u16(at(unit), proc_header::local_size, int(size + elem * occurs));
    set_u24(at(f), op_field::next, u24_at(at(unit), proc_header::first_local));
    set_u24(at(unit), proc_header::first_local, f);
    return f;
}

namespace {
void append_link(op_builder& b, uint32_t unit, int list, uint32_t field)
{
    const uint32_t l = b.alloc(param_link::size);
    set_u24(b.at(l), param_link::field, field);
    uint32_t p = u24_at(b.at(unit), list);
    if (!p) {
        set_u24(b.at(unit), list, l);
        return;
    }
    while (u24_at(b.at(p), param_link::next)) p = u24_at(b.at(p), param_link::next);
    set_u24(b.at(p), param_link::next, l);
}
}  // namespace

void op_builder::add_param(uint32_t unit, uint32_t field) { append_link(*this, unit, proc_header::params, field); }
void op_builder::add_returning(uint32_t unit, uint32_t field) { append_link(*this, unit, proc_header::returning, field); }

namespace {
uint32_t field_bytes(op_builder& b, uint32_t f)
{
    return u16_at(b.at(f), op_field::element_size) * std::max<uint32_t>(1, u16_at(b.at(f), op_field::occurs));
}
}  // namespace

uint32_t op_builder::object(const std::string& name, char type_letter, const std::string& file,
                           std::initializer_list<uint32_t> fields, uint16_t flags)
{
    const uint32_t o = alloc(op_object::size);
    set_u24(at(o), op_object::name, text(name));
    set_u24(at(o), op_object::file_name, text(file));
    set_u16(at(o), op_object::object_number, objects_++);
    set_u16(at(o), op_object::flags, flags);
    set_u8(at(o), op_object::file_type, uint8_t(type_letter));
    set_u8(at(o), op_object::version_char, ' ');
    set_u16(at(o), op_object::dict_index, 0xFFFF);
    uint32_t size = 0;
    for (uint32_t f : fields) size += field_bytes(*this, f);
    const uint32_t record = data_alloc((size + 1) / 2 * 2);
    set_u24(at(o), op_object::record, record);
    set_u16(at(o), op_object::record_size, int(size));
    uint32_t offset = 0, previous = 0;
    for (uint32_t f : fields) {
        const uint32_t link = alloc(op_obj_field::size);
        set_u24(at(link), op_obj_field::object, o);
        set_u24(at(link), op_obj_field::field, f);
        set_u16(at(link), op_obj_field::offset, int(offset));
        if (previous) set_u24(at(previous), op_obj_field::next_of_object, link);
        else set_u24(at(o), op_object::first_field, link);
        previous = link;
        // The field's links: this one goes at the end.
        uint32_t last = u24_at(at(f), op_field::first_link);
        if (!last) set_u24(at(f), op_field::first_link, link);
        else {
            while (u24_at(at(last), op_obj_field::next_of_field)) last = u24_at(at(last), op_obj_field::next_of_field);
            set_u24(at(last), op_obj_field::next_of_field, link);
        }
        const uint16_t tw = u16_at(at(f), op_field::type_word);
        const uint16_t occurs = u16_at(at(f), op_field::occurs);
        init_field(data.data() + record + offset, tw, char(at(f)[op_field::type_letter]), occurs ? occurs : 1);
        if (!(flags & op_object::flag_no_field_joins)) set_u24(at(f), op_field::value, record + offset);
        offset += field_bytes(*this, f);
    }
    if (last_object_) set_u24(at(last_object_), op_object::next, o);
    else set_u24(at(0), op_table_header::first_object, o);
    last_object_ = o;
    return o;
}

uint32_t op_builder::key(uint32_t object, std::initializer_list<uint32_t> fields, bool unique)
{
    const uint32_t k = alloc(op_key::size);
    int number = 1;
    uint32_t last = u24_at(at(object), op_object::first_key);
    if (!last) set_u24(at(object), op_object::first_key, k);
    else {
        for (++number; u24_at(at(last), op_key::next); ++number) last = u24_at(at(last), op_key::next);
        set_u24(at(last), op_key::next, k);
    }
    set_u8(at(k), op_key::index_number, uint8_t(number));
    set_u16(at(k), op_key::flags, unique ? op_key::flag_unique : 0);
    uint32_t previous = 0;
    for (uint32_t f : fields) {
        const uint32_t part = alloc(op_key_field::size);
        set_u24(at(part), op_key_field::field, f);
        if (previous) set_u24(at(previous), op_key_field::next, part);
        else set_u24(at(k), op_key::first_part, part);
        previous = part;
    }
    return k;
}

uint32_t op_builder::list_of(const std::vector<uint32_t>& items, uint32_t entry_size)
{
    uint32_t first = 0, previous = 0;
    for (uint32_t item : items) {
        const uint32_t e = alloc(entry_size);
        set_u24(at(e), list_entry::item, item);
        if (entry_size == field_list_entry::size) set_u16(at(e), field_list_entry::kind, 2);
        if (previous) set_u24(at(previous), list_entry::next, e);
        else first = e;
        previous = e;
    }
    return first;
}

uint32_t op_builder::key_ref_of(uint32_t object, uint16_t flags, std::initializer_list<chain> values, int index,
                                std::initializer_list<uint32_t> fields)
{
    const uint32_t r = alloc(key_ref::size);
    set_u24(at(r), key_ref::object, object);
    set_u8(at(r), key_ref::index_number, uint8_t(index ? index : 1));
    if (values.size()) {
        // As the compiler counts them: a value for every part of the index
        // is a full key, fewer a partial one.
        uint32_t k = u24_at(at(object), op_object::first_key);
        while (k && at(k)[op_key::index_number] != (index ? index : 1)) k = u24_at(at(k), op_key::next);
        size_t parts = 0;
        for (uint32_t p = k ? u24_at(at(k), op_key::first_part) : 0; p; p = u24_at(at(p), op_key_field::next)) ++parts;
        if (values.size() >= parts) flags |= key_ref::key_full;
        else {
            flags |= key_ref::key_partial;
            set_u8(at(r), key_ref::key_parts, uint8_t(values.size()));
        }
        std::vector<uint32_t> chains;
        for (const chain& v : values) chains.push_back(v.first);
        set_u24(at(r), key_ref::values, list_of(chains, list_entry::size));
    }
    set_u16(at(r), key_ref::flags, flags | key_ref::key_initialised);
    set_u24(at(r), key_ref::fields, list_of(fields, field_list_entry::size));
    return r;
}

uint32_t op_builder::record_statement(chain& c, unsigned opcode, uint32_t record, uint16_t flags)
{
    const uint32_t op = emit(c, opcode);
    set_u24(at(op), op_args::data_statement::record, record);
    set_u16(at(op), op_args::data_statement::flags, flags);
    return op;
}

uint32_t op_builder::open_op(chain& c, uint32_t object, uint16_t mode, const chain& file)
{
    const uint32_t block = alloc(open_block::size);
    set_u24(at(block), open_block::object, object);
    set_u24(at(block), open_block::file_name, file.first);
    set_u16(at(block), open_block::flags, mode);
    return record_statement(c, op_open, block);
}

uint32_t op_builder::close_op(chain& c, uint32_t object, uint16_t flags)
{
    return record_statement(c, op_close, object, flags);
}

uint32_t op_builder::get_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values, int index,
                            std::initializer_list<uint32_t> fields)
{
    return record_statement(c, op_get, key_ref_of(object, flags, values, index, fields));
}

uint32_t op_builder::position_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values,
                                 int index)
{
    const uint32_t ref = key_ref_of(object, flags, values, index, {});
    // POSITION keeps only the partial-key mark of the key clause.
    set_u16(at(ref), key_ref::flags, u16_at(at(ref), key_ref::flags) & ~key_ref::key_full);
    return record_statement(c, op_position, ref);
}

uint32_t op_builder::insert_op(chain& c, uint32_t object) { return record_statement(c, op_insert, object); }

uint32_t op_builder::update_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<uint32_t> fields)
{
    const uint32_t op = emit(c, op_update);
    set_u24(at(op), op_args::update::object, object);
    set_u16(at(op), op_args::update::flags, flags);
    set_u24(at(op), op_args::update::fields, list_of(fields, field_list_entry::size));
    return op;
}

uint32_t op_builder::delete_op(chain& c, uint32_t object) { return record_statement(c, op_delete, object); }

uint32_t op_builder::unlock_op(chain& c, uint32_t object, uint16_t flags)
{
    const uint32_t op = emit(c, op_unlock);
    set_u24(at(op), op_args::unlock::object, object);
    set_u16(at(op), op_args::unlock::flags, flags);
    return op;
}

uint32_t op_builder::work_op(chain& c, unsigned opcode, std::initializer_list<uint32_t> objects, uint16_t flags)
{
    return record_statement(c, opcode, list_of(objects, list_entry::size), flags);
}

uint32_t op_builder::audit_op(chain& c, std::initializer_list<uint32_t> objects, bool off, const chain& file)
{
    const uint32_t op = emit(c, op_audit);
    set_u24(at(op), op_args::audit::objects, list_of(objects, list_entry::size));
    set_u16(at(op), op_args::audit::off, off ? 1 : 0);
    set_u24(at(op), op_args::audit::file, file.first);
    return op;
}

void op_builder::on_error(uint32_t op, uint32_t last, std::initializer_list<int> numbers)
{
    const bool update = at(op)[op_record::opcode] == op_update;
    set_u24(at(op), update ? op_args::update::error_end : op_args::data_statement::error_end, last);
    std::vector<uint32_t> items;
    for (int n : numbers) items.push_back(uint32_t(n));
    set_u24(at(op), update ? op_args::update::error_list : op_args::data_statement::error_list,
            list_of(items, list_entry::size));
}

uint32_t op_builder::object_arg(chain& c, uint32_t object)
{
    constexpr uint16_t offset_type = 0x2100;  // a 4-byte number
    uint8_t stored[4];
    store_value_number(double(object), offset_type, stored);
    const uint32_t value = bytes_in_code(stored, sizeof stored);
    const uint32_t op = emit(c, op_push_object_name);
    set_u24(at(op), op_args::push_literal::value, value);
    set_u16(at(op), op_args::push_literal::type_word, offset_type);
    return op;
}

uint32_t op_builder::emit(chain& c, unsigned opcode)
{
    const uint32_t op = alloc(uint32_t(op_length(opcode, flags & op_table_header::flag_debug)));
    set_u8(at(op), op_record::opcode, opcode);
    if (c.last) set_u24(at(c.last), op_record::next, op);
    else c.first = op;
    c.last = op;
    return op;
}

uint32_t op_builder::statement(chain& c, uint32_t verb_code)
{
    const uint32_t op = emit(c, op_statement);
    uint8_t stored[4];
    put_be32(stored, int32_t(verb_code));
    set_u24(at(op), op_args::statement::verb, bytes_in_code(stored, 4));
    set_u24(at(op), op_args::statement::previous, last_statement_);
    if (last_statement_) set_u24(at(last_statement_), op_args::statement::next, op);
    last_statement_ = op;
    return op;
}

uint16_t op_builder::literal_type(double v, int* decimals_out)
{
    int decimals = 0;
    while (decimals < 9 && std::fabs(v * std::pow(10.0, decimals) - std::round(v * std::pow(10.0, decimals))) > 1e-7)
        ++decimals;
    int digits = 0;
    for (double m = std::floor(std::fabs(v)); m >= 1; m = std::floor(m / 10)) ++digits;
    if (decimals_out) *decimals_out = decimals;
    return make_type_word(tw_integer, digits ? digits : 1, decimals, v < 0);
}

uint32_t op_builder::number(chain& c, double v)
{
    const uint16_t tw = literal_type(v);
    std::vector<uint8_t> stored(type_length(tw));
    store_value_number(v, tw, stored.data());
    const uint32_t value = bytes_in_code(stored.data(), uint32_t(stored.size()));
    const uint32_t op = emit(c, op_push_literal);
    set_u24(at(op), op_args::push_literal::value, value);
    set_u16(at(op), op_args::push_literal::type_word, tw);
    return op;
}

uint32_t op_builder::string(chain& c, const std::string& s)
{
    const uint32_t value = s.empty() ? text("") : bytes_in_code(s.data(), uint32_t(s.size()));
    const uint32_t op = emit(c, op_push_literal);
    set_u24(at(op), op_args::push_literal::value, value);
    set_u16(at(op), op_args::push_literal::type_word, int(s.size()));
    return op;
}

uint32_t op_builder::push(chain& c, uint32_t field, const chain& subscript, uint32_t object)
{
    const uint32_t op = emit(c, op_push_field);
    set_u24(at(op), op_args::push_field::field, field);
    set_u16(at(op), op_args::push_field::type_word, u16_at(at(field), op_field::type_word));
    set_u24(at(op), op_args::push_field::subscript, subscript.first);
    set_u24(at(op), op_args::push_field::object, object);
    return op;
}

uint32_t op_builder::compare(chain& c, uint16_t code_word)
{
    const uint32_t op = emit(c, op_compare);
    set_u16(at(op), op_args::compare::code, code_word);
    return op;
}

uint32_t op_builder::assign(chain& c, uint32_t field, const chain& value, const chain& subscript)
{
    const uint32_t op = emit(c, op_assign);
    set_u24(at(op), op_args::assign::value, value.first);
    set_u24(at(op), op_args::assign::field, field);
    set_u24(at(op), op_args::assign::subscript, subscript.first);
    return op;
}

uint32_t op_builder::if_op(chain& c, const chain& condition)
{
    const uint32_t op = emit(c, op_if);
    set_u24(at(op), op_args::if_op::condition, condition.first);
    set_u24(at(op), op_args::if_op::skip_to, op);
    return op;
}

void op_builder::else_after(uint32_t op, uint32_t after)
{
    set_u24(at(op), at(op)[op_record::opcode] == op_if ? op_args::if_op::skip_to : op_args::jump::target, after);
}

uint32_t op_builder::while_op(chain& c, const chain& condition, const chain& body, const chain& step)
{
    const uint32_t op = emit(c, op_while);
    set_u24(at(op), op_args::while_op::condition, condition.first);
    set_u24(at(op), op_args::while_op::body, body.first);
    set_u24(at(op), op_args::while_op::step, step.first);
    return op;
}

uint32_t op_builder::repeat_op(chain& c, const chain& before, const chain& condition, const chain& after)
{
    const uint32_t op = emit(c, op_repeat);
    set_u24(at(op), op_args::repeat_op::condition, condition.first);
    set_u24(at(op), op_args::repeat_op::before, before.first);
    set_u24(at(op), op_args::repeat_op::after, after.first);
    return op;
}

uint32_t op_builder::exit_op(chain& c, int status)
{
    if (status < 0) return emit(c, op_exit);
    if (status == 0) return exit_expr(c, value(0));
    const uint32_t op = emit(c, op_exit);
    set_u24(at(op), op_args::exit_op::status, uint32_t(status));
    return op;
}

uint32_t op_builder::exit_expr(chain& c, const chain& status)
{
    const uint32_t op = emit(c, op_exit);
    set_u24(at(op), op_args::exit_op::status, status.first | operand_expr_bit);
    return op;
}

uint32_t op_builder::do_op(chain& c, uint32_t unit, std::initializer_list<chain> args,
                           std::initializer_list<uint32_t> returning)
{
    return do_op(c, unit, std::vector<chain>(args), std::vector<uint32_t>(returning));
}

uint32_t op_builder::do_op(chain& c, uint32_t unit, const std::vector<chain>& args, const std::vector<uint32_t>& returning)
{
    const bool with_args = args.size() || returning.size();
    const uint32_t op = emit(c, with_args ? op_do_args : op_do);
    set_u24(at(op), op_args::do_unit::unit, unit);
    uint32_t last = 0;
    for (const chain& a : args) {
        const uint32_t e = alloc(list_entry::size);
        set_u24(at(e), list_entry::item, a.first);
        if (last) set_u24(at(last), list_entry::next, e);
        else set_u24(at(op), op_args::do_unit::params, e);
        last = e;
    }
    last = 0;
    for (uint32_t f : returning) {
        const uint32_t e = alloc(param_link::size);
        set_u24(at(e), param_link::field, f);
        if (last) set_u24(at(last), param_link::next, e);
        else set_u24(at(op), op_args::do_unit::returning, e);
        last = e;
    }
    return op;
}

uint32_t op_builder::run_op(chain& c, unsigned opcode, const chain& program, std::initializer_list<chain> params,
                            std::initializer_list<uint32_t> returning, uint16_t flags)
{
    const uint32_t block = alloc(run_block::size);
    const uint32_t op = emit(c, opcode);
    set_u24(at(op), op_args::run_program::block, block);
    set_u16(at(block), run_block::flags, flags);
    set_u24(at(block), run_block::program, program.first);
    std::vector<uint32_t> chains;
    for (const chain& p : params) chains.push_back(p.first);
    set_u24(at(block), run_block::params, list_of(chains, list_entry::size));
    uint32_t last = 0;
    for (uint32_t f : returning) {
        const uint32_t e = alloc(param_link::size);
        set_u24(at(e), param_link::field, f);
        if (last) set_u24(at(last), param_link::next, e);
        else set_u24(at(block), run_block::returning, e);
        last = e;
    }
    return op;
}

void op_builder::link_parent(uint32_t op, uint32_t parent)
{
    set_u24(at(op), op_args::logic::parent, parent);
    if (at(parent)[op_record::opcode] == op_or)
        set_u16(at(op), op_args::logic::flags, u16_at(at(op), op_args::logic::flags) | cmp_parent_or);
}

chain op_builder::value(double v)
{
    chain c;
    number(c, v);
    return c;
}

chain op_builder::text_value(const std::string& s)
{
    chain c;
    string(c, s);
    return c;
}

std::vector<uint8_t> op_builder::bytes()
{
    using H = op_table_header;
    std::vector<uint8_t> t = code;
    t.resize((t.size() + 7) / 8 * 8, 0);
    std::vector<uint8_t> d = data;
    d.resize((d.size() + 7) / 8 * 8, 0);
    uint8_t* h = t.data();
    set_u32(h, H::compile_stamp, 1000000);
    set_u16(h, H::version, version);
    set_u24(h, H::main_unit, main_);
    set_u24(h, H::first_unit, first_unit_);
    std::memcpy(h + H::magic, H::magic_bytes, sizeof H::magic_bytes);
    set_u16(h, H::field_count, fields_);
    set_u16(h, H::object_count, objects_);
    set_u16(h, H::unit_count, units_);
    set_u16(h, H::flags, flags);
    set_u32(h, H::code_size, uint32_t(t.size()));
    set_u32(h, H::data_size, uint32_t(d.size()));
    t.insert(t.end(), d.begin(), d.end());
    return t;
}

std::string op_builder::write(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name + ".op6";
    const std::vector<uint8_t> t = bytes();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(t.data(), 1, t.size(), f);
        std::fclose(f);
    }
    return path;
}

// ---- SELECT records ---------------------------------------------------------

namespace {
// The last record of a chain linked through its next field at offset next_at.
uint32_t append_to(op_builder& b, uint32_t head_rec, int head_at, int next_at, uint32_t rec)
{
    uint32_t r = u24_at(b.at(head_rec), head_at);
    if (!r) {
        set_u24(b.at(head_rec), head_at, rec);
        return rec;
    }
    while (u24_at(b.at(r), next_at)) r = u24_at(b.at(r), next_at);
    set_u24(b.at(r), next_at, rec);
    return rec;
}
}  // namespace

uint32_t op_builder::select_def(uint16_t flags)
{
    const uint32_t d = alloc(quo::select_def::size);
    set_u16(at(d), quo::select_def::flags, flags);
    return d;
}

uint32_t op_builder::from(uint32_t def, uint32_t object, uint16_t flags, int index, uint16_t group,
                          uint16_t parent_group)
{
    const uint32_t f = alloc(sel_object::size);
    const uint16_t number = u16_at(at(def), quo::select_def::object_count);
    set_u16(at(f), sel_object::number, number);
    set_u24(at(f), sel_object::object, object);
    set_u16(at(f), sel_object::flags, flags);
    set_u8(at(f), sel_object::index_number, uint8_t(index));
    set_u16(at(f), sel_object::join_group, group);
    set_u16(at(f), sel_object::parent_group, parent_group);
    set_u16(at(def), quo::select_def::object_count, uint16_t(number + 1));
    append_to(*this, def, quo::select_def::first_object, sel_object::next, f);
    return f;
}

uint32_t op_builder::entry(uint32_t def, uint32_t field, uint32_t from, uint16_t flags)
{
    const uint32_t e = alloc(sel_field::size);
    const uint16_t number = u16_at(at(def), quo::select_def::field_count);
    set_u16(at(e), sel_field::item_number, number);
    set_u16(at(def), quo::select_def::field_count, uint16_t(number + 1));
    set_u24(at(e), sel_field::field, field);
    set_u24(at(e), sel_field::object, from);
    set_u24(at(e), sel_field::ring_next, e);
    set_u16(at(e), sel_field::flags, uint16_t(flags | sel_field::flag_made));
    append_to(*this, def, quo::select_def::first_field, sel_field::next, e);
    return e;
}

void op_builder::join(uint32_t a, uint32_t b)
{
    for (uint32_t m = u24_at(at(a), sel_field::ring_next);; m = u24_at(at(m), sel_field::ring_next)) {
        if (m == b) return;  // one ring already
        if (m == a) break;
    }
    const uint32_t after_a = u24_at(at(a), sel_field::ring_next);
    const uint32_t after_b = u24_at(at(b), sel_field::ring_next);
    set_u24(at(a), sel_field::ring_next, after_b);
    set_u24(at(b), sel_field::ring_next, after_a);
}

void op_builder::ranges(uint32_t e, std::initializer_list<std::initializer_list<bound>> alternatives)
{
    uint32_t first = 0, last_range = 0;
    bool single_equality = alternatives.size() == 1;
    for (const auto& alt : alternatives) {
        const uint32_t r = alloc(key_range::size);
        if (last_range) set_u24(at(last_range), key_range::next, r);
        else first = r;
        last_range = r;
        uint32_t last_bound = 0;
        if (alt.size() != 2) single_equality = false;
        for (const bound& bd : alt) {
            const uint32_t rb = alloc(range_bound::size);
            set_u24(at(rb), range_bound::value, bd.value_op);
            set_u16(at(rb), range_bound::condition, bd.condition);
            if (last_bound) set_u24(at(last_bound), range_bound::next, rb);
            else set_u24(at(r), key_range::first_bound, rb);
            last_bound = rb;
        }
        if (alt.size() == 2) {
            const bound* b0 = alt.begin();
            const bound* b1 = b0 + 1;
            single_equality = single_equality && b0->value_op == b1->value_op &&
                              ((b0->condition | b1->condition) & 0x7000) == 0x7000;
        }
    }
    uint32_t m = e;
    do {
        set_u24(at(m), sel_field::first_range, first);
        uint16_t flags = u16_at(at(m), sel_field::flags);
        if (single_equality) flags |= sel_field::flag_fixed;
        set_u16(at(m), sel_field::flags, flags);
        m = u24_at(at(m), sel_field::ring_next);
    } while (m != e);
}

void op_builder::order_by(uint32_t def, std::initializer_list<uint32_t> entries)
{
    set_u24(at(def), quo::select_def::order_by, list_of(std::vector<uint32_t>(entries), list_entry::size));
    for (uint32_t e : entries)
        set_u16(at(e), sel_field::flags, uint16_t(u16_at(at(e), sel_field::flags) | sel_field::flag_order_key));
}

void op_builder::group_by(uint32_t def, std::initializer_list<uint32_t> entries)
{
    const uint32_t list = list_of(std::vector<uint32_t>(entries), list_entry::size);
    set_u24(at(def), quo::select_def::group_by, list);
    if (!u24_at(at(def), quo::select_def::order_by)) set_u24(at(def), quo::select_def::order_by, list);
}

uint32_t op_builder::aggregate(uint32_t def, uint16_t function, const chain& argument, uint32_t section,
                               bool distinct)
{
    const uint32_t a = alloc(sel_aggr::size);
    set_u16(at(a), sel_aggr::verb, 0x0910);
    set_u16(at(a), sel_aggr::function, function);
    const uint16_t number = u16_at(at(def), quo::select_def::aggr_count);
    set_u16(at(a), sel_aggr::number, number);
    set_u16(at(def), quo::select_def::aggr_count, uint16_t(number + 1));
    set_u24(at(a), sel_aggr::next, u24_at(at(def), quo::select_def::first_aggr));
    set_u24(at(def), quo::select_def::first_aggr, a);
    set_u16(at(a), sel_aggr::type_word, function == sel_aggr::count ? 0 : literal_type(0.5));
    set_u24(at(a), sel_aggr::argument, argument.first);
    set_u16(at(a), sel_aggr::distinct, distinct ? 1 : 0);
    if (section) {
        set_u24(at(a), sel_aggr::next_in_section, u24_at(at(section), select_section::last_aggr));
        set_u24(at(section), select_section::last_aggr, a);
    } else {
        set_u24(at(a), sel_aggr::next_in_section, sel_aggr::select_list);
        set_u16(at(def), quo::select_def::flags,
                uint16_t(u16_at(at(def), quo::select_def::flags) | quo::select_def::flag_aggregates));
    }
    return a;
}

void op_builder::finish_select(uint32_t def)
{
    for (uint32_t d = def; d; d = u24_at(at(d), quo::select_def::next_member)) {
        for (uint32_t f = u24_at(at(d), quo::select_def::first_object); f; f = u24_at(at(f), sel_object::next)) {
            if ((u16_at(at(f), sel_object::flags) & sel_object::flag_all_fields) || u24_at(at(f), sel_object::first_field))
                continue;
            uint32_t last = 0;
            for (uint32_t e = u24_at(at(d), quo::select_def::first_field); e; e = u24_at(at(e), sel_field::next)) {
                const uint16_t flags = u16_at(at(e), sel_field::flags);
                if (u24_at(at(e), sel_field::object) != f || (flags & (sel_field::flag_host | sel_field::flag_computed)))
                    continue;
                const uint32_t l = alloc(sel_obj_field::size);
                set_u24(at(l), sel_obj_field::field, u24_at(at(e), sel_field::field));
                set_u16(at(l), sel_obj_field::selected, (flags & sel_field::flag_selected) ? 2 : 0);
                if (last) set_u24(at(last), sel_obj_field::next, l);
                else set_u24(at(f), sel_object::first_field, l);
                last = l;
            }
        }
        if (!(u16_at(at(d), quo::select_def::flags) & quo::select_def::flag_union) && d != def) continue;
    }
}

uint32_t op_builder::constant(double v)
{
    chain c;
    return number(c, v);
}

uint32_t op_builder::text_constant(const std::string& s)
{
    chain c;
    return string(c, s);
}

uint32_t op_builder::push_entry(chain& c, uint32_t e, const chain& subscript)
{
    const uint32_t op = emit(c, op_push_select_field);
    set_u16(at(op), op_args::push_select_field::type_word, u16_at(at(u24_at(at(e), sel_field::field)), op_field::type_word));
    set_u24(at(op), op_args::push_select_field::field, e);
    set_u24(at(op), op_args::push_select_field::subscript, subscript.first);
    return op;
}

uint32_t op_builder::push_aggregate(chain& c, uint32_t aggregate)
{
    const uint32_t op = emit(c, op_push_aggregate);
    set_u24(at(op), op_args::one_record::record, aggregate);
    return op;
}

uint32_t op_builder::select_op(chain& c, uint32_t def, const chain& detail)
{
    finish_select(def);
    const uint32_t op = emit(c, op_select);
    set_u24(at(op), op_args::select_loop::select, def);
    set_u24(at(op), op_args::select_loop::detail, detail.first);
    return op;
}

uint32_t op_builder::section(uint32_t select_op, bool after, std::initializer_list<uint32_t> break_entries,
                             const chain& body)
{
    const uint32_t s = alloc(select_section::size);
    // The compiler puts each break field in front: the list is in reverse order.
    uint32_t list = 0;
    for (uint32_t e : break_entries) {
        const uint32_t l = alloc(list_entry::size);
        set_u24(at(l), list_entry::next, list);
        set_u24(at(l), list_entry::item, e);
        list = l;
    }
    set_u24(at(s), select_section::break_fields, list);
    set_u24(at(s), select_section::chain, body.first);
    append_to(*this, select_op, after ? op_args::select_loop::after : op_args::select_loop::before,
              select_section::next, s);
    return s;
}

uint32_t op_builder::extract_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values,
                                int index, const chain& when, const chain& finish, const chain& detail,
                                std::initializer_list<extract_group> before, std::initializer_list<extract_group> after)
{
    const uint32_t block = alloc(18);
    const uint32_t ref = key_ref_of(object, flags, values, index, {});
    set_u16(at(ref), key_ref::flags, uint16_t(u16_at(at(ref), key_ref::flags) | key_ref::key_lookup));
    set_u24(at(block), extract_block::key, ref);
    set_u24(at(block), extract_block::when, when.first);
    set_u24(at(block), extract_block::finish, finish.first);
    set_u24(at(block), extract_block::detail, detail.first);
    for (auto [groups, list] : {std::pair{&before, extract_block::before}, std::pair{&after, extract_block::after}})
        for (const extract_group& g : *groups) {
            const uint32_t rec = alloc(9);
            set_u24(at(rec), break_group::fields, list_of(g.fields, list_entry::size));
            set_u24(at(rec), break_group::chain, g.body.first);
            append_to(*this, block, list, break_group::next, rec);
        }
    const uint32_t op = emit(c, op_extract);
    set_u24(at(op), op_args::one_record::record, block);
    return op;
}

}  // namespace quo::testing
