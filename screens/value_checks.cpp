/*
 * Decides whether an entered value may be stored in its field, and builds the texts that list what
 * is allowed. check_entered_value tries the coded lists, the customised list, then either the
 * check box or radio values or the record look-up, and the first refusal ends it. Values are
 * compared on the shared stack: the entered value goes first, then the bound, and compare_top
 * judges the pair. The stack is emptied around these steps, so a caller can keep nothing on it.
 * The look-up also borrows the field's own storage and puts the old bytes back.
 */
#include "screens/value_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/dates.h"
#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/display_items.h"
#include "screens/field_entry.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

using B = accept_block;

const uint8_t* field_of(const acc_field& acc) { return checked_field(acc.field()); }
uint16_t field_type(const acc_field& acc) { return u16_at(field_of(acc), op_field::type_word); }
char field_letter(const acc_field& acc) { return char(field_of(acc)[op_field::type_letter]); }
std::string field_name(const acc_field& acc) { return code_text(u24_at(field_of(acc), op_field::name)); }

// Compares the value with the one a chain leaves: the truth of compare_top.
bool compare_with(const entered_value& value, uint32_t chain, uint16_t how)
{
    empty_stack();
    value.push();
    execute_ops(chain);
    // top is an index, so 1 or more means both the value and a result are there. A chain that
    // leaves nothing makes the comparison false instead of comparing the value with whatever lies
    // below it.
    const bool truth = stack().top >= 1 && compare_top(how);
    empty_stack();
    return truth;
}

