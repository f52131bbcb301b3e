/*
 * Answers questions about a program's fields from the field records in its compiled code. Most
 * functions receive a field reference on the stack, which get_fld_info turns into type, size,
 * occurrence count and data address in one shared set of registers; the function then computes its
 * result from those. The two get_field_value functions receive a name as text instead and search
 * the chains of field records for it, without using the registers. A reference may also name an
 * item of a SELECT, whose value then comes from the current select's buffer.
 */
#include "engine/builtins/field_builtins.h"

#include "base/fatal.h"
#include "base/locale.h"
#include "base/pictures.h"
#include "data/select.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/run_state.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quo {

namespace {

// One set for the whole process, overwritten by each get_fld_info. The values hold only until the
// next call, so whoever needs them longer takes a copy.
field_info_registers registers;

// The highest bit of a 24-bit reference. When set, the other bits locate a sel_field record
// instead of an op_field record.
constexpr uint32_t select_item_bit = 0x800000;
constexpr uint16_t tw_count = 0x4080;          // size_of, occurrence
constexpr uint16_t tw_increment = 0x4020;      // smallest_increment, plus the decimals
constexpr uint16_t tw_not_found = 0x2020;      // get_field_value_numeric of no field
constexpr int max_field_name_text = 99;
constexpr size_t name_length = 30;             // names compare on this many characters
constexpr int max_text_length = 8000;

// 10 to the power k, less 1, for k = 1 to 19: the largest number of k digits.
double largest_of_digits(int k)
{
    // For k = 3 the loop reaches 1000 and the result is 999. Counts above 19 give the value for
    // 19.
    if (k <= 0) return 0;
    double v = 1;
    for (int i = 0; i < std::min(k, 19); ++i) v *= 10;
    return v - 1;
}

// The field of name in a chain of op_field records, or 0.
uint32_t find_in_chain(uint32_t first, const std::string& name)
{
    int guard = 0;
    // A next of 0 ends the chain. The guard stops after 65535 records, so a chain that runs in a
    // circle cannot hold the program for ever.
    for (uint32_t f = first; f != 0 && ++guard < 65536;) {
        const uint8_t* rec = code_at(f, op_field::size);
        // The case of letters matters, and two names that agree in their first 30 characters count
        // as the same.
        if (std::strncmp(code_text(u24_at(rec, op_field::name)), name.c_str(), name_length) == 0) return f;
        f = u24_at(rec, op_field::next);
    }
    return 0;
}

// A subscript after a field name: nothing or blanks (0), or "[n]" between
// blanks with n from 1 to occurs; -1 for anything else.
int subscript_of(const std::string& rest, uint32_t occurs)
{
    // With occurs = 5, " [ 3 ]" gives 3, while "[6]", "[0]" and "[3]x" give -1. The 0 for no
    // subscript is kept apart from -1, so a plain name is still valid.
    size_t i = rest.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    if (rest[i] != '[') return -1;
    i = rest.find_first_not_of(' ', i + 1);
    long n = 0;
    size_t digits = 0;
    // At most 9 digits are read, which keeps n from overflowing. A tenth digit is then found where
    // ']' should be and gives -1.
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && digits < 9; ++i, ++digits) n = n * 10 + (rest[i] - '0');
    if (digits == 0) return -1;
    i = rest.find_first_not_of(' ', i);
    if (i == std::string::npos || rest[i] != ']') return -1;
    if (rest.find_first_not_of(' ', i + 1) != std::string::npos) return -1;
    return n >= 1 && n <= long(occurs) ? int(n) : -1;
}

// The entry at i takes the value on top of the stack.
void take_top_into(int i)
{
    ops_stack& s = stack();
    const int top = s.top;
    s.values[i] = s.values[top];
    s.type_words[i] = s.type_words[top];
    s.kinds[i] = s.kinds[top];
    // Lowering top to i drops whatever lay above, so the value has to be moved first.
    s.top = i;
}

