// The checks an entered value passes before it is stored: the field's
// ALLOWED and DISALLOWED lists, a customised list, the values of a check
// box or radio group, and the LOOKUP of the value in a data object. A
// failure tells the user what is allowed, or that the value was (not)
// found, and may ask for the field's look-up. The list texts also serve
// as the help line of a field without one.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct acc_field;

// The value under test: a number with its type word, or a text.
struct entered_value {
    bool numeric = false;
    double number = 0;
    uint16_t type_word = 0;
    std::string text;
    void push() const;
};

// 1 accepted, 0 refused (messages when show); lookup_wanted is set when
// the field's look-up is to open.
int check_entered_value(acc_field& acc, const entered_value& value, bool show, bool& lookup_wanted);
// 1 when the value passes the ALLOWED (allowed) or DISALLOWED list; a
// missing list passes.
int match_value_list(acc_field& acc, bool allowed, const entered_value& value, bool show);
int match_custom_list(acc_field& acc, const entered_value& value, bool show);
// "Allowed: " or "Disallowed: " and the list's values; with a size the
// text (for the help line), without one shown as a message.
std::string show_value_list(acc_field& acc, bool allowed, int size);
std::string show_custom_list(const acc_field& acc, int size);
// The value on top of the stack as a list shows it, appended when it fits
// in size; false when it did not.
bool append_list_value(std::string& text, int size, uint16_t type_word, char letter);

}  // namespace quo