// One value of a customised list: quoted with ' or " (a doubled quote
// stands for one), or up to '#' or ','; trailing blanks cut.
bool read_list_value(const std::string& list, size_t& i, std::string& out)
{
    out.clear();
    while (i < list.size() && uint8_t(list[i]) <= ' ')
        ++i;
    if (i < list.size() && (list[i] == '\'' || list[i] == '"')) {
        const char quote = list[i++];
        while (i < list.size()) {
            // A quote followed by the same quote is text, a single one ends the value: 'it''s' is
            // read as it's. A value still open at the end of the list is taken as far as it goes.
            if (list[i] == quote) {
                if (i + 1 < list.size() && list[i + 1] == quote) {
                    out += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            out += list[i++];
        }
        // The blanks after the closing quote are passed over so that the caller finds the '#' or
        // ',' itself at i.
        while (i < list.size() && list[i] == ' ')
            ++i;
    } else {
        while (i < list.size() && list[i] != '#' && list[i] != ',')
            out += list[i++];
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    if (out.size() > 511)
        out.resize(511);
    return true;
}

// A customised list value in the kind of the value under test.
entered_value list_value(const acc_field& acc, const entered_value& value, const std::string& text)
{
    entered_value v;
    // The bound must be of the same kind as the entered value, since the two are compared on the
    // stack; a text is taken as it stands, with no conversion.
    if (!value.numeric) {
        v.text = text;
        return v;
    }
    v.numeric = true;
    v.type_word = 0x4000 | (18 << 5) | 8;
    const char letter = field_letter(acc);
    if (letter == 'D') {
        const int d = parse_date(text);
        // Text that the date or time parser refuses with a negative result counts as 0, so such a
        // bound still takes part in the comparison.
        v.number = d < 0 ? 0 : d;
    } else if (letter == 'T') {
        const int t = parse_time(text);
        v.number = t < 0 ? 0 : t;
    } else {
        uint16_t tw = 0;
        parse_number(text, tw, v.number);
    }
    return v;
}

}  // namespace

void entered_value::push() const
{
    // The length is passed in 16 bits. Without the limit a text of 65536 characters would wrap to
    // length 0.
    if (numeric)
        push_number(number);
    else
        push_text(text.data(), uint16_t(std::min<size_t>(text.size(), 65535)));
}

bool append_list_value(std::string& text, int size, uint16_t type_word, char letter)
{
    // An empty stack means the chain left no value: nothing is appended, and that counts as
    // fitting.
    if (stack().top < 0)
        return true;
    const ops_stack_entry e = stack_entry(stack().top);
    std::string shown;
    if (is_numeric_type(e.type_word)) {
        char buffer[128];
        // A field that isn't numeric has no number format of its own, so a numeric list value then
        // gets a fixed type word.
        const int n = format_value(buffer, e.value.number, is_numeric_type(type_word) ? type_word : 0x4000 | (18 << 5),
                                   letter);
        shown.assign(buffer, size_t(std::max(n, 0)));
        shown.erase(0, shown.find_first_not_of(' ') == std::string::npos ? shown.size() : shown.find_first_not_of(' '));
    } else {
        // For a text entry the type word holds the length. At most 99 characters are shown,
        // trailing blanks are dropped, and an all-blank value appears as ' ' so that it stays
        // visible.
        shown.assign(e.value.text, std::min<size_t>(e.type_word, 99));
        while (!shown.empty() && uint8_t(shown.back()) <= ' ')
            shown.pop_back();
        shown = "'" + (shown.empty() ? std::string(" ") : shown) + "'";
    }
    while (!shown.empty() && uint8_t(shown.back()) <= ' ')
        shown.pop_back();
    // Ten characters stay free, enough for the " ..." a caller adds after a cut. With size 60 and
    // ", " already in text, 47 characters still fit and 48 do not. The sums are signed, so a size
    // already used up refuses the value instead of wrapping.
    if (int(shown.size()) >= size - int(text.size()) - 10)
        return false;
    text += shown;
    return true;
}

std::string show_value_list(acc_field& acc, bool allowed, int size)
{
    const int room = size > 0 ? size : 1024;
    std::string text = allowed ? "Allowed: " : "Disallowed: ";
    const uint16_t tw = field_type(acc);
    const char letter = field_letter(acc);
    bool first = true, cut = false;
    for (uint32_t e = acc.at(allowed ? B::allowed : B::disallowed); e && !cut;
         e = u24_at(code_at(e, value_range::size), value_range::next)) {
        const uint8_t* range = code_at(e, value_range::size);
        // Separator, low and high value gather in part and reach the text only when all of it
        // fits. A range whose high value is too long is thus dropped whole, with no dangling ", "
        // or " -> ".
        std::string part = first ? "" : ", ";
        empty_stack();
        execute_ops(u24_at(range, value_range::low));
        cut = !append_list_value(part, room - int(text.size()), tw, letter);
        empty_stack();
        if (!cut && u24_at(range, value_range::high)) {
            part += " -> ";
            execute_ops(u24_at(range, value_range::high));
            cut = !append_list_value(part, room - int(text.size()), tw, letter);
            empty_stack();
        }
        if (!cut)
            text += part;
        first = false;
    }
    if (cut)
        text += " ...";
    if (size > 0)
        return text;
    show_message_fmt("%s", text.c_str());
    return text;
}

std::string show_custom_list(const acc_field& acc, int size)
{
    const item_custom& c = *acc.custom;
    if (!c.allowed_list && !c.disallowed_list)
        return "";
    std::string text = c.allowed_list ? "Allowed: " : "Disallowed: ";
    bool quoted = false;
    char quote = 0;
    std::string list;
    for (char ch : c.list) {
        if (quoted) {
            // A doubled quote leaves the quoted state and enters it again at once, so a '#' inside
            // quotes stays as typed: 1#5,'#' is shown as 1->5,'#'.
            if (ch == quote)
                quoted = false;
            list += ch;
        } else if (ch == '\'' || ch == '"') {
            quoted = true;
            quote = ch;
            list += ch;
        } else if (ch == '#') {
            list += "->";
        } else {
            list += ch;
        }
    }
    // Five characters are held back for the " ..." of a cut list: size 80 keeps 75 characters of
    // the list, and a message keeps 95.
    const size_t limit = size > 0 ? size_t(std::max(0, size - 5)) : 95;
    if (list.size() > limit) {
        list.resize(limit);
        list += " ...";
    }
    text += list;
    if (size <= 0)
        show_message_fmt("%s", text.c_str());
    return text;
}

int match_value_list(acc_field& acc, bool allowed, const entered_value& value, bool show)
{
    const uint32_t list = acc.at(allowed ? B::allowed : B::disallowed);
    if (!list)
        return 1;
    bool matched = false;
    for (uint32_t e = list; e && !matched; e = u24_at(code_at(e, value_range::size), value_range::next)) {
        const uint8_t* range = code_at(e, value_range::size);
        const uint32_t high = u24_at(range, value_range::high);
        // Both ends of a range belong to it. The chain of the high value runs only when the value
        // has reached the low one.
        if (high)
            matched = compare_with(value, u24_at(range, value_range::low), cmp_equal | cmp_greater) &&
                      compare_with(value, high, cmp_equal | cmp_less);
        else
            matched = compare_with(value, u24_at(range, value_range::low), cmp_equal);
    }
    const bool pass = allowed ? matched : !matched;
    if (!pass && show) {
        // When a customised allowed list is in force the user is told that one, even though the
        // coded list refused the value.
        if (allowed && acc.custom->allowed_list)
            show_custom_list(acc, 0);
        else
            show_value_list(acc, allowed, 0);
    }
    return pass ? 1 : 0;
}

int match_custom_list(acc_field& acc, const entered_value& value, bool show)
{
    const item_custom& c = *acc.custom;
    const std::string& list = c.list;
    bool matched = false;
    size_t i = 0;
    while (!matched) {
        while (i < list.size() && uint8_t(list[i]) <= ' ')
            ++i;
        if (i >= list.size())
            break;
        std::string low, high;
        read_list_value(list, i, low);
        bool range = false;
        if (i < list.size() && list[i] == '#') {
            ++i;
            read_list_value(list, i, high);
            range = true;
        }
        // After a value or range only ',' or the end may follow. Anything else, such as a second
        // word after a closing quote, drops both customised lists of the item and accepts the
        // value. The loop stops at the first match, so an error further on goes unnoticed until a
        // value gets that far.
        if (i < list.size() && list[i] == ',') {
            ++i;
        } else if (i < list.size()) {
            show_message_fmt("%s", "Invalid custom allowed/disallowed list - ignoring");
            const_cast<item_custom&>(c).allowed_list = false;
            const_cast<item_custom&>(c).disallowed_list = false;
            return 1;
        }
        const entered_value lv = list_value(acc, value, low);
        auto compare = [&](const entered_value& bound, uint16_t how) {
            // The entered value is pushed first, so how reads as "value how bound"; swapping the
            // pushes would turn the ranges round.
            empty_stack();
            value.push();
            bound.push();
            const bool truth = compare_top(how);
            empty_stack();
            return truth;
        };
        if (range)
            matched = compare(lv, cmp_equal | cmp_greater) && compare(list_value(acc, value, high), cmp_equal | cmp_less);
        else
            matched = compare(lv, cmp_equal);
    }
    // With both flags set the list counts as allowed. An empty list matches nothing, so it refuses
    // everything as an allowed list and accepts everything as a disallowed one.
    const bool pass = c.disallowed_list && !c.allowed_list ? !matched : matched;
    if (!pass && show)
        show_custom_list(acc, 0);
    return pass ? 1 : 0;
}

int check_entered_value(acc_field& acc, const entered_value& value, bool show, bool& lookup_wanted)
{
    lookup_wanted = false;
    // Without screen modes no check runs at all and the value is accepted.
    if (!has_screen_modes(rs().current_activation))
        return 1;
    if (!match_value_list(acc, true, value, show) || !match_value_list(acc, false, value, show))
        return 0;
    if ((acc.custom->allowed_list || acc.custom->disallowed_list) && !match_custom_list(acc, value, show))
        return 0;
    // The check box and radio tests take the value from the stack. Their answer is final: a LOOKUP
    // on such a field is not reached.
    if (acc.is_check_box() || acc.is_radio()) {
        empty_stack();
        value.push();
        const bool ok = acc.is_check_box() ? is_check_box_value(acc) : is_radio_value(acc);
        empty_stack();
        if (!ok && show)
            show_message_fmt(acc.is_check_box() ? "%s: Invalid Check Box value" : "%s: Invalid Radio Button value",
                             field_name(acc).c_str());
        return ok ? 1 : 0;
    }
    const uint32_t ref = acc.at(B::lookup);
    if (!ref)
        return 1;
    // The entered value stands in the field's place while the key is built,
    // so that a key value that reads the field and a key part that is the
    // field both take it.
    const uint8_t* r = code_at(ref, key_ref::size);
    const uint32_t object = u24_at(r, key_ref::object);
    const uint8_t* f = field_of(acc);
    const uint16_t tw = u16_at(f, op_field::type_word);
    uint8_t* place = field_address(acc.field(), acc.object(), acc.subscript());
    const size_t size = std::max<size_t>(u16_at(f, op_field::element_size), 1);
    // The old bytes are kept before the value is converted into the field. The function restores
    // them whether the look-up passes or not, so storing an accepted value is left to the caller.
    std::vector<uint8_t> saved(place, place + size);
    empty_stack();
    value.push();
    pop_to_field(place, tw, f[op_field::type_letter]);
    // entry_value points into this buffer, which must therefore live until the field state is put
    // back below.
    std::vector<uint8_t> pending(place, place + size);
    field_state& fs = fields_state();
    const field_state kept = fs;
    fs.entry_field = acc.field();
    fs.entry_object = acc.object();
    fs.entry_value = pending.data();
    movekeys(r);
    const bool found = lookup_record(r) == 0;
    const bool wants_help = acc.at(B::help_screen) || [&] {
        for (uint32_t e = acc.at(B::on_keys); e; e = u24_at(code_at(e, on_key_entry::size), on_key_entry::next))
            if (s16_at(code_at(e, on_key_entry::size), on_key_entry::key) == -5)
                return true;
        return false;
    }();
    const bool lookup_not = acc.flags & B::entry_lookup_not;
    // For a LOOKUP NOT the result is turned round: a record that is found refuses the value.
    const bool pass = lookup_not ? !found : found;
    if (!pass && wants_help && show) {
        // The look-up opens on the key entered.
        if (const uint8_t index = r[key_ref::index_number])
            change_object_key(object, index);
        // The key is built again while the entered value still stands in for the field; after the
        // restore below it would be built from the old value.
        movekeys(r);
        start_object(object, u16_at(r, key_ref::flags) & ~key_ref::key_lookup, work_record(), 0);
    }
    fs = kept;
    std::memcpy(place, saved.data(), size);
    if (pass)
        return 1;
    if (show) {
        const char* object_name = code_text(u24_at(code_at(object, op_object::size), op_object::name));
        show_message_fmt("%s - %s", message_text(lookup_not ? MSG_VALUE_PRESENT : MSG_VALUE_NOT_PRESENT), object_name);
        // A silent check never asks for the look-up, even when the field has one.
        lookup_wanted = wants_help;
    }
    return 0;
}

}  // namespace quo
