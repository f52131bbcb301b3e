#include "engine/record_edits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/fatal.h"
#include "base/helpers.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/code.h"
#include "engine/data_link.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/run_state.h"

namespace quo {

namespace {

constexpr int max_chain = 65536;

uint32_t occurs_of(const uint8_t* f) { return std::max<uint32_t>(1, u16_at(f, op_field::occurs)); }
uint32_t element_of(const uint8_t* f) { return u16_at(f, op_field::element_size); }
uint8_t* record_of(uint32_t object)
{
    const uint8_t* o = code_at(object, op_object::size);
    return data_at(u24_at(o, op_object::record), u16_at(o, op_object::record_size));
}
uint32_t record_size_of(uint32_t object) { return u16_at(code_at(object, op_object::size), op_object::record_size); }

// The value of an expression chain, taken off the stack: a text (a number
// in its shortest form) or a number.
std::string chain_text(uint32_t chain)
{
    const int below = stack().top;
    execute_ops(chain);
    if (stack().top != below + 1) ops_table_error();
    const int top = stack().top;
    std::string text;
    const uint16_t tw = stack().type_words[top];
    if (is_numeric_type(tw)) {
        char b[40];
        std::snprintf(b, sizeof b, "%.15g", stack().values[top].number);
        text = b;
    } else if (tw) {
        text.assign(stack().values[top].text, tw);
    }
    stack().top = below;
    return text;
}
long chain_number(uint32_t chain)
{
    const int below = stack().top;
    execute_ops(chain);
    if (stack().top != below + 1 || !is_numeric_type(stack().type_words[stack().top])) ops_table_error();
    const double v = stack().values[stack().top].number;
    stack().top = below;
    return round_to_long(v);
}

// Calls fn(field, offset, link) for the object's record fields in order.
template <typename Fn>
void for_record_fields(uint32_t object, Fn fn)
{
    int guard = 0;
    for (uint32_t l = u24_at(code_at(object, op_object::size), op_object::first_field); l; ++guard) {
        if (guard > max_chain) ops_table_error();
        const uint8_t* link = code_at(l, op_obj_field::size);
        if (uint32_t field = u24_at(link, op_obj_field::field)) fn(field, uint32_t(u16_at(link, op_obj_field::offset)), l);
        l = u24_at(link, op_obj_field::next_of_object);
    }
}

// Whether a list (entries with the op_field at 3) names the field.
bool listed(uint32_t list, uint32_t field)
{
    for (int guard = 0; list; list = u24_at(code_at(list, list_entry::size), list_entry::next)) {
        if (++guard > max_chain) ops_table_error();
        if (u24_at(code_at(list, list_entry::size), list_entry::item) == field) return true;
    }
    return false;
}

// The whole field copied into its other records, element by element.
void join_whole_field(uint32_t field, uint32_t object)
{
    const int16_t saved = rs().subscript;
    const uint32_t occurs = occurs_of(code_at(field, op_field::size));
    for (uint32_t i = 0; i < occurs; ++i) {
        rs().subscript = int16_t(i);
        join_field(field, object);
    }
    rs().subscript = saved;
}

// NULs just before a position (back to the first character that is none)
// become blanks: an insert or overwrite after the end of a NUL-padded text
// leaves no NUL inside it.
void blank_nuls_before(std::string& buf, size_t at)
{
    for (size_t i = at; i > 0 && buf[i - 1] == '\0'; --i) buf[i - 1] = ' ';
}

// One edit record on the element's bytes.
void apply_edit(std::string& buf, const uint8_t* edit, char fill)
{
    const long s = long(buf.size());
    std::string value;
    long v = 0;
    if (uint32_t text = u24_at(edit, string_clause::text)) {
        value = chain_text(text);
        const size_t usable = std::min(value.size(), size_t(s));
        v = long(strnlen(value.data(), usable));
    }
    long a = 1;
    if (uint32_t start = u24_at(edit, string_clause::position)) {
        a = chain_number(start);
        if (a > s) return;
    }
    const uint32_t end_expr = u24_at(edit, string_clause::end_position);
    long e = 0;
    if (end_expr) {
        e = std::min(chain_number(end_expr), s);
        if (e < a || e < 1) return;
    }
    switch (u16_at(edit, string_clause::kind)) {
    case 1: {  // insert: what follows moves right, what passes the end is lost
        a = std::max(a, 1L);
        v = std::min(v, s - (a - 1));
        for (long i = s - 1; i >= a - 1 + v; --i) buf[size_t(i)] = buf[size_t(i - v)];
        blank_nuls_before(buf, size_t(a - 1));
        std::memcpy(buf.data() + (a - 1), value.data(), size_t(v));
        break;
    }
    case 2:  // overwrite
        a = std::max(a, 1L);
        blank_nuls_before(buf, size_t(a - 1));
        v = std::min(v, s - a + 1);
        std::memcpy(buf.data() + (a - 1), value.data(), size_t(v));
        break;
    case 3: {  // delete a to e (one character without an end); the end fills
        if (!end_expr) {
            if (a < 1) return;
            e = a;
        }
        a = std::max(a, 1L);
        const long n = e - a + 1;
        for (long i = a - 1; i < s - n; ++i) buf[size_t(i)] = buf[size_t(i + n)];
        for (long i = s - n; i < s; ++i) buf[size_t(i)] = fill;
        break;
    }
    case 4: {  // append after the last character that is neither blank nor NUL
        size_t len = strnlen(value.data(), value.size());
        while (len > 0 && value[len - 1] == ' ') --len;
        size_t at = size_t(s);
        while (at > 0 && (buf[at - 1] == ' ' || buf[at - 1] == '\0')) --at;
        const size_t n = std::min(len, size_t(s) - at);
        std::memcpy(buf.data() + at, value.data(), n);
        std::fill(buf.begin() + long(at + n), buf.end(), fill);
        break;
    }
    default: ops_table_error();
    }
}

// The object's image of a SAVE, or its newest pushed one; null when none.
std::vector<uint8_t>* image_of(obj_info& oi, bool stacked)
{
    if (stacked) return oi.pushed_images.empty() ? nullptr : &oi.pushed_images.back();
    return oi.saved_image.empty() ? nullptr : &oi.saved_image;
}

// A failure of SERIAL: its status when the ON ERROR block takes it, else
// the fatal report of the operation.
int serial_failure(const char* operation, uint32_t object, bool has_on_error, uint32_t list)
{
    const int status = iserrno ? iserrno : -1;
    if (!(has_on_error && match_on_error(list))) report_object_error(operation, object, -1, false);
    return status;
}

}  // namespace

void clear_field_bytes(uint32_t field, uint8_t* address)
{
    const uint8_t* f = code_at(field, op_field::size);
    const size_t n = size_t(element_of(f)) * occurs_of(f);
    switch (f[op_field::type_letter]) {
    case 'A': std::memset(address, ' ', n); break;
    case 'B':
    case 'Z': std::memset(address, '0', n); break;
    default: std::memset(address, 0, n); break;  // floating zero is all zero bytes too
    }
}

namespace {

// The STRING whose clauses are being evaluated, by its activation: a clause
// is an expression, so a STRING met while it is evaluated in the same
// activation (a clause chain that leads back into a statement) is a
// damaged table, not a recursion without end. A unit called from the
// expression runs in an activation of its own.
struct string_editing {
    bool active = false;
    const activation* in = nullptr;
};
string_editing& editing()
{
    static string_editing e;
    return e;
}

struct editing_scope {
    string_editing saved = editing();
    editing_scope() { editing() = {true, rs().current_activation}; }
    ~editing_scope() { editing() = saved; }
};

}  // namespace

void string_edit(uint32_t field, uint32_t subscript, uint32_t first_edit, uint32_t object)
{
    if (editing().active && editing().in == rs().current_activation) ops_table_error();
    const editing_scope scope;
    const uint8_t* f = checked_field(field);
    uint8_t* place = field_address(field, object, subscript);
    const int16_t kept = rs().subscript;
    const bool kind_s = f[op_field::type_letter] == 'S';
    const char fill = kind_s ? '\0' : ' ';
    std::string buf(reinterpret_cast<const char*>(place), element_of(f));
    int guard = 0;
    for (uint32_t e = first_edit; e; e = u24_at(code_at(e, string_clause::size), string_clause::next)) {
        if (++guard > max_chain) ops_table_error();
        apply_edit(buf, code_at(e, string_clause::size), fill);
    }
    if (kind_s)
        for (size_t i = buf.size(); i > 0 && (buf[i - 1] == ' ' || buf[i - 1] == '\0'); --i) buf[i - 1] = '\0';
    std::memcpy(place, buf.data(), buf.size());
    rs().subscript = kept;
    join_field(field, object);
}

int serial_next(uint32_t serial, bool has_on_error, uint32_t list)
{
    const uint8_t* block = code_at(serial, serial_block::size);
    const uint32_t field = u24_at(block, serial_block::field);
    const uint8_t* f = checked_field(field);
    const uint8_t* key = code_at(u24_at(block, serial_block::key), key_ref::size);
    const uint32_t object = checked_object(u24_at(key, key_ref::object));
    uint8_t* work = work_record();
    if (!u24_at(key, key_ref::values)) std::memcpy(work, record_of(object), record_size_of(object));
    rs().io_op = "SERIAL";
    if (do_get(key, 1, 0) < 0) {
        const int status = serial_failure("SERIAL (GET)", object, has_on_error, list);
        unlock_object(object);
        return status;
    }
    uint8_t* target = field_address(field, object, u24_at(block, serial_block::subscript));
    const uint32_t elem = element_of(f);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint8_t kind = f[op_field::type_letter];
    uint8_t* counter = work + rec_offs(object, field) + size_t(elem) * uint32_t(rs().subscript);
    std::memcpy(target, counter, elem);
    join_field(field, object);
    // One more, back to 0 after the largest value the type holds.
    push_field(counter, tw, kind);
    push_number(1.0);
    add_top();
    const double largest = (std::pow(10.0, type_digits(tw) + type_decimals(tw)) - 1) / std::pow(10.0, type_decimals(tw));
    if (stack().values[stack().top].number > largest) stack().values[stack().top].number = 0;
    pop_to_field(counter, tw, kind);
    if (update_record(object, 0x100, work, u24_at(key, key_ref::fields)) < 0) {
        const int status = serial_failure("SERIAL (UPDATE)", object, has_on_error, list);
        unlock_object(object);
        return status;
    }
    unlock_object(object);
    return 0;
}

void copy_record_fields(uint32_t target, uint32_t source)
{
    if (target && source) {
        // Records often list their common fields in the same order: the
        // search in the source goes on from the last match.
        uint32_t from = 0;
        for_record_fields(target, [&](uint32_t field, uint32_t, uint32_t) {
            auto holds = [&](uint32_t start, uint32_t stop) {
                for (uint32_t l = start; l && l != stop; l = u24_at(code_at(l, op_obj_field::size), op_obj_field::next_of_object))
                    if (u24_at(code_at(l, op_obj_field::size), op_obj_field::field) == field) {
                        from = u24_at(code_at(l, op_obj_field::size), op_obj_field::next_of_object);
                        return true;
                    }
                return false;
            };
            const uint32_t first = u24_at(code_at(source, op_object::size), op_object::first_field);
            if (!holds(from, 0) && !holds(first, from)) return;
            const uint8_t* f = code_at(field, op_field::size);
            std::memmove(field_address(field, target, 0), field_address(field, source, 0),
                         size_t(element_of(f)) * occurs_of(f));
            join_whole_field(field, target);
        });
        return;
    }
    const uint32_t object = target ? target : source;
    for_record_fields(object, [&](uint32_t field, uint32_t, uint32_t) {
        const uint8_t* f = code_at(field, op_field::size);
        if (!u24_at(f, op_field::value)) return;
        const size_t n = size_t(element_of(f)) * occurs_of(f);
        if (target)
            std::memmove(field_address(field, target, 0), field_address(field, 0, 0), n);
        else
            std::memmove(field_address(field, 0, 0), field_address(field, source, 0), n);
        join_whole_field(field, target);
    });
}

void init_record(uint32_t object, uint32_t leave_alone)
{
    uint8_t* record = record_of(object);
    for_record_fields(object, [&](uint32_t field, uint32_t offset, uint32_t) {
        if (!listed(leave_alone, field)) clear_field_bytes(field, record + offset);
    });
    join_record(object);
}

void save_record(uint32_t object, bool stacked)
{
    obj_info& oi = info_of(object);
    const uint8_t* record = record_of(object);
    const size_t size = record_size_of(object);
    try {
        if (stacked)
            oi.pushed_images.emplace_back(record, record + size);
        else
            oi.saved_image.assign(record, record + size);
    } catch (const std::bad_alloc&) {
        misc_error("Can't allocate memory (errno=%d)", errno ? errno : ENOMEM);
    }
}

void restore_record(uint32_t object, uint32_t list, uint16_t flags)
{
    constexpr uint16_t pop = 0x0001, leaving_all = 0x0002, only_listed = 0x0004;
    obj_info& oi = info_of(object);
    uint8_t* record = record_of(object);
    const std::vector<uint8_t>* image = image_of(oi, flags & pop);
    if (!image) {
        // Nothing saved: the fields to restore get their empty values.
        if (!(flags & only_listed)) {
            init_record(object, list);
            return;
        }
        for_record_fields(object, [&](uint32_t field, uint32_t offset, uint32_t) {
            if (listed(list, field)) clear_field_bytes(field, record + offset);
        });
        join_record(object);
        return;
    }
    const size_t size = std::min(image->size(), size_t(record_size_of(object)));
    if (!list) {
        if (!(flags & leaving_all)) std::memcpy(record, image->data(), size);
    } else {
        for_record_fields(object, [&](uint32_t field, uint32_t offset, uint32_t) {
            if (listed(list, field) != bool(flags & only_listed)) return;
            const uint8_t* f = code_at(field, op_field::size);
            const size_t n = size_t(element_of(f)) * occurs_of(f);
            if (offset + n <= size) std::memcpy(record + offset, image->data() + offset, n);
        });
    }
    join_record(object);
    if (flags & pop) oi.pushed_images.pop_back();
}

}  // namespace quo