// The value of a SELECT item in the current select's buffer: the item made
// from the sel_field record at item, in the select's calculated list or in
// the list of the object node the record names.
uint8_t* select_item_data(uint32_t item, const uint8_t* rec)
{
    select_rec* s = sel_state().current;
    if (!s) misc_error("Internal error 1 in get_fld_info");
    sel_item* list = nullptr;
    // Calculated items hang on the select itself and are linked by next_computed. The others hang
    // on the node of their object and are linked by next_of_object, so list and link must be
    // chosen together.
    const bool calculated = u16_at(rec, sel_field::flags) & sel_field::flag_computed;
    if (calculated) {
        list = s->computed;
    } else {
        const uint32_t from = u24_at(rec, sel_field::object);
        sel_node* n = s->nodes;
        while (n && n->from != from) n = n->next;
        if (!n) misc_error("Internal error 2 in get_fld_info");
        list = n->items;
    }
    // An item counts only if its offset lies within the buffer, so the address returned never
    // points outside it. Finding none ends the run.
    for (sel_item* i = list; i; i = calculated ? i->next_computed : i->next_of_object)
        if (i->entry == item && i->buf_offset >= 0 && size_t(i->buf_offset) < size_t(s->buffer_length))
            return s->buffer + i->buf_offset;
    misc_error("Internal error 3 in get_fld_info");
}

}  // namespace

field_info_registers& field_info() { return registers; }

namespace {
field_access_hook access_hook = nullptr;
}

void set_field_access_hook(field_access_hook hook) { access_hook = hook; }

void get_fld_info(int index, bool select_data)
{
    // An installed hook replaces the whole lookup: it fills the registers itself and nothing below
    // is run.
    if (access_hook) {
        access_hook(index, registers);
        return;
    }
    const uint32_t ref = uint32_t(round_to_long(number_arg(index))) & 0xFFFFFF;
    uint32_t field = ref;
    uint8_t* item_data = nullptr;
    // Reference 0x801234 means the select item at 0x1234, and the field is then read from that
    // item's record. A reference without the bit is the field itself.
    if (ref & select_item_bit) {
        const uint32_t item = ref & ~select_item_bit;
        const uint8_t* rec = code_at(item, sel_field::size);
        field = u24_at(rec, sel_field::field);
        // The program's own field is not read from the select buffer.
        if (select_data && !(u16_at(rec, sel_field::flags) & sel_field::flag_host))
            item_data = select_item_data(item, rec);
    }
    const uint8_t* f = checked_field(field);
    // An occurs of 0 marks a field that is no array and is counted as 1, so callers can use the
    // number as a bound.
    registers.occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    registers.type_word = u16_at(f, op_field::type_word);
    registers.element_size = u16_at(f, op_field::element_size);
    registers.kind = char(f[op_field::type_letter]);
    registers.data = item_data ? item_data : field_address(field, 0, 0);
}

void do_size_of(int)
{
    const int i = first_arg(1);
    // Passing false leaves the select buffer alone, so asking for a size needs no current select.
    // The result is the size of one element, not of the whole array.
    get_fld_info(i, false);
    give_number(i, registers.element_size, tw_count);
}

void do_occurrence(int)
{
    const int i = first_arg(1);
    get_fld_info(i, false);
    give_number(i, registers.occurs, tw_count);
}

void do_smallest_increment(int)
{
    const int i = first_arg(1);
    get_fld_info(i, false);
    if (!is_numeric_type(registers.type_word)) return give_number(i, 0, tw_increment);
    const int d = type_decimals(registers.type_word);
    double v = 1;
    // With d = 2 the value is 0.1 / 10 = 0.01 and the type word 0x4022. Without decimals the step
    // is 1, and a field that is not numeric gives 0.
    if (d > 0) {
        v = 0.1;
        for (int k = 1; k < d; ++k) v /= 10;
    }
    give_number(i, v, uint16_t(tw_increment + d));
}

void do_max_min_value(int min)
{
    const int i = first_arg(1);
    get_fld_info(i, false);
    const uint16_t tw = registers.type_word;
    if (is_numeric_type(tw)) {
        const int d = type_decimals(tw);
        // All digits are taken as one whole number and scaled at the end: 3 digits with 2 decimals
        // make k = 5, so 99999 / 100 = 999.99. The minimum is the negative of that for a signed
        // field and otherwise 0.
        const int k = type_digits(tw) + d;
        double v;
        if (min)
            v = (tw & tw_signed) ? -largest_of_digits(k) : 0;
        else if (registers.kind == 'D')
            v = 65535;
        else if (registers.kind == 'T')
            v = 86399;
        else if (registers.kind == 'J' || registers.kind == 'L')
            v = 4294080000.0;  // 00:00 on 28 January 2106
        else
            v = largest_of_digits(k);
        return give_number(i, v / power_of_ten(d), tw, 'N');
    }
    // For a text field the type word is its length. The result is that many of the lowest or
    // highest characters, cut to what a stack text can hold.
    const int n = std::min({int(tw), max_text_length, max_stack_text});
    char* p = alloc_str_work(unsigned(n));
    std::memset(p, min ? '\0' : locale().highest_char, size_t(n));
    give_text(i, p, n, 'A');
}

