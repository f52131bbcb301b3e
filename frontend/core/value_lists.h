// The comparisons a data grid's column filter and highlight rules offer,
// and the check of the value list typed beside one. An operator word is a
// comparison code (1 equal, 2 less, 3 greater, 4 in, 5 between, 6 like,
// 7 contains), 0x10 negating it, 0x20 comparing texts without regard to
// case; 0 is no comparison.
#pragma once

#include <string>
#include <vector>

namespace quo {

struct comparison_entry {
    const char* text;
    int code;
};
// The list in the dialogs' order: the empty entry (0), "EQUAL TO" (1),
// "NOT EQUAL TO" (17) ... "DOES NOT CONTAIN" (23).
const std::vector<comparison_entry>& comparison_list();
// The entry of an operator word (its case bit ignored); 0 for a code not
// in the list.
int comparison_index(int op);

// The longest value text the dialogs take: the runtime's filter keeps 79
// characters of it.
inline constexpr int max_value_text = 79;

// Splits a value list: values separated by commas, blanks around them
// skipped, a value in double or single quotes running to its closing quote
// (a doubled quote standing for one). False for an unclosed quote, an empty
// value or a comma at the end.
bool split_value_list(const std::string& text, std::vector<std::string>& values);
// The check the dialogs' OK makes: "" when the list suits the comparison
// (two values for between, one or more for in, else one), else the text of
// the message box to show.
std::string check_value_list(int op, const std::string& text);

}  // namespace quo