void do_sum_array(int)
{
    const int i = first_arg(3);
    int32_t last = rounded_arg(i + 2);
    int32_t first = rounded_arg(i + 1);
    // A last below 1 becomes -1, so the loop does not run and the sum is 0. A first below 1 starts
    // at element 1.
    if (last < 1) last = -1;
    if (first < 1) first = 1;
    get_fld_info(i, true);
    // With 5 elements, a call for 2 to 9 adds elements 2 to 5.
    last = std::min<int32_t>(last, int32_t(registers.occurs));
    // The copy keeps the loop independent of the shared registers. The field had to be looked up
    // before the next line, which writes the starting 0 over its reference.
    const field_info_registers r = registers;
    give_number(i, 0, r.type_word, uint16_t(r.kind));
    for (int32_t e = first; e <= last; ++e) {
        // Elements count from 1, hence e - 1. Each is pushed and added at once, so the stack does
        // not grow with the length of the array.
        push_field(r.data + size_t(e - 1) * r.element_size, r.type_word, uint16_t(r.kind));
        add_top();
    }
}

void do_get_field_value(bool numeric)
{
    const int i = first_arg(1);
    char text[max_field_name_text + 1];
    copy_text_arg_whole(i, text, sizeof text);
    std::string all(text);
    // The min turns "not found" into the text's length, so a text of blanks only becomes empty and
    // finds no field.
    all.erase(0, std::min(all.find_first_not_of(' '), all.size()));
    // The name ends at a blank or '[': "price [2]" gives the name "price" and leaves " [2]" for
    // subscript_of.
    const size_t end = std::min(all.find_first_of(" ["), all.size());
    const std::string name = all.substr(0, end);

    uint32_t field = 0;
    if (!name.empty()) {
        // The fields of the running unit are searched first, so a local field hides a program
        // field of the same name.
        if (const activation* a = rs().current_activation)
            field = find_in_chain(u24_at(code_at(a->unit, proc_header::size), proc_header::first_local), name);
        if (!field) field = find_in_chain(u24_at(rs().code, op_table_header::first_field), name);
    }
    // Stays -1 when no field is found, so one test below covers an unknown name and a bad
    // subscript alike.
    int subscript = -1;
    const uint8_t* f = nullptr;
    if (field) {
        f = checked_field(field);
        subscript = subscript_of(all.substr(end), u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1);
    }
    const uint16_t tw = f ? u16_at(f, op_field::type_word) : 0;
    if (subscript < 0 || (numeric && !is_numeric_type(tw))) {
        if (numeric) return give_number(i, 0, tw_not_found);
        return give_text(i, " ", 1, 'A');
    }
    const char kind = char(f[op_field::type_letter]);
    // No subscript and [1] both mean the first element.
    const uint8_t* data =
        field_address(field, 0, 0) + size_t(subscript ? subscript - 1 : 0) * u16_at(f, op_field::element_size);
    if (!numeric && is_numeric_type(tw)) {
        // As the field shows it, without its leading blanks.
        double v;
        load_field_number(data, tw, &v);
        char shown[64];
        const int n = std::max(0, format_value(shown, v, tw, kind));
        int from = 0;
        while (from < n && shown[from] == ' ') ++from;
        // The shown text lies in a local buffer, so it is copied into string work before the
        // routine returns.
        char* p = alloc_str_work(unsigned(n - from));
        std::memcpy(p, shown + from, size_t(n - from));
        return give_text(i, p, n - from, 'A');
    }
    // push_field adds a new entry above the argument; take_top_into then moves it down over the
    // name, leaving a single result.
    push_field(data, tw, uint16_t(kind));
    take_top_into(i);
}

void register_field_builtins()
{
    set_builtin_handler(builtin_code("size_of"), do_size_of);
    set_builtin_handler(builtin_code("occurrence"), do_occurrence);
    set_builtin_handler(builtin_code("smallest_increment"), do_smallest_increment);
    // One routine serves both ends of the range, and the flag 1 asks for the minimum. The
    // get_field_value pair below likewise differs only in the flag for a numeric result.
    set_builtin_handler(builtin_code("max_value"), [](int) { do_max_min_value(0); });
    set_builtin_handler(builtin_code("min_value"), [](int) { do_max_min_value(1); });
    set_builtin_handler(builtin_code("sum_array"), do_sum_array);
    set_builtin_handler(builtin_code("get_field_value"), [](int) { do_get_field_value(false); });
    set_builtin_handler(builtin_code("get_field_value_numeric"), [](int) { do_get_field_value(true); });
}

}  // namespace quo
